#pragma once
// What the X11 view's tests share: one private Xvfb per test program, a connection of the
// test's own with an error handler that counts errors, and helpers to wait for events and
// read back window pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestrel::test
{

/** Errors that reached the test's own X error handler (errors the view traps do not). */
int TestXErrors();
void ResetTestXErrors();

/** The test's own display connection to the private server, with the counting handler
 *  installed. */
class TestDisplay
{
public:
  TestDisplay();
  ~TestDisplay();
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  Display* Get() const { return mDisplay; }
  explicit operator bool() const { return mDisplay != nullptr; }

  /** A mapped top-level window of w × h at (x, y) on the default visual (24-bit). */
  Window MakeTopLevel(int w, int h, int x = 0, int y = 0);

  /** Destroys a window made by MakeTopLevel (as a host closing its window). */
  void Destroy(Window window);

  /** The window's pixels as 0x00RRGGBB, row by row; empty when it cannot be read. */
  std::vector<uint32_t> ReadPixels(Window window, int x, int y, int w, int h);

private:
  Display* mDisplay = nullptr;
  std::vector<Window> mWindows;
};

/** Waits up to timeoutMs for pred to become true, calling pump between checks (every
 *  millisecond or so). True when it did. */
bool WaitUntil(const std::function<bool()>& pred, const std::function<void()>& pump, int timeoutMs = 3000);

} // namespace kestrel::test
