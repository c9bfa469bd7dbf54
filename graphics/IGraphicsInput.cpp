// Graphics context: routing of pointer, wheel, key and drop events to controls, with
// capture, hover and host gestures.

#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// Input routing

void IGraphics::BeginGestures(IControl* pControl)
{
  // Opens one host gesture for each value slot that is bound to a parameter. A slot whose index is
  // kNoParameter or lower is skipped. EndGestures walks the same slots the same way, so each Begin
  // is matched by one End.
  for (int v = 0; v < pControl->NVals(); ++v)
  {
    const int paramIdx = pControl->GetParamIdx(v);
    if (paramIdx > kNoParameter)
      mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
  }
}

void IGraphics::EndGestures(IControl* pControl)
{
  for (int v = 0; v < pControl->NVals(); ++v)
  {
    const int paramIdx = pControl->GetParamIdx(v);
    if (paramIdx > kNoParameter)
      mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
  }
}

// A touch with no capture entry gives null. The mouse is keyed by its touchID like any finger, so
// one map holds the captures of both.
IControl* IGraphics::CapturedControl(ITouchID touchId) const
{
  const auto it = mCapturedMap.find(touchId);
  return it == mCapturedMap.end() ? nullptr : it->second.control;
}

bool IGraphics::ControlIsCaptured(const IControl* pControl) const
{
  // Searches every capture, not just one touch. It is true when any touch holds pControl, which
  // lets GetMouseControl keep a control to a single finger.
  return std::any_of(mCapturedMap.begin(), mCapturedMap.end(),
                     [pControl](const auto& entry) { return entry.second.control == pControl; });
}

void IGraphics::ClearCapture(bool endGestures)
{
  // Take the map first: the delegate may call back into this context.
  auto captured = std::move(mCapturedMap);
  // A moved-from map is in a valid but unspecified state, so it is cleared to make sure it is
  // empty.
  mCapturedMap.clear();
  // Without endGestures, open gestures are dropped and the host is never told they ended. With it,
  // only the entries whose gesture was begun are ended.
  if (!endGestures)
    return;
  for (const auto& entry : captured)
    if (entry.second.gestureOpen)
      EndGestures(entry.second.control);
}

void IGraphics::ReleaseTouch(ITouchID touchId)
{
  // The control's handler may have released the capture itself (which ended the gesture).
  const auto it = mCapturedMap.find(touchId);
  if (it == mCapturedMap.end())
    return;
  // The flag is cleared before EndGestures. If the delegate calls back and releases this touch
  // again, it then finds no open gesture, so nothing is ended twice.
  if (it->second.gestureOpen)
  {
    it->second.gestureOpen = false;
    EndGestures(it->second.control);
  }
  // The entry is erased by key, not by iterator, which stays correct even if callbacks have
  // already removed the entry.
  mCapturedMap.erase(touchId);
}

// Ends every open gesture and drops all captures, then shows the cursor again if a drag had hidden
// it.
void IGraphics::ReleaseMouseCapture()
{
  ClearCapture(true);
  if (mCursorHidden)
    HideMouseCursor(false, true);
}

int IGraphics::GetMouseControlIdx(float x, float y, bool mouseOver)
{
  // When hover tracking is off, the result is -1, the same as no hit.
  if (mouseOver && !mEnableMouseOver)
    return -1;

  // The background never takes hover.
  const int lowest = mouseOver ? 1 : 0;
  // The search runs from the last-added control down, so the top-most control wins. With controls
  // 0..2, hover tries 2 and 1, while a click tries 2, 1 and 0.
  for (int i = NControls() - 1; i >= lowest; --i)
  {
    const IControl* c = mControls[static_cast<size_t>(i)].get();
    if (c->IsHidden() || c->GetIgnoreMouse())
      continue;
    // A disabled control is hit only if it has opted in to this kind of event.
    const bool allowedWhenDisabled =
      mouseOver ? c->GetMouseOverWhenDisabled() : c->GetMouseEventsWhenDisabled();
    if ((!c->IsDisabled() || allowedWhenDisabled) && c->IsHit(x, y))
      return i;
  }
  return -1;
}

IControl* IGraphics::GetMouseControl(float x, float y, bool capture, bool mouseOver, ITouchID touchId)
{
  // A captured touch keeps its control wherever it moves, so a drag off the control still reaches
  // it. In that case idx stays -1.
  IControl* control = CapturedControl(touchId);
  int idx = -1;

  if (!control)
  {
    idx = GetMouseControlIdx(x, y, mouseOver);
    control = GetControl(idx);
  }

  if (capture && control)
  {
    // With multi-touch on, a second finger on a control already held by another finger is refused
    // (null), unless the control wants multi-touch.
    if (mEnableMultiTouch && !control->GetWantsMultiTouch() && ControlIsCaptured(control) &&
        CapturedControl(touchId) != control)
      return nullptr;
    auto& entry = mCapturedMap[touchId];
    // A new capture starts with no gesture open. Capturing the same control again keeps its
    // gestureOpen flag.
    if (entry.control != control)
      entry = Capture{control, false};
  }

  // Hover from a captured touch sets mMouseOverIdx to -1, because idx is only set by a hit search.
  if (mouseOver)
    mMouseOverIdx = idx;

  return control;
}

void IGraphics::OnMouseDown(const std::vector<IMouseInfo>& points)
{
  // The press origin is recorded only when a single pointer goes down.
  if (points.size() == 1)
  {
    mMouseDownX = points[0].x;
    mMouseDownY = points[0].y;
  }

  for (const IMouseInfo& point : points)
  {
    const float x = point.x;
    const float y = point.y;
    const IMouseMod& mod = point.ms;

    // The control is captured before it sees the press. Pointers that hit nothing, or are refused,
    // are skipped.
    IControl* pControl = GetMouseControl(x, y, true, false, mod.touchID);
    if (!pControl)
      continue;

    const int valIdx = pControl->GetValIdxForPos(x, y);
    // A point outside every value slot falls back to slot 0's parameter.
    const int paramIdx = pControl->GetParamIdx(valIdx > kNoValIdx ? valIdx : 0);

    // A right-click on a parameter-bound control drops all captures and opens its context menu
    // instead of a press. The return skips the rest of the batch.
    if (mod.R && paramIdx > kNoParameter)
    {
      ReleaseMouseCapture();
      mPromptPopupMenu.Clear();
      pControl->CreateContextMenu(mPromptPopupMenu);
      if (mPromptPopupMenu.NItems() > 0)
        DoCreatePopupMenu(*pControl, mPromptPopupMenu, IRECT(x, y, x, y), kNoValIdx, true);
      return;
    }

    mLastClickedParam = paramIdx;

    // One gesture per press: a second mouse-down of the same pointer without a mouse-up
    // in between does not begin another.
    auto it = mCapturedMap.find(mod.touchID);
    if (it != mCapturedMap.end() && !it->second.gestureOpen)
    {
      it->second.gestureOpen = true;
      BeginGestures(pControl);
    }

    pControl->OnMouseDown(x, y, mod);
  }
}

// Each captured pointer gets OnMouseUp while it is still captured. ReleaseTouch then ends its
// gesture and frees the capture.
void IGraphics::OnMouseUp(const std::vector<IMouseInfo>& points)
{
  if (!mCapturedMap.empty())
  {
    for (const IMouseInfo& point : points)
    {
      IControl* pControl = CapturedControl(point.ms.touchID);
      if (!pControl)
        continue;

      pControl->OnMouseUp(point.x, point.y, point.ms);
      ReleaseTouch(point.ms.touchID);
    }
  }

  // Any mouse-up ends a drag-resize that is in progress.
  if (mResizingInProcess)
  {
    EndDragResize();
    mFreeScaling = false;
  }

  // mPendingSnapScale is read and zeroed before Resize, so it is applied once. Width and height
  // are kept and only the scale changes.
  if (mPendingSnapScale > 0.f)
  {
    const float scale = mPendingSnapScale;
    mPendingSnapScale = 0.f;
    mResizingInProcess = true;
    mFreeScaling = false;
    Resize(mWidth, mHeight, scale, true);
    EndDragResize();
  }

  // Hover is refreshed only for a lone mouse pointer, never for touches.
  if (points.size() == 1 && !points[0].ms.IsTouch())
    UpdateMouseOver(points[0].x, points[0].y, points[0].ms);
}

void IGraphics::OnMouseDrag(const std::vector<IMouseInfo>& points)
{
  // While resizing, a single-pointer drag resizes the editor and never reaches the controls. Shift
  // (ms.S) switches on free scaling.
  if (mResizingInProcess && points.size() == 1)
  {
    mFreeScaling = points[0].ms.S;
    OnDragResize(points[0].x, points[0].y);
    return;
  }

  if (mCapturedMap.empty())
    return;

  for (const IMouseInfo& point : points)
  {
    IControl* pControl = CapturedControl(point.ms.touchID);
    // Drag events with no movement are not passed on.
    if (pControl && (point.dX != 0.f || point.dY != 0.f))
      pControl->OnMouseDrag(point.x, point.y, point.dX, point.dY, point.ms);
  }
}

void IGraphics::OnTouchCancelled(const std::vector<IMouseInfo>& points)
{
  for (const IMouseInfo& point : points)
  {
    // A cancelled touch gets OnTouchCancelled instead of OnMouseUp, and its capture and gesture
    // are then released in the same way.
    IControl* pControl = CapturedControl(point.ms.touchID);
    if (!pControl)
      continue;
    pControl->OnTouchCancelled(point.x, point.y, point.ms);
    ReleaseTouch(point.ms.touchID);
  }
}

bool IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  IControl* pControl = GetMouseControl(x, y, true, false, mod.touchID);
  if (!pControl)
    return false;

  // A control that takes double clicks as single clicks gets another press, and its capture lasts
  // until the mouse-up. Otherwise the double click is delivered and every capture is released at
  // once, which ends any gesture.
  if (pControl->GetMouseDblAsSingleClick())
  {
    OnMouseDown({IMouseInfo{x, y, 0.f, 0.f, mod}});
  }
  else
  {
    pControl->OnMouseDblClick(x, y, mod);
    ReleaseMouseCapture();
  }
  return true;
}

bool IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float delta)
{
  // The wheel never captures, but a held touch's control still receives it.
  IControl* pControl = GetMouseControl(x, y, false, false, mod.touchID);
  if (pControl)
    pControl->OnMouseWheel(x, y, mod, delta);
  return pControl != nullptr;
}

bool IGraphics::UpdateMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl* pControl = GetMouseControl(x, y, false, true, mod.touchID);
  // OnMouseOut goes to the previous control only when the hovered control changes. OnMouseOver
  // reaches the current one on every move.
  if (pControl != mMouseOver)
  {
    if (mMouseOver)
      mMouseOver->OnMouseOut();
    mMouseOver = pControl;
  }
  if (mMouseOver)
    mMouseOver->OnMouseOver(x, y, mod);
  return pControl != nullptr;
}

bool IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  return UpdateMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  // SetMouseCursor stores the arrow (its result is the kind it replaced).
  SetMouseCursor(ECursor::Arrow);
  // Every control gets OnMouseOut, not only the hovered one.
  ForAllControlsFunc([](IControl* c) { c->OnMouseOut(); });
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
}

bool IGraphics::OnKeyDown(float x, float y, const IKeyPress& key)
{
  IControl* pControl = GetMouseControl(x, y, false);
  // The background (control 0) never handles keys. Keys no control takes go to mKeyHandlerFunc,
  // with false meaning key-down.
  if (pControl && pControl != GetControl(0) && pControl->OnKeyDown(x, y, key))
    return true;
  return mKeyHandlerFunc ? mKeyHandlerFunc(key, false) : false;
}

bool IGraphics::OnKeyUp(float x, float y, const IKeyPress& key)
{
  IControl* pControl = GetMouseControl(x, y, false);
  if (pControl && pControl != GetControl(0) && pControl->OnKeyUp(x, y, key))
    return true;
  return mKeyHandlerFunc ? mKeyHandlerFunc(key, true) : false;
}

void IGraphics::OnDrop(const char* str, float x, float y)
{
  // Drop targets get the first claim, from the top down, even when disabled. If none is hit, the
  // control under the point gets the drop, and that may be the background.
  for (int i = NControls() - 1; i >= 0; --i)
  {
    IControl* c = mControls[static_cast<size_t>(i)].get();
    if (!c->IsHidden() && c->IsDropTarget() && c->IsHit(x, y))
    {
      c->OnDrop(str);
      return;
    }
  }
  if (IControl* c = GetMouseControl(x, y, false))
    c->OnDrop(str);
}

void IGraphics::OnDropMultiple(const std::vector<const char*>& paths, float x, float y)
{
  // Uses the same order as OnDrop, but passes the whole list of paths.
  for (int i = NControls() - 1; i >= 0; --i)
  {
    IControl* c = mControls[static_cast<size_t>(i)].get();
    if (!c->IsHidden() && c->IsDropTarget() && c->IsHit(x, y))
    {
      c->OnDropMultiple(paths);
      return;
    }
  }
  if (IControl* c = GetMouseControl(x, y, false))
    c->OnDropMultiple(paths);
}

void IGraphics::OnAppearanceChanged(EUIAppearance appearance)
{
  // Does nothing when no appearance handler is set.
  if (mAppearanceChangedFunc)
    mAppearanceChangedFunc(appearance);
}

} // namespace iplug::igraphics
