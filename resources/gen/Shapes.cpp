// Shapes and colour helpers shared by the parts of the skin.
#include <algorithm>
#include <cmath>

#include "Skin.h"

namespace kestrel::skin {

void setColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void addStop(cairo_pattern_t* p, double offset, Rgb c, double alpha) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

// Corners are traced clockwise from the top right, and cairo joins consecutive arcs with the
// straight edges. The new sub-path keeps the shape from joining any current point.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Layers from the outside in: each adds a little alpha, so the edge fades smoothly.
void softShadowRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                         double alpha) {
  const int steps = 8;
  for (int i = 0; i < steps; ++i) {
    // g runs from nearly spread down to near zero, so the largest ring is drawn first and each
    // smaller one stacks another alpha / steps on top. With spread 2, g is 1.875, 1.625 ... 0.125.
    double g = spread * (1.0 - (i + 0.5) / steps);
    roundedRect(cr, x - g, y - g, w + 2 * g, h + 2 * g, r + g);
    cairo_set_source_rgba(cr, 0.12, 0.08, 0.04, alpha / steps);
    cairo_fill(cr);
  }
}

void softShadowCircle(cairo_t* cr, double cx, double cy, double radius, double spread, double alpha) {
  // std::max keeps the inner radius non-negative when spread exceeds radius. The fade runs from
  // alpha at radius - spread to zero at radius + spread.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, std::max(0.0, radius - spread), cx, cy,
                                                   radius + spread);
  cairo_pattern_add_color_stop_rgba(p, 0.0, 0.12, 0.08, 0.04, alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 0.12, 0.08, 0.04, alpha * 0.45);
  cairo_pattern_add_color_stop_rgba(p, 1.0, 0.12, 0.08, 0.04, 0.0);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, radius + spread, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Degrees turn clockwise from straight up because y grows downward, so 0 deg points up and 90 deg
// points right.
double polarX(double cx, double r, double deg) { return cx + r * std::sin(deg * M_PI / 180.0); }
double polarY(double cy, double r, double deg) { return cy - r * std::cos(deg * M_PI / 180.0); }

}  // namespace kestrel::skin
