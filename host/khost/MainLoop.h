#pragma once

// A host's main loop for tests that run editors: it fires the registered timers of
// one or more hosts at their periods, calls the plug-ins' on_fd when a descriptor
// they registered through posix-fd-support becomes ready, serves request_callback
// with on_main_thread, and watches descriptors of the test's own (its window-system
// connection, for example). It sleeps in poll between events, as a real host does.
//
// Everything runs on the calling thread, which must be each host's main thread.

#include <clap/clap.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace khost
{

class Host;

class MainLoop
{
public:
  struct Counts
  {
    size_t onTimer = 0;
    size_t onFd = 0;
    size_t onMainThread = 0;
  };

  // Serves host on behalf of plugin (one instance per host).
  void add(Host& host, const clap_plugin_t* plugin);
  void remove(const clap_plugin_t* plugin);
  // A descriptor of the caller's; onReadable runs when it is readable.
  void watch(int fd, std::function<void()> onReadable);
  void unwatch(int fd);

  // One round: what is due now runs; then waits at most maxWait for the next timer, a
  // ready descriptor or a callback request, and serves what that brought.
  void runOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds(0));
  void runFor(std::chrono::milliseconds duration);
  // Runs until done() is true (checked after every round) or the timeout has passed;
  // returns done().
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  const Counts& counts() const { return counts_; }

private:
  struct Client
  {
    Host* host;
    const clap_plugin_t* plugin;
  };
  struct Watch
  {
    int fd;
    std::function<void()> onReadable;
  };

  void fireDueTimers(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point& wake);
  void serveCallbacks();

  std::vector<Client> clients_;
  std::vector<Watch> watches_;
  Counts counts_;
};

} // namespace khost
