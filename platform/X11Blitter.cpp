/*
 * Turns 32-bit ARGB rows into pixels of an X window. Init reads the visual's channel masks and
 * probes a 1 × 1 image to decide whether the rows already match the server's layout. Put clips the
 * region, then sends it through a shared-memory image covering the whole source when one can be
 * attached, else with XPutImage, either wrapping the caller's rows or converting into a client
 * image the size of the region. HandleEvent clears the busy flag when a ShmCompletion arrives, so
 * the next Put need not wait for the server.
 */
#include "X11Blitter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "X11ErrorTrap.h"

namespace iplug::igraphics
{

namespace
{

// Shift is the lowest set bit of the mask, and bits is its count of set bits: a 5-6-5 green mask
// 0x07e0 gives shift 5 and bits 6. A zero mask gives 0 and 0, which avoids countr_zero returning
// the full width.
void MaskShape(unsigned long mask, unsigned int& shift, unsigned int& bits)
{
  shift = mask ? static_cast<unsigned int>(std::countr_zero(mask)) : 0;
  bits = static_cast<unsigned int>(std::popcount(mask));
}

// Compared with the probe image's byte_order, so the rows are only sent as they are when the
// server reads the bytes the same way round.
int NativeByteOrder()
{
  return std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

} // namespace

bool X11Blitter::Init(Display* display, Window window, Visual* visual, int depth, bool allowShm)
{
  // Release comes first, so a second Init drops the previous segment, image and GC before taking
  // the new display.
  Release();
  if (!display || !visual || (visual->c_class != TrueColor && visual->c_class != DirectColor))
    return false;

  mDisplay = display;
  mWindow = window;
  mVisual = visual;
  mDepth = depth;
  MaskShape(visual->red_mask, mRedShift, mRedBits);
  MaskShape(visual->green_mask, mGreenShift, mGreenBits);
  MaskShape(visual->blue_mask, mBlueShift, mBlueBits);

  // The ARGB rows can go out as they are when the server lays 24-bit colour out the same
  // way: 32 bits per pixel, 8 bits per channel at the same places, same byte order.
  XImage* probe = XCreateImage(display, visual, static_cast<unsigned int>(depth), ZPixmap, 0,
                               nullptr, 1, 1, 32, 0);
  if (!probe)
  {
    // With mDisplay cleared and no GC, every later Put returns false at once.
    mDisplay = nullptr;
    return false;
  }
  mDirect = probe->bits_per_pixel == 32 && probe->byte_order == NativeByteOrder() &&
            visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
            visual->blue_mask == 0xff;
  XDestroyImage(probe);

  mGC = XCreateGC(display, window, 0, nullptr);
  mShmAllowed = allowShm && XShmQueryExtension(display);
  // ShmCompletion events are numbered from this base; HandleEvent matches against it.
  mShmEventBase = mShmAllowed ? XShmGetEventBase(display) : 0;
  mPutCount = 0;
  return mGC != nullptr;
}

void X11Blitter::Release()
{
  ReleaseShmImage();
  ReleaseImage();
  if (mDisplay && mGC)
    XFreeGC(mDisplay, mGC);
  mGC = nullptr;
  mDisplay = nullptr;
  mShmAllowed = false;
}

bool X11Blitter::EnsureShmImage(int w, int h)
{
  // Images only grow. A smaller request reuses the existing one, and only a larger one replaces
  // it.
  if (mShmImage && mShmImage->width >= w && mShmImage->height >= h)
    return true;
  ReleaseShmImage();

  XImage* image = XShmCreateImage(mDisplay, mVisual, static_cast<unsigned int>(mDepth), ZPixmap,
                                  nullptr, &mShmInfo, static_cast<unsigned int>(w),
                                  static_cast<unsigned int>(h));
  if (!image)
    return false;

  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height);
  // The size includes the server image's row padding (bytes_per_line, not width × 4).
  mShmInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (mShmInfo.shmid < 0)
  {
    XDestroyImage(image);
    return false;
  }
  void* addr = shmat(mShmInfo.shmid, nullptr, 0);
  if (addr == reinterpret_cast<void*>(-1))
  {
    shmctl(mShmInfo.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  mShmInfo.shmaddr = image->data = static_cast<char*>(addr);
  mShmInfo.readOnly = True;

  // A server on another machine (or one that refuses the segment) fails the attach.
  bool attached = false;
  {
    X11ErrorTrap trap(mDisplay);
    attached = XShmAttach(mDisplay, &mShmInfo) && !trap.Sync();
  }
  // Marked for removal at once: the segment goes away with its last user, even if this
  // process dies.
  shmctl(mShmInfo.shmid, IPC_RMID, nullptr);
  // On failure, the process's own mapping is dropped and the image freed without its data, since
  // shmdt already released that memory.
  if (!attached)
  {
    shmdt(mShmInfo.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    mShmInfo = {};
    return false;
  }

  mShmImage = image;
  mShmAttached = true;
  mShmBusy = false;
  return true;
}

void X11Blitter::ReleaseShmImage()
{
  if (!mShmImage)
    return;
  if (mDisplay && mShmAttached)
    XShmDetach(mDisplay, &mShmInfo);
  shmdt(mShmInfo.shmaddr);
  mShmImage->data = nullptr;
  XDestroyImage(mShmImage);
  mShmImage = nullptr;
  mShmInfo = {};
  mShmAttached = false;
  mShmBusy = false;
}

bool X11Blitter::EnsureImage(int w, int h)
{
  // The fallback image follows the same grow-only rule, but Put sizes it to the clipped region,
  // not the whole source.
  if (mImage && mImage->width >= w && mImage->height >= h)
    return true;
  ReleaseImage();
  mImage = XCreateImage(mDisplay, mVisual, static_cast<unsigned int>(mDepth), ZPixmap, 0, nullptr,
                        static_cast<unsigned int>(w), static_cast<unsigned int>(h), 32, 0);
  if (!mImage)
    return false;
  mImage->data = static_cast<char*>(
      std::calloc(static_cast<size_t>(mImage->bytes_per_line) * static_cast<size_t>(h), 1));
  if (!mImage->data)
  {
    XDestroyImage(mImage);
    mImage = nullptr;
    return false;
  }
  return true;
}

void X11Blitter::ReleaseImage()
{
  if (mImage)
    XDestroyImage(mImage); // frees the calloc'ed data too
  mImage = nullptr;
}

void X11Blitter::Convert(XImage* image, int dx, int dy, const uint8_t* pixels, int stride, int x,
                         int y, int w, int h) const
{
  // Source rows start at (x, y) with the caller's stride; destination rows start at (dx, dy) with
  // the XImage's own bytes_per_line.
  for (int row = 0; row < h; ++row)
  {
    const uint8_t* src = pixels + static_cast<ptrdiff_t>(y + row) * stride + static_cast<ptrdiff_t>(x) * 4;
    if (mDirect)
    {
      char* dst = image->data + static_cast<ptrdiff_t>(dy + row) * image->bytes_per_line +
                  static_cast<ptrdiff_t>(dx) * 4;
      std::memcpy(dst, src, static_cast<size_t>(w) * 4);
      continue;
    }
    for (int col = 0; col < w; ++col)
    {
      uint32_t argb;
      std::memcpy(&argb, src + col * 4, 4);
      const unsigned long r = (argb >> 16) & 0xff;
      const unsigned long g = (argb >> 8) & 0xff;
      const unsigned long b = argb & 0xff;
      auto place = [](unsigned long v, unsigned int bits, unsigned int shift) {
        // Scales an 8-bit channel to the mask's width: for 5 red bits at shift 11, 0xff >> 3 =
        // 0x1f, then << 11 = 0xf800. A 10-bit channel shifts left by 2 instead.
        return bits >= 8 ? (v << (bits - 8)) << shift : (v >> (8 - bits)) << shift;
      };
      const unsigned long pixel = place(r, mRedBits, mRedShift) | place(g, mGreenBits, mGreenShift) |
                                  place(b, mBlueBits, mBlueShift);
      XPutPixel(image, dx + col, dy + row, pixel);
    }
  }
}

bool X11Blitter::Put(const uint8_t* pixels, int width, int height, int stride, int x, int y, int w,
                     int h)
{
  if (!mDisplay || !mGC || !pixels || width <= 0 || height <= 0)
    return false;
  // Clips to the image: x = -10, w = 50, width = 100 gives x0 = 0, x1 = 40, so 40 columns go out.
  // A negative w counts as 0.
  const int x0 = std::clamp(x, 0, width);
  const int y0 = std::clamp(y, 0, height);
  const int x1 = std::clamp(x + std::max(w, 0), 0, width);
  const int y1 = std::clamp(y + std::max(h, 0), 0, height);
  if (x1 <= x0 || y1 <= y0)
    return false;
  w = x1 - x0;
  h = y1 - y0;

  // The shared image spans the whole source, so the region keeps the same coordinates in the image
  // and in the window.
  if (mShmAllowed && EnsureShmImage(width, height))
  {
    // The server may still be reading the previous copy; its completion normally arrives
    // long before the next frame, so this round trip is rare.
    if (mShmBusy)
    {
      // XSync returns only after the server has handled every earlier request, including the
      // previous shared copy, so the segment can be overwritten.
      XSync(mDisplay, False);
      mShmBusy = false;
    }
    Convert(mShmImage, x0, y0, pixels, stride, x0, y0, w, h);
    // The final True asks the server for a ShmCompletion event, which HandleEvent uses to clear
    // mShmBusy.
    XShmPutImage(mDisplay, mWindow, mGC, mShmImage, x0, y0, x0, y0, static_cast<unsigned int>(w),
                 static_cast<unsigned int>(h), True);
    mShmBusy = true;
  }
  else
  {
    // Once a shared image cannot be had, every later Put uses XPutImage until Init runs again.
    mShmAllowed = false;
    if (mDirect)
    {
      // The image's own rows, wrapped without a copy (Xlib copies them into the request).
      XImage* wrap = XCreateImage(mDisplay, mVisual, static_cast<unsigned int>(mDepth), ZPixmap, 0,
                                  reinterpret_cast<char*>(const_cast<uint8_t*>(pixels)),
                                  static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                                  32, stride);
      if (!wrap)
        return false;
      XPutImage(mDisplay, mWindow, mGC, wrap, x0, y0, x0, y0, static_cast<unsigned int>(w),
                static_cast<unsigned int>(h));
      // The data pointer is detached before XDestroyImage so that the caller's rows are not freed
      // with the wrapper.
      wrap->data = nullptr;
      XDestroyImage(wrap);
    }
    else
    {
      if (!EnsureImage(w, h))
        return false;
      // The client image holds only the region at (0, 0); XPutImage then places it at (x0, y0) in
      // the window.
      Convert(mImage, 0, 0, pixels, stride, x0, y0, w, h);
      XPutImage(mDisplay, mWindow, mGC, mImage, 0, 0, x0, y0, static_cast<unsigned int>(w),
                static_cast<unsigned int>(h));
    }
  }
  ++mPutCount;
  return true;
}

bool X11Blitter::HandleEvent(const XEvent& event)
{
  // Any other event, or any event while shared memory is off, is left for the caller to handle.
  if (!mShmAllowed || event.type != mShmEventBase + ShmCompletion)
    return false;
  // A completion of a segment released since then says nothing about the current one.
  if (reinterpret_cast<const XShmCompletionEvent&>(event).shmseg == mShmInfo.shmseg)
    mShmBusy = false;
  return true;
}

} // namespace iplug::igraphics
