// The X11 view's input rules that need no server: key table, cursor table, modifier
// flags, click counting, drag-resize position and the locked-pointer deltas.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "X11Cursors.h"
#include "X11Input.h"
#include "X11Keys.h"
#include "X11Settings.h"

#include <X11/X.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

using namespace iplug::igraphics;

namespace
{

TEST(X11Keys, VirtualKeyTable)
{
  struct Case
  {
    unsigned long keysym;
    int vk;
  };
  const Case cases[] = {
      {XK_BackSpace, 8},   {XK_Tab, 9},        {XK_ISO_Left_Tab, 9}, {XK_Linefeed, 10},
      {XK_Return, 13},     {XK_Escape, 27},    {XK_space, 32},       {XK_Prior, 33},
      {XK_Next, 34},       {XK_End, 35},       {XK_Home, 36},        {XK_Left, 37},
      {XK_Up, 38},         {XK_Right, 39},     {XK_Down, 40},        {XK_Insert, 45},
      {XK_Delete, 46},     {XK_0, 48},         {XK_9, 57},           {XK_a, 65},
      {XK_A, 65},          {XK_z, 90},         {XK_Z, 90},           {XK_KP_0, 96},
      {XK_KP_9, 105},      {XK_KP_Multiply, 106}, {XK_KP_Add, 107},  {XK_KP_Equal, 108},
      {XK_KP_Subtract, 109}, {XK_KP_Decimal, 110}, {XK_KP_Divide, 111}, {XK_F1, 112},
      {XK_F12, 123},       {XK_F24, 135},      {XK_Clear, 144},      {XK_KP_Enter, 32781},
      // Keypad navigation (NumLock off) reports the navigation key.
      {XK_KP_Home, 36},    {XK_KP_Left, 37},   {XK_KP_Delete, 46},
      // Outside the table.
      {XK_semicolon, 0},   {XK_adiaeresis, 0}, {XK_Shift_L, 0},      {XK_Control_L, 0},
      {XK_EuroSign, 0},    {0x10003b1 /* Greek alpha as Unicode keysym */, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyFromKeySym(c.keysym), c.vk) << "keysym 0x" << std::hex << c.keysym;
}

TEST(X11Keys, KeyPressTextAndFlags)
{
  struct Case
  {
    unsigned long keysym;
    unsigned int state;
    int vk;
    const char* text;
    bool s, c, a;
  };
  const Case cases[] = {
      {XK_a, 0, 65, "a", false, false, false},
      {XK_A, ShiftMask, 65, "A", true, false, false},
      {XK_a, ControlMask, 65, "a", false, true, false},
      {XK_a, Mod1Mask, 65, "a", false, false, true},
      {XK_7, ShiftMask | ControlMask | Mod1Mask, 55, "7", true, true, true},
      {XK_KP_5, 0, 101, "5", false, false, false},
      {XK_KP_Add, 0, 107, "+", false, false, false},
      {XK_Return, 0, 13, "", false, false, false},
      {XK_F5, ShiftMask, 116, "", true, false, false},
      // Outside the table: VK 0, Shift cleared, the character as UTF-8 text.
      {XK_colon, ShiftMask, 0, ":", false, false, false},
      {XK_adiaeresis, 0, 0, "\xc3\xa4", false, false, false},
      {XK_EuroSign, Mod1Mask, 0, "\xe2\x82\xac", false, false, true},
      {0x0101f600 /* emoji, four bytes */, 0, 0, "\xf0\x9f\x98\x80", false, false, false},
      {XK_Shift_L, ShiftMask, 0, "", false, false, false},
  };
  for (const Case& c : cases)
  {
    const IKeyPress key = MakeKeyPress(c.keysym, c.state);
    SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << c.keysym);
    EXPECT_EQ(key.VK, c.vk);
    EXPECT_STREQ(key.utf8, c.text);
    EXPECT_EQ(key.S, c.s);
    EXPECT_EQ(key.C, c.c);
    EXPECT_EQ(key.A, c.a);
  }
}

TEST(X11Keys, UnicodeKeysymsOutsideTheCharacterRangeTypeNothing)
{
  EXPECT_EQ(CharacterFromKeySym(0x0100d800), 0u); // a surrogate
  EXPECT_EQ(CharacterFromKeySym(0x01110000), 0u); // past U+10FFFF
  EXPECT_EQ(CharacterFromKeySym(0x01000007), 0u); // a control character
  char out[5];
  EXPECT_EQ(EncodeUTF8(0x110000, out), 0);
  EXPECT_STREQ(out, "");
}

TEST(X11Cursors, EveryKindHasItsShape)
{
  const unsigned int expected[kNumCursorKinds] = {
      XC_left_ptr,           XC_xterm,          XC_watch,             XC_crosshair,
      XC_sb_up_arrow,        XC_bottom_right_corner, XC_bottom_left_corner, XC_sb_h_double_arrow,
      XC_sb_v_double_arrow,  XC_fleur,          XC_X_cursor,          XC_hand2,
      XC_watch,              XC_question_arrow,
  };
  for (int k = 0; k < kNumCursorKinds; ++k)
    EXPECT_EQ(FontCursorShape(static_cast<ECursor>(k)), expected[k]) << "kind " << k;
  EXPECT_EQ(FontCursorShape(static_cast<ECursor>(14)), XC_left_ptr);
  EXPECT_EQ(FontCursorShape(static_cast<ECursor>(-1)), XC_left_ptr);
}

TEST(X11Input, ModifierFlags)
{
  struct Case
  {
    EMouseButton button;
    unsigned int state;
    bool L, R, S, C, A;
  };
  const Case cases[] = {
      {EMouseButton::Left, 0, true, false, false, false, false},
      {EMouseButton::Left, ShiftMask, true, false, true, false, false},
      // Control + left click is a left click with Control (the fine drag), never a right
      // click; neither is Super (Mod4).
      {EMouseButton::Left, ControlMask, true, false, false, true, false},
      {EMouseButton::Left, Mod4Mask, true, false, false, false, false},
      {EMouseButton::Left, Mod1Mask, true, false, false, false, true},
      {EMouseButton::Right, 0, false, true, false, false, false},
      {EMouseButton::Right, ShiftMask | Mod1Mask, false, true, true, false, true},
      {EMouseButton::NoButton, ControlMask, true, false, false, true, false},
      // Buttons held and other modifiers (Caps Lock, NumLock) are not keys.
      {EMouseButton::Left, Button1Mask | LockMask | Mod2Mask, true, false, false, false, false},
  };
  for (const Case& c : cases)
  {
    const IMouseMod m = MakeMouseMod(c.button, c.state);
    SCOPED_TRACE(testing::Message() << "button " << static_cast<int>(c.button) << " state " << c.state);
    EXPECT_EQ(m.L, c.L);
    EXPECT_EQ(m.R, c.R);
    EXPECT_EQ(m.S, c.S);
    EXPECT_EQ(m.C, c.C);
    EXPECT_EQ(m.A, c.A);
  }
  EXPECT_EQ(DragButton(Button1Mask | Button3Mask), EMouseButton::Left);
  EXPECT_EQ(DragButton(Button3Mask), EMouseButton::Right);
  EXPECT_EQ(DragButton(Button2Mask | ShiftMask), EMouseButton::NoButton);
}

TEST(X11Input, ClickCountingByTimeAndDistance)
{
  struct Step
  {
    unsigned int button;
    unsigned long time;
    int x, y;
    int count;
  };
  const Step steps[] = {
      {1, 1000, 100, 100, 1},
      {1, 1300, 102, 99, 2},  // double-click
      {1, 1600, 103, 100, 3}, // third: a plain click again (odd)
      {1, 1900, 103, 100, 4},
      {1, 2301, 103, 100, 1}, // 401 ms: too slow
      {1, 2701, 103, 100, 2}, // exactly 400 ms still counts
      {1, 2800, 108, 100, 1}, // 5 px away
      {1, 2900, 104, 104, 2}, // 4 px on both axes still counts
      {3, 3000, 104, 104, 1}, // another button starts over
      {1, 3100, 104, 104, 1},
      // Server time wraps after 2^32 ms.
      {1, 0xffffff00UL, 50, 50, 1},
      {1, 0x00000040UL, 50, 50, 2},
  };
  ClickCounter counter;
  for (const Step& s : steps)
    EXPECT_EQ(counter.Press(s.button, s.time, s.x, s.y), s.count) << "at " << s.time;

  counter.Reset();
  EXPECT_EQ(counter.Press(1, 0x50, 50, 50), 1);
}

TEST(X11Input, DragResizePositionIgnoresTheViewGrowing)
{
  // A drag from (640, 240) at scale 1 moving 65 right and 25 down hands the context
  // ((640 + 65) / s, (240 + 25) / s) whatever the scale has become meanwhile.
  const DragResizeStart start{1000.0, 500.0, 640.f, 240.f, 1.f};
  for (const float s : {0.5f, 1.f, 1.1f, 1.5f, 2.f, 4.f})
  {
    float x = 0, y = 0;
    DragResizePosition(start, 1065.0, 525.0, s, x, y);
    EXPECT_FLOAT_EQ(x, 705.f / s) << "scale " << s;
    EXPECT_FLOAT_EQ(y, 265.f / s) << "scale " << s;
  }

  // A drag that began at scale 2 (screen scale 2 × draw scale 1, say): the start point
  // counts in device pixels at that scale; moving up and left shrinks.
  const DragResizeStart hi{400.0, 400.0, 100.f, 50.f, 2.f};
  float x = 0, y = 0;
  DragResizePosition(hi, 360.0, 380.0, 2.f, x, y);
  EXPECT_FLOAT_EQ(x, 80.f);
  EXPECT_FLOAT_EQ(y, 40.f);
}

TEST(X11Input, LockedPointerMeasuresEveryMotionFromTheStoredPoint)
{
  DragTracker t;
  t.SetPrevious(50.f, 50.f);

  // Unlocked at scale 2: deltas in editor units from the previous event.
  DragTracker::Motion m = t.Move(110, 100, 2.f);
  EXPECT_FLOAT_EQ(m.dX, 5.f);
  EXPECT_FLOAT_EQ(m.dY, 0.f);
  EXPECT_FALSE(m.warp);
  EXPECT_FALSE(m.ignore);

  // Locked at pixel (110, 100) = (55, 50): the pointer goes back there after each motion;
  // the warp's own motion to the stored pixel is no event, and the motion after it counts
  // from there.
  t.Lock(110, 100, 55.f, 50.f);
  struct Step
  {
    int px, py;
    float dX, dY;
    bool warp, ignore;
  };
  const Step steps[] = {
      {110, 104, 0.f, 2.f, true, false},
      {110, 100, 0.f, 0.f, false, true}, // the warp arriving
      {110, 106, 0.f, 3.f, true, false},
      {110, 108, 0.f, 1.f, true, false}, // queued before the warp landed: from the last one
      {110, 100, 0.f, 0.f, false, true},
      {90, 100, -10.f, 0.f, true, false},
  };
  for (const Step& s : steps)
  {
    m = t.Move(s.px, s.py, 2.f);
    SCOPED_TRACE(testing::Message() << s.px << "," << s.py);
    EXPECT_FLOAT_EQ(m.dX, s.dX);
    EXPECT_FLOAT_EQ(m.dY, s.dY);
    EXPECT_EQ(m.warp, s.warp);
    EXPECT_EQ(m.ignore, s.ignore);
  }
  // A hundred motions of 4 px down, far past any screen edge, add up.
  float total = 0.f;
  for (int i = 0; i < 100; ++i)
  {
    total += t.Move(110, 104, 2.f).dY;
    t.Move(110, 100, 2.f);
  }
  EXPECT_FLOAT_EQ(total, 200.f);

  t.Unlock();
  m = t.Move(120, 100, 2.f);
  EXPECT_FLOAT_EQ(m.dX, 5.f);
  EXPECT_FALSE(m.warp);
}

TEST(X11Settings, ScreenScaleFromXftDpi)
{
  struct Case
  {
    const char* resources;
    float scale;
  };
  const Case cases[] = {
      {nullptr, 1.f},
      {"", 1.f},
      {"Xft.antialias:\t1\n", 1.f},
      {"Xft.dpi:\t96\n", 1.f},
      {"Xft.dpi:\t144\n", 1.5f},
      {"Xcursor.size:\t48\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.f},
      {"Xft.dpi: 120.0\n", 1.25f},
      {"Xft.dpi:\tlarge\n", 1.f},
      {"Xft.dpi:\t0\n", 1.f},
      {"Xft.dpi:\t-96\n", 1.f},
      {"Xft.dpi:\t9600\n", 1.f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ScreenScaleFromResources(c.resources), c.scale) << (c.resources ? c.resources : "(null)");
}

} // namespace
