// X11 view: X events turned into the context's pointer, wheel and key input, keyboard
// focus, and the cursor (kinds, hiding, locking, moving).

#include "IGraphicsLinux.h"

#include <cmath>

#include "X11Blitter.h"
#include "X11Cursors.h"
#include "X11ErrorTrap.h"
#include "X11Keys.h"
#include "X11PopupMenu.h"
#include "X11TextEntry.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace iplug::igraphics
{

namespace
{

constexpr unsigned int kWheelUp = 4;
constexpr unsigned int kWheelDown = 5;

std::vector<IMouseInfo> OnePoint(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  IMouseInfo info;
  info.x = x;
  info.y = y;
  info.dX = dX;
  info.dY = dY;
  info.ms = mod;
  return {info};
}

} // namespace

// -------------------------------------------------------------------------------------
// Event dispatch

void IGraphicsLinux::ProcessEvents()
{
  Display* display = mDisplay;
  // Never blocks: only what is already there (or readable without waiting) is handled.
  // A broken connection has nothing more to give (XPending reports 0 then as well).
  while (mDisplay == display && !mConnectionLost && XPending(display) > 0)
  {
    XEvent event;
    XNextEvent(display, &event);
    HandleEvent(event);
  }
}

void IGraphicsLinux::HandleEvent(XEvent& event)
{
  if (mBlitter && mBlitter->HandleEvent(event))
    return;

  if (mPopupMenu && mPopupMenu->Owns(event))
  {
    const X11PopupMenu::Result result = mPopupMenu->HandleEvent(event);
    if (result.done)
    {
      mPopupMenu.reset();
      SetControlValueAfterPopupMenu(result.chosen);
    }
    return;
  }

  if (mTextEntry && mTextEntry->Owns(event))
  {
    FinishTextEntry(mTextEntry->HandleEvent(event));
    return;
  }

  if (event.xany.window == mParent && mParent != mWindow)
  {
    HandleParentEvent(event);
    return;
  }
  if (event.xany.window != mWindow)
    return;

  switch (event.type)
  {
    case Expose:
      // The window lost its pixels: the off-screen image still has them.
      if (mPresentable)
        CopyToWindow(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
      break;
    case DestroyNotify:
      // Destroyed with the host's window: nothing may be sent to it any more, and the
      // editor closes once this frame is over.
      if (event.xdestroywindow.window == mWindow)
        mWindowGone = true;
      break;
    case ButtonPress: HandleButtonPress(event); break;
    case ButtonRelease: HandleButtonRelease(event); break;
    case MotionNotify: HandleMotion(event); break;
    case EnterNotify:
    case LeaveNotify: HandleCrossing(event); break;
    case KeyPress:
    case KeyRelease: HandleKey(event); break;
    default: break;
  }
}

void IGraphicsLinux::HandleParentEvent(XEvent& event)
{
  switch (event.type)
  {
    case UnmapNotify:
      // Hidden or minimised, not closed: the editor stays and stops drawing.
      mParentMapped = false;
      break;
    case MapNotify:
      // Shown again: the dirty controls draw at the next frame; Expose repairs the rest.
      mParentMapped = true;
      break;
    case DestroyNotify:
      // The view went with it (its own DestroyNotify came first).
      mWindowGone = true;
      break;
    default: break;
  }
}

// -------------------------------------------------------------------------------------
// Pointer

void IGraphicsLinux::HandleButtonPress(XEvent& event)
{
  const XButtonEvent& b = event.xbutton;
  const float scale = GetBackingPixelScale();
  const float x = static_cast<float>(b.x) / scale;
  const float y = static_cast<float>(b.y) / scale;
  mLastPx = b.x;
  mLastPy = b.y;

  if (mPopupMenu)
  {
    // A click beside an open menu (its grab failed) closes it and does nothing else.
    mPopupMenu.reset();
    SetControlValueAfterPopupMenu(nullptr);
    return;
  }

  if (b.button == kWheelUp || b.button == kWheelDown)
  {
    ForceEndUserEdit();
    OnMouseWheel(x, y, MakeMouseMod(EMouseButton::NoButton, b.state), b.button == kWheelUp ? 1.f : -1.f);
    return;
  }
  // Buttons 6 and 7 (sideways wheel), 2 and beyond 7 mean nothing to the editor.
  if (b.button != Button1 && b.button != Button3)
    return;

  // A click in the view ends typing as leaving the field does.
  if (mTextEntry)
    FinishTextEntry(ETextEntryResult::Commit);

  TakeFocus(b.time);

  const EMouseButton button = b.button == Button1 ? EMouseButton::Left : EMouseButton::Right;
  const IMouseMod mod = MakeMouseMod(button, b.state);
  const int clicks = mClicks.Press(b.button, b.time, b.x_root, b.y_root);
  if (!mDrag.Locked())
    mDrag.SetPrevious(x, y);

  if (clicks % 2 == 0)
    OnMouseDblClick(x, y, mod);
  else
    OnMouseDown(OnePoint(x, y, 0.f, 0.f, mod));

  // A corner drag-resize began: follow it on the screen from here on.
  if (button == EMouseButton::Left && GetResizingInProcess())
  {
    mScaleResizeDrag = true;
    mScaleResizeStart = {static_cast<double>(b.x_root), static_cast<double>(b.y_root), x, y, scale};
  }
}

void IGraphicsLinux::HandleButtonRelease(XEvent& event)
{
  const XButtonEvent& b = event.xbutton;
  if (b.button != Button1 && b.button != Button3)
    return;

  const float scale = GetBackingPixelScale();
  const float x = static_cast<float>(b.x) / scale;
  const float y = static_cast<float>(b.y) / scale;
  const EMouseButton button = b.button == Button1 ? EMouseButton::Left : EMouseButton::Right;
  OnMouseUp(OnePoint(x, y, 0.f, 0.f, MakeMouseMod(button, b.state)));
  if (button == EMouseButton::Left)
    mScaleResizeDrag = false;
  if (mMouseOutDuringDrag && mDisplay)
  {
    mMouseOutDuringDrag = false;
    OnMouseOut();
  }
}

void IGraphicsLinux::HandleMotion(XEvent& event)
{
  // Motions queued back to back count as the newest of them, unless the pointer is
  // locked (every motion there is measured from the stored point).
  if (!mDrag.Locked())
  {
    XEvent next;
    while (XEventsQueued(mDisplay, QueuedAlready) > 0)
    {
      XPeekEvent(mDisplay, &next);
      if (next.type != MotionNotify || next.xmotion.window != mWindow)
        break;
      XNextEvent(mDisplay, &event);
    }
  }

  const XMotionEvent& m = event.xmotion;
  const float scale = GetBackingPixelScale();
  const float x = static_cast<float>(m.x) / scale;
  const float y = static_cast<float>(m.y) / scale;
  mLastPx = m.x;
  mLastPy = m.y;
  const EMouseButton button = DragButton(m.state);

  if (button == EMouseButton::NoButton)
  {
    mDrag.SetPrevious(x, y);
    OnMouseOver(x, y, MakeMouseMod(EMouseButton::NoButton, m.state));
    return;
  }

  // While the text field is open, drags do not reach the controls.
  if (mTextEntry)
    return;

  const IMouseMod mod = MakeMouseMod(button, m.state);
  if (button == EMouseButton::Left && mScaleResizeDrag && GetResizingInProcess())
  {
    float rx = 0.f, ry = 0.f;
    DragResizePosition(mScaleResizeStart, m.x_root, m.y_root, scale, rx, ry);
    const float dX = rx - mDrag.PrevX();
    const float dY = ry - mDrag.PrevY();
    mDrag.SetPrevious(rx, ry);
    OnMouseDrag(OnePoint(rx, ry, dX, dY, mod));
    return;
  }

  const DragTracker::Motion d = mDrag.Move(m.x, m.y, scale);
  if (d.ignore)
    return;
  if (d.warp && !WindowLost())
    XWarpPointer(mDisplay, None, mWindow, 0, 0, 0, 0, mDrag.LockedPixelX(), mDrag.LockedPixelY());
  OnMouseDrag(OnePoint(x, y, d.dX, d.dY, mod));
}

void IGraphicsLinux::HandleCrossing(XEvent& event)
{
  const XCrossingEvent& c = event.xcrossing;
  // Into or out of the view's own text field: still inside the view.
  if (c.detail == NotifyInferior)
    return;

  if (event.type == EnterNotify)
  {
    mMouseOutDuringDrag = false;
    ApplyCursor();
    return;
  }

  if (ControlIsCaptured())
  {
    mMouseOutDuringDrag = true;
    return;
  }
  OnMouseOut();
  // Keys typed while the pointer is elsewhere belong to the host again.
  if (c.mode == NotifyNormal && !mTextEntry && !mPopupMenu)
    ReturnFocus();
}

// -------------------------------------------------------------------------------------
// Keys and focus

void IGraphicsLinux::HandleKey(XEvent& event)
{
  XKeyEvent& k = event.xkey;
  if (mTextEntry)
  {
    // The field did not get the focus (its window was not viewable yet): keys go to it.
    FinishTextEntry(mTextEntry->HandleKey(event));
    return;
  }

  char text[16];
  KeySym keysym = NoSymbol;
  XLookupString(&k, text, sizeof(text), &keysym, nullptr);
  const IKeyPress key = MakeKeyPress(keysym, k.state);
  const bool press = event.type == KeyPress;
  const bool handled = press ? OnKeyDown(mDrag.PrevX(), mDrag.PrevY(), key)
                             : OnKeyUp(mDrag.PrevX(), mDrag.PrevY(), key);
  if (handled || !mDisplay || WindowLost() || mParent == DefaultRootWindow(mDisplay))
    return;

  // Not the editor's: the host's window gets the same key, so its shortcuts keep working.
  // A release goes on only after its press did.
  const size_t code = k.keycode & 0xff;
  if (!press && !mForwardedKeys.test(code))
    return;
  mForwardedKeys.set(code, press);
  XEvent forward = event;
  forward.xkey.window = mParent;
  forward.xkey.subwindow = None;
  XSendEvent(mDisplay, mParent, True, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &forward);
}

void IGraphicsLinux::TakeFocus(unsigned long time)
{
  if (!WindowLost())
    XSetInputFocus(mDisplay, mWindow, RevertToParent, time);
}

void IGraphicsLinux::ReturnFocus()
{
  if (!mDisplay || WindowLost())
    return;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  if (focus == mWindow && mParent != DefaultRootWindow(mDisplay))
    XSetInputFocus(mDisplay, mParent, RevertToParent, CurrentTime);
}

// -------------------------------------------------------------------------------------
// Cursor

void IGraphicsLinux::ApplyCursor()
{
  if (!mDisplay || !mWindow || WindowLost() || !mCursors)
    return;
  const Cursor cursor = mCursorHidden ? mCursors->Blank() : mCursors->Get(GetMouseCursor());
  XDefineCursor(mDisplay, mWindow, cursor);
}

ECursor IGraphicsLinux::SetMouseCursor(ECursor cursorType)
{
  const ECursor previous = IGraphics::SetMouseCursor(cursorType);
  if (mDisplay && !WindowLost() && !mCursorHidden)
  {
    X11ErrorTrap trap(mDisplay);
    ApplyCursor();
    XFlush(mDisplay);
  }
  return previous;
}

void IGraphicsLinux::HideMouseCursor(bool hide, bool lock)
{
  if (hide == mCursorHidden)
    return;
  mCursorHidden = hide;
  mCursorLock = hide && lock;

  if (hide && lock)
  {
    // Held at the pixel of the event that hid it (the knob's mouse-down).
    const float scale = GetBackingPixelScale();
    mDrag.Lock(mLastPx, mLastPy, static_cast<float>(mLastPx) / scale, static_cast<float>(mLastPy) / scale);
  }
  else
    mDrag.Unlock();

  if (mDisplay && !WindowLost())
  {
    X11ErrorTrap trap(mDisplay);
    ApplyCursor();
    XFlush(mDisplay);
  }
}

void IGraphicsLinux::MoveMouseCursor(float x, float y)
{
  const float scale = GetBackingPixelScale();
  const int px = static_cast<int>(std::lround(x * scale));
  const int py = static_cast<int>(std::lround(y * scale));
  if (mDrag.Locked())
    mDrag.Lock(px, py, x, y);
  else
    mDrag.SetPrevious(x, y);
  mLastPx = px;
  mLastPy = py;

  if (mDisplay && !WindowLost())
  {
    X11ErrorTrap trap(mDisplay);
    XWarpPointer(mDisplay, None, mWindow, 0, 0, 0, 0, px, py);
    XFlush(mDisplay);
  }
}

void IGraphicsLinux::GetMouseLocation(float& x, float& y) const
{
  x = mDrag.PrevX();
  y = mDrag.PrevY();
  if (!mDisplay || WindowLost())
    return;

  X11ErrorTrap trap(mDisplay);
  Window root = None, child = None;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (XQueryPointer(mDisplay, mWindow, &root, &child, &rootX, &rootY, &winX, &winY, &mask))
  {
    const float scale = GetBackingPixelScale();
    x = static_cast<float>(winX) / scale;
    y = static_cast<float>(winY) / scale;
  }
}

} // namespace iplug::igraphics
