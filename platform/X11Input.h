#pragma once
// Pointer input rules of the X11 view, free of any X connection: modifier flags from the
// X state, click counting, the drag-resize position and the locked-pointer drag deltas.

#include "IGraphicsStructs.h"

namespace iplug::igraphics
{

/** Which button an event reports: Left for button 1, Right for button 3, NoButton for
 *  movement without a button and for the wheel. */
enum class EMouseButton
{
  NoButton,
  Left,
  Right
};

/**
 * The modifier flags of a pointer event. Left: left = true. Right: right = true. NoButton:
 * left = true, as for hover and wheel events. In every case shift = Shift, control =
 * Control, alt = Mod1 of the X state.
 *
 * Nothing stands in for the Command key of other desktops: Linux keyboards have none, and
 * Super (Mod4) belongs to the window manager on most desktops, which takes Super + click
 * before a window sees it. So a Control-click is a left click with the control flag (a
 * knob drag with Control is the fine drag); only the right button reports right, which is
 * the context-menu path.
 */
IMouseMod MakeMouseMod(EMouseButton button, unsigned int state);

/** The button a motion event drags with (button 1 before button 3), NoButton without one. */
EMouseButton DragButton(unsigned int state);

/**
 * Counts clicks: a press of the same button within kDoubleClickMs of the previous one and
 * within kDoubleClickPx of it on both axes continues the series (2, 3, 4, …); anything
 * else starts a new one (1). Odd counts are clicks, even counts double-clicks.
 */
class ClickCounter
{
public:
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickPx = 4;

  /** A press at server time timeMs (wrapping 32-bit milliseconds) at screen (x, y). */
  int Press(unsigned int button, unsigned long timeMs, int x, int y);
  void Reset() { mCount = 0; }

private:
  unsigned int mButton = 0;
  unsigned long mTime = 0;
  int mX = 0;
  int mY = 0;
  int mCount = 0;
};

/** Where a corner drag-resize began: the pointer on the screen (device pixels), the same
 *  point in editor units, and the backing scale (draw scale × screen scale) then. */
struct DragResizeStart
{
  double screenX = 0.0;
  double screenY = 0.0;
  float localX = 0.f;
  float localY = 0.f;
  float scale = 1.f;
};

/**
 * The pointer position, in editor units, of a drag-resize now at screen (screenX,
 * screenY) with the current backing scale: measured from where the drag began on the
 * screen, so it does not move when the view grows or shrinks under the pointer.
 * x = (start x × start scale + screen dx) ÷ scale, y likewise (screen y grows downwards).
 */
void DragResizePosition(const DragResizeStart& start, double screenX, double screenY,
                        float scale, float& x, float& y);

/**
 * The previous pointer position for drag deltas, and the locked pointer of a drag with a
 * hidden cursor: while locked, the pointer is put back at the stored pixel after every
 * motion, so the drag goes on past the edge of the screen. The motion the warp itself
 * produces is no event; the next motion counts from the stored pixel.
 */
class DragTracker
{
public:
  struct Motion
  {
    float dX = 0.f;
    float dY = 0.f;
    bool warp = false;   // put the pointer back to the stored pixel
    bool ignore = false; // the motion the previous warp produced: no event
  };

  /** A button press or an unlocked position: the previous position becomes (x, y). */
  void SetPrevious(float x, float y)
  {
    mPrevX = x;
    mPrevY = y;
  }
  float PrevX() const { return mPrevX; }
  float PrevY() const { return mPrevY; }

  /** Locks at view pixel (px, py), which is (x, y) in editor units. */
  void Lock(int px, int py, float x, float y);
  void Unlock() { mLocked = false; }
  bool Locked() const { return mLocked; }
  int LockedPixelX() const { return mLockPx; }
  int LockedPixelY() const { return mLockPy; }

  /** A motion to view pixel (px, py) at backing scale: its delta in editor units. */
  Motion Move(int px, int py, float scale);

private:
  float mPrevX = 0.f;
  float mPrevY = 0.f;
  bool mLocked = false;
  int mLockPx = 0;
  int mLockPy = 0;
  float mLockX = 0.f;
  float mLockY = 0.f;
};

} // namespace iplug::igraphics
