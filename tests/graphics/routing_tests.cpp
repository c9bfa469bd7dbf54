// Input routing: hit testing, capture, host gestures, context menus, hover, drag-resize,
// double-clicks, wheel, keys and drops.

#include <gtest/gtest.h>

#include "GraphicsFixtures.h"
#include "IPlugAPIBase.h"

using namespace kestrel::test;

namespace
{

// -------------------------------------------------------------------------------------
// Hit testing and hover

struct HitCase
{
  float x, y;
  int expectedIdx;
};

TEST(Routing, HitTestingTakesTheTopmostControlWithHalfOpenEdges)
{
  OpenEditor e;
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));     // 0: background
  e.Attach(new TestControl(IRECT(100, 100, 200, 200))); // 1
  e.Attach(new TestControl(IRECT(150, 150, 250, 250))); // 2, on top of 1
  // Hit rectangles are half-open: left and top edges belong to a control, right and bottom edges
  // do not. Of overlapping controls the last attached wins, and x = 650 lies outside every
  // control, giving -1.
  const HitCase cases[] = {
    {100, 100, 1}, // left and top edges hit
    {199.9f, 120, 1},
    {200, 120, 0}, // right edge does not
    {120, 200, 0}, // bottom edge does not
    {175, 175, 2}, // overlap: the later control is on top
    {649.9f, 249.9f, 0},
    {650, 10, -1},
  };
  for (const HitCase& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(e.g->GetMouseControlIdx(c.x, c.y), c.expectedIdx);
  }
}

TEST(Routing, IgnoredAndDisabledControlsAreSkippedUnlessAllowed)
{
  OpenEditor e;
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* c = e.Attach(new TestControl(IRECT(10, 10, 20, 20)));
  // An ignored control is passed over, and the background below it is hit instead.
  c->SetIgnoreMouse(true);
  EXPECT_EQ(e.g->GetMouseControlIdx(15, 15), 0);
  c->SetIgnoreMouse(false);
  c->SetDisabled(true);
  EXPECT_EQ(e.g->GetMouseControlIdx(15, 15), 0);
  // A disabled control is hit only after it allows mouse events while disabled.
  c->SetMouseEventsWhenDisabled(true);
  EXPECT_EQ(e.g->GetMouseControlIdx(15, 15), 1);
  e.g->EnableMouseOver(true);
  // The third argument asks for hover, which needs its own permission, SetMouseOverWhenDisabled.
  EXPECT_EQ(e.g->GetMouseControlIdx(15, 15, true), -1) << "hover has its own permission";
  c->SetMouseOverWhenDisabled(true);
  EXPECT_EQ(e.g->GetMouseControlIdx(15, 15, true), 1);
}

TEST(Routing, HoverNeedsTrackingAndNeverReachesTheBackground)
{
  OpenEditor e;
  auto* bg = e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* a = e.Attach(new TestControl(IRECT(10, 10, 20, 20)));
  auto* b = e.Attach(new TestControl(IRECT(30, 10, 40, 20)));

  // Mouse-over tracking is off by default, so hover returns false and no hook runs.
  EXPECT_FALSE(e.g->OnMouseOver(15, 15, IMouseMod()));
  EXPECT_EQ(a->CountHook("over"), 0) << "tracking off: nothing hovers";

  e.g->EnableMouseOver(true);
  // With only the background under the pointer, hover returns false and the background gets no
  // over hook.
  EXPECT_FALSE(e.g->OnMouseOver(300, 200, IMouseMod()));
  EXPECT_EQ(bg->CountHook("over"), 0);

  EXPECT_TRUE(e.g->OnMouseOver(15, 15, IMouseMod()));
  EXPECT_EQ(e.g->GetMouseOver(), a);
  EXPECT_EQ(e.g->GetMouseOverIdx(), 1);
  EXPECT_TRUE(a->GetMouseIsOver());
  // Moving from a to b gives a its out hook, and then b is hovered.
  EXPECT_TRUE(e.g->OnMouseOver(35, 15, IMouseMod()));
  EXPECT_EQ(a->CountHook("out"), 1);
  EXPECT_TRUE(b->GetMouseIsOver());

  // A hovered control changed the cursor and left it so: leaving the editor stores the
  // arrow, the kind the view shows again when the pointer comes back.
  e.g->SetMouseCursor(ECursor::Hand);
  // Clear empties the graphics log, so only the mouse-out's cursor change is recorded.
  e.g->Clear();
  e.g->OnMouseOut();
  EXPECT_EQ(e.g->GetMouseOver(), nullptr);
  EXPECT_EQ(e.g->GetMouseOverIdx(), -1);
  EXPECT_FALSE(b->GetMouseIsOver());
  // Leaving the editor logs exactly one cursor change, and the cursor is then the arrow.
  EXPECT_EQ(e.g->log, (std::vector<std::string>{"cursor 0"}));
  EXPECT_EQ(e.g->GetMouseCursor(), ECursor::Arrow);
}

TEST(Routing, EnablingTooltipsTurnsOnMouseOverTracking)
{
  OpenEditor e;
  e.g->EnableTooltips(true);
  EXPECT_TRUE(e.g->MouseOverEnabled());
}

// -------------------------------------------------------------------------------------
// Capture and gestures

TEST(Routing, DragGoesToTheCapturedControlWithBeginValuesEnd)
{
  OpenEditor e;
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* knob = e.Attach(new TestKnob(IRECT(100, 100, 150, 150), TestDelegate::kGain));

  // The mouse-down captures the knob, stores the down point and remembers kGain as the last
  // clicked parameter.
  e.g->OnMouseDown({Point(120, 120)});
  EXPECT_TRUE(e.g->ControlIsCaptured(knob));
  float x = 0.f;
  float y = 0.f;
  e.g->GetMouseDownPoint(x, y);
  EXPECT_FLOAT_EQ(x, 120.f);
  EXPECT_EQ(e.g->GetLastClickedParam(), TestDelegate::kGain);

  e.g->OnMouseDrag({Point(400, 20, IMouseMod(true), 0, -25)}); // far outside: still the knob's
  e.g->OnMouseDrag({Point(400, 20, IMouseMod(true), 0, 0)});   // no movement: not forwarded
  e.g->OnMouseDrag({Point(400, 20, IMouseMod(true), 0, -25)});
  e.g->OnMouseUp({Point(400, 20)});

  // Each drag of -25 on the 50-high knob at gearing 4 adds 0.125, starting from 0. The
  // zero-movement drag sends nothing.
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 0", "value 0", "value 0", "end 0"}));
  EXPECT_NEAR(knob->GetValue(), 0.25, 1e-12) << "two eighths of the range";
  EXPECT_FALSE(e.g->ControlIsCaptured());

  e.dlg.events.clear();
  e.g->OnMouseDrag({Point(120, 120, IMouseMod(true), 0, -25)});
  EXPECT_TRUE(e.dlg.events.empty()) << "nothing is captured after the mouse-up";
}

TEST(Routing, ControlWithSeveralParametersBeginsAndEndsEachInValueOrder)
{
  OpenEditor e;
  // The slots are bound to kMode (1), nothing, and kGain (0). Begin and end events follow slot
  // order and skip the unbound slot.
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 10, 10), {TestDelegate::kMode, -1, TestDelegate::kGain}));
  e.g->OnMouseDown({Point(5, 5)});
  e.g->OnMouseUp({Point(5, 5)});
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 1", "begin 0", "end 1", "end 0"}));
  // The control still receives its own mouse-up as its last hook.
  EXPECT_EQ(c->hooks.back(), "up");
}

TEST(Routing, RightClickOnAParameterControlOnlyReleasesTheCapture)
{
  OpenEditor e;
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* knob = e.Attach(new TestKnob(IRECT(100, 100, 150, 150), TestDelegate::kGain));
  knob->SetValueFromDelegate(0.5);

  // The arguments are left, then right: this is a right button without the left.
  const IMouseMod right(false, true);
  // On a bound control with no context items, a right-click only releases the capture and opens
  // nothing.
  e.g->OnMouseDown({Point(120, 120, right)});
  EXPECT_FALSE(e.g->ControlIsCaptured());
  EXPECT_FALSE(knob->IsMouseDown()) << "the knob's own mouse-down is not called";
  EXPECT_EQ(e.g->Count("popup"), 0);
  EXPECT_EQ(e.g->Count("textentry"), 0);

  // The drag and mouse-up that follow find nothing captured, so the value stays at 0.5.
  e.g->OnMouseDrag({Point(120, 60, right, 0, -60)});
  e.g->OnMouseUp({Point(120, 60, right)});
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  EXPECT_TRUE(e.dlg.events.empty()) << "no gesture and no value reach the host";
}

TEST(Routing, RightClickWithContextItemsOpensTheContextMenu)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  // Two items make the control offer a context menu, and the test graphics picks item 1.
  c->contextItems = {"Copy", "Paste"};
  e.g->menuChoice = 1;
  e.g->OnMouseDown({Point(10, 10, IMouseMod(false, true))});
  // The popup log names its item count, and the choice reaches the control's context hook, not its
  // mouse-down.
  EXPECT_EQ(e.g->Count("popup 2"), 1);
  EXPECT_EQ(c->hooks.back(), "context 1");
  EXPECT_EQ(c->CountHook("down"), 0);
  EXPECT_TRUE(e.dlg.events.empty());

  // An unbound control gets the right-click itself.
  auto* plain = e.Attach(new TestControl(IRECT(100, 0, 150, 50)));
  e.g->OnMouseDown({Point(110, 10, IMouseMod(false, true))});
  EXPECT_EQ(plain->hooks.back(), "down");
}

TEST(Routing, RightClickDuringADragClosesTheOpenGesture)
{
  OpenEditor e;
  e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  e.g->OnMouseDown({Point(10, 10)});
  e.g->OnMouseDrag({Point(10, 5, IMouseMod(true), 0, -5)});
  // Left and right are pressed together in the middle of the drag.
  e.g->OnMouseDown({Point(10, 5, IMouseMod(true, true))});
  e.g->OnMouseUp({Point(10, 5)});
  // The right-click ends the gesture, and the later mouse-up does not end it a second time.
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 0", "value 0", "end 0"}));
}

TEST(Routing, ASecondMouseDownWithoutMouseUpBeginsNoSecondGesture)
{
  OpenEditor e;
  e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  e.g->OnMouseDown({Point(10, 10)});
  // A second mouse-down without a mouse-up begins nothing new.
  e.g->OnMouseDown({Point(10, 10)});
  e.g->OnMouseUp({Point(10, 10)});
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 0", "end 0"}));
}

/** Opens a value menu on a plain left click. */
class MenuButton : public TestControl
{
public:
  using TestControl::TestControl;
  // The control opens its own menu on a left click, so the gesture begun by the mouse-down stays
  // open until the menu completes.
  void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->CreatePopupMenu(*this, menu, mRECT, 0); }
  void OnPopupMenuSelection(IPopupMenu* pMenu, int valIdx) override
  {
    // Nothing is set when no menu is passed.
    if (pMenu)
      SetValueFromUserInput(pMenu->GetChosenItemIdx() / 2.0, valIdx);
  }
  IPopupMenu menu;
};

TEST(Routing, GestureOfAControlThatOpensAMenuEndsWhenTheMenuCloses)
{
  OpenEditor e;
  auto* c = e.Attach(new MenuButton(IRECT(0, 0, 50, 50), TestDelegate::kMode));
  c->menu.AddItem("A");
  c->menu.AddItem("B");
  c->menu.AddItem("C");

  // asyncMenus keeps the menu open after CreatePopupMenu returns, until
  // SetControlValueAfterPopupMenu completes it.
  e.g->asyncMenus = true;
  e.g->OnMouseDown({Point(10, 10)});
  e.g->OnMouseUp({Point(10, 10)});
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 1"})) << "still open while the menu shows";

  c->menu.SetChosenItemIdx(2);
  e.g->SetControlValueAfterPopupMenu(&c->menu);
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 1", "value 1", "end 1"}));
  e.g->SetControlValueAfterPopupMenu(&c->menu);
  EXPECT_EQ(e.dlg.events.size(), 3u) << "a menu completes once";
}

// -------------------------------------------------------------------------------------
// Drag-resize

TEST(Routing, DragResizeInScaleModeScalesByThePointerMovement)
{
  OpenEditor e;
  auto* corner = e.Attach(new TestControl(IRECT(600, 200, 650, 250)));
  // The mouse-down at (640, 240) is the reference point the scale is computed from.
  e.g->OnMouseDown({Point(640, 240)});
  // This marks a drag-resize as running, so the drags that follow change the scale and do not
  // reach the control as drags.
  e.g->SetResizingInProcess(true);

  e.g->OnMouseDrag({Point(705, 265, IMouseMod(true), 65, 25)});
  EXPECT_NEAR(e.g->GetDrawScale(), 705.f / 640.f, 1e-6) << "the smaller of 705/640 and 265/240";
  EXPECT_TRUE(e.g->ControlIsCaptured(corner)) << "a drag-resize keeps the capture";
  EXPECT_EQ(corner->CountHook("drag 65 25"), 0) << "drags become scale changes, not control drags";

  // Dividing by the current scale places the pointer at twice the mouse-down point, and Shift
  // turns on free scaling.
  e.g->OnMouseDrag({Point(1280.f / e.g->GetDrawScale(), 480.f / e.g->GetDrawScale(), IMouseMod(true, false, true), 1, 1)});
  EXPECT_NEAR(e.g->GetDrawScale(), 2.f, 1e-5) << "twice the mouse-down point doubles the scale";
  EXPECT_TRUE(e.g->GetFreeScaling()) << "Shift was held";

  // The scale is capped at 4.
  e.g->OnMouseDrag({Point(5000, 5000, IMouseMod(true), 1, 1)});
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 4.f);

  corner->hooks.clear();
  // The mouse-up ends both the resize and free scaling.
  e.g->OnMouseUp({Point(5000, 5000)});
  EXPECT_FALSE(e.g->GetResizingInProcess());
  EXPECT_FALSE(e.g->GetFreeScaling());
  EXPECT_EQ(corner->CountHook("rescale"), 1) << "the end of a scale drag rescales every control";
}

TEST(Routing, DragResizeInSizeModeChangesTheSize)
{
  OpenEditor e;
  e.g->SetResizerMode(EUIResizerMode::Size);
  e.g->SetResizingInProcess(true);
  // Size mode truncates 700.5 by 300.9 to 700 by 300 and keeps scale 1.
  e.g->OnMouseDrag({Point(700.5f, 300.9f, IMouseMod(true), 1, 1)});
  EXPECT_EQ(e.g->Width(), 700);
  EXPECT_EQ(e.g->Height(), 300);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 1.f);
}

/** Stores a snap scale on mouse-up, as the corner control does. */
class SnappingCorner : public TestControl
{
public:
  using TestControl::TestControl;
  void OnMouseDown(float, float, const IMouseMod&) override
  {
    hooks.push_back("down");
    // The drag-resize starts from the control's own mouse-down.
    GetUI()->SetResizingInProcess(true);
  }
  void OnMouseUp(float, float, const IMouseMod&) override
  {
    // to_string prints six decimals; only the first four characters, such as 1.63, are kept.
    hooks.push_back("up at " + std::to_string(GetUI()->GetDrawScale()).substr(0, 4));
    // This asks for scale 1.5 once the mouse-up has been handled.
    GetUI()->SetPendingSnapScale(1.5f);
  }
  void OnRescale() override
  {
    if (GetUI())
      hooks.push_back("rescale at " + std::to_string(GetUI()->GetDrawScale()).substr(0, 4));
  }
};

TEST(Routing, PendingSnapScaleIsAppliedOnceAfterTheMouseUp)
{
  OpenEditor e;
  auto* corner = e.Attach(new SnappingCorner(IRECT(600, 200, 650, 250)));
  corner->hooks.clear();
  e.g->OnMouseDown({Point(640, 240)});
  // Dragging to 640 * 1.63 by 240 * 1.63 from the down point gives scale 1.63.
  e.g->OnMouseDrag({Point(640 * 1.63f, 240 * 1.63f, IMouseMod(true), 1, 1)});
  ASSERT_NEAR(e.g->GetDrawScale(), 1.63f, 1e-4);
  e.dlg.resizes.clear();
  corner->hooks.clear();

  e.g->OnMouseUp({Point(1000, 380)});
  // The snap scale replaces 1.63 and is then cleared. Its one resize is 650 * 1.5 = 975 wide.
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 1.5f);
  EXPECT_FLOAT_EQ(e.g->GetPendingSnapScale(), 0.f);
  EXPECT_FALSE(e.g->GetResizingInProcess());
  ASSERT_EQ(e.dlg.resizes.size(), 1u) << "exactly one further resize";
  EXPECT_EQ(e.dlg.resizes[0].w, 975);
  ASSERT_GE(corner->hooks.size(), 2u);
  EXPECT_EQ(corner->hooks[0], "up at 1.63") << "the captured control's mouse-up comes first";
  EXPECT_EQ(corner->hooks.back(), "rescale at 1.50");
}

// -------------------------------------------------------------------------------------
// Double-click, wheel, keys, drops

TEST(Routing, DoubleClickGoesToTheControlOrBecomesAClick)
{
  OpenEditor e;
  auto* plain = e.Attach(new TestControl(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  auto* single = e.Attach(new TestControl(IRECT(100, 0, 150, 50), TestDelegate::kMode));
  single->SetMouseDblAsSingleClick(true);

  // An ordinary bound control takes the double-click itself, which restores its default and sends
  // it.
  EXPECT_TRUE(e.g->OnMouseDblClick(10, 10, IMouseMod(true)));
  EXPECT_EQ(plain->CountHook("dblclick"), 1);
  EXPECT_FALSE(e.g->ControlIsCaptured());
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"value 0"})) << "the default is sent, without a gesture";

  e.dlg.events.clear();
  // With SetMouseDblAsSingleClick the double-click becomes a mouse-down, so a gesture begins, and
  // the mouse-up ends it.
  EXPECT_TRUE(e.g->OnMouseDblClick(110, 10, IMouseMod(true)));
  EXPECT_EQ(single->CountHook("down"), 1);
  EXPECT_EQ(single->CountHook("dblclick"), 0);
  e.g->OnMouseUp({Point(110, 10)});
  EXPECT_EQ(e.dlg.events, (std::vector<std::string>{"begin 1", "end 1"}));

  // No control lies at (400, 200), so the double-click goes unhandled.
  EXPECT_FALSE(e.g->OnMouseDblClick(400, 200, IMouseMod(true)));
}

TEST(Routing, WheelGoesToTheControlUnderThePointer)
{
  OpenEditor e;
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 50, 50)));
  EXPECT_TRUE(e.g->OnMouseWheel(10, 10, IMouseMod(), 3.f));
  EXPECT_EQ(c->hooks.back(), "wheel 3");
  // No control lies at (100, 100) to take the wheel.
  EXPECT_FALSE(e.g->OnMouseWheel(100, 100, IMouseMod(), 3.f));
}

TEST(Routing, UnhandledKeysFallToTheKeyHandler)
{
  OpenEditor e;
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* c = e.Attach(new TestControl(IRECT(0, 0, 50, 50)));
  std::vector<std::string> handled;
  // The key handler records every key it is offered and claims only key code 27.
  e.g->SetKeyHandlerFunc([&](const IKeyPress& key, bool isUp) {
    handled.push_back(std::string(key.utf8) + (isUp ? " up" : " down"));
    return key.VK == 27;
  });
  // The control under (10, 10) sees the key, yet OnKeyDown returns false. The handler is then
  // offered the key and declines it.
  EXPECT_FALSE(e.g->OnKeyDown(10, 10, IKeyPress("a", 65)));
  EXPECT_EQ(c->hooks.back(), "key a");
  // At (200, 200) only the background lies, and there the handler claims key code 27.
  EXPECT_TRUE(e.g->OnKeyUp(200, 200, IKeyPress("", 27)));
  EXPECT_EQ(handled, (std::vector<std::string>{"a down", " up"}));
}

TEST(Routing, DropsPreferAVisibleDropTarget)
{
  OpenEditor e;
  auto* target = e.Attach(new TestControl(IRECT(0, 0, 100, 100)));
  // The drop target lies under the later, plain control at the same place.
  target->dropTarget = true;
  auto* top = e.Attach(new TestControl(IRECT(0, 0, 100, 100)));
  e.g->OnDrop("a.wav", 10, 10);
  EXPECT_EQ(target->hooks.back(), "drop a.wav");
  // With several files, the target's last hook names the first file.
  e.g->OnDropMultiple({"b.wav", "c.wav"}, 10, 10);
  EXPECT_EQ(target->hooks.back(), "drop b.wav");

  // Once hidden, the target is passed over and the top control takes the drop.
  target->Hide(true);
  e.g->OnDrop("d.wav", 10, 10);
  EXPECT_EQ(top->hooks.back(), "drop d.wav");
}

// -------------------------------------------------------------------------------------
// The whole road from a mouse drag to the host

/** An API base that records what it would tell the host. */
class GesturePlugin : public iplug::IPlugAPIBase
{
public:
  static iplug::Config MakeConfig()
  {
    // The config gives one parameter, a 650 by 250 editor, width limits of 216 to 1950 and height
    // limits of 83 to 750.
    iplug::Config c;
    c.nParams = 1;
    c.plugHasUI = true;
    c.plugWidth = 650;
    c.plugHeight = 250;
    c.plugMinWidth = 216;
    c.plugMaxWidth = 1950;
    c.plugMinHeight = 83;
    c.plugMaxHeight = 750;
    return c;
  }

  GesturePlugin() : IPlugAPIBase(MakeConfig(), iplug::kAPICLAP)
  {
    // Threshold runs from -60 to 0 dB with a default of -60, so normalized 0.25 is -45 dB.
    GetParam(0)->InitDouble("Threshold", -60., -60., 0., 0.1, "dB");
    SetMakeGraphicsFunc([this] { return new RecordingGraphics(*this, 650, 250); });
    // The layout adds a background and a 60-pixel knob at (100, 100), bound to parameter 0.
    SetLayoutFunc([this](IGraphics* g) {
      g->AttachControl(new TestControl(IRECT(0, 0, 650, 250)));
      knob = static_cast<TestKnob*>(g->AttachControl(new TestKnob(IRECT(100, 100, 160, 160), 0)));
    });
  }

  void BeginInformHostOfParamChange(int idx) override { toHost.push_back("begin " + std::to_string(idx)); }
  void InformHostOfParamChange(int idx, double normalized) override
  {
    // to_string writes six decimals; five characters, such as 0.125, are kept.
    toHost.push_back("value " + std::to_string(idx) + " " + std::to_string(normalized).substr(0, 5));
  }
  void EndInformHostOfParamChange(int idx) override { toHost.push_back("end " + std::to_string(idx)); }
  void OnParamChange(int idx, iplug::EParamSource source, int) override
  {
    // Only changes that come from the UI are counted.
    if (source == iplug::kUI)
      changes.push_back(idx);
  }

  /** A host parameter event, as the audio thread queues it for the editor. */
  void HostSetsValue(double normalized) { SendParameterValueFromAPI(0, normalized, true); }
  /** One tick of the main-thread timer, which delivers the queue to the editor. */
  void Idle()
  {
    // This timer's Stop does nothing; it exists only so that OnTimer can be called.
    struct Tick : iplug::Timer
    {
      void Stop() override {}
    } tick;
    OnTimer(tick);
  }

  std::vector<std::string> toHost;
  std::vector<int> changes;
  TestKnob* knob = nullptr;
};

TEST(Routing, HostReceivesBeginValuesEndForAKnobDragThroughTheAPIBase)
{
  GesturePlugin plugin;
  ASSERT_NE(plugin.OpenWindow(nullptr), nullptr);
  auto* g = static_cast<RecordingGraphics*>(plugin.GetUI());

  g->OnMouseDown({Point(130, 130)});
  g->OnMouseDrag({Point(130, 100, IMouseMod(true), 0, -30)});  // half the height at gearing 4
  g->OnMouseDrag({Point(130, 70, IMouseMod(true), 0, -30)});
  g->OnMouseUp({Point(130, 70)});

  // Each 30-pixel drag on the 60-high knob at gearing 4 adds 30 / 240 = 0.125, and both values are
  // sent between one begin and one end.
  EXPECT_EQ(plugin.toHost, (std::vector<std::string>{"begin 0", "value 0 0.125", "value 0 0.250", "end 0"}));
  // The plug-in hears of one UI change for each drag value.
  EXPECT_EQ(plugin.changes, (std::vector<int>{0, 0}));
  EXPECT_NEAR(plugin.GetParam(0)->Value(), -45.0, 1e-9);
}

TEST(Routing, HostValueArrivingDuringADragLeavesTheKnobInTheUsersHand)
{
  GesturePlugin plugin;
  plugin.OpenWindow(nullptr);
  auto* g = static_cast<RecordingGraphics*>(plugin.GetUI());

  g->OnMouseDown({Point(130, 130)});
  // The drag adds 60 / 240 = 0.25.
  g->OnMouseDrag({Point(130, 100, IMouseMod(true), 0, -60)});
  ASSERT_NEAR(plugin.knob->GetValue(), 0.25, 1e-12);

  // The host's value travels through the processor-to-editor queue and the idle timer.
  plugin.HostSetsValue(0.9);
  // The idle tick delivers the queued value, but the captured knob ignores it.
  plugin.Idle();
  EXPECT_NEAR(plugin.knob->GetValue(), 0.25, 1e-12);

  // Another 0.25 is added to the user's 0.25, not to the host's 0.9.
  g->OnMouseDrag({Point(130, 70, IMouseMod(true), 0, -60)});
  EXPECT_NEAR(plugin.knob->GetValue(), 0.5, 1e-12) << "the drag goes on from the user's value";
  g->OnMouseUp({Point(130, 70)});

  // Once the knob is released, the next queued host value shows on it.
  plugin.HostSetsValue(0.9);
  plugin.Idle();
  EXPECT_NEAR(plugin.knob->GetValue(), 0.9, 1e-9) << "after the drag the host's values show again";
}

} // namespace
