/*
 * Maps the framework's cursor kinds to X font-cursor shapes and caches each cursor per view. Get
 * and Blank create cursors lazily on the stored display. Free releases them all and forgets the
 * display, so Init must run again before more cursors can be made.
 */
#include "X11Cursors.h"

#include <X11/cursorfont.h>

namespace iplug::igraphics
{

unsigned int FontCursorShape(ECursor kind)
{
  switch (kind)
  {
    case ECursor::Arrow: return XC_left_ptr;
    case ECursor::IBeam: return XC_xterm;
    case ECursor::Wait: return XC_watch;
    case ECursor::Cross: return XC_crosshair;
    case ECursor::UpArrow: return XC_sb_up_arrow;
    case ECursor::SizeNWSE: return XC_bottom_right_corner;
    case ECursor::SizeNESW: return XC_bottom_left_corner;
    case ECursor::SizeWE: return XC_sb_h_double_arrow;
    case ECursor::SizeNS: return XC_sb_v_double_arrow;
    case ECursor::SizeAll: return XC_fleur;
    case ECursor::No: return XC_X_cursor;
    case ECursor::Hand: return XC_hand2;
    case ECursor::AppStarting: return XC_watch;
    case ECursor::Help: return XC_question_arrow;
  }
  return XC_left_ptr;
}

Cursor X11Cursors::Get(ECursor kind)
{
  int idx = static_cast<int>(kind);
  // Out-of-range kinds use the slot and shape of index 0.
  if (idx < 0 || idx >= kNumCursorKinds)
    idx = 0;
  if (!mDisplay)
    return None;
  Cursor& c = mCursors[static_cast<size_t>(idx)];
  // A slot still at None is filled on the first request; later requests return the cached cursor.
  if (c == None)
    c = XCreateFontCursor(mDisplay, FontCursorShape(static_cast<ECursor>(idx)));
  return c;
}

Cursor X11Cursors::Blank()
{
  if (!mDisplay)
    return None;
  if (mBlank == None)
  {
    // The one all-zero bit serves as both source and mask, so no pixel of the cursor is drawn.
    static const char bits[1] = {0};
    const Window root = DefaultRootWindow(mDisplay);
    const Pixmap pixmap = XCreateBitmapFromData(mDisplay, root, bits, 1, 1);
    if (pixmap == None)
      return None;
    XColor black{};
    mBlank = XCreatePixmapCursor(mDisplay, pixmap, pixmap, &black, &black, 0, 0);
    // The pixmap can be freed at once because the cursor no longer needs it.
    XFreePixmap(mDisplay, pixmap);
  }
  return mBlank;
}

void X11Cursors::Free()
{
  if (mDisplay)
  {
    for (Cursor& c : mCursors)
      if (c != None)
        XFreeCursor(mDisplay, c);
    if (mBlank != None)
      XFreeCursor(mDisplay, mBlank);
  }
  // The slots are reset even without a display, so a later Init starts with an empty cache.
  mCursors.fill(None);
  mBlank = None;
  mDisplay = nullptr;
}

} // namespace iplug::igraphics
