// X11 view: window lifecycle, the frame cycle and copying frames to the window.

#include "IGraphicsLinux.h"

#include <algorithm>
#include <cmath>

#include "IGraphicsEditorDelegate.h"
#include "IPlugTimer.h"
#include "X11Blitter.h"
#include "X11Cursors.h"
#include "X11ErrorTrap.h"
#include "X11PopupMenu.h"
#include "X11Settings.h"
#include "X11TextEntry.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace iplug::igraphics
{

namespace
{

constexpr long kViewEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                                ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                                LeaveWindowMask | KeyPressMask | KeyReleaseMask;

/** The window's size: the context's surface's (and the host's) size, at least 1 × 1. */
void ViewSize(const IGraphicsCairo& g, int& w, int& h)
{
  w = std::max(1, ScaledPixels(g.WindowWidth(), g.GetScreenScale()));
  h = std::max(1, ScaledPixels(g.WindowHeight(), g.GetScreenScale()));
}

} // namespace

IGraphicsLinux::IGraphicsLinux(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphicsCairo(dlg, w, h, fps, scale)
{
}

IGraphicsLinux::~IGraphicsLinux()
{
  if (mDisplay)
    CloseWindow();
}

// -------------------------------------------------------------------------------------
// Opening and closing

void* IGraphicsLinux::OpenWindow(void* pParent)
{
  // An open window, or the controls of one that was lost, go first.
  if (mDisplay || WindowLost())
    CloseWindow();

  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  // An I/O error on this connection (the server went away) must not end the host: the
  // handler marks the connection broken and Xlib returns to the view.
  mConnectionLost = false;
  XSetIOErrorExitHandler(display, &IGraphicsLinux::OnConnectionBroken, this);

  Window window = 0;
  Window parent = pParent ? static_cast<Window>(reinterpret_cast<uintptr_t>(pParent))
                          : DefaultRootWindow(display);
  {
    X11ErrorTrap trap(display);

    // A parent that does not exist (or is gone already) is refused, not fatal.
    XWindowAttributes parentAttrs{};
    const Status ok = XGetWindowAttributes(display, parent, &parentAttrs);
    if (!ok || trap.Sync())
    {
      XCloseDisplay(display);
      return nullptr;
    }

    mDisplay = display;
    mParent = parent;
    mWindowGone = false;
    mPresentable = false;
    // The host's window tells this connection when it is unmapped, mapped or destroyed.
    mParentMapped = parentAttrs.map_state != IsUnmapped;
    if (parent != DefaultRootWindow(display))
      XSelectInput(display, parent, StructureNotifyMask);

    // Without a screen scale from the host the desktop's (Xft.dpi) applies.
    ApplyDesktopScale();
    DrawResize();

    // The parent's visual when it is a TrueColor one (so no colormap is needed), else a
    // 24-bit TrueColor visual of the screen.
    Visual* visual = parentAttrs.visual;
    int depth = parentAttrs.depth;
    Colormap colormap = None;
    if (!visual || visual->c_class != TrueColor || (depth != 24 && depth != 32))
    {
      XVisualInfo info{};
      if (!XMatchVisualInfo(display, XScreenNumberOfScreen(parentAttrs.screen), 24, TrueColor, &info))
      {
        mDisplay = nullptr;
        XCloseDisplay(display);
        return nullptr;
      }
      visual = info.visual;
      depth = info.depth;
      colormap = XCreateColormap(display, parent, visual, AllocNone);
    }

    int w = 0, h = 0;
    ViewSize(*this, w, h);
    XSetWindowAttributes attrs{};
    attrs.event_mask = kViewEventMask;
    attrs.background_pixmap = None; // the frame covers every pixel: no flash of background
    attrs.border_pixel = 0;
    attrs.bit_gravity = NorthWestGravity;
    attrs.colormap = colormap != None ? colormap : CopyFromParent;
    window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                           depth, InputOutput, visual,
                           CWEventMask | CWBackPixmap | CWBorderPixel | CWBitGravity | CWColormap, &attrs);
    if (colormap != None)
      XFreeColormap(display, colormap); // the window keeps its own reference
    if (trap.Sync() || !window)
    {
      mDisplay = nullptr;
      XCloseDisplay(display);
      return nullptr;
    }
    mWindow = window;

    mBlitter = std::make_unique<X11Blitter>();
    mBlitter->Init(display, window, visual, depth);
    mCursors = std::make_unique<X11Cursors>();
    mCursors->Init(display);
    ApplyCursor();
    XMapWindow(display, window);
    XFlush(display);
  }

  GetDelegate()->LayoutUI(this);
  GetDelegate()->OnUIOpen();
  StartTimers();

  // The first frame goes out at once; the window shows it when it is mapped (Expose).
  if (mDisplay)
    OnFrame();
  return mDisplay ? GetWindow() : nullptr;
}

void IGraphicsLinux::OnConnectionBroken(Display*, void* view)
{
  // Inside Xlib, from whatever call of the view read or wrote the connection: only mark
  // it. The view lets go of it once that call has returned (AbandonIfLost).
  static_cast<IGraphicsLinux*>(view)->mConnectionLost = true;
}

void IGraphicsLinux::AbandonIfLost()
{
  if (!mDisplay || !WindowLost())
    return;
  ReleaseWindowSystem();
  // The controls stay until the delegate closes the editor: an event handler up the stack
  // may still hold one.
  GetDelegate()->OnEditorWindowLost();
}

void IGraphicsLinux::ReleaseWindowSystem()
{
  // An open menu reports that nothing was chosen (its owner ends its gesture); an open
  // text field is dropped.
  ForceEndUserEdit();
  if (mPopupMenu)
  {
    X11ErrorTrap trap(mDisplay);
    mPopupMenu.reset();
    SetControlValueAfterPopupMenu(nullptr);
  }
  StopTimers();

  Display* display = mDisplay;
  {
    X11ErrorTrap trap(display);
    const bool live = !mConnectionLost;
    if (live)
      ReturnFocus();
    mCursors.reset();
    mBlitter.reset();
    if (live && !mWindowGone && mWindow)
      XDestroyWindow(display, mWindow);
    if (live)
      XSync(display, False);
    // Closing flushes and reads what is left: still inside the trap. A broken connection
    // is only freed.
    XCloseDisplay(display);
  }
  mDisplay = nullptr;
  mWindow = 0;
  mParent = 0;
  mPresentable = false;
  mParentMapped = true;
  ResetPointerState();
  mForwardedKeys.reset();
}

void IGraphicsLinux::ResetPointerState()
{
  mCursorHidden = false;
  mCursorLock = false;
  mDrag.Unlock();
  mMouseOutDuringDrag = false;
  mScaleResizeDrag = false;
  mClicks.Reset();
}

void IGraphicsLinux::CloseWindow()
{
  if (mDisplay)
    ReleaseWindowSystem();
  mWindowGone = false;
  mConnectionLost = false;
  ResetPointerState();
  RemoveAllControls();
}

void* IGraphicsLinux::GetWindow()
{
  return mDisplay ? reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)) : nullptr;
}

void IGraphicsLinux::PlatformResize(bool)
{
  if (!mDisplay || !mWindow || WindowLost())
    return;
  X11ErrorTrap trap(mDisplay);
  int w = 0, h = 0;
  ViewSize(*this, w, h);
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFlush(mDisplay);
}

void IGraphicsLinux::ApplyDesktopScale()
{
  const float scale = ReadScreenScale(mDisplay);
  if (scale != GetScreenScale())
    SetScreenScale(scale);
}

// -------------------------------------------------------------------------------------
// Timer and descriptor

void IGraphicsLinux::StartTimers()
{
  IGEditorDelegate* dlg = GetDelegate();
  const int intervalMs = std::max(1, 1000 / std::max(1, FPS()));
  mTimer = dlg->CreateEditorTimer([this](Timer&) { OnFrame(); }, intervalMs);
  mFd = ConnectionNumber(mDisplay);
  mFdWatched = dlg->WatchEditorFd(mFd, [this]() { OnDisplayReadable(); });
}

void IGraphicsLinux::StopTimers()
{
  if (mTimer)
  {
    mTimer->Stop();
    mTimer.reset();
  }
  if (mFdWatched)
    GetDelegate()->UnwatchEditorFd(mFd);
  mFdWatched = false;
  mFd = -1;
}

// -------------------------------------------------------------------------------------
// Frames

bool IGraphicsLinux::OnFrame()
{
  if (!mDisplay)
    return false;
  bool drawn = false;
  {
    X11ErrorTrap trap(mDisplay);
    // Events first (also those Xlib queued while the descriptor showed nothing new).
    ProcessEvents();
    // While the host's window is unmapped nothing would show: the controls stay dirty
    // until it is mapped again.
    drawn = mDisplay && !WindowLost() && mParentMapped && DrawFrame();
    if (mDisplay && !WindowLost())
      XFlush(mDisplay);
  }
  AbandonIfLost();
  return drawn;
}

void IGraphicsLinux::OnDisplayReadable()
{
  if (!mDisplay)
    return;
  {
    X11ErrorTrap trap(mDisplay);
    ProcessEvents();
    // Without a frame timer, what the events changed is drawn here (nothing animates).
    if (mDisplay && !mTimer && !WindowLost() && mParentMapped)
      DrawFrame();
    if (mDisplay && !WindowLost())
      XFlush(mDisplay);
  }
  AbandonIfLost();
}

void IGraphicsLinux::DrawResize()
{
  IGraphicsCairo::DrawResize();
  mPresentable = false;
}

void IGraphicsLinux::PresentRegion(int x, int y, int w, int h)
{
  mPresentable = true;
  CopyToWindow(x, y, w, h);
}

void IGraphicsLinux::CopyToWindow(int x, int y, int w, int h)
{
  cairo_surface_t* surface = GetSurface();
  if (!mDisplay || WindowLost() || !mBlitter || !surface)
    return;
  const uint8_t* pixels = cairo_image_surface_get_data(surface);
  if (!pixels)
    return;
  X11ErrorTrap trap(mDisplay);
  mBlitter->Put(pixels, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                cairo_image_surface_get_stride(surface), x, y, w, h);
}

bool IGraphicsLinux::UsesSharedMemory() const
{
  return mBlitter && mBlitter->UsesShm();
}

unsigned long IGraphicsLinux::PresentCount() const
{
  return mBlitter ? mBlitter->PutCount() : 0;
}

} // namespace iplug::igraphics
