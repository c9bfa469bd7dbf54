/*
 * A recording CLAP host: a clap_host_t plus host-side extension tables whose C callbacks, gathered
 * in HostCallbacks, find the Host through host_data and record into calls_ under mutex_. Test code
 * sets the answers through setters that take the same mutex: timer, fd and resize results, track
 * info, and which extensions are offered. It reads calls_ back as a copy. Main-thread work is
 * driven by the caller. requestCallback sets a flag and signals an eventfd, and
 * RunMainThreadCallbacks, FireTimers and PumpFor consume that signal or walk the timers, calling
 * the plug-in's on_main_thread and on_timer without holding the lock.
 */
#include "khost/Host.h"

#include "Guarded.h"

#include <algorithm>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

namespace khost
{

using detail::Guarded;
using detail::Text;

namespace
{

// The enum value is used directly as an index into enabled_.
constexpr size_t Index(HostExtension ext)
{
  return static_cast<size_t>(ext);
}

std::chrono::milliseconds TimerPeriod(uint32_t periodMs)
{
  // A zero period counts as 1 ms, so every re-arm moves the due time forward.
  return std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
}

clap_track_info_t DefaultTrackInfo()
{
  // info starts zeroed and strncpy copies at most size - 1 bytes, so the name always stays
  // terminated.
  clap_track_info_t info{};
  info.flags = CLAP_TRACK_INFO_HAS_TRACK_NAME | CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;
  std::strncpy(info.name, "Track 1", sizeof(info.name) - 1);
  info.audio_channel_count = 2;
  info.audio_port_type = CLAP_PORT_STEREO;
  return info;
}

} // namespace

// The C entry points of the host and its interfaces. Each records under the host's
// mutex and never lets an exception out.
struct HostCallbacks
{
  template <class F>
  static void Record(const clap_host_t* host, F&& record)
  {
    // The lookup, the lock and the record step all run inside Guarded. If a step throws, for
    // example a push_back running out of memory, the lock is released by unwinding and the call
    // returns as if it had recorded.
    Guarded(
        [&]
        {
          Host& self = Host::from(host);
          std::lock_guard lock(self.mutex_);
          record(self);
        });
  }

  static void requestRestart(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.requestRestart; });
  }
  static void requestProcess(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.requestProcess; });
  }
  static void requestCallback(const clap_host_t* h)
  {
    // The flag and the eventfd write come before recording and outside the lock. The non-blocking
    // write's result is ignored, and a failed write still leaves the flag set.
    Host& self = Host::from(h);
    self.callbackRequested_.store(true);
    if (self.wakeFd_ >= 0)
    {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(self.wakeFd_, &one, sizeof(one));
    }
    Record(h, [](Host& s) { ++s.calls_.requestCallback; });
  }

  static void log(const clap_host_t* h, clap_log_severity severity, const char* msg)
  {
    // A null message is stored as "(null)".
    Record(h, [&](Host& s) { s.calls_.logs.push_back({severity, msg ? msg : "(null)"}); });
  }

  static bool isMainThread(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.isMainThread; });
    // The answer comes after the call is recorded and depends only on the configured thread ids.
    return Host::from(h).isMainThread();
  }
  static bool isAudioThread(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.isAudioThread; });
    return Host::from(h).isAudioThread();
  }

  static void paramsRescan(const clap_host_t* h, clap_param_rescan_flags flags)
  {
    Record(h, [&](Host& s) { s.calls_.paramsRescans.push_back(flags); });
  }
  static void paramsClear(const clap_host_t* h, clap_id id, clap_param_clear_flags flags)
  {
    Record(h, [&](Host& s) { s.calls_.paramsClears.push_back({id, flags}); });
  }
  static void paramsRequestFlush(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.paramsRequestFlush; });
  }

  static void latencyChanged(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.latencyChanged; });
  }
  static void tailChanged(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.tailChanged; });
  }
  static void stateMarkDirty(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.stateMarkDirty; });
  }

  static void presetLoadOnError(const clap_host_t* h, uint32_t kind, const char* location,
                                const char* loadKey, int32_t osError, const char* msg)
  {
    Record(h,
           [&](Host& s) {
             s.calls_.presetLoadErrors.push_back({kind, Text(location), Text(loadKey), osError, Text(msg)});
           });
  }
  static void presetLoadLoaded(const clap_host_t* h, uint32_t kind, const char* location, const char* loadKey)
  {
    Record(h, [&](Host& s) { s.calls_.presetLoaded.push_back({kind, Text(location), Text(loadKey)}); });
  }

  static bool trackInfoGet(const clap_host_t* h, clap_track_info_t* info)
  {
    bool answered = false;
    Record(h,
           [&](Host& s)
           {
             ++s.calls_.trackInfoGets;
             // The info is written only when a record is set, so setTrackInfo(nullopt) makes every
             // get return false while still counting calls.
             if (info && s.trackInfoRecord_)
             {
               *info = *s.trackInfoRecord_;
               answered = true;
             }
           });
    return answered;
  }

  static bool registerTimer(const clap_host_t* h, uint32_t periodMs, clap_id* timerId)
  {
    bool accepted = false;
    Record(h,
           [&](Host& s)
           {
             clap_id id = CLAP_INVALID_ID;
             // Registration succeeds only when allowed and timerId is non-null. Ids come from
             // nextTimerId_ in rising order, a refusal writes CLAP_INVALID_ID when timerId is
             // given, and every attempt is logged with its period, id and outcome.
             accepted = s.timerResult_ && timerId;
             if (accepted)
             {
               id = s.nextTimerId_++;
               // The first due time is one period after registration.
               s.timers_[id] = {periodMs, std::chrono::steady_clock::now() + TimerPeriod(periodMs)};
             }
             if (timerId)
               *timerId = id;
             s.calls_.timerRegistrations.push_back({periodMs, id, accepted});
           });
    return accepted;
  }
  static bool unregisterTimer(const clap_host_t* h, clap_id timerId)
  {
    bool known = false;
    Record(h,
           [&](Host& s)
           {
             s.calls_.timerUnregistrations.push_back(timerId);
             // Unknown ids return false but are still logged.
             known = s.timers_.erase(timerId) > 0;
           });
    return known;
  }

  static bool registerFd(const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
  {
    bool accepted = false;
    Record(h,
           [&](Host& s)
           {
             s.calls_.fdCalls.push_back({FdCallKind::Register, fd, flags});
             // A duplicate fd is refused even when registrations are allowed, and its earlier
             // flags are kept.
             accepted = s.fdResult_ && !s.fds_.contains(fd);
             if (accepted)
               s.fds_[fd] = flags;
           });
    return accepted;
  }
  static bool modifyFd(const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
  {
    bool known = false;
    Record(h,
           [&](Host& s)
           {
             s.calls_.fdCalls.push_back({FdCallKind::Modify, fd, flags});
             auto it = s.fds_.find(fd);
             known = it != s.fds_.end();
             // Only a registered fd can be modified. Unknown ones are logged and rejected.
             if (known)
               it->second = flags;
           });
    return known;
  }
  static bool unregisterFd(const clap_host_t* h, int fd)
  {
    bool known = false;
    Record(h,
           [&](Host& s)
           {
             s.calls_.fdCalls.push_back({FdCallKind::Unregister, fd, 0});
             known = s.fds_.erase(fd) > 0;
           });
    return known;
  }

  static void guiResizeHintsChanged(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.guiResizeHintsChanged; });
  }
  static bool guiRequestResize(const clap_host_t* h, uint32_t width, uint32_t height)
  {
    bool result = false;
    // The handler is copied out as a shared_ptr under the lock, so a concurrent
    // setRequestResizeHandler cannot destroy it mid-call. When present, its answer replaces
    // resizeResult_.
    std::shared_ptr<Host::ResizeHandler> handler;
    Record(h,
           [&](Host& s)
           {
             s.calls_.guiResizeRequests.push_back({width, height});
             result = s.resizeResult_;
             handler = s.resizeHandler_;
           });
    // The handler calls back into the plug-in: never under the host's lock.
    if (handler && *handler)
      result = Guarded(false, [&] { return (*handler)(width, height); });
    // A throwing handler counts as a refusal.
    return result;
  }
  static bool guiRequestShow(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.guiRequestShow; });
    // Show and hide requests are logged and always refused.
    return false;
  }
  static bool guiRequestHide(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.guiRequestHide; });
    return false;
  }
  static void guiClosed(const clap_host_t* h, bool wasDestroyed)
  {
    Record(h, [&](Host& s) { s.calls_.guiClosed.push_back(wasDestroyed); });
  }

  static bool audioPortsIsRescanFlagSupported(const clap_host_t* h, uint32_t flag)
  {
    bool supported = false;
    Record(h,
           [&](Host& s)
           {
             s.calls_.audioPortsFlagQueries.push_back(flag);
             // The same configured answer goes to every flag.
             supported = s.rescanFlagSupported_;
           });
    return supported;
  }
  static void audioPortsRescan(const clap_host_t* h, uint32_t flags)
  {
    Record(h, [&](Host& s) { s.calls_.audioPortsRescans.push_back(flags); });
  }
  static void audioPortsConfigRescan(const clap_host_t* h)
  {
    Record(h, [](Host& s) { ++s.calls_.audioPortsConfigRescans; });
  }
};

// The constructing thread is the main thread until setMainThread changes it, and every extension
// starts offered.
Host::Host() : mainThread_(std::this_thread::get_id()), trackInfoRecord_(DefaultTrackInfo())
{
  for (auto& on : enabled_)
    on.store(true);

  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.get_extension = &Host::getExtension;
  host_.request_restart = &HostCallbacks::requestRestart;
  host_.request_process = &HostCallbacks::requestProcess;
  host_.request_callback = &HostCallbacks::requestCallback;
  // Each setter points host_'s string field into a member string the host owns.
  setName("Kestrel test host");
  setVendor("Fenmoor Audio");
  setUrl("");
  setVersion("1.0.0");

  log_ = {&HostCallbacks::log};
  threadCheck_ = {&HostCallbacks::isMainThread, &HostCallbacks::isAudioThread};
  params_ = {&HostCallbacks::paramsRescan, &HostCallbacks::paramsClear, &HostCallbacks::paramsRequestFlush};
  latency_ = {&HostCallbacks::latencyChanged};
  state_ = {&HostCallbacks::stateMarkDirty};
  presetLoad_ = {&HostCallbacks::presetLoadOnError, &HostCallbacks::presetLoadLoaded};
  trackInfo_ = {&HostCallbacks::trackInfoGet};
  timerSupport_ = {&HostCallbacks::registerTimer, &HostCallbacks::unregisterTimer};
  posixFd_ = {&HostCallbacks::registerFd, &HostCallbacks::modifyFd, &HostCallbacks::unregisterFd};
  gui_ = {&HostCallbacks::guiResizeHintsChanged, &HostCallbacks::guiRequestResize,
          &HostCallbacks::guiRequestShow, &HostCallbacks::guiRequestHide, &HostCallbacks::guiClosed};
  audioPorts_ = {&HostCallbacks::audioPortsIsRescanFlagSupported, &HostCallbacks::audioPortsRescan};
  audioPortsConfig_ = {&HostCallbacks::audioPortsConfigRescan};
  tail_ = {&HostCallbacks::tailChanged};
  // If eventfd fails, wakeFd_ is negative. Both ends check for that, so callback requests still
  // work through the flag alone.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Host::~Host()
{
  if (wakeFd_ >= 0)
    ::close(wakeFd_);
}

Host& Host::from(const clap_host_t* host)
{
  // host must be non-null with host_data pointing at a Host.
  return *static_cast<Host*>(host->host_data);
}

namespace
{

void SetText(std::optional<std::string>& store, const char*& field, const char* text)
{
  store = Text(text);
  // field points into store's string until the next call of the same setter. A null text keeps the
  // field null, distinct from "".
  field = store ? store->c_str() : nullptr;
}

} // namespace

void Host::setName(const char* name)
{
  SetText(name_, host_.name, name);
}
void Host::setVendor(const char* vendor)
{
  SetText(vendor_, host_.vendor, vendor);
}
void Host::setUrl(const char* url)
{
  SetText(url_, host_.url, url);
}
void Host::setVersion(const char* version)
{
  SetText(version_, host_.version, version);
}

void Host::enable(HostExtension ext, bool on)
{
  // Affects only later get_extension calls. Tables already handed out are members and keep
  // working.
  enabled_[Index(ext)].store(on);
}

void Host::disableAll()
{
  for (auto& on : enabled_)
    on.store(false);
}

bool Host::enabled(HostExtension ext) const
{
  return enabled_[Index(ext)].load();
}

const void* Host::getExtension(const clap_host_t* host, const char* id)
{
  return Guarded<const void*>(nullptr,
                              [&]() -> const void*
                              {
                                Host& self = from(host);
                                {
                                  std::lock_guard lock(self.mutex_);
                                  // Every query is logged, null and withheld ids included. The
                                  // lock is dropped before the lookup, which reads only atomics
                                  // and members set at construction.
                                  self.calls_.queriedExtensions.push_back(id ? id : "(null)");
                                }
                                return id ? self.extension(id) : nullptr;
                              });
}

const void* Host::extension(const char* id)
{
  // id is compared by content, not by pointer.
  const std::string_view want(id);
  auto offer = [&](HostExtension ext, const void* table) -> const void*
  {
    return enabled(ext) ? table : nullptr;
  };

  if (want == CLAP_EXT_LOG)
    return offer(HostExtension::Log, &log_);
  if (want == CLAP_EXT_THREAD_CHECK)
    return offer(HostExtension::ThreadCheck, &threadCheck_);
  if (want == CLAP_EXT_PARAMS)
    return offer(HostExtension::Params, &params_);
  if (want == CLAP_EXT_LATENCY)
    return offer(HostExtension::Latency, &latency_);
  if (want == CLAP_EXT_STATE)
    return offer(HostExtension::State, &state_);
  // Both preset-load ids lead to the same table.
  if (want == CLAP_EXT_PRESET_LOAD || want == CLAP_EXT_PRESET_LOAD_COMPAT)
    return offer(HostExtension::PresetLoad, &presetLoad_);
  // trackInfoIds_ picks which id answers: DraftOnly hides the stable id, StableOnly hides the
  // compat id, and any other setting offers both.
  if (want == CLAP_EXT_TRACK_INFO && trackInfoIds_ != TrackInfoIds::DraftOnly)
    return offer(HostExtension::TrackInfo, &trackInfo_);
  if (want == CLAP_EXT_TRACK_INFO_COMPAT && trackInfoIds_ != TrackInfoIds::StableOnly)
    return offer(HostExtension::TrackInfo, &trackInfo_);
  if (want == CLAP_EXT_TIMER_SUPPORT)
    return offer(HostExtension::TimerSupport, &timerSupport_);
  if (want == CLAP_EXT_POSIX_FD_SUPPORT)
    return offer(HostExtension::PosixFdSupport, &posixFd_);
  if (want == CLAP_EXT_GUI)
    return offer(HostExtension::Gui, &gui_);
  if (want == CLAP_EXT_AUDIO_PORTS)
    return offer(HostExtension::AudioPorts, &audioPorts_);
  if (want == CLAP_EXT_AUDIO_PORTS_CONFIG)
    return offer(HostExtension::AudioPortsConfig, &audioPortsConfig_);
  if (want == CLAP_EXT_TAIL)
    return offer(HostExtension::Tail, &tail_);
  // Ids not listed here are never offered.
  return nullptr;
}

void Host::setMainThread(std::thread::id id)
{
  std::lock_guard lock(mutex_);
  mainThread_ = id;
}

void Host::setAudioThread(std::optional<std::thread::id> id)
{
  std::lock_guard lock(mutex_);
  audioThread_ = id;
}

bool Host::isMainThread() const
{
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

bool Host::isAudioThread() const
{
  std::lock_guard lock(mutex_);
  const auto self = std::this_thread::get_id();
  // Without an explicit audio thread, any thread other than the main one counts as the audio
  // thread.
  return audioThread_ ? self == *audioThread_ : self != mainThread_;
}

void Host::setTrackInfo(std::optional<clap_track_info_t> info)
{
  std::lock_guard lock(mutex_);
  trackInfoRecord_ = info;
}

void Host::setFirstTimerId(clap_id id)
{
  std::lock_guard lock(mutex_);
  nextTimerId_ = id;
}

void Host::setTimerRegistrationResult(bool accept)
{
  std::lock_guard lock(mutex_);
  timerResult_ = accept;
}

void Host::setFdRegistrationResult(bool accept)
{
  std::lock_guard lock(mutex_);
  fdResult_ = accept;
}

void Host::setRequestResizeResult(bool accept)
{
  std::lock_guard lock(mutex_);
  resizeResult_ = accept;
}

void Host::setRequestResizeHandler(ResizeHandler handler)
{
  std::lock_guard lock(mutex_);
  // An empty handler is stored as null, so guiRequestResize falls back to resizeResult_.
  resizeHandler_ = handler ? std::make_shared<ResizeHandler>(std::move(handler)) : nullptr;
}

void Host::setRescanFlagSupported(bool supported)
{
  std::lock_guard lock(mutex_);
  rescanFlagSupported_ = supported;
}

HostCalls Host::calls() const
{
  std::lock_guard lock(mutex_);
  // Returns a snapshot. Later calls do not show up in it.
  return calls_;
}

void Host::clearCalls()
{
  std::lock_guard lock(mutex_);
  calls_ = HostCalls{};
}

size_t Host::logCount(int32_t severity, std::string_view message) const
{
  std::lock_guard lock(mutex_);
  // Counts entries matching both severity and the exact message text.
  return std::count_if(calls_.logs.begin(), calls_.logs.end(),
                       [&](const LogEntry& e) { return e.severity == severity && e.message == message; });
}

std::map<clap_id, uint32_t> Host::timers() const
{
  std::lock_guard lock(mutex_);
  std::map<clap_id, uint32_t> out;
  for (const auto& [id, timer] : timers_)
    out[id] = timer.periodMs;
  return out;
}

std::map<int, uint32_t> Host::fds() const
{
  std::lock_guard lock(mutex_);
  return fds_;
}

bool Host::TakeCallbackRequest()
{
  if (wakeFd_ >= 0)
  {
    uint64_t count = 0;
    // Reading drains the eventfd counter so it stays quiet until the next request. Non-blocking,
    // so it returns at once when nothing is pending.
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof(count));
  }
  // exchange clears the flag, so several requests before one take yield a single callback.
  return callbackRequested_.exchange(false);
}

bool Host::RunMainThreadCallbacks(const clap_plugin_t* plugin)
{
  if (!TakeCallbackRequest())
    return false;
  // The request is consumed and true returned even when the plug-in has no on_main_thread.
  if (plugin && plugin->on_main_thread)
    plugin->on_main_thread(plugin);
  return true;
}

namespace
{

const clap_plugin_timer_support_t* TimerSupportOf(const clap_plugin_t* plugin)
{
  if (!plugin || !plugin->get_extension)
    return nullptr;
  auto ext =
      static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
  // Null unless the plug-in offers timer support with an on_timer callback.
  return ext && ext->on_timer ? ext : nullptr;
}

} // namespace

// Fires every registered timer once, whatever its due time, and leaves due times alone.
size_t Host::FireTimers(const clap_plugin_t* plugin)
{
  const auto* timerSupport = TimerSupportOf(plugin);
  if (!timerSupport)
    return 0;

  std::vector<clap_id> ids;
  // The ids are copied first because on_timer may register or unregister timers, and no lock is
  // held during callbacks.
  for (const auto& [id, period] : timers())
    ids.push_back(id);

  size_t fired = 0;
  for (clap_id id : ids)
  {
    // An earlier on_timer may have unregistered this one.
    if (!timers().contains(id))
      continue;
    timerSupport->on_timer(plugin, id);
    ++fired;
  }
  return fired;
}

std::vector<clap_id> Host::TakeDueTimers(std::chrono::steady_clock::time_point now,
                                         std::chrono::steady_clock::time_point& wake)
{
  std::vector<clap_id> due;
  std::lock_guard lock(mutex_);
  for (auto& [id, timer] : timers_)
  {
    if (timer.due <= now)
    {
      due.push_back(id);
      timer.due += TimerPeriod(timer.periodMs);
      // Example: period 10, due 100, now 135. The due time becomes 110, still ≤ 135, so it jumps
      // to 145 and the missed ticks are not fired.
      if (timer.due <= now) // fell behind: skip the missed ticks
        timer.due = now + TimerPeriod(timer.periodMs);
    }
    // wake ends at the earliest due time among all timers, but never later than the value passed
    // in.
    wake = std::min(wake, timer.due);
  }
  return due;
}

bool Host::hasTimer(clap_id id) const
{
  std::lock_guard lock(mutex_);
  return timers_.contains(id);
}

size_t Host::PumpFor(const clap_plugin_t* plugin, std::chrono::milliseconds duration)
{
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + duration;
  const auto* timerSupport = TimerSupportOf(plugin);
  size_t fired = 0;

  for (;;)
  {
    const auto now = Clock::now();
    // The sleep lasts at most 1 ms, so a callback request is served within about a millisecond
    // even with no timer due.
    auto wake = std::min(deadline, now + std::chrono::milliseconds(1));
    const std::vector<clap_id> due = TakeDueTimers(now, wake);

    // Without timer support, due times still advance but nothing is fired.
    if (timerSupport)
    {
      for (clap_id id : due)
      {
        if (!hasTimer(id))
          continue;
        timerSupport->on_timer(plugin, id);
        ++fired;
      }
    }
    // After the timers, so that a callback a tick asked for runs in the same round.
    RunMainThreadCallbacks(plugin);

    // The check comes after a full round, so even a zero duration runs one round of timers and
    // callbacks.
    if (now >= deadline)
      break;
    // Sleeps until the earliest of deadline, next due timer and the 1 ms cap.
    std::this_thread::sleep_until(wake);
  }
  return fired;
}

} // namespace khost
