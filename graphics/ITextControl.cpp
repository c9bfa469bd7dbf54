/*
 * A non-interactive label: the constructor turns mouse input off, and it can resize itself to its
 * measured text around its old centre. That resize is possible only once a UI exists, so it runs
 * at OnInit and again on each string change through SetStr. Draw always fills the background but
 * leaves out the text while this control is being edited.
 */
#include "ITextControl.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "IGraphics.h"

namespace iplug::igraphics
{

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
: IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
  mText = text;
  mIgnoreMouse = true;
}

void ITextControl::OnInit()
{
  if (mSetBoundsBasedOnStr)
    SetBoundsBasedOnStr();
}

void ITextControl::SetStr(const char* str)
{
  const char* s = str ? str : "";
  if (mStr == s)
    return;
  mStr = s;
  if (mSetBoundsBasedOnStr)
    SetBoundsBasedOnStr();
  SetDirty(false);
}

void ITextControl::SetStrFmt(int maxLength, const char* fmt, ...)
{
  if (maxLength < 0 || !fmt)
    return;
  // maxLength 3 with the output "12345" stores "123", because vsnprintf truncates to the buffer
  // size minus the terminator.
  std::vector<char> buf(static_cast<size_t>(maxLength) + 1, '\0');
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf.data(), buf.size(), fmt, args);
  va_end(args);
  // Unlike SetStr, this never resizes to the string and repaints even when the text is unchanged.
  mStr = buf.data();
  SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr()
{
  IGraphics* g = GetUI();
  if (!g)
    return;
  IRECT measured = mRECT;
  g->MeasureText(mText, mStr.c_str(), measured);
  // The size is measured but the position is the old centre: a 100×20 rect at (0,0) with text
  // measuring 40×10 becomes (30,5,70,15).
  const IRECT r = mRECT.GetCentredInside(measured.W(), measured.H());
  mRECT = r;
  mTargetRECT = r;
  mMouseIsOver = false;
  OnResize();
}

void ITextControl::Draw(IGraphics& g)
{
  g.FillRect(mBGColor, mRECT, &mBlend);
  if (!mStr.empty() && g.GetControlInTextEntry() != this)
    g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

} // namespace iplug::igraphics
