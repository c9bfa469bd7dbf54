#include "MakeGraphics.h"

#include "IGraphicsLinux.h"

namespace iplug::igraphics
{

IGraphics* MakeGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
{
  return new IGraphicsLinux(dlg, w, h, fps, scale);
}

} // namespace iplug::igraphics
