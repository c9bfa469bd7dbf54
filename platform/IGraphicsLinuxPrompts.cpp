// X11 view: the text field and popup menu opened for value prompts and context menus.

#include "IGraphicsLinux.h"

#include <cmath>
#include <string>

#include "IGraphicsEditorDelegate.h"
#include "X11Blitter.h"
#include "X11ErrorTrap.h"
#include "X11PopupMenu.h"
#include "X11PromptFont.h"
#include "X11TextEntry.h"

#include <X11/Xlib.h>

namespace iplug::igraphics
{

namespace
{

/** A rect in editor units as view pixels: left and top floored, right and bottom ceiled. */
void NativeRect(const IRECT& r, float scale, int& x, int& y, int& w, int& h)
{
  x = static_cast<int>(std::floor(r.L * scale));
  y = static_cast<int>(std::floor(r.T * scale));
  w = static_cast<int>(std::ceil(r.R * scale)) - x;
  h = static_cast<int>(std::ceil(r.B * scale)) - y;
}

} // namespace

void IGraphicsLinux::CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                             const char* str)
{
  if (!mDisplay || WindowLost() || !mBlitter)
  {
    // No view: the entry ends at once, nothing applied.
    ClearInTextEntryControl();
    return;
  }

  X11ErrorTrap trap(mDisplay);
  // The context has already made the new prompt's control the owner: a field still open
  // for the previous one goes without applying anything.
  mTextEntry.reset();

  TextEditModel edit;
  if (const IParam* pParam = GetDelegate()->GetParam(paramIdx))
    edit.SetFilter(pParam->Type() == IParam::kTypeDouble ? "0123456789.-+" : "0123456789-+", length);
  edit.SetText(str);

  const float scale = GetBackingPixelScale();
  int x = 0, y = 0, w = 0, h = 0;
  NativeRect(bounds, scale, x, y, w, h);
  auto entry = std::make_unique<X11TextEntry>();
  if (!entry->Open(mDisplay, mWindow, mBlitter->GetVisual(), mBlitter->GetDepth(), x, y, w, h, text,
                   PromptFontFace(*this, text.mFont), text.mSize * scale, edit))
  {
    entry.reset();
    ClearInTextEntryControl();
    return;
  }
  mTextEntry = std::move(entry);
  XFlush(mDisplay);
}

void IGraphicsLinux::FinishTextEntry(ETextEntryResult result)
{
  if (!mTextEntry || result == ETextEntryResult::Editing)
    return;

  const std::string text = mTextEntry->Text();
  {
    X11ErrorTrap trap(mDisplay);
    // The focus falls back to the view when the field's window goes.
    mTextEntry.reset();
    if (mDisplay)
      XFlush(mDisplay);
  }
  if (result == ETextEntryResult::Commit)
  {
    SetControlValueAfterTextEdit(text.c_str());
    SetAllControlsDirty();
  }
  else
    ClearInTextEntryControl();
}

void IGraphicsLinux::ForceEndUserEdit()
{
  if (mTextEntry)
    FinishTextEntry(ETextEntryResult::Cancel);
}

IPopupMenu* IGraphicsLinux::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync)
{
  isAsync = false;
  if (!mDisplay || WindowLost() || !mBlitter)
    return nullptr;

  X11ErrorTrap trap(mDisplay);
  // A menu still open belongs to a prompt the context has already replaced.
  mPopupMenu.reset();

  const float scale = GetBackingPixelScale();
  int x = 0, y = 0, w = 0, h = 0;
  NativeRect(bounds, scale, x, y, w, h);
  const Window root = DefaultRootWindow(mDisplay);
  int rootX = 0, rootY = 0, rootTop = 0, ignored = 0;
  Window child = None;
  if (!XTranslateCoordinates(mDisplay, mWindow, root, x, y + h, &rootX, &rootY, &child) ||
      !XTranslateCoordinates(mDisplay, mWindow, root, x, y, &ignored, &rootTop, &child))
    return nullptr;

  auto popup = std::make_unique<X11PopupMenu>();
  // One pixel below the rect, so the pointer that opened it is not over an item yet.
  if (!popup->Open(mDisplay, mBlitter->GetVisual(), mBlitter->GetDepth(), rootX, rootY + 1, rootTop, w, scale,
                   PromptFontFace(*this, kDefaultFont), menu))
    return nullptr;
  mPopupMenu = std::move(popup);
  XFlush(mDisplay);
  isAsync = true;
  return nullptr;
}

unsigned long IGraphicsLinux::GetPopupMenuWindow() const
{
  return mPopupMenu ? mPopupMenu->GetWindow() : 0;
}

unsigned long IGraphicsLinux::GetTextEntryWindow() const
{
  return mTextEntry ? mTextEntry->GetWindow() : 0;
}

} // namespace iplug::igraphics
