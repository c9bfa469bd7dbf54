#pragma once
// Shared helpers of the Cairo backend tests: a bare delegate, pixel access and a
// control that draws through a function.

#include <cairo.h>

#include <cstdint>
#include <functional>

#include "IControl.h"
#include "IGraphicsEditorDelegate.h"
#include "IGraphicsHeadless.h"

namespace kestrel::test
{

using namespace iplug::igraphics;

/** The premultiplied ARGB word of the pixel at (x, y). */
inline uint32_t PixelAt(cairo_surface_t* surface, int x, int y)
{
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const uint32_t*>(data + y * stride)[x];
}

inline int AlphaOf(uint32_t argb) { return static_cast<int>(argb >> 24); }
inline int RedOf(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
inline int GreenOf(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
inline int BlueOf(uint32_t argb) { return static_cast<int>(argb & 0xFF); }

/** A control whose Draw runs a function. */
class LambdaControl : public IControl
{
public:
  using DrawFunc = std::function<void(IGraphics&, const IRECT&)>;
  LambdaControl(const IRECT& bounds, DrawFunc func) : IControl(bounds), mFunc(std::move(func)) {}
  void Draw(IGraphics& g) override { mFunc(g, GetRECT()); }

private:
  DrawFunc mFunc;
};

/** A headless context with its delegate, drawing at the given draw and screen scales. */
struct HeadlessRig
{
  IGEditorDelegate delegate{0};
  IGraphicsHeadless graphics;

  HeadlessRig(int w, int h, float drawScale = 1.f, float screenScale = 1.f)
  : graphics(delegate, w, h, 60, drawScale)
  {
    if (screenScale != 1.f)
      graphics.SetScreenScale(screenScale);
  }

  cairo_surface_t* Surface() const { return graphics.GetSurface(); }

  /** Attaches a control that draws with func over the whole editor, then draws a frame. */
  void DrawScene(LambdaControl::DrawFunc func)
  {
    graphics.AttachControl(new LambdaControl(graphics.GetBounds(), std::move(func)));
    graphics.Tick();
  }
};

} // namespace kestrel::test
