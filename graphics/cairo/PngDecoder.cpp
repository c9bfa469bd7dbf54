// PNG decoding through libpng's simplified reader. Cairo's own reader cannot hold
// pictures taller or wider than 32767 pixels, which long frame strips are at high scales.

#include <png.h>

#include <cstring>

#include "PictureDecoders.h"

namespace iplug::igraphics
{

PixelImage DecodePNG(const uint8_t* data, size_t size)
{
  if (!data || size == 0)
    return {};
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size))
    return {};

  PixelImage image;
  if (png.width <= static_cast<png_uint_32>(kMaxPictureSide) && png.height <= static_cast<png_uint_32>(kMaxPictureSide))
    image = PixelImage::Make(static_cast<int>(png.width), static_cast<int>(png.height));
  if (image.Empty())
  {
    png_image_free(&png);
    return {};
  }

  // Straight-alpha BGRA bytes, which on a little-endian machine read as ARGB words.
  png.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&png, nullptr, image.Row(0), 0, nullptr))
  {
    png_image_free(&png);
    return {};
  }
  png_image_free(&png);

  for (int y = 0; y < image.Height(); ++y)
  {
    uint32_t* row = image.Row(y);
    for (int x = 0; x < image.Width(); ++x)
    {
      uint8_t bytes[4];
      std::memcpy(bytes, &row[x], 4);
      row[x] = Premultiply(bytes[3], bytes[2], bytes[1], bytes[0]);
    }
  }
  return image;
}

} // namespace iplug::igraphics
