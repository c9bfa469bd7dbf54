/*
 * A one-line text field drawn in its own child X window. Open stores the style and a copy of the
 * edit model, creates the window with a text cursor, builds a blitter, maps the window, asks for
 * keyboard focus and draws. The caller sends the field's events (Owns decides which) to
 * HandleEvent, which redraws, hands keys to HandleKey, or ends the edit on focus loss. HandleKey
 * turns keysyms into TextEditModel calls and reports Commit or Cancel. Each Redraw paints the
 * whole field into a fresh Cairo image and passes its pixels to the blitter.
 */
#include "X11TextEntry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "X11Blitter.h"
#include "X11Keys.h"
#include "X11PromptFont.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>

namespace iplug::igraphics
{

namespace
{

void SetColor(cairo_t* cr, const IColor& c)
{
  // Converts the 0–255 channels to Cairo's 0–1 range, e.g. 128 becomes about 0.502.
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

} // namespace

X11TextEntry::X11TextEntry() = default;

X11TextEntry::~X11TextEntry()
{
  // The blitter is released before the window it draws into is destroyed.
  mBlitter.reset();
  if (mDisplay && mWindow)
    XDestroyWindow(mDisplay, mWindow);
}

bool X11TextEntry::Open(Display* display, Window parent, Visual* visual, int depth, int x, int y, int w,
                        int h, const IText& style, cairo_font_face_t* face, float fontPx,
                        const TextEditModel& edit)
{
  mFace = face;
  mDisplay = display;
  // Sizes are kept at one pixel or more, because X refuses windows of zero width or height.
  mWidth = std::max(w, 1);
  mHeight = std::max(h, 1);
  mStyle = style;
  mFontPx = std::max(fontPx, 1.f);
  mEdit = edit;

  XSetWindowAttributes attrs{};
  attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | ButtonPressMask;
  // With no background, X does not clear the window on exposure; Redraw paints every pixel
  // instead.
  attrs.background_pixmap = None;
  attrs.cursor = XCreateFontCursor(display, XC_xterm);
  mWindow = XCreateWindow(display, parent, x, y, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight),
                          0, CopyFromParent, InputOutput, CopyFromParent,
                          CWEventMask | CWBackPixmap | CWCursor, &attrs);
  // The window holds its own reference to the cursor, so it can be freed as soon as the window
  // exists.
  XFreeCursor(display, attrs.cursor);
  if (!mWindow)
    return false;

  mBlitter = std::make_unique<X11Blitter>();
  if (!mBlitter->Init(display, mWindow, visual, depth, false))
    return false;
  XMapRaised(display, mWindow);
  // Typing goes to the field (refused while it is not viewable yet: the view then
  // passes its keys on).
  XSetInputFocus(display, mWindow, RevertToParent, CurrentTime);
  Redraw();
  return true;
}

bool X11TextEntry::Owns(const XEvent& event) const
{
  return mWindow && event.xany.window == mWindow;
}

ETextEntryResult X11TextEntry::HandleEvent(XEvent& event)
{
  switch (event.type)
  {
    case Expose:
      // A count of zero marks the last Expose of a series. Redraw repaints the whole field, so one
      // redraw is enough.
      if (event.xexpose.count == 0)
        Redraw();
      break;
    case KeyPress:
    case KeyRelease: return HandleKey(event);
    case FocusOut:
      // Focus going elsewhere ends the edit with the text typed (not a grab by a menu,
      // nor focus moving inside the field's window tree).
      if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior &&
          event.xfocus.detail != NotifyPointer)
        return ETextEntryResult::Commit;
      break;
    case ButtonPress:
      // A click inside the field puts the caret at the end (no mouse selection).
      mEdit.End(false);
      Redraw();
      break;
    default: break;
  }
  return ETextEntryResult::Editing;
}

ETextEntryResult X11TextEntry::HandleKey(XEvent& event)
{
  // Key releases change nothing, but they still report Editing.
  if (event.type != KeyPress)
    return ETextEntryResult::Editing;

  char buf[16];
  KeySym keysym = NoSymbol;
  // Only the keysym is used. It already reflects Shift, so Shift+a gives XK_A, which is why
  // Control+A tests both cases.
  XLookupString(&event.xkey, buf, sizeof(buf), &keysym, nullptr);
  const bool shift = (event.xkey.state & ShiftMask) != 0;
  const bool control = (event.xkey.state & ControlMask) != 0;

  switch (keysym)
  {
    case XK_Return:
    case XK_KP_Enter: return ETextEntryResult::Commit;
    case XK_Escape: return ETextEntryResult::Cancel;
    case XK_BackSpace: mEdit.Backspace(); break;
    case XK_Delete:
    case XK_KP_Delete: mEdit.Delete(); break;
    case XK_Left:
    case XK_KP_Left: mEdit.Left(shift); break;
    case XK_Right:
    case XK_KP_Right: mEdit.Right(shift); break;
    case XK_Home:
    case XK_KP_Home: mEdit.Home(shift); break;
    case XK_End:
    case XK_KP_End: mEdit.End(shift); break;
    default:
      // Other Control chords are ignored, so shortcuts never type characters.
      if (control && (keysym == XK_a || keysym == XK_A))
        mEdit.SelectAll();
      else if (!control)
      {
        char text[5];
        // A keysym that encodes to no bytes inserts nothing. A refused Insert leaves the text
        // unchanged, but the field is still redrawn.
        if (EncodeUTF8(CharacterFromKeySym(keysym), text) > 0)
          mEdit.Insert(text);
      }
      break;
  }
  Redraw();
  return ETextEntryResult::Editing;
}

void X11TextEntry::Redraw()
{
  if (!mBlitter)
    return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
  cairo_t* cr = cairo_create(surface);

  SetColor(cr, mStyle.mTextEntryBGColor);
  // SOURCE replaces the pixels with the background colour, alpha included, instead of blending
  // over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  SetPromptFont(cr, mFace, mFontPx);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);

  const std::string& text = mEdit.Text();
  // Measures the width of the first bytes of the text. Caret and selection offsets are byte
  // offsets on character boundaries.
  auto advance = [&](size_t bytes) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, text.substr(0, bytes).c_str(), &te);
    return te.x_advance;
  };
  // For example, a 12 px font gives a 3 px pad.
  const double pad = std::max(2.0, mFontPx * 0.25);
  const double full = advance(text.size());
  const double room = mWidth - 2 * pad;
  double x = pad;
  if (full <= room)
  {
    if (mStyle.mAlign == EAlign::Center)
      x = (mWidth - full) / 2;
    else if (mStyle.mAlign == EAlign::Far)
      x = mWidth - pad - full;
  }
  else
  {
    // Too long to show: keep the caret in view.
    const double caret = advance(mEdit.Caret());
    // Example: width 100, pad 3, caret at 150 px gives x = min(3, -53) = -53, so the caret sits at
    // 97, a pad inside the right edge.
    x = std::min(pad, mWidth - pad - caret);
  }
  // Centres the ascent-plus-descent box, e.g. height 20, ascent 10, descent 4 gives a baseline of
  // 13.
  double baseline = (mHeight + fe.ascent - fe.descent) / 2;
  if (mStyle.mVAlign == EVAlign::Top)
    baseline = pad + fe.ascent;
  else if (mStyle.mVAlign == EVAlign::Bottom)
    baseline = mHeight - pad - fe.descent;

  if (mEdit.HasSelection())
  {
    const double s0 = x + advance(mEdit.SelectionStart());
    const double s1 = x + advance(mEdit.SelectionEnd());
    IColor sel = mStyle.mTextEntryFGColor;
    // Alpha 70 of 255 turns the text colour into a light tint behind the selected text.
    sel.A = 70;
    SetColor(cr, sel);
    cairo_rectangle(cr, s0, baseline - fe.ascent, s1 - s0, fe.ascent + fe.descent);
    cairo_fill(cr);
  }

  SetColor(cr, mStyle.mTextEntryFGColor);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());

  // Floor plus 0.5 puts the one-pixel line on a pixel centre, so it stays one sharp pixel wide.
  const double caretX = std::floor(x + advance(mEdit.Caret())) + 0.5;
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, caretX, baseline - fe.ascent);
  cairo_line_to(cr, caretX, baseline + fe.descent);
  cairo_stroke(cr);

  cairo_destroy(cr);
  // Cairo's drawing must be flushed before the surface's raw pixels are read.
  cairo_surface_flush(surface);
  mBlitter->Put(cairo_image_surface_get_data(surface), mWidth, mHeight, cairo_image_surface_get_stride(surface),
                0, 0, mWidth, mHeight);
  cairo_surface_destroy(surface);
}

} // namespace iplug::igraphics
