// The switch pictures: the five push buttons (an LED bar that lights when on), the
// oversampling lamp (a jewel that glows) and the two-position meter toggle.
#include <cmath>

#include "Skin.h"

namespace kestrel::skin {
namespace {

// A soft glow: concentric translucent ellipses around (cx, cy).
void glow(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb c, double alpha) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1.0);
  addStop(p, 0.0, c, alpha);
  addStop(p, 0.35, c, alpha * 0.45);
  addStop(p, 1.0, c, 0.0);
  cairo_set_source(cr, p);
  cairo_arc(cr, 0, 0, 1.0, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

}  // namespace

void drawButton(cairo_t* cr, int /*index*/, bool on) {
  // Key cap 40 x 22 in the 44 x 26 frame; its shadow falls down and right.
  const double x = 2.0, y = 1.5, w = 40.0, h = 22.0, r = 3.5;
  const double press = on ? 0.5 : 0.0;  // a pressed key sits a little lower
  softShadowRoundRect(cr, x + 1.0, y + 1.5 - press, w, h, r, on ? 1.5 : 2.0, on ? 0.35 : 0.45);
  roundedRect(cr, x, y + press, w, h, r);
  cairo_pattern_t* cap = cairo_pattern_create_linear(x, y, x + w * 0.3, y + h);
  addStop(cap, 0.0, rgb(92, 86, 80));
  addStop(cap, 1.0, rgb(52, 48, 45));
  cairo_set_source(cr, cap);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(cap);
  cairo_set_source_rgba(cr, 0.05, 0.04, 0.03, 0.8);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  // Highlight along the top edge (light from the top-left).
  roundedRect(cr, x + 1.0, y + press + 1.0, w - 2.0, h - 2.0, r - 1.0);
  cairo_pattern_t* edge = cairo_pattern_create_linear(0, y + press, 0, y + press + h * 0.6);
  cairo_pattern_add_color_stop_rgba(edge, 0.0, 1, 1, 1, 0.2);
  cairo_pattern_add_color_stop_rgba(edge, 1.0, 1, 1, 1, 0.0);
  cairo_set_source(cr, edge);
  cairo_stroke(cr);
  cairo_pattern_destroy(edge);
  // LED bar.
  const double lx = x + w / 2.0 - 9.0, ly = y + press + 7.0, lw = 18.0, lh = 4.0;
  if (on) glow(cr, lx + lw / 2.0, ly + lh / 2.0, 17.0, 9.0, colour::kAmber, 0.45);
  roundedRect(cr, lx, ly, lw, lh, 2.0);
  if (on) {
    cairo_pattern_t* led = cairo_pattern_create_linear(lx, ly, lx, ly + lh);
    addStop(led, 0.0, rgb(255, 236, 180));
    addStop(led, 1.0, rgb(255, 168, 52));
    cairo_set_source(cr, led);
    cairo_pattern_destroy(led);
  } else {
    setColour(cr, rgb(58, 40, 26));
  }
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, on ? 0.25 : 0.6);
  cairo_stroke(cr);
}

void drawLamp(cairo_t* cr, bool on) {
  // Jewel at the left of the frame's centre line; the label beside it is printed in the
  // background, so the frame holds only the lamp.
  const double cx = 32.0, cy = 14.0;
  if (on) glow(cr, cx, cy, 13.5, 13.5, colour::kAmber, 0.55);
  // Bezel ring.
  cairo_arc(cr, cx, cy, 7.5, 0, 2 * M_PI);
  cairo_pattern_t* ring = cairo_pattern_create_linear(cx - 7, cy - 7, cx + 7, cy + 7);
  addStop(ring, 0.0, rgb(120, 110, 100));
  addStop(ring, 1.0, rgb(36, 31, 27));
  cairo_set_source(cr, ring);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  // Glass.
  cairo_arc(cr, cx, cy, 5.5, 0, 2 * M_PI);
  cairo_pattern_t* glass = cairo_pattern_create_radial(cx - 1.5, cy - 1.5, 0.5, cx, cy, 5.5);
  if (on) {
    addStop(glass, 0.0, rgb(255, 250, 220));
    addStop(glass, 0.5, rgb(255, 196, 90));
    addStop(glass, 1.0, rgb(230, 128, 30));
  } else {
    addStop(glass, 0.0, rgb(140, 96, 60));
    addStop(glass, 1.0, rgb(70, 40, 22));
  }
  cairo_set_source(cr, glass);
  cairo_fill(cr);
  cairo_pattern_destroy(glass);
  // Specular spot, top-left.
  cairo_arc(cr, cx - 2.0, cy - 2.0, 1.4, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, on ? 0.7 : 0.45);
  cairo_fill(cr);
}

void drawSwitch(cairo_t* cr, bool gainReduction) {
  // Bat-handle toggle seen from the front: up = OUTPUT (frame 1), down = GAIN RED. (frame 2).
  const double cx = kSwitchW / 2.0, cy = kSwitchH / 2.0;
  const double dir = gainReduction ? 1.0 : -1.0;
  const double ballY = cy + dir * 9.0;
  // Washer with its shadow, then a hexagonal nut, both lit from the top-left.
  softShadowCircle(cr, cx + 1.0, cy + 1.5, 9.5, 2.0, 0.45);
  cairo_arc(cr, cx, cy, 9.5, 0, 2 * M_PI);
  cairo_pattern_t* washer = cairo_pattern_create_linear(cx - 9, cy - 9, cx + 9, cy + 9);
  addStop(washer, 0.0, rgb(246, 243, 236));
  addStop(washer, 1.0, rgb(150, 144, 136));
  cairo_set_source(cr, washer);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(washer);
  cairo_set_source_rgba(cr, 0.2, 0.16, 0.12, 0.5);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  for (int i = 0; i < 6; ++i) {
    double deg = 30.0 + i * 60.0;
    double x = polarX(cx, 7.0, deg), y = polarY(cy, 7.0, deg);
    if (i == 0) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
  cairo_pattern_t* nut = cairo_pattern_create_linear(cx - 6, cy - 6, cx + 6, cy + 6);
  addStop(nut, 0.0, rgb(226, 222, 214));
  addStop(nut, 1.0, rgb(118, 112, 104));
  cairo_set_source(cr, nut);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(nut);
  cairo_set_source_rgba(cr, 0.2, 0.16, 0.12, 0.6);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, 3.8, 0, 2 * M_PI);
  setColour(cr, rgb(36, 31, 27));
  cairo_fill(cr);
  // Lever: shadow first, then the bat, tapering from the ball to the bushing.
  auto lever = [&](double dx, double dy, cairo_pattern_t* source) {
    cairo_move_to(cr, cx - 1.8 + dx, cy + dy);
    cairo_line_to(cr, cx - 3.0 + dx, ballY + dy);
    cairo_line_to(cr, cx + 3.0 + dx, ballY + dy);
    cairo_line_to(cr, cx + 1.8 + dx, cy + dy);
    cairo_close_path(cr);
    cairo_set_source(cr, source);
    cairo_fill(cr);
    cairo_arc(cr, cx + dx, ballY + dy, 3.6, 0, 2 * M_PI);
    cairo_set_source(cr, source);
    cairo_fill(cr);
  };
  cairo_pattern_t* shadow = cairo_pattern_create_rgba(0.12, 0.08, 0.04, 0.28);
  lever(1.2, 1.8, shadow);
  cairo_pattern_destroy(shadow);
  cairo_pattern_t* metal = cairo_pattern_create_linear(cx - 3.6, 0, cx + 3.6, 0);
  addStop(metal, 0.0, rgb(252, 250, 246));
  addStop(metal, 0.45, rgb(214, 210, 202));
  addStop(metal, 1.0, rgb(112, 106, 98));
  lever(0, 0, metal);
  cairo_pattern_destroy(metal);
  cairo_arc(cr, cx, ballY, 3.6, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.15, 0.12, 0.09, 0.55);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_arc(cr, cx - 1.1, ballY - 1.1, 1.1, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_fill(cr);
}

}  // namespace kestrel::skin
