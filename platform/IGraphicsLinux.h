#pragma once
// IGraphicsLinux: the editor's graphics context inside a host window on Linux. The Cairo
// backend draws into an off-screen image; this class puts that image in an X11 child
// window of the host's window, on a display connection of its own, and turns the
// window's X events into the context's pointer, wheel and key input.
//
// Constructing it touches no X server: a context that never opens a window draws
// headless. Everything runs on the host's main thread: the frame timer and the
// connection's readable descriptor come from the editor delegate, which gets them from
// the host.
//
// The window can go without the host closing the editor: the host destroys its window
// (the view goes with it), or the X server goes away (a crashed session, a dropped remote
// display). Either way the view lets go of the window system at the end of the frame or
// read that found out, hands back its timer and descriptor watch and tells the delegate,
// which releases the context later (IGEditorDelegate::OnEditorWindowLost). A broken
// connection never ends the process: its I/O error is caught (X11ErrorTrap and the
// connection's exit handler) and the connection is only freed, never written to again.
// A host window that is merely unmapped (hidden, minimised) keeps the editor: frames are
// not drawn while it is unmapped and resume when it is mapped again.

#include <bitset>
#include <cstdint>
#include <memory>

#include "IGraphicsCairo.h"
#include "X11Input.h"
#include "X11TextEdit.h"

// Xlib's types, declared without its headers (their macros clash with framework names).
struct _XDisplay;
union _XEvent;

namespace iplug
{
class Timer;
}

namespace iplug::igraphics
{

class X11Blitter;
class X11Cursors;
class X11PopupMenu;
class X11TextEntry;

class IGraphicsLinux : public IGraphicsCairo
{
public:
  IGraphicsLinux(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~IGraphicsLinux() override;

  // ---------------------------------------------------------------------------------
  // Window

  /**
   * Opens the view as a child window at the top-left of pParent (an X11 window id cast
   * through uintptr_t; null makes a top-level window), lays the editor out, calls
   * OnUIOpen, starts the frame timer and shows the first frame. Returns the window id
   * cast to a pointer, or null when no display can be opened or the parent does not
   * exist (nothing is left behind).
   */
  void* OpenWindow(void* pParent) override;
  /** Ends text entry and menus, stops the timer, destroys the window, closes the display
   *  connection and removes every control. */
  void CloseWindow() override;
  void* GetWindow() override;
  /** False also once the window was lost (destroyed with the host's window, or the X
   *  connection broke), before the delegate released the context. */
  bool WindowIsOpen() override { return mDisplay != nullptr; }
  /** The view's size in device pixels: window size × screen scale. */
  void PlatformResize(bool parentHasResized) override;
  /** X counts window sizes in device pixels, so the host's pixels are points × the
   *  screen scale. */
  float GetPlatformWindowScale() const override { return GetScreenScale(); }
  const char* GetPlatformAPIStr() override { return "X11"; }

  // ---------------------------------------------------------------------------------
  // Pointer

  void GetMouseLocation(float& x, float& y) const override;
  void HideMouseCursor(bool hide = true, bool lock = true) override;
  void MoveMouseCursor(float x, float y) override;
  ECursor SetMouseCursor(ECursor cursorType = ECursor::Arrow) override;

  // ---------------------------------------------------------------------------------
  // Prompts

  void ForceEndUserEdit() override;
  void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                               const char* str) override;
  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync) override;

  // ---------------------------------------------------------------------------------
  // Frame cycle

  /** One frame: handles pending X events, then draws the dirty controls and copies what
   *  changed to the window. True when something was drawn. The frame timer calls it. */
  bool OnFrame();
  /** Handles every X event waiting on the view's connection (the descriptor is readable);
   *  without a frame timer it also draws what they changed. */
  void OnDisplayReadable();

  // ---------------------------------------------------------------------------------
  // Introspection (tests and measurements)

  /** The view's X window id (0 while closed). */
  unsigned long GetWindowId() const { return mWindow; }
  /** Whether frames reach the window through shared memory. */
  bool UsesSharedMemory() const;
  /** Regions copied to the window since it opened (frames and exposures). */
  unsigned long PresentCount() const;
  /** Whether the frame timer and descriptor watching were granted by the delegate. */
  bool HasFrameTimer() const { return mTimer != nullptr; }
  bool WatchesDisplayFd() const { return mFdWatched; }
  /** Whether the X connection broke (until the window is closed). */
  bool ConnectionLost() const { return mConnectionLost; }
  /** Whether frames are drawn: false while the host's window is unmapped. */
  bool DrawsFrames() const { return mParentMapped; }
  /** The open popup menu's or text field's window (0 when none). */
  unsigned long GetPopupMenuWindow() const;
  unsigned long GetTextEntryWindow() const;

  /** A new (empty) off-screen image: exposures wait for the next frame to fill it. */
  void DrawResize() override;

protected:
  void PresentRegion(int x, int y, int w, int h) override;

private:
  /** Copies a region of the off-screen image to the window. */
  void CopyToWindow(int x, int y, int w, int h);
  /** Drains the connection: every queued event is handled. */
  void ProcessEvents();
  void HandleEvent(_XEvent& event);
  /** Structure events of the host's window: mapped, unmapped, destroyed. */
  void HandleParentEvent(_XEvent& event);
  void HandleButtonPress(_XEvent& event);
  void HandleButtonRelease(_XEvent& event);
  void HandleMotion(_XEvent& event);
  void HandleCrossing(_XEvent& event);
  void HandleKey(_XEvent& event);
  /** Gives keyboard focus to the view (after a click in it). */
  void TakeFocus(unsigned long time);
  /** Gives keyboard focus back to the host's window if the view holds it. */
  void ReturnFocus();
  /** Shows the cursor of the current kind (or the blank one while hidden). */
  void ApplyCursor();
  /** The screen scale of the desktop, applied once a window opens. */
  void ApplyDesktopScale();
  void StartTimers();
  void StopTimers();
  /** Ends menus and text entry, stops the timers and frees the window-system resources
   *  and the connection. On a broken connection nothing more is sent or awaited: only
   *  client memory is freed (Xlib discards the requests of a connection that failed). */
  void ReleaseWindowSystem();
  /** Forgets the cursor, drag and click state of a pointer gesture in progress. */
  void ResetPointerState();
  /** Whether the window went away without the host closing the editor. */
  bool WindowLost() const { return mWindowGone || mConnectionLost; }
  /** A lost window is let go and the delegate told. Called where no event handler is
   *  running (at the end of a frame or a read). */
  void AbandonIfLost();
  /** The connection's I/O-error exit handler: marks the connection broken and returns,
   *  so that the process goes on. */
  static void OnConnectionBroken(_XDisplay* display, void* view);
  /** Closes the text field as result says: Commit applies its text, Cancel nothing. */
  void FinishTextEntry(ETextEntryResult result);

  _XDisplay* mDisplay = nullptr;
  unsigned long mWindow = 0;
  unsigned long mParent = 0;
  bool mWindowGone = false;     // destroyed with the host's window before CloseWindow
  bool mConnectionLost = false; // the connection had an I/O error: never used again
  bool mParentMapped = true;    // the host's window is mapped: frames are drawn
  bool mPresentable = false;    // the off-screen image holds a drawn frame

  std::unique_ptr<iplug::Timer> mTimer;
  bool mFdWatched = false;
  int mFd = -1;

  std::unique_ptr<X11Blitter> mBlitter;
  std::unique_ptr<X11Cursors> mCursors;
  std::unique_ptr<X11TextEntry> mTextEntry;
  std::unique_ptr<X11PopupMenu> mPopupMenu;

  std::bitset<256> mForwardedKeys; // key codes whose press went on to the host's window
  int mLastPx = 0;                 // the pointer at the latest event, in view pixels
  int mLastPy = 0;
  ClickCounter mClicks;
  DragTracker mDrag;
  bool mMouseOutDuringDrag = false;
  bool mScaleResizeDrag = false;
  DragResizeStart mScaleResizeStart;
};

} // namespace iplug::igraphics
