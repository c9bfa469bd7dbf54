#pragma once
// The blend table of the Cairo backend: blend methods to Cairo operators, blend weights
// to alpha.

#include <cairo.h>

#include <algorithm>

#include "IGraphicsStructs.h"

namespace iplug::igraphics
{

/** The operator of a blend method; source-over without a blend, clear above 9. */
inline cairo_operator_t CairoOperator(const IBlend* pBlend)
{
  if (!pBlend)
    return CAIRO_OPERATOR_OVER;
  switch (static_cast<int>(pBlend->method))
  {
    case 0: return CAIRO_OPERATOR_OVER;
    case 1: return CAIRO_OPERATOR_IN;
    case 2: return CAIRO_OPERATOR_OUT;
    case 3: return CAIRO_OPERATOR_ATOP;
    case 4: return CAIRO_OPERATOR_DEST_OVER;
    case 5: return CAIRO_OPERATOR_DEST_IN;
    case 6: return CAIRO_OPERATOR_DEST_OUT;
    case 7: return CAIRO_OPERATOR_DEST_ATOP;
    case 8: return CAIRO_OPERATOR_ADD;
    case 9: return CAIRO_OPERATOR_XOR;
    default: return static_cast<int>(pBlend->method) < 0 ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_CLEAR;
  }
}

/** alpha (0..255) × weight, truncated to whole steps of 1/255: values below 1 give 0. */
inline double ScaledAlpha(int alpha, double weight)
{
  if (!(weight > 0.0)) // also a weight that is not a number
    return 0.0;
  const double a = static_cast<double>(std::clamp(alpha, 0, 255)) * std::min(weight, 1.0);
  return static_cast<double>(static_cast<int>(a)) / 255.0;
}

/** The alpha a drawing with this blend is painted at: (int)(weight × 255) / 255. */
inline double CairoBlendAlpha(const IBlend* pBlend)
{
  return pBlend ? ScaledAlpha(255, static_cast<double>(pBlend->weight)) : 1.0;
}

} // namespace iplug::igraphics
