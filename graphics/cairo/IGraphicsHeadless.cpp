// The headless context: a window that opens, and platform operations that do nothing.

#include "IGraphicsHeadless.h"

#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

IGraphicsHeadless::IGraphicsHeadless(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphicsCairo(dlg, w, h, fps, scale)
{
}

// Each tick is one DrawFrame call on the Cairo base, and its result is passed back unchanged.
bool IGraphicsHeadless::Tick()
{
  return DrawFrame();
}

// Hands back the last rectangle stored by PresentRegion, in the order x, y, width, height.
void IGraphicsHeadless::GetLastPresentedRegion(int& x, int& y, int& w, int& h) const
{
  x = mPresented[0];
  y = mPresented[1];
  w = mPresented[2];
  h = mPresented[3];
}

// Keeps only the latest rectangle. mPresentCount goes up once per call, so repeated presents of
// the same region can still be told apart.
void IGraphicsHeadless::PresentRegion(int x, int y, int w, int h)
{
  mPresented[0] = x;
  mPresented[1] = y;
  mPresented[2] = w;
  mPresented[3] = h;
  ++mPresentCount;
}

// Order matters: the context is marked open and sized before the delegate lays out its controls,
// and the delegate hears of the opening only once layout exists. The context itself serves as the
// window handle.
void* IGraphicsHeadless::OpenWindow(void*)
{
  mOpen = true;
  DrawResize();
  GetDelegate()->LayoutUI(this);
  GetDelegate()->OnUIOpen();
  return this;
}

void IGraphicsHeadless::CloseWindow()
{
  // Controls go away on every close, so the next OpenWindow lays them out from scratch.
  RemoveAllControls();
  mOpen = false;
}

void IGraphicsHeadless::GetMouseLocation(float& x, float& y) const
{
  // There is no real pointer, so the mouse location is the last mouse-down point.
  GetMouseDownPoint(x, y);
}

void IGraphicsHeadless::HideMouseCursor(bool hide, bool lock)
{
  mCursorHidden = hide;
  // The lock holds only while the cursor is hidden: HideMouseCursor(false, true) leaves
  // mCursorLock false.
  mCursorLock = hide && lock;
}

void IGraphicsHeadless::CreatePlatformTextEntry(int, const IText&, const IRECT&, int, const char*)
{
  // No text field appears: text entry ends at once.
  ClearInTextEntryControl();
}

IPopupMenu* IGraphicsHeadless::CreatePlatformPopupMenu(IPopupMenu&, const IRECT&, bool& isAsync)
{
  // No menu is shown. The call reports itself synchronous and returns null.
  isAsync = false;
  return nullptr;
}

} // namespace iplug::igraphics
