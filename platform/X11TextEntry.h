#pragma once
// The view's one-line text field: a small child window of the view, drawn with Cairo,
// holding the keyboard focus while the user types a value.
//
// Main thread only; every call must run under an X11ErrorTrap for the display.

#include <memory>
#include <string>

#include <cairo.h>

#include "IGraphicsStructs.h"
#include "X11TextEdit.h"

#include <X11/Xlib.h>

namespace iplug::igraphics
{

class X11Blitter;

class X11TextEntry
{
public:
  X11TextEntry();
  /** Destroys the field's window. */
  ~X11TextEntry();

  X11TextEntry(const X11TextEntry&) = delete;
  X11TextEntry& operator=(const X11TextEntry&) = delete;

  /**
   * Opens the field over the view (parent) at (x, y, w, h) in view pixels, with the
   * style's text-entry colours and alignment, face (null: sans-serif) at fontPx pixels,
   * and the text and filter of edit, the text selected. False when the window cannot be
   * made.
   */
  bool Open(Display* display, Window parent, Visual* visual, int depth, int x, int y, int w, int h,
            const IText& style, cairo_font_face_t* face, float fontPx, const TextEditModel& edit);

  Window GetWindow() const { return mWindow; }
  /** True for events of the field's window. */
  bool Owns(const XEvent& event) const;
  ETextEntryResult HandleEvent(XEvent& event);
  /** A key press or release meant for the field. */
  ETextEntryResult HandleKey(XEvent& event);
  const std::string& Text() const { return mEdit.Text(); }

private:
  void Redraw();

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  int mWidth = 0;
  int mHeight = 0;
  IText mStyle;
  cairo_font_face_t* mFace = nullptr;
  float mFontPx = 12.f;
  TextEditModel mEdit;
  std::unique_ptr<X11Blitter> mBlitter;
};

} // namespace iplug::igraphics
