#pragma once
// A decoded picture in memory: premultiplied ARGB32 pixels in native byte order (Cairo's
// CAIRO_FORMAT_ARGB32), rows of exactly width pixels. Pictures can be larger than a Cairo
// image surface may be (32767 pixels a side); Cairo sees them through views of at most
// that size onto the same pixels.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace iplug::igraphics
{

/** The largest side of a Cairo image surface. */
constexpr int kMaxSurfaceSide = 32767;
/** Pictures beyond these are refused (a corrupt or hostile header cannot make us
 *  allocate more). */
constexpr int kMaxPictureSide = 1 << 20;
constexpr size_t kMaxPictureBytes = size_t(1) << 30;

class PixelImage
{
public:
  PixelImage() = default;
  /** A transparent picture of w × h pixels; empty when the size is refused or the memory
   *  cannot be had. */
  static PixelImage Make(int w, int h);

  bool Empty() const { return !mPixels; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  uint32_t* Row(int y) { return mPixels.get() + static_cast<size_t>(y) * static_cast<size_t>(mWidth); }
  const uint32_t* Row(int y) const { return mPixels.get() + static_cast<size_t>(y) * static_cast<size_t>(mWidth); }
  size_t ByteSize() const { return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4; }

  /** A Cairo surface over the w × h pixels at (x, y), sharing them (each side at most
   *  kMaxSurfaceSide; the rect is clamped to the picture). The caller destroys it; the
   *  picture must outlive it. Null when the rect is empty. */
  cairo_surface_t* View(int x, int y, int w, int h) const;

private:
  int mWidth = 0;
  int mHeight = 0;
  std::unique_ptr<uint32_t[]> mPixels;
};

/** ARGB with straight alpha to premultiplied. */
inline uint32_t Premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
  if (a != 255)
  {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace iplug::igraphics
