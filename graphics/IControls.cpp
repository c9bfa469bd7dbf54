/*
 * Implements the mouse behaviour of the knob, switch and button bases on top of IControl's value
 * storage and its SetDirty path to the delegate. A knob's OnMouseDown seeds a private drag value
 * that each OnMouseDrag moves. Only the stored copy of that value is snapped to a stepped
 * parameter's grid. The switch sizes its state list from its parameter in OnInit and advances its
 * value on each click. The button holds 1 from the press until its animation ends, then returns to
 * 0.
 */
#include "IControls.h"

#include <algorithm>

#include "IGraphics.h"

namespace iplug::igraphics
{

namespace
{

/** The stepped parameter behind a knob's value, or null when it is continuous. */
const IParam* SteppedParam(const IControl& control)
{
  const IParam* pParam = control.GetParam(0);
  return pParam && pParam->GetStepped() && pParam->GetStep() > 0.0 ? pParam : nullptr;
}

/** Plain value v on the parameter's step grid, within its range. */
double SnapToStep(const IParam& param, double v)
{
  // Converts to whole steps and back, then clamps so that a snapped value past either end lands on
  // min or max.
  return std::clamp(Nearest(v / param.GetStep()) * param.GetStep(), param.GetMin(), param.GetMax());
}

} // namespace

// -------------------------------------------------------------------------------------
// IKnobControlBase

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
: IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
{
}

void IKnobControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  // Drags accumulate from this seed, so a drag that arrives without a mouse-down continues from a
  // stale value.
  mMouseDragValue = GetValue(0);
  if (mHideCursorOnDrag && GetUI())
    GetUI()->HideMouseCursor(true, true);
  if (mod.R)
    PromptUserInput(GetValIdxForPos(x, y));
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  if (mHideCursorOnDrag && GetUI())
    GetUI()->HideMouseCursor(false, true);
  mMouseDown = false;
  // SetDirty(false) repaints to show the released state without sending the value again, since
  // each drag step already sent it.
  SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  const double gearing = IsFineControl(mod) ? mGearing * kFineAdjustFactor : mGearing;
  const IRECT b = GetKnobDragBounds();
  // For a vertical knob T − B is negative, so an upward drag (negative dY) raises the value. With
  // a height of 100, a gearing of 4 and dY = −10, the delta is 0.1 and the value rises by 0.025.
  const double extent = mDirection == EDirection::Vertical ? b.T - b.B : b.R - b.L;
  if (extent == 0.0 || gearing == 0.0)
    return; // a knob with no extent cannot be dragged

  // Moving up (negative dY) raises a vertical knob.
  const double delta = (mDirection == EDirection::Vertical ? dY : dX) / extent;
  // Clamping the accumulator makes a drag that reverses after passing an end respond at once.
  mMouseDragValue = std::clamp(mMouseDragValue + delta / gearing, 0.0, 1.0);

  double v = mMouseDragValue;
  if (const IParam* pParam = SteppedParam(*this))
    v = std::clamp(pParam->ToNormalized(SnapToStep(*pParam, pParam->FromNormalized(v))), 0.0, 1.0);

  SetValue(v, 0);
  SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  double v = GetValue(0);
  if (const IParam* pParam = SteppedParam(*this))
  {
    if (d != 0.f)
    {
      const double step = pParam->GetStep();
      // Puts an off-grid value on the grid first, so each wheel event moves exactly one step.
      double plain = SnapToStep(*pParam, pParam->FromNormalized(v));
      plain = SnapToStep(*pParam, plain + (d > 0.f ? step : -step));
      v = std::clamp(pParam->ToNormalized(plain), 0.0, 1.0);
    }
  }
  else
  {
    // The sum can leave 0..1 here; SetDirty clamps it.
    v += static_cast<double>(d) * (IsFineControl(mod) ? kWheelStepFine : kWheelStep);
  }
  SetValue(v, 0);
  SetDirty(true);
}

// -------------------------------------------------------------------------------------
// ISwitchControlBase

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, IActionFunction actionFunc,
                                       int numStates)
: IControl(bounds, paramIdx, std::move(actionFunc)), mNumStates(numStates),
  mStatesDisabled(static_cast<size_t>(std::max(numStates, 0)), false)
{
  mDblAsSingleClick = true;
}

void ISwitchControlBase::OnInit()
{
  if (GetParamIdx(0) <= kNoParameter)
    return;
  if (const IParam* pParam = GetParam(0))
  {
    // A range of 3 gives 4 states.
    mNumStates = static_cast<int>(pParam->GetRange()) + 1;
    mStatesDisabled.assign(static_cast<size_t>(std::max(mNumStates, 0)), false);
  }
}

void ISwitchControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  double v = 0.0;
  if (mNumStates == 2)
  {
    v = GetValue(0) == 0.0 ? 1.0 : 0.0;
  }
  else
  {
    // With 3 states each click adds 0.5: 0 → 0.5 → 1, and 1.5 wraps to 0.
    v = GetValue(0) + 1.0 / static_cast<double>(mNumStates - 1);
    // Wrap after the last state; the tolerance absorbs the sum of the steps.
    if (v > 1.0000000000000002)
      v = 0.0;
  }
  SetValue(v, 0);
  mMouseDown = true;
  SetDirty(true);
}

void ISwitchControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  SetDirty(false);
}

void ISwitchControlBase::SetAllStatesDisabled(bool disabled)
{
  std::fill(mStatesDisabled.begin(), mStatesDisabled.end(), disabled);
  SetDirty(false);
}

void ISwitchControlBase::SetStateDisabled(int stateIdx, bool disabled)
{
  // An index outside the list is ignored.
  if (stateIdx < 0 || stateIdx >= static_cast<int>(mStatesDisabled.size()))
    return;
  mStatesDisabled[static_cast<size_t>(stateIdx)] = disabled;
  SetDirty(false);
}

bool ISwitchControlBase::GetStateDisabled(int stateIdx) const
{
  if (stateIdx < 0 || stateIdx >= static_cast<int>(mStatesDisabled.size()))
    return false;
  return mStatesDisabled[static_cast<size_t>(stateIdx)];
}

// -------------------------------------------------------------------------------------
// IButtonControlBase

IButtonControlBase::IButtonControlBase(const IRECT& bounds, IActionFunction actionFunc)
: IControl(bounds, kNoParameter, std::move(actionFunc))
{
  mDblAsSingleClick = true;
}

void IButtonControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  SetValue(1.0, 0);
  // SetDirty(true) runs the action function, which by default starts the press animation.
  SetDirty(true);
}

void IButtonControlBase::OnEndAnimation()
{
  SetValue(0.0, 0);
  // Cleared before the repaint so IsDirty no longer reports an animation. The end action runs last
  // and sees the value already back at 0.
  mAnimationFunc = nullptr;
  SetDirty(false);
  if (mAnimationEndActionFunc)
    mAnimationEndActionFunc(this);
}

} // namespace iplug::igraphics
