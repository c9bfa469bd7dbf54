// kestrel-skin-gen OUTPUT_DIR PREVIEW_DIR FONT_DIR
// Draws every picture of the editor's skin at 1x, 2x and 3x into OUTPUT_DIR, and a
// composite preview of the whole panel at each scale into PREVIEW_DIR.
#include <sys/stat.h>

#include <cstdio>

#include "Skin.h"

using namespace kestrel::skin;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kestrel-skin-gen OUTPUT_DIR PREVIEW_DIR FONT_DIR\n");
    return 2;
  }
  const std::string out = argv[1], preview = argv[2];
  mkdir(out.c_str(), 0755);
  mkdir(preview.c_str(), 0755);
  if (!loadFonts(argv[3])) return 1;
  constexpr int count = sizeof kPictures / sizeof kPictures[0];
  bool ok = true;
  for (int s : kScales) {
    cairo_surface_t* pics[count];
    for (int i = 0; i < count; ++i) {
      pics[i] = renderPicture(kPictures[i], s);
      ok = writePng(pics[i], out + "/" + scaledName(kPictures[i].name, s)) && ok;
    }
    ok = writePreview(preview, s, pics) && ok;
    for (cairo_surface_t* p : pics) cairo_surface_destroy(p);
  }
  releaseFonts();
  return ok ? 0 : 1;
}
