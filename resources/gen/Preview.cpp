// A composite of the whole panel, put together as the editor does it: the background at
// (0, 0); each knob layer turned about its rectangle's centre; one frame of each strip at
// the control's position; then the version label and the resize corner on top.
#include <cmath>
#include <string_view>

#include "Skin.h"

namespace kestrel::skin {
namespace {

enum Index { kBack, kMask, kTop, kSwitchPic, kButton1, kVu = kButton1 + 5, kGlow };
constexpr bool named(Index i, std::string_view name) { return kPictures[i].name == name; }
static_assert(named(kBack, "KS_back3") && named(kMask, "knob_mask") && named(kTop, "knob_top_WT") &&
              named(kSwitchPic, "Switch_Full") && named(kButton1, "Button_1") && named(kVu, "VU_stack") &&
              named(kGlow, "Glow"));

// Draws frame (1-based) of a strip picture with its top-left at (x, y).
void frame(cairo_t* cr, cairo_surface_t* pic, const Picture& p, int f, double x, double y, int s) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rectangle(cr, 0, 0, p.w, p.h);
  cairo_clip(cr);
  cairo_scale(cr, 1.0 / s, 1.0 / s);
  cairo_set_source_surface(cr, pic, 0, -(f - 1) * p.h * s);
  cairo_paint(cr);
  cairo_restore(cr);
}

void rotated(cairo_t* cr, cairo_surface_t* pic, const Rect& r, double deg, int s) {
  cairo_save(cr);
  cairo_translate(cr, r.cx(), r.cy());
  cairo_rotate(cr, deg * M_PI / 180.0);
  cairo_scale(cr, 1.0 / s, 1.0 / s);
  cairo_set_source_surface(cr, pic, -r.w * s / 2.0, -r.h * s / 2.0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

struct PanelState {
  double knobs[3];     // normalised values
  bool buttons[5];
  bool lamp;
  bool gainReduction;  // meter switch
  double needles[2];   // positions
};

bool writePanel(const std::string& path, int s, cairo_surface_t* const pics[], const PanelState& st) {
  Canvas c(kPanelW, kPanelH, s);
  cairo_t* cr = c.cr;
  frame(cr, pics[kBack], kPictures[kBack], 1, 0, 0, s);
  for (int k = 0; k < 3; ++k) {
    double deg = knobAngleDeg(st.knobs[k]);
    rotated(cr, pics[kMask], kKnobs[k], deg, s);
    rotated(cr, pics[kTop], kKnobs[k], deg, s);
  }
  for (int b = 0; b < 5; ++b) {
    const Rect& r = kButtons[b];
    frame(cr, pics[kButton1 + b], kPictures[kButton1 + b], st.buttons[b] ? 2 : 1, r.x, r.y, s);
  }
  frame(cr, pics[kGlow], kPictures[kGlow], st.lamp ? 2 : 1, kLamp.x, kLamp.y, s);
  for (int m = 0; m < 2; ++m) {
    int f = static_cast<int>(std::lround(st.needles[m] * (kMeterFrames - 1))) + 1;
    frame(cr, pics[kVu], kPictures[kVu], f, kMeters[m].x, kMeters[m].y, s);
  }
  frame(cr, pics[kSwitchPic], kPictures[kSwitchPic], st.gainReduction ? 2 : 1, kSwitch.x, kSwitch.y, s);
  // Version label (Roboto 11, (60, 50, 40), right-aligned at x 640, middle of y 5 ... 18).
  setColour(cr, colour::kInk);
  drawText(cr, "4.1.2", 640.0, 11.5 + 0.711 * 11.0 / 2.0, 11.0, Font::Regular, Align::Right);
  // Resize corner: the lower-right half of (631, 231, 649, 249), normal colour (10, 0, 0, 0).
  cairo_move_to(cr, 631, 249);
  cairo_line_to(cr, 649, 231);
  cairo_line_to(cr, 649, 249);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 10 / 255.0);
  cairo_fill(cr);
  return writePng(c.surface, path);
}

bool writePreview(const std::string& dir, int s, cairo_surface_t* const pics[]) {
  // Threshold -18 dB, ratio 4:1, gain +2 dB; soft knee and auto make-up on; oversampling on;
  // input at -3 dB, gain reduction 5 dB on the second meter.
  PanelState a{{42.0 / 60.0, 16.0 / 19.0, 22.0 / 40.0}, {true, false, true, false, false}, true, true,
               {levelPosition(-3.0), gainPosition(-5.0)}};
  // Everything at its ends: knobs at minimum, maximum and centre; needles at rest and full.
  PanelState b{{0.0, 1.0, 0.5}, {false, true, false, true, true}, false, false, {0.0, 1.0}};
  std::string suffix = s == 1 ? "" : "@" + std::to_string(s) + "x";
  return writePanel(dir + "/kestrel-preview" + suffix + ".png", s, pics, a) &&
         writePanel(dir + "/kestrel-preview-alt" + suffix + ".png", s, pics, b);
}

}  // namespace kestrel::skin
