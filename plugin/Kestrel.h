#pragma once
// The Kestrel compressor plug-in: one object per plug-in instance.
//
// Threads. The constructor, OnIdle, OnUIOpen/OnUIClose and editor-made parameter changes run
// on the main thread. ProcessBlock, ProcessWhileBypassed and host parameter events run on the
// audio thread; OnReset runs on the main thread at activation and on the audio thread when the
// host resets an active instance. Nothing on the audio thread allocates, locks or throws: every
// buffer is sized by the activation reset.
//
// The engine members that mirror parameters are atomics written by OnParamChange on whichever
// thread changed the parameter and read once per block by the audio thread. Everything else in
// the engine belongs to the audio thread (or to OnReset while processing is stopped), except
// the latency hand-over to OnIdle and the meter queues, which are single-producer
// single-consumer.

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "ChunkwareSimple.h"
#include "IPlugBufferSender.h"
#include "IPlugPlugin.h"
#include "KestrelConfig.h"
#include "KestrelKernels.h"
#include "Oversampler.h"

namespace fenmoor
{

/** One pair of meter values of one block: the input level and the second meter's value. */
struct MeterDelayEntry
{
  double inputLevel = 0.0;
  double secondValue = 0.0;
};

class Kestrel : public iplug::Plugin
{
public:
  /** Meter records: one channel of 128 samples, of which the engine fills the first. */
  using MeterSender = iplug::IBufferSender<1, 64, 128>;
  using MeterData = MeterSender::Data;

  /** Control tags of the two meters. */
  static constexpr int kInputMeterTag = 1;
  static constexpr int kOutputMeterTag = 2;
  /** Oversampling factor of the oversampled path. */
  static constexpr int kOversamplingFactor = 4;
  /** Resampler quality index while rendering in real time and while rendering offline. */
  static constexpr int kRealtimeQuality = 2;
  static constexpr int kOfflineQuality = 3;

  explicit Kestrel(const iplug::InstanceInfo& info);
  ~Kestrel() override;

  // ---------------------------------------------------------------------------------------
  // Framework hooks

  /** The editor opened: every control gets its parameter's value, then the stored display
   *  scale is applied. */
  void OnUIOpen() override;
  /** The editor is closing: its draw scale is stored for the next editor to open. */
  void OnUIClose() override;
  /** Keeps the editor in step with a parameter, whoever changed it. */
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source) override;
  using iplug::Plugin::OnParamChange;
  void OnParamChange(int index) override;
  void OnIdle() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int frames) override;
  void ProcessWhileBypassed(iplug::sample** inputs, int frames) override;
  void OnReset() override;

  // ---------------------------------------------------------------------------------------
  // Editor

  /** Makes the editor's graphics context (the platform's MakeGraphics by default). */
  using GraphicsFactory = iplug::igraphics::IGraphics* (*)(iplug::igraphics::IGEditorDelegate& dlg, int w, int h,
                                                             int fps, float scale);
  void SetGraphicsFactory(GraphicsFactory factory);
  /** The stored display scale within 0.5 … 4.0, or 1.0 when none can be read. */
  static float StoredDisplayScale();

  // ---------------------------------------------------------------------------------------
  // Detector and gain computer

  /** The sample loop at the current effective rate. All buffers hold frames samples; outL
   *  and outR may be inL and inR (processing in place) but not each other, nor the other
   *  channel's input. Non-finite input samples count as silence. Reports the
   *  block's largest input pair level, largest output pair level and smallest gain
   *  (0, 0 and 1 for frames ≤ 0). */
  void ProcessDSPBlock(const double* inL, const double* inR, const double* scL, const double* scR, double* outL,
                       double* outR, int frames, double& maxIn, double& maxOut, double& minGain);
  /** outputGain := 10^((make-up + gainDb)/20), the make-up counting only with Auto Makeup. */
  void UpdateOutputGain();
  /** Automatic make-up in dB for the current threshold and ratio. */
  double CalculateMakeupGain() const;
  /** detectorCoef for Peak (0.0025 ms) or RMS (50 ms) at the effective rate. */
  void UpdateRMSCoefficient();
  /** Both envelopes, the attack coefficients and detectorCoef follow the effective rate. */
  void UpdateEnvelopeSampleRates();

  // ---------------------------------------------------------------------------------------
  // Processing chain

  void ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int frames, bool pushMeters);
  void ProcessDirectBlock(iplug::sample** inputs, iplug::sample** outputs, int frames, bool pushMeters);
  void ProcessOversampledBlock(iplug::sample** inputs, iplug::sample** outputs, int frames, bool pushMeters);
  /** Creates or resets the oversampler and sizes the work buffers (main thread, or an audio-
   *  thread reset that changes nothing that needs memory). */
  void InitResamplers();

  // ---------------------------------------------------------------------------------------
  // Metering

  void InitMeterDelayBuffer();
  /** Audio thread: stores the block's pair and sends the pair due now to the meter queues. */
  void PushDelayedMeterValues(double inputLevel, double secondValue);

  // ---------------------------------------------------------------------------------------
  // Inspection (any thread; values of the audio thread are only stable while it is idle)

  double GetThresholdDb() const { return thresholdDb.load(std::memory_order_relaxed); }
  double GetRatio() const { return ratio.load(std::memory_order_relaxed); }
  double GetOutputGain() const { return outputGain.load(std::memory_order_relaxed); }
  double GetDetectorCoef() const { return detectorCoef.load(std::memory_order_relaxed); }
  double GetDetectorLevel() const { return detectorLevel; }
  double GetSmoothedOverDb() const { return smoothedOverDb; }
  /** Attack time in seconds for whole decibels of overshoot (clamped to 0 … 119). */
  double GetAttackTime(int wholeDb) const
  {
    return attackTimeTable[static_cast<size_t>(std::clamp(wholeDb, 0, kernels::kAttackTableSize - 1))];
  }
  /** The rate the sample loop runs at: the host rate, times the factor while oversampling. */
  double GetEffectiveSampleRate() const;
  bool IsOversamplingActive() const { return oversamplingActive; }
  bool IsOversamplingForcedOffline() const { return oversamplingForcedOffline; }
  bool IsTransitionPending() const { return transitionPending; }
  int GetTransitionLength() const { return transitionLength; }
  int GetOversamplerLatency() const { return oversamplerLatency; }
  int GetReportedLatency() const { return reportedLatency.load(std::memory_order_relaxed); }
  int GetMeterDelayEntries() const { return meterDelayEntries; }
  int GetMeterDelaySize() const { return static_cast<int>(meterDelay.size()); }
  const chunkware_simple::AttRelEnvelope& GetLevelEnvelope() const { return levelEnvelope; }
  const chunkware_simple::AttRelEnvelope& GetMeterEnvelope() const { return meterEnvelope; }
  const Oversampler<2>* GetOversampler() const { return oversampler.get(); }

  /** The build of the sample-loop passes in use (the fastest this processor runs, unless
   *  changed for comparison). */
  const kernels::Kernels& GetKernels() const { return *dspKernels; }
  void SelectKernels(const kernels::Kernels& k) { dspKernels = &k; }

private:
  /** Hands the editor delegate the graphics-creation and layout functions. */
  void InitEditor();
  iplug::igraphics::IGraphics* CreateEditorGraphics();

  void InitParameters();
  void InitAttackTimeTable();
  /** The attack coefficients at effective rate fs (recomputed when fs changes). */
  const double* AttackCoefficients(double fs);
  /** Effective-rate factor: the oversampling factor while the oversampled path is in use. */
  int ActiveFactor() const;
  bool CanOversample() const;
  void ProcessFeedbackBlock(double* l, double* r, const double* scL, const double* scR, int frames,
                            double& maxInSquare, double& maxOutSquare, double& minGain);
  /** Empties the resamplers' memory (no allocation). */
  void ClearResamplers();
  void StartTransitionIfRequested();
  void ApplyTransitionFade(iplug::sample* out0, iplug::sample* out1, int frames) const;
  void FinishTransitionPhase();
  /** The attack and release coefficients at a new effective rate, with the same times in
   *  seconds. */
  void ConvertTimeConstants(double oldRate, double newRate);
  /** Latency found on the audio thread, handed to OnIdle. */
  void QueueLatencyReport(int latency);
  void ReportLatencyNow(int latency);
  void SendMeterValue(MeterSender& sender, int tag, double value);
  void RecoverFromNonFiniteState();

  /** Which input channels carry what in this block. */
  struct Routing
  {
    const double* l = nullptr;
    const double* r = nullptr;
    const double* scL = nullptr;
    const double* scR = nullptr;
    iplug::sample* out0 = nullptr;
    iplug::sample* out1 = nullptr;
    bool stereoIn = false;
  };
  Routing ResolveChannels(iplug::sample** inputs, iplug::sample** outputs, int frames);

  GraphicsFactory graphicsFactory = nullptr;

  // Layout facts of the channel I/O string, fixed at construction.
  int mainInputWidth = 0;   // widest main input of any configuration
  int sidechainSlot = 1;    // first input channel of the side-chain bus
  int maxInputBuses = 0;
  int maxInputChannels = 0;

  // Detector and gain computer (audio thread)
  std::array<double, kernels::kAttackTableSize> attackTimeTable{};
  std::array<double, kernels::kAttackTableSize> attackCoefTable{}; // at attackCoefRate
  double attackCoefRate = 0.0;
  chunkware_simple::AttRelEnvelope levelEnvelope;
  chunkware_simple::AttRelEnvelope meterEnvelope;
  double detectorLevel = 0.0;
  double smoothedOverDb = 0.0;
  double overPeakDb = 0.0;
  double prevOutL = 0.0;
  double prevOutR = 0.0;
  double attackCoef = 0.0;
  double releaseCoef = 0.0;
  const kernels::Kernels* dspKernels = &kernels::BestKernels();

  // Parameter mirrors (written by OnParamChange on any thread)
  std::atomic<double> gainDb{0.0};
  std::atomic<double> outputGain{1.0};
  std::atomic<double> thresholdDb{0.0};
  std::atomic<double> ratio{1.0};
  std::atomic<double> detectorCoef{0.0};
  std::atomic<int> softKnee{0};
  std::atomic<int> detectSidechain{0};
  std::atomic<int> autoMakeup{0};
  std::atomic<int> detectRms{0};
  std::atomic<int> detectFeedback{0};
  std::atomic<int> meterMode{0};

  std::vector<double> monoRightInput;

  // Metering
  MeterSender inputMeterSender;
  MeterSender outputMeterSender;
  std::vector<MeterDelayEntry> meterDelay;
  int meterDelayWrite = 0;
  int meterDelayEntries = 0;

  // Oversampling
  bool oversamplingActive = false;
  std::atomic<bool> oversamplingRequested{false};
  bool wasRenderingOffline = false;
  bool oversamplingForcedOffline = false;
  std::unique_ptr<Oversampler<2>> oversampler;
  // The other rendering mode's quality, built beside the one in use (see InitResamplers).
  std::unique_ptr<Oversampler<2>> standbyOversampler;
  int oversamplerLatency = 0;

  // Work buffers, sized by InitResamplers
  int bufferFrames = 0; // host frames the buffers hold
  std::vector<double> oversampledLeft;
  std::vector<double> oversampledRight;
  std::vector<double> directLeft;
  std::vector<double> directRight;
  std::vector<double> silenceBuffer;
  std::vector<double> upsamplerInputLeft;
  std::vector<double> upsamplerInputRight;
  std::vector<double> directSidechainLeft;
  std::vector<double> directSidechainRight;
  std::vector<double> oversampledSidechainLeft;
  std::vector<double> oversampledSidechainRight;
  std::vector<double> discardLeft;
  std::vector<double> discardRight;

  // The crossfaded switch between the paths (audio thread)
  bool transitionPending = false;
  bool transitionFadingOut = true;
  int transitionLength = 0;
  int transitionPosition = 0;

  // Latency hand-over from the audio thread to OnIdle
  std::atomic<bool> latencyChangePending{false};
  std::atomic<int> pendingLatency{0};
  std::atomic<int> reportedLatency{-1};
};

} // namespace fenmoor
