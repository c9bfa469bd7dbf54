// Input through the X server (XTEST) reaching the editor's controls: clicks, double and
// triple clicks, modifiers, the wheel, drags, hover and leaving, keys (and keys passed on
// to the host), the hidden and locked pointer, the corner drag-resize, and the popup
// menu and text field.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "ViewFixtures.h"
#include "X11TestSupport.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace kestrel::test;
using namespace iplug::igraphics;

namespace
{

void* Handle(Window w)
{
  return reinterpret_cast<void*>(static_cast<uintptr_t>(w));
}

class ViewInput : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(test);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(test.Get(), &event, &error, &major, &minor));
    top = test.MakeTopLevel(1400, 600);
    XSelectInput(test.Get(), top, KeyPressMask | KeyReleaseMask);
    ResetTestXErrors();
    dlg.layout = [this](IGraphics* g) {
      g->EnableMouseOver(true);
      knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(100, 50, 180, 130), COLOR_RED)));
      bound = static_cast<RecorderControl*>(
          g->AttachControl(new RecorderControl(IRECT(300, 50, 380, 130), COLOR_GREEN, ViewDelegate::kGain)));
    };
    ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  }
  void TearDown() override
  {
    // Leave no button held for the next test, even after a failed assertion.
    XQueryPointer(test.Get(), top, &mRoot, &mChild, &mX, &mY, &mX, &mY, &mMask);
    if (mMask & Button1Mask)
      Button(1, false);
    dlg.CloseWindow();
    XSync(test.Get(), False);
    EXPECT_EQ(TestXErrors(), 0);
  }

  void Move(int x, int y)
  {
    XTestFakeMotionEvent(test.Get(), -1, x, y, CurrentTime);
    XSync(test.Get(), False);
  }
  void Button(unsigned int button, bool press)
  {
    XTestFakeButtonEvent(test.Get(), button, press ? True : False, CurrentTime);
    XSync(test.Get(), False);
  }
  void Click(unsigned int button = 1)
  {
    Button(button, true);
    Button(button, false);
  }
  void Key(KeySym keysym, bool press)
  {
    XTestFakeKeyEvent(test.Get(), XKeysymToKeycode(test.Get(), keysym), press ? True : False, CurrentTime);
    XSync(test.Get(), False);
  }
  void Type(KeySym keysym)
  {
    Key(keysym, true);
    Key(keysym, false);
  }
  /** Lets the view handle everything sent so far. */
  void Settle()
  {
    XSync(test.Get(), False);
    for (int i = 0; i < 5; ++i)
    {
      dlg.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool Until(const std::function<bool()>& pred) { return dlg.PumpUntil(pred); }
  /** Waits past the double-click time, so the next click starts a new series. */
  void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(450)); }

  TestDisplay test;
  Window top = 0;
  ViewDelegate dlg;
  Window mRoot = 0, mChild = 0;
  int mX = 0, mY = 0;
  unsigned int mMask = 0;
  RecorderControl* knob = nullptr;
  RecorderControl* bound = nullptr;
};

TEST_F(ViewInput, ClicksInEditorUnitsAndEveryOtherClickIsADoubleClick)
{
  dlg.View()->Resize(650, 250, 2.f);
  Settle();
  Move(280, 180); // (140, 90) in editor units
  Click();
  Click();
  Click();
  // The double-click releases the capture, so its button-up reaches no control.
  ASSERT_TRUE(Until([&] { return knob->Count("up") == 2; }));
  ASSERT_EQ(knob->events.size(), 5u);
  const char* expected[] = {"down", "up", "dbl", "down", "up"};
  for (size_t i = 0; i < 5; ++i)
  {
    EXPECT_EQ(knob->events[i].what, expected[i]) << i;
    EXPECT_FLOAT_EQ(knob->events[i].x, 140.f);
    EXPECT_FLOAT_EQ(knob->events[i].y, 90.f);
    EXPECT_TRUE(knob->events[i].mod.L);
    EXPECT_FALSE(knob->events[i].mod.R);
  }

  // Farther than 4 pixels from the last click: a new series.
  Move(290, 180);
  Click();
  ASSERT_TRUE(Until([&] { return knob->Count("up") == 3; }));
  EXPECT_EQ(knob->Count("down"), 3);
  EXPECT_EQ(knob->Count("dbl"), 1);
}

TEST_F(ViewInput, ModifiersRightClickAndControlClick)
{
  struct Case
  {
    KeySym key;
    unsigned int button;
    bool L, R, S, C, A;
  };
  const Case cases[] = {
      {NoSymbol, 3, false, true, false, false, false},
      {XK_Control_L, 1, true, false, false, true, false},
      {XK_Shift_L, 1, true, false, true, false, false},
      {XK_Alt_L, 1, true, false, false, false, true},
  };
  int x = 110;
  for (const Case& c : cases)
  {
    knob->events.clear();
    Move(x, 80);
    x += 12; // never a double-click
    if (c.key != NoSymbol)
      Key(c.key, true);
    Click(c.button);
    if (c.key != NoSymbol)
      Key(c.key, false);
    ASSERT_TRUE(Until([&] { return knob->Count("up") == 1; }));
    const IMouseMod& m = knob->events.front().mod;
    SCOPED_TRACE(testing::Message() << "button " << c.button << " key " << c.key);
    EXPECT_EQ(knob->events.front().what, "down");
    EXPECT_EQ(m.L, c.L);
    EXPECT_EQ(m.R, c.R);
    EXPECT_EQ(m.S, c.S);
    EXPECT_EQ(m.C, c.C);
    EXPECT_EQ(m.A, c.A);
  }
}

TEST_F(ViewInput, WheelUpAndDownSidewaysIgnored)
{
  Move(120, 80);
  Click(4);
  Click(5);
  Click(6);
  Click(7);
  ASSERT_TRUE(Until([&] { return knob->Count("wheel") == 2; }));
  Settle();
  ASSERT_EQ(knob->Count("wheel"), 2);
  EXPECT_FLOAT_EQ(knob->events[0].dX, 1.f); // the delta is logged in dX
  EXPECT_FLOAT_EQ(knob->events[1].dX, -1.f);
  EXPECT_EQ(knob->Count("down"), 0);
}

TEST_F(ViewInput, DragsDeltasHoverAndLeavingDuringADrag)
{
  Move(120, 80);
  ASSERT_TRUE(Until([&] { return knob->overs > 0; }));

  Button(1, true);
  Move(130, 85);
  Move(140, 95);
  ASSERT_TRUE(Until([&] { return knob->dragX == 20.f && knob->dragY == 15.f; }));

  // Out of the view while the button is held: no mouse-out until the release.
  Move(1350, 580);
  ASSERT_TRUE(Until([&] { return knob->dragX == 1230.f; }));
  Settle();
  EXPECT_EQ(knob->outs, 0);
  Button(1, false);
  ASSERT_TRUE(Until([&] { return knob->Count("up") == 1 && knob->outs > 0; }));
  EXPECT_EQ(knob->events.back().what, "up");
}

TEST_F(ViewInput, LeavingTheViewStoresTheArrowForTheNextEntry)
{
  // A control that set a cursor while hovered and left it so (as a control may).
  Move(120, 80);
  ASSERT_TRUE(Until([&] { return knob->overs > 0; }));
  dlg.View()->SetMouseCursor(ECursor::Hand);

  Move(1350, 580); // out of the view, still in the host's window
  ASSERT_TRUE(Until([&] { return knob->outs > 0; }));
  EXPECT_EQ(dlg.View()->GetMouseCursor(), ECursor::Arrow);
  Move(50, 200); // back in, over no control: the stored kind is shown again
  Settle();
  EXPECT_EQ(dlg.View()->GetMouseCursor(), ECursor::Arrow);
}

TEST_F(ViewInput, KeysReachTheControlUnderThePointerOrTheHost)
{
  Move(120, 80);
  Click(); // the view takes the keyboard focus
  Type(XK_a);
  Type(XK_F5);
  ASSERT_TRUE(Until([&] { return knob->keys.size() == 2; }));
  EXPECT_EQ(knob->keys[0].VK, 65);
  EXPECT_STREQ(knob->keys[0].utf8, "a");
  EXPECT_EQ(knob->keys[1].VK, 116);

  // Taken keys reach the host's window neither pressed nor released.
  Settle();
  XSync(test.Get(), False);
  int reached = 0;
  while (XPending(test.Get()))
  {
    XEvent e;
    XNextEvent(test.Get(), &e);
    reached += (e.type == KeyPress || e.type == KeyRelease) && e.xkey.send_event ? 1 : 0;
  }
  EXPECT_EQ(reached, 0);

  // A key nobody in the editor takes goes on to the host's window, press and release.
  knob->handlesKeys = false;
  Type(XK_space);
  ASSERT_TRUE(Until([&] { return knob->keys.size() == 3; }));
  XEvent forwarded;
  ASSERT_TRUE(WaitUntil([&] { return XCheckTypedWindowEvent(test.Get(), top, KeyPress, &forwarded) == True; },
                        [&] { dlg.Pump(); }));
  EXPECT_TRUE(forwarded.xkey.send_event);
  EXPECT_EQ(XLookupKeysym(&forwarded.xkey, 0), static_cast<KeySym>(XK_space));
  ASSERT_TRUE(WaitUntil([&] { return XCheckTypedWindowEvent(test.Get(), top, KeyRelease, &forwarded) == True; },
                        [&] { dlg.Pump(); }));
  EXPECT_TRUE(forwarded.xkey.send_event);
}

TEST_F(ViewInput, HiddenLockedPointerDragsOnPastTheScreenEdge)
{
  knob->onDown = [](RecorderControl& c, float, float, const IMouseMod&) { c.GetUI()->HideMouseCursor(true, true); };
  Move(140, 90);
  Button(1, true);
  ASSERT_TRUE(Until([&] { return dlg.View()->IsCursorHidden(); }));
  EXPECT_TRUE(dlg.View()->IsCursorLocked());

  // Ten pushes to the bottom edge of the screen: each counts in full, and the pointer
  // goes back to where the drag began every time.
  Window root, child;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  auto pointerBack = [&] {
    XQueryPointer(test.Get(), top, &root, &child, &rx, &ry, &wx, &wy, &mask);
    return rx == 140 && ry == 90;
  };
  for (int i = 1; i <= 10; ++i)
  {
    Move(140, 1199);
    ASSERT_TRUE(Until([&] { return knob->dragY == 1109.f * static_cast<float>(i); })) << "push " << i << " " << knob->dragY;
    ASSERT_TRUE(Until(pointerBack)) << "push " << i;
  }
  EXPECT_FLOAT_EQ(knob->dragX, 0.f);

  Button(1, false);
  ASSERT_TRUE(Until([&] { return knob->Count("up") == 1; }));
  EXPECT_FALSE(dlg.View()->IsCursorHidden());
  // Unlocked again: the pointer moves freely.
  Move(200, 100);
  Settle();
  XQueryPointer(test.Get(), top, &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(rx, 200);
}

TEST_F(ViewInput, CornerDragResizeFollowsTheScreenAndDoesNotJump)
{
  knob->onDown = [](RecorderControl& c, float, float, const IMouseMod&) { c.GetUI()->SetResizingInProcess(true); };
  // The knob covers (640, 240), where the drag starts.
  knob->SetTargetAndDrawRECTs(IRECT(600, 200, 650, 250));
  Move(640, 240);
  Button(1, true);
  Move(705, 265);
  const float first = std::min(705.f / 640.f, 265.f / 240.f);
  ASSERT_TRUE(Until([&] { return std::abs(dlg.View()->GetDrawScale() - first) < 1e-4f; })) << dlg.View()->GetDrawScale();
  Move(770, 290);
  const float second = std::min(770.f / 640.f, 290.f / 240.f);
  ASSERT_TRUE(Until([&] { return std::abs(dlg.View()->GetDrawScale() - second) < 1e-4f; })) << dlg.View()->GetDrawScale();
  Button(1, false);
  ASSERT_TRUE(Until([&] { return !dlg.View()->GetResizingInProcess(); }));

  // The window followed.
  Window root;
  int x, y;
  unsigned int w = 0, h = 0, border, depth;
  EXPECT_TRUE(Until([&] {
    XGetGeometry(test.Get(), dlg.View()->GetWindowId(), &root, &x, &y, &w, &h, &border, &depth);
    return static_cast<int>(w) == static_cast<int>(650 * second);
  }));
  EXPECT_EQ(static_cast<int>(h), static_cast<int>(250 * second));
}

TEST_F(ViewInput, PopupMenuChoosesRefusesDisabledItemsAndCancels)
{
  IPopupMenu menu("Test");
  menu.AddItem("Alpha");
  menu.AddItem("Beta", -1, IPopupMenu::Item::kDisabled);
  menu.AddItem("Gamma", -1, IPopupMenu::Item::kChecked);
  auto sub = std::make_unique<IPopupMenu>();
  sub->AddItem("Sub1");
  sub->AddItem("Sub2");
  IPopupMenu* subMenu = sub.get();
  menu.AddItem("More")->SetSubmenu(std::move(sub));
  knob->onDown = [&](RecorderControl& c, float, float, const IMouseMod&) {
    menu.SetChosenItemIdx(-1);
    c.GetUI()->CreatePopupMenu(c, menu, c.GetRECT());
  };

  auto open = [&](int x) {
    Pause();
    Move(x, 80);
    Click();
    EXPECT_TRUE(Until([&] { return dlg.View()->GetPopupMenuWindow() != 0; }));
    Settle();
  };
  auto rowPoint = [&](int row, int& x, int& y) {
    Window root, child;
    XSync(test.Get(), False);
    XTranslateCoordinates(test.Get(), dlg.View()->GetPopupMenuWindow(), DefaultRootWindow(test.Get()), 0, 0, &x, &y,
                          &child);
    (void)root;
    x += 30;
    y += 1 + 22 * row + 11;
  };
  int x = 0, y = 0;

  // The menu opens below the control and a click on "Gamma" chooses it.
  open(120);
  rowPoint(2, x, y);
  EXPECT_GE(y, 130);
  Move(x, y);
  Click();
  ASSERT_TRUE(Until([&] { return knob->menuResults.size() == 1; }));
  EXPECT_EQ(knob->menuResults[0], 2);
  EXPECT_EQ(knob->menuChosen[0], &menu);
  EXPECT_EQ(dlg.View()->GetPopupMenuWindow(), 0u);

  // A disabled item keeps the menu open; Escape closes it with nothing chosen.
  open(122);
  rowPoint(1, x, y);
  Move(x, y);
  Click();
  Settle();
  EXPECT_NE(dlg.View()->GetPopupMenuWindow(), 0u);
  Type(XK_Escape);
  ASSERT_TRUE(Until([&] { return knob->menuResults.size() == 2; }));
  EXPECT_EQ(knob->menuResults[1], -1);

  // A click outside closes it with nothing chosen.
  open(124);
  Move(1000, 500);
  Click();
  ASSERT_TRUE(Until([&] { return knob->menuResults.size() == 3; }));
  EXPECT_EQ(knob->menuResults[2], -1);

  // A submenu's items are listed under their item; choosing one reports the submenu.
  open(126);
  rowPoint(5, x, y);
  Move(x, y);
  Click();
  ASSERT_TRUE(Until([&] { return knob->menuResults.size() == 4; }));
  EXPECT_EQ(knob->menuChosen[3], subMenu);
  EXPECT_EQ(knob->menuResults[3], 1);
}

TEST_F(ViewInput, TextFieldCommitsOnReturnCancelsOnEscapeAndFiltersParameterText)
{
  // A free text field for the knob: the initial text is selected, typing replaces it.
  knob->onDown = [](RecorderControl& c, float, float, const IMouseMod&) {
    c.GetUI()->CreateTextEntry(c, IText(14.f), IRECT(100, 50, 180, 80), "12");
  };
  Move(120, 80);
  Click();
  ASSERT_TRUE(Until([&] { return dlg.View()->GetTextEntryWindow() != 0; }));
  Settle();
  Type(XK_3);
  Type(XK_period);
  Type(XK_5);
  Type(XK_Return);
  ASSERT_TRUE(Until([&] { return knob->texts.size() == 1; }));
  EXPECT_EQ(knob->texts[0], "3.5");
  EXPECT_EQ(dlg.View()->GetTextEntryWindow(), 0u);
  EXPECT_EQ(dlg.View()->GetControlInTextEntry(), nullptr);

  // Escape: nothing is applied and no control stays in text entry.
  Pause();
  Move(122, 80);
  Click();
  ASSERT_TRUE(Until([&] { return dlg.View()->GetTextEntryWindow() != 0; }));
  Settle();
  Type(XK_9);
  Type(XK_Escape);
  ASSERT_TRUE(Until([&] { return dlg.View()->GetTextEntryWindow() == 0; }));
  EXPECT_EQ(knob->texts.size(), 1u);
  EXPECT_EQ(dlg.View()->GetControlInTextEntry(), nullptr);

  // A value prompt for the gain: letters are refused, the number is set, clamped.
  bound->onDown = [](RecorderControl& c, float, float, const IMouseMod&) {
    c.GetUI()->PromptUserInput(c, c.GetRECT(), 0);
  };
  Pause();
  Move(320, 80);
  Click();
  ASSERT_TRUE(Until([&] { return dlg.View()->GetTextEntryWindow() != 0; }));
  Settle();
  Type(XK_x);
  Type(XK_1);
  Type(XK_5);
  // A click elsewhere in the view ends the entry with what was typed.
  Pause();
  Move(500, 200);
  Click();
  ASSERT_TRUE(Until([&] { return dlg.View()->GetTextEntryWindow() == 0; }));
  EXPECT_DOUBLE_EQ(dlg.GetParam(ViewDelegate::kGain)->Value(), 15.0);
}

} // namespace
