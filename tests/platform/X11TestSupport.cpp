/*
 * Keeps a process-wide count of X errors that reach the test's own handler, which logs each one
 * and returns so the program carries on. TestDisplay opens a connection to the display named by
 * DISPLAY, installs that handler and owns the top-level windows it makes, destroying any still
 * open before closing. MakeTopLevel waits for MapNotify, and ReadPixels and Destroy sync with the
 * server, so reads and later checks see the server's finished state. WaitUntil polls a predicate
 * against a steady-clock deadline.
 */
#include "X11TestSupport.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace kestrel::test
{

namespace
{

int sErrors = 0;

int CountingHandler(Display*, XErrorEvent* error)
{
  ++sErrors;
  std::fprintf(stderr, "X error %d on request %d.%d\n", static_cast<int>(error->error_code),
               static_cast<int>(error->request_code), static_cast<int>(error->minor_code));
  return 0;
}

// One Xvfb for the whole program; DISPLAY points at it before any test runs.
[[maybe_unused]] testing::Environment* const kXvfb =
    testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

int TestXErrors()
{
  return sErrors;
}

void ResetTestXErrors()
{
  sErrors = 0;
}

TestDisplay::TestDisplay()
{
  mDisplay = XOpenDisplay(nullptr);
  // XSetErrorHandler sets one handler for the whole process, so any connection's error that no
  // trap takes ends up counted in sErrors.
  XSetErrorHandler(&CountingHandler);
}

TestDisplay::~TestDisplay()
{
  if (!mDisplay)
    return;
  for (Window w : mWindows)
    XDestroyWindow(mDisplay, w);
  XCloseDisplay(mDisplay);
}

Window TestDisplay::MakeTopLevel(int w, int h, int x, int y)
{
  const int screen = DefaultScreen(mDisplay);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = BlackPixel(mDisplay, screen);
  attrs.override_redirect = True; // no window manager runs; placed exactly where asked
  attrs.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), x, y,
                                      static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
  XMapWindow(mDisplay, window);
  // Wait until it is on screen.
  for (;;)
  {
    XEvent e;
    // XWindowEvent blocks until an event matching this window and mask arrives; ConfigureNotify
    // and similar events are skipped until the map is reported.
    XWindowEvent(mDisplay, window, StructureNotifyMask, &e);
    if (e.type == MapNotify)
      break;
  }
  mWindows.push_back(window);
  return window;
}

void TestDisplay::Destroy(Window window)
{
  XDestroyWindow(mDisplay, window);
  XSync(mDisplay, False);
  std::erase(mWindows, window);
}

std::vector<uint32_t> TestDisplay::ReadPixels(Window window, int x, int y, int w, int h)
{
  std::vector<uint32_t> out;
  XSync(mDisplay, False);
  XImage* image = XGetImage(mDisplay, window, x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image)
    return out;
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      out.push_back(static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xffffffu);
  XDestroyImage(image);
  return out;
}

bool WaitUntil(const std::function<bool()>& pred, const std::function<void()>& pump, int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;)
  {
    if (pump)
      pump();
    if (pred())
      return true;
    // The deadline is checked after pred, so pred is tried at least once even when timeoutMs is 0.
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace kestrel::test
