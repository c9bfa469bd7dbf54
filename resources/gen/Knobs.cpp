// The two knob layers. Both turn about the picture's centre, so everything here is
// radially symmetric except the features that belong to the knob itself (knurling and
// pointer); the directional drop shadow is printed in the background instead.
#include <cmath>

#include "Skin.h"

namespace kestrel::skin {
namespace {
constexpr double kC = kKnobSize / 2.0;
constexpr double kBodyR = 22.0;
constexpr double kCapR = 16.5;
}  // namespace

void drawKnobMask(cairo_t* cr) {
  // Contact shadow all round (the directional part is in the background).
  softShadowCircle(cr, kC, kC, kBodyR + 0.5, 3.0, 0.35);
  // Skirt: dark, a little lighter towards the cap.
  cairo_arc(cr, kC, kC, kBodyR, 0, 2 * M_PI);
  cairo_pattern_t* skirt = cairo_pattern_create_radial(kC, kC, kCapR - 1.0, kC, kC, kBodyR);
  addStop(skirt, 0.0, rgb(74, 69, 64));
  addStop(skirt, 1.0, rgb(40, 37, 34));
  cairo_set_source(cr, skirt);
  cairo_fill(cr);
  cairo_pattern_destroy(skirt);
  // Knurling: fine grooves round the skirt.
  const int grooves = 36;
  cairo_set_line_width(cr, 1.0);
  for (int i = 0; i < grooves; ++i) {
    double deg = i * 360.0 / grooves;
    cairo_move_to(cr, polarX(kC, kCapR + 1.5, deg), polarY(kC, kCapR + 1.5, deg));
    cairo_line_to(cr, polarX(kC, kBodyR - 0.3, deg), polarY(kC, kBodyR - 0.3, deg));
  }
  cairo_set_source_rgba(cr, 0.06, 0.05, 0.04, 0.55);
  cairo_stroke(cr);
  // Rim.
  cairo_arc(cr, kC, kC, kBodyR - 0.5, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.05, 0.04, 0.03, 0.7);
  cairo_stroke(cr);
}

void drawKnobTop(cairo_t* cr) {
  // Cap: a satin face with concentric machining, symmetric about the centre.
  cairo_arc(cr, kC, kC, kCapR, 0, 2 * M_PI);
  cairo_pattern_t* cap = cairo_pattern_create_radial(kC, kC, 0.0, kC, kC, kCapR);
  addStop(cap, 0.0, rgb(84, 79, 74));
  addStop(cap, 0.8, rgb(70, 66, 62));
  addStop(cap, 1.0, rgb(58, 54, 50));
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  cairo_set_line_width(cr, 1.0);
  for (double r = 4.0; r < kCapR - 2.0; r += 3.0) {
    cairo_arc(cr, kC, kC, r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
    cairo_stroke(cr);
  }
  // Bevel between cap and skirt.
  cairo_arc(cr, kC, kC, kCapR - 0.5, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
  cairo_stroke(cr);
  cairo_arc(cr, kC, kC, kCapR + 0.5, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_stroke(cr);
  // Pointer: a cream line from near the centre out over the skirt, straight up at 0 deg.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, kC, kC - 6.0);
  cairo_line_to(cr, kC, kC - (kBodyR - 1.5));
  cairo_set_line_width(cr, 2.2);
  setColour(cr, rgb(244, 236, 218));
  cairo_stroke(cr);
}

}  // namespace kestrel::skin
