// The host's main-thread services as the plug-in and its editor use them: the idle timer,
// further timers for the editor (timer-support, else request_callback), and descriptor
// watching for the editor's window-system connection (posix-fd-support).

#include <algorithm>

#include "ClapTimer.h"
#include "IPlugCLAP.h"

namespace iplug
{

namespace
{
/** A timer-support timer when the host has the interface and accepts, else the callback path. */
std::unique_ptr<Timer> MakeHostDrivenTimer(const ClapHostProxy& host, ClapTimerRegistry& registry,
                                           Timer::ITimerFunction func, int intervalMs)
{
  if (!func || intervalMs < 1)
    return nullptr;
  if (host.CanUseTimerSupport())
  {
    auto timer = std::make_unique<ClapHostTimer>(host, registry, func, intervalMs);
    if (timer->Start())
      return timer;
  }
  return std::make_unique<ClapCallbackTimer>(host, registry, std::move(func), intervalMs);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Timers

std::unique_ptr<Timer> IPlugCLAP::CreatePlatformTimer(Timer::ITimerFunction func, int intervalMs)
{
  // Every tick also runs queued main-thread work: some hosts never call on_main_thread.
  Timer::ITimerFunction tick = [this, func = std::move(func)](Timer& timer) {
    runCallbacksOnMainThread();
    func(timer);
  };
  return MakeHostDrivenTimer(mHostProxy, mTimers, std::move(tick), intervalMs);
}

std::unique_ptr<Timer> IPlugCLAP::CreateEditorTimer(Timer::ITimerFunction func, int intervalMs)
{
  return MakeHostDrivenTimer(mHostProxy, mTimers, std::move(func), intervalMs);
}

void IPlugCLAP::onTimer(clap_id timerId) { mTimers.FireHostTimer(timerId); }

void IPlugCLAP::onMainThread() { mTimers.RunDue(); }

// ---------------------------------------------------------------------------------------
// Descriptors

bool IPlugCLAP::WatchEditorFd(int fd, std::function<void()> onReadable)
{
  if (fd < 0 || !onReadable || !mHostProxy.CanUsePosixFdSupport())
    return false;
  // Watching the same descriptor again only replaces the function.
  auto it = std::find_if(mEditorFds.begin(), mEditorFds.end(), [fd](const EditorFdWatch& w) { return w.fd == fd; });
  if (it != mEditorFds.end())
  {
    it->onReadable = std::make_shared<std::function<void()>>(std::move(onReadable));
    return true;
  }
  if (!mHostProxy.PosixFdRegister(fd, CLAP_POSIX_FD_READ))
    return false;
  mEditorFds.push_back({fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
  return true;
}

void IPlugCLAP::UnwatchEditorFd(int fd)
{
  auto it = std::find_if(mEditorFds.begin(), mEditorFds.end(), [fd](const EditorFdWatch& w) { return w.fd == fd; });
  if (it == mEditorFds.end())
    return;
  mEditorFds.erase(it);
  mHostProxy.PosixFdUnregister(fd);
}

void IPlugCLAP::UnwatchAllEditorFds()
{
  while (!mEditorFds.empty())
    UnwatchEditorFd(mEditorFds.back().fd);
}

void IPlugCLAP::onFd(int fd, clap_posix_fd_flags_t /*flags*/)
{
  // An error condition is handed on as well: reading is how the editor finds out.
  auto it = std::find_if(mEditorFds.begin(), mEditorFds.end(), [fd](const EditorFdWatch& w) { return w.fd == fd; });
  if (it == mEditorFds.end())
    return;
  // The function may unwatch its own descriptor (the editor closing): keep it alive.
  const std::shared_ptr<std::function<void()>> onReadable = it->onReadable;
  (*onReadable)();
}

} // namespace iplug
