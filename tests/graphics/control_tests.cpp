// Controls: the value protocol, defaults, prompts, and the knob, switch and button bases.

#include <gtest/gtest.h>

#include "GraphicsFixtures.h"

using namespace kestrel::test;

namespace
{

// -------------------------------------------------------------------------------------
// Values and the paths up to the delegate and down from it

TEST(ControlValues, SetDirtyClampsSendsUpdatesPeersAndRunsTheAction)
{
  OpenEditor e;
  int actions = 0;
  // The action lambda counts how often the control's action function runs; only the SetDirty(true)
  // call below is expected to run it.
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10), TestDelegate::kGain,
                                     [&](IControl*) { ++actions; }));
  // 1.7 lies outside the normalized range. SetValue keeps it unclamped until SetDirty clamps it to
  // 1.0.
  c->SetValue(1.7);
  EXPECT_DOUBLE_EQ(c->GetValue(), 1.7) << "SetValue alone stores as given";
  // SetDirty(false) clamps and marks for repaint, but it neither informs the delegate nor runs the
  // action.
  c->SetDirty(false);
  EXPECT_DOUBLE_EQ(c->GetValue(), 1.0);
  EXPECT_TRUE(e.dlg.events.empty()) << "without triggerAction nothing leaves the editor";
  EXPECT_EQ(actions, 0);

  c->SetValue(0.25);
  c->SetDirty(true);
  // The single event names parameter index 0, which is kGain in these fixtures, and the value sent
  // is the normalized 0.25.
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"value 0"}));
  EXPECT_DOUBLE_EQ(e.dlg.values.back(), 0.25);
  // The expectations imply that normalized 0.25 of the gain parameter reads as -10 in plain units;
  // elsewhere 0.75 reads as +10.
  EXPECT_NEAR(e.dlg.GetParam(TestDelegate::kGain)->Value(), -10.0, 1e-9);
  EXPECT_EQ(actions, 1);
}

TEST(ControlValues, UnboundValuesNeverReachTheDelegate)
{
  OpenEditor e;
  int actions = 0;
  // This overload binds no parameter, so the control has nothing to send and no default to
  // restore.
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10), [&](IControl*) { ++actions; }));
  c->SetValue(0.5);
  c->SetDirty(true);
  // SetValueToDefault on an unbound control still runs the action, which makes the second count.
  // The value stays at 0.5 because only a parameter supplies a default.
  c->SetValueToDefault();
  EXPECT_TRUE(e.dlg.events.empty());
  EXPECT_EQ(actions, 2) << "the action still runs";
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.5) << "no parameter, no default";
}

TEST(ControlValues, MultiValueControlSendsEachValueInOrder)
{
  OpenEditor e;
  // There are three value slots: slot 0 is bound to kMode, slot 1 is unbound (-1) and slot 2 is
  // bound to kGain. Events therefore name kMode as 1 and kGain as 0.
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10), {TestDelegate::kMode, -1, TestDelegate::kGain}));
  EXPECT_EQ(c->NVals(), 3);
  // The plain test control maps no position to a value slot, so any point yields kNoValIdx.
  EXPECT_EQ(c->GetValIdxForPos(1, 1), kNoValIdx);
  // LinkedToParam returns the slot bound to a parameter, here 2 for kGain. It returns kNoValIdx
  // for -1 even though slot 1 holds -1.
  EXPECT_EQ(c->LinkedToParam(TestDelegate::kGain), 2);
  EXPECT_EQ(c->LinkedToParam(-1), kNoValIdx);
  // 2.0 and -1.0 are out of range; SetDirty clamps them to 1.0 and 0.0 below.
  c->SetValue(2.0, 0);
  c->SetValue(-1.0, 1);
  c->SetValue(0.5, 2);
  c->SetDirty(true);
  // Slot order decides the event order, and the unbound slot 1 sends nothing.
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"value 1", "value 0"}));
  EXPECT_DOUBLE_EQ(c->GetValue(0), 1.0);
  EXPECT_DOUBLE_EQ(c->GetValue(1), 0.0);

  e.dlg.events.clear();
  // SetValueFromUserInput sets one slot and sends only that slot's parameter.
  c->SetValueFromUserInput(0.75, 2);
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"value 0"})) << "only the value that changed";
}

TEST(ControlValues, DelegateValuesAreIgnoredWhileCapturedAndUnchangedOnesDoNotRepaint)
{
  OpenEditor e;
  auto* knob = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  // Tick clears the dirty flags left by attaching, so IsDirty below reflects only the calls that
  // follow.
  e.g->Tick();

  // A freshly attached knob holds 0, so this delegate value changes nothing.
  knob->SetValueFromDelegate(0.0);
  EXPECT_FALSE(knob->IsDirty()) << "an unchanged value causes no repaint";
  knob->SetValueFromDelegate(0.3);
  EXPECT_TRUE(knob->IsDirty());
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.3);

  // The mouse-down captures the knob; while it is captured, SetValueFromDelegate leaves its value
  // alone.
  e.g->OnMouseDown({Point(25, 25)});
  knob->SetValueFromDelegate(0.9);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.3) << "the user's hand wins during a drag";
  e.g->OnMouseUp({Point(25, 25)});
  knob->SetValueFromDelegate(0.9);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.9);
}

TEST(ControlValues, DoubleClickRestoresTheDefaultAndSendsIt)
{
  OpenEditor e;
  auto* knob = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  // SetValue alone sends nothing, so the only event below comes from the double-click.
  knob->SetValue(0.9);
  EXPECT_TRUE(e.g->OnMouseDblClick(25, 25, IMouseMod(true)));
  // 0.5 is the gain parameter's default in normalized form.
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"value 0"}));
  // The default is restored without capturing the control, so no begin or end event is sent.
  EXPECT_FALSE(e.g->ControlIsCaptured());
}

TEST(ControlValues, HideDisableAndHoverRepaintOnlyOnChange)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  e.g->Tick();
  // Disabling dims the control by blending at weight 0.25 and marks it dirty; enabling restores
  // weight 1.
  c->SetDisabled(true);
  EXPECT_FLOAT_EQ(c->GetBlend().weight, 0.25f);
  EXPECT_TRUE(c->IsDirty());
  c->SetDisabled(false);
  EXPECT_FLOAT_EQ(c->GetBlend().weight, 1.f);
  e.g->Tick();

  // The first hover over a control marks it dirty; later moves inside it do not.
  c->OnMouseOver(1, 1, IMouseMod());
  EXPECT_TRUE(c->IsDirty());
  e.g->Tick();
  c->OnMouseOver(2, 2, IMouseMod());
  EXPECT_FALSE(c->IsDirty()) << "moving inside does not repaint";
  c->OnMouseOut();
  EXPECT_TRUE(c->IsDirty());
  e.g->Tick();
  // A second mouse-out, with nothing hovered, changes nothing and leaves the control clean.
  c->OnMouseOut();
  EXPECT_FALSE(c->IsDirty());
}

// -------------------------------------------------------------------------------------
// Knob

struct DragCase
{
  const char* name;
  EDirection direction;
  // These are the drag deltas in pixels; a negative dY means upwards.
  float dX, dY;
  IMouseMod mod;
  // This is the normalized value expected after one drag that starts from 0.5.
  double expected;
};

TEST(Knob, DragByTheKnobsExtentMovesAQuarterOfTheRangeAtGearingFour)
{
  // The knob is 50 high at gearing 4, so a drag of -50 adds 50 / (50 * 4) = 0.25. Shift or Control
  // cut that to a tenth, giving 0.525. A horizontal knob uses dX and its width of 40, so 40 / (40
  // * 4) = 0.25 and dY is ignored. A vertical knob ignores dX. A huge drag is clamped at 1.0.
  const DragCase cases[] = {
    {"up by the height", EDirection::Vertical, 0, -50, IMouseMod(true), 0.75},
    {"down by the height", EDirection::Vertical, 0, 50, IMouseMod(true), 0.25},
    {"up, Shift", EDirection::Vertical, 0, -50, IMouseMod(true, false, true), 0.525},
    {"up, Control", EDirection::Vertical, 0, -50, IMouseMod(true, false, false, true), 0.525},
    {"sideways on a vertical knob", EDirection::Vertical, 50, 0, IMouseMod(true), 0.5},
    {"right on a horizontal knob", EDirection::Horizontal, 40, -50, IMouseMod(true), 0.75},
    {"far beyond the top", EDirection::Vertical, 0, -5000, IMouseMod(true), 1.0},
  };
  for (const DragCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    OpenEditor e;
    auto* knob = e.Attach(new TestKnob(IRECT(0, 0, 40, 50), TestDelegate::kGain, c.direction, 4.0));
    // Starting from the middle leaves room to move in both directions.
    knob->SetValueFromDelegate(0.5);
    e.g->OnMouseDown({Point(20, 25, c.mod)});
    e.g->OnMouseDrag({Point(20, 25, c.mod, c.dX, c.dY)});
    EXPECT_NEAR(knob->GetValue(), c.expected, 1e-12);
    // The drag reaches the delegate, so the parameter's normalized value matches the knob's.
    EXPECT_NEAR(e.dlg.GetParam(TestDelegate::kGain)->GetNormalized(), c.expected, 1e-9);
  }
}

TEST(Knob, SteppedParameterSnapsTheShownValueButNotTheDragValue)
{
  OpenEditor e;
  // Three positions (0, 0.5, 1); the next one is reached after a quarter of the range.
  auto* knob = e.Attach(new TestKnob(IRECT(0, 0, 100, 100), TestDelegate::kMode, EDirection::Vertical, 1.0));
  e.g->OnMouseDown({Point(50, 50)});
  std::vector<double> shown;
  for (int i = 0; i < 6; ++i)
  {
    e.g->OnMouseDrag({Point(50, 50, IMouseMod(true), 0, -5)}); // 0.05 of the range each
    shown.push_back(knob->GetValue());
  }
  // The accumulated drag runs from 0.05 to 0.30, and the shown value snaps to the nearest step.
  // The fifth drag, at 0.25, is the first to show 0.5, while the unsnapped sum keeps growing
  // underneath.
  EXPECT_EQ(shown, (std::vector<double>{0.0, 0.0, 0.0, 0.0, 0.5, 0.5}))
    << "slow drags still cross the step boundary at 0.25";
  e.g->OnMouseUp({Point(50, 50)});
  // Step 0.5 of a three-entry parameter is the integer 1.
  EXPECT_EQ(e.dlg.GetParam(TestDelegate::kMode)->Int(), 1);
}

TEST(Knob, HidesTheCursorWhileDraggingAndShowsItAfter)
{
  OpenEditor e;
  auto* knob = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  e.g->OnMouseDown({Point(10, 10)});
  // Dragging a knob hides and locks the pointer; the mouse-up shows it again.
  EXPECT_TRUE(e.g->IsCursorHidden());
  EXPECT_TRUE(e.g->IsCursorLocked());
  EXPECT_TRUE(knob->IsMouseDown());
  e.g->OnMouseUp({Point(10, 10)});
  EXPECT_FALSE(e.g->IsCursorHidden());
  EXPECT_FALSE(knob->IsMouseDown());
}

struct WheelCase
{
  const char* name;
  int param;
  double start;
  // This is the wheel delta in notches.
  float d;
  IMouseMod mod;
  double expected;
};

TEST(Knob, WheelStepsContinuousValuesAndMovesSteppedOnesOneStep)
{
  // A continuous value moves 0.01 per notch, or 0.001 with Control or Shift, and clamps at 1.0. A
  // stepped value moves exactly one step in the direction of the delta, whatever its size. It
  // stays put at its end and does not move for a zero delta.
  const WheelCase cases[] = {
    {"continuous notch", TestDelegate::kGain, 0.5, 1.f, IMouseMod(), 0.51},
    {"continuous, Control", TestDelegate::kGain, 0.5, 1.f, IMouseMod(false, false, false, true), 0.501},
    {"continuous, Shift down", TestDelegate::kGain, 0.5, -2.f, IMouseMod(false, false, true), 0.498},
    {"continuous at the top", TestDelegate::kGain, 1.0, 1.f, IMouseMod(), 1.0},
    {"enum up one entry", TestDelegate::kMode, 0.0, 1.f, IMouseMod(), 0.5},
    {"enum, a big delta is still one entry", TestDelegate::kMode, 0.0, 7.f, IMouseMod(), 0.5},
    {"enum down", TestDelegate::kMode, 1.0, -0.1f, IMouseMod(), 0.5},
    {"enum at the top stays", TestDelegate::kMode, 1.0, 1.f, IMouseMod(), 1.0},
    {"enum, zero delta keeps", TestDelegate::kMode, 0.5, 0.f, IMouseMod(), 0.5},
  };
  for (const WheelCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    OpenEditor e;
    auto* knob = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), c.param));
    // SetValueFromDelegate sends nothing, so the single expected event comes from the wheel.
    knob->SetValueFromDelegate(c.start);
    EXPECT_TRUE(e.g->OnMouseWheel(25, 25, c.mod, c.d));
    EXPECT_NEAR(knob->GetValue(), c.expected, 1e-12);
    // Each wheel change sends exactly one value event, even when the value stays where it was.
    EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"value " + std::to_string(c.param)}))
      << "no gesture around a wheel change";
  }
}

// -------------------------------------------------------------------------------------
// Switch and button

TEST(Switch, StepsThroughItsStatesAndWraps)
{
  OpenEditor e;
  // A switch on a two-state parameter toggles, while kQuad gives four states taken from its
  // parameter range.
  auto* two = e.Attach(new TestSwitch(IRECT(0, 0, 10, 10), TestDelegate::kSwitch));
  auto* four = e.Attach(new TestSwitch(IRECT(20, 0, 30, 10), TestDelegate::kQuad));
  EXPECT_EQ(two->GetNumStates(), 2);
  EXPECT_EQ(four->GetNumStates(), 4) << "from the parameter's range";
  // A four-state switch treats a double-click as a single click.
  EXPECT_TRUE(four->GetMouseDblAsSingleClick());

  std::vector<double> seen;
  for (int i = 0; i < 3; ++i)
  {
    e.g->OnMouseDown({Point(5, 5)});
    e.g->OnMouseUp({Point(5, 5)});
    seen.push_back(two->GetValue());
  }
  // Each click adds one step of 1 / (states - 1) and wraps from 1.0 back to 0.
  EXPECT_EQ(seen, (std::vector<double>{1.0, 0.0, 1.0}));

  seen.clear();
  for (int i = 0; i < 4; ++i)
  {
    e.g->OnMouseDown({Point(25, 5)});
    e.g->OnMouseUp({Point(25, 5)});
    seen.push_back(four->GetValue());
  }
  ASSERT_EQ(seen.size(), 4u);
  // For four states a step is 1/3, and the fourth click wraps to 0, which is integer value 0.
  EXPECT_NEAR(seen[0], 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(seen[1], 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(seen[2], 1.0, 1e-12);
  EXPECT_EQ(seen[3], 0.0);
  EXPECT_EQ(e.dlg.GetParam(TestDelegate::kQuad)->Int(), 0);

  // A double-click arrives as another click.
  e.g->OnMouseDblClick(25, 5, IMouseMod(true));
  // The double-click acts as a mouse-down, and this mouse-up completes the click, stepping from 0
  // to 1/3.
  e.g->OnMouseUp({Point(25, 5)});
  EXPECT_NEAR(four->GetValue(), 1.0 / 3.0, 1e-12);

  // States can be disabled one at a time or all at once; an index outside the states, such as 9,
  // reports not disabled.
  four->SetStateDisabled(2, true);
  EXPECT_TRUE(four->GetStateDisabled(2));
  EXPECT_FALSE(four->GetStateDisabled(9));
  four->SetAllStatesDisabled(false);
  EXPECT_FALSE(four->GetStateDisabled(2));
}

TEST(Button, IsPressedForOneHundredMillisecondsAfterAClick)
{
  // ManualClock drives the button's time through its static now, so the test advances time by
  // hand.
  ManualClock clock;
  OpenEditor e;
  int released = 0;
  auto* button = e.Attach(new TestButton(IRECT(0, 0, 10, 10)));
  // This end action runs when the release animation finishes.
  button->SetAnimationEndActionFunction([&](IControl*) { ++released; });
  e.g->OnMouseDown({Point(5, 5)});
  e.g->OnMouseUp({Point(5, 5)});
  EXPECT_DOUBLE_EQ(button->GetValue(), 1.0);
  EXPECT_TRUE(e.dlg.events.empty()) << "a button is never bound";

  // After 99 ms the button still shows pressed. 2 ms later, past 100 ms, the next Tick releases
  // it, runs the end action and clears the animation function.
  ManualClock::now += 99;
  e.g->Tick();
  EXPECT_DOUBLE_EQ(button->GetValue(), 1.0);
  ManualClock::now += 2;
  e.g->Tick();
  EXPECT_DOUBLE_EQ(button->GetValue(), 0.0);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(button->GetAnimationFunction());
}

// -------------------------------------------------------------------------------------
// Prompts

TEST(Prompts, DisabledByDefaultSoARightClickOpensNothing)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10), TestDelegate::kMode));
  // Prompts start disabled, so PromptUserInput opens neither a menu nor a text entry.
  EXPECT_TRUE(c->GetPromptDisabled());
  c->PromptUserInput(0);
  EXPECT_EQ(e.g->Count("popup"), 0);
  EXPECT_EQ(e.g->Count("textentry"), 0);
}

TEST(Prompts, EnumerationPromptIsAMenuWithTheCurrentTextChecked)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 100, 20), TestDelegate::kMode));
  c->DisablePrompt(false);
  // This sets plain value 1 of the three-entry parameter, so the second menu item is checked.
  e.dlg.GetParam(TestDelegate::kMode)->Set(1);
  // The recording graphics answers the menu at once with item 2.
  e.g->menuChoice = 2;
  c->PromptUserInput(0);

  ASSERT_NE(e.g->shownMenu, nullptr);
  IPopupMenu& menu = *e.g->shownMenu;
  ASSERT_EQ(menu.NItems(), 3);
  EXPECT_STREQ(menu.GetRootTitle(), "Mode");
  EXPECT_FALSE(menu.GetItem(0)->GetChecked());
  EXPECT_TRUE(menu.GetItem(1)->GetChecked());
  // Item 2 of three entries is normalized 1.0 and integer 2.
  EXPECT_DOUBLE_EQ(c->GetValue(), 1.0) << "the chosen entry C";
  EXPECT_EQ(e.dlg.GetParam(TestDelegate::kMode)->Int(), 2);
  // After the choice the graphics forgets which control owned the menu.
  EXPECT_EQ(e.g->GetControlInPopupMenu(), nullptr);
}

TEST(Prompts, MenuChoiceOfAnIntegerWithTextsGivesTheValueTheTextNames)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 100, 20), TestDelegate::kCount));
  c->DisablePrompt(false);
  e.g->menuChoice = 1; // "two"
  c->PromptUserInput(0);
  // The choice maps through the entry texts to the integer they name, so item 1 gives 2.
  EXPECT_EQ(e.dlg.GetParam(TestDelegate::kCount)->Int(), 2);

  e.g->menuChoice = -1; // closed without a choice
  c->PromptUserInput(0);
  // A menu closed without a choice leaves the value as it was.
  EXPECT_EQ(e.dlg.GetParam(TestDelegate::kCount)->Int(), 2);
}

TEST(Prompts, TextEntryIsCentredAndATypedValueIsClampedBeforeItIsSent)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(100, 100, 160, 140), TestDelegate::kGain));
  c->DisablePrompt(false);
  // With the label shown, the entry's text carries the unit dB.
  c->SetPromptShowsParamLabel(true);
  c->PromptUserInput(0);
  ASSERT_EQ(e.g->Count("textentry"), 1);
  EXPECT_EQ(e.g->log.back().substr(0, 14), "textentry 0 7 ");
  EXPECT_NE(e.g->log.back().find("dB"), std::string::npos);
  // The 60 by 40 control has its centre at (130, 120), and the 40 by 16 entry is placed around
  // that same centre.
  EXPECT_EQ(e.g->textEntryBounds, IRECT(110, 112, 150, 128));

  // 75 lies above the gain maximum, so the plain value is clamped to 20, which the control shows
  // as normalized 1.0.
  e.g->SetControlValueAfterTextEdit("75");
  EXPECT_DOUBLE_EQ(e.dlg.GetParam(TestDelegate::kGain)->Value(), 20.0);
  EXPECT_DOUBLE_EQ(c->GetValue(), 1.0);
  // Committing clears the text-entry owner, so the next commit has no target.
  EXPECT_EQ(e.g->GetControlInTextEntry(), nullptr);

  e.g->SetControlValueAfterTextEdit("-3");
  EXPECT_DOUBLE_EQ(e.dlg.GetParam(TestDelegate::kGain)->Value(), 20.0) << "the owner is forgotten";
}

TEST(Prompts, TextEntryForAnUnboundValueCompletesInTheControl)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  // A text entry opened directly on an unbound control logs -1 in place of a parameter index.
  e.g->CreateTextEntry(*c, IText(), IRECT(0, 0, 10, 10), "abc");
  EXPECT_EQ(e.g->log.back(), "textentry -1 7 'abc'");
  e.g->SetControlValueAfterTextEdit("xyz");
  // With no parameter, the control's completion hook receives the typed text and -1.
  EXPECT_EQ(c->hooks.back(), "completion xyz -1");
}

TEST(Prompts, ACancelledTextEntryAppliesNothing)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  e.g->CreateTextEntry(*c, IText(), IRECT(0, 0, 10, 10), "abc");
  ASSERT_EQ(e.g->GetControlInTextEntry(), c);
  // SetClean comes first so that IsDirty below shows the cancel itself marked the control dirty.
  c->SetClean();
  e.g->ClearInTextEntryControl();
  EXPECT_EQ(e.g->GetControlInTextEntry(), nullptr);
  EXPECT_TRUE(c->IsDirty()) << "its text shows again";
  // The hook count is saved to show that the late commit adds nothing.
  const size_t hooks = c->hooks.size();
  e.g->SetControlValueAfterTextEdit("xyz");
  EXPECT_EQ(c->hooks.size(), hooks) << "a late commit finds no owner";
}

} // namespace
