// Kestrel skin generator: the drawing functions and the little helpers they share.
// Every drawing function works in editor units (1x pixels); the caller has already scaled
// the Cairo context by the picture's scale, so each scale is drawn from the same vectors.
#pragma once

#include <cairo.h>

#include <string>

#include "SkinGeometry.h"

namespace kestrel::skin {

// ---- colours --------------------------------------------------------------------------
struct Rgb {
  double r, g, b;
};
constexpr Rgb rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void addStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0);

namespace colour {
inline constexpr Rgb kPanelLight = rgb(238, 231, 215);
inline constexpr Rgb kPanelDark = rgb(218, 209, 190);
inline constexpr Rgb kInk = rgb(60, 50, 40);        // printed legends (as the version label)
inline constexpr Rgb kInkSoft = rgb(112, 98, 82);   // secondary legends
inline constexpr Rgb kAccent = rgb(172, 66, 34);    // kestrel rust: red zones, logo accent
inline constexpr Rgb kFace = rgb(246, 238, 214);    // meter face
inline constexpr Rgb kFaceInk = rgb(40, 34, 28);
inline constexpr Rgb kBezel = rgb(52, 45, 39);
inline constexpr Rgb kAmber = rgb(255, 176, 64);
}  // namespace colour

// ---- text (Text.cpp) ------------------------------------------------------------------
enum class Font { Regular, Medium, Bold, Light };
enum class Align { Left, Centre, Right };
bool loadFonts(const std::string& fontDir);  // false: a Roboto file is missing or unreadable
void releaseFonts();
// Draws text with its baseline at y; tracking is extra space between letters (editor units).
void drawText(cairo_t* cr, const std::string& utf8, double x, double y, double size, Font font,
              Align align, double tracking = 0.0);
double textWidth(cairo_t* cr, const std::string& utf8, double size, Font font, double tracking = 0.0);
// Text centred on (x, y): both horizontally and on the cap height.
void drawTextCentred(cairo_t* cr, const std::string& utf8, double x, double y, double size, Font font,
                     double tracking = 0.0);

// ---- shapes shared by several parts (Shapes.cpp) --------------------------------------
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A soft shadow of a rounded rectangle or circle, built from concentric translucent layers.
void softShadowRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                         double alpha);
void softShadowCircle(cairo_t* cr, double cx, double cy, double radius, double spread, double alpha);
// Polar helpers: angle in degrees clockwise from straight up.
double polarX(double cx, double r, double deg);
double polarY(double cy, double r, double deg);

// ---- the pictures ---------------------------------------------------------------------
void drawBackground(cairo_t* cr);         // Panel.cpp (calls the two below)
void drawKnobScales(cairo_t* cr);         // Scales.cpp
void drawMeterFaces(cairo_t* cr);         // Meters.cpp
void drawNeedle(cairo_t* cr, double position);  // Meters.cpp, one frame at the frame's origin
void drawKnobMask(cairo_t* cr);           // Knobs.cpp
void drawKnobTop(cairo_t* cr);            // Knobs.cpp
void drawButton(cairo_t* cr, int index, bool on);  // Controls.cpp, index 0 ... 4
void drawLamp(cairo_t* cr, bool on);      // Controls.cpp
void drawSwitch(cairo_t* cr, bool gainReduction);  // Controls.cpp

// ---- surfaces and files (Png.cpp) ------------------------------------------------------
// A transparent ARGB surface of w x h editor units at the given scale, its context scaled.
struct Canvas {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int scale = 1;
  Canvas(int w, int h, int scale);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
};
bool writePng(cairo_surface_t* surface, const std::string& path);
std::string scaledName(const std::string& base, int scale);  // "Glow", 2 -> "Glow@2x.png"

// ---- whole pictures and the preview (Pictures.cpp, Preview.cpp) ------------------------
// Draws picture p at the scale into a new surface (frames stacked vertically).
cairo_surface_t* renderPicture(const Picture& p, int scale);
bool writePreview(const std::string& dir, int scale, cairo_surface_t* const pictures[]);

}  // namespace kestrel::skin
