// Kestrel's editor skin: sizes and positions shared by the skin generator and its tests.
// Everything is in editor units (pixels at scale 1.0). The positions are those at which the
// editor's layout attaches its controls; the frame sizes are the skin's own, made so that the
// controls and their printed labels sit in the 650 x 250 panel without touching.
#pragma once

namespace kestrel::skin {

struct Rect {
  int x, y, w, h;
  constexpr int right() const { return x + w; }
  constexpr int bottom() const { return y + h; }
  constexpr double cx() const { return x + w / 2.0; }
  constexpr double cy() const { return y + h / 2.0; }
  constexpr bool intersects(const Rect& o) const {
    return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  constexpr bool inside(const Rect& o) const {
    return x >= o.x && y >= o.y && right() <= o.right() && bottom() <= o.bottom();
  }
};

inline constexpr int kPanelW = 650;
inline constexpr int kPanelH = 250;
inline constexpr int kScales[] = {1, 2, 3};

// Frame sizes (one frame of each picture).
inline constexpr int kKnobSize = 56;             // knob_mask / knob_top_WT, square
inline constexpr int kMeterW = 180, kMeterH = 66; // one frame of VU_stack
inline constexpr int kMeterFrames = 88;
inline constexpr int kButtonW = 44, kButtonH = 26;
inline constexpr int kLampW = 145, kLampH = 28;   // Glow: jewel lamp and its label
inline constexpr int kSwitchW = 42, kSwitchH = 28;

// Positions from the control table.
inline constexpr Rect kKnobs[3] = {{36, 129, kKnobSize, kKnobSize},
                                   {145, 129, kKnobSize, kKnobSize},
                                   {554, 129, kKnobSize, kKnobSize}};
inline constexpr Rect kButtons[5] = {{257, 135, kButtonW, kButtonH},
                                     {309, 135, kButtonW, kButtonH},
                                     {361, 135, kButtonW, kButtonH},
                                     {413, 135, kButtonW, kButtonH},
                                     {465, 135, kButtonW, kButtonH}};
inline constexpr Rect kLamp = {216, 0, kLampW, kLampH};
inline constexpr Rect kMeters[2] = {{28, 35, kMeterW, kMeterH}, {369, 35, kMeterW, kMeterH}};
inline constexpr Rect kSwitch = {561, 71, kSwitchW, kSwitchH};

// Areas the skin keeps free of controls: the version label's row and the resize corner.
inline constexpr Rect kVersionArea = {600, 5, 40, 13};  // "4.1.2", right edge at x 640
inline constexpr Rect kCornerArea = {610, 210, 40, 40};

// Knob rotation: value 0 -> -144 deg, value 1 -> +144 deg, clockwise from up.
inline constexpr double kKnobMinDeg = -144.0, kKnobMaxDeg = 144.0;
constexpr double knobAngleDeg(double normalised) {
  return kKnobMinDeg + (kKnobMaxDeg - kKnobMinDeg) * normalised;
}

// Needle geometry, in the coordinates of one meter frame (origin at its top-left).
// Position p (0 ... 1) puts the needle at angle needleAngleDeg(p), clockwise from up,
// about the pivot below the frame's bottom edge (hidden by the face's pivot cover).
inline constexpr double kPivotX = kMeterW / 2.0, kPivotY = 92.0;
inline constexpr double kMeterHalfDeg = 48.0;
inline constexpr double kNeedleTipR = 77.0;   // needle tip radius
inline constexpr double kNeedleBaseR = 36.0;  // where the needle leaves the pivot cover
// The faces' scales: the level arc (both faces, ticks outward from it) and the
// gain-reduction arc (second face, ticks outward from it, inside the level scale).
inline constexpr double kLevelArcR = 68.0;
inline constexpr double kGainArcR = 48.0;
constexpr double needleAngleDeg(double position) {
  return -kMeterHalfDeg + 2.0 * kMeterHalfDeg * position;
}
constexpr double needlePosition(int frame1Based) { return (frame1Based - 1) / double(kMeterFrames - 1); }

// The editor's meter maps: map A (level) -50 dB -> 0, +10 dB -> 1; map B (gain) -15 dB -> 0, 0 dB -> 1.
constexpr double levelPosition(double db) { return (db + 50.0) / 60.0; }
constexpr double gainPosition(double db) { return (db + 15.0) / 15.0; }

// The ten pictures (base names; "@2x" / "@3x" variants are s times the size).
struct Picture {
  const char* name;  // without ".png"
  int w, h;          // one frame at 1x
  int frames;
};
inline constexpr Picture kPictures[] = {
    {"KS_back3", kPanelW, kPanelH, 1},      {"knob_mask", kKnobSize, kKnobSize, 1},
    {"knob_top_WT", kKnobSize, kKnobSize, 1}, {"Switch_Full", kSwitchW, kSwitchH, 2},
    {"Button_1", kButtonW, kButtonH, 2},    {"Button_2", kButtonW, kButtonH, 2},
    {"Button_3", kButtonW, kButtonH, 2},    {"Button_4", kButtonW, kButtonH, 2},
    {"Button_5", kButtonW, kButtonH, 2},    {"VU_stack", kMeterW, kMeterH, kMeterFrames},
    {"Glow", kLampW, kLampH, 2},
};

}  // namespace kestrel::skin
