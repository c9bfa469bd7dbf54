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
// Process-wide bitmap cache

namespace
{

/**
 * Pictures shared by every graphics context of the process, keyed by resource name and
 * scale. Each live context holds one use; the pictures are destroyed when the last one
 * goes.
 */
struct BitmapCache
{
  struct Entry
  {
    size_t hash = 0;
    std::string name;
    float scale = 0.f;
    std::unique_ptr<APIBitmap> bitmap;
  };

  std::mutex mutex;
  int useCount = 0;
  std::vector<Entry> entries;

  static size_t Hash(const char* name, float scale)
  {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "-%.1fx", static_cast<double>(scale));
    return std::hash<std::string>{}(std::string(name) + suffix);
  }

  // The callers hold the mutex.
  APIBitmap* Find(const char* name, float scale) const
  {
    const size_t hash = Hash(name, scale);
    for (const Entry& e : entries)
      if (e.hash == hash && e.scale == scale && e.name == name)
        return e.bitmap.get();
    return nullptr;
  }

  void Add(APIBitmap* bitmap, const char* name, float scale)
  {
    entries.push_back({Hash(name, scale), name, scale, std::unique_ptr<APIBitmap>(bitmap)});
  }

  void Remove(const APIBitmap* bitmap)
  {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [bitmap](const Entry& e) { return e.bitmap.get() == bitmap; }),
                  entries.end());
  }

  bool Holds(const APIBitmap* bitmap) const
  {
    return std::any_of(entries.begin(), entries.end(),
                       [bitmap](const Entry& e) { return e.bitmap.get() == bitmap; });
  }
};

BitmapCache& TheBitmapCache()
{
  static BitmapCache cache;
  return cache;
}

/** The source scales to look for, best first, for target scale t: t itself, then 3 (unless
 *  t is 3), then downwards; t + 1 is followed by t − 1. */
std::vector<int> CandidateScales(int t)
{
  std::vector<int> scales;
  for (int s = t; s > 0;)
  {
    scales.push_back(s);
    if (s == t && t != 3)
      s = 3;
    else if (s == t + 1)
      s = t - 1;
    else
      s = s - 1;
    if (std::find(scales.begin(), scales.end(), s) != scales.end())
      break;
  }
  return scales;
}

/** "name.ext" at scale s: the name itself at 1, else "name@<s>x.ext". */
std::string ScaledResourceName(const std::string& name, int s)
{
  if (s == 1)
    return name;
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  return stem + "@" + std::to_string(s) + "x" + ext;
}

} // namespace

int IGraphics::BitmapCacheUseCount()
{
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return cache.useCount;
}

int IGraphics::BitmapCacheSize()
{
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return static_cast<int>(cache.entries.size());
}

// -------------------------------------------------------------------------------------
// Construction

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: mWidth(w), mHeight(h), mFPS(fps), mDrawScale(scale), mDelegate(dlg)
{
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  ++cache.useCount;
}

IGraphics::~IGraphics()
{
  // The backend and platform parts are gone: tear down without calling into them.
  ClearCapture(true);
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
  if (mInPopupMenu && mPopupGestureOpen)
    EndGestures(mInPopupMenu);
  mInPopupMenu = nullptr;
  mPopupGestureOpen = false;
  mInTextEntry = nullptr;
  mCtrlTags.clear();
  while (!mControls.empty())
    mControls.pop_back();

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

  if (ctrlTag > kNoTag && !mCtrlTags.try_emplace(ctrlTag, pControl).second)
    return nullptr;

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
  for (const auto& control : mControls)
    if (control->GetParamIdx(0) == paramIdx)
      return control.get();
  return nullptr;
}

void IGraphics::RemoveAllControls()
{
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
  for (const auto& control : mControls)
    if (control->LinkedToParam(paramIdx) > kNoValIdx)
      func(control.get());
}

void IGraphics::ForControlWithParam(const std::vector<int>& params, const IControlFunction& func)
{
  for (const int paramIdx : params)
    ForControlWithParam(paramIdx, func);
}

void IGraphics::ForControlInGroup(const char* group, const IControlFunction& func)
{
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
  const int paramIdx = pSource->GetParamIdx(valIdx);
  if (paramIdx <= kNoParameter)
    return;
  const double value = pSource->GetValue(valIdx);
  for (const auto& control : mControls)
  {
    if (control.get() == pSource)
      continue;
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

  ForAllControlsFunc([](IControl* c) { c->Animate(); });

  bool dirty = false;
  ForAllControlsFunc([&](IControl* c) {
    if (!c->IsDirty())
      return;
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
  if (rects.Size() == 0)
    return;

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
  ForAllControlsFunc([&](IControl* c) { DrawControl(c, area, scale); });
}

void IGraphics::DrawControl(IControl* pControl, const IRECT& area, float scale)
{
  if (!pControl)
    return;
  // The background is drawn even when hidden, so that nothing stale shows through.
  if (pControl->IsHidden() && pControl != GetControl(0))
    return;

  IRECT clip = area.Intersect(pControl->GetRECT().GetPadded(kDirtyPadding).GetPixelAligned(scale));
  if (clip.W() <= 0.f || clip.H() <= 0.f)
    return;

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
  mTransformStack.clear();
  mTransform = IMatrix();
  PathTransformSetMatrix(mTransform);
  PathClear();
  SetClipRegion(region);
  mClipRECT = region;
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

void IGraphics::SetScreenScale(float scale)
{
  if (!std::isfinite(scale) || scale <= 0.f)
    return;

  mScreenScale = scale;
  const float windowScale = GetPlatformWindowScale();
  const int windowWidth = static_cast<int>(windowScale * static_cast<float>(WindowWidth()));
  const int windowHeight = static_cast<int>(windowScale * static_cast<float>(WindowHeight()));
  PlatformResize(mDelegate.EditorResizeFromUI(windowWidth, windowHeight, true));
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
  scale = std::min(std::max(scale, mMinScale), mMaxScale);

  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;

  if (!mResizingInProcess)
    ReleaseMouseCapture();

  mDrawScale = scale;
  mWidth = w;
  mHeight = h;

  const float windowScale = GetPlatformWindowScale();
  const int windowWidth = static_cast<int>(windowScale * static_cast<float>(WindowWidth()));
  const int windowHeight = static_cast<int>(windowScale * static_cast<float>(WindowHeight()));
  PlatformResize(mDelegate.EditorResizeFromUI(windowWidth, windowHeight, needsPlatformResize));
  ForAllControlsFunc([](IControl* c) { c->OnRescale(); });
  ForAllControlsFunc([](IControl* c) { c->SetDirty(false, kNoValIdx); });
  DrawResize();

  if (mLayoutOnResize)
    mDelegate.LayoutUI(this);
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  mMinScale = std::min(lo, hi);
  mMaxScale = std::max(lo, hi);
}

void IGraphics::EnableTooltips(bool enable)
{
  mEnableTooltips = enable;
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
    Resize(static_cast<int>(x), static_cast<int>(y), mDrawScale, true);
  }
  else
  {
    const float scaleX = x * mDrawScale / mMouseDownX;
    const float scaleY = y * mDrawScale / mMouseDownY;
    Resize(mWidth, mHeight, std::min(scaleX, scaleY), true);
  }
}

// -------------------------------------------------------------------------------------
// Input routing

void IGraphics::BeginGestures(IControl* pControl)
{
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

IControl* IGraphics::CapturedControl(ITouchID touchId) const
{
  const auto it = mCapturedMap.find(touchId);
  return it == mCapturedMap.end() ? nullptr : it->second.control;
}

bool IGraphics::ControlIsCaptured(const IControl* pControl) const
{
  return std::any_of(mCapturedMap.begin(), mCapturedMap.end(),
                     [pControl](const auto& entry) { return entry.second.control == pControl; });
}

void IGraphics::ClearCapture(bool endGestures)
{
  // Take the map first: the delegate may call back into this context.
  auto captured = std::move(mCapturedMap);
  mCapturedMap.clear();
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
  if (it->second.gestureOpen)
  {
    it->second.gestureOpen = false;
    EndGestures(it->second.control);
  }
  mCapturedMap.erase(touchId);
}

void IGraphics::ReleaseMouseCapture()
{
  ClearCapture(true);
  if (mCursorHidden)
    HideMouseCursor(false, true);
}

int IGraphics::GetMouseControlIdx(float x, float y, bool mouseOver)
{
  if (mouseOver && !mEnableMouseOver)
    return -1;

  // The background never takes hover.
  const int lowest = mouseOver ? 1 : 0;
  for (int i = NControls() - 1; i >= lowest; --i)
  {
    const IControl* c = mControls[static_cast<size_t>(i)].get();
    if (c->IsHidden() || c->GetIgnoreMouse())
      continue;
    const bool allowedWhenDisabled =
      mouseOver ? c->GetMouseOverWhenDisabled() : c->GetMouseEventsWhenDisabled();
    if ((!c->IsDisabled() || allowedWhenDisabled) && c->IsHit(x, y))
      return i;
  }
  return -1;
}

IControl* IGraphics::GetMouseControl(float x, float y, bool capture, bool mouseOver, ITouchID touchId)
{
  IControl* control = CapturedControl(touchId);
  int idx = -1;

  if (!control)
  {
    idx = GetMouseControlIdx(x, y, mouseOver);
    control = GetControl(idx);
  }

  if (capture && control)
  {
    if (mEnableMultiTouch && !control->GetWantsMultiTouch() && ControlIsCaptured(control) &&
        CapturedControl(touchId) != control)
      return nullptr;
    auto& entry = mCapturedMap[touchId];
    if (entry.control != control)
      entry = Capture{control, false};
  }

  if (mouseOver)
    mMouseOverIdx = idx;

  return control;
}

void IGraphics::OnMouseDown(const std::vector<IMouseInfo>& points)
{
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

    IControl* pControl = GetMouseControl(x, y, true, false, mod.touchID);
    if (!pControl)
      continue;

    const int valIdx = pControl->GetValIdxForPos(x, y);
    const int paramIdx = pControl->GetParamIdx(valIdx > kNoValIdx ? valIdx : 0);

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

  if (mResizingInProcess)
  {
    EndDragResize();
    mFreeScaling = false;
  }

  if (mPendingSnapScale > 0.f)
  {
    const float scale = mPendingSnapScale;
    mPendingSnapScale = 0.f;
    mResizingInProcess = true;
    mFreeScaling = false;
    Resize(mWidth, mHeight, scale, true);
    EndDragResize();
  }

  if (points.size() == 1 && !points[0].ms.IsTouch())
    UpdateMouseOver(points[0].x, points[0].y, points[0].ms);
}

void IGraphics::OnMouseDrag(const std::vector<IMouseInfo>& points)
{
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
    if (pControl && (point.dX != 0.f || point.dY != 0.f))
      pControl->OnMouseDrag(point.x, point.y, point.dX, point.dY, point.ms);
  }
}

void IGraphics::OnTouchCancelled(const std::vector<IMouseInfo>& points)
{
  for (const IMouseInfo& point : points)
  {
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
  IControl* pControl = GetMouseControl(x, y, false, false, mod.touchID);
  if (pControl)
    pControl->OnMouseWheel(x, y, mod, delta);
  return pControl != nullptr;
}

bool IGraphics::UpdateMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl* pControl = GetMouseControl(x, y, false, true, mod.touchID);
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
  mCursorType = SetMouseCursor(ECursor::Arrow);
  ForAllControlsFunc([](IControl* c) { c->OnMouseOut(); });
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
}

bool IGraphics::OnKeyDown(float x, float y, const IKeyPress& key)
{
  IControl* pControl = GetMouseControl(x, y, false);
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
  if (mAppearanceChangedFunc)
    mAppearanceChangedFunc(appearance);
}

// -------------------------------------------------------------------------------------
// Prompts

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* pParam = valIdx > kNoValIdx ? control.GetParam(valIdx) : nullptr;
  if (!pParam)
    return;

  const bool isMenu = pParam->Type() == IParam::kTypeEnum ||
                      (pParam->Type() == IParam::kTypeInt && pParam->NDisplayTexts() > 0);
  if (isMenu)
  {
    std::string current;
    pParam->GetDisplay(current);
    mPromptPopupMenu.Clear();
    for (int i = 0; i < pParam->NDisplayTexts(); ++i)
    {
      const char* text = pParam->GetDisplayTextAtIdx(i);
      mPromptPopupMenu.AddItem(text, -1,
                               current == text ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
    }
    mPromptPopupMenu.SetRootTitle(pParam->GetName());
    DoCreatePopupMenu(control, mPromptPopupMenu, bounds, valIdx, false);
    return;
  }

  std::string text;
  pParam->GetDisplay(text, false);
  if (control.GetPromptShowsParamLabel())
  {
    text += " ";
    text += pParam->GetLabel();
  }
  CreateTextEntry(control, control.GetText(), bounds, text.c_str(), valIdx);
  control.SetDirty(false);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  DoCreatePopupMenu(control, menu, bounds, valIdx, false);
}

void IGraphics::DoCreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds,
                                  int valIdx, bool isContext)
{
  // A menu that replaces one still open closes that one's gesture.
  if (mInPopupMenu && mPopupGestureOpen)
    EndGestures(mInPopupMenu);
  mPopupGestureOpen = false;

  // A gesture the control began at its mouse-down stays open until the menu closes.
  for (auto& entry : mCapturedMap)
  {
    if (entry.second.control == &control && entry.second.gestureOpen)
    {
      entry.second.gestureOpen = false;
      mPopupGestureOpen = true;
    }
  }

  ReleaseMouseCapture();
  mInPopupMenu = &control;
  mPopupMenuValIdx = valIdx;
  mIsContextMenu = isContext;

  bool isAsync = false;
  IPopupMenu* pResult = CreatePlatformPopupMenu(menu, bounds, isAsync);
  if (!isAsync)
    SetControlValueAfterPopupMenu(pResult);
}

void IGraphics::SetControlValueAfterPopupMenu(IPopupMenu* pMenu)
{
  if (!mInPopupMenu)
    return;

  IControl* owner = mInPopupMenu;
  const int valIdx = mPopupMenuValIdx;
  const bool isContext = mIsContextMenu;
  const bool gestureOpen = mPopupGestureOpen;
  std::vector<int> params;
  for (int v = 0; v < owner->NVals(); ++v)
    params.push_back(owner->GetParamIdx(v));

  mInPopupMenu = nullptr;
  mPopupGestureOpen = false;
  mPopupMenuValIdx = kNoValIdx;

  if (isContext)
    owner->OnContextSelection(pMenu ? pMenu->GetChosenItemIdx() : -1);
  else
    owner->OnPopupMenuSelection(pMenu && pMenu->GetChosenItemIdx() > -1 ? pMenu : nullptr, valIdx);

  if (gestureOpen)
    for (const int paramIdx : params)
      if (paramIdx > kNoParameter)
        mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::DeleteFromPopupMenu(IPopupMenu* pMenu, int itemIdx)
{
  if (mInPopupMenu)
    mInPopupMenu->OnDeleteFromPopupMenu(pMenu, itemIdx);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                                const char* str, int valIdx)
{
  mInTextEntry = &control;
  mTextEntryValIdx = valIdx;
  const int paramIdx = valIdx > kNoValIdx ? control.GetParamIdx(valIdx) : kNoParameter;
  CreatePlatformTextEntry(paramIdx, text, bounds, control.GetTextEntryLength(), str ? str : "");
}

void IGraphics::SetControlValueAfterTextEdit(const char* str)
{
  if (!mInTextEntry)
    return;

  IControl* owner = mInTextEntry;
  const int valIdx = mTextEntryValIdx;
  mInTextEntry = nullptr;
  mTextEntryValIdx = kNoValIdx;

  const char* text = str ? str : "";
  const IParam* pParam = valIdx > kNoValIdx ? owner->GetParam(valIdx) : nullptr;
  if (!pParam)
  {
    owner->OnTextEntryCompletion(text, valIdx);
    return;
  }

  double v = pParam->StringToValue(text);
  if (pParam->GetStepped() && pParam->GetStep() > 0.0)
    v = Nearest(v / pParam->GetStep()) * pParam->GetStep();
  v = std::clamp(v, pParam->GetMin(), pParam->GetMax());
  owner->SetValueFromUserInput(std::clamp(pParam->ToNormalized(v), 0.0, 1.0), valIdx);
}

// -------------------------------------------------------------------------------------
// Drawing

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend)
{
  if (!bitmap.IsValid())
    return;
  const int n = bitmap.N();
  const int i = std::clamp(frame, 1, n);
  int srcX = 0;
  int srcY = 0;
  if (i >= 2)
  {
    if (bitmap.GetFramesAreHorizontal())
      srcX = (i - 1) * bitmap.W() / n;
    else
      srcY = (i - 1) * bitmap.H() / n;
  }
  DrawBitmap(bitmap, bounds, srcX, srcY, pBlend);
}

void IGraphics::DrawRotatedBitmap(const IBitmap& bitmap, float destCentreX, float destCentreY,
                                  double angle, const IBlend* pBlend)
{
  if (!bitmap.IsValid())
    return;
  const float w = static_cast<float>(bitmap.W()) / bitmap.GetDrawScale();
  const float h = static_cast<float>(bitmap.H()) / bitmap.GetDrawScale();
  PathTransformSave();
  PathTransformTranslate(destCentreX, destCentreY);
  PathTransformRotate(static_cast<float>(angle));
  DrawBitmap(bitmap, IRECT(-0.5f * w, -0.5f * h, 0.5f * w, 0.5f * h), 1, pBlend);
  PathTransformRestore();
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  if (!str || !*str)
    return;
  DoDrawText(text, str, bounds, pBlend);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  if (!str || !*str)
    return 0.f;
  return DoMeasureText(text, str, bounds);
}

void IGraphics::PathRect(const IRECT& bounds)
{
  PathMoveTo(bounds.L, bounds.T);
  PathLineTo(bounds.R, bounds.T);
  PathLineTo(bounds.R, bounds.B);
  PathLineTo(bounds.L, bounds.B);
  PathClose();
}

void IGraphics::PathRoundRect(const IRECT& bounds, float cornerRadius)
{
  const float cr = std::min(cornerRadius, 0.5f * std::min(bounds.W(), bounds.H()));
  if (cr <= 0.f)
  {
    PathRect(bounds);
    return;
  }
  PathMoveTo(bounds.L, bounds.T + cr);
  PathArc(bounds.L + cr, bounds.T + cr, cr, 270.f, 360.f);
  PathArc(bounds.R - cr, bounds.T + cr, cr, 0.f, 90.f);
  PathArc(bounds.R - cr, bounds.B - cr, cr, 90.f, 180.f);
  PathArc(bounds.L + cr, bounds.B - cr, cr, 180.f, 270.f);
  PathClose();
}

void IGraphics::PathTriangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathLineTo(x3, y3);
  PathClose();
}

void IGraphics::PathCircle(float cx, float cy, float r)
{
  PathArc(cx, cy, r, 0.f, 360.f);
  PathClose();
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                         const IBlend* pBlend, float thickness)
{
  PathClear();
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  PathClear();
  PathRect(bounds);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  PathClear();
  PathRect(bounds);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend, float thickness)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* pBlend, float thickness)
{
  PathClear();
  PathTriangle(x1, y1, x2, y2, x3, y3);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* pBlend)
{
  PathClear();
  PathTriangle(x1, y1, x2, y2, x3, y3);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend,
                           float thickness)
{
  PathClear();
  PathCircle(cx, cy, r);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend)
{
  PathClear();
  PathCircle(cx, cy, r);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* pBlend, float thickness)
{
  PathClear();
  PathArc(cx, cy, r, a1, a2);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* pBlend)
{
  PathClear();
  PathMoveTo(cx, cy);
  PathArc(cx, cy, r, a1, a2);
  PathClose();
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::PathTransformSave()
{
  mTransformStack.push_back(mTransform);
}

void IGraphics::PathTransformRestore()
{
  if (mTransformStack.empty())
    return;
  mTransform = mTransformStack.back();
  mTransformStack.pop_back();
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformReset()
{
  mTransformStack.clear();
  mTransform = IMatrix();
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformTranslate(float x, float y)
{
  mTransform.Translate(x, y);
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformScale(float x, float y)
{
  mTransform.Scale(x, y);
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformRotate(float angle)
{
  mTransform.Rotate(angle);
  PathTransformSetMatrix(mTransform);
}

// -------------------------------------------------------------------------------------
// Resources

IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
  if (!name || !*name)
    return IBitmap();

  if (targetScale <= 0)
    targetScale = static_cast<int>(std::ceil(GetBackingPixelScale()));

  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);

  if (APIBitmap* cached = cache.Find(name, static_cast<float>(targetScale)))
    return IBitmap(cached, nStates, framesAreHorizontal, name);

  const std::string resourceName(name);
  const size_t dot = resourceName.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : resourceName.substr(dot + 1);
  if (!BitmapExtSupported(ext.c_str()))
    return IBitmap();

  const std::vector<int> candidates = CandidateScales(targetScale);

  // The best file among the resources.
  APIBitmap* source = nullptr;
  std::unique_ptr<APIBitmap> loaded;
  for (const int s : candidates)
  {
    std::string path;
    const EResourceLocation location =
      LocateResource(ScaledResourceName(resourceName, s).c_str(), ext.c_str(), path);
    if (location == EResourceLocation::NotFound)
      continue;
    if (s != targetScale)
      source = cache.Find(name, static_cast<float>(s));
    if (!source)
    {
      loaded.reset(LoadAPIBitmap(path.c_str(), s, location, ext.c_str()));
      if (!loaded)
        return IBitmap();
      source = loaded.get();
    }
    break;
  }

  // No file: any cached scale of the picture will do.
  if (!source)
  {
    for (const int s : candidates)
      if ((source = cache.Find(name, static_cast<float>(s))))
        break;
    if (!source)
      return IBitmap();
  }

  if (source->GetScale() == static_cast<float>(targetScale))
  {
    if (loaded)
      cache.Add(loaded.release(), name, static_cast<float>(targetScale));
    return IBitmap(source, nStates, framesAreHorizontal, name);
  }

  APIBitmap* scaled = RescaleAPIBitmap(*source, targetScale);
  if (!scaled)
    return IBitmap();
  cache.Add(scaled, name, static_cast<float>(targetScale));
  return IBitmap(scaled, nStates, framesAreHorizontal, name);
}

IBitmap IGraphics::GetScaledBitmap(const IBitmap& src)
{
  if (src.GetResourceName().empty())
    return src;
  return LoadBitmap(src.GetResourceName().c_str(), src.N(), src.GetFramesAreHorizontal(),
                    static_cast<int>(std::ceil(GetBackingPixelScale())));
}

void IGraphics::RetainBitmap(const IBitmap& bitmap, const char* cacheName)
{
  APIBitmap* api = bitmap.GetAPIBitmap();
  if (!api)
    return;
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.Holds(api))
    cache.Add(api, cacheName ? cacheName : "", api->GetScale());
}

void IGraphics::ReleaseBitmap(const IBitmap& bitmap)
{
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.Remove(bitmap.GetAPIBitmap());
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
  PlatformFontPtr font = LoadPlatformFont(fontID, fileNameOrResID);
  if (!font)
    return false;
  const bool loaded = LoadAPIFont(fontID, font);
  if (loaded)
    CachePlatformFont(fontID, font);
  return loaded;
}

// -------------------------------------------------------------------------------------
// Platform defaults: what a platform without the facility reports

ECursor IGraphics::SetMouseCursor(ECursor cursorType)
{
  const ECursor previous = mCursorType;
  mCursorType = cursorType;
  return previous;
}

bool IGraphics::GetTextFromClipboard(std::string& str)
{
  str.clear();
  return false;
}

bool IGraphics::SetTextInClipboard(const char*)
{
  return false;
}

EMsgBoxResult IGraphics::ShowMessageBox(const char*, const char*, EMsgBoxType,
                                        IMsgBoxCompletionHandlerFunc completionHandler)
{
  ReleaseMouseCapture();
  if (completionHandler)
    completionHandler(EMsgBoxResult::Cancel);
  return EMsgBoxResult::Cancel;
}

void IGraphics::PromptForFile(std::string& fileName, std::string& path, EFileAction, const char*,
                              IFileDialogCompletionHandlerFunc)
{
  fileName.clear();
  path.clear();
}

void IGraphics::PromptForDirectory(std::string& dir, IFileDialogCompletionHandlerFunc)
{
  dir.clear();
}

bool IGraphics::PromptForColor(IColor&, const char*, IColorPickerHandlerFunc)
{
  return false;
}

bool IGraphics::OpenURL(const char*, const char*, const char*, const char*)
{
  return false;
}

EResourceLocation IGraphics::LocateResource(const char*, const char*, std::string& path)
{
  path.clear();
  return EResourceLocation::NotFound;
}

PlatformFontPtr IGraphics::LoadPlatformFont(const char*, const char*)
{
  return nullptr;
}

void IGraphics::CachePlatformFont(const char*, const PlatformFontPtr&) {}

} // namespace iplug::igraphics
