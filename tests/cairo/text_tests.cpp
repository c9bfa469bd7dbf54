// Fonts and text on the Cairo backend: loading and refusing fonts, the process-wide font
// cache, layout in each alignment, and text that cannot be drawn.

#include <gtest/gtest.h>

#include <cstring>

#include "CairoTestSupport.h"

namespace kestrel::test
{
namespace
{

constexpr const char* kFont = "Roboto-Regular";

/** The embedded font file's bytes. */
std::vector<uint8_t> RobotoBytes()
{
  // An empty vector signals that the font was not compiled in, and the test that uses it asserts
  // on that.
  const EmbeddedResource res = FindEmbeddedResource("Roboto-Regular.ttf");
  return res ? std::vector<uint8_t>(res.data, res.data + res.size) : std::vector<uint8_t>();
}

/** The font with one table tag of its table directory renamed. */
std::vector<uint8_t> WithoutTable(std::vector<uint8_t> font, const char* tag)
{
  // In the TrueType/OpenType layout, the table count is the big-endian 16-bit value at offset 4.
  // The table directory starts at offset 12, with 16-byte records whose first four bytes are the
  // tag.
  const int numTables = (font[4] << 8) | font[5];
  for (int i = 0; i < numTables; ++i)
  {
    // Renaming the tag instead of removing the record keeps every offset in the file valid, so the
    // font fails only because the named table is missing.
    uint8_t* entry = &font[12 + 16 * static_cast<size_t>(i)];
    if (std::memcmp(entry, tag, 4) == 0)
      std::memcpy(entry, "zzzz", 4);
  }
  return font;
}

/** The box of the pixels with some ink, or an all-zero rect. */
IRECT InkBox(cairo_surface_t* s)
{
  const int w = cairo_image_surface_get_width(s);
  const int h = cairo_image_surface_get_height(s);
  // Starting the minima at the size and the maxima at -1 lets x1 < 0 mean that no pixel passed the
  // alpha threshold of 40.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (AlphaOf(PixelAt(s, x, y)) > 40)
      {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0)
    return {};
  // One is added to the maxima so the rect covers the last inked pixel: ink only in column 7 gives
  // L 7 and R 8.
  return IRECT(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 + 1), static_cast<float>(y1 + 1));
}

TEST(CairoFonts, TheEmbeddedFontLoadsAndBrokenFontsAreRefused)
{
  const std::vector<uint8_t> roboto = RobotoBytes();
  ASSERT_FALSE(roboto.empty()) << "Roboto-Regular.ttf is compiled in";
  RegisterFixture("t_nohhea.ttf", WithoutTable(roboto, "hhea"));
  RegisterFixture("t_nohead.ttf", WithoutTable(roboto, "head"));
  RegisterFixture("t_noname.ttf", WithoutTable(roboto, "name"));
  // The first 400 bytes alone make a truncated font.
  RegisterFixture("t_cut.ttf", std::vector<uint8_t>(roboto.begin(), roboto.begin() + 400));
  RegisterFixture("t_garbage.ttf", std::vector<uint8_t>(4096, 0x33));

  // Other contexts may be alive, so the use count is checked relative to its value before this
  // test.
  const int users = IGraphicsCairo::FontCacheUseCount();
  {
    HeadlessRig rig(100, 40);
    EXPECT_EQ(IGraphicsCairo::FontCacheUseCount(), users + 1);
    EXPECT_TRUE(rig.graphics.LoadFont(kFont, "Roboto-Regular.ttf"));
    EXPECT_TRUE(rig.graphics.LoadFont(kFont, "Roboto-Regular.ttf")) << "cached";
    // Each damaged file is refused, and so is t_none.ttf, which was never registered.
    for (const char* file : {"t_nohhea.ttf", "t_nohead.ttf", "t_noname.ttf", "t_cut.ttf", "t_garbage.ttf", "t_none.ttf"})
      EXPECT_FALSE(rig.graphics.LoadFont(file, file)) << file;
    // A file whose name does not end in ttf is refused.
    EXPECT_FALSE(rig.graphics.LoadFont("t_png", "t_nohhea.png")) << "not a ttf name";
    {
      HeadlessRig second(100, 40);
      IRECT r(0, 0, 100, 40);
      // The second context never loads the font yet measures with it, because the cache is shared
      // across the process.
      EXPECT_GT(second.graphics.MeasureText(IText(14.f), "Kestrel", r), 10.f) << "shared by every context";
    }
  }
  // Only when no other context held the cache can the test expect it to be empty after the last
  // rig closes. Measuring then gives 0 until the font is loaded again.
  if (users == 0)
  {
    EXPECT_EQ(IGraphicsCairo::FontCacheSize(), 0) << "forgotten with the last context";
    HeadlessRig rig(100, 40);
    IRECT r(0, 0, 100, 40);
    EXPECT_EQ(rig.graphics.MeasureText(IText(14.f), "Kestrel", r), 0.f);
    EXPECT_TRUE(rig.graphics.LoadFont(kFont, "Roboto-Regular.ttf")) << "and loaded again";
  }
}

TEST(CairoFonts, MissingFontOrEmptyTextIsNeitherDrawnNorMeasured)
{
  HeadlessRig rig(100, 40);
  ASSERT_TRUE(rig.graphics.LoadFont(kFont, "Roboto-Regular.ttf"));
  IText missing(14.f);
  missing.SetFont("NoSuchFont");
  IRECT r(5, 5, 95, 35);
  EXPECT_EQ(rig.graphics.MeasureText(missing, "Kestrel", r), 0.f);
  // A missing font zeroes the rect, while an empty string leaves it as it was passed in.
  EXPECT_EQ(r, IRECT()) << "an all-zero rect for a missing font";
  IRECT e(5, 5, 95, 35);
  EXPECT_EQ(rig.graphics.MeasureText(IText(14.f), "", e), 0.f);
  EXPECT_EQ(e, IRECT(5, 5, 95, 35)) << "unchanged for an empty string";

  rig.DrawScene([&](IGraphics& g, const IRECT& b) {
    g.DrawText(missing, "Kestrel", b);
    g.DrawText(IText(14.f), "", b);
    g.DrawText(IText(0.f), "zero size", b);
  });
  // None of the three calls (a missing font, an empty string and a zero size) may put any ink on
  // the surface.
  EXPECT_EQ(InkBox(rig.Surface()), IRECT());
}

TEST(CairoFonts, TextIsPlacedByItsAlignments)
{
  HeadlessRig rig(200, 60);
  ASSERT_TRUE(rig.graphics.LoadFont(kFont, "Roboto-Regular.ttf"));
  const IRECT bounds(20, 10, 180, 50);
  struct Case
  {
    EAlign align;
    EVAlign valign;
  };
  for (const Case c : {Case{EAlign::Near, EVAlign::Top}, Case{EAlign::Center, EVAlign::Middle},
                       Case{EAlign::Far, EVAlign::Bottom}, Case{EAlign::Near, EVAlign::Bottom},
                       Case{EAlign::Far, EVAlign::Top}})
  {
    const IText text(20.f, COLOR_BLACK, kFont, c.align, c.valign);
    IRECT m = bounds;
    // The rect is overwritten with the measured text box, placed inside bounds by the alignment,
    // and its height equals the text size of 20.
    const float w = rig.graphics.MeasureText(text, "Hxg", m);
    EXPECT_GT(w, 20.f);
    EXPECT_NEAR(m.W(), w, 1e-3);
    EXPECT_NEAR(m.H(), 20.f, 1e-3) << "the text size is the line height";
    switch (c.align)
    {
      case EAlign::Near: EXPECT_NEAR(m.L, bounds.L, 1e-3); break;
      case EAlign::Center: EXPECT_NEAR(m.MW(), bounds.MW(), 1e-3); break;
      case EAlign::Far: EXPECT_NEAR(m.R, bounds.R, 1e-3); break;
    }
    switch (c.valign)
    {
      case EVAlign::Top: EXPECT_NEAR(m.T, bounds.T, 0.05); break;
      case EVAlign::Middle: EXPECT_NEAR(m.MH(), bounds.MH(), 0.05); break;
      case EVAlign::Bottom: EXPECT_NEAR(m.B, bounds.B, 0.05); break;
    }

    // The ink lies inside the measured rect (antialiasing and hinting may add a pixel).
    rig.graphics.RemoveAllControls();
    // Clearing with the CLEAR operator wipes the previous case's pixels, and the controls were
    // removed just before, so the ink box reflects only this case's text.
    cairo_t* cr = cairo_create(rig.Surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    rig.DrawScene([&](IGraphics& g, const IRECT&) { g.DrawText(text, "Hxg", bounds); });
    const IRECT ink = InkBox(rig.Surface());
    ASSERT_FALSE(ink.Empty());
    // One pixel of slack on each side allows for antialiasing and hinting. The width check then
    // requires ink over at least 70 % of the measured width.
    EXPECT_GE(ink.L, std::floor(m.L) - 1.f);
    EXPECT_LE(ink.R, std::ceil(m.R) + 1.f);
    EXPECT_GE(ink.T, std::floor(m.T) - 1.f);
    EXPECT_LE(ink.B, std::ceil(m.B) + 1.f);
    EXPECT_GT(ink.W(), 0.7f * m.W());
  }
}

TEST(CairoFonts, MeasuringDoesNotDependOnTheScale)
{
  HeadlessRig one(200, 60);
  // The second context never loads the font. It measures through the shared cache at different
  // draw and screen scales, and its result must match exactly.
  HeadlessRig two(200, 60, 1.5f, 2.f);
  ASSERT_TRUE(one.graphics.LoadFont(kFont, "Roboto-Regular.ttf"));
  const IText text(13.f, COLOR_BLACK, kFont, EAlign::Near, EVAlign::Top);
  IRECT a(0, 0, 200, 60);
  IRECT b(0, 0, 200, 60);
  EXPECT_FLOAT_EQ(one.graphics.MeasureText(text, "-12.5 dB", a), two.graphics.MeasureText(text, "-12.5 dB", b));
  EXPECT_EQ(a, b);
}

TEST(CairoFonts, MalformedUtf8NeitherFailsNorBreaksLaterText)
{
  HeadlessRig rig(200, 40);
  ASSERT_TRUE(rig.graphics.LoadFont(kFont, "Roboto-Regular.ttf"));
  const IText text(16.f, COLOR_BLACK, kFont, EAlign::Near, EVAlign::Top);
  IRECT r(0, 0, 200, 40);
  // The byte strings here are not valid UTF-8, yet measuring must still return a positive width.
  EXPECT_GT(rig.graphics.MeasureText(text, "ab\xC3(\xFF\xED\xA0\x80z", r), 0.f);
  rig.DrawScene([&](IGraphics& g, const IRECT&) {
    g.DrawText(text, "\xF8\x88\x80\x80\x80", IRECT(0, 0, 200, 20));
    g.DrawText(text, "ok", IRECT(0, 20, 200, 40));
  });
  const IRECT ink = InkBox(rig.Surface());
  // Ink below y = 25 can only come from the second line, so text after the invalid first string is
  // still drawn.
  EXPECT_GT(ink.B, 25.f) << "the second line is drawn";
  IRECT again(0, 0, 200, 40);
  // Measuring still works normally afterwards.
  EXPECT_GT(rig.graphics.MeasureText(text, "ok", again), 5.f);
}

} // namespace
} // namespace kestrel::test
