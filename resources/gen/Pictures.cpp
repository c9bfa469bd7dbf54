// One whole picture (all its frames, stacked vertically) at one scale.
#include <cstring>

#include "Skin.h"

namespace kestrel::skin {

// Frames are stacked down one canvas. The extra reference returned keeps the surface alive after
// the Canvas destructor releases its own, so the caller must destroy it.
cairo_surface_t* renderPicture(const Picture& p, int scale) {
  Canvas c(p.w, p.h * p.frames, scale);
  const std::string name = p.name;
  for (int f = 0; f < p.frames; ++f) {
    cairo_save(c.cr);
    // Frame f starts f * p.h down; with p.h = 26, frame 2 starts at 52. The clip keeps each
    // drawing inside its slot.
    cairo_translate(c.cr, 0, f * p.h);
    cairo_rectangle(c.cr, 0, 0, p.w, p.h);
    cairo_clip(c.cr);
    const bool second = f == 1;
    if (name == "KS_back3") drawBackground(c.cr);
    else if (name == "knob_mask") drawKnobMask(c.cr);
    else if (name == "knob_top_WT") drawKnobTop(c.cr);
    else if (name == "Switch_Full") drawSwitch(c.cr, second);
    else if (name == "VU_stack") drawNeedle(c.cr, needlePosition(f + 1));
    else if (name == "Glow") drawLamp(c.cr, second);
    else if (name.rfind("Button_", 0) == 0) drawButton(c.cr, name.back() - '1', second);
    cairo_restore(c.cr);
  }
  cairo_surface_flush(c.surface);
  return cairo_surface_reference(c.surface);
}

}  // namespace kestrel::skin
