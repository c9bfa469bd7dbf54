#include "IBKnobRotaterControlExt.h"

#include "IGraphics.h"
#include "DragLabelStyle.h"

namespace fenmoor
{

using namespace iplug::igraphics;

IBKnobRotaterControlExt::IBKnobRotaterControlExt(float x, float y, const IBitmap& bitmap, int paramIdx,
                                                 double startAngle, double endAngle)
: IBKnobControl(x, y, bitmap, paramIdx, EDirection::Vertical, 4.0), mStartAngle(startAngle), mEndAngle(endAngle)
{
}

void IBKnobRotaterControlExt::Draw(IGraphics& g)
{
  // The target rect is the knob; the drawing rect also covers the label while it shows.
  const IRECT& knob = mTargetRECT;
  g.DrawRotatedBitmap(mBitmap, knob.MW(), knob.MH(), AngleForValue(GetValue(0)), &mBlend);

  if (mLabelVisible)
    DrawValueLabel(g);
  else if (mRECT != mTargetRECT)
    mRECT = mTargetRECT; // the frame that erased the label has been drawn
}

// -------------------------------------------------------------------------------------
// Value label

IRECT IBKnobRotaterControlExt::GetValueLabelRECT() const
{
  const IRECT& knob = mTargetRECT;
  return IRECT::MakeXYWH(knob.MW() - 0.5f * kLabelWidth, knob.B + kLabelGap, kLabelWidth, kLabelHeight);
}

std::string IBKnobRotaterControlExt::GetValueLabelText() const
{
  const iplug::IParam* pParam = GetParam(0);
  if (!pParam)
    return {};
  std::string text;
  pParam->GetDisplay(GetValue(0), true, text);
  if (const char* label = pParam->GetLabel(); label && *label)
  {
    text += ' ';
    text += label;
  }
  return text;
}

void IBKnobRotaterControlExt::ShowValueLabel()
{
  if (!mShowsValueLabel || !GetParam(0))
    return;
  mLabelVisible = true;
  // Grown to cover the label, so that the frames that draw or erase it repaint its area.
  mRECT = mTargetRECT.Union(GetValueLabelRECT());
  SetDirty(false);
}

void IBKnobRotaterControlExt::HideValueLabel()
{
  if (!mLabelVisible)
    return;
  mLabelVisible = false;
  SetDirty(false); // the drawing rect shrinks back once this frame has erased the label
}

void IBKnobRotaterControlExt::DrawValueLabel(IGraphics& g) const
{
  const std::string text = GetValueLabelText();
  const IRECT r = GetValueLabelRECT();
  g.FillRoundRect(kDragLabelFill, r, kDragLabelCornerRadius);
  g.DrawRoundRect(kDragLabelOutline, r, kDragLabelCornerRadius, nullptr, 1.f);
  g.DrawText(DragLabelText(), text.c_str(), r);
}

// -------------------------------------------------------------------------------------
// Mouse

void IBKnobRotaterControlExt::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  IBKnobControl::OnMouseDown(x, y, mod);
  if (mod.R)
    return;
  if (mLabelTimerRunning)
  {
    mLabelTimerRunning = false;
    mAnimationFunc = nullptr;
  }
  ShowValueLabel();
}

void IBKnobRotaterControlExt::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IBKnobControl::OnMouseUp(x, y, mod);
  HideValueLabel();
}

void IBKnobRotaterControlExt::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  IBKnobControl::OnMouseWheel(x, y, mod, d);
  if (!mShowsValueLabel || (GetUI() && GetUI()->ControlIsCaptured(this)))
    return;
  ShowValueLabel();
  if (!mLabelVisible)
    return;
  // The label goes once the wheel has been still for a moment; the timer runs in the
  // context's per-frame animation step.
  mLastWheelMs = iplug::igraphics::MonotonicMs();
  if (!mLabelTimerRunning)
  {
    mLabelTimerRunning = true;
    SetAnimation([](IControl* pControl) {
      auto* knob = static_cast<IBKnobRotaterControlExt*>(pControl);
      if (iplug::igraphics::MonotonicMs() - knob->mLastWheelMs >= kWheelLabelHoldMs)
        knob->OnEndAnimation();
    });
  }
}

void IBKnobRotaterControlExt::OnRescale()
{
  IBKnobControl::OnRescale();
  if (mLabelVisible && !mLabelTimerRunning && GetUI() && !GetUI()->ControlIsCaptured(this))
    HideValueLabel();
}

bool IBKnobRotaterControlExt::IsDirty()
{
  return mLabelTimerRunning ? mDirty : IBKnobControl::IsDirty();
}

void IBKnobRotaterControlExt::OnEndAnimation()
{
  const bool labelTimer = mLabelTimerRunning;
  mLabelTimerRunning = false;
  IBKnobControl::OnEndAnimation();
  if (labelTimer)
    HideValueLabel();
}

} // namespace fenmoor
