// Text through FreeType faces of Debian's Roboto, drawn with Cairo as unhinted outlines so
// lettering scales exactly with the picture.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

#include "Skin.h"

namespace kestrel::skin {
namespace {

constexpr const char* kFiles[] = {"Roboto-Regular.ttf", "Roboto-Medium.ttf", "Roboto-Bold.ttf",
                                  "Roboto-Light.ttf"};
constexpr int kFontCount = 4;

FT_Library gLibrary = nullptr;
FT_Face gFaces[kFontCount] = {};
cairo_font_face_t* gCairoFaces[kFontCount] = {};

void selectFont(cairo_t* cr, double size, Font font) {
  cairo_set_font_face(cr, gCairoFaces[static_cast<int>(font)]);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// Length in bytes of the UTF-8 sequence starting with byte c.
size_t utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xE) return 3;
  return 4;
}

// Walks the characters one by one (for tracking); calls f(character, advance).
template <class F>
double forEachChar(cairo_t* cr, const std::string& s, double tracking, F f) {
  double x = 0.0;
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8Length(static_cast<unsigned char>(s[i]));
    std::string ch = s.substr(i, n);
    cairo_text_extents_t e;
    cairo_text_extents(cr, ch.c_str(), &e);
    f(ch, x);
    x += e.x_advance;
    i += n;
    if (i < s.size()) x += tracking;
  }
  return x;
}

}  // namespace

bool loadFonts(const std::string& fontDir) {
  if (FT_Init_FreeType(&gLibrary) != 0) return false;
  for (int i = 0; i < kFontCount; ++i) {
    std::string path = fontDir + "/" + kFiles[i];
    if (FT_New_Face(gLibrary, path.c_str(), 0, &gFaces[i]) != 0) {
      std::fprintf(stderr, "kestrel-skin-gen: cannot load font %s\n", path.c_str());
      return false;
    }
    gCairoFaces[i] = cairo_ft_font_face_create_for_ft_face(gFaces[i], 0);
  }
  return true;
}

void releaseFonts() {
  for (int i = 0; i < kFontCount; ++i) {
    if (gCairoFaces[i]) cairo_font_face_destroy(gCairoFaces[i]);
    gCairoFaces[i] = nullptr;
  }
  cairo_debug_reset_static_data();
  for (int i = 0; i < kFontCount; ++i) {
    if (gFaces[i]) FT_Done_Face(gFaces[i]);
    gFaces[i] = nullptr;
  }
  if (gLibrary) FT_Done_FreeType(gLibrary);
  gLibrary = nullptr;
}

double textWidth(cairo_t* cr, const std::string& utf8, double size, Font font, double tracking) {
  cairo_save(cr);
  selectFont(cr, size, font);
  double w = 0.0;
  if (tracking == 0.0) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    w = e.x_advance;
  } else {
    w = forEachChar(cr, utf8, tracking, [](const std::string&, double) {});
  }
  cairo_restore(cr);
  return w;
}

void drawText(cairo_t* cr, const std::string& utf8, double x, double y, double size, Font font,
              Align align, double tracking) {
  double w = textWidth(cr, utf8, size, font, tracking);
  double left = align == Align::Left ? x : align == Align::Centre ? x - w / 2.0 : x - w;
  cairo_save(cr);
  selectFont(cr, size, font);
  // Glyphs are filled as outlines at their exact positions: the image backend would round
  // each glyph to a whole pixel, which makes the spacing of small lettering uneven.
  forEachChar(cr, utf8, tracking, [&](const std::string& ch, double dx) {
    cairo_move_to(cr, left + dx, y);
    cairo_text_path(cr, ch.c_str());
  });
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawTextCentred(cairo_t* cr, const std::string& utf8, double x, double y, double size, Font font,
                     double tracking) {
  // Roboto's cap height is 0.711 em: centre the capitals on y.
  drawText(cr, utf8, x, y + 0.711 * size / 2.0, size, font, Align::Centre, tracking);
}

}  // namespace kestrel::skin
