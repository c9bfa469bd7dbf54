// The rotating knob: its angle for each value, its drag, and the value label shown while
// it is in the user's hand.

#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "IBKnobRotaterControlExt.h"

using namespace kestrel::test;
using fenmoor::IBKnobRotaterControlExt;

namespace
{

// Tests the rotating knob bitmap control against a recording graphics context that notes each
// bitmap's rotation angle and centre. The rig opens a 650 × 250 editor with a 56 × 56 knob
// picture, stacks two knobs on the same rect and parameter with only the upper one showing a value
// label, pushes the parameter values and draws one frame. The tests check the angle for each value
// and that a drag moves both layers. They also check when the label appears, what text it shows,
// which area each frame repaints and when the label is erased, including a resize in mid-drag and
// a wheel timeout driven by a manual clock.
struct KnobRig
{
  TestDelegate dlg;
  AngleGraphics* g = nullptr;
  IBKnobRotaterControlExt* mask = nullptr;
  IBKnobRotaterControlExt* top = nullptr;

  KnobRig()
  {
    // The graphics factory is set before OpenWindow, so the window is made with the recording
    // context and a 56 × 56 knob.png resource.
    dlg.SetMakeGraphicsFunc([this] {
      auto* graphics = new AngleGraphics(dlg, 650, 250);
      graphics->resources = {{"knob.png", {56, 56}}};
      return graphics;
    });
    dlg.OpenWindow(nullptr);
    g = static_cast<AngleGraphics*>(dlg.GetUI());
    // Both layers share origin, bitmap and parameter. Only the upper one is set to show a label.
    mask = static_cast<IBKnobRotaterControlExt*>(
      g->AttachControl(new IBKnobRotaterControlExt(36, 129, g->LoadBitmap("knob.png"), TestDelegate::kGain)));
    top = static_cast<IBKnobRotaterControlExt*>(
      g->AttachControl(new IBKnobRotaterControlExt(36, 129, g->LoadBitmap("knob.png"), TestDelegate::kGain)));
    top->SetShowsValueLabel(true);
    // Parameter values are pushed before the first frame, so both knobs start from the parameter's
    // default.
    dlg.OnUIOpen(); // the parameter values, as at opening
    g->Tick();
  }

  // Clears both the draw log and the recording, draws one frame, and returns each drawn bitmap's
  // angle in the order drawn.
  std::vector<double> AnglesDrawn()
  {
    g->drawn.clear();
    g->Clear();
    g->Tick();
    std::vector<double> angles;
    for (const auto& d : g->drawn)
      angles.push_back(d.angle);
    return angles;
  }
};

TEST(Knob, BothLayersTurnFromMinus144To144AboutTheKnobCentre)
{
  KnobRig r;
  EXPECT_EQ(r.top->GetRECT(), IRECT(36, 129, 92, 185));
  // Value 0 gives -144, 0.5 gives 0 and 1 gives 144: a linear sweep of 288 degrees.
  for (const auto& [value, angle] : std::vector<std::pair<double, double>>{{0.0, -144.0}, {0.5, 0.0}, {1.0, 144.0}})
  {
    r.dlg.SendParameterValueFromDelegate(TestDelegate::kGain, value, true);
    const std::vector<double> angles = r.AnglesDrawn();
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(angles[0], angle, 1e-9);
    EXPECT_NEAR(angles[1], angle, 1e-9);
    // The rotation centre (64, 157) is the middle of the knob rect: 36 + 56 / 2 and 129 + 56 / 2.
    EXPECT_NEAR(r.g->drawn[1].tx, 64.0, 1e-9);
    EXPECT_NEAR(r.g->drawn[1].ty, 157.0, 1e-9);
  }
}

TEST(Knob, DraggingUpByItsHeightRaisesTheValueByAQuarterAndMovesBothLayers)
{
  KnobRig r;
  r.g->OnMouseDown({Point(60, 150)});
  // Dragging up by 56 units, one knob height, adds a quarter to the normalised value: 0.5 becomes
  // 0.75.
  r.g->OnMouseDrag({Point(60, 94, IMouseMod(true), 0.f, -56.f)});
  EXPECT_NEAR(r.top->GetValue(), 0.75, 1e-12) << "from the default 0.5";
  EXPECT_NEAR(r.mask->GetValue(), 0.75, 1e-12) << "the other layer follows";
  r.g->OnMouseUp({Point(60, 94)});
  // After the release, the delegate's parameter holds the dragged value in its own units.
  EXPECT_NEAR(r.dlg.GetParam(TestDelegate::kGain)->Value(), 10.0, 1e-9);
}

TEST(Knob, ValueLabelShowsTheHostTextWhileDraggingAndIsErasedOnRelease)
{
  KnobRig r;
  const IRECT label = r.top->GetValueLabelRECT();
  // The label is 64 × 18. It reaches 4 units past the knob on each side (32 to 96 against 36 to
  // 92) and starts 4 units below the knob's bottom edge at 185.
  EXPECT_EQ(label, IRECT(32, 189, 96, 207)) << "under the knob, clear of its neighbours";

  r.g->OnMouseDown({Point(60, 150)});
  r.g->OnMouseDrag({Point(60, 100, IMouseMod(true), 0.f, -28.f)});
  EXPECT_TRUE(r.top->IsValueLabelVisible());
  // Only the layer set to show a label shows one.
  EXPECT_FALSE(r.mask->IsValueLabelVisible());
  r.g->Clear();
  r.g->Tick();
  EXPECT_EQ(r.g->Count("text 5.0 dB size 12"), 1);
  // The label lies outside the knob's own rect, so the frame's last clip must still cover it.
  EXPECT_TRUE(r.g->clips.back().Contains(label)) << "the frame repaints the label's area";

  r.g->OnMouseUp({Point(60, 100)});
  EXPECT_FALSE(r.top->IsValueLabelVisible());
  r.g->Clear();
  r.g->Tick();
  EXPECT_EQ(r.g->Count("text"), 0);
  bool erased = false;
  for (const IRECT& clip : r.g->clips)
    erased |= clip.Contains(label);
  EXPECT_TRUE(erased) << "the frame after the release repaints where the label was";
  // Once the label is gone, the control's rect is again its target rect.
  EXPECT_EQ(r.top->GetRECT(), r.top->GetTargetRECT()) << "back to the knob's own rect";
  // Tick returns false when nothing is left to redraw.
  EXPECT_FALSE(r.g->Tick());
}

TEST(Knob, ALabelLeavesWithTheCaptureWhenTheHostResizesMidDrag)
{
  KnobRig r;
  r.g->OnMouseDown({Point(60, 150)});
  r.g->OnMouseDrag({Point(60, 140, IMouseMod(true), 0.f, -10.f)});
  ASSERT_TRUE(r.top->IsValueLabelVisible());
  // The resize drops the capture without a mouse-up, so the label has to be cleared by that path
  // alone.
  r.g->Resize(650, 250, 1.5f); // not a drag-resize: the capture is released, no mouse-up follows
  EXPECT_FALSE(r.g->ControlIsCaptured());
  EXPECT_FALSE(r.top->IsValueLabelVisible());
}

TEST(Knob, WheelShowsTheLabelUntilTheWheelHasBeenStillForAMoment)
{
  ManualClock clock;
  KnobRig r;
  r.g->OnMouseWheel(60, 150, IMouseMod(), 1.f);
  EXPECT_TRUE(r.top->IsValueLabelVisible());
  r.g->Clear();
  r.g->Tick();
  EXPECT_EQ(r.g->Count("text 0.4 dB size 12"), 1);

  // Wheel steps come at 0 and 500 ms.
  ManualClock::now += 500.0;
  r.g->OnMouseWheel(60, 150, IMouseMod(), 1.f);
  r.g->Tick();
  ManualClock::now += 500.0;
  // At 1000 ms only 500 ms have passed since the last step, so the label stays and nothing is
  // drawn.
  EXPECT_FALSE(r.g->Tick()) << "waiting repaints nothing";
  EXPECT_TRUE(r.top->IsValueLabelVisible()) << "800 ms after the last step, not the first";
  // At 1400 ms, 900 ms after the last step, the label is erased in one frame, and the next frame
  // draws nothing.
  ManualClock::now += 400.0;
  EXPECT_TRUE(r.g->Tick()) << "the label is erased";
  EXPECT_FALSE(r.top->IsValueLabelVisible());
  EXPECT_FALSE(r.g->Tick());
}

TEST(Knob, NoLabelForARightClickOrWithoutAParameter)
{
  KnobRig r;
  // A right-button press sent straight to the control shows no label.
  r.top->OnMouseDown(60, 150, IMouseMod(false, true));
  EXPECT_FALSE(r.top->IsValueLabelVisible());
  r.top->OnMouseUp(60, 150, IMouseMod(false, true));

  auto* loose = static_cast<IBKnobRotaterControlExt*>(
    r.g->AttachControl(new IBKnobRotaterControlExt(300, 129, r.g->LoadBitmap("knob.png"), -1)));
  loose->SetShowsValueLabel(true);
  loose->OnMouseDown(320, 150, IMouseMod(true));
  EXPECT_FALSE(loose->IsValueLabelVisible());
}

} // namespace
