// Surfaces at a picture's scale, and writing them as PNG files.
#include <cstdio>

#include "Skin.h"

namespace kestrel::skin {

// The surface has w * s by h * s pixels, and the scaled context lets drawing code work in unscaled
// units; a 44 x 26 frame at scale 2 gets 88 x 52 pixels.
Canvas::Canvas(int w, int h, int s) : scale(s) {
  surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * s, h * s);
  cr = cairo_create(surface);
  cairo_scale(cr, s, s);
}

Canvas::~Canvas() {
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

bool writePng(cairo_surface_t* surface, const std::string& path) {
  cairo_surface_flush(surface);
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "kestrel-skin-gen: cannot write %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    return false;
  }
  return true;
}

std::string scaledName(const std::string& base, int scale) {
  if (scale == 1) return base + ".png";
  return base + "@" + std::to_string(scale) + "x.png";
}

}  // namespace kestrel::skin
