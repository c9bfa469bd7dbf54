#pragma once
// ITextControl: a line of text over a background colour. It never takes the mouse. With
// set-bounds-from-string it sizes itself to its text, centred where it was placed.

#include <string>

#include "IControl.h"

namespace iplug::igraphics
{

class ITextControl : public IControl
{
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = IText(),
               const IColor& bgColor = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);

  void OnInit() override;
  void Draw(IGraphics& g) override;

  /** A new string: resized to it when sizing from the string, then repainted. An
   *  unchanged string does nothing. */
  virtual void SetStr(const char* str);
  /** Formats at most maxLength characters, then repaints. */
  void SetStrFmt(int maxLength, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
  void ClearStr() { SetStr(""); }
  const char* GetStr() const { return mStr.c_str(); }

  /** The rect becomes the measured size of the string, centred on the rect's centre. */
  void SetBoundsBasedOnStr();

  void SetBoxColor(const IColor& color) { mBGColor = color; }
  const IColor& GetBoxColor() const { return mBGColor; }

protected:
  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

} // namespace iplug::igraphics
