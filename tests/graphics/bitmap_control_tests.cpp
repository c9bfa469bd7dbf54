// Picture controls: frame selection, construction rects, switch stepping, rescaling, the
// rotating knob, the momentary button and the text control.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GraphicsFixtures.h"
#include "IBitmapControls.h"
#include "ITextControl.h"

using namespace kestrel::test;

namespace
{

/** A recording context that also notes the rotation in force when a picture is drawn
 *  and the scale of the picture drawn. */
class PictureGraphics : public RecordingGraphics
{
public:
  using RecordingGraphics::RecordingGraphics;
  using RecordingGraphics::DrawBitmap;

  // Records the rotation and destination of each picture drawn, then forwards to the base so the
  // recorded log lines stay available to Count.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* pBlend) override
  {
    // For a rotation matrix mXX is the cosine and mYX the sine, so atan2 gives the turn of the
    // current transform; the factor converts radians to degrees.
    angles.push_back(std::atan2(matrix.mYX, matrix.mXX) * 180.0 / 3.14159265358979323846);
    dests.push_back(dest);
    RecordingGraphics::DrawBitmap(bitmap, dest, srcX, srcY, pBlend);
  }

  // One entry per picture drawn, in draw order; tests clear both vectors before the Tick they
  // inspect.
  std::vector<double> angles;
  std::vector<IRECT> dests;
};

/** An open editor whose context knows a few pictures (sizes at 1x; "@2x" files exist for
 *  the strip only). */
struct PictureEditor
{
  TestDelegate dlg;
  PictureGraphics* g = nullptr;

  PictureEditor()
  {
    // The factory runs when the window opens, so every context made for this editor gets the same
    // resource table.
    dlg.SetMakeGraphicsFunc([this] {
      auto* graphics = new PictureGraphics(dlg, 650, 250);
      // Sizes are whole files at 1x: strip88.png is 40 × 880, so each of its 88 frames is 40 × 10;
      // two.png holds two 30 × 20 frames.
      graphics->resources = {{"strip88.png", {40, 880}},   {"strip88@2x.png", {40, 880}},
                             {"two.png", {30, 40}},         {"three.png", {30, 60}},
                             {"one.png", {60, 60}},         {"across.png", {120, 20}}};
      return graphics;
    });
    dlg.OpenWindow(nullptr);
    // The cast relies on the factory above having built the UI as a PictureGraphics.
    g = static_cast<PictureGraphics*>(dlg.GetUI());
  }

  // Returns the attached control under its own type, so a test can call its members without
  // casting.
  template <class T>
  T* Attach(T* control, int tag = -1)
  {
    return static_cast<T*>(g->AttachControl(control, tag));
  }
};

// -------------------------------------------------------------------------------------
// Frame selection

TEST(BitmapControls, ValueSelectsTheNearestFrame)
{
  PictureEditor e;
  const IBitmap strip = e.g->LoadBitmap("strip88.png", 88);
  const IBitmap two = e.g->LoadBitmap("two.png", 2);
  const IBitmap one = e.g->LoadBitmap("one.png", 1);
  struct Case
  {
    const IBitmap* bitmap;
    double value;
    int frame;
  };
  // Frames are numbered from 1. The expectations fit rounding value × (N − 1) to the nearest whole
  // number, adding 1 and clamping to 1..N: strip at 0.5 gives 43.5, rounded to 44, so frame 45;
  // 1/87 gives frame 2; two.png at 0.5 rounds up to frame 2; 7.0 and −3.0 clamp, NaN gives frame
  // 1, and a single frame is always 1.
  const Case cases[] = {
    {&two, 0.0, 1},    {&two, 1.0, 2},     {&two, 0.5, 2},   // a host-set intermediate value
    {&strip, 0.5, 45}, {&strip, 0.0, 1},   {&strip, 1.0, 88}, {&strip, 1.0 / 87.0, 2},
    {&strip, 7.0, 88}, {&strip, -3.0, 1},  {&strip, std::numeric_limits<double>::quiet_NaN(), 1},
    {&one, 0.7, 1},
  };
  for (const Case& c : cases)
  {
    IBitmapControl control(0, 0, *c.bitmap);
    // The message names the picture and value so a failing case can be told apart.
    EXPECT_EQ(control.FrameForValue(c.value), c.frame) << c.bitmap->GetResourceName() << " at " << c.value;
  }
}

TEST(BitmapControls, StripFrameIsTakenFromItsPlaceAndDrawnCentredAtNaturalSize)
{
  PictureEditor e;
  auto* meter = e.Attach(new IBitmapControl(IRECT(100, 100, 200, 200), e.g->LoadBitmap("strip88.png", 88)));
  meter->SetValue(0.5);
  // Marks the meter dirty so the next Tick repaints it; the log is then cleared so only that
  // repaint is counted.
  meter->SetDirty(false);
  e.g->Clear();
  e.g->dests.clear();
  // The 40 × 10 frame is centred in the 100 × 100 rect: 100 + (100 − 40) / 2 = 130 across and 100
  // + (100 − 10) / 2 = 145 down.
  e.g->Tick();
  // Frame 45 starts 44 frames of 10 units down the strip.
  EXPECT_EQ(e.g->Count("bitmap src 0 440 dest 130 145"), 1);
  ASSERT_EQ(e.g->dests.size(), 1u);
  EXPECT_EQ(e.g->dests[0], IRECT(130, 145, 170, 155));
}

// -------------------------------------------------------------------------------------
// Construction rects

TEST(BitmapControls, ConstructionRectsAreOneFrame)
{
  PictureEditor e;
  const IBitmap strip = e.g->LoadBitmap("strip88.png", 88);
  const IBitmap across = e.g->LoadBitmap("across.png", 4, true);
  const IBitmap one = e.g->LoadBitmap("one.png", 1);

  // Built from a point, the rect takes one frame's size: 5 + 40 and 6 + 10.
  EXPECT_EQ(IBitmapControl(5, 6, strip).GetRECT(), IRECT(5, 6, 45, 16));
  // across.png is 120 × 20 with four frames laid side by side, so one frame is 30 × 20.
  EXPECT_EQ(IBitmapControl(5, 6, across).GetRECT(), IRECT(5, 6, 35, 26)) << "side-by-side frames";
  EXPECT_EQ(IBitmapControl(IRECT(1, 2, 3, 4), strip).GetRECT(), IRECT(1, 2, 3, 4)) << "the given rect";
  EXPECT_EQ(IBSwitchControl(10, 20, e.g->LoadBitmap("two.png", 2)).GetRECT(), IRECT(10, 20, 40, 40));
  // A given rect larger than the frame is shrunk to the 30 × 20 frame centred in it: 35..65 and
  // 40..60.
  EXPECT_EQ(IBSwitchControl(IRECT(0, 0, 100, 100), e.g->LoadBitmap("two.png", 2)).GetRECT(),
            IRECT(35, 40, 65, 60));
  EXPECT_EQ(IBButtonControl(IRECT(0, 0, 100, 100), one).GetRECT(), IRECT(20, 20, 80, 80));
  EXPECT_EQ(IBKnobControl(7, 8, one, TestDelegate::kGain).GetRECT(), IRECT(7, 8, 67, 68));

  // A knob given 100 × 100 for a 60 × 60 picture is 60 × 60 in the middle, hit only there.
  auto* knob = e.Attach(new IBKnobControl(IRECT(0, 0, 100, 100), one, TestDelegate::kGain));
  EXPECT_EQ(knob->GetRECT(), IRECT(20, 20, 80, 80));
  EXPECT_EQ(knob->GetTargetRECT(), IRECT(20, 20, 80, 80));
  // The left edge hits and the right edge does not, so 19.5 and 80 both miss.
  EXPECT_FALSE(knob->IsHit(19.5f, 50));
  EXPECT_TRUE(knob->IsHit(20, 50));
  EXPECT_FALSE(knob->IsHit(80, 50));
}

TEST(BitmapControls, AMissingPictureGivesAControlThatIsNeverHitAndDrawsNothing)
{
  PictureEditor e;
  // missing.png is not in the resource table, so the load gives an invalid bitmap.
  const IBitmap missing = e.g->LoadBitmap("missing.png", 2);
  ASSERT_FALSE(missing.IsValid());
  auto* sw = e.Attach(new IBSwitchControl(50, 60, missing, TestDelegate::kSwitch));
  auto* knob = e.Attach(new IBKnobRotaterControl(IRECT(0, 0, 100, 100), missing, TestDelegate::kGain));
  // With no frame size the switch rect has zero width, so no point can hit it.
  EXPECT_EQ(sw->GetRECT().W(), 0.f);
  EXPECT_FALSE(sw->IsHit(50, 60));
  EXPECT_FALSE(knob->IsHit(50, 50));
  e.g->Clear();
  e.g->Tick();
  EXPECT_EQ(e.g->Count("bitmap"), 0);
}

// -------------------------------------------------------------------------------------
// Switch stepping

TEST(BitmapControls, SwitchStepsOneFramePerClickAndWraps)
{
  PictureEditor e;
  auto* two = e.Attach(new IBSwitchControl(0, 0, e.g->LoadBitmap("two.png", 2)));
  auto* three = e.Attach(new IBSwitchControl(100, 0, e.g->LoadBitmap("three.png", 3)));
  auto* one = e.Attach(new IBSwitchControl(200, 0, e.g->LoadBitmap("one.png", 1)));

  // Presses and releases at the control's centre and returns the value it ends with.
  auto click = [&](IControl* c) {
    const IRECT r = c->GetRECT();
    e.g->OnMouseDown({Point(r.MW(), r.MH())});
    e.g->OnMouseUp({Point(r.MW(), r.MH())});
    return c->GetValue();
  };

  // With two frames each click adds 1 / (2 − 1) = 1.
  EXPECT_DOUBLE_EQ(click(two), 1.0);
  EXPECT_DOUBLE_EQ(click(two), 0.0) << "1 + 1 > 1.001 wraps to 0";
  // Puts the switch on a value between its frames, as a host could.
  two->SetValueFromDelegate(0.5);
  EXPECT_DOUBLE_EQ(click(two), 0.0) << "0.5 + 1 wraps as well";

  // Three frames step by 1 / (3 − 1) = 0.5, so 0, 0.5, 1 and back to 0.
  EXPECT_DOUBLE_EQ(click(three), 0.5);
  EXPECT_DOUBLE_EQ(click(three), 1.0);
  EXPECT_DOUBLE_EQ(click(three), 0.0);

  EXPECT_DOUBLE_EQ(click(one), 1.0) << "a single frame steps by 1";
  EXPECT_DOUBLE_EQ(click(one), 0.0);

  // A double-click arrives as another click.
  e.g->OnMouseDblClick(10, 10, IMouseMod(true));
  // The double-click takes two from 0 to 1, the same as a single click.
  e.g->OnMouseUp({Point(10, 10)});
  EXPECT_DOUBLE_EQ(two->GetValue(), 1.0);
}

TEST(BitmapControls, BoundSwitchSendsItsParameterAndRunsItsAction)
{
  PictureEditor e;
  int actions = 0;
  // Bound to kSwitch, so the click is reported to the delegate as a parameter gesture.
  auto* sw = e.Attach(new IBSwitchControl(0, 0, e.g->LoadBitmap("two.png", 2), TestDelegate::kSwitch));
  sw->SetActionFunction([&](IControl*) { ++actions; });
  e.g->OnMouseDown({Point(5, 5)});
  e.g->OnMouseUp({Point(5, 5)});
  // A single click gives exactly one begin, one value and one end, in that order.
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 2", "value 2", "end 2"}));
  EXPECT_EQ(e.dlg.GetParam(TestDelegate::kSwitch)->Bool(), true);
  EXPECT_EQ(actions, 1);
}

// -------------------------------------------------------------------------------------
// Rescaling

TEST(BitmapControls, EveryPictureControlReloadsAtTheTargetScale)
{
  PictureEditor e;
  auto* meter = e.Attach(new IBitmapControl(0, 0, e.g->LoadBitmap("strip88.png", 88)));
  // LoadBitmap with no frame count gives a single-frame picture.
  auto* knob = e.Attach(new IBKnobRotaterControl(0, 100, e.g->LoadBitmap("one.png"), TestDelegate::kGain));
  auto* sw = e.Attach(new IBSwitchControl(100, 100, e.g->LoadBitmap("two.png", 2)));
  auto* button = e.Attach(new IBButtonControl(200, 100, e.g->LoadBitmap("two.png", 2)));
  // All four controls are picture controls, so each can be asked for the bitmap it holds.
  const std::vector<IBitmapBase*> pictures = {meter, knob, sw, button};
  for (const IBitmapBase* p : pictures)
    EXPECT_EQ(p->GetBitmap().GetScale(), 1.f);

  e.g->Clear();
  // Raising the draw scale to 2 must make each control swap in a 2x bitmap.
  e.g->Resize(650, 250, 2.f);
  for (const IBitmapBase* p : pictures)
    EXPECT_EQ(p->GetBitmap().GetScale(), 2.f);
  EXPECT_EQ(e.g->Count("loadbitmap strip88@2x.png"), 1) << "the file drawn for 2x";
  // strip88 has a 2x file, so only one.png and two.png are rescaled; the switch and button share
  // two.png, so two rescales in all.
  EXPECT_EQ(e.g->Count("rescale 1 to 2"), 2) << "the others rescaled once each (two.png is shared)";
  EXPECT_EQ(meter->GetBitmap().N(), 88);
  EXPECT_EQ(meter->GetRECT(), IRECT(0, 0, 40, 10)) << "the rect stays in editor units";

  // 150 % on a 2x display draws the pictures made for 3x.
  e.g->Resize(650, 250, 1.5f);
  // Pictures follow draw scale × screen scale: 1.5 × 2 = 3.
  e.g->SetScreenScale(2.f);
  for (const IBitmapBase* p : pictures)
    EXPECT_EQ(p->GetBitmap().GetScale(), 3.f);
}

// -------------------------------------------------------------------------------------
// Rotating knob, button, text

TEST(BitmapControls, RotatingKnobTurnsFromMinus130To130AboutItsCentre)
{
  PictureEditor e;
  // one.png is 60 × 60 and sits centred in the 100 × 100 rect.
  auto* knob = e.Attach(new IBKnobRotaterControl(IRECT(0, 0, 100, 100), e.g->LoadBitmap("one.png"), TestDelegate::kGain));
  // The angle runs linearly from −130 at 0 through 0 at 0.5 to 130 at 1.
  for (const auto& [value, angle] : std::vector<std::pair<double, double>>{{0.0, -130.0}, {0.5, 0.0}, {1.0, 130.0}})
  {
    knob->SetValueFromDelegate(value);
    e.g->angles.clear();
    e.g->dests.clear();
    e.g->Tick();
    ASSERT_EQ(e.g->angles.size(), 1u);
    EXPECT_NEAR(e.g->angles[0], angle, 1e-9) << "value " << value;
    // The picture is drawn ±30 about the origin, the transform having moved the origin to the
    // knob's centre.
    EXPECT_EQ(e.g->dests[0], IRECT(-30, -30, 30, 30)) << "drawn about the origin moved to the centre";
  }
}

TEST(BitmapControls, ButtonShowsItsSecondFrameForThePressAnimation)
{
  // Made before the editor so the press animation runs on time the test moves by hand.
  ManualClock clock;
  PictureEditor e;
  auto* button = e.Attach(new IBButtonControl(0, 0, e.g->LoadBitmap("two.png", 2)));
  e.g->OnMouseDown({Point(5, 5)});
  e.g->OnMouseUp({Point(5, 5)});
  e.g->Clear();
  e.g->Tick();
  // Frame 2 of two.png starts 20 units down the file.
  EXPECT_EQ(e.g->Count("bitmap src 0 20"), 1) << "frame 2 while pressed";
  // After 150 units the animation has finished: the value drops back to 0 and frame 1 is drawn.
  ManualClock::now += 150.0;
  e.g->Clear();
  e.g->Tick();
  EXPECT_DOUBLE_EQ(button->GetValue(), 0.0);
  EXPECT_EQ(e.g->Count("bitmap src 0 0"), 1);
  // The button has no parameter, so the press sends nothing to the delegate.
  EXPECT_TRUE(e.dlg.events.empty()) << "never bound";
}

TEST(TextControl, DrawsItsBackgroundAndTextButOnlyTheBackgroundWhenEmpty)
{
  PictureEditor e;
  // An empty string with a white background: the fill is drawn, no text is.
  auto* label = e.Attach(new ITextControl(IRECT(10, 10, 110, 30), "", IText(12.f), COLOR_WHITE));
  e.g->Clear();
  e.g->Tick();
  EXPECT_EQ(e.g->Count("fill alpha 255"), 1);
  EXPECT_EQ(e.g->Count("text"), 0);

  label->SetStr("4.1.2");
  e.g->Clear();
  e.g->Tick();
  EXPECT_EQ(e.g->Count("text 4.1.2 size 12"), 1);

  EXPECT_FALSE(label->IsDirty());
  // Setting the same string again leaves the control clean.
  label->SetStr("4.1.2");
  EXPECT_FALSE(label->IsDirty()) << "an unchanged string does nothing";
  // The first argument limits the result to 3 characters, so "1234%" is cut to "123".
  label->SetStrFmt(3, "%d%%", 1234);
  EXPECT_STREQ(label->GetStr(), "123");
  label->ClearStr();
  EXPECT_STREQ(label->GetStr(), "");

  EXPECT_EQ(e.g->GetMouseControl(20, 20, false), nullptr) << "a text control never takes the mouse";
}

TEST(TextControl, SizesItselfToItsStringAroundItsCentre)
{
  PictureEditor e;
  // The recording context measures half the size per character and the size in height.
  auto* label = e.Attach(new ITextControl(IRECT(100, 100, 200, 120), "abcd", IText(10.f), COLOR_TRANSPARENT, true));
  EXPECT_EQ(label->GetRECT(), IRECT(140, 105, 160, 115));
  EXPECT_EQ(label->GetTargetRECT(), label->GetRECT());
  label->SetStr("abcdefgh");
  // Eight characters measure 40 wide, still about the same centre: 130..170.
  EXPECT_EQ(label->GetRECT(), IRECT(130, 105, 170, 115));
}

} // namespace
