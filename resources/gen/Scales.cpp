// The knob scales printed in the background: ticks and numbers at the angles that the
// parameter's normalised value maps to (linear, -144 ... +144 degrees), and the knobs'
// drop shadows (a round knob's shadow does not change as it turns, so it lives here).
#include <cmath>
#include <cstdio>
#include <vector>

#include "Skin.h"

namespace kestrel::skin {
namespace {

constexpr double kTickR0 = 29.5, kMajorR1 = 34.0, kMinorR1 = 32.0;
constexpr double kLabelGap = 36.0;  // labels start this far from the knob's centre
constexpr double kLabelSize = 8.0;

struct Mark {
  double value;  // normalised 0 ... 1
  bool major;
  std::string label;  // empty: tick only
};

std::string signedLabel(int v, bool plus) {
  char buf[16];
  if (v < 0) std::snprintf(buf, sizeof buf, "\xE2\x88\x92%d", -v);
  else if (v > 0 && plus) std::snprintf(buf, sizeof buf, "+%d", v);
  else std::snprintf(buf, sizeof buf, "%d", v);
  return buf;
}

void drawScale(cairo_t* cr, const Rect& k, const std::vector<Mark>& marks, const char* name,
               const char* unit) {
  const double cx = k.cx(), cy = k.cy();
  // Drop shadow of the knob body, down and right.
  softShadowCircle(cr, cx + 1.5, cy + 2.5, 22.5, 3.5, 0.45);
  setColour(cr, colour::kInk);
  for (const Mark& m : marks) {
    double deg = knobAngleDeg(m.value);
    cairo_move_to(cr, polarX(cx, kTickR0, deg), polarY(cy, kTickR0, deg));
    double r1 = m.major ? kMajorR1 : kMinorR1;
    cairo_line_to(cr, polarX(cx, r1, deg), polarY(cy, r1, deg));
    cairo_set_line_width(cr, m.major ? 1.25 : 1.0);
    cairo_stroke(cr);
    if (m.label.empty()) continue;
    // Centre the label so that its box just clears the circle of radius kLabelGap.
    double w = textWidth(cr, m.label, kLabelSize, Font::Medium);
    double h = 0.711 * kLabelSize;
    double a = deg * M_PI / 180.0;
    double r = kLabelGap + std::fabs(std::sin(a)) * w / 2.0 + std::fabs(std::cos(a)) * h / 2.0;
    drawTextCentred(cr, m.label, polarX(cx, r, deg), polarY(cy, r, deg), kLabelSize, Font::Medium);
  }
  if (unit[0]) drawTextCentred(cr, unit, cx, cy + 32.0, 8.0, Font::Regular);
  drawTextCentred(cr, name, cx, cy + 46.0, 9.0, Font::Bold, 1.2);
}

}  // namespace

void drawKnobScales(cairo_t* cr) {
  // Threshold: -60 ... 0 dB.
  std::vector<Mark> threshold;
  for (int db = -60; db <= 0; db += 5) {
    bool major = db % 10 == 0;
    threshold.push_back({(db + 60) / 60.0, major, major ? signedLabel(db, false) : ""});
  }
  drawScale(cr, kKnobs[0], threshold, "THRESHOLD", "dB");
  // Ratio: the parameter runs -20 ... -1 and the engine uses its negation, so 20:1 sits at
  // the left end (value 0) and 1:1 at the right end (value 1).
  std::vector<Mark> ratio;
  for (int r = 20; r >= 1; --r) {
    bool labelled = r == 20 || r == 15 || r == 10 || r == 5 || r == 3 || r == 1;
    ratio.push_back({(20.0 - r) / 19.0, labelled, labelled ? std::to_string(r) + ":1" : ""});
  }
  drawScale(cr, kKnobs[1], ratio, "RATIO", "");
  // Gain: -20 ... +20 dB.
  std::vector<Mark> gain;
  for (int db = -20; db <= 20; db += 5) {
    bool major = db % 10 == 0;
    gain.push_back({(db + 20) / 40.0, major, major ? signedLabel(db, true) : ""});
  }
  drawScale(cr, kKnobs[2], gain, "GAIN", "dB");
}

}  // namespace kestrel::skin
