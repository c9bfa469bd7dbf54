#pragma once
// What the editor-window tests share: one private Xvfb per test program (skipped, with a
// message, only when Xvfb is not installed), an X error handler of the test process that
// counts every error reaching it, a host window on the test's own display connection,
// window captures written as PNG, synthetic input through XTEST, and a fixture that plays
// a CLAP host around the built Kestrel.clap: a recording khost::Host, a main loop that
// serves its timers, descriptors and callbacks, and the plug-in's gui extension.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Before Xlib: X.h defines event names (ResizeRequest, ...) as macros.
#include "khost/khost.h"

#include <X11/Xlib.h>

namespace kestrel_gui_test
{

using namespace std::chrono_literals;

inline constexpr const char* kPluginId = "audio.fenmoor.kestrel";
/** Every wait of these tests ends after this long at most. */
inline constexpr std::chrono::milliseconds kWaitLimit = 5s;

/** True when the private X server runs; otherwise XUnavailableReason says why. */
bool XAvailable();
const std::string& XUnavailableReason();

#define KESTREL_REQUIRE_X()                                                                        \
  do                                                                                               \
  {                                                                                                \
    if (!::kestrel_gui_test::XAvailable())                                                         \
      GTEST_SKIP() << ::kestrel_gui_test::XUnavailableReason();                                    \
  } while (false)

/** X errors that reached the test process's own handler since the last reset. */
int XErrorCount();
void ResetXErrors();

/** Removes the display scale the editor stored when it closed. */
void ForgetStoredDisplayScale();

/** The folder that receives the test artefacts (screenshots), made on first use. */
std::string ArtefactDir();

/** A capture of a window: 0x00RRGGBB pixels, row by row. */
struct Image
{
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool Empty() const { return pixels.empty(); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  /** Writes an opaque RGB PNG; false on failure. */
  bool WritePng(const std::string& path) const;
};

/** Mean absolute difference per channel (0 … 255) over the common area; 255 when empty. */
double MeanAbsDiff(const Image& a, const Image& b);

/** Counts the drawing the server sees on a window (DAMAGE extension) through the events
 *  that reach a host window's connection. */
class DamageCounter
{
public:
  DamageCounter(class HostWindow& host, Window target);
  ~DamageCounter();
  DamageCounter(const DamageCounter&) = delete;
  DamageCounter& operator=(const DamageCounter&) = delete;

  bool Valid() const { return mDamage != 0; }
  /** Damage events since the last Reset. */
  int Count() const { return mCount; }
  void Reset() { mCount = 0; }

private:
  class HostWindow& mHost;
  unsigned long mDamage = 0;
  int mEventBase = 0;
  int mCount = 0;
};

/** The host's side of the window system: its own connection and one top-level window. */
class HostWindow
{
public:
  HostWindow(int width, int height, int x = 0, int y = 0);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  Display* display() const { return mDisplay; }
  Window window() const { return mWindow; }
  int fd() const { return mDisplay ? ConnectionNumber(mDisplay) : -1; }
  int x() const { return mX; }
  int y() const { return mY; }

  /** Reads the events that reached this connection, handing each to onEvent (if set). */
  void Drain();
  std::function<void(const XEvent&)> onEvent;
  void Resize(int width, int height);
  /** Destroys the window now, as a host closing it before the plug-in's editor. */
  void DestroyWindow();
  /** Closes this connection but leaves the window on the server, so that the test
   *  process holds no connection that a dying server could take down with it. */
  void Disconnect();
  /** Unmaps or maps the window, as a host hiding and showing it. */
  void SetMapped(bool mapped);
  /** The window's children (the plug-in's view), in stacking order. */
  std::vector<Window> Children() const;
  /** Geometry and map state of a window; false when it does not exist. */
  bool Geometry(Window w, int& width, int& height, bool& viewable) const;
  /** The pixels of the area (x, y, width, height) of window w (a window at this window's
   *  origin); the part beyond the screen is left out. */
  Image Capture(Window w, int x, int y, int width, int height) const;

  // XTEST input, in coordinates relative to this window; each call flushes.
  void MoveTo(int x, int y);
  /** Moves the pointer by (dx, dy) from wherever it is now. */
  void MoveBy(int dx, int dy);
  void Button(unsigned button, bool press);
  void Click(unsigned button, int x, int y);
  void Key(unsigned keysym, bool press);

private:
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  int mX = 0;
  int mY = 0;
};

/**
 * A CLAP host around one instance of the built module. The host offers timer-support and
 * posix-fd-support unless the fixture is told to play a host with neither, which serves
 * the plug-in only through request_callback.
 */
class EditorHost
{
public:
  enum class Services
  {
    TimersAndFds,
    CallbackOnly,
  };

  explicit EditorHost(khost::Module& module, Services services = Services::TimersAndFds);
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  khost::Host host;
  std::unique_ptr<khost::Plugin> plugin;
  const clap_plugin_gui_t* gui = nullptr;

  /** clap_window_t for an X11 window id. */
  static clap_window_t X11Window(unsigned long id);

  bool Create() const;
  bool SetParent(Window parent) const;
  bool Show() const;
  bool Hide() const;
  void Destroy() const;
  bool GetSize(uint32_t& width, uint32_t& height) const;
  bool SetSize(uint32_t width, uint32_t height) const;
  bool SetScale(double scale) const;
};

/** A main loop serving any number of EditorHosts and the host windows' connections. */
class Loop
{
public:
  void Add(EditorHost& editor);
  void Remove(EditorHost& editor);
  void Watch(HostWindow& window);
  void Unwatch(HostWindow& window);

  void RunFor(std::chrono::milliseconds duration) { mLoop.runFor(duration); }
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit)
  {
    return mLoop.runUntil(done, timeout);
  }
  const khost::MainLoop::Counts& Counts() const { return mLoop.counts(); }

private:
  khost::MainLoop mLoop;
};

/** The module, loaded once per test. */
class GuiTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<khost::Module> module;
};

} // namespace kestrel_gui_test
