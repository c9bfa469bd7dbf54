// The "clap.gui" extension: the editor lives in a window the host gives (an X11 window id),
// is shown, hidden, sized and destroyed by the host, and asks the host for a new size when
// it resizes itself. Everything here runs on the host's main thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "IPlugCLAP.h"

namespace iplug
{

namespace
{
/** Host sizes are unsigned; the editor works in int. */
int ToEditorSize(uint32_t size) { return static_cast<int>(std::min<uint32_t>(size, INT32_MAX)); }
} // namespace

bool IPlugCLAP::guiIsApiSupported(const char* api, bool isFloating)
{
  return !isFloating && api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool IPlugCLAP::guiGetPreferredApi(const char** /*api*/, bool* /*isFloating*/) { return false; }

bool IPlugCLAP::guiCreate(const char* api, bool isFloating)
{
  // Nothing is built here: the editor is made when the host gives it a parent window.
  return HasUI() && guiIsApiSupported(api, isFloating);
}

void IPlugCLAP::guiDestroy()
{
  CloseEditorWindow();
  mWindowOpen = false;
  mResizePending = false;
  mParentWindow = nullptr;
}

bool IPlugCLAP::guiSetScale(double scale)
{
  if (!HasUI())
    return false;
  // A scale that is not a positive finite number would make every size meaningless.
  if (!std::isfinite(scale) || scale <= 0.0)
    return false;
  SetScreenScale(static_cast<float>(scale));
  return true;
}

bool IPlugCLAP::guiGetSize(uint32_t* width, uint32_t* height)
{
  if (!HasUI() || !width || !height)
    return false;
  *width = static_cast<uint32_t>(std::max(GetEditorWidth(), 0));
  *height = static_cast<uint32_t>(std::max(GetEditorHeight(), 0));
  return true;
}

bool IPlugCLAP::guiCanResize() { return HasUI() && GetHostResizeEnabled(); }

bool IPlugCLAP::guiGetResizeHints(clap_gui_resize_hints_t* /*hints*/) { return false; }

bool IPlugCLAP::guiAdjustSize(uint32_t* width, uint32_t* height)
{
  if (!HasUI() || !width || !height)
    return false;
  int w = ToEditorSize(*width);
  int h = ToEditorSize(*height);
  ConstrainEditorResize(w, h);
  *width = static_cast<uint32_t>(std::max(w, 0));
  *height = static_cast<uint32_t>(std::max(h, 0));
  return true;
}

bool IPlugCLAP::guiSetSize(uint32_t width, uint32_t height)
{
  if (!HasUI())
    return false;
  const int w = ToEditorSize(width);
  const int h = ToEditorSize(height);

  // The host answering the editor's own request with the size it asked for: nothing to do.
  if (mResizingFromEditor && w == GetEditorWidth() && h == GetEditorHeight())
    return true;

  if (IsWindowOpen())
  {
    if (w != GetEditorWidth() || h != GetEditorHeight())
    {
      SetEditorSize(w, h);
      OnParentWindowResize(w, h);
    }
    return true;
  }

  // No window: the size waits for the next opening.
  SetEditorSize(w, h);
  mPendingWidth = w;
  mPendingHeight = h;
  mResizePending = true;
  return true;
}

bool IPlugCLAP::guiSetParent(const clap_window_t* window)
{
  if (!window || !guiIsApiSupported(window->api, false))
    return false;
  // X11 window ids are never 0.
  if (window->x11 == 0)
    return false;
  if (!GUIWindowAttach(reinterpret_cast<void*>(static_cast<uintptr_t>(window->x11))))
    return false;
  // A host that went straight to set_parent has an editor all the same: its destroy must
  // reach it.
  mIsGuiCreated = true;
  return true;
}

bool IPlugCLAP::guiSetTransient(const clap_window_t* /*window*/) { return false; }

void IPlugCLAP::guiSuggestTitle(const char* /*title*/) {}

bool IPlugCLAP::guiShow()
{
  if (!HasUI() || !mParentWindow)
    return false;
  if (IsWindowOpen())
    return true;
  return OpenGUIWindow();
}

bool IPlugCLAP::guiHide()
{
  if (!HasUI())
    return false;
  // Hiding takes the view and its controls down; showing builds them again.
  CloseEditorWindow();
  mWindowOpen = false;
  return true;
}

// ---------------------------------------------------------------------------------------

bool IPlugCLAP::GUIWindowAttach(void* parent)
{
  if (!parent || !HasUI())
    return false;
  mParentWindow = parent;
  if (OpenGUIWindow())
    return true;
  mParentWindow = nullptr;
  return false;
}

bool IPlugCLAP::OpenGUIWindow()
{
  mWindowOpen = OpenWindow(mParentWindow) != nullptr;
  if (!mWindowOpen)
    return false;
  if (mResizePending)
  {
    mResizePending = false;
    SetEditorSize(mPendingWidth, mPendingHeight);
    OnParentWindowResize(mPendingWidth, mPendingHeight);
  }
  else if (const igraphics::IGraphics* ui = GetUI())
  {
    // The editor may have opened at another size than the host knows (at the user's stored
    // display scale, made so from the start): the host is asked for the window it needs.
    EditorResize(ui->PlatformWindowWidth(), ui->PlatformWindowHeight());
  }
  return mWindowOpen;
}

void IPlugCLAP::OnEditorWindowLost()
{
  IPlugAPIBase::OnEditorWindowLost();
  // The window id may be reused by the X server for something else: never open in it again.
  mWindowOpen = false;
  mParentWindow = nullptr;
}

void IPlugCLAP::CloseEditorWindow()
{
  // A closed editor has nothing to close (and must not report a second closing).
  if (GetUI())
    CloseWindow();
}

bool IPlugCLAP::EditorResize(int viewWidth, int viewHeight)
{
  // While closed, a size from the host waits to be applied: the host's size wins.
  if (!IsWindowOpen() && mResizePending)
    return true;

  if (HasUI() && (viewWidth != GetEditorWidth() || viewHeight != GetEditorHeight()))
  {
    SetEditorSize(viewWidth, viewHeight);
    // The host may answer with set_size from inside the request (and that may resize the
    // editor again): the flag covers exactly the outermost request.
    const bool wasResizing = mResizingFromEditor;
    mResizingFromEditor = true;
    mHostProxy.GuiRequestResize(static_cast<uint32_t>(std::max(viewWidth, 0)),
                                static_cast<uint32_t>(std::max(viewHeight, 0)));
    mResizingFromEditor = wasResizing;
  }
  return true;
}

} // namespace iplug
