// Copying the off-screen image to a window: shared memory and plain XPutImage give the
// same pixels, only the region asked for changes, and nothing outside the image is read.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "X11Blitter.h"
#include "X11ErrorTrap.h"
#include "X11TestSupport.h"

using namespace iplug::igraphics;
using namespace kestrel::test;

namespace
{

constexpr int kW = 40;
constexpr int kH = 30;

/** A premultiplied ARGB image with a distinct colour per pixel. */
std::vector<uint32_t> Pattern(uint32_t seed)
{
  // Red steps by 6 per column, green by 8 per row, blue depends only on seed, each wrapped to a
  // byte; seed 10 at (2, 3) gives 0xff16221e. Full alpha makes premultiplied and straight colour
  // the same.
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      px[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] =
          0xff000000u | ((static_cast<uint32_t>(x) * 6u + seed) & 0xff) << 16 |
          ((static_cast<uint32_t>(y) * 8u + seed) & 0xff) << 8 | ((seed * 3u) & 0xff);
  return px;
}

// The parameter selects shared memory (true) or plain XPutImage (false) in Init.
class BlitterTest : public testing::TestWithParam<bool>
{
};

TEST_P(BlitterTest, CopiesExactlyTheRegionAsked)
{
  const bool shm = GetParam();
  TestDisplay test;
  ASSERT_TRUE(test);
  const Window window = test.MakeTopLevel(kW, kH);

  // The view's side: its own connection, as the platform class has.
  Display* view = XOpenDisplay(nullptr);
  ASSERT_NE(view, nullptr);
  {
    // The trap covers the view's connection for the whole block; Sync at the end reports whether
    // any error was caught.
    X11ErrorTrap trap(view);
    X11Blitter blitter;
    ASSERT_TRUE(blitter.Init(view, window, DefaultVisual(view, DefaultScreen(view)),
                             DefaultDepth(view, DefaultScreen(view)), shm));
    EXPECT_TRUE(blitter.DirectFormat());

    const std::vector<uint32_t> a = Pattern(10);
    // 40 pixels × 4 bytes gives 160 bytes per row.
    const int stride = kW * 4;
    ASSERT_TRUE(blitter.Put(reinterpret_cast<const uint8_t*>(a.data()), kW, kH, stride, 0, 0, kW, kH));
    // Syncing makes the server apply the put before the other connection reads the window back.
    XSync(view, False);
    EXPECT_EQ(blitter.UsesShm(), shm);

    std::vector<uint32_t> got = test.ReadPixels(window, 0, 0, kW, kH);
    ASSERT_EQ(got.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(got[i], a[i] & 0xffffffu) << "pixel " << i;

    // A second image, of which only (5, 7, 10 × 4) goes out; a region reaching past the
    // image is clipped to it.
    const std::vector<uint32_t> b = Pattern(200);
    ASSERT_TRUE(blitter.Put(reinterpret_cast<const uint8_t*>(b.data()), kW, kH, stride, 5, 7, 10, 4));
    // This region is clipped to the 5 × 5 corner with x 35–39 and y 25–29.
    ASSERT_TRUE(blitter.Put(reinterpret_cast<const uint8_t*>(b.data()), kW, kH, stride, 35, 25, 50, 50));
    // A region starting at x 45 lies wholly outside the 40-wide image, so Put returns false, and
    // PutCount of 3 shows it was not counted.
    EXPECT_FALSE(blitter.Put(reinterpret_cast<const uint8_t*>(b.data()), kW, kH, stride, 45, 0, 5, 5));
    XSync(view, False);
    got = test.ReadPixels(window, 0, 0, kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
      {
        const bool inFirst = x >= 5 && x < 15 && y >= 7 && y < 11;
        const bool inSecond = x >= 35 && y >= 25;
        const size_t i = static_cast<size_t>(y) * kW + static_cast<size_t>(x);
        ASSERT_EQ(got[i], ((inFirst || inSecond) ? b[i] : a[i]) & 0xffffffu) << x << "," << y;
      }
    EXPECT_EQ(blitter.PutCount(), 3u);
    EXPECT_FALSE(trap.Sync());
  }
  XCloseDisplay(view);
  // Zero means no error escaped the trap to the counting handler.
  EXPECT_EQ(TestXErrors(), 0);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, BlitterTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Shm" : "PutImage"; });

TEST(X11ErrorTrap, KeepsTheViewsErrorsAndPassesOthersOn)
{
  TestDisplay test;
  ASSERT_TRUE(test);
  Display* view = XOpenDisplay(nullptr);
  ASSERT_NE(view, nullptr);

  // TotalTrapped is a shared total, so the test checks the increase rather than an absolute value.
  const unsigned long before = X11ErrorTrap::TotalTrapped();
  {
    X11ErrorTrap trap(view);
    XWindowAttributes attrs;
    // XGetWindowAttributes waits for the reply, so the error has been handled before Failed is
    // checked.
    XGetWindowAttributes(view, 0x7fffffff, &attrs); // no such window
    EXPECT_TRUE(trap.Failed());
    EXPECT_EQ(trap.LastError(), BadWindow);
  }
  EXPECT_EQ(X11ErrorTrap::TotalTrapped(), before + 1);
  EXPECT_EQ(TestXErrors(), 0);

  // An error of another connection while the trap is up reaches the handler before it.
  {
    X11ErrorTrap trap(view);
    XUnmapWindow(test.Get(), 0x7ffffffe);
    // The error belongs to the test connection; the trap on the view's connection leaves it, and
    // the counting handler takes it, giving a count of 1, which is then reset for later tests.
    XSync(test.Get(), False);
    EXPECT_FALSE(trap.Failed());
  }
  EXPECT_EQ(TestXErrors(), 1);
  ResetTestXErrors();
  XCloseDisplay(view);
}

} // namespace

namespace
{

TEST(X11Blitter, ConvertsForA16BitServer)
{
  // A second, private server whose screen has 16-bit colour (5-6-5).
  XvfbServer server16;
  ASSERT_TRUE(server16.Start("320x240x16")) << server16.Error();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const int screen = DefaultScreen(d);
  // This check confirms the connection reached the 16-bit server.
  ASSERT_EQ(DefaultDepth(d, screen), 16);
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  const Window window = XCreateWindow(d, RootWindow(d, screen), 0, 0, kW, kH, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attrs);
  XMapWindow(d, window);
  XSync(d, False);
  {
    X11ErrorTrap trap(d);
    X11Blitter blitter;
    ASSERT_TRUE(blitter.Init(d, window, DefaultVisual(d, screen), 16));
    // A 16-bit visual cannot take the image as it is, so the blitter converts.
    EXPECT_FALSE(blitter.DirectFormat());
    const std::vector<uint32_t> a = Pattern(77);
    ASSERT_TRUE(blitter.Put(reinterpret_cast<const uint8_t*>(a.data()), kW, kH, kW * 4, 0, 0, kW, kH));
    XSync(d, False);
    XImage* image = XGetImage(d, window, 0, 0, kW, kH, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
      {
        const uint32_t argb = a[static_cast<size_t>(y) * kW + static_cast<size_t>(x)];
        // Packs 5-6-5 from the top bits of each channel; seed 77 at (0, 0) gives red 77>>3 = 9,
        // green 77>>2 = 19, blue 231>>3 = 28, so 9<<11 | 19<<5 | 28 = 19068.
        const unsigned long expected = (((argb >> 16) & 0xff) >> 3) << 11 | (((argb >> 8) & 0xff) >> 2) << 5 |
                                       ((argb & 0xff) >> 3);
        ASSERT_EQ(XGetPixel(image, x, y), expected) << x << "," << y;
      }
    XDestroyImage(image);
    EXPECT_FALSE(trap.Sync());
  }
  XCloseDisplay(d);
  server16.Stop();
}

} // namespace
