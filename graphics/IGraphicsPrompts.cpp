// Graphics context: value prompts, popup menus and text entry.

#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// Prompts

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  // Only a value slot bound to a parameter can be prompted; otherwise nothing happens.
  const IParam* pParam = valIdx > kNoValIdx ? control.GetParam(valIdx) : nullptr;
  if (!pParam)
    return;

  // Enums, and ints that have display texts, get a menu of those texts with the current display
  // string checked. For example, an enum showing B among A, B and C lists A, B (checked) and C.
  const bool isMenu = pParam->Type() == IParam::kTypeEnum ||
                      (pParam->Type() == IParam::kTypeInt && pParam->NDisplayTexts() > 0);
  if (isMenu)
  {
    std::string current;
    pParam->GetDisplay(current);
    mPromptPopupMenu.Clear();
    for (int i = 0; i < pParam->NDisplayTexts(); ++i)
    {
      const char* text = pParam->GetDisplayTextAtIdx(i);
      mPromptPopupMenu.AddItem(text, -1,
                               current == text ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
    }
    mPromptPopupMenu.SetRootTitle(pParam->GetName());
    // false marks this as a value menu, so the choice reaches OnPopupMenuSelection with this
    // valIdx.
    DoCreatePopupMenu(control, mPromptPopupMenu, bounds, valIdx, false);
    return;
  }

  std::string text;
  // Other parameters get a text field holding the display value without its label. The label is
  // added only when the control asks for it.
  pParam->GetDisplay(text, false);
  if (control.GetPromptShowsParamLabel())
  {
    text += " ";
    text += pParam->GetLabel();
  }
  CreateTextEntry(control, control.GetText(), bounds, text.c_str(), valIdx);
  control.SetDirty(false);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  DoCreatePopupMenu(control, menu, bounds, valIdx, false);
}

void IGraphics::DoCreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds,
                                  int valIdx, bool isContext)
{
  // A menu that replaces one still open closes that one's gesture.
  if (mInPopupMenu && mPopupGestureOpen)
    EndGestures(mInPopupMenu);
  mPopupGestureOpen = false;

  // A gesture the control began at its mouse-down stays open until the menu closes.
  for (auto& entry : mCapturedMap)
  {
    // The control's open gesture moves from its capture to mPopupGestureOpen. ReleaseMouseCapture
    // below then leaves it open, and SetControlValueAfterPopupMenu ends it once the menu closes.
    if (entry.second.control == &control && entry.second.gestureOpen)
    {
      entry.second.gestureOpen = false;
      mPopupGestureOpen = true;
    }
  }

  ReleaseMouseCapture();
  // The menu state is stored before the platform call, because a menu that is not async returns
  // its result straight away.
  mInPopupMenu = &control;
  mPopupMenuValIdx = valIdx;
  mIsContextMenu = isContext;

  bool isAsync = false;
  IPopupMenu* pResult = CreatePlatformPopupMenu(menu, bounds, isAsync);
  // An async menu keeps mInPopupMenu set until SetControlValueAfterPopupMenu is called with its
  // result.
  if (!isAsync)
    SetControlValueAfterPopupMenu(pResult);
}

void IGraphics::SetControlValueAfterPopupMenu(IPopupMenu* pMenu)
{
  if (!mInPopupMenu)
    return;

  IControl* owner = mInPopupMenu;
  const int valIdx = mPopupMenuValIdx;
  const bool isContext = mIsContextMenu;
  const bool gestureOpen = mPopupGestureOpen;
  // The parameter indices are copied and all menu state is cleared before the owner's callback.
  // The callback may therefore open another menu without its state being wiped here afterwards.
  std::vector<int> params;
  for (int v = 0; v < owner->NVals(); ++v)
    params.push_back(owner->GetParamIdx(v));

  mInPopupMenu = nullptr;
  mPopupGestureOpen = false;
  mPopupMenuValIdx = kNoValIdx;

  // A context menu reports only the chosen index, or -1 when there is none. A value menu passes
  // null when nothing was chosen.
  if (isContext)
    owner->OnContextSelection(pMenu ? pMenu->GetChosenItemIdx() : -1);
  else
    owner->OnPopupMenuSelection(pMenu && pMenu->GetChosenItemIdx() > -1 ? pMenu : nullptr, valIdx);

  // The gesture kept open by DoCreatePopupMenu is ended here, for the parameters read before the
  // callback.
  if (gestureOpen)
    for (const int paramIdx : params)
      if (paramIdx > kNoParameter)
        mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::DeleteFromPopupMenu(IPopupMenu* pMenu, int itemIdx)
{
  if (mInPopupMenu)
    mInPopupMenu->OnDeleteFromPopupMenu(pMenu, itemIdx);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                                const char* str, int valIdx)
{
  mInTextEntry = &control;
  mTextEntryValIdx = valIdx;
  // Outside a value slot, the platform field gets kNoParameter.
  const int paramIdx = valIdx > kNoValIdx ? control.GetParamIdx(valIdx) : kNoParameter;
  CreatePlatformTextEntry(paramIdx, text, bounds, control.GetTextEntryLength(), str ? str : "");
}

void IGraphics::ClearInTextEntryControl()
{
  IControl* owner = mInTextEntry;
  mInTextEntry = nullptr;
  mTextEntryValIdx = kNoValIdx;
  // The owner hid its text while the field was open: show it again.
  if (owner)
    owner->SetDirty(false);
}

void IGraphics::SetControlValueAfterTextEdit(const char* str)
{
  if (!mInTextEntry)
    return;

  IControl* owner = mInTextEntry;
  const int valIdx = mTextEntryValIdx;
  // State is cleared first, so the owner may start another entry from its own handler.
  mInTextEntry = nullptr;
  mTextEntryValIdx = kNoValIdx;

  const char* text = str ? str : "";
  const IParam* pParam = valIdx > kNoValIdx ? owner->GetParam(valIdx) : nullptr;
  // Without a parameter, the raw text goes to the control unchanged.
  if (!pParam)
  {
    owner->OnTextEntryCompletion(text, valIdx);
    return;
  }

  // The text is parsed, snapped to the step and clamped. With step 0.5 and range 0..10, "3.3"
  // gives 6.6 steps, rounded to 7, so 3.5; "12" clamps to 10 and normalizes to 1.
  double v = pParam->StringToValue(text);
  if (pParam->GetStepped() && pParam->GetStep() > 0.0)
    v = Nearest(v / pParam->GetStep()) * pParam->GetStep();
  v = std::clamp(v, pParam->GetMin(), pParam->GetMax());
  owner->SetValueFromUserInput(std::clamp(pParam->ToNormalized(v), 0.0, 1.0), valIdx);
}

} // namespace iplug::igraphics
