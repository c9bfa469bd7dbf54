// The background: a light, warm panel lit from the top-left, with the meter faces, the
// knob scales, the wells and legends of the switches, and the lettering.
#include <cmath>

#include "Skin.h"

namespace kestrel::skin {
namespace {

void panel(cairo_t* cr) {
  cairo_rectangle(cr, 0, 0, kPanelW, kPanelH);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, kPanelW * 0.35, kPanelH * 1.6);
  addStop(p, 0.0, colour::kPanelLight);
  addStop(p, 1.0, colour::kPanelDark);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // Edges: a lit top and left, a shaded bottom and right.
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, 0.5, kPanelH);
  cairo_line_to(cr, 0.5, 0.5);
  cairo_line_to(cr, kPanelW, 0.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_stroke(cr);
  cairo_move_to(cr, 0, kPanelH - 0.5);
  cairo_line_to(cr, kPanelW - 0.5, kPanelH - 0.5);
  cairo_line_to(cr, kPanelW - 0.5, 0);
  cairo_set_source_rgba(cr, 0.2, 0.14, 0.08, 0.35);
  cairo_stroke(cr);
}

// Legends under the buttons: one or two lines, centred on the button.
void buttonLegends(cairo_t* cr) {
  static const char* const lines[5][2] = {
      {"SOFT", "KNEE"}, {"SIDECHAIN", ""}, {"AUTO", "MAKEUP"}, {"RMS", ""}, {"FEEDBACK", ""}};
  setColour(cr, colour::kInk);
  for (int i = 0; i < 5; ++i) {
    const Rect& b = kButtons[i];
    double y = b.bottom() + 10.0;
    for (int l = 0; l < 2; ++l) {
      if (!lines[i][l][0]) continue;
      drawText(cr, lines[i][l], b.cx(), y + l * 10.0, 8.0, Font::Medium, Align::Centre, 0.4);
    }
  }
}

void lampLegend(cairo_t* cr) {
  setColour(cr, colour::kInk);
  drawText(cr, "OVERSAMPLING", kLamp.x + 45.0, kLamp.y + 17.0, 8.5, Font::Medium, Align::Left, 0.9);
}

void switchLegends(cairo_t* cr) {
  setColour(cr, colour::kInk);
  drawText(cr, "OUTPUT", kSwitch.cx(), kSwitch.y - 3.0, 8.0, Font::Medium, Align::Centre, 0.5);
  drawText(cr, "GAIN RED.", kSwitch.cx(), kSwitch.bottom() + 9.0, 8.0, Font::Medium, Align::Centre, 0.5);
}

void lettering(cairo_t* cr) {
  // Between the meters: the product name.
  const double cx = (kMeters[0].right() + kMeters[1].x) / 2.0;
  setColour(cr, colour::kInk);
  drawText(cr, "KESTREL", cx, 74.0, 22.0, Font::Bold, Align::Centre, 3.0);
  setColour(cr, colour::kAccent);
  cairo_rectangle(cr, cx - 40.0, 81.0, 80.0, 1.0);
  cairo_fill(cr);
  setColour(cr, colour::kInkSoft);
  drawText(cr, "COMPRESSOR", cx, 93.0, 8.0, Font::Medium, Align::Centre, 2.2);
  // Maker's name, bottom centre, between two fine rules.
  const double mx = (kButtons[0].x + kButtons[4].right()) / 2.0, my = 228.0;
  const double half = textWidth(cr, "Fenmoor Audio", 12.0, Font::Medium, 0.4) / 2.0;
  setColour(cr, colour::kInk);
  drawText(cr, "Fenmoor Audio", mx, my + 4.3, 12.0, Font::Medium, Align::Centre, 0.4);
  setColour(cr, colour::kInkSoft, 0.6);
  cairo_rectangle(cr, kButtons[0].x, my, mx - half - 12.0 - kButtons[0].x, 1.0);
  cairo_rectangle(cr, mx + half + 12.0, my, kButtons[4].right() - (mx + half + 12.0), 1.0);
  cairo_fill(cr);
}

}  // namespace

void drawBackground(cairo_t* cr) {
  panel(cr);
  drawMeterFaces(cr);
  drawKnobScales(cr);
  buttonLegends(cr);
  lampLegend(cr);
  switchLegends(cr);
  lettering(cr);
}

}  // namespace kestrel::skin
