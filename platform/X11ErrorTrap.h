#pragma once
// Keeps X errors of the view's own display connection away from the process-wide error
// handler. Xlib's default handler ends the process, and a host window that vanishes
// (destroyed before the editor is closed, a parent id that never existed) would make
// every later request on it fail. Errors only surface while this connection is read,
// which happens only inside the view's own calls; each of them runs under a trap, and
// the trap's handler records errors of trapped connections and passes all others to the
// handler that was installed before.
//
// I/O errors (the server went away) are kept away the same way: Xlib's default I/O error
// handler ends the process. While a trap is set, the process-wide I/O error handler
// returns for a trapped connection, so that Xlib goes on to the connection's own exit
// handler (XSetIOErrorExitHandler, which the view sets) and then back to the caller;
// other connections' I/O errors go to the handler installed before. Handlers are only
// installed while a trap is set, so none is left behind in the host when the module goes.
//
// Main thread only; traps nest.

#include <X11/Xlib.h>

namespace iplug::igraphics
{

class X11ErrorTrap
{
public:
  /** Traps errors of display from now on. */
  explicit X11ErrorTrap(Display* display);
  /** Stops trapping (restores the previous handler when this is the outermost trap). */
  ~X11ErrorTrap();

  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  /** Waits for the server to answer every request sent so far (a round trip); true when
   *  any of them failed since the trap began. */
  bool Sync();
  /** True when an error was seen since the trap began, without a round trip. */
  bool Failed() const;
  /** The error code of the last error seen (0 for none). */
  int LastError() const { return mLastError; }

  /** Total errors trapped on any display since the program started (for tests). */
  static unsigned long TotalTrapped();

private:
  static int Handler(Display* display, XErrorEvent* error);
  static int IOHandler(Display* display);
  /** Whether a trap on the stack is for display. */
  static bool Trapped(Display* display);

  Display* mDisplay;
  X11ErrorTrap* mOuter;
  unsigned long mErrors = 0;
  int mLastError = 0;
};

} // namespace iplug::igraphics
