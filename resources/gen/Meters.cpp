// The two meter faces printed in the background, and the needle of the VU_stack frames.
// Both use the geometry of SkinGeometry.h: a level scale (map A, -50 ... +10 dB) on each
// face and, on the second face, a gain-reduction scale (map B, -15 ... 0 dB) inside it.
#include <cmath>
#include <cstdio>

#include "Skin.h"

namespace kestrel::skin {
namespace {

constexpr double kLevelR = kLevelArcR;
constexpr double kGainR = kGainArcR;
constexpr double kCoverR = kNeedleBaseR;

std::string dbLabel(int db) {
  char buf[16];
  if (db < 0) std::snprintf(buf, sizeof buf, "\xE2\x88\x92%d", -db);  // U+2212 minus
  else if (db > 0) std::snprintf(buf, sizeof buf, "+%d", db);
  else std::snprintf(buf, sizeof buf, "0");
  return buf;
}

void tick(cairo_t* cr, double px, double py, double deg, double r0, double r1, double width) {
  cairo_move_to(cr, polarX(px, r0, deg), polarY(py, r0, deg));
  cairo_line_to(cr, polarX(px, r1, deg), polarY(py, r1, deg));
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void arc(cairo_t* cr, double px, double py, double r, double deg0, double deg1, double width) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, px, py, r, (deg0 - 90.0) * M_PI / 180.0, (deg1 - 90.0) * M_PI / 180.0);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// Level scale: ticks outward from the arc, numbers above them, red zone from 0 to +10 dB.
void levelScale(cairo_t* cr, double px, double py) {
  const double zero = needleAngleDeg(levelPosition(0.0));
  setColour(cr, colour::kFaceInk);
  arc(cr, px, py, kLevelR, -kMeterHalfDeg, zero, 1.0);
  setColour(cr, colour::kAccent);
  arc(cr, px, py, kLevelR + 1.25, zero, kMeterHalfDeg, 3.5);
  for (int db = -50; db <= 10; ++db) {
    bool major = db % 10 == 0;
    // Every 5 dB, and every 2 dB round 0 dB where the scale matters most.
    bool minor = (db > -10 && db < 10) ? db % 2 == 0 : db % 5 == 0;
    if (!major && !minor) continue;
    double deg = needleAngleDeg(levelPosition(db));
    setColour(cr, db > 0 ? colour::kAccent : colour::kFaceInk);
    tick(cr, px, py, deg, kLevelR - 0.5, kLevelR + (major ? 7.5 : 4.0), major ? 1.25 : 1.0);
    if (major) {
      double r = kLevelR + 13.0;
      drawTextCentred(cr, dbLabel(db), polarX(px, r, deg), polarY(py, r, deg), 8.0, Font::Medium);
    }
  }
}

// Gain-reduction scale of the second face: ticks outward, numbers between it and the
// level scale, rust coloured.
void gainScale(cairo_t* cr, double px, double py) {
  setColour(cr, colour::kAccent);
  arc(cr, px, py, kGainR, -kMeterHalfDeg, kMeterHalfDeg, 1.0);
  for (int db = -15; db <= 0; ++db) {
    bool major = db % 3 == 0;
    double deg = needleAngleDeg(gainPosition(db));
    tick(cr, px, py, deg, kGainR - 0.5, kGainR + (major ? 5.0 : 3.0), major ? 1.25 : 1.0);
    if (major) {
      double r = kGainR + 11.5;
      drawTextCentred(cr, dbLabel(db), polarX(px, r, deg), polarY(py, r, deg), 8.0, Font::Medium);
    }
  }
}

void face(cairo_t* cr, const Rect& m, bool second) {
  // Bezel: a dark frame around the window, lit from the top-left.
  softShadowRoundRect(cr, m.x - 3.0, m.y - 2.0, m.w + 8.0, m.h + 8.0, 6.0, 3.0, 0.35);
  roundedRect(cr, m.x - 4.0, m.y - 4.0, m.w + 8.0, m.h + 8.0, 6.0);
  cairo_pattern_t* bezel = cairo_pattern_create_linear(m.x, m.y - 4.0, m.x, m.bottom() + 4.0);
  addStop(bezel, 0.0, rgb(88, 78, 68));
  addStop(bezel, 1.0, rgb(40, 34, 30));
  cairo_set_source(cr, bezel);
  cairo_fill(cr);
  cairo_pattern_destroy(bezel);
  // The bezel's top edge catches the light.
  cairo_move_to(cr, m.x + 2.0, m.y - 3.5);
  cairo_line_to(cr, m.right() - 2.0, m.y - 3.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  // Face: warm paper, a touch lighter towards the top-left.
  cairo_rectangle(cr, m.x, m.y, m.w, m.h);
  cairo_pattern_t* paper = cairo_pattern_create_linear(m.x, m.y, m.x + m.w * 0.6, m.bottom() + 30.0);
  addStop(paper, 0.0, rgb(252, 246, 226));
  addStop(paper, 1.0, rgb(236, 224, 194));
  cairo_set_source(cr, paper);
  cairo_fill(cr);
  cairo_pattern_destroy(paper);
  // The window's inner shadow along its top and left edges (the face sits below the bezel).
  cairo_pattern_t* top = cairo_pattern_create_linear(0, m.y, 0, m.y + 5.0);
  cairo_pattern_add_color_stop_rgba(top, 0.0, 0.15, 0.1, 0.05, 0.35);
  cairo_pattern_add_color_stop_rgba(top, 1.0, 0.15, 0.1, 0.05, 0.0);
  cairo_rectangle(cr, m.x, m.y, m.w, 5.0);
  cairo_set_source(cr, top);
  cairo_fill(cr);
  cairo_pattern_destroy(top);
  cairo_pattern_t* left = cairo_pattern_create_linear(m.x, 0, m.x + 4.0, 0);
  cairo_pattern_add_color_stop_rgba(left, 0.0, 0.15, 0.1, 0.05, 0.25);
  cairo_pattern_add_color_stop_rgba(left, 1.0, 0.15, 0.1, 0.05, 0.0);
  cairo_rectangle(cr, m.x, m.y, 4.0, m.h);
  cairo_set_source(cr, left);
  cairo_fill(cr);
  cairo_pattern_destroy(left);
  cairo_save(cr);
  cairo_rectangle(cr, m.x, m.y, m.w, m.h);
  cairo_clip(cr);
  const double px = m.x + kPivotX, py = m.y + kPivotY;
  levelScale(cr, px, py);
  if (second) gainScale(cr, px, py);
  // Titles: the level scale's in the upper corners, the gain scale's lower right, in rust.
  setColour(cr, colour::kFaceInk);
  drawText(cr, second ? "OUTPUT" : "INPUT", m.x + 7.0, m.y + 12.0, 8.0, Font::Bold, Align::Left, 0.8);
  drawText(cr, "dB", m.right() - 7.0, m.y + 12.0, 8.0, Font::Medium, Align::Right, 0.5);
  if (second) {
    setColour(cr, colour::kAccent);
    drawText(cr, "GR dB", m.right() - 7.0, m.bottom() - 5.0, 8.0, Font::Bold, Align::Right, 0.5);
  }
  // Pivot cover: a dark dome the needle rises from.
  cairo_arc(cr, px, py, kCoverR, 0, 2 * M_PI);
  cairo_pattern_t* dome = cairo_pattern_create_linear(px, py - kCoverR, px, m.bottom());
  addStop(dome, 0.0, rgb(86, 76, 66));
  addStop(dome, 1.0, rgb(46, 40, 35));
  cairo_set_source(cr, dome);
  cairo_fill(cr);
  cairo_pattern_destroy(dome);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
  arc(cr, px, py, kCoverR - 0.5, -40.0, 10.0, 1.0);
  // Glass: a faint sheen across the upper left, under the needle's shadow.
  cairo_move_to(cr, m.x, m.y);
  cairo_line_to(cr, m.x + m.w * 0.62, m.y);
  cairo_line_to(cr, m.x + m.w * 0.34, m.bottom());
  cairo_line_to(cr, m.x, m.bottom());
  cairo_close_path(cr);
  cairo_pattern_t* sheen = cairo_pattern_create_linear(m.x, m.y, m.x + m.w * 0.5, m.y + m.h * 0.6);
  cairo_pattern_add_color_stop_rgba(sheen, 0.0, 1, 1, 1, 0.22);
  cairo_pattern_add_color_stop_rgba(sheen, 1.0, 1, 1, 1, 0.0);
  cairo_set_source(cr, sheen);
  cairo_fill(cr);
  cairo_pattern_destroy(sheen);
  cairo_restore(cr);
}

}  // namespace

void drawMeterFaces(cairo_t* cr) {
  face(cr, kMeters[0], false);
  face(cr, kMeters[1], true);
}

void drawNeedle(cairo_t* cr, double position) {
  const double deg = needleAngleDeg(position);
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, kMeterW, kMeterH);
  cairo_clip(cr);
  // Only the part above the pivot cover is drawn: the needle rises from under it.
  cairo_arc(cr, kPivotX, kPivotY, kNeedleBaseR + 200.0, 0, 2 * M_PI);
  cairo_arc_negative(cr, kPivotX, kPivotY, kNeedleBaseR, 2 * M_PI, 0);
  cairo_clip(cr);
  auto needlePath = [&](double dx, double dy, double baseW, double tipW) {
    double a = deg * M_PI / 180.0;
    double ux = std::sin(a), uy = -std::cos(a);  // along the needle
    double nx = -uy, ny = ux;                    // across it
    double r0 = kNeedleBaseR - 2.0, r1 = kNeedleTipR;
    double bx = kPivotX + dx + ux * r0, by = kPivotY + dy + uy * r0;
    double tx = kPivotX + dx + ux * r1, ty = kPivotY + dy + uy * r1;
    cairo_move_to(cr, bx + nx * baseW / 2, by + ny * baseW / 2);
    cairo_line_to(cr, tx + nx * tipW / 2, ty + ny * tipW / 2);
    cairo_line_to(cr, tx - nx * tipW / 2, ty - ny * tipW / 2);
    cairo_line_to(cr, bx - nx * baseW / 2, by - ny * baseW / 2);
    cairo_close_path(cr);
  };
  // Shadow on the face, down and to the right of the needle (light from the top-left).
  for (int i = 0; i < 3; ++i) {
    needlePath(1.4, 2.0, 3.2 - i * 0.8, 2.4 - i * 0.6);
    cairo_set_source_rgba(cr, 0.2, 0.12, 0.05, 0.09);
    cairo_fill(cr);
  }
  needlePath(0, 0, 1.7, 1.0);
  cairo_set_source_rgb(cr, 0.11, 0.09, 0.08);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace kestrel::skin
