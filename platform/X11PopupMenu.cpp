/*
 * Shows an IPopupMenu as one override-redirect X window. FlattenMenu turns the menu tree into
 * rows, and Open measures them into mTops and a window size, places and maps the window, and grabs
 * the pointer and keyboard. Redraw paints every row with Cairo and hands the pixels to the
 * blitter. The caller passes events to HandleEvent until its Result reports done, and destroying
 * the object releases the grabs and the window. mHighlight, mArmed and mTops are the state that
 * event handling and drawing share.
 */
#include "X11PopupMenu.h"

#include <algorithm>
#include <cmath>

#include "X11Blitter.h"
#include "X11PromptFont.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>

namespace iplug::igraphics
{

namespace
{

// Geometry at scale 1, in pixels.
constexpr double kRowHeight = 22.0;
constexpr double kSeparatorHeight = 9.0;
constexpr double kFontSize = 13.0;
constexpr double kCheckColumn = 22.0;
constexpr double kIndent = 14.0;
constexpr double kRightPadding = 14.0;

// Works depth-first: each item's row is pushed before the rows of its submenu, so a submenu's
// items follow their header one level deeper. Title items become unchoosable through enabled.
void Flatten(IPopupMenu& menu, int depth, std::vector<PopupRow>& rows)
{
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item* item = menu.GetItem(i);
    PopupRow row;
    row.menu = &menu;
    row.index = i;
    row.text = item->GetText();
    row.depth = depth;
    row.enabled = item->GetEnabled() && !(item->GetFlags() & IPopupMenu::Item::kTitle);
    row.checked = item->GetChecked();
    row.separator = item->GetIsSeparator();
    row.header = item->GetSubmenu() != nullptr;
    rows.push_back(row);
    if (IPopupMenu* sub = item->GetSubmenu())
      Flatten(*sub, depth + 1, rows);
  }
}

} // namespace

std::vector<PopupRow> FlattenMenu(IPopupMenu& menu)
{
  std::vector<PopupRow> rows;
  Flatten(menu, 0, rows);
  return rows;
}

X11PopupMenu::X11PopupMenu() = default;

X11PopupMenu::~X11PopupMenu()
{
  // The blitter goes first, before the window it draws into is destroyed. A popup whose Open
  // returned early may have no display or window, and the checks below allow for that.
  mBlitter.reset();
  if (!mDisplay)
    return;
  if (mPointerGrabbed)
    XUngrabPointer(mDisplay, CurrentTime);
  if (mKeyboardGrabbed)
    XUngrabKeyboard(mDisplay, CurrentTime);
  if (mWindow)
    XDestroyWindow(mDisplay, mWindow);
  if (mColormap)
    XFreeColormap(mDisplay, mColormap);
  XFlush(mDisplay);
}

bool X11PopupMenu::Open(Display* display, Visual* visual, int depth, int x, int y, int anchorTop,
                        int minWidth, float scale, cairo_font_face_t* face, IPopupMenu& menu)
{
  mDisplay = display;
  mFace = face;
  // A scale of zero or less falls back to 1, so measured sizes stay positive.
  mScale = scale > 0.f ? scale : 1.f;
  mRows = FlattenMenu(menu);
  if (mRows.empty())
    return false;

  // Measure the rows.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SetPromptFont(cr, mFace, kFontSize * mScale);
  double widest = 0.0;
  // mTops starts at 1 to leave the top border pixel, and it ends with one extra entry, the bottom
  // of the last row, so row i spans [mTops[i], mTops[i+1]). At scale 1, an item, a separator and
  // an item give 1, 23, 32, 54 and a height of 55, the last pixel being the bottom border.
  int top = 1;
  mTops.clear();
  for (const PopupRow& row : mRows)
  {
    mTops.push_back(top);
    top += static_cast<int>(std::lround((row.separator ? kSeparatorHeight : kRowHeight) * mScale));
    cairo_text_extents_t te;
    cairo_text_extents(cr, row.text.c_str(), &te);
    widest = std::max(widest, te.x_advance + row.depth * kIndent * mScale);
  }
  mTops.push_back(top);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);

  // The width fits the widest text plus its indent, the check column and the right padding,
  // rounded up. It is never less than minWidth.
  mWidth = std::max(minWidth, static_cast<int>(std::ceil(widest + (kCheckColumn + kRightPadding) * mScale)));
  mHeight = top + 1;

  // On screen: flipped above the anchor when there is no room below, never off an edge.
  const int screen = DefaultScreen(display);
  const int screenW = DisplayWidth(display, screen);
  const int screenH = DisplayHeight(display, screen);
  // The menu flips only when it overflows the bottom and fits above the anchor: y 1000, height
  // 200, screen height 1080 and anchorTop 980 give y 780. The clamps then keep it on screen,
  // pinned at 0 when it is larger than the screen.
  if (y + mHeight > screenH && anchorTop - mHeight >= 0)
    y = anchorTop - mHeight;
  x = std::clamp(x, 0, std::max(0, screenW - mWidth));
  y = std::clamp(y, 0, std::max(0, screenH - mHeight));

  const Window root = RootWindow(display, screen);
  // A colormap made for the given visual lets the window use a visual other than the root's, which
  // XCreateWindow requires then.
  mColormap = XCreateColormap(display, root, visual, AllocNone);
  XSetWindowAttributes attrs{};
  // Override-redirect keeps the window manager from decorating or moving the menu. With no
  // background pixmap, the server does not clear the window before each Expose repaint.
  attrs.override_redirect = True;
  attrs.save_under = True;
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
  attrs.background_pixmap = None;
  attrs.border_pixel = 0;
  attrs.colormap = mColormap;
  mWindow = XCreateWindow(display, root, x, y, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight), 0,
                          depth, InputOutput, visual,
                          CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixmap | CWBorderPixel | CWColormap,
                          &attrs);
  // Failures from here on leave the window and colormap for the destructor to free.
  if (!mWindow)
    return false;

  mBlitter = std::make_unique<X11Blitter>();
  if (!mBlitter->Init(display, mWindow, visual, depth, false))
    return false;
  XMapRaised(display, mWindow);

  // All pointer and key events come here while the menu is open, wherever they happen.
  const Cursor arrow = XCreateFontCursor(display, XC_left_ptr);
  // Each grab's success is recorded, so the destructor releases only the grabs actually held. The
  // cursor can be freed right away because X keeps it while the grab refers to it.
  mPointerGrabbed = XGrabPointer(display, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, arrow, CurrentTime) == GrabSuccess;
  mKeyboardGrabbed = XGrabKeyboard(display, mWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  XFreeCursor(display, arrow);

  Redraw();
  return true;
}

bool X11PopupMenu::Owns(const XEvent& event) const
{
  return mWindow && event.xany.window == mWindow;
}

int X11PopupMenu::RowAt(int x, int y) const
{
  // Points outside the width, on the top border (y 0) or on the bottom border (y mHeight - 1) fall
  // in no row and give -1.
  if (x < 0 || x >= mWidth)
    return -1;
  for (size_t i = 0; i < mRows.size(); ++i)
    if (y >= mTops[i] && y < mTops[i + 1])
      return static_cast<int>(i);
  return -1;
}

int X11PopupMenu::RowTop(int row) const
{
  return row >= 0 && row < static_cast<int>(mRows.size()) ? mTops[static_cast<size_t>(row)] : -1;
}

int X11PopupMenu::RowHeight(int row) const
{
  return row >= 0 && row < static_cast<int>(mRows.size())
             ? mTops[static_cast<size_t>(row) + 1] - mTops[static_cast<size_t>(row)]
             : 0;
}

X11PopupMenu::Result X11PopupMenu::HandleEvent(XEvent& event)
{
  switch (event.type)
  {
    case Expose:
      // Redraws once per burst of exposures, on the last one (count 0), since each redraw repaints
      // the whole window.
      if (event.xexpose.count == 0)
        Redraw();
      break;
    case MotionNotify:
    {
      const int row = RowAt(event.xmotion.x, event.xmotion.y);
      // Any row under the pointer arms the menu, even a separator or header, but only a choosable
      // row is highlighted. Anywhere else the highlight is cleared.
      if (row >= 0)
        mArmed = true;
      Highlight(row >= 0 && mRows[static_cast<size_t>(row)].Choosable() ? row : -1);
      break;
    }
    case ButtonPress:
    {
      const XButtonEvent& b = event.xbutton;
      // With the pointer grabbed, press coordinates are relative to the menu window even when the
      // click lands elsewhere. So anything outside 0..width and 0..height closes the menu without
      // a choice.
      if (b.x < 0 || b.y < 0 || b.x >= mWidth || b.y >= mHeight)
        return {true, nullptr}; // a click outside the menu
      mArmed = true;
      break;
    }
    case ButtonRelease:
    {
      // The release of the click that opened the menu chooses nothing.
      const int row = RowAt(event.xbutton.x, event.xbutton.y);
      if (mArmed && row >= 0 && mRows[static_cast<size_t>(row)].Choosable())
        return Choose(row);
      break;
    }
    case KeyPress:
    {
      // Index 0 gives the keysym without modifiers.
      const KeySym keysym = XLookupKeysym(&event.xkey, 0);
      switch (keysym)
      {
        case XK_Escape: return {true, nullptr};
        case XK_Up:
        case XK_KP_Up: Step(-1); break;
        case XK_Down:
        case XK_KP_Down: Step(1); break;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
          // Return, Enter and space choose only when a row is highlighted, and Highlight is only
          // ever given choosable rows or -1.
          if (mHighlight >= 0)
            return Choose(mHighlight);
          break;
        default: break;
      }
      break;
    }
    default: break;
  }
  return {};
}

// The row must be a valid index of a choosable row. The chosen index is set on the submenu that
// owns the item, and that submenu is returned so the caller knows which menu the choice came from.
X11PopupMenu::Result X11PopupMenu::Choose(int row)
{
  const PopupRow& r = mRows[static_cast<size_t>(row)];
  r.menu->SetChosenItemIdx(r.index);
  r.menu->ExecFunction();
  return {true, r.menu};
}

void X11PopupMenu::Highlight(int row)
{
  // Skipping an unchanged highlight keeps motion within one row from repainting.
  if (row == mHighlight)
    return;
  mHighlight = row;
  Redraw();
}

void X11PopupMenu::Step(int direction)
{
  const int n = static_cast<int>(mRows.size());
  int row = mHighlight;
  for (int i = 0; i < n; ++i)
  {
    // From no highlight, down starts at the first row and up at the last. Otherwise the step
    // wraps: with 4 rows, row 0 and up, (0 - 1 + 4) % 4 = 3. After n tries without a choosable
    // row, the highlight is left as it was.
    row = row < 0 ? (direction > 0 ? 0 : n - 1) : (row + direction + n) % n;
    if (mRows[static_cast<size_t>(row)].Choosable())
    {
      Highlight(row);
      return;
    }
  }
}

void X11PopupMenu::Redraw()
{
  if (!mBlitter)
    return;
  // Every redraw paints the full window into a new image surface. The border is stroked at
  // half-pixel offsets so the 1-pixel line covers whole pixels.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
  cairo_t* cr = cairo_create(surface);

  cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 0.5, 0.5, mWidth - 1.0, mHeight - 1.0);
  cairo_stroke(cr);

  SetPromptFont(cr, mFace, kFontSize * mScale);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);

  for (size_t i = 0; i < mRows.size(); ++i)
  {
    const PopupRow& row = mRows[i];
    const double top = mTops[i];
    const double h = mTops[i + 1] - mTops[i];
    if (row.separator)
    {
      cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
      // A separator is a grey line through the middle of its row, inset 4 pixels at scale 1, again
      // on a half pixel.
      cairo_move_to(cr, 4.0 * mScale, std::floor(top + h / 2) + 0.5);
      cairo_line_to(cr, mWidth - 4.0 * mScale, std::floor(top + h / 2) + 0.5);
      cairo_stroke(cr);
      continue;
    }
    const bool highlighted = static_cast<int>(i) == mHighlight;
    if (highlighted)
    {
      cairo_set_source_rgb(cr, 0.22, 0.45, 0.80);
      cairo_rectangle(cr, 1, top, mWidth - 2, h);
      cairo_fill(cr);
    }
    if (highlighted)
      cairo_set_source_rgb(cr, 1, 1, 1);
    else if (!row.enabled || row.header)
      cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    else
      cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);

    // Centres the font's ascent-to-descent box in the row to find the text baseline.
    const double baseline = top + (h + fe.ascent - fe.descent) / 2;
    if (row.checked)
    {
      // A check mark in the left column.
      const double cx = kCheckColumn * mScale / 2;
      const double s = 4.0 * mScale;
      // save and restore keep the check mark's line width from reaching later strokes, such as the
      // next separator.
      cairo_save(cr);
      cairo_set_line_width(cr, 1.6 * mScale);
      cairo_move_to(cr, cx - s, baseline - s);
      cairo_line_to(cr, cx - s / 3, baseline - s / 4);
      cairo_line_to(cr, cx + s, baseline - 2.2 * s);
      cairo_stroke(cr);
      cairo_restore(cr);
    }
    // Text starts after the check column, shifted right by kIndent for each submenu level.
    cairo_move_to(cr, (kCheckColumn + row.depth * kIndent) * mScale, baseline);
    cairo_show_text(cr, row.text.c_str());
  }

  cairo_destroy(cr);
  // Pending drawing is flushed before the pixel data is read directly, then the whole surface is
  // copied to the window at (0, 0).
  cairo_surface_flush(surface);
  mBlitter->Put(cairo_image_surface_get_data(surface), mWidth, mHeight, cairo_image_surface_get_stride(surface),
                0, 0, mWidth, mHeight);
  cairo_surface_destroy(surface);
}

} // namespace iplug::igraphics
