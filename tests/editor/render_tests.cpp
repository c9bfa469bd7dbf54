// The complete editor drawn off-screen with the real skin at 50 %, 100 %, 150 % and 200 %,
// with the knobs away from their defaults, some buttons on and gain reduction on the
// meters. The pictures are kept in the build folder (editor-renders/) for people to look
// at; the test checks their size and that the drawing reached every part of the panel.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "EditorFixtures.h"
#include "IGraphicsHeadless.h"
#include "Kestrel.h"
#include "MinimalHost.h"
#include "ScopedPrefsHome.h"

using namespace kestrel::test;
using namespace fenmoor;

namespace
{

#ifdef KESTREL_HAVE_SKIN

struct RenderRig
{
  ScopedPrefsHome home;
  Kestrel plug{iplug::InstanceInfo{&kKestrelTestDescriptor, MinimalHost(), false}};
  IGraphicsHeadless* g = nullptr;

  explicit RenderRig(float scale)
  {
    char stored[32];
    std::snprintf(stored, sizeof(stored), "%.4f\n", static_cast<double>(scale));
    home.Write(stored);

    plug.GetParam(kThreshold)->Set(-24.0);
    plug.GetParam(kRatio)->Set(-4.0);
    plug.GetParam(kGain)->Set(6.0);
    plug.GetParam(kSoftknee)->Set(1.0);
    plug.GetParam(kAutoMakeup)->Set(1.0);
    plug.GetParam(kDetLevel)->Set(1.0);
    plug.GetParam(kOversampling)->Set(1.0);
    plug.GetParam(kMeter)->Set(1.0); // the second meter shows gain reduction

    // Off screen: the platform's own context would open a window.
    plug.SetGraphicsFactory([](IGEditorDelegate& dlg, int w, int h, int fps, float s) -> IGraphics* {
      return new IGraphicsHeadless(dlg, w, h, fps, s);
    });
    plug.OpenWindow(nullptr);
    g = dynamic_cast<IGraphicsHeadless*>(plug.GetUI());
  }
  ~RenderRig() { plug.CloseWindow(); }

  /** One block's meter values as the engine sends them: −6 dB in, 6 dB of gain reduction. */
  void SendMeters()
  {
    const MeterData in = MeterRecord(0.5f, 1, 1);
    const MeterData gain = MeterRecord(0.5f, 1, 2);
    plug.SendControlMsgFromDelegate(1, 0, static_cast<int>(sizeof(in)), &in);
    plug.SendControlMsgFromDelegate(2, 0, static_cast<int>(sizeof(gain)), &gain);
  }

  std::string Save(const std::string& name) const
  {
    std::filesystem::create_directories(KESTREL_EDITOR_RENDER_DIR);
    const std::string path = std::string(KESTREL_EDITOR_RENDER_DIR) + "/" + name;
    return g->WriteSurfaceToPNG(path.c_str()) ? path : std::string();
  }

  /** The pixel at editor coordinates (x, y), as 0xAARRGGBB. */
  uint32_t Pixel(float x, float y) const
  {
    cairo_surface_t* s = g->GetSurface();
    cairo_surface_flush(s);
    const float k = g->GetBackingPixelScale();
    const int px = static_cast<int>(x * k);
    const int py = static_cast<int>(y * k);
    const unsigned char* row = cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[px];
  }
};

TEST(EditorRender, WholeEditorAtEveryScale)
{
  for (const float scale : {0.5f, 1.0f, 1.5f, 2.0f})
  {
    RenderRig r(scale);
    ASSERT_NE(r.g, nullptr);
    SCOPED_TRACE(scale);
    EXPECT_FLOAT_EQ(r.g->GetDrawScale(), scale);
    r.g->Tick();
    r.SendMeters();
    r.g->Tick();

    cairo_surface_t* s = r.g->GetSurface();
    EXPECT_EQ(cairo_image_surface_get_width(s), static_cast<int>(std::ceil(650 * scale)));
    EXPECT_EQ(cairo_image_surface_get_height(s), static_cast<int>(std::ceil(250 * scale)));
    // The whole panel is opaque: the background reached every corner.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{1, 1}, {648, 1}, {1, 248}, {600, 240}})
      EXPECT_EQ(r.Pixel(x, y) >> 24, 0xFFu) << x << ", " << y;

    const std::string path = r.Save("kestrel-editor-" + std::to_string(static_cast<int>(scale * 100)) + ".png");
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
  }
}

TEST(EditorRender, DragLabels)
{
  RenderRig r(1.0f);
  r.g->Tick();
  r.SendMeters();
  // The user holds the Threshold knob.
  r.g->OnMouseDown({IMouseInfo{64, 157, 0, 0, IMouseMod(true)}});
  r.g->OnMouseDrag({IMouseInfo{64, 150, 0, -7, IMouseMod(true)}});
  r.g->Tick();
  EXPECT_FALSE(r.Save("kestrel-editor-100-knob-label.png").empty());
  r.g->OnMouseUp({IMouseInfo{64, 150, 0, 0, IMouseMod(true)}});
  r.g->Tick();
  EXPECT_FALSE(r.Save("kestrel-editor-100-after-release.png").empty());

  // The user drags the corner to about 160 %.
  r.g->OnMouseDown({IMouseInfo{640, 240, 0, 0, IMouseMod(true)}});
  r.g->OnMouseDrag({IMouseInfo{1024, 384, 1, 1, IMouseMod(true)}});
  r.g->Tick();
  EXPECT_FALSE(r.Save("kestrel-editor-corner-drag.png").empty());
  r.g->OnMouseUp({IMouseInfo{1024, 384, 0, 0, IMouseMod(true)}});
  EXPECT_FLOAT_EQ(r.g->GetDrawScale(), 1.5f);
}

#else

TEST(EditorRender, WholeEditorAtEveryScale)
{
  GTEST_SKIP() << "built without the skin artwork";
}

#endif

} // namespace
