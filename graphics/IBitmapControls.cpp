/*
 * Implements the picture controls. IBitmapBase turns the owning control's first value into a frame
 * of its strip, centres that frame at natural size in the control's rect, and swaps in a rescaled
 * bitmap when asked. Each concrete control builds its rect with FrameRectAt or FrameRectIn before
 * its base constructor runs, then calls AttachIControl so the picture half can read its value,
 * rect and blend. OnRescale is forwarded to OnBitmapRescale only once the control has a UI.
 * IBSwitchControl advances its value by one frame per click and wraps.
 */
#include "IBitmapControls.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// IBitmapBase

int IBitmapBase::FrameForValue(double value) const
{
  const int n = mBitmap.N();
  // A single picture, or an empty strip, always shows frame 1; this also avoids scaling by n − 1 =
  // 0.
  if (n < 2)
    return 1;
  // Clamping first keeps the conversion to int defined for any value.
  const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
  // Rounds to nearest by adding 0.5 before truncating. With 5 frames and value 0.6, 4 × 0.6 + 0.5
  // = 2.9 gives index 2, which is frame 3; value 1 gives 4.5, which is index 4, frame 5.
  const int i = static_cast<int>(static_cast<double>(n - 1) * v + 0.5);
  // Converts the 0-based index to the 1-based frame, bounded to 1 … n.
  return std::min(std::max(i, 0) + 1, n);
}

void IBitmapBase::DrawBitmap(IGraphics& g) const
{
  // Draws nothing until AttachIControl has been called, or while the bitmap is invalid.
  if (!mControl || !mBitmap.IsValid())
    return;
  const IRECT frameRect = FrameRectIn(mControl->GetRECT(), mBitmap);
  // Only value slot 0 selects the frame, even for a control with several values.
  g.DrawBitmap(mBitmap, frameRect, FrameForValue(mControl->GetValue(0)), &mControl->GetBlend());
}

void IBitmapBase::OnBitmapRescale(IGraphics& g)
{
  // The result replaces mBitmap, so later draws use the rescaled picture; the control's rect is
  // not changed here.
  mBitmap = g.GetScaledBitmap(mBitmap);
}

IRECT IBitmapBase::FrameRectAt(float x, float y, const IBitmap& bitmap)
{
  return IRECT::MakeXYWH(x, y, static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
}

IRECT IBitmapBase::FrameRectIn(const IRECT& bounds, const IBitmap& bitmap)
{
  return bounds.GetCentredInside(static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
}

// -------------------------------------------------------------------------------------
// IBitmapControl

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
: IBitmapControl(FrameRectAt(x, y, bitmap), bitmap, paramIdx, blend)
{
}

// This form uses bounds exactly as given, unlike the bounds forms of the knob, switch and button,
// which centre a frame-sized rect inside bounds.
IBitmapControl::IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EBlend blend)
: IControl(bounds, paramIdx), IBitmapBase(bitmap)
{
  // Weight 1 is the same weight SetDisabled restores for an enabled control.
  mBlend = IBlend(blend, 1.f);
  AttachIControl(this);
}

void IBitmapControl::OnRescale()
{
  // Before the control belongs to a context, GetUI is null and the rescale is skipped.
  if (GetUI())
    OnBitmapRescale(*GetUI());
}

// -------------------------------------------------------------------------------------
// IBKnobControl and IBKnobRotaterControl

IBKnobControl::IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
: IKnobControlBase(FrameRectIn(bounds, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
: IKnobControlBase(FrameRectAt(x, y, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBKnobControl::OnRescale()
{
  if (GetUI())
    OnBitmapRescale(*GetUI());
}

void IBKnobRotaterControl::Draw(IGraphics& g)
{
  // Maps value linearly to degrees. Value 0 gives −130, 0.5 gives 0, and 1 gives +130. The picture
  // is rotated about the centre of mRECT.
  const double angle = -130.0 + 260.0 * GetValue(0);
  g.DrawRotatedBitmap(mBitmap, mRECT.MW(), mRECT.MH(), angle, &mBlend);
}

// -------------------------------------------------------------------------------------
// IBSwitchControl

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
: ISwitchControlBase(FrameRectAt(x, y, bitmap), paramIdx, nullptr, 2), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

IBSwitchControl::IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx)
: ISwitchControlBase(FrameRectIn(bounds, bitmap), paramIdx, nullptr, 2), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBSwitchControl::OnRescale()
{
  if (GetUI())
    OnBitmapRescale(*GetUI());
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&)
{
  // One frame of the picture per click; past the last frame back to the first.
  const int n = mBitmap.N();
  // With 3 frames the step is 0.5, so clicks give 0 → 0.5 → 1.0, and then 1.5 wraps to 0. Without
  // frames the step is 1, giving 0 → 1 → 0.
  const double step = n < 2 ? 1.0 : 1.0 / static_cast<double>(n - 1);
  double v = GetValue(0) + step;
  // The 0.001 margin lets a sum of steps that lands just above 1 through rounding still show the
  // last frame. For example, three steps of 1/3 do not wrap early.
  if (v > 1.001)
    v = 0.0;
  SetValue(v, 0);
  mMouseDown = true;
  // SetDirty(true) clamps the value to 0..1, sends it to the delegate and runs the action
  // function.
  SetDirty(true);
}

// -------------------------------------------------------------------------------------
// IBButtonControl

IBButtonControl::IBButtonControl(float x, float y, const IBitmap& bitmap, IActionFunction actionFunc)
: IButtonControlBase(FrameRectAt(x, y, bitmap), std::move(actionFunc)), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

IBButtonControl::IBButtonControl(const IRECT& bounds, const IBitmap& bitmap, IActionFunction actionFunc)
: IButtonControlBase(FrameRectIn(bounds, bitmap), std::move(actionFunc)), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBButtonControl::OnRescale()
{
  if (GetUI())
    OnBitmapRescale(*GetUI());
}

} // namespace iplug::igraphics
