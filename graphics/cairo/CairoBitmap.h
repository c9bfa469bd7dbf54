#pragma once
// The Cairo backend's picture: a decoded PixelImage with the scale of its file.

#include "IGraphicsStructs.h"
#include "PixelImage.h"

namespace iplug::igraphics
{

class CairoBitmap : public APIBitmap
{
public:
  CairoBitmap(PixelImage image, float scale, float drawScale)
  : APIBitmap(image.Width(), image.Height(), scale, drawScale), mImage(std::move(image))
  {
  }

  const PixelImage& Image() const { return mImage; }

private:
  PixelImage mImage;
};

} // namespace iplug::igraphics
