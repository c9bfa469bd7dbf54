#pragma once
// IPlugAPIBase: the layer between the plug-in base and a host adapter. It identifies the
// host, owns the main-thread timer and the lock-free queues through which the audio
// thread, the editor and the host exchange parameter values, MIDI and SysEx, and
// implements the editor's parameter operations. Host notification itself is left to the
// adapter through the Inform… hooks.

#include <atomic>
#include <cstdint>
#include <memory>

#include "IPlugConfig.h"
#include "IPlugConstants.h"
#include "IPlugMidi.h"
#include "IPlugPluginBase.h"
#include "IPlugQueue.h"
#include "IPlugTimer.h"

namespace iplug
{

class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(const Config& config, EAPI plugAPI);
  /** Stops the timer before anything else is torn down. */
  ~IPlugAPIBase() override;

  IPlugAPIBase(const IPlugAPIBase&) = delete;
  IPlugAPIBase& operator=(const IPlugAPIBase&) = delete;

  // ---------------------------------------------------------------------------------
  // Host identity (main thread)

  /** Records the host's name, code and version (major << 16 | minor << 8 | patch), then
   *  calls HostSpecificInit and OnHostIdentified. */
  void SetHost(const char* host, int version);
  virtual void HostSpecificInit() {}
  virtual void OnHostIdentified() {}

  // ---------------------------------------------------------------------------------
  // Timer (main thread)

  /** Starts the 20 ms idle timer through CreatePlatformTimer; a previous timer is stopped
   *  before the new one starts and deleted after it is stored, so exactly one runs. */
  void CreateTimer();
  /** Stops and deletes the timer; adapters call it before their own members go away. */
  void DestroyTimer();
  bool HasTimer() const { return mTimer != nullptr; }
  /** Makes the timer; the default is Timer::Create. Adapters return host-driven timers. */
  virtual std::unique_ptr<Timer> CreatePlatformTimer(Timer::ITimerFunction func, int intervalMs);

  /**
   * One tick: when the plug-in has an editor, delivers what the audio thread queued for it
   * (parameter values, MIDI, SysEx); then OnIdle, on every tick. A tick that arrives while
   * another is running (a misbehaving platform timer) is skipped.
   */
  void OnTimer(Timer& t);
  /** The plug-in's idle work (main thread, every tick). */
  virtual void OnIdle() {}

  // ---------------------------------------------------------------------------------
  // Parameters

  /** Audio thread, for each host parameter event: queues {index, plain value} for the
   *  editor (dropped when the queue is full or the index is bad). The value is brought
   *  into the parameter's range first, as the parameter itself stores it. */
  virtual void SendParameterValueFromAPI(int paramIdx, double value, bool normalized);

  /** Main thread: sets the parameter from a normalised value, tells the host and calls
   *  OnParamChange(kUI). */
  void SetParameterValue(int paramIdx, double normalizedValue);

  virtual void BeginInformHostOfParamChange(int idx) { (void)idx; }
  virtual void InformHostOfParamChange(int idx, double normalizedValue)
  {
    (void)idx;
    (void)normalizedValue;
  }
  virtual void EndInformHostOfParamChange(int idx) { (void)idx; }

  /** The adapter's request to the host for a new editor size; false when refused. */
  virtual bool EditorResize(int viewWidth, int viewHeight)
  {
    (void)viewWidth;
    (void)viewHeight;
    return false;
  }

  /** True when every parameter's value matches the double at pIncomingState + startPos + i
   *  (startPos counts doubles) to within 1e-5 as 32-bit floats. False for null data. */
  virtual bool CompareState(const uint8_t* pIncomingState, int startPos) const;

  // ---------------------------------------------------------------------------------
  // Editor delegate operations

  void DirtyParametersFromUI() override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override;
  void SendMidiMsgFromUI(const IMidiMsg& msg) override;
  void SendSysexMsgFromUI(const ISysEx& msg) override;
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag = kNoTag, int dataSize = 0,
                              const void* pData = nullptr) override;
  /** Queues msg for the audio thread (dropped when the queue is full). */
  void DeferMidiMsg(const IMidiMsg& msg) override;
  /** Queues a copy of msg for the audio thread. Null data gives zero bytes; a message that
   *  does not fit a SysExData record (more than 512 bytes, or a negative size) is dropped. */
  void DeferSysexMsg(const ISysEx& msg) override;

protected:
  /** Processor to editor: host parameter values. */
  IPlugQueue<ParamTuple> mParamChangeFromProcessor{kParamQueueSize};
  /** Editor to processor and processor to editor: MIDI. */
  IPlugQueue<IMidiMsg> mMidiMsgsFromEditor{kMidiQueueSize};
  IPlugQueue<IMidiMsg> mMidiMsgsFromProcessor{kMidiQueueSize};
  /** Editor to processor and processor to editor: SysEx. */
  IPlugQueue<SysExData> mSysExDataFromEditor{kSysExQueueSize};
  IPlugQueue<SysExData> mSysExDataFromProcessor{kSysExQueueSize};

private:
  std::unique_ptr<Timer> mTimer;
  std::atomic<bool> mInTimer{false};
};

} // namespace iplug
