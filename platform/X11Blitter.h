#pragma once
// Copies regions of the off-screen image (32-bit ARGB, premultiplied, as Cairo keeps it)
// to a window: through a shared-memory image (MIT-SHM) when the server offers it and it
// can be attached, else with XPutImage. The panel is opaque, so the alpha byte is dropped
// (premultiplied colour over black).
//
// Main thread only; every call must run under an X11ErrorTrap for the display.

#include <cstdint>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace iplug::igraphics
{

class X11Blitter
{
public:
  X11Blitter() = default;
  ~X11Blitter() { Release(); }

  X11Blitter(const X11Blitter&) = delete;
  X11Blitter& operator=(const X11Blitter&) = delete;

  /** Copies to window, which has the visual and depth given. False when the visual is
   *  not a TrueColor one this class can fill. */
  bool Init(Display* display, Window window, Visual* visual, int depth, bool allowShm = true);
  /** Frees the shared segment, the image and the GC. */
  void Release();

  /**
   * Copies the region (x, y, w, h) of an image of width × height pixels with rows of
   * stride bytes to the same place in the window. The region is clipped to the image.
   * Returns false when nothing could be copied.
   */
  bool Put(const uint8_t* pixels, int width, int height, int stride, int x, int y, int w, int h);

  /** Looks at an event of the display; true when it was the blitter's (a completed
   *  shared-memory copy). */
  bool HandleEvent(const XEvent& event);

  bool UsesShm() const { return mShmAttached; }
  Visual* GetVisual() const { return mVisual; }
  int GetDepth() const { return mDepth; }
  /** The ARGB rows go to the window unchanged (24-bit TrueColor, 32 bits per pixel). */
  bool DirectFormat() const { return mDirect; }
  /** Regions copied since Init (for tests and measurements). */
  unsigned long PutCount() const { return mPutCount; }

private:
  /** A shared image of at least w × h; false (and no shared image) when it fails. */
  bool EnsureShmImage(int w, int h);
  void ReleaseShmImage();
  /** A client image of at least w × h. */
  bool EnsureImage(int w, int h);
  void ReleaseImage();
  /** Copies (x, y, w, h) of the ARGB image into the XImage at (dx, dy). */
  void Convert(XImage* image, int dx, int dy, const uint8_t* pixels, int stride, int x, int y,
               int w, int h) const;

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Visual* mVisual = nullptr;
  int mDepth = 0;
  GC mGC = nullptr;
  bool mDirect = false;
  bool mShmAllowed = false;
  int mShmEventBase = 0;
  unsigned int mRedShift = 16, mGreenShift = 8, mBlueShift = 0;
  unsigned int mRedBits = 8, mGreenBits = 8, mBlueBits = 8;

  XShmSegmentInfo mShmInfo{};
  XImage* mShmImage = nullptr;
  bool mShmAttached = false;
  bool mShmBusy = false; // the server may still read the segment

  XImage* mImage = nullptr;
  unsigned long mPutCount = 0;
};

} // namespace iplug::igraphics
