#pragma once
// Picture file decoders: PNG (libpng) and JPEG (libjpeg-turbo) bytes to premultiplied
// ARGB32. A file that cannot be decoded completely (corrupt, truncated, too large) gives
// an empty picture.

#include <cstddef>
#include <cstdint>

#include "PixelImage.h"

namespace iplug::igraphics
{

PixelImage DecodePNG(const uint8_t* data, size_t size);
PixelImage DecodeJPEG(const uint8_t* data, size_t size);

} // namespace iplug::igraphics
