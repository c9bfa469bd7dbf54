// Graphics context: drawing helpers built on the backend's primitives, and the
// transform stack.

#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// Drawing

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend)
{
  // An invalid bitmap draws nothing. The frame is 1-based: any frame below 1 draws frame 1, and
  // any frame above N draws the last frame.
  if (!bitmap.IsValid())
    return;
  const int n = bitmap.N();
  // Frame 1 always starts at the bitmap's origin. For example, with N = 4 frames in a horizontal
  // strip 400 pixels wide, frame 3 gives srcX = 2 × 400 / 4 = 200. A frame of 9 is clamped to 4,
  // which gives 300.
  const int i = std::clamp(frame, 1, n);
  int srcX = 0;
  int srcY = 0;
  if (i >= 2)
  {
    // The offset is multiplied before the integer division, so uneven strips round down per frame.
    // For example, with W = 100 and n = 3, frame 3 starts at 200 / 3 = 66.
    if (bitmap.GetFramesAreHorizontal())
      srcX = (i - 1) * bitmap.W() / n;
    else
      srcY = (i - 1) * bitmap.H() / n;
  }
  DrawBitmap(bitmap, bounds, srcX, srcY, pBlend);
}

void IGraphics::DrawRotatedBitmap(const IBitmap& bitmap, float destCentreX, float destCentreY,
                                  double angle, const IBlend* pBlend)
{
  if (!bitmap.IsValid())
    return;
  // The size in editor units is the bitmap's pixel size divided by its draw scale. For example,
  // 200 pixels at draw scale 2 gives a width of 100.
  const float w = static_cast<float>(bitmap.W()) / bitmap.GetDrawScale();
  const float h = static_cast<float>(bitmap.H()) / bitmap.GetDrawScale();
  // The save and restore keep the translation and rotation local to this bitmap. The destination
  // rect is centred on the origin, so the rotation turns the bitmap about its own centre.
  PathTransformSave();
  PathTransformTranslate(destCentreX, destCentreY);
  PathTransformRotate(static_cast<float>(angle));
  DrawBitmap(bitmap, IRECT(-0.5f * w, -0.5f * h, 0.5f * w, 0.5f * h), 1, pBlend);
  PathTransformRestore();
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  // A null or empty string never reaches the backend.
  if (!str || !*str)
    return;
  DoDrawText(text, str, bounds, pBlend);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  // For a null or empty string, bounds is left unchanged and the width is 0.
  if (!str || !*str)
    return 0.f;
  return DoMeasureText(text, str, bounds);
}

void IGraphics::PathRect(const IRECT& bounds)
{
  // The path walks the corners top-left, top-right, bottom-right, bottom-left, then closes back to
  // the start.
  PathMoveTo(bounds.L, bounds.T);
  PathLineTo(bounds.R, bounds.T);
  PathLineTo(bounds.R, bounds.B);
  PathLineTo(bounds.L, bounds.B);
  PathClose();
}

void IGraphics::PathRoundRect(const IRECT& bounds, float cornerRadius)
{
  // The radius is capped at half the shorter side so that opposite arcs never overlap. For
  // example, a 40 × 20 rect asked for radius 15 gets 10. A radius of zero or below falls back to a
  // plain rect.
  const float cr = std::min(cornerRadius, 0.5f * std::min(bounds.W(), bounds.H()));
  if (cr <= 0.f)
  {
    PathRect(bounds);
    return;
  }
  // The path starts on the left edge just below the top-left corner. Each arc then continues from
  // the point where the previous one ended, corner by corner.
  PathMoveTo(bounds.L, bounds.T + cr);
  PathArc(bounds.L + cr, bounds.T + cr, cr, 270.f, 360.f);
  PathArc(bounds.R - cr, bounds.T + cr, cr, 0.f, 90.f);
  PathArc(bounds.R - cr, bounds.B - cr, cr, 90.f, 180.f);
  PathArc(bounds.L + cr, bounds.B - cr, cr, 180.f, 270.f);
  PathClose();
}

void IGraphics::PathTriangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathLineTo(x3, y3);
  PathClose();
}

void IGraphics::PathCircle(float cx, float cy, float r)
{
  // A single arc through the full 0 to 360 range makes the circle.
  PathArc(cx, cy, r, 0.f, 360.f);
  PathClose();
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                         const IBlend* pBlend, float thickness)
{
  // Every stroke or fill helper clears the path first, so subpaths left from earlier calls are not
  // drawn again.
  PathClear();
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  PathClear();
  PathRect(bounds);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  PathClear();
  PathRect(bounds);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend, float thickness)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend)
{
  PathClear();
  PathRoundRect(bounds, cornerRadius);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* pBlend, float thickness)
{
  PathClear();
  PathTriangle(x1, y1, x2, y2, x3, y3);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* pBlend)
{
  PathClear();
  PathTriangle(x1, y1, x2, y2, x3, y3);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend,
                           float thickness)
{
  PathClear();
  PathCircle(cx, cy, r);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend)
{
  PathClear();
  PathCircle(cx, cy, r);
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* pBlend, float thickness)
{
  PathClear();
  PathArc(cx, cy, r, a1, a2);
  PathStroke(color, thickness, IStrokeOptions(), pBlend);
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* pBlend)
{
  PathClear();
  // The path starts at the centre, so closing it makes a pie slice. DrawArc, by contrast, strokes
  // only the curve.
  PathMoveTo(cx, cy);
  PathArc(cx, cy, r, a1, a2);
  PathClose();
  PathFill(color, IFillOptions(), pBlend);
}

void IGraphics::PathTransformSave()
{
  // Each save pushes a copy of the current transform, to be matched by one PathTransformRestore.
  mTransformStack.push_back(mTransform);
}

void IGraphics::PathTransformRestore()
{
  // A restore with nothing saved leaves the transform as it is.
  if (mTransformStack.empty())
    return;
  mTransform = mTransformStack.back();
  mTransformStack.pop_back();
  // Every change is passed to the backend through PathTransformSetMatrix, which keeps the
  // backend's matrix in step with mTransform.
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformReset()
{
  // A reset also discards every saved transform, so any restores still pending do nothing.
  mTransformStack.clear();
  mTransform = IMatrix();
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformTranslate(float x, float y)
{
  mTransform.Translate(x, y);
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformScale(float x, float y)
{
  mTransform.Scale(x, y);
  PathTransformSetMatrix(mTransform);
}

void IGraphics::PathTransformRotate(float angle)
{
  mTransform.Rotate(angle);
  PathTransformSetMatrix(mTransform);
}

} // namespace iplug::igraphics
