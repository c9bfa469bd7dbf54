#pragma once
// The platform's graphics context: the one function a plug-in calls to get an editor
// surface. The platform library defines it.

#include "IGraphics.h"

namespace iplug::igraphics
{

class IGEditorDelegate;

/**
 * A new graphics context of w × h editor units at draw scale scale, redrawn fps times a
 * second, owned by the caller (the editor delegate). Null when the platform has none.
 */
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);

} // namespace iplug::igraphics
