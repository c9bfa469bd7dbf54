#pragma once
// The plug-in's view of its CLAP host: the host record and the host interfaces it offers.

#include <clap/clap.h>

namespace iplug
{

/**
 * Looks up the host's interfaces once, during init, and keeps the pointers. An interface
 * with a missing entry that the adapter needs is reported as "... is partially
 * implemented" and treated as absent.
 */
class ClapHostProxy
{
public:
  explicit ClapHostProxy(const clap_host_t* host) : mHost(host) {}

  ClapHostProxy(const ClapHostProxy&) = delete;
  ClapHostProxy& operator=(const ClapHostProxy&) = delete;

  /** Asks the host for every interface the adapter knows of. Main thread, during init. */
  void Init();

  const clap_host_t* Host() const { return mHost; }

  /** To the host's log when it has one; otherwise to stderr (errors, host misbehaving) or clog. */
  void Log(clap_log_severity severity, const char* msg) const;

  // Usability of the interfaces the adapter calls.
  bool CanUseHostLog() const { return mLog && mLog->log; }
  bool CanUseThreadCheck() const { return mThreadCheck && mThreadCheck->is_main_thread && mThreadCheck->is_audio_thread; }
  bool CanUseParams() const { return mParams != nullptr; }
  bool CanUseLatency() const { return mLatency != nullptr; }
  bool CanUseTail() const { return mTail != nullptr; }
  bool CanUsePresetLoad() const { return mPresetLoad != nullptr; }
  bool CanUseTrackInfo() const { return mTrackInfo != nullptr; }
  bool CanUseTimerSupport() const { return mTimerSupport && mTimerSupport->register_timer && mTimerSupport->unregister_timer; }
  bool CanUseGui() const { return mGui != nullptr; }
  bool CanUsePosixFdSupport() const
  {
    return mPosixFdSupport && mPosixFdSupport->register_fd && mPosixFdSupport->unregister_fd;
  }

  /** True only when the host can tell and says the caller is its main thread. */
  bool IsMainThread() const;

  // The host's own entries; each is a no-op when the host leaves it null.
  void RequestRestart() const;
  void RequestCallback() const;

  void ParamsRescan(clap_param_rescan_flags flags) const;
  void ParamsRequestFlush() const;
  void LatencyChanged() const;
  void TailChanged() const;
  bool TrackInfoGet(clap_track_info_t* info) const;
  void PresetLoadOnError(uint32_t kind, const char* location, const char* loadKey, int32_t osError, const char* msg) const;
  void PresetLoadLoaded(uint32_t kind, const char* location, const char* loadKey) const;
  bool GuiRequestResize(uint32_t width, uint32_t height) const;
  bool TimerRegister(uint32_t periodMs, clap_id* timerId) const;
  bool TimerUnregister(clap_id timerId) const;
  bool PosixFdRegister(int fd, clap_posix_fd_flags_t flags) const;
  bool PosixFdUnregister(int fd) const;

private:
  template <typename T>
  const T* GetExtension(const char* id) const;
  template <typename T>
  const T* GetExtension(const char* id, const char* compatId) const;

  const clap_host_t* const mHost;

  const clap_host_log_t* mLog = nullptr;
  const clap_host_thread_check_t* mThreadCheck = nullptr;
  const void* mThreadPool = nullptr;
  const clap_host_audio_ports_t* mAudioPorts = nullptr;
  const clap_host_audio_ports_config_t* mAudioPortsConfig = nullptr;
  const clap_host_note_ports_t* mNotePorts = nullptr;
  const clap_host_timer_support_t* mTimerSupport = nullptr;
  const clap_host_posix_fd_support_t* mPosixFdSupport = nullptr;
  const void* mResourceDirectory = nullptr;
  const clap_host_latency_t* mLatency = nullptr;
  const clap_host_gui_t* mGui = nullptr;
  const void* mParamHovered = nullptr;
  const clap_host_params_t* mParams = nullptr;
  const void* mParamsOrigin = nullptr;
  const clap_host_track_info_t* mTrackInfo = nullptr;
  const clap_host_state_t* mState = nullptr;
  const void* mNoteName = nullptr;
  const void* mRemoteControls = nullptr;
  const void* mVoiceInfo = nullptr;
  const void* mContextMenu = nullptr;
  const clap_host_preset_load_t* mPresetLoad = nullptr;
  const void* mUndo = nullptr;
  const void* mScratchMemory = nullptr;
  const void* mMiniCurveDisplay = nullptr;
  const void* mWebview = nullptr;
  const void* mFlushEvents = nullptr;
  const void* mBackgroundProgress = nullptr;
  const void* mTransportControl = nullptr;
  const clap_host_tail_t* mTail = nullptr;
};

} // namespace iplug
