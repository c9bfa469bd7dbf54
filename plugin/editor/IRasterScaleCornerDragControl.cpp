/*
 * Draws a triangle in the editor's lower-right corner and turns drags on it into snapped changes
 * of the editor's draw scale. The constructor only makes a provisional rectangle from the given
 * bounds; UpdateGeometry places everything again from the context's size and draw scale on attach,
 * rescale and resize. Mouse-down remembers the starting scale and puts the context into stepped
 * resizing. Mouse-up asks the context to snap to NearestStep. Draw calls that same NearestStep, so
 * the tag shown during a drag names the step the release will pick.
 */
#include "IRasterScaleCornerDragControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "IGraphics.h"
#include "DragLabelStyle.h"

namespace fenmoor
{

using namespace iplug::igraphics;

namespace
{
// Two scales closer than this count as equal, so rounding noise neither triggers a snap nor breaks
// a tie.
constexpr float kScaleTolerance = 0.0001f;
/** Room left of and above the hit square for the snap label. */
constexpr float kLabelRoom = 72.f;
// The label gap and size are in screen pixels; they are multiplied by 1 / draw scale where used.
constexpr float kLabelGap = 8.f;
constexpr float kLabelWidth = 58.f;
constexpr float kLabelHeight = 20.f;
} // namespace

IRasterScaleCornerDragControl::IRasterScaleCornerDragControl(const IRECT& bounds, float cornerSize,
                                                             std::vector<float> scaleSteps,
                                                             const IColor& normalColor,
                                                             const IColor& mouseOverColor, const IColor& dragColor,
                                                             const IText& labelText)
: IControl(IRECT(bounds.R - 2.f * cornerSize + 1.f, bounds.B - 2.f * cornerSize + 1.f, bounds.R - 1.f,
                 bounds.B - 1.f)),
  mCornerSize(cornerSize),
  mTriangleRect(bounds.R - cornerSize + 1.f, bounds.B - cornerSize + 1.f, bounds.R - 1.f, bounds.B - 1.f),
  mLabelText(labelText), mNormalColor(normalColor), mMouseOverColor(mouseOverColor), mDragColor(dragColor),
  mScaleSteps(std::move(scaleSteps))
{
  // The steps are sorted ascending so that NearestStep, which keeps the first strictly closer
  // step, lands on the smaller of two equal candidates.
  std::sort(mScaleSteps.begin(), mScaleSteps.end());
}

float IRasterScaleCornerDragControl::DrawScale() const
{
  return GetUI() ? GetUI()->GetDrawScale() : 1.f;
}

// -------------------------------------------------------------------------------------
// Geometry

void IRasterScaleCornerDragControl::UpdateGeometry()
{
  const IGraphics* g = GetUI();
  if (!g)
    return;
  // k turns screen pixels into editor units; the 0.0001 floor avoids dividing by zero. With width
  // 650, height 250, scale 2 and size 20, k is 0.5: the triangle is (641, 241)–(649, 249), the hit
  // square starts at (631, 231) and the control at (595, 195).
  const float k = 1.f / std::max(0.0001f, g->GetDrawScale());
  const float w = static_cast<float>(g->Width());
  const float h = static_cast<float>(g->Height());
  const float s = mCornerSize;
  mTriangleRect = IRECT(w - s * k + 1.f, h - s * k + 1.f, w - 1.f, h - 1.f);
  mHitRect = IRECT(w - 2.f * s * k + 1.f, h - 2.f * s * k + 1.f, w - 1.f, h - 1.f);
  // The control reaches past the hit square up and to the left so that its bounds cover the snap
  // tag drawn there. IsHit still limits clicks to the square.
  mRECT = IRECT(mHitRect.L - kLabelRoom * k, mHitRect.T - kLabelRoom * k, w - 1.f, h - 1.f);
  mTargetRECT = mRECT;
}

void IRasterScaleCornerDragControl::OnAttached()
{
  if (GetUI())
    GetUI()->EnableMouseOver(true);
  UpdateGeometry();
}

void IRasterScaleCornerDragControl::OnRescale()
{
  UpdateGeometry();
}

void IRasterScaleCornerDragControl::OnResize()
{
  UpdateGeometry();
}

bool IRasterScaleCornerDragControl::IsHit(float x, float y) const
{
  return mHitRect.Contains(x, y);
}

// -------------------------------------------------------------------------------------
// Mouse

void IRasterScaleCornerDragControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // The cursor is swapped once per entry and the old one is saved, so repeated over-events don't
  // overwrite the saved cursor with the resize cursor.
  if (!mMouseOverCorner && GetUI())
  {
    mSavedCursor = GetUI()->SetMouseCursor(ECursor::SizeNWSE);
    mMouseOverCorner = true;
  }
  IControl::OnMouseOver(x, y, mod);
}

void IRasterScaleCornerDragControl::OnMouseOut()
{
  // The cursor is restored only if this control changed it.
  if (mMouseOverCorner && GetUI())
    GetUI()->SetMouseCursor(mSavedCursor);
  mMouseOverCorner = false;
  IControl::OnMouseOut();
}

void IRasterScaleCornerDragControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  IGraphics* g = GetUI();
  if (mod.R || !g)
    return;
  // From here the context turns drags into scale changes.
  mInitialScale = g->GetDrawScale();
  // The mouse-down starts the resize mode of the context; the scale it ends on is judged on
  // mouse-up.
  g->SetResizingInProcess(true);
  g->SetFreeScaling(false);
}

void IRasterScaleCornerDragControl::OnMouseUp(float, float, const IMouseMod& mod)
{
  IGraphics* g = GetUI();
  if (mod.S || !g)
    return; // Shift keeps the free scale
  const float scale = g->GetDrawScale();
  // A release at the starting scale, such as a plain click, snaps nothing.
  if (std::fabs(scale - mInitialScale) <= kScaleTolerance)
    return;
  const float best = NearestStep(scale);
  // The context applies it once the mouse-up has been dispatched.
  if (std::fabs(best - scale) > kScaleTolerance)
    g->SetPendingSnapScale(best);
}

void IRasterScaleCornerDragControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  IGraphics* g = GetUI();
  if (!g)
    return;
  g->SetResizingInProcess(true);
  g->SetFreeScaling(false);
  // The scale goes back to 1 at the current width and height, in the same stepped mode as a drag,
  // and the resize is then ended at once.
  g->Resize(g->Width(), g->Height(), 1.f, true);
  g->EndDragResize();
}

float IRasterScaleCornerDragControl::NearestStep(float scale) const
{
  // With no steps the current scale is returned, so a snap to it is within tolerance and leaves
  // the scale alone.
  float best = DrawScale();
  float bestDistance = std::numeric_limits<float>::max();
  for (const float step : mScaleSteps)
  {
    // For scale 1.375 with steps 1, 1.25, 1.5, 1.75, 2, the steps 1.25 and 1.5 are both 0.125
    // away, and 1.25 is kept.
    const float distance = std::fabs(scale - step);
    if (distance < bestDistance)
    {
      best = step;
      bestDistance = distance;
    }
    else if (std::fabs(distance - bestDistance) <= kScaleTolerance && step < best)
    {
      best = step;
    }
  }
  return best;
}

// -------------------------------------------------------------------------------------
// Drawing

bool IRasterScaleCornerDragControl::SnapLabelShown() const
{
  const IGraphics* g = GetUI();
  // The tag shows only during a stepped drag that has left the starting scale, which matches the
  // case in which OnMouseUp could snap.
  return g && g->GetResizingInProcess() && !g->GetFreeScaling() &&
         std::fabs(g->GetDrawScale() - mInitialScale) > kScaleTolerance;
}

void IRasterScaleCornerDragControl::Draw(IGraphics& g)
{
  // Any resize in progress, including one from a double-click, paints the drag colour.
  const IColor& color = g.GetResizingInProcess() ? mDragColor : (GetMouseIsOver() ? mMouseOverColor : mNormalColor);
  const IRECT& t = mTriangleRect;
  g.FillTriangle(color, t.L, t.B, t.R, t.T, t.R, t.B);

  if (!SnapLabelShown())
    return;

  const float k = 1.f / std::max(0.0001f, g.GetDrawScale());
  const float best = NearestStep(g.GetDrawScale());
  const float right = t.L - kLabelGap * k;
  const float bottom = t.T - kLabelGap * k;
  const IRECT label(right - kLabelWidth * k, bottom - kLabelHeight * k, right, bottom);

  char text[16];
  // For example, a best step of 1.5 prints "150%".
  std::snprintf(text, sizeof(text), "%d%%", static_cast<int>(std::lround(best * 100.f)));

  g.FillRoundRect(kDragLabelFill, label, kDragLabelCornerRadius * k);
  g.DrawRoundRect(kDragLabelOutline, label, kDragLabelCornerRadius * k, nullptr, 1.f);
  g.DrawText(mLabelText.WithSize(12.f * k), text, label);
}

} // namespace fenmoor
