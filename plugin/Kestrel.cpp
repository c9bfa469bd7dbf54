// Kestrel: construction, parameters, parameter changes and the reset.
// The sample loop is in KestrelDSP.cpp, the block paths in KestrelProcess.cpp, the meters
// in KestrelMeters.cpp and the editor hooks in editor/KestrelEditor.cpp.

#include "Kestrel.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "IPlugDenormalFlush.h"
#include "IPlugParameter.h"

namespace fenmoor
{

namespace
{
constexpr double kEnvelopeAttackMs = 0.01;
constexpr double kEnvelopeReleaseMs = 0.8;
constexpr double kEnvelopeRate = 44100.0;
constexpr double kMeterReleaseGainReductionMs = 0.01;
constexpr double kMeterReleaseOutputMs = 0.6;
constexpr double kTransitionSeconds = 0.015;
} // namespace

Kestrel::Kestrel(const iplug::InstanceInfo& info)
: iplug::Plugin(info, MakeKestrelConfig())
, levelEnvelope(kEnvelopeAttackMs, kEnvelopeReleaseMs, kEnvelopeRate)
, meterEnvelope(kEnvelopeAttackMs, kEnvelopeReleaseMs, kEnvelopeRate)
{
  mainInputWidth = std::max(MaxNChannelsForBus(iplug::kInput, 0), 0);
  sidechainSlot = std::max(1, mainInputWidth);
  maxInputBuses = MaxNBuses(iplug::kInput);
  maxInputChannels = MaxNChannels(iplug::kInput);

  InitAttackTimeTable();
  InitParameters();

  // The mirrors start from the parameters' defaults: no compression, unity gain.
  thresholdDb = 0.0;
  ratio = 1.0;
  gainDb = 0.0;
  outputGain = 1.0;
  softKnee = 0;
  detectSidechain = 0;
  autoMakeup = 0;
  detectRms = 0;
  detectFeedback = 0;
  meterMode = 0;

  MakeDefaultPreset();
  InitEditor();
}

Kestrel::~Kestrel() = default;

void Kestrel::InitAttackTimeTable()
{
  attackTimeTable[0] = 1.0;
  for (int n = 1; n < kernels::kAttackTableSize; ++n)
  {
    const double dn = n;
    attackTimeTable[static_cast<size_t>(n)] = 0.60755 / (dn * dn) + 0.08924 / dn - 0.00006;
  }
}

void Kestrel::InitParameters()
{
  using iplug::IParam;
  GetParam(kThreshold)->InitDouble("Threshold", 0.0, -60.0, 0.0, 0.1, "dB");
  GetParam(kRatio)->InitDouble("Ratio", -1.0, -20.0, -1.0, 0.1, ":1");
  GetParam(kRatio)->SetDisplayPrecision(1);
  GetParam(kGain)->InitDouble("Gain", 0.0, -20.0, 20.0, 0.1, "dB");

  auto initSwitch = [this](int idx, const char* name, const char* off, const char* on, int flags = 0) {
    IParam* param = GetParam(idx);
    param->InitEnum(name, 0, 2, "", flags);
    param->SetDisplayText(0, off);
    param->SetDisplayText(1, on);
  };
  initSwitch(kSoftknee, "Softknee", "Off", "On");
  initSwitch(kDetInput, "Det. Input", "Normal", "Sidechain");
  initSwitch(kAutoMakeup, "Auto Makeup", "Off", "On");
  initSwitch(kDetLevel, "Det. Level", "Peak", "RMS");
  initSwitch(kDetSource, "Det. Source", "Feedforward", "Feedback");
  initSwitch(kOversampling, "Oversampling", "Off", "On", IParam::kFlagCannotAutomate);
  initSwitch(kMeter, "Meter", "Output", "Gain Red.");
}

// ---------------------------------------------------------------------------------------
// Parameters

void Kestrel::OnParamChange(int index)
{
  const iplug::IParam* param = GetParam(index);
  if (!param)
    return;
  const double value = param->Value();
  const int asInt = static_cast<int>(value);

  switch (index)
  {
    case kThreshold:
      thresholdDb = value;
      UpdateOutputGain();
      break;
    case kRatio:
      ratio = -value;
      UpdateOutputGain();
      break;
    case kGain:
      gainDb = value;
      UpdateOutputGain();
      break;
    case kSoftknee:
      softKnee = asInt;
      break;
    case kDetInput:
      detectSidechain = asInt;
      break;
    case kAutoMakeup:
      autoMakeup = asInt;
      UpdateOutputGain();
      break;
    case kDetLevel:
      detectRms = asInt;
      UpdateRMSCoefficient();
      break;
    case kDetSource:
      detectFeedback = asInt;
      break;
    case kOversampling:
      // The audio thread starts the crossfaded switch at its next block (StartTransitionIfRequested).
      oversamplingRequested = asInt == 1;
      break;
    case kMeter:
      meterMode = asInt;
      meterEnvelope.setRelease(asInt != 0 ? kMeterReleaseGainReductionMs : kMeterReleaseOutputMs);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Reset

void Kestrel::OnReset()
{
  iplug::ScopedDenormalFlush flush;

  const bool offline = GetRenderingOffline();
  const bool parameterOn = GetParam(kOversampling)->Int() == 1;
  oversamplingActive = parameterOn;
  oversamplingRequested = parameterOn;

  if (offline && !wasRenderingOffline)
  {
    // The first reset of an offline render always oversamples.
    if (parameterOn)
      oversamplingForcedOffline = false;
    else
    {
      oversamplingActive = true;
      oversamplingRequested = true;
      oversamplingForcedOffline = true;
    }
  }
  else if (!offline && wasRenderingOffline)
  {
    if (oversamplingForcedOffline)
    {
      oversamplingActive = parameterOn;
      oversamplingRequested = parameterOn;
    }
    oversamplingForcedOffline = false;
  }
  wasRenderingOffline = offline;

  InitResamplers();
  InitMeterDelayBuffer();
  UpdateEnvelopeSampleRates();

  if (!isActive())
    monoRightInput.assign(static_cast<size_t>(std::max(GetBlockSize(), 0)), 0.0);
  else
    std::fill(monoRightInput.begin(), monoRightInput.end(), 0.0);

  prevOutL = 0.0;
  prevOutR = 0.0;
  overPeakDb = 0.0;
  detectorLevel = 0.0;
  smoothedOverDb = 0.0;

  const int latency = CanOversample() && oversamplingActive ? oversamplerLatency : 0;
  if (isActive())
    QueueLatencyReport(latency); // host reset on the audio thread: OnIdle tells the host
  else
    ReportLatencyNow(latency);

  transitionPending = false;
  transitionFadingOut = true;
  transitionPosition = 0;
}

void Kestrel::InitResamplers()
{
  const double sampleRate = GetSampleRate();
  if (!(sampleRate > 0.0))
    return;

  const int maxBlock = std::max(GetBlockSize(), 0);
  const int quality = GetRenderingOffline() ? kOfflineQuality : kRealtimeQuality;
  const int otherQuality = quality == kOfflineQuality ? kRealtimeQuality : kOfflineQuality;
  // An active instance is being reset by the host on its audio thread, where nothing may be
  // allocated. Both qualities are therefore built whenever building is allowed: the one in
  // use and a standby of the other rendering mode, so that a reset on the audio thread that
  // follows the host into or out of offline rendering (LV2 free-wheeling, a CLAP render mode
  // set while active) changes filters and latency by swapping the two. The sizes cannot have
  // changed, because the block size and the sample rate are only set by activation.
  const bool mayAllocate = !isActive();

  if (mayAllocate)
  {
    auto build = [&](std::unique_ptr<Oversampler<2>>& os, int q) {
      if (os)
      {
        // Reset builds the resamplers afresh, with the new quality when it changed.
        os->SetQuality(q);
        os->Reset(sampleRate, maxBlock);
      }
      else
      {
        os = std::make_unique<Oversampler<2>>(kOversamplingFactor, q, sampleRate, maxBlock);
        os->BuildResamplers();
      }
    };
    build(oversampler, quality);
    build(standbyOversampler, otherQuality);
  }
  else if (oversampler)
  {
    if (oversampler->GetQuality() != quality && standbyOversampler && standbyOversampler->GetQuality() == quality)
      std::swap(oversampler, standbyOversampler);
    ClearResamplers();
  }

  oversamplerLatency = oversampler ? oversampler->GetLatency() : 0;

  if (mayAllocate)
  {
    // The upsampler may deliver more than factor × block samples in one call; the 4× buffers
    // hold whatever it can deliver.
    const size_t frames = static_cast<size_t>(maxBlock);
    size_t oversampledFrames = frames * kOversamplingFactor;
    for (const auto* os : {oversampler.get(), standbyOversampler.get()})
      if (os)
        oversampledFrames = std::max(oversampledFrames, static_cast<size_t>(os->GetMaxUpsampledLength()));

    auto size = [](std::vector<double>& buffer, size_t n) { buffer.assign(n, 0.0); };
    size(oversampledLeft, oversampledFrames);
    size(oversampledRight, oversampledFrames);
    size(directLeft, frames);
    size(directRight, frames);
    size(silenceBuffer, frames);
    size(upsamplerInputLeft, frames);
    size(upsamplerInputRight, frames);
    size(directSidechainLeft, frames);
    size(directSidechainRight, frames);
    size(oversampledSidechainLeft, oversampledFrames);
    size(oversampledSidechainRight, oversampledFrames);
    size(discardLeft, frames);
    size(discardRight, frames);
    bufferFrames = maxBlock;
  }

  transitionLength = std::max(1, static_cast<int>(sampleRate * kTransitionSeconds));
}

bool Kestrel::CanOversample() const { return oversampler && oversampler->GetFactor() >= 2; }

int Kestrel::ActiveFactor() const
{
  return oversamplingActive && CanOversample() ? oversampler->GetFactor() : 1;
}

double Kestrel::GetEffectiveSampleRate() const { return GetSampleRate() * ActiveFactor(); }

// ---------------------------------------------------------------------------------------
// Latency

void Kestrel::ReportLatencyNow(int latency)
{
  latencyChangePending = false;
  if (latency != reportedLatency.load())
  {
    SetLatency(latency);
    reportedLatency = latency;
  }
}

void Kestrel::QueueLatencyReport(int latency)
{
  // Always queued, even when it equals the last latency reported: an earlier change may still
  // be waiting, and OnIdle must report the newest value, not that one.
  pendingLatency.store(latency, std::memory_order_relaxed);
  latencyChangePending.store(true, std::memory_order_release);
  SetOutputLatency(latency);
}

} // namespace fenmoor

namespace iplug
{

Plugin* MakePlug(const InstanceInfo& info)
{
  static std::mutex sMutex;
  std::lock_guard<std::mutex> lock(sMutex);
  return new fenmoor::Kestrel(info);
}

} // namespace iplug
