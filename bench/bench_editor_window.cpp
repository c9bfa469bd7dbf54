// The editor of the built Kestrel.clap in a host window under a private Xvfb, with audio
// processed in real time at 48 kHz on an audio thread so that the meters move.
//
// Figures per editor scale (100 % and 200 %):
//   open        set_parent's own time, and the time from set_parent to the first frame on
//               screen (a pixel of the panel read back from the server); reopen: hide, then
//               the time from show to the first frame
//   busy        CPU time of the main thread (timers, X events, drawing, copying to the
//               window) per second of wall time, as % of one core, with moving meters;
//               the audio thread's CPU (the processing itself) and the X server's are
//               reported beside it; frames = copies to the window the server saw (DAMAGE)
//   idle        the same with no audio: nothing changes, so nothing may be drawn or copied
//   closed      the main thread with the editor closed and no audio (the host loop and the
//               plug-in's idle timer): the part of the figures above that is not the editor
//
// Usage: bench_editor_window [--seconds N]      (default 5 s per phase)

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <unistd.h>

// Before Xlib, whose macros (None, Bool, ResizeRequest, ...) collide with C++ names.
#include "XvfbServer.h"
#include "khost/khost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ThreadCpuSeconds()
{
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/** CPU seconds (user + system) of our child process named Xvfb, or -1. */
double XServerCpuSeconds()
{
  DIR* proc = opendir("/proc");
  if (!proc)
    return -1.0;
  double result = -1.0;
  const long ticks = sysconf(_SC_CLK_TCK);
  while (dirent* entry = readdir(proc))
  {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
      continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos || line.find("(Xvfb)") == std::string::npos)
      continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid != getpid())
      continue;
    std::string skip;
    for (int i = 0; i < 9; ++i) // pgrp … cmajflt
      rest >> skip;
    unsigned long utime = 0, stime = 0;
    rest >> utime >> stime;
    result = static_cast<double>(utime + stime) / static_cast<double>(ticks);
  }
  closedir(proc);
  return result;
}

struct Phase
{
  double mainCpuPct = 0;
  double audioCpuPct = 0;
  double serverCpuPct = 0;
  double framesPerSecond = 0;
};

class Bench
{
public:
  Bench(khost::Module& module, int width, int height) : mWidth(width), mHeight(height)
  {
    mPlugin = khost::Plugin::Create(module, mHost, "audio.fenmoor.kestrel");
    if (!mPlugin || !mPlugin->init() || !(mGui = mPlugin->gui()))
      return;
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay)
      return;
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect, &attrs);
    XMapWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
    int errorBase = 0;
    mHasDamage = XDamageQueryExtension(mDisplay, &mDamageEvent, &errorBase);
    mLoop.add(mHost, mPlugin->raw());
    mLoop.watch(ConnectionNumber(mDisplay), [this] { Drain(); });
    mOk = true;
  }

  ~Bench()
  {
    StopAudio();
    if (mPlugin)
    {
      mLoop.remove(mPlugin->raw());
      mPlugin->destroy();
    }
    if (mDisplay)
    {
      XDestroyWindow(mDisplay, mWindow);
      XCloseDisplay(mDisplay);
    }
  }

  bool Ok() const { return mOk; }

  /** create, set_size, set_parent, show; the times to set_parent's return and to the first
   *  frame on screen, in ms. */
  bool Open(double& parentMs, double& firstFrameMs)
  {
    mGui->create(mPlugin->raw(), CLAP_WINDOW_API_X11, false);
    mGui->set_size(mPlugin->raw(), static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight));
    clap_window_t w{};
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = mWindow;
    const auto start = Clock::now();
    if (!mGui->set_parent(mPlugin->raw(), &w))
      return false;
    parentMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    mGui->show(mPlugin->raw());
    const bool drawn = mLoop.runUntil([this] { return Drawn(); }, 10s);
    firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!drawn)
      return false;
    if (mHasDamage)
    {
      mDamage = XDamageCreate(mDisplay, View(), XDamageReportRawRectangles);
      XSync(mDisplay, False);
    }
    return true;
  }

  /** hide, then show: the time to the first frame of the reopened editor, in ms. */
  bool Reopen(double& firstFrameMs)
  {
    // The damage object goes with the view's window.
    mDamage = 0;
    mGui->hide(mPlugin->raw());
    mLoop.runUntil([this] { return View() == 0; }, 5s);
    const auto start = Clock::now();
    if (!mGui->show(mPlugin->raw()))
      return false;
    const bool drawn = mLoop.runUntil([this] { return Drawn(); }, 10s);
    firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return drawn;
  }

  void StartAudio()
  {
    mPlugin->activate(48000.0, 1, kBlock);
    mRun = true;
    mAudioCpu = 0;
    mAudio = std::thread([this] { AudioMain(); });
  }

  void StopAudio()
  {
    if (!mAudio.joinable())
      return;
    mRun = false;
    mAudio.join();
    mPlugin->deactivate();
  }

  Phase Measure(std::chrono::milliseconds duration)
  {
    mLoop.runFor(300ms); // settle
    mFrames = 0;
    const double audio0 = mAudioCpu.load();
    const double server0 = XServerCpuSeconds();
    const double main0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    mLoop.runFor(duration);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Phase p;
    p.mainCpuPct = 100.0 * (ThreadCpuSeconds() - main0) / wall;
    p.audioCpuPct = 100.0 * (mAudioCpu.load() - audio0) / wall;
    p.serverCpuPct = server0 >= 0 ? 100.0 * (XServerCpuSeconds() - server0) / wall : -1.0;
    p.framesPerSecond = mFrames / wall;
    return p;
  }

private:
  static constexpr uint32_t kBlock = 256;

  Window View() const
  {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window view = 0;
    if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count) && count > 0)
      view = children[0];
    if (children)
      XFree(children);
    return view;
  }

  bool Drawn() const
  {
    const Window view = View();
    if (!view)
      return false;
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(mDisplay, view, &attrs) || attrs.map_state != IsViewable)
      return false;
    XImage* image = XGetImage(mDisplay, view, 8, 120, 4, 4, AllPlanes, ZPixmap);
    if (!image)
      return false;
    bool any = false;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        any = any || (XGetPixel(image, x, y) & 0xffffff) != 0;
    XDestroyImage(image);
    return any;
  }

  void Drain()
  {
    while (XPending(mDisplay) > 0)
    {
      XEvent e;
      XNextEvent(mDisplay, &e);
      if (mHasDamage && e.type == mDamageEvent + XDamageNotify)
      {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        // One copy may arrive as several rectangles: count each copy once.
        if (!d.more)
          ++mFrames;
      }
    }
  }

  void AudioMain()
  {
    khost::ProcessBlock block({2}, {2}, kBlock);
    block.setFrames(kBlock);
    mPlugin->startProcessing();
    const double cpu0 = ThreadCpuSeconds();
    const auto period = std::chrono::duration<double>(kBlock / 48000.0);
    auto next = Clock::now();
    uint64_t frame = 0;
    while (mRun)
    {
      // A 220 Hz tone whose level sweeps between about -40 and 0 dBFS every 4 s: both meters
      // keep moving.
      const uint64_t base = frame;
      auto signal = [base](uint32_t i) {
        const double t = static_cast<double>(base + i) / 48000.0;
        const double level = std::pow(10.0, (-20.0 + 20.0 * std::sin(2.0 * M_PI * 0.25 * t)) / 20.0);
        return level * std::sin(2.0 * M_PI * 220.0 * t);
      };
      block.setInput(0, 0, signal);
      block.setInput(0, 1, signal);
      block.process(*mPlugin);
      block.outputEvents().clear();
      frame += kBlock;
      mAudioCpu = ThreadCpuSeconds() - cpu0;
      next += std::chrono::duration_cast<Clock::duration>(period);
      std::this_thread::sleep_until(next);
    }
    mPlugin->stopProcessing();
  }

  const int mWidth, mHeight;
  khost::Host mHost;
  std::unique_ptr<khost::Plugin> mPlugin;
  const clap_plugin_gui_t* mGui = nullptr;
  khost::MainLoop mLoop;
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  bool mHasDamage = false;
  int mDamageEvent = 0;
  Damage mDamage = 0;
  int mFrames = 0;
  bool mOk = false;
  std::atomic<bool> mRun{false};
  std::atomic<double> mAudioCpu{0};
  std::thread mAudio;
};

} // namespace

int main(int argc, char** argv)
{
  double seconds = 5.0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::atof(argv[i + 1]);
  const auto phase = std::chrono::milliseconds(static_cast<long>(seconds * 1000.0));

  kestrel::test::XvfbServer server;
  if (!server.Start("1280x1024x24"))
  {
    std::fprintf(stderr, "bench_editor_window: %s\n", server.Error().c_str());
    return 1;
  }
  std::string error;
  auto module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
  if (!module)
  {
    std::fprintf(stderr, "bench_editor_window: %s\n", error.c_str());
    return 1;
  }

  std::printf("Kestrel editor under Xvfb, audio at 48 kHz in blocks of 256, %.0f s per phase\n", seconds);
  std::printf("%-6s %10s %12s %9s | %-34s | %-15s | %s\n", "scale", "set_parent", "first frame", "reopen",
              "busy: main / audio / X server, fps", "idle: main, fps", "closed: main");
  struct Size
  {
    const char* name;
    int w, h;
  };
  for (const Size s : {Size{"100%", 650, 250}, Size{"200%", 1300, 500}})
  {
    Bench bench(*module, s.w, s.h);
    double parentMs = 0, firstMs = 0;
    if (!bench.Ok())
    {
      std::fprintf(stderr, "bench_editor_window: no plug-in or no X connection\n");
      return 1;
    }
    const Phase closed = bench.Measure(phase);
    if (!bench.Open(parentMs, firstMs))
    {
      std::fprintf(stderr, "bench_editor_window: the editor did not open at %s\n", s.name);
      return 1;
    }
    bench.StartAudio();
    const Phase busy = bench.Measure(phase);
    bench.StopAudio();
    const Phase idle = bench.Measure(phase);
    double reopenMs = 0;
    if (!bench.Reopen(reopenMs))
    {
      std::fprintf(stderr, "bench_editor_window: the editor did not reopen at %s\n", s.name);
      return 1;
    }
    std::printf("%-6s %8.1fms %10.1fms %7.1fms | %5.2f%% / %5.2f%% / %6.2f%%, %5.1f | %5.2f%%, %5.1f | %5.2f%%\n",
                s.name, parentMs, firstMs, reopenMs, busy.mainCpuPct, busy.audioCpuPct, busy.serverCpuPct,
                busy.framesPerSecond, idle.mainCpuPct, idle.framesPerSecond, closed.mainCpuPct);
  }
  return 0;
}
