// Bitmaps on the Cairo backend: decoding, the scale search and the shared cache,
// rescaling once, frames of strips (also beyond the largest Cairo surface), blends and
// rotation.

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <atomic>
#include <thread>

#include "CairoTestSupport.h"

namespace kestrel::test
{
namespace
{

/** Frame i of the test strips: red 10 + 2i, green 200 − 2i, blue 64. */
uint32_t FrameColour(int i)
{
  // Frame 0 gives 0x0AC840 and frame 20 gives red 50, green 160; red stays below 256 and green
  // above 0 for every frame count used here, so each frame has its own red value.
  return (static_cast<uint32_t>(10 + 2 * i) << 16) | (static_cast<uint32_t>(200 - 2 * i) << 8) | 64u;
}

/** The frame a pixel shows, from its red channel (−1 for none). */
int FrameOf(uint32_t argb)
{
  // Transparent pixels, pixels drawn with another alpha, and any blend of colours are rejected
  // through alpha or blue, so −1 also means nothing was drawn there.
  if (AlphaOf(argb) != 255 || BlueOf(argb) != 64)
    return -1;
  // Inverts FrameColour: red 50 gives (50 − 10) / 2 = 20.
  return (RedOf(argb) - 10) / 2;
}

/** Draws frame `frame` of the bitmap at the origin of a fresh frame and returns the frame
 *  seen at the pixel (x, y). */
int DrawnFrame(HeadlessRig& rig, const IBitmap& bitmap, int frame, int x = 1, int y = 1)
{
  // Wipes the surface to transparent with CLEAR, so a pixel that the new draw misses reads −1 and
  // not a frame left by an earlier call.
  cairo_t* cr = cairo_create(rig.Surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Leaves only the new control attached, so each Tick draws one bitmap.
  rig.graphics.RemoveAllControls();
  // The lambda captures by reference; it runs inside DrawScene's Tick, while bitmap and frame are
  // still alive.
  rig.DrawScene([&](IGraphics& g, const IRECT&) {
    // Frames passed here count from 1: the clamping test expects 0 and 1 to show the first frame
    // and 88 to show the last.
    g.DrawBitmap(bitmap, IRECT(0, 0, static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH())), frame);
  });
  return FrameOf(PixelAt(rig.Surface(), x, y));
}

TEST(CairoBitmaps, TheFileForTheTargetScaleWinsAndOthersAreRescaledOnceAndShared)
{
  // A 1x file (frames 0, 1) and a 2x file (frames 10, 11) of the same 2-frame picture.
  RegisterFixture("t_button.png", MakeStripPNG(10, 8, 2, [](int i) { return FrameColour(i); }));
  RegisterFixture("t_button@2x.png", MakeStripPNG(20, 16, 2, [](int i) { return FrameColour(10 + i); }));
  RegisterFixture("t_knob.png", MakeStripPNG(12, 12, 1, [](int i) { return FrameColour(i + 20); }));

  // Draw scale 2, so a load with no explicit target picks scale 2.
  HeadlessRig rig(40, 40, 2.f);
  const int cached = IGraphics::BitmapCacheSize();
  // An @2x file exists for this name, so it is decoded as is: 20 × 32 pixels seen as 10 × 16
  // logical, two frames of 8.
  const IBitmap b2 = rig.graphics.LoadBitmap("t_button.png", 2);
  ASSERT_TRUE(b2.IsValid());
  EXPECT_FLOAT_EQ(b2.GetScale(), 2.f);
  EXPECT_EQ(b2.W(), 10);
  EXPECT_EQ(b2.FH(), 8);
  // Frame 2 is the second frame of the @2x file, coloured FrameColour(11).
  EXPECT_EQ(DrawnFrame(rig, b2, 2, 5, 5), 11) << "the @2x file";

  // The 1x picture at target 1, and the 2x file rescaled to 3 (candidates 3, 2, 1).
  const IBitmap b1 = rig.graphics.LoadBitmap("t_button.png", 2, false, 1);
  EXPECT_FLOAT_EQ(b1.GetScale(), 1.f);
  const IBitmap b3 = rig.graphics.LoadBitmap("t_button.png", 2, false, 3);
  EXPECT_FLOAT_EQ(b3.GetScale(), 3.f);
  // No @3x file, so the 20 × 32 @2x file is rescaled by 1.5 to 30 × 48 pixels.
  EXPECT_EQ(b3.GetAPIBitmap()->GetWidth(), 30);
  EXPECT_EQ(b3.GetAPIBitmap()->GetHeight(), 48);

  // Only a 1x file: rescaled to 2 once; a second load (by any context) shares it.
  const IBitmap k2 = rig.graphics.LoadBitmap("t_knob.png", 1);
  EXPECT_FLOAT_EQ(k2.GetScale(), 2.f);
  // The 12-pixel 1x knob doubled to 24 pixels; logical size stays 12.
  EXPECT_EQ(k2.GetAPIBitmap()->GetWidth(), 24);
  EXPECT_EQ(DrawnFrame(rig, k2, 1, 12, 12), 20);
  // Four cache entries: button 1x and 2x decoded, button 3x and knob 2x rescaled.
  EXPECT_EQ(IGraphics::BitmapCacheSize(), cached + 4) << "button 1x, 2x, 3x and knob 2x";
  {
    HeadlessRig other(40, 40, 2.f);
    const IBitmap again = other.graphics.LoadBitmap("t_knob.png", 1);
    // A second context gets the same APIBitmap pointer, not a second rescale, and the cache does
    // not grow.
    EXPECT_EQ(again.GetAPIBitmap(), k2.GetAPIBitmap());
    EXPECT_EQ(DrawnFrame(other, again, 1, 12, 12), 20);
    EXPECT_EQ(IGraphics::BitmapCacheSize(), cached + 4);
  }
  // A bitmap already at the context's scale comes back unchanged.
  EXPECT_EQ(rig.graphics.GetScaledBitmap(k2).GetAPIBitmap(), k2.GetAPIBitmap());
}

TEST(CairoBitmaps, FramesOfAStripAreClampedToTheStrip)
{
  RegisterFixture("t_meter.png", MakeStripPNG(6, 5, 88, FrameColour));
  RegisterFixture("t_row.png", MakeStripPNG(5, 6, 3, FrameColour, true));
  HeadlessRig rig(20, 20);
  const IBitmap meter = rig.graphics.LoadBitmap("t_meter.png", 88);
  ASSERT_TRUE(meter.IsValid());
  EXPECT_EQ(meter.FH(), 5);
  // Frames below 1 clamp to the first frame and frames above 88 clamp to the last.
  for (const auto& [frame, shown] : {std::pair{0, 0}, {1, 0}, {2, 1}, {45, 44}, {88, 87}, {200, 87}})
    EXPECT_EQ(DrawnFrame(rig, meter, frame), shown) << "frame " << frame;

  const IBitmap row = rig.graphics.LoadBitmap("t_row.png", 3, true);
  EXPECT_EQ(row.FW(), 5);
  // Pixel (4, 5) is the last column and row of a frame in the 15 × 6 row; frame 3 there is the
  // third frame, FrameColour(2).
  EXPECT_EQ(DrawnFrame(rig, row, 3, 4, 5), 2);
  // The last pixel of a frame shows that frame only (pixel-exact at 1x).
  EXPECT_EQ(DrawnFrame(rig, meter, 10, 5, 4), 9);
}

TEST(CairoBitmaps, StripsBeyondTheLargestSurfaceLoadAndDrawEveryFrame)
{
  // 88 frames of 400 rows: 35200 rows, more than a Cairo surface may have.
  RegisterFixture("t_tall.png", MakeStripPNG(4, 400, 88, FrameColour));
  // 88 frames of 100 rows at 1x, which the 4x target turns into 35200 rows.
  RegisterFixture("t_vu.png", MakeStripPNG(3, 100, 88, FrameColour));

  HeadlessRig rig(8, 400);
  const IBitmap tall = rig.graphics.LoadBitmap("t_tall.png", 88);
  ASSERT_TRUE(tall.IsValid());
  // The whole strip keeps its 35200 rows even though one Cairo surface cannot hold it.
  EXPECT_EQ(tall.GetAPIBitmap()->GetHeight(), 35200);
  for (const auto& [frame, shown] : {std::pair{1, 0}, {44, 43}, {82, 81}, {88, 87}})
  {
    // Rows 0 and 399 are the first and last rows of the drawn frame, so both ends of each frame
    // are checked.
    EXPECT_EQ(DrawnFrame(rig, tall, frame, 1, 0), shown) << "frame " << frame << " top";
    EXPECT_EQ(DrawnFrame(rig, tall, frame, 2, 399), shown) << "frame " << frame << " bottom";
  }

  // Side by side: 3 frames of 12000 columns.
  RegisterFixture("t_wide.png", MakeStripPNG(12000, 2, 3, FrameColour, true));
  HeadlessRig wideRig(12000, 2);
  const IBitmap wide = wideRig.graphics.LoadBitmap("t_wide.png", 3, true);
  ASSERT_TRUE(wide.IsValid());
  // 12000 × 3 columns, past the surface limit along the other axis.
  EXPECT_EQ(wide.GetAPIBitmap()->GetWidth(), 36000);
  for (const int frame : {1, 2, 3})
  {
    EXPECT_EQ(DrawnFrame(wideRig, wide, frame, 0, 0), frame - 1);
    // Column 11999 is the last column of each 12000-wide frame.
    EXPECT_EQ(DrawnFrame(wideRig, wide, frame, 11999, 1), frame - 1);
  }

  // Draw scale 4 with only a 1x file: the 8800 rows are rescaled by 4 to 35200.
  HeadlessRig rig4(3, 100, 4.f);
  const IBitmap vu = rig4.graphics.LoadBitmap("t_vu.png", 88);
  ASSERT_TRUE(vu.IsValid());
  EXPECT_FLOAT_EQ(vu.GetScale(), 4.f);
  EXPECT_EQ(vu.GetAPIBitmap()->GetHeight(), 35200);
  for (const auto& [frame, shown] : {std::pair{1, 0}, {83, 82}, {88, 87}})
  {
    // Surface pixels at scale 4: rows 200 and 396 lie in the middle and near the bottom of a
    // 400-pixel frame.
    EXPECT_EQ(DrawnFrame(rig4, vu, frame, 5, 200), shown) << "frame " << frame;
    EXPECT_EQ(DrawnFrame(rig4, vu, frame, 5, 396), shown) << "frame " << frame << " bottom";
  }
}

TEST(CairoBitmaps, BlendWeightAndMethod)
{
  RegisterFixture("t_white.png", MakeStripPNG(4, 4, 1, [](int) { return 0xFFFFFFu; }));
  // Alpha is weight × 255 rounded down: 0.25 gives 63.75, so 63, and 0.001 gives 0.
  for (const auto& [weight, alpha] : {std::pair{1.f, 255}, {0.25f, 63}, {0.001f, 0}})
  {
    // A fresh rig per weight, so each pixel starts transparent and shows only this blend.
    HeadlessRig rig(4, 4);
    const IBitmap white = rig.graphics.LoadBitmap("t_white.png");
    const IBlend blend(EBlend::Default, weight);
    rig.DrawScene([&](IGraphics& g, const IRECT& r) { g.DrawBitmap(white, r, 1, &blend); });
    EXPECT_EQ(AlphaOf(PixelAt(rig.Surface(), 2, 2)), alpha) << weight;
  }
  // Clear (above 9) wipes what is under the bitmap.
  HeadlessRig rig(4, 4);
  const IBitmap white = rig.graphics.LoadBitmap("t_white.png");
  const IBlend clear(static_cast<EBlend>(11), 1.f);
  rig.DrawScene([&](IGraphics& g, const IRECT& r) {
    g.FillRect(COLOR_RED, r);
    g.DrawBitmap(white, r, 1, &clear);
  });
  // The red fill under the bitmap is gone too, so the pixel is fully transparent.
  EXPECT_EQ(PixelAt(rig.Surface(), 2, 2), 0u);
}

TEST(CairoBitmaps, RotatedBitmapsTurnClockwiseAboutTheirCentre)
{
  // 20 × 4: a red left half and a green right half.
  RegisterFixture("t_bar.png", MakeStripPNG(10, 4, 2, [](int i) { return i ? 0x00FF00u : 0xFF0000u; }, true));
  HeadlessRig rig(40, 40);
  const IBitmap bar = rig.graphics.LoadBitmap("t_bar.png");
  ASSERT_EQ(bar.W(), 20);
  // Centred on (20, 20); after 90° the bar spans rows 10 to 30 and columns 18 to 22.
  rig.DrawScene([&](IGraphics& g, const IRECT&) { g.DrawRotatedBitmap(bar, 20, 20, 90.0); });
  // Turned by 90°: the left (red) half points up, the green one down.
  EXPECT_EQ(PixelAt(rig.Surface(), 20, 13), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(rig.Surface(), 20, 27), 0xFF00FF00u);
  // Left of centre by 7 pixels, outside the 4-pixel width of the turned bar.
  EXPECT_EQ(PixelAt(rig.Surface(), 13, 20), 0u);
  // 15 pixels below centre, past the 10-pixel half-length.
  EXPECT_EQ(PixelAt(rig.Surface(), 20, 35), 0u);
}

/** The CRC of a PNG chunk. */
uint32_t Crc32(const uint8_t* data, size_t size)
{
  // CRC-32 with the reflected polynomial 0xEDB88320, as PNG uses; the mask 0u − (crc & 1u) is all
  // ones only when the low bit is set.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i)
  {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<uint8_t> EncodeJPEG(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates out and sets size when compression finishes; the bytes are copied out before
  // free.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x)
  {
    row[static_cast<size_t>(x) * 3] = r;
    row[static_cast<size_t>(x) * 3 + 1] = g;
    row[static_cast<size_t>(x) * 3 + 2] = b;
  }
  // Every scanline writes the same single-colour row.
  while (cinfo.next_scanline < cinfo.image_height)
  {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

TEST(CairoBitmaps, JpegDecodesAndBrokenFilesGiveEmptyBitmaps)
{
  const std::vector<uint8_t> jpeg = EncodeJPEG(16, 8, 200, 40, 40);
  RegisterFixture("t_photo.jpg", jpeg);
  const std::vector<uint8_t> png = MakeStripPNG(16, 8, 1, FrameColour);
  RegisterFixture("t_cut.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
  RegisterFixture("t_cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)));
  RegisterFixture("t_garbage.png", std::vector<uint8_t>(100, 0x5A));
  RegisterFixture("t_empty.png", std::vector<uint8_t>{0x89});
  // A PNG name with JPEG bytes must still decode, so the format comes from the bytes.
  RegisterFixture("t_photo_named.png", jpeg); // the content decides
  // A header claiming 100000 × 100000 pixels is refused before anything is allocated.
  std::vector<uint8_t> huge = png;
  // Offsets 16 and 20 are the IHDR width and height fields, after the 8-byte signature, the chunk
  // length and the chunk type.
  for (const int offset : {16, 20})
  {
    huge[static_cast<size_t>(offset)] = 0x00;
    huge[static_cast<size_t>(offset) + 1] = 0x01;
    huge[static_cast<size_t>(offset) + 2] = 0x86;
    huge[static_cast<size_t>(offset) + 3] = 0xA0;
  }
  // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
  // big-endian at offsets 29 to 32 so the header reads as valid.
  const uint32_t crc = Crc32(&huge[12], 17);
  for (int i = 0; i < 4; ++i)
    huge[29 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  RegisterFixture("t_huge.png", huge);

  HeadlessRig rig(16, 8);
  for (const char* name : {"t_photo.jpg", "t_photo_named.png"})
  {
    const IBitmap photo = rig.graphics.LoadBitmap(name);
    ASSERT_TRUE(photo.IsValid()) << name;
    EXPECT_EQ(photo.W(), 16);
    rig.graphics.RemoveAllControls();
    rig.DrawScene([&](IGraphics& g, const IRECT& r) { g.DrawBitmap(photo, r); });
    const uint32_t p = PixelAt(rig.Surface(), 8, 4);
    EXPECT_EQ(AlphaOf(p), 255);
    EXPECT_NEAR(RedOf(p), 200, 4);
    EXPECT_NEAR(GreenOf(p), 40, 4);
  }
  for (const char* name :
       {"t_cut.png", "t_cut.jpg", "t_garbage.png", "t_empty.png", "t_huge.png", "t_none.png", "t_photo.gif"})
  {
    const IBitmap broken = rig.graphics.LoadBitmap(name);
    EXPECT_FALSE(broken.IsValid()) << name;
    rig.graphics.DrawBitmap(broken, IRECT(0, 0, 16, 8)); // draws nothing, no crash
  }
}

TEST(CairoBitmaps, ContextsOnSeveralThreadsShareTheCaches)
{
  RegisterFixture("t_shared.png", MakeStripPNG(8, 8, 4, FrameColour));
  RegisterFixture("t_shared2.png", MakeStripPNG(8, 8, 4, FrameColour));
  HeadlessRig keep(8, 8); // keeps the cache alive across the threads
  std::atomic<int> sameAsFirst{0};
  std::atomic<APIBitmap*> first{nullptr};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      HeadlessRig rig(8, 8, t % 2 ? 2.f : 1.f);
      for (int i = 0; i < 20; ++i)
      {
        IRECT measured(0, 0, 8, 8);
        // A thread that cannot load the font or measure text returns early, which leaves the count
        // below 80 and fails the test.
        if (!rig.graphics.LoadFont("Roboto-Regular", "Roboto-Regular.ttf") ||
            rig.graphics.MeasureText(IText(10.f), "dB", measured) <= 0.f)
          return;
        const IBitmap a = rig.graphics.LoadBitmap("t_shared.png", 4, false, 1);
        // Alternating targets 2 and 3 make threads ask for rescaled versions of the same file
        // concurrently.
        const IBitmap b = rig.graphics.LoadBitmap("t_shared2.png", 4, false, 2 + i % 2);
        APIBitmap* expected = nullptr;
        // Only the first thread to get here stores its pointer; later calls leave it unchanged.
        first.compare_exchange_strong(expected, a.GetAPIBitmap());
        sameAsFirst += a.GetAPIBitmap() == first.load() ? 1 : 0;
        rig.graphics.RemoveAllControls();
        rig.DrawScene([&](IGraphics& g, const IRECT& r) {
          g.DrawBitmap(a, r, 2);
          g.DrawBitmap(b, r, 3);
        });
      }
    });
  for (std::thread& th : threads)
    th.join();
  // 4 threads × 20 iterations: every load of t_shared.png at scale 1 must have returned the one
  // stored APIBitmap.
  EXPECT_EQ(sameAsFirst.load(), 80) << "one picture per (name, scale), whoever loaded it first";
}

} // namespace
} // namespace kestrel::test
