#pragma once

// The host side handed to plug-ins: a clap_host_t with a configurable set of host
// extensions, each of which records what the plug-in asks of it.
//
// Every host interface is a plain table owned by the Host; a test may null single
// entries of it (e.g. paramsInterface().clear = nullptr) to play a host whose
// interface is only partly implemented. Configure before the plug-in's init: the
// plug-in looks its host interfaces up once.
//
// Recording is thread-safe: the plug-in may call back from any thread. calls()
// returns a snapshot of everything recorded so far.

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace khost
{

enum class HostExtension
{
  Log,
  ThreadCheck,
  Params,
  Latency,
  State,
  PresetLoad,
  TrackInfo,
  TimerSupport,
  PosixFdSupport,
  Gui,
  AudioPorts,
  AudioPortsConfig,
  Tail,
};
inline constexpr size_t kHostExtensionCount = 13;
static_assert(static_cast<size_t>(HostExtension::Tail) + 1 == kHostExtensionCount);

// Which ids the track-info interface answers to.
enum class TrackInfoIds
{
  Both,
  StableOnly,
  DraftOnly
};

struct LogEntry
{
  int32_t severity;
  std::string message;
};

struct ParamsClear
{
  clap_id paramId;
  uint32_t flags;
};

// A null C string is kept as std::nullopt, so tests can tell it from "".
struct PresetLoadError
{
  uint32_t locationKind;
  std::optional<std::string> location;
  std::optional<std::string> loadKey;
  int32_t osError;
  std::optional<std::string> message;
};

struct PresetLoaded
{
  uint32_t locationKind;
  std::optional<std::string> location;
  std::optional<std::string> loadKey;
};

struct ResizeRequest
{
  uint32_t width;
  uint32_t height;
};

struct TimerRegistration
{
  uint32_t periodMs;
  clap_id id; // CLAP_INVALID_ID when refused
  bool accepted;
};

enum class FdCallKind
{
  Register,
  Modify,
  Unregister
};

struct FdCall
{
  FdCallKind kind;
  int fd;
  uint32_t flags; // 0 for Unregister
};

// Everything the plug-in called on the host, in call order per kind.
struct HostCalls
{
  std::vector<std::string> queriedExtensions; // every get_extension id, answered or not

  uint32_t requestRestart = 0;
  uint32_t requestProcess = 0;
  uint32_t requestCallback = 0;

  std::vector<LogEntry> logs;

  uint32_t isMainThread = 0;
  uint32_t isAudioThread = 0;

  std::vector<uint32_t> paramsRescans;
  std::vector<ParamsClear> paramsClears;
  uint32_t paramsRequestFlush = 0;

  uint32_t latencyChanged = 0;
  uint32_t tailChanged = 0;
  uint32_t stateMarkDirty = 0;

  std::vector<PresetLoadError> presetLoadErrors;
  std::vector<PresetLoaded> presetLoaded;

  uint32_t trackInfoGets = 0;

  std::vector<TimerRegistration> timerRegistrations;
  std::vector<clap_id> timerUnregistrations;

  std::vector<FdCall> fdCalls;

  uint32_t guiResizeHintsChanged = 0;
  std::vector<ResizeRequest> guiResizeRequests;
  uint32_t guiRequestShow = 0;
  uint32_t guiRequestHide = 0;
  std::vector<bool> guiClosed;

  std::vector<uint32_t> audioPortsRescans;
  std::vector<uint32_t> audioPortsFlagQueries;
  uint32_t audioPortsConfigRescans = 0;
};

class Host
{
public:
  // The constructing thread becomes the main thread.
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const clap_host_t* clapHost() const { return &host_; }

  // Identity. A null pointer makes the field null.
  void setName(const char* name);
  void setVendor(const char* vendor);
  void setUrl(const char* url);
  void setVersion(const char* version);
  void setClapVersion(clap_version_t version) { host_.clap_version = version; }

  // Which interfaces get_extension answers; all are enabled at construction.
  void enable(HostExtension ext, bool on = true);
  void disable(HostExtension ext) { enable(ext, false); }
  void disableAll();
  bool enabled(HostExtension ext) const;
  void setTrackInfoIds(TrackInfoIds ids) { trackInfoIds_ = ids; }

  // The interface tables get_extension hands out; null entries for misbehaviour tests.
  clap_host_log_t& logInterface() { return log_; }
  clap_host_thread_check_t& threadCheckInterface() { return threadCheck_; }
  clap_host_params_t& paramsInterface() { return params_; }
  clap_host_latency_t& latencyInterface() { return latency_; }
  clap_host_state_t& stateInterface() { return state_; }
  clap_host_preset_load_t& presetLoadInterface() { return presetLoad_; }
  clap_host_track_info_t& trackInfoInterface() { return trackInfo_; }
  clap_host_timer_support_t& timerSupportInterface() { return timerSupport_; }
  clap_host_posix_fd_support_t& posixFdSupportInterface() { return posixFd_; }
  clap_host_gui_t& guiInterface() { return gui_; }
  clap_host_audio_ports_t& audioPortsInterface() { return audioPorts_; }
  clap_host_audio_ports_config_t& audioPortsConfigInterface() { return audioPortsConfig_; }
  clap_host_tail_t& tailInterface() { return tail_; }

  // Thread check. Without an explicit audio thread, every non-main thread is one.
  void setMainThread(std::thread::id id);
  void setAudioThread(std::optional<std::thread::id> id);
  bool isMainThread() const;
  bool isAudioThread() const;

  // Answers of the host's interfaces.
  // Track info handed out by get; std::nullopt makes get return false.
  // Default: a stereo track named "Track 1".
  void setTrackInfo(std::optional<clap_track_info_t> info);
  void setFirstTimerId(clap_id id); // ids count up from here; 0 by default
  void setTimerRegistrationResult(bool accept);
  void setFdRegistrationResult(bool accept);
  void setRequestResizeResult(bool accept);
  // Runs inside the plug-in's request_resize (after it is recorded, outside the host's
  // lock), so a test can resize its window and answer with set_size as a real host does;
  // its result is request_resize's answer. An empty handler restores the fixed result.
  using ResizeHandler = std::function<bool(uint32_t width, uint32_t height)>;
  void setRequestResizeHandler(ResizeHandler handler);
  void setRescanFlagSupported(bool supported);

  HostCalls calls() const;
  void clearCalls();
  // Messages logged with this severity and exactly this text.
  size_t logCount(int32_t severity, std::string_view message) const;

  // Registered timers (id -> period in ms) and file descriptors (fd -> flags).
  std::map<clap_id, uint32_t> timers() const;
  std::map<int, uint32_t> fds() const;

  // Main-thread pumping; the caller must be the main thread. MainLoop (khost/MainLoop.h)
  // serves several hosts at once and also watches the registered descriptors.
  // True once (and clears it) when request_callback came since the last call.
  bool TakeCallbackRequest();
  // Becomes readable when request_callback comes (an eventfd; -1 if none could be made),
  // so a main loop can sleep in poll and still serve callbacks at once.
  int wakeFd() const { return wakeFd_; }
  // The ids of the timers due at now, each moved on by its period; wake becomes the
  // earlier of itself and the next due time.
  std::vector<clap_id> TakeDueTimers(std::chrono::steady_clock::time_point now,
                                     std::chrono::steady_clock::time_point& wake);
  bool hasTimer(clap_id id) const;
  // Calls on_main_thread when request_callback came since the last call; true if it did.
  bool RunMainThreadCallbacks(const clap_plugin_t* plugin);
  // Calls the plug-in's on_timer once for each registered timer; returns the number of calls.
  size_t FireTimers(const clap_plugin_t* plugin);
  // Fires timers at their periods and serves request_callback until the time is up;
  // returns the number of on_timer calls.
  size_t PumpFor(const clap_plugin_t* plugin, std::chrono::milliseconds duration);

private:
  static Host& from(const clap_host_t* host);
  static const void* getExtension(const clap_host_t* host, const char* id);
  const void* extension(const char* id);

  struct Timer
  {
    uint32_t periodMs;
    std::chrono::steady_clock::time_point due;
  };

  clap_host_t host_{};
  std::optional<std::string> name_, vendor_, url_, version_;

  std::array<std::atomic<bool>, kHostExtensionCount> enabled_;
  TrackInfoIds trackInfoIds_ = TrackInfoIds::Both;

  clap_host_log_t log_{};
  clap_host_thread_check_t threadCheck_{};
  clap_host_params_t params_{};
  clap_host_latency_t latency_{};
  clap_host_state_t state_{};
  clap_host_preset_load_t presetLoad_{};
  clap_host_track_info_t trackInfo_{};
  clap_host_timer_support_t timerSupport_{};
  clap_host_posix_fd_support_t posixFd_{};
  clap_host_gui_t gui_{};
  clap_host_audio_ports_t audioPorts_{};
  clap_host_audio_ports_config_t audioPortsConfig_{};
  clap_host_tail_t tail_{};

  std::atomic<bool> callbackRequested_{false};
  int wakeFd_ = -1;

  mutable std::mutex mutex_; // guards everything below
  HostCalls calls_;
  std::thread::id mainThread_;
  std::optional<std::thread::id> audioThread_;
  std::optional<clap_track_info_t> trackInfoRecord_;
  clap_id nextTimerId_ = 0;
  bool timerResult_ = true;
  bool fdResult_ = true;
  bool resizeResult_ = true;
  std::shared_ptr<ResizeHandler> resizeHandler_;
  bool rescanFlagSupported_ = true;
  std::map<clap_id, Timer> timers_;
  std::map<int, uint32_t> fds_;

  friend struct HostCallbacks;
};

} // namespace khost
