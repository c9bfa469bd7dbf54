#pragma once
// The view's popup menu: an override-redirect window listing a menu's items (check
// marks, disabled items greyed, separators; submenus shown inline under their item,
// indented), drawn with Cairo. While it is open it holds the pointer and keyboard grabs,
// so a click anywhere else or Escape closes it without a choice.
//
// Main thread only; every call must run under an X11ErrorTrap for the display.

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "IPopupMenu.h"

#include <X11/Xlib.h>

namespace iplug::igraphics
{

class X11Blitter;

/** One line of a shown menu. */
struct PopupRow
{
  IPopupMenu* menu = nullptr; // the (sub)menu the item belongs to
  int index = -1;             // its index there
  std::string text;
  int depth = 0;              // 0 for the root menu's items, +1 per submenu level
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  bool header = false;        // an item that opens a submenu: its items follow it

  bool Choosable() const { return enabled && !separator && !header; }
};

/** The rows of a menu in display order, submenus inline after their item. */
std::vector<PopupRow> FlattenMenu(IPopupMenu& menu);

class X11PopupMenu
{
public:
  struct Result
  {
    bool done = false;             // the menu has closed
    IPopupMenu* chosen = nullptr;  // the (sub)menu whose chosen index was set, or null
  };

  X11PopupMenu();
  /** Releases the grabs and destroys the window. */
  ~X11PopupMenu();

  X11PopupMenu(const X11PopupMenu&) = delete;
  X11PopupMenu& operator=(const X11PopupMenu&) = delete;

  /**
   * Shows menu with its top-left at screen (x, y), moved up above anchorTop (screen) when
   * it would leave the bottom of the screen, at least minWidth pixels wide, its text in
   * face (null: sans-serif) at scale. False when there is nothing to show or the window
   * cannot be made.
   */
  bool Open(Display* display, Visual* visual, int depth, int x, int y, int anchorTop, int minWidth,
            float scale, cairo_font_face_t* face, IPopupMenu& menu);

  Window GetWindow() const { return mWindow; }
  bool Owns(const XEvent& event) const;
  Result HandleEvent(XEvent& event);
  /** The row under menu-window point (x, y), or -1. */
  int RowAt(int x, int y) const;
  /** The top of a row in the window, in pixels (for tests). */
  int RowTop(int row) const;
  int RowHeight(int row) const;
  const std::vector<PopupRow>& Rows() const { return mRows; }
  bool HasGrab() const { return mPointerGrabbed; }

private:
  Result Choose(int row);
  void Highlight(int row);
  void Step(int direction);
  void Redraw();

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Colormap mColormap = 0;
  int mWidth = 0;
  int mHeight = 0;
  float mScale = 1.f;
  cairo_font_face_t* mFace = nullptr;
  std::vector<PopupRow> mRows;
  std::vector<int> mTops;
  int mHighlight = -1;
  bool mArmed = false; // the pointer moved inside or pressed since the menu opened
  bool mPointerGrabbed = false;
  bool mKeyboardGrabbed = false;
  std::unique_ptr<X11Blitter> mBlitter;
};

} // namespace iplug::igraphics
