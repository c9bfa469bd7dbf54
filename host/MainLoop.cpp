/*
 * Runs the main-thread side of a CLAP host for a set of plug-in clients and for descriptors the
 * caller watches. Each runOnce fires due timers and pending on_main_thread requests. It then polls
 * every client's wake descriptor, each descriptor the plug-in registered and each caller watch,
 * waiting no later than the earliest timer or maxWait. Ready descriptors go to on_fd or to the
 * watch callback, and then timers and callbacks run again. runFor and runUntil repeat runOnce
 * against a deadline, and counts_ tallies the plug-in calls made.
 */
#include "khost/MainLoop.h"

#include "khost/Host.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace khost
{

namespace
{

// Gives null when the plugin or its get_extension is missing; otherwise it casts whatever
// get_extension returns for id, so the caller must pair id with the matching table type.
template <class Table>
const Table* ExtensionOf(const clap_plugin_t* plugin, const char* id)
{
  if (!plugin || !plugin->get_extension)
    return nullptr;
  return static_cast<const Table*>(plugin->get_extension(plugin, id));
}

// Only read and write turn into requested events; the error flag needs no request bit because poll
// reports errors and hangups unasked.
short PollEvents(uint32_t flags)
{
  short events = 0;
  if (flags & CLAP_POSIX_FD_READ)
    events |= POLLIN;
  if (flags & CLAP_POSIX_FD_WRITE)
    events |= POLLOUT;
  return events;
}

// POLLERR, POLLHUP and POLLNVAL all fold into the one error flag, so revents of POLLIN|POLLHUP
// gives READ|ERROR.
clap_posix_fd_flags_t ClapFlags(short revents)
{
  clap_posix_fd_flags_t flags = 0;
  if (revents & POLLIN)
    flags |= CLAP_POSIX_FD_READ;
  if (revents & POLLOUT)
    flags |= CLAP_POSIX_FD_WRITE;
  if (revents & (POLLERR | POLLHUP | POLLNVAL))
    flags |= CLAP_POSIX_FD_ERROR;
  return flags;
}

} // namespace

// Nothing checks for duplicates: the same plugin added twice is served twice per pass, and one
// remove drops both entries.
void MainLoop::add(Host& host, const clap_plugin_t* plugin) { clients_.push_back({&host, plugin}); }

void MainLoop::remove(const clap_plugin_t* plugin)
{
  std::erase_if(clients_, [plugin](const Client& c) { return c.plugin == plugin; });
}

void MainLoop::watch(int fd, std::function<void()> onReadable)
{
  // Dropping any earlier entry first keeps at most one watch per descriptor; watching it again
  // replaces the callback.
  unwatch(fd);
  watches_.push_back({fd, std::move(onReadable)});
}

void MainLoop::unwatch(int fd)
{
  std::erase_if(watches_, [fd](const Watch& w) { return w.fd == fd; });
}

// wake is passed by reference to each client's TakeDueTimers; runOnce then uses it as the poll
// deadline.
void MainLoop::fireDueTimers(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point& wake)
{
  // Clients may be removed by what a tick does: walk a copy.
  const std::vector<Client> clients = clients_;
  for (const Client& c : clients)
  {
    // Looked up once per client and pass; without timer support, due timers are still taken from
    // the host but never delivered.
    const auto* timers = ExtensionOf<clap_plugin_timer_support_t>(c.plugin, CLAP_EXT_TIMER_SUPPORT);
    for (clap_id id : c.host->TakeDueTimers(now, wake))
    {
      // An earlier tick may have unregistered this one.
      if (!timers || !timers->on_timer || !c.host->hasTimer(id))
        continue;
      timers->on_timer(c.plugin, id);
      ++counts_.onTimer;
    }
  }
}

void MainLoop::serveCallbacks()
{
  const std::vector<Client> clients = clients_;
  for (const Client& c : clients)
  {
    // The request is consumed even when the plugin has no on_main_thread, so it is not retried on
    // a later pass.
    if (!c.host->TakeCallbackRequest())
      continue;
    if (c.plugin && c.plugin->on_main_thread)
    {
      c.plugin->on_main_thread(c.plugin);
      ++counts_.onMainThread;
    }
  }
}

void MainLoop::runOnce(std::chrono::milliseconds maxWait)
{
  using Clock = std::chrono::steady_clock;
  auto now = Clock::now();
  // Starts at the caller's limit; the timer pass may pull it earlier so poll returns in time for
  // the next timer.
  auto wake = now + maxWait;
  fireDueTimers(now, wake);
  serveCallbacks();

  // What to wait for: every client's wake descriptor and registered descriptors, and the
  // caller's own.
  struct Source
  {
    size_t client; // clients_.size() for a watch of the caller's
    // Wake descriptors only interrupt poll; they are never dispatched to the plugin.
    bool isWake;
  };
  std::vector<pollfd> fds;
  std::vector<Source> sources;
  for (size_t i = 0; i < clients_.size(); ++i)
  {
    if (clients_[i].host->wakeFd() >= 0)
    {
      fds.push_back({clients_[i].host->wakeFd(), POLLIN, 0});
      sources.push_back({i, true});
    }
    for (const auto& [fd, flags] : clients_[i].host->fds())
    {
      fds.push_back({fd, PollEvents(flags), 0});
      sources.push_back({i, false});
    }
  }
  for (const Watch& w : watches_)
  {
    fds.push_back({w.fd, POLLIN, 0});
    sources.push_back({clients_.size(), false});
  }

  // Read again because the timer and callback calls above may have taken time.
  now = Clock::now();
  // Rounding up means 0.2 ms left waits 1 ms instead of spinning with 0; a wake time already past
  // gives 0, so poll returns at once.
  const auto waitMs = wake > now ? std::chrono::ceil<std::chrono::milliseconds>(wake - now).count() : 0;
  // A negative result, such as EINTR, skips dispatch and falls through to the closing timer and
  // callback pass.
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(waitMs));
  if (ready > 0)
  {
    // Copies: a callback may change the clients and watches.
    const std::vector<Client> clients = clients_;
    const std::vector<Watch> watches = watches_;
    // Watches were appended after all client entries and in order, so one running index walks them
    // in step with fds.
    size_t watchIndex = 0;
    for (size_t k = 0; k < fds.size(); ++k)
    {
      const Source& src = sources[k];
      const short revents = fds[k].revents;
      if (src.client == clients.size())
      {
        const Watch& w = watches[watchIndex++];
        // Any revents, including an error or hangup, runs the watch callback.
        if (revents && w.onReadable)
          w.onReadable();
        continue;
      }
      if (!revents || src.isWake)
        continue;
      const Client& c = clients[src.client];
      // Still registered? An earlier on_fd may have taken it back.
      if (!c.host->fds().contains(fds[k].fd))
        continue;
      const auto* fdSupport = ExtensionOf<clap_plugin_posix_fd_support_t>(c.plugin, CLAP_EXT_POSIX_FD_SUPPORT);
      if (fdSupport && fdSupport->on_fd)
      {
        fdSupport->on_fd(c.plugin, fds[k].fd, ClapFlags(revents));
        ++counts_.onFd;
      }
    }
  }
  now = Clock::now();
  // Resetting wake to now keeps this pass to timers already due.
  wake = now;
  fireDueTimers(now, wake);
  serveCallbacks();
}

void MainLoop::runFor(std::chrono::milliseconds duration)
{
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;)
  {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      break;
    // Each pass waits at most the time left, rounded up to whole milliseconds, so the loop may end
    // up to 1 ms past the deadline.
    runOnce(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
  }
}

bool MainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done())
  {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      return done();
    // Caps each wait at 5 ms so done is checked again soon even when nothing wakes poll; on
    // timeout the final value of done() is returned.
    runOnce(std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), std::chrono::milliseconds(5)));
  }
  return true;
}

} // namespace khost
