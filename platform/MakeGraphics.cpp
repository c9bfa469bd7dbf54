#include "MakeGraphics.h"

#include "IGraphicsLinux.h"

namespace iplug::igraphics
{

// The X11 view: constructing it touches no X server, so a context that never opens a
// window still lays itself out, draws and takes input off screen.
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
{
  return new IGraphicsLinux(dlg, w, h, fps, scale);
}

} // namespace iplug::igraphics
