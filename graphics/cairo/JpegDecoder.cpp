// JPEG decoding through libjpeg-turbo (Cairo decodes PNG only). libjpeg reports fatal
// errors by calling error_exit, which here jumps back to the decoder; nothing with a
// destructor lives between the jump and its target.

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "PictureDecoders.h"

namespace iplug::igraphics
{

namespace
{

struct ErrorManager
{
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo)
{
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr) {} // warnings stay quiet

/** Decodes into image, which is made once the header is known. False on any error. */
bool Decode(const uint8_t* data, size_t size, PixelImage& image, jpeg_decompress_struct& cinfo, ErrorManager& err)
{
  if (setjmp(err.jump))
    return false;

  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
    return false;
  cinfo.out_color_space = JCS_EXT_BGRA; // ARGB words on a little-endian machine
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4 || cinfo.output_width > static_cast<JDIMENSION>(kMaxPictureSide) ||
      cinfo.output_height > static_cast<JDIMENSION>(kMaxPictureSide))
    return false;
  image = PixelImage::Make(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  if (image.Empty())
    return false;
  while (cinfo.output_scanline < cinfo.output_height)
  {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(image.Row(static_cast<int>(cinfo.output_scanline)));
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
      return false;
  }
  // A truncated file ends in fill bytes and a warning: refuse it rather than show grey.
  if (cinfo.err->num_warnings > 0)
    return false;
  jpeg_finish_decompress(&cinfo);
  return true;
}

} // namespace

PixelImage DecodeJPEG(const uint8_t* data, size_t size)
{
  if (!data || size == 0)
    return {};
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof(cinfo));
  ErrorManager err;
  std::memset(&err, 0, sizeof(err));
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnJpegError;
  err.base.output_message = OnJpegMessage;

  PixelImage image;
  const bool ok = Decode(data, size, image, cinfo, err);
  jpeg_destroy_decompress(&cinfo);
  if (!ok)
    return {};
  // Opaque pixels: the alpha byte is 0xFF already, so they are premultiplied as they are.
  return image;
}

} // namespace iplug::igraphics
