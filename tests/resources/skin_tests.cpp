// The generated skin: picture sizes and frame counts at every scale, the needle frames
// against the faces' scales, the knob pointer, and a layout in which nothing overlaps.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <string>

#include "SkinGeometry.h"

using namespace kestrel::skin;

namespace {

struct Png {
  cairo_surface_t* s = nullptr;
  explicit Png(const std::string& name) {
    s = cairo_image_surface_create_from_png((std::string(KESTREL_SKIN_DIR) + "/" + name).c_str());
  }
  ~Png() { cairo_surface_destroy(s); }
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int w() const { return cairo_image_surface_get_width(s); }
  int h() const { return cairo_image_surface_get_height(s); }
  // Premultiplied ARGB of pixel (x, y).
  uint32_t at(int x, int y) const {
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  double alpha(int x, int y) const { return (at(x, y) >> 24) / 255.0; }
  // Un-premultiplied luminance 0 ... 1 (0 for transparent pixels).
  double luma(int x, int y) const {
    uint32_t p = at(x, y);
    double a = p >> 24;
    if (a == 0) return 0.0;
    return (0.3 * ((p >> 16) & 255) + 0.59 * ((p >> 8) & 255) + 0.11 * (p & 255)) / a;
  }
};

std::string fileName(const char* base, int scale) {
  char buf[64];
  if (scale == 1) std::snprintf(buf, sizeof buf, "%s.png", base);
  else std::snprintf(buf, sizeof buf, "%s@%dx.png", base, scale);
  return buf;
}

constexpr double kDeg = M_PI / 180.0;

}  // namespace

TEST(Skin, EveryPictureHasItsFrameSizeAndCountAtEveryScale) {
  for (const Picture& p : kPictures) {
    for (int s : kScales) {
      SCOPED_TRACE(fileName(p.name, s));
      Png png(fileName(p.name, s));
      ASSERT_TRUE(png.ok());
      EXPECT_EQ(png.w(), p.w * s);
      EXPECT_EQ(png.h(), p.h * p.frames * s);
      EXPECT_EQ(png.h() % p.frames, 0);
    }
  }
}

// Needle frame i shows position (i - 1) / 87: the dark needle pixels near its tip lie on the
// ray at needleAngleDeg(position) from the pivot, and reach out to the tip radius.
TEST(Skin, NeedleFramesPointWhereTheirPositionSaysOnTheFaceScale) {
  for (int s : kScales) {
    Png vu(fileName("VU_stack", s));
    ASSERT_TRUE(vu.ok());
    for (int frame : {1, 30, 44, 60, 88}) {
      SCOPED_TRACE("scale " + std::to_string(s) + " frame " + std::to_string(frame));
      double sx = 0, sy = 0, n = 0, tipR = 0;
      const int top = (frame - 1) * kMeterH * s;
      for (int y = 0; y < kMeterH * s; ++y) {
        for (int x = 0; x < kMeterW * s; ++x) {
          // The needle is dark and opaque; its shadow is dark but at most about 30 % opaque.
          double a = vu.alpha(x, top + y);
          if (a < 0.4 || vu.luma(x, top + y) > 0.3) continue;
          double dx = (x + 0.5) / s - kPivotX, dy = (y + 0.5) / s - kPivotY;
          double r = std::hypot(dx, dy);
          tipR = std::max(tipR, r);
          if (a < 0.6 || r < kNeedleTipR - 15.0) continue;
          sx += dx;
          sy += dy;
          n += 1;
        }
      }
      ASSERT_GT(n, 0);
      double measured = std::atan2(sx, -sy) / kDeg;
      EXPECT_NEAR(measured, needleAngleDeg(needlePosition(frame)), 1.0);
      EXPECT_NEAR(tipR, kNeedleTipR, 1.5);
    }
  }
}

// The faces print their scales at the needle's angles: a tick on the level arc at -50, -20,
// 0 and +10 dB (map A) on both faces, and on the gain arc at -15, -6 and 0 dB (map B).
TEST(Skin, FaceScalesHaveTicksAtTheMapsPositions) {
  struct Case {
    int meter;
    double arcR, position;
  };
  const Case cases[] = {{0, kLevelArcR, levelPosition(-50)}, {0, kLevelArcR, levelPosition(-20)},
                        {0, kLevelArcR, levelPosition(0)},   {0, kLevelArcR, levelPosition(10)},
                        {1, kLevelArcR, levelPosition(-50)}, {1, kLevelArcR, levelPosition(10)},
                        {1, kGainArcR, gainPosition(-15)},   {1, kGainArcR, gainPosition(-6)},
                        {1, kGainArcR, gainPosition(0)}};
  for (int s : kScales) {
    Png back(fileName("KS_back3", s));
    ASSERT_TRUE(back.ok());
    for (const Case& c : cases) {
      SCOPED_TRACE("scale " + std::to_string(s) + " meter " + std::to_string(c.meter) + " r " +
                   std::to_string(c.arcR) + " position " + std::to_string(c.position));
      const Rect& m = kMeters[c.meter];
      auto lumaAt = [&](double deg) {
        double r = c.arcR + 3.0;
        double x = m.x + kPivotX + r * std::sin(deg * kDeg), y = m.y + kPivotY - r * std::cos(deg * kDeg);
        return back.luma(int(x * s), int(y * s));
      };
      double deg = needleAngleDeg(c.position);
      EXPECT_LT(lumaAt(deg), 0.7);  // ink on the tick
      // Off the tick, the paper shows on at least one side (the ends have ticks on one side).
      EXPECT_GT(std::max(lumaAt(deg - 1.6), lumaAt(deg + 1.6)), 0.75);
    }
  }
}

TEST(Skin, KnobPointerAtZeroDegreesPointsStraightUp) {
  for (int s : kScales) {
    SCOPED_TRACE(fileName("knob_top_WT", s));
    Png top(fileName("knob_top_WT", s));
    ASSERT_TRUE(top.ok());
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < top.h(); ++y)
      for (int x = 0; x < top.w(); ++x) {
        if (top.alpha(x, y) < 0.5 || top.luma(x, y) < 0.7) continue;  // the light pointer only
        sx += (x + 0.5) / s;
        sy += (y + 0.5) / s;
        n += 1;
      }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(sx / n, kKnobSize / 2.0, 0.25);
    EXPECT_LT(sy / n, kKnobSize / 2.0 - 6.0);
  }
}

// A knob layer turns about its centre: everything in it must stay inside the inscribed
// circle, or the corners would spill out of the control's rectangle when turned.
TEST(Skin, KnobLayersFitTheirInscribedCircle) {
  for (const char* name : {"knob_mask", "knob_top_WT"}) {
    Png png(fileName(name, 3));
    ASSERT_TRUE(png.ok());
    const double c = png.w() / 2.0;
    for (int y = 0; y < png.h(); ++y) {
      for (int x = 0; x < png.w(); ++x) {
        if (std::hypot(x + 0.5 - c, y + 0.5 - c) <= c) continue;
        ASSERT_EQ(png.alpha(x, y), 0.0) << name;
      }
    }
  }
}

TEST(Skin, ControlsAreInsideThePanelAndNeverOverlap) {
  const Rect panel{0, 0, kPanelW, kPanelH};
  std::vector<Rect> rects(std::begin(kKnobs), std::end(kKnobs));
  rects.insert(rects.end(), std::begin(kButtons), std::end(kButtons));
  rects.insert(rects.end(), std::begin(kMeters), std::end(kMeters));
  rects.push_back(kLamp);
  rects.push_back(kSwitch);
  for (size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    EXPECT_TRUE(rects[i].inside(panel));
    EXPECT_FALSE(rects[i].intersects(kVersionArea));
    EXPECT_FALSE(rects[i].intersects(kCornerArea));
    for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(rects[i].intersects(rects[j])) << j;
  }
  // The version label's row (y 5 ... 18, ending by x 640) and the corner are in the panel.
  EXPECT_EQ(kVersionArea.y, 5);
  EXPECT_EQ(kVersionArea.bottom(), 18);
  EXPECT_LE(kVersionArea.right(), 640);
  EXPECT_TRUE(kCornerArea.inside(panel));
}

// The background leaves the version label's area and the resize corner plain: no legend or
// other ink there (the panel's own edge lines excepted).
TEST(Skin, BackgroundKeepsTheVersionAreaAndTheCornerPlain) {
  for (int s : kScales) {
    Png back(fileName("KS_back3", s));
    ASSERT_TRUE(back.ok());
    for (const Rect& r : {kVersionArea, kCornerArea}) {
      SCOPED_TRACE("scale " + std::to_string(s) + " area at x " + std::to_string(r.x));
      double darkest = 1.0;
      for (int y = r.y * s; y < std::min(r.bottom(), kPanelH - 1) * s; ++y) {
        for (int x = r.x * s; x < std::min(r.right(), kPanelW - 1) * s; ++x) {
          darkest = std::min(darkest, back.luma(x, y));
        }
      }
      EXPECT_GT(darkest, 0.75);
    }
  }
}
