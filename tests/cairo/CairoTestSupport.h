#pragma once
// Shared helpers of the Cairo backend tests: a bare delegate, pixel access and a
// control that draws through a function.

#include <cairo.h>
#include <png.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EmbeddedResources.h"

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

/** Registers bytes as an embedded resource for the rest of the test program. */
inline void RegisterFixture(const std::string& name, std::vector<uint8_t> bytes)
{
  static std::map<std::string, std::unique_ptr<std::vector<uint8_t>>> kept;
  auto& slot = kept[name];
  slot = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
  RegisterEmbeddedResource(name.c_str(), slot->data(), slot->size());
}

/** The PNG file of a surface, in memory. */
inline std::vector<uint8_t> EncodePNG(cairo_surface_t* surface)
{
  std::vector<uint8_t> bytes;
  cairo_surface_write_to_png_stream(
    surface,
    [](void* closure, const unsigned char* data, unsigned int length) {
      auto* out = static_cast<std::vector<uint8_t>*>(closure);
      out->insert(out->end(), data, data + length);
      return CAIRO_STATUS_SUCCESS;
    },
    &bytes);
  return bytes;
}

/** A PNG of n frames of w × frameH pixels stacked vertically (side by side when
 *  horizontal); frame i (from 0) is filled with colour(i), an opaque 0xRRGGBB. Written
 *  with libpng, so that it may be larger than a Cairo surface. */
inline std::vector<uint8_t> MakeStripPNG(int w, int frameH, int n, const std::function<uint32_t(int)>& colour,
                                         bool horizontal = false)
{
  const int W = horizontal ? w * n : w;
  const int H = horizontal ? frameH : frameH * n;
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * static_cast<size_t>(H) * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
    {
      const uint32_t c = colour(horizontal ? x / w : y / frameH);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)) * 3];
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(W);
  png.height = static_cast<png_uint_32>(H);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
    bytes.clear();
  bytes.resize(size);
  return bytes;
}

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
