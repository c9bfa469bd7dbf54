// The X11 view's window: opening inside a host window, frames copied to it (only what
// changed, and nothing when nothing changes), exposure, resizing, refusals, teardown
// when the host's window goes first, several views at once and many open/close cycles.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>

#include "ViewFixtures.h"
#include "X11ErrorTrap.h"
#include "X11TestSupport.h"

#include <X11/Xatom.h>

using namespace kestrel::test;
using namespace iplug::igraphics;

namespace
{

// OpenWindow takes the host's window as void*. The XID goes through uintptr_t so the integer
// round-trips.
void* Handle(Window w)
{
  return reinterpret_cast<void*>(static_cast<uintptr_t>(w));
}

/** Every pixel of the view's window equals the off-screen image (alpha dropped). */
::testing::AssertionResult WindowShowsSurface(TestDisplay& test, IGraphicsLinux& view)
{
  cairo_surface_t* surface = view.GetSurface();
  if (!surface)
    return ::testing::AssertionFailure() << "no surface";
  // Flushes pending cairo drawing so the raw buffer read below is current.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  // A result of the wrong size means the window is not yet w × h. Callers inside PumpUntil then
  // simply retry.
  const std::vector<uint32_t> got = test.ReadPixels(view.GetWindowId(), 0, 0, w, h);
  if (got.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
    return ::testing::AssertionFailure() << "window not readable at " << w << "x" << h;
  int mismatches = 0;
  std::string first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      uint32_t argb;
      // Rows are addressed by stride, which may exceed w × 4. memcpy reads the 32-bit pixel with
      // no alignment or aliasing assumption.
      std::memcpy(&argb, data + static_cast<ptrdiff_t>(y) * stride + x * 4, 4);
      // Only the low 24 bits are compared. For example, an image pixel 0xff0000ff matches a window
      // pixel read as 0x0000ff.
      if ((argb & 0xffffffu) != got[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])
      {
        // Every mismatch is counted, but only the first one's coordinates are kept for the
        // message.
        if (mismatches++ == 0)
          first = std::to_string(x) + "," + std::to_string(y);
      }
    }
  if (mismatches)
    return ::testing::AssertionFailure() << mismatches << " pixels differ, first at " << first;
  return ::testing::AssertionSuccess();
}

// Returns the width and optionally the height. Both start at 0, so a failed geometry query reports
// 0 × 0.
int WindowWidth(Display* d, Window w, int* height = nullptr)
{
  Window root;
  int x, y;
  unsigned int ww = 0, hh = 0, border, depth;
  XGetGeometry(d, w, &root, &x, &y, &ww, &hh, &border, &depth);
  if (height)
    *height = static_cast<int>(hh);
  return static_cast<int>(ww);
}

// The count includes ".", ".." and the descriptor opendir itself holds. Tests only compare counts
// taken this same way, so those extras cancel. If the directory cannot be opened, the result is 0.
int OpenDescriptors()
{
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd"))
  {
    while (readdir(dir))
      ++n;
    closedir(dir);
  }
  return n;
}

// Each test gets its own server connection and a 1300 × 500 host window, and starts with the test
// connection's error count reset. TearDown closes the editor and requires that no X error reached
// that connection.
class ViewWindow : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(test);
    top = test.MakeTopLevel(1300, 500);
    ResetTestXErrors();
    // TotalTrapped is a running total, so tests compare growth since this point rather than an
    // absolute value.
    trappedBefore = X11ErrorTrap::TotalTrapped();
  }
  void TearDown() override
  {
    dlg.CloseWindow();
    XSync(test.Get(), False);
    EXPECT_EQ(TestXErrors(), 0);
  }

  TestDisplay test;
  Window top = 0;
  ViewDelegate dlg;
  unsigned long trappedBefore = 0;
};

class ViewAtScale : public ViewWindow, public ::testing::WithParamInterface<float>
{
};

TEST_P(ViewAtScale, OpensAsAChildAndShowsTheDrawnFrame)
{
  const float scale = GetParam();
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(100, 50, 180, 130), COLOR_RED)));
    g->AttachControl(new RecorderControl(IRECT(300.5f, 90.25f, 377.3f, 160.6f), IColor(128, 0, 200, 0)));
  };
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  // 650 × 250 editor units at the parameter's scale, e.g. 975 × 375 at 1.5.
  dlg.View()->Resize(650, 250, scale);
  IGraphicsLinux& view = *dlg.View();

  // A child of the host's window at its top-left corner, of the editor's size × scale.
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  // Xlib allocates the child list, so it is freed even though only the parent is checked.
  XQueryTree(test.Get(), view.GetWindowId(), &root, &parent, &children, &n);
  if (children)
    XFree(children);
  EXPECT_EQ(parent, top);
  int h = 0;
  // The resize reaches the server asynchronously, so the size is polled while pumping.
  EXPECT_TRUE(dlg.PumpUntil(
      [&] { return WindowWidth(test.Get(), view.GetWindowId(), &h) == static_cast<int>(650 * scale); }));
  EXPECT_EQ(h, static_cast<int>(250 * scale));
  EXPECT_TRUE(view.HasFrameTimer());
  EXPECT_TRUE(view.WatchesDisplayFd());
  EXPECT_EQ(dlg.timerIntervalMs, 16);
  EXPECT_STREQ(view.GetPlatformAPIStr(), "X11");

  // Waits for a presented frame in which the knob has drawn, and pumps once more before comparing
  // pixels.
  ASSERT_TRUE(dlg.PumpUntil([&] { return view.PresentCount() > 0 && knob->draws > 0; }));
  dlg.Pump();
  EXPECT_TRUE(WindowShowsSurface(test, view));
  // The view's own error trap caught nothing while opening, resizing and drawing.
  EXPECT_EQ(X11ErrorTrap::TotalTrapped(), trappedBefore);
}

// The names become Percent100, Percent150 and Percent200.
INSTANTIATE_TEST_SUITE_P(Scales, ViewAtScale, ::testing::Values(1.f, 1.5f, 2.f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           char name[16];
                           std::snprintf(name, sizeof(name), "Percent%d", static_cast<int>(info.param * 100));
                           return std::string(name);
                         });

// With nothing dirty, 30 OnFrame calls return false, present nothing and draw nothing. One dirty
// control then gives exactly one present, which reaches the window.
TEST_F(ViewWindow, NothingChangingCopiesNothingAndAChangeCopiesOnlyItsRegion)
{
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(100, 50, 180, 130), COLOR_RED)));
  };
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  IGraphicsLinux& view = *dlg.View();
  // Let the first frame and the window's first exposure go by.
  XSync(test.Get(), False);
  // The first frame and the first Expose arrive in no fixed order. Waiting until the window
  // matches the image, then pumping 20 more times, drains stragglers so the counts taken next stay
  // fixed.
  ASSERT_TRUE(dlg.PumpUntil([&] { return static_cast<bool>(WindowShowsSurface(test, view)); }));
  for (int i = 0; i < 20; ++i)
  {
    dlg.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const unsigned long presented = view.PresentCount();
  const int draws = knob->draws;
  for (int i = 0; i < 30; ++i)
    EXPECT_FALSE(view.OnFrame());
  EXPECT_EQ(view.PresentCount(), presented);
  EXPECT_EQ(knob->draws, draws);

  knob->color = COLOR_BLUE;
  knob->SetDirty(false);
  EXPECT_TRUE(view.OnFrame());
  EXPECT_EQ(view.PresentCount(), presented + 1);
  XSync(test.Get(), False);
  dlg.Pump();
  EXPECT_TRUE(WindowShowsSurface(test, view));
  // The frame reached the window: the knob's middle is blue now.
  const std::vector<uint32_t> px = test.ReadPixels(view.GetWindowId(), 140, 90, 1, 1);
  ASSERT_EQ(px.size(), 1u);
  // (140, 90) is the centre of the knob at (100, 50)–(180, 130). Pixels read back as 0xRRGGBB, so
  // blue is 0x0000ff.
  EXPECT_EQ(px[0], 0x0000ffu);
}

TEST_F(ViewWindow, ExposureIsRepairedFromTheImageWithoutDrawing)
{
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(100, 50, 180, 130), COLOR_RED)));
  };
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  IGraphicsLinux& view = *dlg.View();
  ASSERT_TRUE(dlg.PumpUntil([&] { return view.PresentCount() > 0; }));
  const int draws = knob->draws;
  const unsigned long presented = view.PresentCount();

  // Wipe part of the window (as an overlapping window would) and let the server report it.
  XSetWindowBackground(test.Get(), view.GetWindowId(), 0x00ff00);
  // Painting the area with the green background and sending Expose (the final True) leaves the
  // window wrong until the view repairs it.
  XClearArea(test.Get(), view.GetWindowId(), 80, 40, 200, 100, True);
  XSync(test.Get(), False);
  EXPECT_TRUE(dlg.PumpUntil([&] { return static_cast<bool>(WindowShowsSurface(test, view)); }));
  // Presents grew while the knob's draw count did not, so the repair came from the stored image
  // without redrawing controls.
  EXPECT_GT(view.PresentCount(), presented);
  EXPECT_EQ(knob->draws, draws);
}

TEST_F(ViewWindow, WorksWithoutDescriptorWatchingAndWithoutATimer)
{
  // No descriptor: the frame timer drains events.
  dlg.grantFd = false;
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(0, 0, 100, 100), COLOR_RED)));
  };
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  EXPECT_FALSE(dlg.View()->WatchesDisplayFd());
  const unsigned long presented = dlg.View()->PresentCount();
  // This Expose can only be drained by the frame timer, since no descriptor is watched.
  XClearArea(test.Get(), dlg.View()->GetWindowId(), 0, 0, 10, 10, True);
  XSync(test.Get(), False);
  EXPECT_TRUE(dlg.PumpUntil([&] { return dlg.View()->PresentCount() > presented; }));
  dlg.CloseWindow();
  // The refused descriptor left nothing registered to remove.
  EXPECT_EQ(dlg.fdsWatched, 0);

  // No timer: the window still opens and shows its first frame, and what events change
  // is drawn when they arrive.
  dlg.grantTimer = false;
  dlg.grantFd = true;
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  EXPECT_FALSE(dlg.View()->HasFrameTimer());
  XSync(test.Get(), False);
  EXPECT_TRUE(dlg.PumpUntil([&] { return static_cast<bool>(WindowShowsSurface(test, *dlg.View())); }));
  const int draws = knob->draws;
  knob->color = COLOR_BLUE;
  knob->SetDirty(false);
  // Without a timer, drawing happens only when an event is handled. The 1 × 1 Expose is just a
  // trigger for the dirty knob to draw.
  XClearArea(test.Get(), dlg.View()->GetWindowId(), 0, 0, 1, 1, True); // any event
  XSync(test.Get(), False);
  EXPECT_TRUE(dlg.PumpUntil([&] { return knob->draws > draws; }));
}

TEST_F(ViewWindow, OpensInAHostWindowWithA32BitVisual)
{
  // Composited hosts may give a parent window with an alpha channel.
  Display* d = test.Get();
  XVisualInfo info{};
  if (!XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &info))
    GTEST_SKIP() << "the server offers no 32-bit visual";
  // A window whose visual differs from its parent's needs its own colormap and a border pixel.
  // override_redirect keeps a window manager from taking over the host window.
  XSetWindowAttributes attrs{};
  attrs.colormap = XCreateColormap(d, DefaultRootWindow(d), info.visual, AllocNone);
  attrs.border_pixel = 0;
  attrs.override_redirect = True;
  const Window host = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 700, 300, 0, 32, InputOutput, info.visual,
                                    CWColormap | CWBorderPixel | CWOverrideRedirect, &attrs);
  XMapWindow(d, host);
  XSync(d, False);

  ASSERT_NE(dlg.OpenWindow(Handle(host)), nullptr);
  XSync(d, False);
  EXPECT_TRUE(dlg.PumpUntil([&] { return static_cast<bool>(WindowShowsSurface(test, *dlg.View())); }));
  // The editor closes first, then the host window and colormap go, in that order.
  dlg.CloseWindow();
  XDestroyWindow(d, host);
  XFreeColormap(d, attrs.colormap);
  XSync(d, False);
}

TEST_F(ViewWindow, RefusesAParentThatDoesNotExistAndADisplayThatCannotOpen)
{
  EXPECT_EQ(dlg.OpenWindow(Handle(0x7ffffff0)), nullptr);
  // The failed open still leaves a context whose window is not open. No timer was made, and no X
  // error reached the test connection.
  ASSERT_NE(dlg.GetUI(), nullptr);
  EXPECT_FALSE(dlg.GetUI()->WindowIsOpen());
  EXPECT_EQ(dlg.timersMade, 0);
  EXPECT_EQ(TestXErrors(), 0);

  const std::string display = std::getenv("DISPLAY");
  setenv("DISPLAY", ":4093", 1); // nothing listens there
  // Counting descriptors around the failed open checks that the unreachable display leaves none
  // open.
  const int fds = OpenDescriptors();
  EXPECT_EQ(dlg.OpenWindow(Handle(top)), nullptr);
  EXPECT_EQ(OpenDescriptors(), fds);
  // DISPLAY is restored so the reopen below and later tests reach the real server.
  setenv("DISPLAY", display.c_str(), 1);

  // And a good parent afterwards still works.
  EXPECT_NE(dlg.OpenWindow(Handle(top)), nullptr);
}

TEST_F(ViewWindow, TheHostWindowGoingFirstEndsNothingAbnormally)
{
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(0, 0, 100, 100), COLOR_RED)));
  };
  const Window host = test.MakeTopLevel(700, 300, 50, 50);
  ASSERT_NE(dlg.OpenWindow(Handle(host)), nullptr);
  dlg.Pump();

  // The host destroys its window and only then closes the editor; meanwhile frames run.
  test.Destroy(host);
  // After the host window is gone, dirtying, cursor changes, hiding with a lock and a platform
  // resize are all made against a dead parent. The test connection must still see no X error.
  knob->SetDirty(false);
  dlg.Pump();
  dlg.View()->SetMouseCursor(ECursor::Hand);
  dlg.View()->HideMouseCursor(true, true);
  dlg.View()->PlatformResize(false);
  knob->SetDirty(false);
  dlg.Pump();
  dlg.CloseWindow();
  EXPECT_EQ(TestXErrors(), 0);
}

TEST_F(ViewWindow, HostWindowDestroyedLetsGoOfTheWindowSystemAndTellsTheDelegate)
{
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(0, 0, 100, 100), COLOR_RED)));
  };
  // Taken before the host window and the view's connection exist, so an equal count later shows
  // the connection was closed.
  const int fds = OpenDescriptors();
  const Window host = test.MakeTopLevel(700, 300, 50, 50);
  ASSERT_NE(dlg.OpenWindow(Handle(host)), nullptr);
  dlg.Pump();

  test.Destroy(host);
  // The view notices the destruction during a pump and reports the loss. Timers and descriptor
  // watches are dropped right away, while the context itself stays.
  ASSERT_TRUE(dlg.PumpUntil([&] { return dlg.EditorWindowLost(); }));
  IGraphicsLinux* view = dlg.View();
  ASSERT_NE(view, nullptr) << "the context stays until the delegate's next tick";
  EXPECT_FALSE(view->WindowIsOpen());
  EXPECT_EQ(dlg.timersLive, 0);
  EXPECT_EQ(dlg.fdsWatched, 0);
  EXPECT_EQ(OpenDescriptors(), fds) << "the connection is closed";
  EXPECT_EQ(view->NControls(), 2) << "controls stay until the editor is closed";

  // Later calls on the context touch no window, and the tick closes the editor.
  knob->SetDirty(false);
  view->SetMouseCursor(ECursor::Hand);
  view->PlatformResize(false);
  // With no window, OnFrame presents nothing.
  EXPECT_FALSE(view->OnFrame());
  // The first release frees the context, and GetUI becomes null. A second release finds nothing to
  // do and returns false.
  EXPECT_TRUE(dlg.ReleaseLostWindow());
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_FALSE(dlg.ReleaseLostWindow());
  EXPECT_EQ(TestXErrors(), 0);

  // A new host window opens the editor again.
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  // Reopening registers exactly one timer and one descriptor again.
  EXPECT_EQ(dlg.timersLive, 1);
  EXPECT_EQ(dlg.fdsWatched, 1);
}

TEST_F(ViewWindow, UnmappedHostWindowStopsFramesUntilMappedAgain)
{
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(0, 0, 100, 100), COLOR_RED)));
  };
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  IGraphicsLinux* view = dlg.View();
  ASSERT_TRUE(dlg.PumpUntil([&] { return view->PresentCount() > 0; }));

  XUnmapWindow(test.Get(), top);
  XSync(test.Get(), False);
  // Frames stop once the unmap is seen. The knob is dirtied after that point.
  ASSERT_TRUE(dlg.PumpUntil([&] { return !view->DrawsFrames(); }));
  const int draws = knob->draws;
  const unsigned long presents = view->PresentCount();
  knob->SetDirty(false);
  for (int i = 0; i < 5; ++i)
    dlg.Pump();
  // Five pumps while hidden must neither draw nor present, and must not count as a lost window.
  EXPECT_EQ(knob->draws, draws) << "nothing drawn while hidden";
  EXPECT_EQ(view->PresentCount(), presents);
  EXPECT_TRUE(view->WindowIsOpen());
  EXPECT_FALSE(dlg.EditorWindowLost());

  XMapWindow(test.Get(), top);
  XSync(test.Get(), False);
  // Mapping again resumes frames, and the change made while hidden is drawn.
  EXPECT_TRUE(dlg.PumpUntil([&] { return view->DrawsFrames() && knob->draws > draws; }))
    << "the change made while hidden is drawn";
  EXPECT_TRUE(dlg.PumpUntil([&] { return WindowShowsSurface(test, *view); }));
}

TEST_F(ViewWindow, FractionalScalesGiveWindowSurfaceAndHostOneSize)
{
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  IGraphicsLinux* view = dlg.View();
  struct Case
  {
    float scale;
    int width, height;
  };
  // A pixel the editor covers in part belongs to it: 650 × 1.25 = 812.5 → 813.
  const Case cases[] = {{1.25f, 813, 313}, {1.5f, 975, 375}, {1.75f, 1138, 438}, {1.2f, 780, 300}};
  // Sizes round up on a half: 250 × 1.25 = 312.5 → 313, and 650 × 1.75 = 1137.5 → 1138. 1.2 gives
  // an exact 780 × 300. Window, surface and the last size reported to the host must all agree.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.scale);
    view->SetScreenScale(c.scale);
    int h = 0;
    EXPECT_TRUE(dlg.PumpUntil([&] { return WindowWidth(test.Get(), view->GetWindowId(), &h) == c.width; }));
    EXPECT_EQ(h, c.height);
    ASSERT_NE(view->GetSurface(), nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(view->GetSurface()), c.width);
    EXPECT_EQ(cairo_image_surface_get_height(view->GetSurface()), c.height);
    ASSERT_FALSE(dlg.resizes.empty());
    EXPECT_EQ(dlg.resizes.back(), std::make_pair(c.width, c.height)) << "the size the host is told";
  }
}

TEST_F(ViewWindow, ResizeFollowsTheContextAndTheDesktopScaleApplies)
{
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  dlg.View()->Resize(650, 250, 1.25f);
  int h = 0;
  // Through Resize with draw scale 1.25 at screen scale 1, the window is 812 × 312.
  EXPECT_TRUE(dlg.PumpUntil([&] { return WindowWidth(test.Get(), dlg.View()->GetWindowId(), &h) == 812; }));
  EXPECT_EQ(h, 312);
  dlg.CloseWindow();

  // Xft.dpi 144 on the server: the next view opens at screen scale 1.5, its window in
  // device pixels and the host told the size in its pixels.
  const char* resources = "Xft.dpi:\t144\n";
  // The next open reads Xft.dpi from the root window's resource property. 144 gives screen scale
  // 1.5.
  XChangeProperty(test.Get(), DefaultRootWindow(test.Get()), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources), static_cast<int>(std::strlen(resources)));
  XSync(test.Get(), False);
  dlg.resizes.clear();
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  EXPECT_FLOAT_EQ(dlg.View()->GetScreenScale(), 1.5f);
  // The remembered draw scale 1.25 stays: 812 × 1.5.
  EXPECT_TRUE(dlg.PumpUntil([&] { return WindowWidth(test.Get(), dlg.View()->GetWindowId(), &h) == 1218; }));
  EXPECT_EQ(h, 468);
  ASSERT_FALSE(dlg.resizes.empty());
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(1218, 468));
  // Deleting the property returns later tests to screen scale 1.
  XDeleteProperty(test.Get(), DefaultRootWindow(test.Get()), XA_RESOURCE_MANAGER);
  XSync(test.Get(), False);
}

TEST_F(ViewWindow, TwoViewsAtOnceEachOnItsOwnConnection)
{
  ViewDelegate other;
  // Red 200 and green and blue 10 read back from the second window as 0xc80a0a.
  other.background = IColor(255, 200, 10, 10);
  // The second host window sits 600 pixels down, clear of the first.
  const Window top2 = test.MakeTopLevel(650, 250, 0, 600);
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  ASSERT_NE(other.OpenWindow(Handle(top2)), nullptr);
  EXPECT_NE(dlg.View()->GetWindowId(), other.View()->GetWindowId());
  for (int i = 0; i < 3; ++i)
  {
    dlg.Pump();
    other.Pump();
  }
  XSync(test.Get(), False);
  EXPECT_TRUE(WindowShowsSurface(test, *dlg.View()));
  EXPECT_TRUE(WindowShowsSurface(test, *other.View()));
  EXPECT_EQ(test.ReadPixels(other.View()->GetWindowId(), 5, 5, 1, 1).at(0), 0xc80a0au);

  // Closing one leaves the other running.
  dlg.CloseWindow();
  // After the first view closes, the second still draws and presents a full frame.
  other.View()->SetAllControlsDirty();
  EXPECT_TRUE(other.View()->OnFrame());
  other.CloseWindow();
}

TEST_F(ViewWindow, TwoHundredOpenCloseCyclesLeaveNothingBehind)
{
  RecorderControl* knob = nullptr;
  dlg.layout = [&](IGraphics* g) {
    knob = static_cast<RecorderControl*>(g->AttachControl(new RecorderControl(IRECT(0, 0, 100, 100), COLOR_RED)));
    // A click would hide and lock the pointer. The loop below does the same directly each cycle.
    knob->onDown = [](RecorderControl& c, float, float, const IMouseMod&) { c.GetUI()->HideMouseCursor(true, true); };
  };
  // Warm up (fonts, caches, the first connection's one-time allocations).
  ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr);
  dlg.Pump();
  dlg.CloseWindow();
  const int fds = OpenDescriptors();

  for (int i = 0; i < 200; ++i)
  {
    ASSERT_NE(dlg.OpenWindow(Handle(top)), nullptr) << "cycle " << i;
    // i % 14 cycles through cursor kinds 0 to 13.
    dlg.View()->SetMouseCursor(static_cast<ECursor>(i % 14));
    dlg.View()->HideMouseCursor(true, true);
    knob->SetDirty(false);
    dlg.Pump();
    // Half the cycles close through hide-like CloseWindow, half by destroying the context.
    if (i % 2)
      dlg.CloseWindow();
    else
    {
      // Even cycles close the view's window first, then the delegate closes a context whose window
      // is already shut.
      dlg.View()->CloseWindow();
      dlg.CloseWindow();
    }
  }
  EXPECT_EQ(dlg.timersLive, 0);
  EXPECT_EQ(dlg.fdsWatched, 0);
  // After 200 cycles, timers, watches, descriptors and trapped errors are back at their baselines.
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_EQ(X11ErrorTrap::TotalTrapped(), trappedBefore);
  XSync(test.Get(), False);
  // No window of the view is left under the host's window.
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  XQueryTree(test.Get(), top, &root, &parent, &children, &n);
  if (children)
    XFree(children);
  // Every view window created under the host window was destroyed.
  EXPECT_EQ(n, 0u);
}

} // namespace
