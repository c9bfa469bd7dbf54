#include "MakeGraphics.h"

namespace iplug::igraphics
{

// No window system is wired up yet: the editor stays closed.
IGraphics* MakeGraphics(IGEditorDelegate&, int, int, int, float)
{
  return nullptr;
}

} // namespace iplug::igraphics
