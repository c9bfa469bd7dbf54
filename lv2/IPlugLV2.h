#pragma once
// The LV2 adapter: every plug-in instance of the LV2 build is one IPlugLV2. The host hands
// the instance its audio and control ports (LV2PortLayout); every run applies the control
// ports that changed, processes the audio through the processor base and writes the
// latency port. State, the editor's UI link and the main-thread timers are here too.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "IPlugAPIBase.h"
#include "IPlugConfig.h"
#include "IPlugProcessor.h"
#include "LV2IdleTimer.h"
#include "LV2Ports.h"

namespace iplug
{

/** What the descriptor's instantiate hands to the plug-in constructor. */
struct InstanceInfo
{
  /** Main channels of the plug-in being made: 1 (mono) or 2 (stereo). */
  int nChans = 2;
  double sampleRate = 0.0;
  /** Host features (null-terminated list), or null. */
  const LV2_Feature* const* features = nullptr;
};

/** What the editor's UI gives the instance: where the editor's parameter changes go. Main
 *  thread. */
class ILV2EditorHost
{
public:
  virtual ~ILV2EditorHost() = default;
  virtual void BeginEdit(uint32_t port) = 0;
  virtual void WritePort(uint32_t port, float value) = 0;
  virtual void EndEdit(uint32_t port) = 0;
  /** Asks the host for a new size of the editor's window; false when refused. */
  virtual bool RequestResize(int width, int height) = 0;
};

class IPlugLV2 : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugLV2(const InstanceInfo& info, const Config& config);
  ~IPlugLV2() override;

  IPlugLV2(const IPlugLV2&) = delete;
  IPlugLV2& operator=(const IPlugLV2&) = delete;

  /** False when the host lacks a feature the instance needs (urid:map). */
  bool IsUsable() const { return mMap != nullptr; }
  const LV2PortLayout& GetPortLayout() const { return mPorts; }

  // ---------------------------------------------------------------------------------------
  // LV2 instance calls

  void ConnectPort(uint32_t port, void* data);
  void Activate();
  void Deactivate();
  /** Audio thread: no allocation, lock or system call. */
  void Run(uint32_t nFrames);
  bool isActive() const { return mActive; }

  LV2_State_Status SaveState(LV2_State_Store_Function store, LV2_State_Handle handle);
  LV2_State_Status RestoreState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // ---------------------------------------------------------------------------------------
  // The editor's UI (main thread)

  /** The UI that shows this instance's editor, or null when it goes. */
  void SetEditorHost(ILV2EditorHost* host) { mEditorHost = host; }
  /** Runs the timers that are due (the UI's idle call). */
  void RunTimers() { mTimers.RunDue(LV2TimerRegistry::Clock::now()); }
  /** A control port's value as the host shows it (port_event): the editor follows. */
  void OnHostPortValue(uint32_t port, float value);

  // Processor and API base hooks
  /** The LV2 plug-ins have no MIDI ports: refused. */
  bool SendMidiMsg(const IMidiMsg& msg) override
  {
    (void)msg;
    return false;
  }
  bool SendSysEx(const SysExData& msg) override
  {
    (void)msg;
    return false;
  }
  void SetLatency(int samples) override;
  void BeginInformHostOfParamChange(int idx) override;
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void EndInformHostOfParamChange(int idx) override;
  bool EditorResize(int viewWidth, int viewHeight) override;
  std::unique_ptr<Timer> CreatePlatformTimer(Timer::ITimerFunction func, int intervalMs) override;
  std::unique_ptr<Timer> CreateEditorTimer(Timer::ITimerFunction func, int intervalMs) override;

  /** A control value in the parameter's domain: clamped, whole for stepped parameters. */
  static double PortToPlain(const IParam& param, float value);

private:
  void ApplyControlPorts();
  void ApplyFreeWheel();
  void AttachAudio(uint32_t offset, int nFrames);

  const LV2PortLayout mPorts;
  LV2_URID_Map* mMap = nullptr;
  LV2_URID mChunkKey = 0;
  LV2_URID mChunkType = 0;
  int mMaxBlock = 0;

  // Port buffers (connect_port, any time but during run).
  std::vector<float*> mAudioIn;   // main channels, then side-chain channels
  std::vector<float*> mAudioOut;
  std::vector<const float*> mControls;
  float* mLatencyPort = nullptr;
  const float* mFreeWheelPort = nullptr;

  // The control values last seen on each parameter port; NaN until the first run.
  std::vector<float> mLastControl;
  std::vector<float*> mChannelPtrs;
  bool mActive = false;
  bool mFreeWheeling = false;

  LV2TimerRegistry mTimers;
  ILV2EditorHost* mEditorHost = nullptr;
};

/** The plug-in's base class. */
class Plugin : public IPlugLV2
{
public:
  using IPlugLV2::IPlugLV2;
};

/** Creates the plug-in object; defined by the plug-in. */
Plugin* MakePlug(const InstanceInfo& info);

} // namespace iplug
