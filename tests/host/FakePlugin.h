/*
 * A plug-in made of static lambdas filling clap function tables: each lambda gets its FakePlugin
 * back through plugin_data and records the call before forwarding it to an optional test callback.
 * Tests pass raw() to host code and afterwards read the counters, the last process record and the
 * timer and descriptor calls. offerTimerSupport decides whether get_extension answers timer
 * support, while posix fd support is always answered. Copying is deleted because plugin_data
 * points at this very object.
 */
#pragma once
// A minimal plug-in made of function tables, for exercising the host library without a
// module: it records the process records it is handed and the main-thread calls it gets.

#include <clap/clap.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace khost::test
{

struct FakePlugin
{
  clap_plugin_t plugin{};
  clap_plugin_timer_support_t timerSupport{};
  clap_plugin_posix_fd_support_t fdSupport{};
  const clap_host_t* host = nullptr;

  bool offerTimerSupport = true;
  std::function<clap_process_status(const clap_process_t&)> onProcess;
  std::function<void(clap_id)> onTimer;
  std::function<void(int, clap_posix_fd_flags_t)> onFd;

  clap_process_t lastProcess{};
  int processCalls = 0;
  int mainThreadCalls = 0;
  int destroyCalls = 0;
  std::vector<clap_id> timerCalls;
  std::vector<std::pair<int, clap_posix_fd_flags_t>> fdCalls;

  FakePlugin()
  {
    plugin.plugin_data = this;
    plugin.init = [](const clap_plugin_t*) { return true; };
    plugin.destroy = [](const clap_plugin_t* p) { ++self(p).destroyCalls; };
    plugin.process = [](const clap_plugin_t* p, const clap_process_t* process) -> clap_process_status
    {
      FakePlugin& s = self(p);
      // A shallow copy: its pointers still refer to whatever the host passed in.
      s.lastProcess = *process;
      ++s.processCalls;
      // With no onProcess set, process answers CLAP_PROCESS_CONTINUE.
      return s.onProcess ? s.onProcess(*process) : CLAP_PROCESS_CONTINUE;
    };
    plugin.get_extension = [](const clap_plugin_t* p, const char* id) -> const void*
    {
      FakePlugin& s = self(p);
      // Read at each call, so changing offerTimerSupport after construction changes the answers
      // that follow.
      if (s.offerTimerSupport && std::string_view(id) == CLAP_EXT_TIMER_SUPPORT)
        return &s.timerSupport;
      if (std::string_view(id) == CLAP_EXT_POSIX_FD_SUPPORT)
        return &s.fdSupport;
      return nullptr;
    };
    plugin.on_main_thread = [](const clap_plugin_t* p) { ++self(p).mainThreadCalls; };
    timerSupport.on_timer = [](const clap_plugin_t* p, clap_id id)
    {
      FakePlugin& s = self(p);
      s.timerCalls.push_back(id);
      if (s.onTimer)
        s.onTimer(id);
    };
    fdSupport.on_fd = [](const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags)
    {
      FakePlugin& s = self(p);
      s.fdCalls.emplace_back(fd, flags);
      if (s.onFd)
        s.onFd(fd, flags);
    };
  }

  FakePlugin(const FakePlugin&) = delete;
  FakePlugin& operator=(const FakePlugin&) = delete;

  const clap_plugin_t* raw() const { return &plugin; }

  // p must be the plugin member of a live FakePlugin, because plugin_data is set only in the
  // constructor.
  static FakePlugin& self(const clap_plugin_t* p) { return *static_cast<FakePlugin*>(p->plugin_data); }
};

} // namespace khost::test
