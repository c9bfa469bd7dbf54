/*
 * Wraps the CLAP host record. Init asks the host's get_extension once for each interface the
 * adapter knows, stores the pointers and drops any whose needed entries are null, logging why.
 * Every other method checks the host record or the stored pointer before calling into the host, so
 * a missing interface turns a call into a no-op or a false result. Log falls back to the standard
 * streams when the host has no usable log. Init must run before the other methods; until then
 * every interface pointer is null and the calls do nothing.
 */
#include "ClapHostProxy.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace iplug
{

// Returns null when there is no host or it has no get_extension. The static_cast from void* takes
// the table layout from the id alone; nothing here checks the table's entries.
template <typename T>
const T* ClapHostProxy::GetExtension(const char* id) const
{
  if (!mHost || !mHost->get_extension)
    return nullptr;
  return static_cast<const T*>(mHost->get_extension(mHost, id));
}

// The compat id is asked only when the host returns null for the stable id.
template <typename T>
const T* ClapHostProxy::GetExtension(const char* id, const char* compatId) const
{
  if (const T* ext = GetExtension<T>(id))
    return ext;
  return GetExtension<T>(compatId);
}

void ClapHostProxy::Init()
{
  // Ids outside the stable set are spelled out so the code needs no draft header.
  mLog = GetExtension<clap_host_log_t>(CLAP_EXT_LOG);
  mThreadCheck = GetExtension<clap_host_thread_check_t>(CLAP_EXT_THREAD_CHECK);
  // Interfaces typed as void are only stored; this file never calls into them.
  mThreadPool = GetExtension<void>("clap.thread-pool");
  mAudioPorts = GetExtension<clap_host_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
  mAudioPortsConfig = GetExtension<clap_host_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  mNotePorts = GetExtension<clap_host_note_ports_t>(CLAP_EXT_NOTE_PORTS);
  mTimerSupport = GetExtension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
  mPosixFdSupport = GetExtension<clap_host_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
  mResourceDirectory = GetExtension<void>("clap.resource-directory/1");
  mLatency = GetExtension<clap_host_latency_t>(CLAP_EXT_LATENCY);
  mGui = GetExtension<clap_host_gui_t>(CLAP_EXT_GUI);
  mParamHovered = GetExtension<void>("clap.param-hovered/1");
  mParams = GetExtension<clap_host_params_t>(CLAP_EXT_PARAMS);
  mParamsOrigin = GetExtension<void>("clap.params-origin/1");
  // Track info is one of the interfaces that can be found under either the stable id or the compat
  // id.
  mTrackInfo = GetExtension<clap_host_track_info_t>(CLAP_EXT_TRACK_INFO, CLAP_EXT_TRACK_INFO_COMPAT);
  mState = GetExtension<clap_host_state_t>(CLAP_EXT_STATE);
  mNoteName = GetExtension<void>("clap.note-name");
  // The draft id is tried only if the host does not answer the stable remote-controls id.
  mRemoteControls = GetExtension<void>("clap.remote-controls/2", "clap.remote-controls.draft/2");
  mVoiceInfo = GetExtension<void>("clap.voice-info");
  mContextMenu = GetExtension<void>("clap.context-menu/1", "clap.context-menu.draft/0");
  mPresetLoad = GetExtension<clap_host_preset_load_t>(CLAP_EXT_PRESET_LOAD);
  mUndo = GetExtension<void>("clap.undo/4");
  mScratchMemory = GetExtension<void>("clap.scratch-memory/1");
  mMiniCurveDisplay = GetExtension<void>("clap.mini-curve-display/3");
  mWebview = GetExtension<void>("clap.webview/3");
  mFlushEvents = GetExtension<void>("clap.flush-events/1");
  mBackgroundProgress = GetExtension<void>("clap.background-progress/1");
  mTransportControl = GetExtension<void>("clap.transport-control/2");
  // The host's tail interface is deliberately not asked for: the adapter never notifies it.

  if (mParams && (!mParams->rescan || !mParams->clear || !mParams->request_flush))
  {
    // ParamsRescan and ParamsRequestFlush call their entries without checking each one. A table
    // missing any of the three entries is therefore nulled, which also makes CanUseParams false.
    Log(CLAP_LOG_HOST_MISBEHAVING, "clap_host_params is partially implemented");
    mParams = nullptr;
  }
  // PresetLoadOnError and PresetLoadLoaded call on_error and loaded unchecked, so both entries
  // must be present.
  if (mPresetLoad && (!mPresetLoad->on_error || !mPresetLoad->loaded))
  {
    Log(CLAP_LOG_HOST_MISBEHAVING, "clap_host_preset_load is partially implemented");
    mPresetLoad = nullptr;
  }
  // LatencyChanged calls changed unchecked, so a table without it is dropped.
  if (mLatency && !mLatency->changed)
  {
    Log(CLAP_LOG_HOST_MISBEHAVING, "clap_host_latency is partially implemented");
    mLatency = nullptr;
  }
  // TrackInfoGet calls get unchecked, so a table without it is dropped.
  if (mTrackInfo && !mTrackInfo->get)
  {
    Log(CLAP_LOG_HOST_MISBEHAVING, "clap_host_track_info is partially implemented");
    mTrackInfo = nullptr;
  }
}

void ClapHostProxy::Log(clap_log_severity severity, const char* msg) const
{
  // A null message becomes an empty string, so neither the host log nor the streams ever receive
  // null.
  if (!msg)
    msg = "";
  if (CanUseHostLog())
  {
    mLog->log(mHost, severity, msg);
    return;
  }
  // std::endl flushes each line. Errors and host misbehaviour go to unbuffered stderr.
  if (severity == CLAP_LOG_ERROR || severity == CLAP_LOG_HOST_MISBEHAVING)
    std::cerr << msg << std::endl;
  else
    std::clog << msg << std::endl;
}

bool ClapHostProxy::IsMainThread() const
{
  // Returns false when the host offers no usable thread check, so an unknown thread counts as not
  // main.
  return CanUseThreadCheck() && mThreadCheck->is_main_thread(mHost);
}

void ClapHostProxy::RequestRestart() const
{
  // These core host entries are not validated in Init, so each call checks the entry itself.
  if (mHost && mHost->request_restart)
    mHost->request_restart(mHost);
}

void ClapHostProxy::RequestCallback() const
{
  if (mHost && mHost->request_callback)
    mHost->request_callback(mHost);
}

void ClapHostProxy::ParamsRescan(clap_param_rescan_flags flags) const
{
  // Init already verified rescan and request_flush, so only the table pointer is checked here.
  if (mParams)
    mParams->rescan(mHost, flags);
}

void ClapHostProxy::ParamsRequestFlush() const
{
  if (mParams)
    mParams->request_flush(mHost);
}

void ClapHostProxy::LatencyChanged() const
{
  if (mLatency)
    mLatency->changed(mHost);
}

void ClapHostProxy::TailChanged() const
{
  if (mTail && mTail->changed)
    mTail->changed(mHost);
}

bool ClapHostProxy::TrackInfoGet(clap_track_info_t* info) const
{
  // A null info returns false without calling the host.
  return mTrackInfo && info && mTrackInfo->get(mHost, info);
}

void ClapHostProxy::PresetLoadOnError(uint32_t kind, const char* location, const char* loadKey,
                                      int32_t osError, const char* msg) const
{
  if (mPresetLoad)
    mPresetLoad->on_error(mHost, kind, location, loadKey, osError, msg);
}

void ClapHostProxy::PresetLoadLoaded(uint32_t kind, const char* location, const char* loadKey) const
{
  if (mPresetLoad)
    mPresetLoad->loaded(mHost, kind, location, loadKey);
}

bool ClapHostProxy::GuiRequestResize(uint32_t width, uint32_t height) const
{
  // mGui is not validated in Init, so request_resize is checked here. The result is false if it is
  // missing or the host refuses.
  return mGui && mGui->request_resize && mGui->request_resize(mHost, width, height);
}

bool ClapHostProxy::TimerRegister(uint32_t periodMs, clap_id* timerId) const
{
  // CanUseTimerSupport requires both entries even for registering, so a host offering only one
  // gets no timers.
  return CanUseTimerSupport() && mTimerSupport->register_timer(mHost, periodMs, timerId);
}

bool ClapHostProxy::TimerUnregister(clap_id timerId) const
{
  return CanUseTimerSupport() && mTimerSupport->unregister_timer(mHost, timerId);
}

bool ClapHostProxy::PosixFdRegister(int fd, clap_posix_fd_flags_t flags) const
{
  // Both the register and unregister entries are required here, in the same way as for timers.
  return CanUsePosixFdSupport() && mPosixFdSupport->register_fd(mHost, fd, flags);
}

bool ClapHostProxy::PosixFdUnregister(int fd) const
{
  return CanUsePosixFdSupport() && mPosixFdSupport->unregister_fd(mHost, fd);
}

} // namespace iplug
