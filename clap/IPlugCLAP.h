#pragma once
// The CLAP adapter: every plug-in instance is one IPlugCLAP.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <clap/clap.h>

#include "ClapBridge.h"
#include "ClapTimer.h"
#include "IPlugAPIBase.h"
#include "IPlugConfig.h"
#include "IPlugMidiQueue.h"
#include "IPlugProcessor.h"
#include "IPlugQueue.h"

namespace iplug
{

/** What the factory (or the preset provider) hands to the plug-in constructor. */
struct InstanceInfo
{
  const clap_plugin_descriptor_t* desc = nullptr;
  const clap_host_t* host = nullptr;
  bool isPresetScan = false;
};

/** One parameter gesture or value travelling from the editor to the host. */
struct ParamToHost
{
  enum class Type : int32_t
  {
    Begin = 0,
    Value = 1,
    End = 2
  };

  Type type = Type::Value;
  int32_t idx = -1;
  double value = 0.0;
};

class IPlugCLAP : public IPlugAPIBase, public IPlugProcessor, public ClapBridge
{
public:
  IPlugCLAP(const InstanceInfo& info, const Config& config);
  ~IPlugCLAP() override;

  IPlugCLAP(const IPlugCLAP&) = delete;
  IPlugCLAP& operator=(const IPlugCLAP&) = delete;

  bool IsPresetScan() const { return mIsPresetScan; }
  int GetCurrentConfigIdx() const { return mConfigIdx; }

  // Processor hooks implemented by the adapter.
  bool SendMidiMsg(const IMidiMsg& msg) override;
  bool SendSysEx(const SysExData& msg) override;
  void SetLatency(int samples) override;

  // API base hooks: the editor's parameter changes towards the host.
  void BeginInformHostOfParamChange(int idx) override;
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void EndInformHostOfParamChange(int idx) override;

  /** Main-thread timer driven by the host (timer-support) or by request_callback. */
  std::unique_ptr<Timer> CreatePlatformTimer(Timer::ITimerFunction func, int intervalMs) override;

  // Main-thread services for the editor's window.
  /** One more host-driven timer (the editor's frame timer), beside the idle timer. */
  std::unique_ptr<Timer> CreateEditorTimer(Timer::ITimerFunction func, int intervalMs) override;
  /** Through the host's posix-fd-support; false when the host has none or refuses. */
  bool WatchEditorFd(int fd, std::function<void()> onReadable) override;
  void UnwatchEditorFd(int fd) override;

  /** The editor changed its own size: asks the host for a window of that size. */
  bool EditorResize(int viewWidth, int viewHeight) override;

  /** Chooses the starting channel configuration from the host's track information. */
  void SetDefaultConfig();

protected:
  // clap_plugin
  bool init() override;
  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) override;
  void deactivate() override;
  void reset() override;
  clap_process_status process(const clap_process_t* process) override;
  void onMainThread() override;

  bool implementsState() const override { return true; }
  bool implementsPresetLoad() const override { return NPresets() > 0; }
  bool implementsRender() const override { return true; }
  bool implementsLatency() const override { return true; }
  bool implementsAudioPorts() const override;
  bool implementsAudioPortsConfig() const override { return NIOConfigs() > 0; }
  bool implementsParams() const override { return true; }
  bool implementsNotePorts() const override;
  bool implementsTail() const override { return true; }
  bool implementsTimerSupport() const override { return mHostProxy.CanUseTimerSupport(); }
  bool implementsPosixFdSupport() const override { return mHostProxy.CanUsePosixFdSupport(); }
  bool implementsGui() const override { return HasUI(); }

  // clap.params
  uint32_t paramsCount() const override;
  bool paramsInfo(uint32_t paramIndex, clap_param_info_t* info) const override;
  bool paramsValue(clap_id paramId, double* value) override;
  bool paramsValueToText(clap_id paramId, double value, char* display, uint32_t size) override;
  bool paramsTextToValue(clap_id paramId, const char* display, double* value) override;
  void paramsFlush(const clap_input_events_t* inputParamChanges, const clap_output_events_t* outputParamChanges) override;

  // clap.state
  bool stateSave(const clap_ostream_t* stream) override;
  bool stateLoad(const clap_istream_t* stream) override;

  // clap.preset-load
  bool presetLoadFromLocation(uint32_t locationKind, const char* location, const char* loadKey) override;

  // clap.render
  bool renderHasHardRealtimeRequirement() override { return false; }
  bool renderSetMode(clap_plugin_render_mode mode) override;

  // clap.latency, clap.tail
  uint32_t latencyGet() const override;
  uint32_t tailGet() const override;

  // clap.audio-ports, clap.audio-ports-config
  uint32_t audioPortsCount(bool isInput) const override;
  bool audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const override;
  uint32_t audioPortsConfigCount() override;
  bool audioPortsGetConfig(uint32_t index, clap_audio_ports_config_t* config) override;
  bool audioPortsSetConfig(clap_id configId) override;

  // clap.gui
  bool guiIsApiSupported(const char* api, bool isFloating) override;
  bool guiGetPreferredApi(const char** api, bool* isFloating) override;
  bool guiCreate(const char* api, bool isFloating) override;
  void guiDestroy() override;
  bool guiSetScale(double scale) override;
  bool guiGetSize(uint32_t* width, uint32_t* height) override;
  bool guiCanResize() override;
  bool guiGetResizeHints(clap_gui_resize_hints_t* hints) override;
  bool guiAdjustSize(uint32_t* width, uint32_t* height) override;
  bool guiSetSize(uint32_t width, uint32_t height) override;
  bool guiSetParent(const clap_window_t* window) override;
  bool guiSetTransient(const clap_window_t* window) override;
  void guiSuggestTitle(const char* title) override;
  bool guiShow() override;
  bool guiHide() override;

  // clap.timer-support
  void onTimer(clap_id timerId) override;

  // clap.posix-fd-support
  void onFd(int fd, clap_posix_fd_flags_t flags) override;

private:
  bool IsValidParamId(clap_id paramId) const { return paramId < static_cast<clap_id>(NParams()); }
  void ProcessInputEvents(const clap_input_events_t* inputEvents);
  void ProcessParamValueEvent(const clap_event_param_value_t& event);
  void ProcessOutputParams(const clap_output_events_t* outputParamChanges);
  void ProcessOutputEvents(const clap_output_events_t* outputEvents, int nFrames);
  void TransportToTimeInfo(const clap_event_transport_t& transport);
  void PushParamToHost(ParamToHost::Type type, int idx, double value);
  void RequestParamFlush();
  bool SearchConfig(int nChans);

  /** Opens the editor in parent and applies a size the host gave while it was closed. */
  bool GUIWindowAttach(void* parent);
  /** Opens the editor again in the parent window the host gave last. */
  bool OpenGUIWindow();
  /** The view exists; false also when it went away behind the adapter's back. */
  bool IsWindowOpen() const { return mWindowOpen && GetUI() != nullptr; }
  /** The view lost its window (the host's window destroyed, the X server gone): the
   *  parent is forgotten, so show answers false until set_parent gives a new one. */
  void OnEditorWindowLost() override;
  /** Closes the editor window, if there is one, through the editor delegate. */
  void CloseEditorWindow();
  /** Hands every descriptor still watched back to the host. */
  void UnwatchAllEditorFds();

  const bool mIsPresetScan;
  IPlugQueue<ParamToHost> mParamValuesToHost{kParamQueueSize};
  IMidiQueueBase<SysExData> mSysExToHost{kParamQueueSize};
  IMidiQueueBase<IMidiMsg> mMidiToHost{kParamQueueSize};
  std::vector<float*> mChannelPtrs32;
  std::vector<double*> mChannelPtrs64;
  // Widest channel count of each bus over all layouts, per route; fixed at construction.
  std::array<std::vector<int>, 2> mBusWidths;
  int mConfigIdx = 0;
  int mTailCount = 0;
  bool mHostHasTail = false;
  bool mTailChanged = false;
  bool mLatencyChangePending = false;
  bool mRestartRequested = false;
  int mPendingLatency = 0;

  // Every live timer, whichever kind; fired from onTimer or onMainThread.
  ClapTimerRegistry mTimers;

  // Descriptors the editor asked the host to watch.
  struct EditorFdWatch
  {
    int fd = -1;
    std::shared_ptr<std::function<void()>> onReadable;
  };
  std::vector<EditorFdWatch> mEditorFds;

  // The editor window as the host drives it.
  void* mParentWindow = nullptr;
  bool mWindowOpen = false;
  bool mResizePending = false;
  int mPendingWidth = 0;
  int mPendingHeight = 0;
  bool mResizingFromEditor = false;
};

/** The plug-in's base class. */
class Plugin : public IPlugCLAP
{
public:
  using IPlugCLAP::IPlugCLAP;
};

/** Creates the plug-in object; defined by the plug-in. */
Plugin* MakePlug(const InstanceInfo& info);

/** Copies a name into one of CLAP's 256-byte fields, always terminated. */
void ClapNameCopy(char* destination, const char* source);

} // namespace iplug
