#pragma once
// Turns CLAP's function tables into virtual member functions of the plug-in object.

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include <clap/clap.h>

#include "ClapHostProxy.h"

namespace iplug
{

/**
 * Holds the clap_plugin_t record handed to the host, the host proxy, the lifecycle flags
 * and the main-thread callback queue. Every entry point from the host goes through a
 * static trampoline that finds the object, calls the virtual member and catches anything
 * thrown: an exception never crosses into the host, it is logged and the entry returns
 * its failure value.
 */
class ClapBridge
{
public:
  ClapBridge(const clap_plugin_descriptor_t* desc, const clap_host_t* host);
  virtual ~ClapBridge();

  ClapBridge(const ClapBridge&) = delete;
  ClapBridge& operator=(const ClapBridge&) = delete;

  /** The record handed to the host. */
  const clap_plugin_t* clapPlugin() const { return &mPlugin; }

  /** The bridge behind a record this module created, or null for anything else. */
  static ClapBridge* FromPlugin(const clap_plugin_t* plugin);

  /** Runs at once on the host's main thread, otherwise queues and asks for a callback. */
  void runOnMainThread(std::function<void()> callable);

  /** Runs every queued main-thread callable, one at a time, outside the lock. */
  void runCallbacksOnMainThread();

  const ClapHostProxy& host() const { return mHostProxy; }

  bool wasInitialized() const { return mWasInitialized; }
  bool isActive() const { return mIsActive; }
  bool isBeingActivated() const { return mIsBeingActivated; }
  /** Read from the main thread (editor gestures) while the audio thread sets it. */
  bool isProcessing() const { return mIsProcessing.load(std::memory_order_acquire); }
  bool isBeingDestroyed() const { return mIsBeingDestroyed.load(std::memory_order_acquire); }
  double sampleRate() const { return mSampleRate; }
  bool isGuiCreated() const { return mIsGuiCreated; }

protected:
  // Lifecycle, overridden by the adapter.
  virtual bool init() { return true; }
  virtual bool activate(double /*sampleRate*/, uint32_t /*minFrames*/, uint32_t /*maxFrames*/) { return true; }
  virtual void deactivate() {}
  virtual bool startProcessing() { return true; }
  virtual void stopProcessing() {}
  virtual void reset() {}
  virtual clap_process_status process(const clap_process_t* /*process*/) { return CLAP_PROCESS_SLEEP; }
  virtual void onMainThread() {}
  /** A per-plug-in extension hook, asked before the standard table. */
  virtual const void* extension(const char* /*id*/) { return nullptr; }

  // Which extensions the object answers.
  virtual bool implementsState() const { return false; }
  virtual bool implementsPresetLoad() const { return false; }
  virtual bool implementsRender() const { return false; }
  virtual bool implementsLatency() const { return false; }
  virtual bool implementsAudioPorts() const { return false; }
  virtual bool implementsAudioPortsConfig() const { return false; }
  virtual bool implementsParams() const { return false; }
  virtual bool implementsNotePorts() const { return false; }
  virtual bool implementsGui() const { return false; }
  virtual bool implementsTail() const { return false; }
  virtual bool implementsTimerSupport() const { return false; }
  virtual bool implementsPosixFdSupport() const { return false; }

  // clap.params
  virtual uint32_t paramsCount() const { return 0; }
  virtual bool paramsInfo(uint32_t /*paramIndex*/, clap_param_info_t* /*info*/) const { return false; }
  virtual bool paramsValue(clap_id /*paramId*/, double* /*value*/) { return false; }
  virtual bool paramsValueToText(clap_id, double, char*, uint32_t) { return false; }
  virtual bool paramsTextToValue(clap_id, const char*, double*) { return false; }
  virtual void paramsFlush(const clap_input_events_t*, const clap_output_events_t*) {}

  // clap.state
  virtual bool stateSave(const clap_ostream_t*) { return false; }
  virtual bool stateLoad(const clap_istream_t*) { return false; }

  // clap.preset-load
  virtual bool presetLoadFromLocation(uint32_t, const char*, const char*) { return false; }

  // clap.render
  virtual bool renderHasHardRealtimeRequirement() { return false; }
  virtual bool renderSetMode(clap_plugin_render_mode) { return false; }

  // clap.latency and clap.tail
  virtual uint32_t latencyGet() const { return 0; }
  virtual uint32_t tailGet() const { return 0; }

  // clap.audio-ports and clap.audio-ports-config
  virtual uint32_t audioPortsCount(bool) const { return 0; }
  virtual bool audioPortsInfo(uint32_t, bool, clap_audio_port_info_t*) const { return false; }
  virtual uint32_t audioPortsConfigCount() { return 0; }
  virtual bool audioPortsGetConfig(uint32_t, clap_audio_ports_config_t*) { return false; }
  virtual bool audioPortsSetConfig(clap_id) { return false; }

  // clap.note-ports
  virtual uint32_t notePortsCount(bool) const { return 0; }
  virtual bool notePortsInfo(uint32_t, bool, clap_note_port_info_t*) const { return false; }

  // clap.gui
  virtual bool guiIsApiSupported(const char*, bool) { return false; }
  virtual bool guiGetPreferredApi(const char**, bool*) { return false; }
  virtual bool guiCreate(const char*, bool) { return false; }
  virtual void guiDestroy() {}
  virtual bool guiSetScale(double) { return false; }
  virtual bool guiGetSize(uint32_t*, uint32_t*) { return false; }
  virtual bool guiCanResize() { return false; }
  virtual bool guiGetResizeHints(clap_gui_resize_hints_t*) { return false; }
  virtual bool guiAdjustSize(uint32_t*, uint32_t*) { return false; }
  virtual bool guiSetSize(uint32_t, uint32_t) { return false; }
  virtual bool guiSetParent(const clap_window_t*) { return false; }
  virtual bool guiSetTransient(const clap_window_t*) { return false; }
  virtual void guiSuggestTitle(const char*) {}
  virtual bool guiShow() { return false; }
  virtual bool guiHide() { return false; }

  // clap.timer-support
  virtual void onTimer(clap_id) {}

  // clap.posix-fd-support
  virtual void onFd(int, clap_posix_fd_flags_t) {}

  /** Logs an exception that reached a trampoline. */
  void LogException(const char* entry, const char* what) const;

  ClapHostProxy mHostProxy;

  bool mIsGuiCreated = false;
  bool mIsGuiVisible = false;
  bool mIsGuiFloating = false;

private:
  template <typename R, typename F>
  static R Guarded(const clap_plugin_t* plugin, const char* entry, R failure, F&& body);
  template <typename F>
  static void GuardedVoid(const clap_plugin_t* plugin, const char* entry, F&& body);

  void Destroy();

  // Trampolines of clap_plugin_t.
  static bool clapInit(const clap_plugin_t* plugin);
  static void clapDestroy(const clap_plugin_t* plugin);
  static bool clapActivate(const clap_plugin_t* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  static void clapDeactivate(const clap_plugin_t* plugin);
  static bool clapStartProcessing(const clap_plugin_t* plugin);
  static void clapStopProcessing(const clap_plugin_t* plugin);
  static void clapReset(const clap_plugin_t* plugin);
  static clap_process_status clapProcess(const clap_plugin_t* plugin, const clap_process_t* process);
  static const void* clapGetExtension(const clap_plugin_t* plugin, const char* id);
  static void clapOnMainThread(const clap_plugin_t* plugin);

  // Extension tables and their trampolines.
  static const clap_plugin_params_t sParams;
  static const clap_plugin_state_t sState;
  static const clap_plugin_preset_load_t sPresetLoad;
  static const clap_plugin_render_t sRender;
  static const clap_plugin_latency_t sLatency;
  static const clap_plugin_tail_t sTail;
  static const clap_plugin_audio_ports_t sAudioPorts;
  static const clap_plugin_audio_ports_config_t sAudioPortsConfig;
  static const clap_plugin_note_ports_t sNotePorts;
  static const clap_plugin_gui_t sGui;
  static const clap_plugin_timer_support_t sTimerSupport;
  static const clap_plugin_posix_fd_support_t sPosixFdSupport;

  clap_plugin_t mPlugin;

  bool mWasInitialized = false;
  bool mIsActive = false;
  bool mIsBeingActivated = false;
  std::atomic<bool> mIsProcessing{false};
  std::atomic<bool> mIsBeingDestroyed{false};
  double mSampleRate = 0.0;

  std::mutex mCallbackMutex;
  std::deque<std::function<void()>> mCallbacks;
};

} // namespace iplug
