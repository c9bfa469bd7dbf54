/*
 * Implements IControl's base behaviour. A control holds one or more value slots (mVals), each
 * pairing a normalized value with a parameter index. Most setters end in SetDirty, which clamps
 * values to 0..1 and marks the control for redraw. When triggerAction is true, SetDirty also sends
 * the values to the editor delegate, updates peer controls and runs the action function. Values
 * coming from the delegate take the no-action path and are dropped while the user holds the
 * control captured. Animation timing reads a process-wide, replaceable millisecond clock.
 * DefaultClickActionFunc starts a click animation that DefaultAnimationFunc ends once progress
 * passes 1.
 */
#include "IControl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// Clock and provided functions

namespace
{

double SteadyClockMs()
{
  using namespace std::chrono;
  // Milliseconds as a double from the steady clock, so fractions of a millisecond are kept; this
  // is the clock used until another is set.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The clock is held as an atomic pointer so it can be replaced while other threads read it; only
// the pointer itself is exchanged, hence relaxed order.
std::atomic<MonotonicClockFunc> gClock{&SteadyClockMs};

/** Clamp to 0..1; a value that is not a number becomes 0. */
double ClampNormalized(double v)
{
  return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

double MonotonicMs()
{
  return gClock.load(std::memory_order_relaxed)();
}

void SetMonotonicClock(MonotonicClockFunc clock)
{
  // Passing null restores the steady clock, so MonotonicMs always has a function to call.
  gClock.store(clock ? clock : &SteadyClockMs, std::memory_order_relaxed);
}

void DefaultAnimationFunc(IControl* pControl)
{
  // Ends the animation once more than its full duration has elapsed; the function check skips a
  // control whose animation has already ended.
  if (pControl && pControl->GetAnimationFunction() && pControl->GetAnimationProgress() > 1.0)
    pControl->OnEndAnimation();
}

void DefaultClickActionFunc(IControl* pControl)
{
  // Installs DefaultAnimationFunc with kClickAnimationMs as the duration, so the click animation
  // ends by itself.
  pControl->SetAnimation(DefaultAnimationFunc, kClickAnimationMs);
}

void EmptyClickActionFunc(IControl*) {}

// -------------------------------------------------------------------------------------
// Construction

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
: mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(actionFunc))
{
  // Each control starts with one slot at value 0.
  mVals.emplace_back(paramIdx, 0.0);
}

IControl::IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction actionFunc)
: mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(actionFunc))
{
  for (const int paramIdx : params)
    mVals.emplace_back(paramIdx, 0.0);
  // An empty list still yields one unbound slot, so every constructor leaves NVals() ≥ 1 and slot
  // 0 valid.
  if (mVals.empty())
    mVals.emplace_back(kNoParameter, 0.0);
}

IControl::IControl(const IRECT& bounds, IActionFunction actionFunc)
: IControl(bounds, kNoParameter, std::move(actionFunc))
{
}

// -------------------------------------------------------------------------------------
// Events

void IControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // Only a right click prompts. For a control with several values, the default GetValIdxForPos
  // returns kNoValIdx and PromptUserInput then returns early.
  if (mod.R)
    PromptUserInput(GetValIdxForPos(x, y));
}

void IControl::OnMouseUp(float, float, const IMouseMod&) {}

void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  // With several values, kNoValIdx makes SetValueToDefault reset every slot.
  SetValueToDefault(GetValIdxForPos(x, y));
}

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

bool IControl::OnKeyDown(float, float, const IKeyPress&)
{
  return false;
}

bool IControl::OnKeyUp(float, float, const IKeyPress&)
{
  return false;
}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  const bool wasOver = mMouseIsOver;
  mMouseIsOver = true;
  // Redraws only when the hover state changes, not on every move.
  if (!wasOver)
    SetDirty(false);
}

void IControl::OnMouseOut()
{
  const bool wasOver = mMouseIsOver;
  mMouseIsOver = false;
  if (wasOver)
    SetDirty(false);
}

void IControl::OnTouchCancelled(float, float, const IMouseMod&) {}

void IControl::OnDrop(const char*) {}

void IControl::OnDropMultiple(const std::vector<const char*>& paths)
{
  // Only the first dropped path reaches OnDrop; the rest are ignored.
  if (!paths.empty())
    OnDrop(paths.front());
}

void IControl::OnMsgFromDelegate(int, int, const void*) {}

void IControl::OnMidi(const IMidiMsg&) {}

void IControl::OnGesture(const IGestureInfo& info)
{
  const auto it = mGestureFuncs.find(info.type);
  // Gesture types without a recognizer, or with an empty function, are ignored.
  if (it != mGestureFuncs.end() && it->second)
    it->second(this, info);
}

IControl* IControl::AttachGestureRecognizer(EGestureType type, IGestureFunc func)
{
  // A second recognizer for the same type replaces the first. Returning this allows chained calls.
  mGestureFuncs[type] = std::move(func);
  return this;
}

// -------------------------------------------------------------------------------------
// Prompts and menus

void IControl::CreateContextMenu(IPopupMenu&) {}

void IControl::OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx)
{
  // Unbound slots, a negative index or disabled prompts leave the value unchanged.
  if (!pSelectedMenu || valIdx < 0 || GetParamIdx(valIdx) <= kNoParameter || mPromptIsDisabled)
    return;
  const IParam* pParam = GetParam(valIdx);
  const int chosen = pSelectedMenu->GetChosenItemIdx();
  if (!pParam || chosen < 0)
    return;

  // The menu lists the parameter's display texts in order; the chosen entry's value is
  // the value it names.
  double value = static_cast<double>(chosen);
  // For a display text, GetDisplayTextAtIdx overwrites value with the value that text names.
  // Without enough display texts, the entry index is the value: choosing entry 3 sets the
  // parameter to 3 before normalizing.
  if (chosen < pParam->NDisplayTexts())
    pParam->GetDisplayTextAtIdx(chosen, &value);
  // Goes through SetValueFromUserInput, so the choice reaches the delegate and runs the action
  // function.
  SetValueFromUserInput(ClampNormalized(pParam->ToNormalized(value)), valIdx);
}

void IControl::OnDeleteFromPopupMenu(IPopupMenu*, int) {}

void IControl::OnTextEntryCompletion(const char*, int) {}

void IControl::OnContextSelection(int) {}

void IControl::PromptUserInput(int valIdx)
{
  if (valIdx < 0 || GetParamIdx(valIdx) <= kNoParameter || mPromptIsDisabled || !GetUI())
    return;
  const IParam* pParam = GetParam(valIdx);
  if (!pParam)
    return;

  // Parameters with display texts prompt over the whole rect. Others get a 40 × 16 box centred on
  // the control (centre ± 20 horizontally, ± 8 vertically).
  const IRECT bounds = pParam->NDisplayTexts() > 0
                         ? mRECT
                         : IRECT(mRECT.MW() - 20.f, mRECT.MH() - 8.f, mRECT.MW() + 20.f, mRECT.MH() + 8.f);
  GetUI()->PromptUserInput(*this, bounds, valIdx);
  SetDirty(false);
}

void IControl::PromptUserInput(const IRECT& bounds, int valIdx)
{
  if (valIdx < 0 || GetParamIdx(valIdx) <= kNoParameter || mPromptIsDisabled || !GetUI())
    return;
  // Unlike the form above, this one needs no parameter lookup and does not redraw.
  GetUI()->PromptUserInput(*this, bounds, valIdx);
}

// -------------------------------------------------------------------------------------
// Drawing

void IControl::DrawPTHighlight(IGraphics& g)
{
  if (mPTisHighlighted)
    g.FillCircle(mPTHighlightColor, mRECT.R - 5.f, mRECT.T + 5.f, 2.f);
}

void IControl::SetPTParameterHighlight(bool highlighted, int colorIdx)
{
  // Indices 0 to 3 choose a colour; any other index keeps the previous colour but still sets the
  // highlight flag.
  switch (colorIdx)
  {
    case 0: mPTHighlightColor = COLOR_RED; break;
    case 1: mPTHighlightColor = COLOR_BLUE; break;
    case 2: mPTHighlightColor = COLOR_GREEN; break;
    case 3: mPTHighlightColor = COLOR_YELLOW; break;
    default: break;
  }
  mPTisHighlighted = highlighted;
  SetDirty(false);
}

// -------------------------------------------------------------------------------------
// Values and parameters

double IControl::GetValue(int valIdx) const
{
  // An index out of range reads as 0 rather than failing.
  return ValidValIdx(valIdx) ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

int IControl::GetParamIdx(int valIdx) const
{
  return ValidValIdx(valIdx) ? mVals[static_cast<size_t>(valIdx)].idx : kNoParameter;
}

int IControl::LinkedToParam(int paramIdx) const
{
  // Unbound indices never match. When several slots share a parameter, the first one wins.
  if (paramIdx <= kNoParameter)
    return kNoValIdx;
  for (int v = 0; v < NVals(); ++v)
    if (mVals[static_cast<size_t>(v)].idx == paramIdx)
      return v;
  return kNoValIdx;
}

const IParam* IControl::GetParam(int valIdx) const
{
  const int paramIdx = GetParamIdx(valIdx);
  if (paramIdx <= kNoParameter || !mDelegate)
    return nullptr;
  return mDelegate->GetParam(paramIdx);
}

void IControl::SetParamIdx(int paramIdx, int valIdx)
{
  if (!ValidValIdx(valIdx))
    return;
  // Only the index changes; the slot keeps its current value until the delegate sends one.
  mVals[static_cast<size_t>(valIdx)].idx = paramIdx;
  SetDirty(false);
}

int IControl::GetValIdxForPos(float, float) const
{
  // One slot maps every point to slot 0. Otherwise kNoValIdx is returned, which SetValueToDefault
  // and SnapToMouse treat as all slots.
  return NVals() == 1 ? 0 : kNoValIdx;
}

void IControl::SetValue(double value, int valIdx)
{
  // No clamping and no redraw here; SetDirty does both.
  if (ValidValIdx(valIdx))
    mVals[static_cast<size_t>(valIdx)].value = value;
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  // The user holds this control: the value the user is setting wins.
  if (mGraphics && mGraphics->ControlIsCaptured(this))
    return;
  // An unchanged value causes no redraw.
  if (!ValidValIdx(valIdx) || GetValue(valIdx) == value)
    return;
  SetValue(value, valIdx);
  SetDirty(false);
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  if (!ValidValIdx(valIdx) || GetValue(valIdx) == value)
    return;
  SetValue(value, valIdx);
  // Unlike the delegate path, this path sends the value on and runs the action function.
  SetDirty(true, valIdx);
}

void IControl::SetValueToDefault(int valIdx)
{
  // A single-value control always uses slot 0, even when kNoValIdx is passed.
  if (NVals() == 1)
    valIdx = 0;

  auto setDefault = [this](int v) {
    // Slots without a parameter, or without a delegate, keep their value.
    if (const IParam* pParam = GetParam(v))
      SetValue(pParam->GetDefault(true), v);
  };

  if (valIdx > kNoValIdx)
    setDefault(valIdx);
  else
    for (int v = 0; v < NVals(); ++v)
      setDefault(v);

  // Runs even if no slot changed, so an unbound control still repaints and runs its action.
  SetDirty(true, valIdx);
}

void IControl::SendValueToDelegate(int valIdx)
{
  const int paramIdx = GetParamIdx(valIdx);
  if (paramIdx <= kNoParameter || !mDelegate)
    return;
  mDelegate->SendParameterValueFromUI(paramIdx, GetValue(valIdx));
  // Peers are updated only after the delegate has the value, and only when a parameter and
  // delegate exist.
  if (mGraphics)
    mGraphics->UpdatePeers(this, valIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  if (NVals() == 1)
    valIdx = 0;

  if (valIdx > kNoValIdx)
  {
    // Example: a stored value of 1.3 becomes 1.0, and NaN becomes 0.
    if (ValidValIdx(valIdx))
      mVals[static_cast<size_t>(valIdx)].value = ClampNormalized(mVals[static_cast<size_t>(valIdx)].value);
  }
  else
  {
    for (ParamTuple& v : mVals)
      v.value = ClampNormalized(v.value);
  }

  mDirty = true;

  // With false, the control is only redrawn; nothing is sent.
  if (!triggerAction)
    return;

  if (valIdx > kNoValIdx)
  {
    if (ValidValIdx(valIdx))
      SendValueToDelegate(valIdx);
  }
  else
  {
    for (int v = 0; v < NVals(); ++v)
      SendValueToDelegate(v);
  }

  // The action runs once per call, after every value has been sent.
  if (mActionFunc)
    mActionFunc(this);
}

bool IControl::IsDirty()
{
  // While an animation function is set, the control counts as dirty on every check, so it redraws
  // every frame.
  return mAnimationFunc ? true : mDirty;
}

void IControl::Hide(bool hide)
{
  mHide = hide;
  SetDirty(false);
}

void IControl::SetDisabled(bool disable)
{
  // Disabling fades the control through its blend weight; enabling restores weight 1.
  mBlend.weight = disable ? kDisabledBlendWeight : 1.f;
  mDisabled = disable;
  SetDirty(false);
}

bool IControl::IsHit(float x, float y) const
{
  // Hit testing uses the target rect, which may differ from the drawn rect.
  return mTargetRECT.Contains(x, y);
}

void IControl::SetPosition(float x, float y)
{
  mRECT = IRECT::MakeXYWH(x, y, mRECT.W(), mRECT.H());
  // Both rects move to the same top-left corner, each keeping its own size.
  mTargetRECT = IRECT::MakeXYWH(x, y, mTargetRECT.W(), mTargetRECT.H());
  OnResize();
  SetDirty(false);
}

void IControl::SetSize(float w, float h)
{
  mRECT = IRECT::MakeXYWH(mRECT.L, mRECT.T, w, h);
  // Each rect keeps its own top-left corner and takes the new size.
  mTargetRECT = IRECT::MakeXYWH(mTargetRECT.L, mTargetRECT.T, w, h);
  OnResize();
  SetDirty(false);
}

void IControl::SetTargetAndDrawRECTs(const IRECT& bounds)
{
  mRECT = bounds;
  mTargetRECT = bounds;
  // Resets hover because the pointer may no longer lie over the new rect; no redraw is requested
  // here.
  mMouseIsOver = false;
  OnResize();
}

void IControl::SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds, int valIdx,
                           double minClip, double maxClip)
{
  // Constrain limits the point to bounds, so the value stays within 0..1 before clipping.
  bounds.Constrain(x, y);
  double value = 0.0;
  // For a vertical control, the top gives 1 and the bottom gives 0. With T = 100, H = 200 and y =
  // 150, the value is 1 − 50 / 200 = 0.75. A zero-sized bounds gives 0.
  if (direction == EDirection::Vertical)
    value = bounds.H() > 0.f ? 1.0 - static_cast<double>(y - bounds.T) / bounds.H() : 0.0;
  else
    value = bounds.W() > 0.f ? static_cast<double>(x - bounds.L) / bounds.W() : 0.0;
  // Taking the min and max of the clip bounds lets them be passed in either order.
  value = std::clamp(value, std::min(minClip, maxClip), std::max(minClip, maxClip));

  if (valIdx > kNoValIdx)
    SetValue(value, valIdx);
  else
    for (int v = 0; v < NVals(); ++v)
      SetValue(value, v);
  // SetDirty(true) clamps the value, sends it and runs the action, for one slot or, with
  // kNoValIdx, for all.
  SetDirty(true, valIdx);
}

// -------------------------------------------------------------------------------------
// Animation

void IControl::StartAnimation(double durationMs)
{
  mAnimationStartTime = MonotonicMs();
  mAnimationDuration = durationMs;
}

double IControl::GetAnimationProgress() const
{
  if (!mAnimationFunc)
    return 0.0;
  // Example: started at 1000 ms with a duration of 200, a reading at 1100 gives 0.5; past 1.2 s
  // the progress exceeds 1.
  return (MonotonicMs() - mAnimationStartTime) / mAnimationDuration;
}

void IControl::Animate()
{
  if (!mAnimationFunc)
    return;
  // A copy: ending the animation clears the member while the function runs.
  const IAnimationFunction func = mAnimationFunc;
  func(this);
}

void IControl::OnEndAnimation()
{
  // Clearing the function stops IsDirty from forcing redraws; the end action runs after that.
  mAnimationFunc = nullptr;
  SetDirty(false);
  if (mAnimationEndActionFunc)
    mAnimationEndActionFunc(this);
}

} // namespace iplug::igraphics
