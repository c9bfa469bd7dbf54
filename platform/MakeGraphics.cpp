#include "MakeGraphics.h"

#include "IGraphicsHeadless.h"

namespace iplug::igraphics
{

// The off-screen context until the window system's view takes its place: the editor lays
// itself out, draws and takes input, but shows nothing.
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
{
  return new IGraphicsHeadless(dlg, w, h, fps, scale);
}

} // namespace iplug::igraphics
