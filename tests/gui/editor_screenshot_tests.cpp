// Screenshots of the editor in a host window at 100 %, 150 % and 200 %, read back from the
// X server, written as PNG artefacts (build/test-artefacts/gui/) and compared with the same
// editor drawn off-screen by the headless context: what the view copies to its window is
// what the editor drew.

#include <cairo.h>
#include <cstdio>

// The plug-in's headers before Xlib's macros (None, Bool, ...) are defined.
#include "IGraphicsHeadless.h"
#include "Kestrel.h"
#include "MinimalHost.h"

#include "EditorWindowFixture.h"

namespace kestrel_gui_test
{
namespace
{

/** The editor of an in-process Kestrel on the headless context, at draw scale scale. */
Image HeadlessRender(float scale)
{
  fenmoor::Kestrel plug{iplug::InstanceInfo{&kestrel::test::kKestrelTestDescriptor, kestrel::test::MinimalHost(), false}};
  plug.SetMakeGraphicsFunc(
    [&plug, scale] { return new iplug::igraphics::IGraphicsHeadless(plug, 650, 250, 60, scale); });
  plug.OpenWindow(nullptr);
  auto* g = dynamic_cast<iplug::igraphics::IGraphicsHeadless*>(plug.GetUI());
  Image out;
  if (!g)
    return out;
  g->Tick();
  cairo_surface_t* surface = g->GetSurface();
  cairo_surface_flush(surface);
  out.width = cairo_image_surface_get_width(surface);
  out.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffffu);
  plug.CloseWindow();
  return out;
}

class EditorScreenshot : public EditorWindow, public ::testing::WithParamInterface<int>
{
};

TEST_P(EditorScreenshot, MatchesTheHeadlessRender)
{
  const int percent = GetParam();
  const float scale = static_cast<float>(percent) / 100.f;
  const int w = 650 * percent / 100;
  const int h = 250 * percent / 100;
  // The stored display scale agrees with the host's size, so neither corrects the other.
  char stored[16];
  std::snprintf(stored, sizeof(stored), "%.4f", static_cast<double>(scale));
  StoreDisplayScale(stored);

  MakeHost();
  window->Resize(w, h);
  ASSERT_TRUE(editor->SetSize(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForViewSize(w, h));
  window->MoveTo(w + 10, h + 10); // the pointer off the editor: no hover highlight
  Settle(150ms);

  const Image shot = CaptureView();
  ASSERT_FALSE(shot.Empty());
  const std::string name = "editor-" + std::to_string(percent);
  EXPECT_TRUE(shot.WritePng(ArtefactDir() + "/" + name + "-window.png"));

  const Image reference = HeadlessRender(scale);
  ASSERT_FALSE(reference.Empty());
  EXPECT_TRUE(reference.WritePng(ArtefactDir() + "/" + name + "-headless.png"));
  EXPECT_EQ(reference.width, w);
  EXPECT_EQ(reference.height, h);
  // The part on screen (at 200 % the editor is wider than the 1280-pixel screen).
  EXPECT_EQ(shot.width, std::min(w, 1280));
  EXPECT_EQ(shot.height, h);
  const double diff = MeanAbsDiff(shot, reference);
  RecordProperty("mean_abs_diff", std::to_string(diff));
  EXPECT_LT(diff, 1.0) << "the window shows what the editor drew";
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorScreenshot, ::testing::Values(100, 150, 200),
                         [](const auto& info) { return std::to_string(info.param) + "Percent"; });

} // namespace
} // namespace kestrel_gui_test
