#pragma once
// Mouse cursors of one view: the framework's cursor kinds as X font cursors, and a blank
// cursor for hiding the pointer during drags. Each view creates its own on its own
// display connection and frees them when it closes.

#include <array>

#include "IGraphicsConstants.h"

// X headers last: they define macros (None, Bool, Status) that clash with framework names.
#include <X11/Xlib.h>

namespace iplug::igraphics
{

/** Number of cursor kinds (ECursor 0 … 13). */
constexpr int kNumCursorKinds = 14;

/** The X font-cursor shape (XC_…) showing a cursor kind; the arrow for kinds outside
 *  0 … 13. */
unsigned int FontCursorShape(ECursor kind);

class X11Cursors
{
public:
  X11Cursors() = default;
  ~X11Cursors() { Free(); }

  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  /** Starts using display (no cursor is made until asked for). */
  void Init(Display* display) { Free(); mDisplay = display; }
  /** The cursor of a kind, made on first use; None when it cannot be made. */
  Cursor Get(ECursor kind);
  /** An invisible cursor, made on first use. */
  Cursor Blank();
  /** Frees every cursor made; the display stays open. */
  void Free();

private:
  Display* mDisplay = nullptr;
  std::array<Cursor, kNumCursorKinds> mCursors{};
  Cursor mBlank = None;
};

} // namespace iplug::igraphics
