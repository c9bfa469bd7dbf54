// The graphics context: controls and tags, peers, the frame cycle, resizing and scaling,
// the bitmap cache and resource search.

#include <gtest/gtest.h>

#include "GraphicsFixtures.h"

using namespace kestrel::test;

namespace
{

// -------------------------------------------------------------------------------------
// Controls

TEST(GraphicsControls, AttachRunsTheHooksInOrderAndRefusesADuplicateTag)
{
  // OpenEditor gives an open window whose context logs its calls.
  OpenEditor e;
  auto* a = e.Attach(new TestControl(IRECT(0, 0, 10, 10)), 7);
  ASSERT_NE(a, nullptr);
  // Attaching runs the hooks in this order: init, resize, rescale, attached.
  EXPECT_EQ(a->hooks, (std::vector<std::string>{"init", "resize", "rescale", "attached"}));
  EXPECT_EQ(a->GetUI(), e.g);
  EXPECT_EQ(a->GetDelegate(), &e.dlg);

  auto* b = new TestControl(IRECT(0, 0, 10, 10));
  // Tag 7 is already taken, so the attach returns nullptr without running any hook.
  EXPECT_EQ(e.g->AttachControl(b, 7), nullptr);
  EXPECT_TRUE(b->hooks.empty()) << "a refused control is left untouched";
  EXPECT_EQ(e.g->NControls(), 1);
  EXPECT_EQ(e.g->GetControlWithTag(7), a);
  // A refused control stays with the caller, who must delete it.
  delete b; // still the caller's

  // Tag −1 means untagged; any number of such controls may be attached.
  EXPECT_NE(e.g->AttachControl(new TestControl(IRECT()), -1), nullptr);
  EXPECT_NE(e.g->AttachControl(new TestControl(IRECT()), -1), nullptr) << "untagged controls never clash";
  EXPECT_EQ(e.g->GetControlWithTag(8), nullptr);
}

TEST(GraphicsControls, ForAllControlsVisitsInAttachOrderAndGroupsAndParamsSelect)
{
  OpenEditor e;
  auto* a = e.Attach(new TestControl(IRECT(), TestDelegate::kGain));
  // b holds two values: kMode at index 0 and kGain at index 1.
  auto* b = static_cast<TestControl*>(e.g->AttachControl(new TestControl(IRECT(), {TestDelegate::kMode, TestDelegate::kGain}), -1, "G"));
  auto* c = static_cast<TestControl*>(e.g->AttachControl(new TestControl(IRECT()), -1, "G"));

  std::vector<IControl*> order;
  e.g->ForAllControlsFunc([&](IControl* ctrl) { order.push_back(ctrl); });
  EXPECT_EQ(order, (std::vector<IControl*>{a, b, c}));

  order.clear();
  e.g->ForControlInGroup("G", [&](IControl* ctrl) { order.push_back(ctrl); });
  EXPECT_EQ(order, (std::vector<IControl*>{b, c}));

  order.clear();
  e.g->ForControlWithParam(TestDelegate::kGain, [&](IControl* ctrl) { order.push_back(ctrl); });
  EXPECT_EQ(order, (std::vector<IControl*>{a, b}));
  // The lookup takes the first control, in attach order, whose first value is bound to the
  // parameter: a for kGain and b for kMode, though b also holds kGain.
  EXPECT_EQ(e.g->GetControlWithParamIdx(TestDelegate::kGain), a) << "the first value decides";
  EXPECT_EQ(e.g->GetControlWithParamIdx(TestDelegate::kMode), b);
  // Looking up kNoParameter finds no control, although c is unbound.
  EXPECT_EQ(e.g->GetControlWithParamIdx(kNoParameter), nullptr) << "c is unbound, but never found as -1";

  // Disabling by parameter reaches every control holding it at any value index, so a and b but not
  // c.
  e.g->DisableControl(TestDelegate::kGain, true);
  EXPECT_TRUE(a->IsDisabled());
  EXPECT_TRUE(b->IsDisabled());
  EXPECT_FALSE(c->IsDisabled());
  // Hiding by kMode reaches only b, the control bound to kMode.
  e.g->HideControl(TestDelegate::kMode, true);
  EXPECT_TRUE(b->IsHidden());
  EXPECT_FALSE(a->IsHidden());
}

TEST(GraphicsControls, UpdatePeersKeepsControlsOfOneParameterInStep)
{
  OpenEditor e;
  auto* mask = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  auto* top = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  auto* multi = e.Attach(new TestControl(IRECT(), {TestDelegate::kMode, TestDelegate::kGain}));
  auto* other = e.Attach(new TestControl(IRECT(), TestDelegate::kMode));

  // Setting a value and marking dirty passes it on to every other control of the same parameter.
  top->SetValue(0.75);
  top->SetDirty(true);

  EXPECT_DOUBLE_EQ(mask->GetValue(), 0.75);
  // The peer receives it at its own value index for kGain, index 1, not index 0.
  EXPECT_DOUBLE_EQ(multi->GetValue(1), 0.75) << "the peer's own value index for the parameter";
  EXPECT_DOUBLE_EQ(multi->GetValue(0), 0.0);
  EXPECT_DOUBLE_EQ(other->GetValue(), 0.0);
  // The delegate's parameter moves too: 0.75 normalised is 10 in kGain's range.
  EXPECT_NEAR(e.dlg.GetParam(TestDelegate::kGain)->Value(), 10.0, 1e-9);
}

TEST(GraphicsControls, RemoveAllControlsDestroysThemAndForgetsHoverAndCapture)
{
  OpenEditor e;
  e.g->EnableMouseOver(true);
  // A full-size control under the knob, so hover and press at (20, 20) both land on the knob, the
  // last attached.
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  e.Attach(new TestKnob(IRECT(10, 10, 60, 60), TestDelegate::kGain), 3);
  e.g->OnMouseOver(20, 20, IMouseMod());
  e.g->OnMouseDown({Point(20, 20)});
  // The press captures the knob and opens a gesture on its parameter.
  ASSERT_TRUE(e.g->ControlIsCaptured());
  e.dlg.events.clear();

  // Removing every control must also drop hover and capture, bring back the hidden cursor and
  // close the open gesture.
  e.g->RemoveAllControls();
  EXPECT_EQ(e.g->NControls(), 0);
  EXPECT_EQ(e.g->GetControlWithTag(3), nullptr);
  EXPECT_EQ(e.g->GetMouseOver(), nullptr);
  EXPECT_FALSE(e.g->ControlIsCaptured());
  EXPECT_FALSE(e.g->IsCursorHidden());
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"end 0"})) << "the open gesture is closed";
}

// -------------------------------------------------------------------------------------
// Frame cycle

TEST(GraphicsFrame, CleanFramesDrawNothing)
{
  OpenEditor e;
  auto* bg = e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  // Tick returns true only when something was drawn; a newly attached control starts dirty.
  EXPECT_TRUE(e.g->Tick()) << "new controls are dirty";
  EXPECT_EQ(bg->draws, 1);
  e.g->Clear();

  // With nothing dirty a Tick draws nothing and logs no call.
  EXPECT_FALSE(e.g->Tick());
  EXPECT_FALSE(e.g->Tick());
  EXPECT_TRUE(e.g->log.empty());
  EXPECT_EQ(bg->draws, 1);
}

TEST(GraphicsFrame, DirtyControlRepaintsItsPaddedAlignedRectWithEveryControlClipped)
{
  OpenEditor e;
  auto* bg = e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* knob = e.Attach(new TestControl(IRECT(10, 10, 20, 20)));
  auto* far = e.Attach(new TestControl(IRECT(300, 100, 310, 110)));
  e.g->Tick();
  e.g->Clear();

  // IsDirty collects a dirty control's rect padded by 0.75 on each side: 10 − 0.75 = 9.25 and 20 +
  // 0.75 = 20.75.
  knob->SetDirty(false);
  IRECTList rects;
  ASSERT_TRUE(e.g->IsDirty(rects));
  ASSERT_EQ(rects.Size(), 1);
  EXPECT_EQ(rects.Get(0), IRECT(9.25f, 9.25f, 20.75f, 20.75f));
  // Cleaning before drawing follows the order a Tick uses: collect the dirty rects, clean, then
  // draw.
  e.g->SetAllControlsClean();
  e.g->Draw(rects);

  // The clip is the padded rect widened to whole pixels, 9..21; the background and knob overlap
  // it, the far control does not.
  EXPECT_EQ(e.g->clips, (std::vector<IRECT>{IRECT(9, 9, 21, 21), IRECT(9, 9, 21, 21)}))
    << "background and knob, each clipped to the dirty area; the far control not at all";
  EXPECT_EQ(bg->drawClips.back(), IRECT(9, 9, 21, 21));
  // The far control has drawn only once, in the first Tick.
  EXPECT_EQ(far->draws, 1);
  EXPECT_EQ(e.g->Count("beginframe"), 1);
  EXPECT_EQ(e.g->Count("endframe"), 1);
}

TEST(GraphicsFrame, OverlappingDirtyControlsGiveNonOverlappingClips)
{
  OpenEditor e;
  auto* bg = e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* a = e.Attach(new TestControl(IRECT(10, 10, 50, 50)));
  auto* b = e.Attach(new TestControl(IRECT(30, 30, 70, 70)));
  auto* inner = e.Attach(new TestControl(IRECT(15, 15, 20, 20)));
  e.g->Tick();
  bg->drawClips.clear();

  // a and b overlap; inner lies wholly inside a.
  a->SetDirty(false);
  b->SetDirty(false);
  inner->SetDirty(false);
  ASSERT_TRUE(e.g->Tick());

  // The background covers the editor, so its clips are the repainted regions.
  const std::vector<IRECT>& regions = bg->drawClips;
  ASSERT_GE(regions.size(), 2u);
  float area = 0.f;
  for (size_t i = 0; i < regions.size(); ++i)
  {
    area += regions[i].Area();
    for (size_t j = i + 1; j < regions.size(); ++j)
      EXPECT_FALSE(regions[i].Intersects(regions[j]));
  }
  // a pads and aligns to 9..51 and b to 29..71, each 42 wide; they share 29..51, 22 wide; inner
  // adds nothing.
  EXPECT_FLOAT_EQ(area, 42.f * 42.f * 2.f - 22.f * 22.f) << "the union of the two padded, aligned rects";
  // Two draws: the first Tick and one repaint, even though inner's rect lies inside a's.
  EXPECT_EQ(inner->draws, 2) << "the rect inside another one adds no repaint of its own";
}

TEST(GraphicsFrame, StrictDrawingRepaintsTheUnionOnce)
{
  OpenEditor e;
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* a = e.Attach(new TestControl(IRECT(10, 10, 20, 20)));
  auto* b = e.Attach(new TestControl(IRECT(100, 100, 110, 110)));
  // Strict drawing repaints a single region, the union of all dirty rects.
  e.g->SetStrictDrawing(true);
  e.g->Tick();
  e.g->Clear();

  a->SetDirty(false);
  b->SetDirty(false);
  e.g->Tick();
  // The union of 9..21 and 99..111 is 9..111, and the background is clipped to it first.
  EXPECT_EQ(e.g->clips.front(), IRECT(9, 9, 111, 111)) << "background clipped to the union";
  // Three clips: the background, a and b, each clipped to the union.
  EXPECT_EQ(e.g->Count("clip"), 3);
  EXPECT_EQ(a->drawClips.back(), IRECT(9, 9, 21, 21));
}

TEST(GraphicsFrame, HiddenBackgroundIsStillDrawnButHiddenControlsAreNot)
{
  OpenEditor e;
  // The first control attached is the background, drawn even when hidden.
  auto* bg = e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* knob = e.Attach(new TestControl(IRECT(10, 10, 20, 20)));
  bg->Hide(true);
  knob->Hide(true);
  ASSERT_TRUE(e.g->Tick());
  EXPECT_EQ(bg->draws, 1);
  EXPECT_EQ(knob->draws, 0);
  // A hidden control is skipped by hit testing; −1 means no control was found.
  EXPECT_EQ(e.g->GetMouseControlIdx(15, 15), -1) << "a hidden control is not hit either";
}

TEST(GraphicsFrame, ChildIsClippedThroughItsAncestors)
{
  OpenEditor e;
  auto* parent = e.Attach(new TestControl(IRECT(100, 100, 200, 200)));
  auto* child = e.Attach(new TestControl(IRECT(150, 150, 300, 300)));
  // Each child is clipped by its parent's rect as well as its own.
  child->SetParent(parent);
  auto* outside = e.Attach(new TestControl(IRECT(400, 10, 420, 30)));
  outside->SetParent(parent);
  e.g->Tick();

  ASSERT_EQ(child->draws, 1);
  const IRECT clip = child->drawClips.back();
  // The parent pads to 99.25..200.75, which aligns to 201 at most.
  EXPECT_LE(clip.R, 201.f) << "no further right than the parent's padded rect";
  EXPECT_LE(clip.B, 201.f);
  // outside lies wholly beyond its parent, so nothing of it is drawn.
  EXPECT_EQ(outside->draws, 0) << "a child wholly outside its parent is never drawn";
}

TEST(GraphicsFrame, DisabledControlDrawsAtAQuarterOfItsOpacity)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(10, 10, 20, 20)));
  c->SetDisabled(true);
  e.g->Tick();
  // A disabled control draws with its fill weighted by 0.25.
  EXPECT_EQ(e.g->Count("fill alpha 255 weight 0.25"), 1);
  e.g->Clear();
  c->SetDisabled(false);
  e.g->Tick();
  EXPECT_EQ(e.g->Count("fill alpha 255 weight 1"), 1);
}

TEST(GraphicsFrame, AnimatingControlRepaintsEveryFrameUntilItEnds)
{
  ManualClock clock;
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  e.g->Tick();

  int ended = 0;
  c->SetAnimationEndActionFunction([&](IControl*) { ++ended; });
  // A 50-unit animation keeps the control repainting every Tick until it ends.
  c->SetAnimation(DefaultAnimationFunc, 50.0);
  ManualClock::now += 20;
  EXPECT_TRUE(e.g->Tick());
  // 20 of 50 units gives progress 0.4.
  EXPECT_NEAR(c->GetAnimationProgress(), 0.4, 1e-9);
  EXPECT_TRUE(e.g->Tick());
  ManualClock::now += 40;
  // At 60 units, past 50, the animation ends: this frame draws the end state and runs the end
  // action once.
  EXPECT_TRUE(e.g->Tick()) << "the last frame repaints the end state";
  EXPECT_EQ(ended, 1);
  // After the end the control is clean again.
  EXPECT_FALSE(e.g->Tick());
}

// -------------------------------------------------------------------------------------
// Resize and scale

TEST(GraphicsResize, ClampsScaleAndDoesNothingWithoutAChange)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  e.g->Tick();
  e.g->Clear();
  e.dlg.resizes.clear();

  // The same size and scale change nothing: no log and no resize sent to the delegate.
  e.g->Resize(650, 250, 1.f);
  EXPECT_TRUE(e.g->log.empty()) << "same size and scale";
  EXPECT_TRUE(e.dlg.resizes.empty());

  // The draw scale is clamped to the default limits, 0.5 to 4.
  e.g->Resize(650, 250, 10.f);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 4.f);
  e.g->Resize(650, 250, 0.1f);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 0.5f);
  e.g->Resize(650, 250, std::nanf(""));
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 0.5f) << "a scale that is not a number is refused";

  // The limits are taken in either order: 3 and 1 give minimum 1 and maximum 3.
  e.g->SetScaleConstraints(3.f, 1.f);
  EXPECT_FLOAT_EQ(e.g->GetMinScale(), 1.f);
  EXPECT_FLOAT_EQ(e.g->GetMaxScale(), 3.f);
  e.g->Resize(650, 250, 3.5f);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 3.f);
  // The changes of scale above reached the control's rescale hook at least four times.
  EXPECT_GE(c->CountHook("rescale"), 4);
}

TEST(GraphicsResize, StepsReachTheHostPlatformControlsAndSurface)
{
  OpenEditor e;
  // Width is limited to 216..1950 and height to 83..750.
  e.dlg.SetSizeConstraints(216, 1950, 83, 750);
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  int layouts = 0;
  e.dlg.SetLayoutFunc([&](IGraphics*) { ++layouts; });
  // Resizing then also runs the layout function, once per resize.
  e.g->SetLayoutOnResize(true);
  e.g->Tick();
  e.g->Clear();
  c->hooks.clear();
  e.dlg.resizes.clear();

  // 100 × 1000 is clamped to 216 × 750, then multiplied by scale 1.5 for the host: 324 × 1125.
  e.g->Resize(100, 1000, 1.5f, true);
  EXPECT_EQ(e.g->Width(), 216) << "the delegate's limits apply";
  EXPECT_EQ(e.g->Height(), 750);
  ASSERT_EQ(e.dlg.resizes.size(), 1u);
  EXPECT_EQ(e.dlg.resizes[0].w, 324);
  EXPECT_EQ(e.dlg.resizes[0].h, 1125);
  EXPECT_TRUE(e.dlg.resizes[0].needsPlatformResize);
  // The platform window is resized before the drawing surface.
  EXPECT_EQ(e.g->log, (std::vector<std::string>{"platformresize 324 1125 1", "drawresize 324 1125"}));
  // A resize with a scale change runs only the rescale hook and marks the control dirty.
  EXPECT_EQ(c->hooks, (std::vector<std::string>{"rescale"}));
  EXPECT_TRUE(c->IsDirty());
  EXPECT_EQ(layouts, 1);
}

TEST(GraphicsResize, ReleasesTheCaptureUnlessADragResizeIsInProgress)
{
  OpenEditor e;
  e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  // The press captures the knob, which hides the cursor while dragging.
  e.g->OnMouseDown({Point(10, 10)});
  // During a drag resize the capture is kept through the resize.
  e.g->SetResizingInProcess(true);
  e.g->Resize(650, 250, 2.f);
  EXPECT_TRUE(e.g->ControlIsCaptured());
  e.g->SetResizingInProcess(false);
  // Any other resize releases the capture and shows the cursor again.
  e.g->Resize(650, 250, 1.f);
  EXPECT_FALSE(e.g->ControlIsCaptured());
  EXPECT_FALSE(e.g->IsCursorHidden()) << "the knob's hidden cursor comes back";
}

TEST(GraphicsResize, ScreenScaleRescalesAndRepaintsEverything)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  e.g->Tick();
  e.g->Clear();
  c->hooks.clear();
  e.dlg.resizes.clear();

  // Screen scale 2 doubles the backing pixels: the surface becomes 650 × 2 by 250 × 2.
  e.g->SetScreenScale(2.f);
  EXPECT_FLOAT_EQ(e.g->GetBackingPixelScale(), 2.f);
  EXPECT_EQ(c->hooks, (std::vector<std::string>{"rescale"}));
  EXPECT_TRUE(c->IsDirty());
  ASSERT_EQ(e.dlg.resizes.size(), 1u);
  EXPECT_EQ(e.dlg.resizes[0].w, 650) << "window size in points does not change";
  EXPECT_EQ(e.g->Count("drawresize 1300 500"), 1);

  // A scale of zero or below is ignored and the old one kept.
  e.g->SetScreenScale(0.f);
  EXPECT_FLOAT_EQ(e.g->GetScreenScale(), 2.f) << "a non-positive screen scale is ignored";
}

// -------------------------------------------------------------------------------------
// Bitmaps

TEST(GraphicsBitmaps, TheCacheLivesAsLongAsSomeContext)
{
  TestDelegate dlg;
  // The use count is the number of live contexts sharing the bitmap cache; before covers any made
  // elsewhere.
  const int before = IGraphics::BitmapCacheUseCount();
  int destroyed = 0;
  {
    RecordingGraphics a(dlg, 100, 100);
    {
      RecordingGraphics b(dlg, 100, 100);
      EXPECT_EQ(IGraphics::BitmapCacheUseCount(), before + 2);
      // FakeAPIBitmap adds 1 to destroyed when it is deleted, so the count shows when the cache
      // frees it.
      b.RetainBitmap(IBitmap(new FakeAPIBitmap(10, 10, 1.f, &destroyed), 1, false), "x.png");
    }
    EXPECT_EQ(IGraphics::BitmapCacheUseCount(), before + 1);
    EXPECT_EQ(destroyed, 0) << "another context still shares the cache";
  }
  EXPECT_EQ(IGraphics::BitmapCacheUseCount(), before);
  // Only when no other context held the cache can its freeing be checked.
  if (before == 0)
  {
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(IGraphics::BitmapCacheSize(), 0);
  }
}

TEST(GraphicsBitmaps, LoadPrefersTheFileForTheTargetScaleAndCachesRescales)
{
  TestDelegate dlg;
  int destroyed = 0;
  RecordingGraphics g(dlg, 650, 250);
  g.pBitmapsDestroyed = &destroyed;
  // Button_1 has both a 1x and a 2x file, knob only a 1x file.
  g.resources["Button_1.png"] = {40, 80};
  g.resources["Button_1@2x.png"] = {40, 80};
  g.resources["knob.png"] = {60, 60};

  // Two frames stacked vertically at target scale 2; the 2x file is loaded directly.
  const IBitmap b2 = g.LoadBitmap("Button_1.png", 2, false, 2);
  ASSERT_TRUE(b2.IsValid());
  EXPECT_EQ(g.Count("loadbitmap Button_1@2x.png"), 1);
  EXPECT_EQ(b2.W(), 40);
  // Frame height is half the file: 80 / 2 = 40.
  EXPECT_EQ(b2.FH(), 40);
  EXPECT_FLOAT_EQ(b2.GetScale(), 2.f);

  // Scale 3: candidates 3, 2, 1 — no 3x file, the 2x one is already cached and rescaled.
  g.Clear();
  const IBitmap b3 = g.LoadBitmap("Button_1.png", 2, false, 3);
  EXPECT_EQ(g.Count("loadbitmap"), 0);
  EXPECT_EQ(g.Count("rescale 2 to 3"), 1);
  EXPECT_FLOAT_EQ(b3.GetScale(), 3.f);

  // Only a 1x file: loaded once, rescaled once, the source thrown away; then cached.
  g.Clear();
  // With only a 1x file the load rescales it to 2 and destroys the 1x source.
  const IBitmap k2 = g.LoadBitmap("knob.png", 1, false, 2);
  EXPECT_EQ(g.Count("loadbitmap knob.png"), 1);
  EXPECT_EQ(g.Count("rescale 1 to 2"), 1);
  EXPECT_EQ(destroyed, 1);
  g.Clear();
  // The same name at the same scale then returns the cached bitmap without touching the backend.
  EXPECT_EQ(g.LoadBitmap("knob.png", 1, false, 2).GetAPIBitmap(), k2.GetAPIBitmap());
  EXPECT_TRUE(g.log.empty());

  EXPECT_FALSE(g.LoadBitmap("missing.png").IsValid());
  EXPECT_FALSE(g.LoadBitmap("Button_1.gif").IsValid()) << "unsupported extension";

  g.Clear();
  // Frame 2 starts 40 down; frame 200 is clamped to the last frame, and an invalid bitmap draws
  // nothing.
  g.DrawBitmap(b2, IRECT(0, 0, 40, 40), 2);
  g.DrawBitmap(b2, IRECT(0, 0, 40, 40), 200);
  g.DrawBitmap(IBitmap(), IRECT(0, 0, 40, 40), 1);
  EXPECT_EQ(g.log, (std::vector<std::string>{"bitmap src 0 40 dest 0 0", "bitmap src 0 40 dest 0 0"}));
}

// A backend may use the bitmap cache from its resource lookup, decoder and rescale.
class CacheTouchingGraphics : public RecordingGraphics
{
public:
  using RecordingGraphics::RecordingGraphics;
  // Each override reads the cache size while the backend works, counting each step it reached.
  EResourceLocation LocateResource(const char* name, const char* type, std::string& path) override
  {
    touches += BitmapCacheSize() >= 0;
    return RecordingGraphics::LocateResource(name, type, path);
  }
  APIBitmap* LoadAPIBitmap(const char* path, int scale, EResourceLocation location, const char* ext) override
  {
    touches += BitmapCacheSize() >= 0;
    return RecordingGraphics::LoadAPIBitmap(path, scale, location, ext);
  }
  APIBitmap* RescaleAPIBitmap(const APIBitmap& source, int scale) override
  {
    touches += BitmapCacheSize() >= 0;
    return RecordingGraphics::RescaleAPIBitmap(source, scale);
  }
  int touches = 0;
};

TEST(GraphicsBitmaps, LoadingDoesNotHoldTheCacheWhileTheBackendWorks)
{
  TestDelegate dlg;
  CacheTouchingGraphics g(dlg, 650, 250);
  g.resources["meter.png"] = {40, 80};
  const IBitmap b = g.LoadBitmap("meter.png", 1, false, 2); // would deadlock with the mutex held
  EXPECT_TRUE(b.IsValid());
  // At least three touches: locate, load and rescale, each reached with the cache free.
  EXPECT_GE(g.touches, 3);
}

TEST(GraphicsBitmaps, ScaledBitmapFollowsDrawAndScreenScale)
{
  TestDelegate dlg;
  // Made at draw scale 1.5; with screen scale 2 the target is 3.
  RecordingGraphics g(dlg, 650, 250, 1.5f);
  g.resources["sw.png"] = {30, 60};
  g.SetScreenScale(2.f);
  const IBitmap b = g.LoadBitmap("sw.png", 2, false, 1);
  const IBitmap scaled = g.GetScaledBitmap(b);
  EXPECT_FLOAT_EQ(scaled.GetScale(), 3.f) << "ceil(1.5 × 2)";
  EXPECT_EQ(scaled.N(), 2);
  // An invalid bitmap stays invalid when scaled.
  EXPECT_FALSE(g.GetScaledBitmap(IBitmap()).IsValid());
}

TEST(GraphicsText, EmptyTextIsNeitherDrawnNorMeasured)
{
  TestDelegate dlg;
  RecordingGraphics g(dlg, 650, 250);
  IRECT r(1, 2, 3, 4);
  // Empty or null text measures 0 and leaves the rect as it was.
  EXPECT_FLOAT_EQ(g.MeasureText(IText(), "", r), 0.f);
  EXPECT_EQ(r, IRECT(1, 2, 3, 4));
  EXPECT_FLOAT_EQ(g.MeasureText(IText(), nullptr, r), 0.f);
  g.DrawText(IText(), "", r);
  g.DrawText(IText(), nullptr, r);
  EXPECT_TRUE(g.log.empty());
  // Only text that is not empty reaches the backend.
  g.DrawText(IText(12.f), "100%", r);
  EXPECT_EQ(g.log, (std::vector<std::string>{"text 100% size 12"}));
}

} // namespace
