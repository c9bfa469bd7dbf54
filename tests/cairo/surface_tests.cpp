// The Cairo backend's surface, frame, clipping, transform, fills and strokes.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "CairoTestSupport.h"

namespace kestrel::test
{
namespace
{

TEST(CairoSurface, SizeFollowsDrawAndScreenScale)
{
  struct Case
  {
    int w, h;
    float draw, screen;
    int pw, ph;
  };
  // ceil((int)(width × draw scale) × screen scale)
  const Case cases[] = {
    {650, 250, 1.f, 1.f, 650, 250},   {650, 250, 2.f, 1.f, 1300, 500}, {650, 250, 1.5f, 2.f, 1950, 750},
    {101, 51, 1.5f, 1.f, 151, 76},    {101, 51, 1.f, 1.25f, 127, 64},  {0, 250, 1.f, 1.f, 0, 0},
  };
  // Worked through the table: 101 × 1.5 = 151.5 is truncated to 151 before a screen scale of 1 is
  // applied. 101 × 1.25 = 126.25 and 51 × 1.25 = 63.75 are rounded up to 127 and 64. 650 × 1.5 × 2
  // gives 1950.
  for (const Case& c : cases)
  {
    HeadlessRig rig(c.w, c.h, c.draw, c.screen);
    // A zero width gives no surface at all, so a null surface is the expected result here, not a
    // failure.
    if (c.pw == 0)
    {
      EXPECT_EQ(rig.Surface(), nullptr);
      continue;
    }
    ASSERT_NE(rig.Surface(), nullptr);
    EXPECT_EQ(cairo_image_surface_get_format(rig.Surface()), CAIRO_FORMAT_ARGB32);
    EXPECT_EQ(cairo_image_surface_get_width(rig.Surface()), c.pw) << c.w << " " << c.draw << " " << c.screen;
    EXPECT_EQ(cairo_image_surface_get_height(rig.Surface()), c.ph);
  }
}

TEST(CairoSurface, ResizeRecreatesTheSurfaceAndRedrawsEverything)
{
  HeadlessRig rig(100, 50);
  int draws = 0;
  rig.DrawScene([&](IGraphics& g, const IRECT& r) {
    ++draws;
    g.FillRect(COLOR_RED, r);
  });
  EXPECT_EQ(draws, 1);
  // Changing only the scale still forces a new 200-pixel-wide surface and a full repaint, which
  // the second draw count and the bottom-right pixel confirm.
  rig.graphics.Resize(100, 50, 2.f);
  EXPECT_EQ(cairo_image_surface_get_width(rig.Surface()), 200);
  EXPECT_TRUE(rig.graphics.Tick());
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(PixelAt(rig.Surface(), 199, 99), 0xFFFF0000u);
}

TEST(CairoSurface, FillsAreScaledToDevicePixelsAndClippedToTheControl)
{
  HeadlessRig rig(100, 50, 2.f);
  // The control covers the left half; it tries to paint everything.
  rig.graphics.AttachControl(new LambdaControl(IRECT(0, 0, 50, 50), [](IGraphics& g, const IRECT&) {
    // GetBounds covers the whole editor, yet the painting is clipped to the control's left half.
    g.FillRect(COLOR_BLUE, g.GetBounds());
  }));
  rig.graphics.Tick();
  // Padded by 0.75 and pixel-aligned: device pixels up to 101.5 → 102.
  EXPECT_EQ(PixelAt(rig.Surface(), 101, 10), 0xFF0000FFu);
  // At scale 2 the control's right edge of 50 plus 0.75 padding gives 101.5 device pixels, rounded
  // outward to 102. So column 101 is blue and columns from 102 on stay transparent.
  EXPECT_EQ(PixelAt(rig.Surface(), 102, 10), 0u);
  EXPECT_EQ(PixelAt(rig.Surface(), 150, 10), 0u);
}

TEST(CairoSurface, EndFramePresentsTheUnionOfTheDrawnRegions)
{
  HeadlessRig rig(200, 100, 1.f, 2.f);
  auto* a = rig.graphics.AttachControl(new LambdaControl(IRECT(10, 10, 20, 20), [](IGraphics&, const IRECT&) {}));
  auto* b = rig.graphics.AttachControl(new LambdaControl(IRECT(50, 40, 60, 60), [](IGraphics&, const IRECT&) {}));
  // The first tick draws everything and presents once. A second tick with nothing dirty returns
  // false and presents nothing more.
  rig.graphics.Tick();
  EXPECT_EQ(rig.graphics.PresentCount(), 1);
  EXPECT_FALSE(rig.graphics.Tick()) << "nothing dirty, nothing drawn";
  EXPECT_EQ(rig.graphics.PresentCount(), 1);

  // Dirtying both controls presents one region. Their bounds 10…60, padded by 0.75 to 9.25…60.75
  // and multiplied by the screen scale of 2, give 18.5…121.5, which widens to 18…122, a width of
  // 104.
  a->SetDirty(false);
  b->SetDirty(false);
  rig.graphics.Tick();
  int x, y, w, h;
  rig.graphics.GetLastPresentedRegion(x, y, w, h);
  // (9.25, 9.25)…(60.75, 60.75) in editor units, outwards to whole pixels at 2×.
  EXPECT_EQ(x, 18);
  EXPECT_EQ(y, 18);
  EXPECT_EQ(w, 122 - 18);
  EXPECT_EQ(h, 122 - 18);

  // A control at the edge: the region stops at the surface.
  auto* edge = rig.graphics.AttachControl(new LambdaControl(IRECT(190, 90, 200, 100), [](IGraphics&, const IRECT&) {}));
  // Padding this control would carry it to 200.75, past the 200 × 100 editor, so the region stops
  // at the surface's 400 × 200 device pixels.
  rig.graphics.Tick();
  rig.graphics.GetLastPresentedRegion(x, y, w, h);
  EXPECT_EQ(x + w, 400);
  EXPECT_EQ(y + h, 200);
  (void)edge;
}

TEST(CairoSurface, BlendWeightBecomesAlphaInWholeSteps)
{
  struct Case
  {
    float weight;
    int alpha;
  };
  // The weight times 255 is truncated: 0.25 gives 63.75, so 63, and 0.001 gives 0. Weights below 0
  // and above 1 end at 0 and 255.
  for (const Case c : {Case{1.f, 255}, Case{0.25f, 63}, Case{0.001f, 0}, Case{0.f, 0}, Case{-1.f, 0}, Case{2.f, 255}})
  {
    HeadlessRig rig(10, 10);
    const IBlend blend(EBlend::Default, c.weight);
    rig.DrawScene([&](IGraphics& g, const IRECT& r) { g.FillRect(COLOR_WHITE, r, &blend); });
    EXPECT_EQ(AlphaOf(PixelAt(rig.Surface(), 5, 5)), c.alpha) << c.weight;
    // Surface pixels are premultiplied, so white at alpha 63 also stores 63 in red.
    EXPECT_EQ(RedOf(PixelAt(rig.Surface(), 5, 5)), c.alpha) << "premultiplied";
  }
}

TEST(CairoSurface, BlendMethodsMapToOperators)
{
  // Red under, blue drawn over the right half with each method: what is left at a pixel
  // of the overlap.
  struct Case
  {
    EBlend method;
    uint32_t overlap;
  };
  // In the expected overlap pixels, methods that keep the source give blue and methods that keep
  // the destination give red. Add gives red plus blue, and methods that discard both give 0, as
  // does the out-of-range value 42.
  const Case cases[] = {
    {EBlend::Default, 0xFF0000FFu}, {EBlend::SrcIn, 0xFF0000FFu},  {EBlend::SrcOut, 0u},
    {EBlend::SrcAtop, 0xFF0000FFu}, {EBlend::DstOver, 0xFFFF0000u}, {EBlend::DstIn, 0xFFFF0000u},
    {EBlend::DstOut, 0u},           {EBlend::DstAtop, 0xFFFF0000u}, {EBlend::Add, 0xFFFF00FFu},
    {EBlend::XOR, 0u},              {EBlend::Clear, 0u},            {static_cast<EBlend>(42), 0u},
  };
  for (const Case& c : cases)
  {
    HeadlessRig rig(20, 10);
    const IBlend blend(c.method, 1.f);
    rig.DrawScene([&](IGraphics& g, const IRECT& r) {
      g.FillRect(COLOR_RED, r);
      g.FillRect(COLOR_BLUE, IRECT(10, 0, 20, 10), &blend);
    });
    EXPECT_EQ(PixelAt(rig.Surface(), 15, 5), c.overlap) << static_cast<int>(c.method);
  }
}

TEST(CairoSurface, GradientsStrokesAndDashes)
{
  HeadlessRig rig(100, 40);
  rig.DrawScene([](IGraphics& g, const IRECT&) {
    // A linear gradient from black to white over x = 0…100 (pattern space 0…1).
    IPattern grad(EPatternType::Linear);
    grad.AddStop(COLOR_BLACK, 0.f);
    grad.AddStop(COLOR_WHITE, 1.f);
    // Scales pattern x by 0.01, so x = 0…100 maps to gradient offsets 0…1. At pixel 50 the offset
    // is about 0.5, which puts red near 128.
    grad.mTransform = IMatrix(0.01, 0, 0, 1, 0, 0);
    g.PathClear();
    g.PathRect(IRECT(0, 0, 100, 10));
    g.PathFill(grad);
    // A dashed stroke: 10 on, 10 off along y = 20.
    IStrokeOptions dashed;
    dashed.mDash.mArray = {10.f, 10.f};
    dashed.mDash.mCount = 2;
    g.PathClear();
    // The half-unit y places the 1-unit-wide stroke exactly over row 20, so the pixels it covers
    // are fully opaque.
    g.PathMoveTo(0, 20.5f);
    g.PathLineTo(100, 20.5f);
    g.PathStroke(COLOR_GREEN, 1.f, dashed);
    // An all-zero dash must not break the context: the line is drawn solid.
    IStrokeOptions zero;
    // mArray is left at zero while mCount is 2, which gives an all-zero dash pattern.
    zero.mDash.mCount = 2;
    g.PathMoveTo(0, 30.5f);
    g.PathLineTo(100, 30.5f);
    g.PathStroke(COLOR_RED, 1.f, zero);
    // A singular transform suspends drawing without breaking the context.
    g.PathTransformScale(0.f, 0.f);
    g.FillRect(COLOR_BLUE, IRECT(0, 0, 100, 40));
    g.PathTransformReset();
    g.FillRect(COLOR_BLUE, IRECT(0, 35, 100, 40));
  });
  cairo_surface_t* s = rig.Surface();
  EXPECT_NEAR(RedOf(PixelAt(s, 1, 5)), 4, 4);
  EXPECT_NEAR(RedOf(PixelAt(s, 50, 5)), 128, 4);
  EXPECT_NEAR(RedOf(PixelAt(s, 98, 5)), 250, 5);
  EXPECT_EQ(PixelAt(s, 5, 20), 0xFF00FF00u);
  // Column 15 lies in the first 10-unit gap of the dash, while columns 5 and 25 lie in dashes.
  EXPECT_EQ(PixelAt(s, 15, 20), 0u);
  EXPECT_EQ(PixelAt(s, 25, 20), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(s, 15, 30), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(s, 50, 25), 0u);
  EXPECT_EQ(PixelAt(s, 50, 37), 0xFF0000FFu);
}

TEST(CairoSurface, DestroyedWithTheCursorHiddenAndAControlCaptured)
{
  // Tearing down must not reach platform operations of a part already destroyed.
  auto rig = std::make_unique<HeadlessRig>(20, 20);
  rig->graphics.AttachControl(new LambdaControl(IRECT(0, 0, 20, 20), [](IGraphics&, const IRECT&) {}));
  rig->graphics.OnMouseDown({IMouseInfo{5, 5, 0, 0, IMouseMod(true)}});
  rig->graphics.HideMouseCursor(true, true);
  ASSERT_TRUE(rig->graphics.ControlIsCaptured());
  // Resetting destroys the graphics while a control is captured and the cursor is hidden. The test
  // passes if this teardown completes.
  rig.reset();
}

TEST(CairoSurface, WritesThePNG)
{
  HeadlessRig rig(16, 8);
  rig.DrawScene([](IGraphics& g, const IRECT& r) { g.FillRect(COLOR_GREEN, r); });
  const std::string path = testing::TempDir() + "cairo_surface_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(rig.graphics.WriteSurfaceToPNG(path.c_str()));
  cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(back), 16);
  EXPECT_EQ(PixelAt(back, 3, 3), 0xFF00FF00u);
  cairo_surface_destroy(back);
  std::remove(path.c_str());
  // Writing fails for a folder that does not exist, and also for a context whose zero size left it
  // without a surface.
  EXPECT_FALSE(rig.graphics.WriteSurfaceToPNG("/nonexistent-dir/x.png"));

  HeadlessRig none(0, 0);
  EXPECT_FALSE(none.graphics.WriteSurfaceToPNG(path.c_str()));
}

} // namespace
} // namespace kestrel::test
