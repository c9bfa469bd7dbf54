#pragma once
// Desktop settings the view reads from the X server.

#include <X11/Xlib.h>

namespace iplug::igraphics
{

/** The screen scale a resource-manager string gives: its Xft.dpi ÷ 96, or 1 when the
 *  string is null, has no Xft.dpi or an unusable one. */
float ScreenScaleFromResources(const char* resources);

/** The screen scale of the display's desktop (Xft.dpi ÷ 96, 1 when unset). */
float ReadScreenScale(Display* display);

} // namespace iplug::igraphics
