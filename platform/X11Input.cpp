#include "X11Input.h"

#include <cstdlib>

#include <X11/X.h>

namespace iplug::igraphics
{

IMouseMod MakeMouseMod(EMouseButton button, unsigned int state)
{
  const bool shift = (state & ShiftMask) != 0;
  const bool control = (state & ControlMask) != 0;
  const bool alt = (state & Mod1Mask) != 0;
  switch (button)
  {
    case EMouseButton::Left: return IMouseMod(true, false, shift, control, alt);
    case EMouseButton::Right: return IMouseMod(false, true, shift, control, alt);
    case EMouseButton::NoButton: break;
  }
  return IMouseMod(true, false, shift, control, alt);
}

EMouseButton DragButton(unsigned int state)
{
  if (state & Button1Mask)
    return EMouseButton::Left;
  if (state & Button3Mask)
    return EMouseButton::Right;
  return EMouseButton::NoButton;
}

int ClickCounter::Press(unsigned int button, unsigned long timeMs, int x, int y)
{
  // X server time is 32-bit milliseconds that wrap; the difference is taken modulo 2^32.
  const unsigned long elapsed = (timeMs - mTime) & 0xffffffffUL;
  const bool continues = mCount > 0 && button == mButton && elapsed <= kDoubleClickMs &&
                         std::abs(x - mX) <= kDoubleClickPx && std::abs(y - mY) <= kDoubleClickPx;
  mCount = continues ? mCount + 1 : 1;
  mButton = button;
  mTime = timeMs;
  mX = x;
  mY = y;
  return mCount;
}

void DragResizePosition(const DragResizeStart& start, double screenX, double screenY,
                        float scale, float& x, float& y)
{
  const double dx = screenX - start.screenX;
  const double dy = screenY - start.screenY;
  x = static_cast<float>((start.localX * static_cast<double>(start.scale) + dx) / scale);
  y = static_cast<float>((start.localY * static_cast<double>(start.scale) + dy) / scale);
}

void DragTracker::Lock(int px, int py, float x, float y)
{
  mLocked = true;
  mLockPx = px;
  mLockPy = py;
  mLockX = x;
  mLockY = y;
  mPrevX = x;
  mPrevY = y;
}

DragTracker::Motion DragTracker::Move(int px, int py, float scale)
{
  Motion m;
  if (mLocked && px == mLockPx && py == mLockPy)
  {
    // Back at the stored pixel (the warp's own motion): no event, and the next motion
    // counts from here.
    mPrevX = mLockX;
    mPrevY = mLockY;
    m.ignore = true;
    return m;
  }

  // Until the warp lands the pointer is where this event says, so motions queued before
  // it count from each other, not each from the stored pixel.
  const float x = static_cast<float>(px) / scale;
  const float y = static_cast<float>(py) / scale;
  m.dX = x - mPrevX;
  m.dY = y - mPrevY;
  mPrevX = x;
  mPrevY = y;
  m.warp = mLocked;
  return m;
}

} // namespace iplug::igraphics
