// Decoded pictures and Cairo views onto them.

#include "PixelImage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace iplug::igraphics
{

PixelImage PixelImage::Make(int w, int h)
{
  PixelImage image;
  // Each side is checked first, then the pixel count. With kMaxPictureBytes / 4 = 2^28 pixels, a
  // 1<<20 × 256 picture passes and a 1<<20 × 257 one is refused.
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
    return image;
  // The product is taken in size_t because w * h in int overflows for sides like 65536.
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (count > kMaxPictureBytes / 4)
    return image;
  // nothrow means a failed allocation leaves mPixels null, so the result is an empty picture
  // rather than an exception.
  image.mPixels.reset(new (std::nothrow) uint32_t[count]);
  if (!image.mPixels)
    return image;
  // All-zero words are transparent black in premultiplied ARGB.
  std::memset(image.mPixels.get(), 0, count * 4);
  image.mWidth = w;
  image.mHeight = h;
  return image;
}

cairo_surface_t* PixelImage::View(int x, int y, int w, int h) const
{
  if (Empty())
    return nullptr;
  // Example on a 100 × 100 picture: View(-10, 0, 50, 20) gives x0 = 0 and x1 = clamp(40, 0, 100) =
  // 40, so the view is 40 × 20.
  const int x0 = std::clamp(x, 0, mWidth);
  const int y0 = std::clamp(y, 0, mHeight);
  const int x1 = std::clamp(x + std::min(w, kMaxSurfaceSide), x0, mWidth);
  const int y1 = std::clamp(y + std::min(h, kMaxSurfaceSide), y0, mHeight);
  if (x1 <= x0 || y1 <= y0)
    return nullptr;
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(Row(y0) + x0));
  // The stride is the full picture row, mWidth * 4 bytes, so the view steps over the columns
  // outside it. The view points into the picture's memory and copies nothing.
  cairo_surface_t* view =
    cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0, mWidth * 4);
  // A failed create still returns a surface object in an error state. It is destroyed here so the
  // caller only ever gets a working view or null.
  if (cairo_surface_status(view) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(view);
    return nullptr;
  }
  return view;
}

} // namespace iplug::igraphics
