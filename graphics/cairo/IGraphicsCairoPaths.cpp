// Cairo backend: paths, fills and strokes, patterns and the blend table.

#include "IGraphicsCairo.h"

#include <algorithm>
#include <cmath>

#include "CairoBlend.h"

namespace iplug::igraphics
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

/** Degrees clockwise from straight up to Cairo's radians clockwise from the x axis. */
double ArcRadians(float degrees)
{
  // Example: 0 degrees gives -π/2, which points up in Cairo's y-down space; 90 degrees gives 0,
  // pointing right.
  return (static_cast<double>(degrees) - 90.0) * kPi / 180.0;
}

// Any value outside the four listed falls back to PAD.
cairo_extend_t ToCairo(EPatternExtend extend)
{
  switch (extend)
  {
    case EPatternExtend::None: return CAIRO_EXTEND_NONE;
    case EPatternExtend::Reflect: return CAIRO_EXTEND_REFLECT;
    case EPatternExtend::Repeat: return CAIRO_EXTEND_REPEAT;
    case EPatternExtend::Pad:
    default: return CAIRO_EXTEND_PAD;
  }
}

cairo_line_cap_t ToCairo(ELineCap cap)
{
  switch (cap)
  {
    case ELineCap::Round: return CAIRO_LINE_CAP_ROUND;
    case ELineCap::Square: return CAIRO_LINE_CAP_SQUARE;
    case ELineCap::Butt:
    default: return CAIRO_LINE_CAP_BUTT;
  }
}

cairo_line_join_t ToCairo(ELineJoin join)
{
  switch (join)
  {
    case ELineJoin::Round: return CAIRO_LINE_JOIN_ROUND;
    case ELineJoin::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case ELineJoin::Miter:
    default: return CAIRO_LINE_JOIN_MITER;
  }
}

// Lets the path calls below drop a point with NaN or infinite coordinates instead of passing it to
// Cairo.
bool Finite(float a, float b)
{
  return std::isfinite(a) && std::isfinite(b);
}

} // namespace

// -------------------------------------------------------------------------------------
// Blend and sources

double IGraphicsCairo::ApplyBlend(const IBlend* pBlend)
{
  // The operator stays set even when the returned alpha is zero and the caller paints nothing.
  cairo_set_operator(mContext, CairoOperator(pBlend));
  return CairoBlendAlpha(pBlend);
}

void IGraphicsCairo::SetSourcePattern(const IPattern& pattern, const IBlend* pBlend)
{
  const double weight = static_cast<double>(BlendWeight(pBlend));
  const auto alphaOf = [pBlend, weight](const IColor& c) {
    // With a blend, the colour's alpha is scaled by the blend weight; without one it is clamped
    // and normalised, so A = 128 gives about 0.502.
    return pBlend ? ScaledAlpha(c.A, weight) : std::clamp(c.A, 0, 255) / 255.0;
  };
  const auto channel = [](int v) { return std::clamp(v, 0, 255) / 255.0; };

  cairo_pattern_t* p = nullptr;
  switch (pattern.mType)
  {
    // A unit gradient along x, so stop offsets 0 to 1 run from x = 0 to x = 1 in gradient space;
    // the pattern's transform places it.
    case EPatternType::Linear: p = cairo_pattern_create_linear(0.0, 0.0, 1.0, 0.0); break;
    // Circles from radius 0 to radius 1 about the origin.
    case EPatternType::Radial: p = cairo_pattern_create_radial(0.0, 0.0, 0.0, 0.0, 0.0, 1.0); break;
    case EPatternType::Solid:
    case EPatternType::Sweep: // no sweep gradient in Cairo: its first colour
    default: break;
  }

  // Solid, sweep and unrecognised types, and gradients without stops, all paint the pattern's
  // single colour; a gradient already created is released first.
  if (!p || pattern.mNStops < 1)
  {
    if (p)
      cairo_pattern_destroy(p);
    const IColor& c = pattern.GetColor();
    cairo_set_source_rgba(mContext, channel(c.R), channel(c.G), channel(c.B), alphaOf(c));
    return;
  }

  for (int i = 0; i < pattern.mNStops; ++i)
  {
    const IColorStop& stop = pattern.mStops[static_cast<size_t>(i)];
    cairo_pattern_add_color_stop_rgba(p, static_cast<double>(stop.mOffset), channel(stop.mColor.R),
                                      channel(stop.mColor.G), channel(stop.mColor.B), alphaOf(stop.mColor));
  }
  cairo_pattern_set_extend(p, ToCairo(pattern.mExtend));

  // The pattern's transform maps editor units (the path's user space) to gradient space.
  const IMatrix& t = pattern.mTransform;
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.mXX, t.mYX, t.mXY, t.mYY, t.mTX, t.mTY);
  const double det = m.xx * m.yy - m.xy * m.yx;
  // Cairo needs an invertible pattern matrix, so a singular or non-finite transform is skipped and
  // the gradient keeps the identity.
  if (std::isfinite(det) && det != 0.0 && std::isfinite(m.x0) && std::isfinite(m.y0))
    cairo_pattern_set_matrix(p, &m);
  cairo_set_source(mContext, p);
  // cairo_set_source keeps its own reference, so this releases only the local one.
  cairo_pattern_destroy(p);
}

// -------------------------------------------------------------------------------------
// Paths

void IGraphicsCairo::PathClear()
{
  if (mContext)
    cairo_new_path(mContext);
}

void IGraphicsCairo::PathClose()
{
  // Closing needs a current point; without one the call is skipped.
  if (mContext && cairo_has_current_point(mContext))
    cairo_close_path(mContext);
}

void IGraphicsCairo::PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding)
{
  // A radius of zero is accepted; a negative or non-finite radius, centre or angle drops the arc.
  if (!CanDraw() || !Finite(cx, cy) || !Finite(a1, a2) || !std::isfinite(r) || r < 0.f)
    return;
  // With y pointing down, cairo_arc's increasing angles turn clockwise on screen.
  if (winding == EWinding::CW)
    cairo_arc(mContext, cx, cy, r, ArcRadians(a1), ArcRadians(a2));
  else
    cairo_arc_negative(mContext, cx, cy, r, ArcRadians(a1), ArcRadians(a2));
}

void IGraphicsCairo::PathMoveTo(float x, float y)
{
  if (CanDraw() && Finite(x, y))
    cairo_move_to(mContext, x, y);
}

void IGraphicsCairo::PathLineTo(float x, float y)
{
  if (CanDraw() && Finite(x, y))
    cairo_line_to(mContext, x, y);
}

void IGraphicsCairo::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2)
{
  if (CanDraw() && Finite(c1x, c1y) && Finite(c2x, c2y) && Finite(x2, y2))
    cairo_curve_to(mContext, c1x, c1y, c2x, c2y, x2, y2);
}

void IGraphicsCairo::PathQuadraticBezierTo(float cx, float cy, float x2, float y2)
{
  if (!CanDraw() || !Finite(cx, cy) || !Finite(x2, y2))
    return;
  // Cairo has cubic curves only: raise the degree.
  double x0 = cx;
  double y0 = cy;
  // Without a current point the curve starts at the control point itself.
  if (cairo_has_current_point(mContext))
    cairo_get_current_point(mContext, &x0, &y0);
  // Control points sit two thirds of the way from each end to the quadratic control point: from
  // (0,0) via (3,0) to (3,3) they are (2,0) and (3,1).
  cairo_curve_to(mContext, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0),
                 x2 + 2.0 / 3.0 * (cx - x2), y2 + 2.0 / 3.0 * (cy - y2), x2, y2);
}

void IGraphicsCairo::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* pBlend)
{
  if (!CanDraw())
    return;
  const double alpha = ApplyBlend(pBlend);
  if (alpha > 0.0)
  {
    SetSourcePattern(pattern, pBlend);
    cairo_set_fill_rule(mContext, options.mFillRule == EFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                          : CAIRO_FILL_RULE_WINDING);
    // The path is preserved here so that mPreserve alone decides below whether it survives.
    cairo_fill_preserve(mContext);
  }
  if (!options.mPreserve)
    cairo_new_path(mContext);
}

void IGraphicsCairo::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                                const IBlend* pBlend)
{
  if (!CanDraw())
    return;
  const double alpha = ApplyBlend(pBlend);
  if (alpha > 0.0 && std::isfinite(thickness) && thickness > 0.f)
  {
    SetSourcePattern(pattern, pBlend);
    cairo_set_line_width(mContext, thickness);
    cairo_set_line_cap(mContext, ToCairo(options.mCapOption));
    cairo_set_line_join(mContext, ToCairo(options.mJoinOption));
    // A non-finite limit, or one below 1, falls back to 10.
    cairo_set_miter_limit(mContext, std::isfinite(options.mMiterLimit) && options.mMiterLimit >= 1.f
                                      ? static_cast<double>(options.mMiterLimit)
                                      : 10.0);

    // A dash of negative or all-zero lengths would put the context in an error state:
    // such a dash draws the line solid.
    const IStrokeOptions::DashOptions& dash = options.mDash;
    // The count is clamped to the array's size, so a negative count gives no dash.
    const int n = std::clamp(dash.mCount, 0, static_cast<int>(dash.mArray.size()));
    double lengths[8];
    double sum = 0.0;
    bool valid = n > 0;
    for (int i = 0; i < n; ++i)
    {
      lengths[i] = static_cast<double>(dash.mArray[static_cast<size_t>(i)]);
      valid = valid && std::isfinite(lengths[i]) && lengths[i] >= 0.0;
      sum += lengths[i];
    }
    // Example: {4, 0} dashes, {0, 0} sums to 0 and {-1, 2} has a negative length, so both of those
    // draw solid.
    if (valid && sum > 0.0 && std::isfinite(dash.mOffset))
      cairo_set_dash(mContext, lengths, n, static_cast<double>(dash.mOffset));
    else
      cairo_set_dash(mContext, nullptr, 0, 0.0);

    cairo_stroke_preserve(mContext);
  }
  // As in PathFill, the path is cleared even when nothing was stroked.
  if (!options.mPreserve)
    cairo_new_path(mContext);
}

} // namespace iplug::igraphics
