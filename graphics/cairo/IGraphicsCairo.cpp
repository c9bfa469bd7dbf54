// Cairo backend: construction, the persistent surface, the frame, clipping and the
// transform.

#include "IGraphicsCairo.h"

#include <algorithm>
#include <cmath>

#include "CairoFontCache.h"

namespace iplug::igraphics
{

IGraphicsCairo::IGraphicsCairo(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale)
{
  CairoFontCache::Get().Acquire();
  DrawResize();
}

IGraphicsCairo::~IGraphicsCairo()
{
  // The controls are destroyed by the base, which calls no backend or platform operation
  // any more (the platform part is gone already); they draw nothing while going.
  if (mContext)
    cairo_destroy(mContext);
  if (mSurface)
    cairo_surface_destroy(mSurface);
  CairoFontCache::Get().Release();
}

int IGraphicsCairo::FontCacheUseCount()
{
  return CairoFontCache::Get().UseCount();
}

int IGraphicsCairo::FontCacheSize()
{
  return CairoFontCache::Get().Size();
}

bool IGraphicsCairo::WriteSurfaceToPNG(const char* path) const
{
  if (!mSurface || !path || !*path)
    return false;
  cairo_surface_flush(mSurface);
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

// -------------------------------------------------------------------------------------
// Surface and frame

void IGraphicsCairo::DrawResize()
{
  if (mContext)
    cairo_destroy(mContext);
  if (mSurface)
    cairo_surface_destroy(mSurface);
  mContext = nullptr;
  mSurface = nullptr;
  mHasDirty = false;

  // The same pixels as the window the platform makes for the editor.
  const int w = ScaledPixels(WindowWidth(), GetScreenScale());
  const int h = ScaledPixels(WindowHeight(), GetScreenScale());
  if (w <= 0 || h <= 0)
    return;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    // Larger than an image surface can be (32767 pixels a side) or out of memory.
    cairo_surface_destroy(surface);
    return;
  }
  mSurface = surface;
  ResetContext();
}

void IGraphicsCairo::ResetContext()
{
  if (mContext)
    cairo_destroy(mContext);
  mContext = nullptr;
  if (!mSurface)
    return;
  mContext = cairo_create(mSurface);
  PathTransformSetMatrix(GetTransform());
}

void IGraphicsCairo::BeginFrame()
{
  IGraphics::BeginFrame();
  mHasDirty = false;
  // A Cairo error is sticky: start the frame on a fresh context rather than draw nothing
  // for the rest of the editor's life.
  if (mContext && cairo_status(mContext) != CAIRO_STATUS_SUCCESS)
    ResetContext();
}

void IGraphicsCairo::EndFrame()
{
  if (!mSurface || !mHasDirty)
    return;
  mHasDirty = false;
  cairo_surface_flush(mSurface);
  const int sw = cairo_image_surface_get_width(mSurface);
  const int sh = cairo_image_surface_get_height(mSurface);
  const int x0 = std::clamp(mDirty[0], 0, sw);
  const int y0 = std::clamp(mDirty[1], 0, sh);
  const int x1 = std::clamp(mDirty[2], 0, sw);
  const int y1 = std::clamp(mDirty[3], 0, sh);
  if (x1 > x0 && y1 > y0)
    PresentRegion(x0, y0, x1 - x0, y1 - y0);
}

void IGraphicsCairo::SetClipRegion(const IRECT& r)
{
  if (!mContext)
    return;
  if (cairo_status(mContext) != CAIRO_STATUS_SUCCESS)
    ResetContext();

  const double s = GlobalScale();
  cairo_reset_clip(mContext);
  cairo_new_path(mContext);
  cairo_identity_matrix(mContext);
  const double x0 = std::floor(static_cast<double>(r.L) * s);
  const double y0 = std::floor(static_cast<double>(r.T) * s);
  const double x1 = std::ceil(static_cast<double>(r.R) * s);
  const double y1 = std::ceil(static_cast<double>(r.B) * s);
  if (x1 > x0 && y1 > y0)
  {
    cairo_rectangle(mContext, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(mContext);
    // Remember the region for EndFrame.
    const int box[4] = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    if (!mHasDirty)
    {
      std::copy(box, box + 4, mDirty);
      mHasDirty = true;
    }
    else
    {
      mDirty[0] = std::min(mDirty[0], box[0]);
      mDirty[1] = std::min(mDirty[1], box[1]);
      mDirty[2] = std::max(mDirty[2], box[2]);
      mDirty[3] = std::max(mDirty[3], box[3]);
    }
  }
  else
  {
    // An empty region: nothing may be drawn.
    cairo_rectangle(mContext, 0, 0, 0, 0);
    cairo_clip(mContext);
  }
  if (mMatrixValid)
    cairo_set_matrix(mContext, &mFinalMatrix);
}

void IGraphicsCairo::PathTransformSetMatrix(const IMatrix& m)
{
  // Final matrix: the transform m, then the uniform scale from editor units to pixels.
  const double s = GlobalScale();
  cairo_matrix_init(&mFinalMatrix, s * m.mXX, s * m.mYX, s * m.mXY, s * m.mYY, s * m.mTX, s * m.mTY);
  // A singular or non-finite matrix would put the context in a lasting error state:
  // drawing is suspended until the transform is usable again.
  const double det = mFinalMatrix.xx * mFinalMatrix.yy - mFinalMatrix.xy * mFinalMatrix.yx;
  mMatrixValid = std::isfinite(det) && det != 0.0 && std::isfinite(mFinalMatrix.x0) &&
                 std::isfinite(mFinalMatrix.y0);
  if (mContext && mMatrixValid)
    cairo_set_matrix(mContext, &mFinalMatrix);
}

} // namespace iplug::igraphics
