// Cairo backend: loading, rescaling and drawing bitmaps.

#include "IGraphicsCairo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "CairoBitmap.h"
#include "CairoBlend.h"
#include "PictureDecoders.h"
#include "ResourceBytes.h"

namespace iplug::igraphics
{

namespace
{

/** Below this scale factor (picture pixels to device pixels) a picture is filtered with
 *  Cairo's box-filtered GOOD filter; from it upwards, and for any rotation at such sizes,
 *  bilinear filtering keeps its quality at a fraction of the cost (GOOD's convolution
 *  takes over 10 ms per full redraw at a 1.5x draw scale). */
constexpr double kBilinearMinFactor = 0.5;
/** Pixels of context kept around the part of a picture that a view shows, so that the
 *  filter sees the real neighbours of the edge pixels. */
constexpr int kViewMargin = 64;

/** The filter for drawing a picture through the user-to-device matrix m: exact copies
 *  for a pixel-aligned 1:1 draw, else bilinear down to kBilinearMinFactor, else GOOD. */
cairo_filter_t FilterFor(const cairo_matrix_t& m);

bool IsIdentityScale(const cairo_matrix_t& m)
{
  constexpr double eps = 1e-9;
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  return std::abs(m.xx - 1.0) < eps && std::abs(m.yy - 1.0) < eps && std::abs(m.xy) < eps &&
         std::abs(m.yx) < eps && whole(m.x0) && whole(m.y0);
}

cairo_filter_t FilterFor(const cairo_matrix_t& m)
{
  if (IsIdentityScale(m))
    return CAIRO_FILTER_NEAREST;
  const double sx = std::hypot(m.xx, m.yx);
  const double sy = std::hypot(m.xy, m.yy);
  return std::min(sx, sy) >= kBilinearMinFactor - 1e-9 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD;
}

/**
 * Paints the pixels [x0, x1) × [y0, y1) of the picture, placed at its own pixel
 * coordinates in cr's user space, with the current operator and clip. Pictures too large
 * for one Cairo surface are seen through a view around that region.
 */
void PaintPictureRegion(cairo_t* cr, const PixelImage& image, double x0, double y0, double x1, double y1,
                        double alpha, bool once = false)
{
  int vx = 0;
  int vy = 0;
  int vw = image.Width();
  int vh = image.Height();
  if (vw > kMaxSurfaceSide)
  {
    vx = std::max(0, static_cast<int>(std::floor(x0)) - kViewMargin);
    vw = std::min(kMaxSurfaceSide, static_cast<int>(std::ceil(x1)) + kViewMargin - vx);
  }
  if (vh > kMaxSurfaceSide)
  {
    vy = std::max(0, static_cast<int>(std::floor(y0)) - kViewMargin);
    vh = std::min(kMaxSurfaceSide, static_cast<int>(std::ceil(y1)) + kViewMargin - vy);
  }
  cairo_surface_t* view = image.View(vx, vy, vw, vh);
  if (!view)
    return;

  cairo_set_source_surface(cr, view, vx, vy);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  m.x0 += m.xx * vx + m.xy * vy;
  m.y0 += m.yx * vx + m.yy * vy;
  // A picture resampled once for the cache gets the GOOD filter at any factor (BEST takes
  // over a second for the skin at 4x); drawing every frame, the fast one that still looks
  // right.
  cairo_pattern_set_filter(pattern, once && !IsIdentityScale(m) ? CAIRO_FILTER_GOOD : FilterFor(m));
  if (alpha >= 1.0)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, alpha);
  // The context must not keep a pattern on pixels that may be released.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_surface_destroy(view);
}

} // namespace

bool IGraphicsCairo::BitmapExtSupported(const char* ext)
{
  if (!ext)
    return false;
  char lower[32] = {};
  const size_t n = strnlen(ext, sizeof(lower) - 1);
  for (size_t i = 0; i < n; ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(ext[i])));
  return std::strstr(lower, "png") || std::strstr(lower, "jpg") || std::strstr(lower, "jpeg");
}

APIBitmap* IGraphicsCairo::LoadAPIBitmap(const char* path, int scale, EResourceLocation location, const char*)
{
  if (scale < 1)
    return nullptr;
  ResourceBytes bytes;
  if (!ReadResourceBytes(path, location, bytes))
    return nullptr;
  // The content decides, not the extension: a JPEG starts with FF D8.
  const bool jpeg = bytes.size >= 2 && bytes.data[0] == 0xFF && bytes.data[1] == 0xD8;
  PixelImage image = jpeg ? DecodeJPEG(bytes.data, bytes.size) : DecodePNG(bytes.data, bytes.size);
  if (image.Empty())
    return nullptr;
  return new CairoBitmap(std::move(image), static_cast<float>(scale), 1.f);
}

APIBitmap* IGraphicsCairo::RescaleAPIBitmap(const APIBitmap& source, int scale)
{
  const auto* src = dynamic_cast<const CairoBitmap*>(&source);
  if (!src || scale < 1 || src->Image().Empty())
    return nullptr;

  // The source's size in editor units, moved out to whole pixels of the new scale.
  const double k0 = static_cast<double>(src->GetScale()) * static_cast<double>(src->GetDrawScale());
  const double ratio = static_cast<double>(scale) / k0;
  const int w = static_cast<int>(std::ceil(src->GetWidth() / k0 * scale - 1e-9));
  const int h = static_cast<int>(std::ceil(src->GetHeight() / k0 * scale - 1e-9));
  PixelImage image = PixelImage::Make(w, h);
  if (image.Empty())
    return nullptr;

  // Drawn in bands that each fit one Cairo surface, together with the source region
  // they need.
  const int band = std::max(1, std::min(kMaxSurfaceSide, static_cast<int>((kMaxSurfaceSide - 4 * kViewMargin) /
                                                                           std::max(1.0, 1.0 / ratio))));
  for (int by = 0; by < h; by += band)
  {
    for (int bx = 0; bx < w; bx += band)
    {
      const int bw = std::min(band, w - bx);
      const int bh = std::min(band, h - by);
      cairo_surface_t* target = image.View(bx, by, bw, bh);
      if (!target)
        return nullptr;
      cairo_t* cr = cairo_create(target);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_translate(cr, -bx, -by);
      cairo_scale(cr, ratio, ratio);
      PaintPictureRegion(cr, src->Image(), bx / ratio, by / ratio, (bx + bw) / ratio, (by + bh) / ratio, 1.0,
                         true);
      const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
      cairo_surface_flush(target);
      cairo_surface_destroy(target);
      if (!ok)
        return nullptr;
    }
  }
  return new CairoBitmap(std::move(image), static_cast<float>(scale), src->GetDrawScale());
}

void IGraphicsCairo::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* pBlend)
{
  if (!CanDraw() || !bitmap.IsValid())
    return;
  const auto* api = dynamic_cast<const CairoBitmap*>(bitmap.GetAPIBitmap());
  if (!api || api->Image().Empty())
    return;
  const double alpha = CairoBlendAlpha(pBlend);
  if (alpha <= 0.0 || dest.W() <= 0.f || dest.H() <= 0.f)
    return;

  // One picture pixel per 1/k editor units, the frame at (srcX, srcY) at the top left.
  const double k = static_cast<double>(api->GetScale()) * static_cast<double>(api->GetDrawScale());
  const double sx = srcX * k;
  const double sy = srcY * k;

  // A path under construction survives the bitmap.
  cairo_path_t* path = cairo_has_current_point(mContext) ? cairo_copy_path(mContext) : nullptr;
  cairo_save(mContext);
  cairo_new_path(mContext);
  cairo_rectangle(mContext, dest.L, dest.T, dest.W(), dest.H());
  cairo_clip(mContext);
  cairo_set_operator(mContext, CairoOperator(pBlend));
  cairo_translate(mContext, dest.L, dest.T);
  cairo_scale(mContext, 1.0 / k, 1.0 / k);
  cairo_translate(mContext, -sx, -sy);
  PaintPictureRegion(mContext, api->Image(), sx, sy, sx + dest.W() * k, sy + dest.H() * k, alpha);
  cairo_restore(mContext);
  if (path)
  {
    cairo_append_path(mContext, path);
    cairo_path_destroy(path);
  }
}

} // namespace iplug::igraphics
