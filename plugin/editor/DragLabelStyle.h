#pragma once
// The look of the editor's small drag labels (the corner control's scale tag and the
// knobs' value tags): white text on a dark, translucent rounded box with a light edge.

#include "IGraphicsStructs.h"

namespace fenmoor
{

inline constexpr iplug::igraphics::IColor kDragLabelFill{220, 24, 24, 24};
inline constexpr iplug::igraphics::IColor kDragLabelOutline{220, 255, 255, 255};
inline constexpr float kDragLabelCornerRadius = 4.f;

/** White, size 12, centred. */
inline iplug::igraphics::IText DragLabelText()
{
  iplug::igraphics::IText text(12.f, iplug::igraphics::COLOR_WHITE, "Roboto-Regular");
  text.mTextEntryBGColor = iplug::igraphics::COLOR_WHITE;
  text.mTextEntryFGColor = iplug::igraphics::COLOR_BLACK;
  return text;
}

} // namespace fenmoor
