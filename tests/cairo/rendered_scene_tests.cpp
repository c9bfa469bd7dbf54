// Rendered images: a small scene drawn into the off-screen surface at 1x, 1.5x and 2x and
// compared with reference pictures (tests/cairo/reference). Pixels outside the text must
// match within a small tolerance; text, whose hinting may shift with the FreeType
// version, must put about as much ink in about the same box.
//
// KESTREL_UPDATE_REFERENCES=1 writes the references anew instead of comparing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "CairoTestSupport.h"

namespace kestrel::test
{
namespace
{

constexpr int kSceneW = 160;
constexpr int kSceneH = 90;

/** Text boxes of the scene, in editor units. */
const IRECT kTextBoxes[] = {IRECT(4, 56, 54, 86), IRECT(55, 56, 105, 86), IRECT(106, 56, 156, 86)};

/** A 4-frame strip of 24 × 24 frames drawn at scale s: a ring whose notch turns by frame. */
std::vector<uint8_t> DrawStrip(int s)
{
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24 * s, 96 * s);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, s, s);
  for (int i = 0; i < 4; ++i)
  {
    const double cy = 24.0 * i + 12.0;
    cairo_set_source_rgb(cr, 0.9, 0.6, 0.1);
    cairo_arc(cr, 12, cy, 10, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
    cairo_arc(cr, 12, cy, 6, 0, 2 * M_PI);
    cairo_fill(cr);
    const double a = i * M_PI / 2;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 12 + 4 * std::cos(a), cy + 4 * std::sin(a));
    cairo_line_to(cr, 12 + 10 * std::cos(a), cy + 10 * std::sin(a));
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  std::vector<uint8_t> png = EncodePNG(surface);
  cairo_surface_destroy(surface);
  return png;
}

/** A 30 × 10 pointer, drawn at 1x only (rescaled for larger scales). */
std::vector<uint8_t> DrawPointer()
{
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 10);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.8, 0.3);
  cairo_rectangle(cr, 0, 2, 22, 6);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
  cairo_move_to(cr, 22, 0);
  cairo_line_to(cr, 30, 5);
  cairo_line_to(cr, 22, 10);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png = EncodePNG(surface);
  cairo_surface_destroy(surface);
  return png;
}

void DrawScene(IGraphics& g)
{
  g.FillRect(IColor(255, 40, 44, 52), g.GetBounds());

  // A filled path: a rounded panel with a gradient, and a triangle.
  IPattern grad(EPatternType::Linear);
  grad.AddStop(IColor(255, 70, 90, 120), 0.f);
  grad.AddStop(IColor(255, 20, 24, 30), 1.f);
  grad.mTransform = IMatrix(0, 1.0 / 50.0, 1.0 / 50.0, 0, 0, -0.04); // along y from 2 to 52
  g.PathClear();
  g.PathRoundRect(IRECT(2, 2, 158, 52), 6.f);
  g.PathFill(grad);
  g.FillTriangle(IColor(200, 240, 200, 60), 130, 10, 150, 44, 110, 44);
  g.DrawCircle(COLOR_WHITE, 120, 27, 12, nullptr, 1.5f);

  // Bitmap frames 1, 2 and 4 of a strip, and a rotated bitmap.
  const IBitmap strip = g.LoadBitmap("t_scene_strip.png", 4);
  for (const auto& [x, frame] : {std::pair{6.f, 1}, {34.f, 2}, {62.f, 4}})
    g.DrawBitmap(strip, IRECT(x, 6, x + 24, 30), frame);
  const IBitmap pointer = g.LoadBitmap("t_scene_pointer.png");
  g.DrawRotatedBitmap(pointer, 40, 42, 30.0);

  // Text in each alignment.
  const struct
  {
    EAlign align;
    EVAlign valign;
    const char* str;
  } labels[] = {{EAlign::Near, EVAlign::Top, "Near"}, {EAlign::Center, EVAlign::Middle, "Mid"},
                {EAlign::Far, EVAlign::Bottom, "Far"}};
  for (int i = 0; i < 3; ++i)
  {
    g.DrawRect(IColor(255, 90, 90, 90), kTextBoxes[i]);
    g.DrawText(IText(13.f, IColor(255, 230, 230, 230), "Roboto-Regular", labels[i].align, labels[i].valign),
               labels[i].str, kTextBoxes[i]);
  }
}

struct Difference
{
  int maxOutsideText = 0; // largest channel difference outside the text boxes
  double inkRatio[3] = {1, 1, 1};
  IRECT inkBox[2][3]; // actual, reference
};

IRECT TextBoxPixels(int i, float s)
{
  IRECT r = kTextBoxes[i].GetScaled(s);
  return IRECT(std::floor(r.L) + 2, std::floor(r.T) + 2, std::ceil(r.R) - 2, std::ceil(r.B) - 2);
}

/** Ink of a text label: brightness above the box's background. */
double Ink(uint32_t p)
{
  return std::max(0, (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3 - 60);
}

Difference Compare(cairo_surface_t* actual, cairo_surface_t* reference, float s)
{
  Difference d;
  const int w = cairo_image_surface_get_width(actual);
  const int h = cairo_image_surface_get_height(actual);
  double ink[2][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 2; ++k)
      d.inkBox[k][i] = IRECT(1e9f, 1e9f, -1e9f, -1e9f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const uint32_t a = PixelAt(actual, x, y);
      const uint32_t b = PixelAt(reference, x, y);
      int box = -1;
      for (int i = 0; i < 3; ++i)
        if (TextBoxPixels(i, s).Contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
          box = i;
      if (box < 0)
      {
        for (int shift = 0; shift < 32; shift += 8)
          d.maxOutsideText = std::max(d.maxOutsideText, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                                 static_cast<int>((b >> shift) & 0xFF)));
        continue;
      }
      const uint32_t both[2] = {a, b};
      for (int k = 0; k < 2; ++k)
      {
        ink[k][box] += Ink(both[k]);
        if (Ink(both[k]) > 60)
        {
          IRECT& r = d.inkBox[k][box];
          r = IRECT(std::min(r.L, static_cast<float>(x)), std::min(r.T, static_cast<float>(y)),
                    std::max(r.R, static_cast<float>(x + 1)), std::max(r.B, static_cast<float>(y + 1)));
        }
      }
    }
  for (int i = 0; i < 3; ++i)
    d.inkRatio[i] = ink[1][i] > 0 ? ink[0][i] / ink[1][i] : 0;
  return d;
}

class RenderedScene : public testing::TestWithParam<float>
{
};

TEST_P(RenderedScene, MatchesTheReference)
{
  RegisterFixture("t_scene_strip.png", DrawStrip(1));
  RegisterFixture("t_scene_strip@2x.png", DrawStrip(2));
  RegisterFixture("t_scene_pointer.png", DrawPointer());

  const float scale = GetParam();
  HeadlessRig rig(kSceneW, kSceneH, scale);
  ASSERT_TRUE(rig.graphics.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  rig.DrawScene([](IGraphics& g, const IRECT&) { DrawScene(g); });

  char name[32];
  std::snprintf(name, sizeof(name), "scene@%gx.png", static_cast<double>(scale));
  const std::string path = std::string(KESTREL_SOURCE_DIR) + "/tests/cairo/reference/" + name;
  if (const char* update = std::getenv("KESTREL_UPDATE_REFERENCES"); update && *update == '1')
  {
    ASSERT_TRUE(rig.graphics.WriteSurfaceToPNG(path.c_str()));
    GTEST_SKIP() << "wrote " << path;
  }

  cairo_surface_t* reference = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS) << path;
  ASSERT_EQ(cairo_image_surface_get_width(reference), cairo_image_surface_get_width(rig.Surface()));
  ASSERT_EQ(cairo_image_surface_get_height(reference), cairo_image_surface_get_height(rig.Surface()));

  const Difference d = Compare(rig.Surface(), reference, scale);
  cairo_surface_destroy(reference);
  EXPECT_LE(d.maxOutsideText, 3) << "pixels outside the text";
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_NEAR(d.inkRatio[i], 1.0, 0.12) << "ink of label " << i;
    const IRECT& a = d.inkBox[0][i];
    const IRECT& b = d.inkBox[1][i];
    EXPECT_NEAR(a.L, b.L, 1.5f) << "label " << i;
    EXPECT_NEAR(a.T, b.T, 1.5f) << "label " << i;
    EXPECT_NEAR(a.R, b.R, 1.5f) << "label " << i;
    EXPECT_NEAR(a.B, b.B, 1.5f) << "label " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderedScene, testing::Values(1.f, 1.5f, 2.f),
                         [](const testing::TestParamInfo<float>& info) {
                           char name[16];
                           std::snprintf(name, sizeof(name), "x%d", static_cast<int>(info.param * 10));
                           return std::string(name);
                         });

} // namespace
} // namespace kestrel::test
