// Graphics context: construction, the control list, the frame cycle, scaling and size.

#include "IGraphics.h"
#include "IGraphicsBitmapCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>

#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// Construction

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: mWidth(w), mHeight(h), mFPS(fps), mDrawScale(scale), mDelegate(dlg)
{
  // Each context adds one to the use count of the process-wide bitmap cache, under the cache's own
  // mutex; the destructor takes it away again.
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  ++cache.useCount;
}

IGraphics::~IGraphics()
{
  // The backend and platform parts are gone: tear down without calling into them.
  ClearCapture(true);
  // Hover and prompt pointers are cleared before any control is destroyed, so none of them is left
  // pointing at a destroyed control.
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
  if (mInPopupMenu && mPopupGestureOpen)
    EndGestures(mInPopupMenu);
  mInPopupMenu = nullptr;
  mPopupGestureOpen = false;
  mInTextEntry = nullptr;
  // The tag map holds raw pointers into the controls, so it is emptied before the controls it
  // points to are destroyed.
  mCtrlTags.clear();
  // Popping from the back destroys the controls in reverse attach order, last attached first.
  while (!mControls.empty())
    mControls.pop_back();

  // Only the last context clears the cached pictures: with two editors open, closing one leaves
  // the count at 1 and the pictures stay.
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (--cache.useCount == 0)
    cache.entries.clear();
}

// -------------------------------------------------------------------------------------
// Controls

IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
  if (!pControl)
    return nullptr;

  // Only tags above kNoTag are registered. A duplicate tag makes try_emplace fail before the
  // control is touched, so the caller still owns it: a second control attached with tag 3 gets
  // null back.
  if (ctrlTag > kNoTag && !mCtrlTags.try_emplace(ctrlTag, pControl).second)
    return nullptr;

  // The delegate and context are set before OnInit so the callbacks can reach them. Ownership is
  // taken only after OnRescale, and OnAttached runs last, when GetControlIdx can already find the
  // control.
  pControl->SetDelegateAndGraphics(&mDelegate, this);
  pControl->OnInit();
  pControl->OnResize();
  pControl->OnRescale();
  pControl->SetGroup(group);
  mControls.emplace_back(pControl);
  pControl->OnAttached();
  return pControl;
}

int IGraphics::GetControlIdx(const IControl* pControl) const
{
  // Linear search over the list, so the cost grows with the number of controls.
  for (int i = 0; i < NControls(); ++i)
    if (mControls[static_cast<size_t>(i)].get() == pControl)
      return i;
  return -1;
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const
{
  const auto it = mCtrlTags.find(ctrlTag);
  return it == mCtrlTags.end() ? nullptr : it->second;
}

IControl* IGraphics::GetControlWithParamIdx(int paramIdx) const
{
  // Without this guard, unbound controls, whose parameter is kNoParameter, could match.
  if (paramIdx <= kNoParameter)
    return nullptr;
  for (const auto& control : mControls)
    if (control->GetParamIdx(0) == paramIdx)
      return control.get();
  return nullptr;
}

void IGraphics::RemoveAllControls()
{
  // Captured controls get their host gestures ended while they still exist.
  ReleaseMouseCapture();
  mMouseOver = nullptr;
  mMouseOverIdx = -1;

  // Prompts cannot complete into destroyed controls.
  if (mInPopupMenu && mPopupGestureOpen)
    EndGestures(mInPopupMenu);
  mInPopupMenu = nullptr;
  mPopupGestureOpen = false;
  mInTextEntry = nullptr;

  mCtrlTags.clear();
  while (!mControls.empty())
    mControls.pop_back();
}

void IGraphics::ForAllControlsFunc(const IControlFunction& func)
{
  // Later entries are drawn on top; any framework overlay controls would follow the list.
  ForStandardControlsFunc(func);
}

void IGraphics::ForStandardControlsFunc(const IControlFunction& func)
{
  for (const auto& control : mControls)
    func(control.get());
}

void IGraphics::ForControlWithParam(int paramIdx, const IControlFunction& func)
{
  // LinkedToParam gives the control's value index bound to the parameter, or kNoValIdx when none
  // is bound.
  for (const auto& control : mControls)
    if (control->LinkedToParam(paramIdx) > kNoValIdx)
      func(control.get());
}

void IGraphics::ForControlWithParam(const std::vector<int>& params, const IControlFunction& func)
{
  // A parameter listed twice calls func twice for each control bound to it.
  for (const int paramIdx : params)
    ForControlWithParam(paramIdx, func);
}

void IGraphics::ForControlInGroup(const char* group, const IControlFunction& func)
{
  // A null group is treated as the empty string, so it matches controls attached with the default
  // group "".
  const char* g = group ? group : "";
  for (const auto& control : mControls)
    if (std::strcmp(control->GetGroup(), g) == 0)
      func(control.get());
}

void IGraphics::HideControl(int paramIdx, bool hide)
{
  ForControlWithParam(paramIdx, [hide](IControl* c) { c->Hide(hide); });
}

void IGraphics::DisableControl(int paramIdx, bool disable)
{
  ForControlWithParam(paramIdx, [disable](IControl* c) { c->SetDisabled(disable); });
}

void IGraphics::SetAllControlsDirty()
{
  ForAllControlsFunc([](IControl* c) { c->SetDirty(false, kNoValIdx); });
}

void IGraphics::SetAllControlsClean()
{
  ForAllControlsFunc([](IControl* c) { c->SetClean(); });
}

void IGraphics::UpdatePeers(IControl* pSource, int valIdx)
{
  if (!pSource)
    return;
  // The parameter comes from the source's own value index; a value not bound to any parameter has
  // no peers.
  const int paramIdx = pSource->GetParamIdx(valIdx);
  if (paramIdx <= kNoParameter)
    return;
  const double value = pSource->GetValue(valIdx);
  for (const auto& control : mControls)
  {
    // The source is skipped so it is not set again from its own value.
    if (control.get() == pSource)
      continue;
    // The peer's value index can differ from the source's. If source index 1 and peer index 0 are
    // both bound to parameter 5, the peer receives the value at its index 0.
    const int peerValIdx = control->LinkedToParam(paramIdx);
    if (peerValIdx > kNoValIdx)
      control->SetValueFromDelegate(value, peerValIdx);
  }
}

// -------------------------------------------------------------------------------------
// Frame cycle

bool IGraphics::IsDirty(IRECTList& rects)
{
  if (mDisplayTickFunc)
    mDisplayTickFunc();

  // Animations run before the dirty scan, so a control an animation marks dirty is repainted in
  // the same frame.
  ForAllControlsFunc([](IControl* c) { c->Animate(); });

  bool dirty = false;
  ForAllControlsFunc([&](IControl* c) {
    if (!c->IsDirty())
      return;
    // The padded rect is clamped to the parent's padded rect, so a child reaching outside its
    // parent adds no area beyond it.
    IRECT r = c->GetRECT().GetPadded(kDirtyPadding);
    if (const IControl* parent = c->GetParent())
      r.ClampInside(parent->GetRECT().GetPadded(kDirtyPadding));
    rects.Add(r);
    dirty = true;
  });
  return dirty;
}

void IGraphics::Draw(IRECTList& rects)
{
  // With an empty list there is no BeginFrame/EndFrame pair, so the backend does no frame work.
  if (rects.Size() == 0)
    return;

  // Backing scale is screen scale × draw scale, for example 2 × 1.5 = 3 device pixels per editor
  // unit.
  const float scale = GetBackingPixelScale();
  BeginFrame();

  if (mStrict)
  {
    Draw(rects.Bounds().GetPixelAligned(scale), scale);
  }
  else
  {
    rects.PixelAlign(scale);
    rects.Optimize();
    for (const IRECT& r : rects)
      Draw(r, scale);
  }

  EndFrame();
}

void IGraphics::Draw(const IRECT& area, float scale)
{
  // Every control is visited for each rect; DrawControl skips those outside it.
  ForAllControlsFunc([&](IControl* c) { DrawControl(c, area, scale); });
}

void IGraphics::DrawControl(IControl* pControl, const IRECT& area, float scale)
{
  if (!pControl)
    return;
  // The background is drawn even when hidden, so that nothing stale shows through.
  if (pControl->IsHidden() && pControl != GetControl(0))
    return;

  // The clip is the area intersected with the control's padded, pixel-aligned rect.
  IRECT clip = area.Intersect(pControl->GetRECT().GetPadded(kDirtyPadding).GetPixelAligned(scale));
  if (clip.W() <= 0.f || clip.H() <= 0.f)
    return;

  // Walking up the ancestors, a disjoint ancestor skips the control and an overlapping one narrows
  // the clip.
  for (const IControl* ancestor = pControl->GetParent(); ancestor; ancestor = ancestor->GetParent())
  {
    const IRECT p = ancestor->GetRECT().GetPadded(kDirtyPadding).GetPixelAligned(scale);
    if (!clip.Intersects(p))
      return;
    clip.ClampInside(p);
  }

  PrepareRegion(clip);
  pControl->Draw(*this);
  CompleteRegion(clip);
}

void IGraphics::PrepareRegion(const IRECT& region)
{
  // Resetting the transform per control keeps one control's transforms from leaking into the next.
  mTransformStack.clear();
  mTransform = IMatrix();
  PathTransformSetMatrix(mTransform);
  PathClear();
  SetClipRegion(region);
  mClipRECT = region;
}

bool IGraphics::DrawFrame()
{
  IRECTList rects;
  // When nothing is dirty, the GL context is never activated.
  if (!IsDirty(rects))
    return false;
  // Controls are marked clean before drawing, so one that dirties itself while drawing is picked
  // up next frame.
  SetAllControlsClean();
  ActivateGLContext();
  Draw(rects);
  DeactivateGLContext();
  return true;
}

void IGraphics::SetStrictDrawing(bool strict)
{
  mStrict = strict;
  SetAllControlsDirty();
}

void IGraphics::BeginFrame()
{
  mPrevTimestamp = MonotonicMs() / 1000.0;
}

// -------------------------------------------------------------------------------------
// Scaling and size

int ScaledPixels(int points, float scale)
{
  // The product is computed in double to avoid float rounding. 650 × 1.25 = 812.5, and
  // ceil(812.49) gives 813. Non-finite or non-positive products give 0, and results at or above
  // INT_MAX saturate there.
  const double exact = static_cast<double>(points) * static_cast<double>(scale);
  if (!std::isfinite(exact) || exact <= 0.0)
    return 0;
  const double pixels = std::ceil(exact - 0.01);
  return pixels >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(pixels);
}

void IGraphics::SetScreenScale(float scale)
{
  // Non-finite or non-positive scales are ignored and leave the context unchanged.
  if (!std::isfinite(scale) || scale <= 0.f)
    return;

  mScreenScale = scale;
  PlatformResize(mDelegate.EditorResizeFromUI(PlatformWindowWidth(), PlatformWindowHeight(), true));
  // Controls rescale first, then are marked dirty, then DrawResize recreates the surface at the
  // new pixel size.
  ForAllControlsFunc([](IControl* c) { c->OnRescale(); });
  ForAllControlsFunc([](IControl* c) { c->SetDirty(false, kNoValIdx); });
  DrawResize();
}

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize)
{
  // A scale that is not a number (a corrupt size record, a drag from the origin) is refused
  // rather than clamped into something arbitrary.
  if (std::isnan(scale))
    return;

  mDelegate.ConstrainEditorResize(w, h);
  // std::max with a NaN first argument returns NaN, so this clamp alone would let NaN through;
  // hence the earlier isnan check.
  scale = std::min(std::max(scale, mMinScale), mMaxScale);

  // An unchanged size and scale return before any rescale or repaint.
  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;

  // During a drag-resize the pointer stays captured, so the gesture keeps receiving drags.
  if (!mResizingInProcess)
    ReleaseMouseCapture();

  mDrawScale = scale;
  mWidth = w;
  mHeight = h;

  PlatformResize(mDelegate.EditorResizeFromUI(PlatformWindowWidth(), PlatformWindowHeight(), needsPlatformResize));
  ForAllControlsFunc([](IControl* c) { c->OnRescale(); });
  ForAllControlsFunc([](IControl* c) { c->SetDirty(false, kNoValIdx); });
  DrawResize();

  if (mLayoutOnResize)
    mDelegate.LayoutUI(this);
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  // Arguments given in either order still give min ≤ max: (2, 0.5) becomes 0.5..2.
  mMinScale = std::min(lo, hi);
  mMaxScale = std::max(lo, hi);
}

void IGraphics::EnableTooltips(bool enable)
{
  mEnableTooltips = enable;
  // Disabling tooltips leaves mouse-over tracking as it was.
  if (enable)
    mEnableMouseOver = true;
}

void IGraphics::EndDragResize()
{
  mResizingInProcess = false;
  if (mGUISizeMode == EUIResizerMode::Scale)
  {
    ForAllControlsFunc([](IControl* c) { c->OnRescale(); });
    SetAllControlsDirty();
  }
}

void IGraphics::OnDragResize(float x, float y)
{
  if (mGUISizeMode == EUIResizerMode::Size)
  {
    // Size mode truncates the pointer position to whole units to get the new size, keeping the
    // current scale.
    Resize(static_cast<int>(x), static_cast<int>(y), mDrawScale, true);
  }
  else
  {
    // The scale grows with the pointer's distance relative to the mouse-down point. With
    // mouse-down at (400, 300), scale 1 and the pointer at (600, 360), scaleX is 1.5 and scaleY is
    // 1.2.
    const float scaleX = x * mDrawScale / mMouseDownX;
    const float scaleY = y * mDrawScale / mMouseDownY;
    // The smaller factor is used, 1.2 in that example, so both dimensions scale by the same
    // amount.
    Resize(mWidth, mHeight, std::min(scaleX, scaleY), true);
  }
}

} // namespace iplug::igraphics
