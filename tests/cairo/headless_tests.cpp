// The headless context: an editor opened, drawn and closed through its delegate with no
// display; prompts that cannot open are cancelled.

#include <gtest/gtest.h>

#include "CairoTestSupport.h"

namespace kestrel::test
{
namespace
{

/** A delegate that makes headless contexts and counts the editor's hooks. */
class HeadlessDelegate : public IGEditorDelegate
{
public:
  HeadlessDelegate() : IGEditorDelegate(1)
  {
    GetParam(0)->InitDouble("Gain", 0., 0., 1., 0.01);
    SetMakeGraphicsFunc([this] { return new IGraphicsHeadless(*this, 100, 50, 60, 1.f); });
    SetLayoutFunc([this](IGraphics* g) {
      ++layouts;
      g->AttachControl(new LambdaControl(g->GetBounds(), [](IGraphics& gr, const IRECT& r) { gr.FillRect(COLOR_GREEN, r); }));
    });
  }
  void OnUIOpen() override { ++opens; }
  IGraphicsHeadless* UI() const { return static_cast<IGraphicsHeadless*>(GetUI()); }

  int layouts = 0;
  int opens = 0;
};

TEST(Headless, OpensLaysOutDrawsAndCloses)
{
  HeadlessDelegate dlg;
  int parent = 0;
  void* view = dlg.OpenWindow(&parent);
  ASSERT_NE(view, nullptr);
  IGraphicsHeadless* g = dlg.UI();
  EXPECT_EQ(view, g);
  EXPECT_TRUE(g->WindowIsOpen());
  EXPECT_EQ(g->GetWindow(), g);
  EXPECT_EQ(dlg.layouts, 1);
  EXPECT_EQ(dlg.opens, 1);
  EXPECT_STREQ(g->GetDrawingAPIStr(), "Cairo");
  EXPECT_STREQ(g->GetPlatformAPIStr(), "Headless");
  EXPECT_EQ(g->NControls(), 1);

  EXPECT_TRUE(g->Tick());
  EXPECT_EQ(PixelAt(g->GetSurface(), 50, 25), 0xFF00FF00u);
  int x, y, w, h;
  g->GetLastPresentedRegion(x, y, w, h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 100);

  // Rescaled by the host: a new surface, repainted in full.
  g->Resize(100, 50, 2.f);
  EXPECT_EQ(cairo_image_surface_get_width(g->GetSurface()), 200);
  EXPECT_TRUE(g->Tick());
  EXPECT_EQ(PixelAt(g->GetSurface(), 199, 99), 0xFF00FF00u);

  g->CloseWindow();
  EXPECT_FALSE(g->WindowIsOpen());
  EXPECT_EQ(g->NControls(), 0);
  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_FLOAT_EQ(dlg.GetLastScale(), 2.f);
}

TEST(Headless, PromptsThatCannotOpenAreCancelled)
{
  HeadlessDelegate dlg;
  dlg.OpenWindow(nullptr);
  IGraphicsHeadless* g = dlg.UI();
  IControl* c = g->GetControl(0);
  g->CreateTextEntry(*c, IText(), IRECT(0, 0, 10, 10), "abc");
  EXPECT_EQ(g->GetControlInTextEntry(), nullptr) << "no text field: nothing stays in entry";

  IPopupMenu menu;
  menu.AddItem("one");
  g->CreatePopupMenu(*c, menu, IRECT(0, 0, 10, 10));
  EXPECT_EQ(g->GetControlInPopupMenu(), nullptr);
  dlg.CloseWindow();
}

} // namespace
} // namespace kestrel::test
