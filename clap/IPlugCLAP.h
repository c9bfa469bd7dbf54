#pragma once
// The CLAP adapter: every plug-in instance is one IPlugCLAP.

#include <array>
#include <atomic>
#include <cstdint>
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

  // clap.timer-support
  void onTimer(clap_id timerId) override;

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

  // The timer currently running, whichever kind; fired from onTimer or onMainThread.
  ClapTimerSlot mTimerSlot;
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
