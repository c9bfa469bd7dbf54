#pragma once
// The font of the view's text field and popup menu: the style's font file among the
// editor's resources (the module embeds Roboto), made into a Cairo face once per
// process. Cairo keeps faces in its own caches, so they are never freed.

#include <cairo.h>

namespace iplug::igraphics
{

class IGraphics;

/**
 * The face for fontId ("<id>.ttf" among g's resources), else for the framework's default
 * font; null when neither can be loaded (callers then use Cairo's own sans-serif).
 * Main thread; the faces are shared by every view.
 */
cairo_font_face_t* PromptFontFace(IGraphics& g, const char* fontId);

/** Selects face (or, when null, Cairo's sans-serif) at size pixels on cr. */
void SetPromptFont(cairo_t* cr, cairo_font_face_t* face, double size);

} // namespace iplug::igraphics
