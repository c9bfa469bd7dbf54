// Kestrel: the block paths. Channel resolution, the direct path at the host rate, the 4×
// oversampled path and the crossfaded switch between the two, which leaves the idle
// resamplers silent.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kestrel.h"
#include "IPlugDenormalFlush.h"

namespace fenmoor
{

namespace
{
// The switch dips to −20 dB, not to silence.
constexpr double kTransitionFloor = 0.1;
constexpr double kTransitionDepth = 0.9;

double Finite(double x) { return std::fabs(x) <= std::numeric_limits<double>::max() ? x : 0.0; }

void Copy(const double* src, double* dst, int n)
{
  if (src != dst && n > 0)
    std::copy(src, src + n, dst);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Entry points

void Kestrel::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int frames)
{
  iplug::ScopedDenormalFlush flush;
  // Blocks are never larger than the maximum given at activation; a larger one (outside that
  // contract) is processed as far as the buffers reach and the rest silenced.
  const int processed = std::min(frames, bufferFrames);
  ProcessAudioBlock(inputs, outputs, processed, true);
  if (frames > processed && outputs)
  {
    for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
      if (outputs[c])
        std::fill(outputs[c] + std::max(processed, 0), outputs[c] + frames, 0.0);
  }
}

void Kestrel::ProcessWhileBypassed(iplug::sample** inputs, int frames)
{
  iplug::ScopedDenormalFlush flush;
  iplug::sample* discard[2] = {discardLeft.data(), discardRight.data()};
  ProcessAudioBlock(inputs, discard, std::min(frames, bufferFrames), false);
}

// ---------------------------------------------------------------------------------------
// Channels

Kestrel::Routing Kestrel::ResolveChannels(iplug::sample** inputs, iplug::sample** outputs, int frames)
{
  auto present = [&](int ch) {
    return inputs && ch >= 0 && ch < maxInputChannels && IsChannelConnected(iplug::kInput, ch) && inputs[ch];
  };

  Routing io;
  io.stereoIn = mainInputWidth >= 2 && maxInputChannels >= 2 && present(1);
  const bool sidechainLeft = maxInputBuses >= 2 && present(sidechainSlot);
  const bool sidechainRight = maxInputBuses >= 2 && present(sidechainSlot + 1);

  io.l = inputs && maxInputChannels >= 1 && inputs[0] ? inputs[0] : silenceBuffer.data();
  if (io.stereoIn)
    io.r = inputs[1];
  else
  {
    // A mono input is its own right channel.
    Copy(io.l, monoRightInput.data(), std::min(frames, static_cast<int>(monoRightInput.size())));
    io.r = monoRightInput.data();
  }
  io.scL = sidechainLeft ? inputs[sidechainSlot] : io.l;
  io.scR = sidechainRight ? inputs[sidechainSlot + 1] : io.scL;

  io.out0 = outputs ? outputs[0] : nullptr;
  io.out1 = outputs && NChannelsConnected(iplug::kOutput) >= 2 ? outputs[1] : nullptr;
  return io;
}

// ---------------------------------------------------------------------------------------
// Paths

void Kestrel::ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int frames, bool pushMeters)
{
  StartTransitionIfRequested();

  if (oversamplingActive && CanOversample())
    ProcessOversampledBlock(inputs, outputs, frames, pushMeters);
  else
    ProcessDirectBlock(inputs, outputs, frames, pushMeters);

  if (!transitionPending)
    return;

  iplug::sample* out0 = outputs ? outputs[0] : nullptr;
  iplug::sample* out1 = outputs && NChannelsConnected(iplug::kOutput) >= 2 ? outputs[1] : nullptr;
  ApplyTransitionFade(out0, out1, frames);

  transitionPosition += std::max(frames, 0);
  if (transitionPosition >= transitionLength)
    FinishTransitionPhase();
}

void Kestrel::ProcessDirectBlock(iplug::sample** inputs, iplug::sample** outputs, int frames, bool pushMeters)
{
  const Routing io = ResolveChannels(inputs, outputs, frames);
  const int n = std::max(frames, 0);

  // The engine works in place: in the host's output buffers when there is one for each
  // input channel and neither output is the other channel's input, else in its own.
  const bool inOutputs = io.stereoIn && io.out0 && io.out1 && io.out0 != io.out1 && io.out0 != io.r &&
                         io.out1 != io.l;
  double* left = inOutputs ? io.out0 : directLeft.data();
  double* right = inOutputs ? io.out1 : directRight.data();

  // Non-finite samples enter the engine as silence (ProcessDSPBlock checks the input pair as
  // it copies it). The side-chain is only read when the detector listens to it, and is taken
  // before the outputs are written.
  const kernels::Kernels& k = *dspKernels;
  const double* scL = left;
  const double* scR = right;
  if (detectSidechain.load(std::memory_order_relaxed) == 1)
  {
    k.copyFinite(io.scL, directSidechainLeft.data(), n);
    k.copyFinite(io.scR, directSidechainRight.data(), n);
    scL = directSidechainLeft.data();
    scR = directSidechainRight.data();
  }

  double maxIn = 0.0;
  double maxOut = 0.0;
  double minGain = 1.0;
  ProcessDSPBlock(io.l, io.r, scL, scR, left, right, frames, maxIn, maxOut, minGain);

  if (!inOutputs)
  {
    if (io.out0)
      Copy(directLeft.data(), io.out0, n);
    if (io.out1)
      Copy(io.stereoIn ? directRight.data() : directLeft.data(), io.out1, n);
  }

  if (pushMeters)
    PushDelayedMeterValues(maxIn, meterMode.load(std::memory_order_relaxed) == 0 ? maxOut : minGain);
}

void Kestrel::ProcessOversampledBlock(iplug::sample** inputs, iplug::sample** outputs, int frames, bool pushMeters)
{
  const Routing io = ResolveChannels(inputs, outputs, frames);
  const int n = std::max(frames, 0);
  const kernels::Kernels& k = *dspKernels;

  k.copyFinite(io.l, upsamplerInputLeft.data(), n);
  k.copyFinite(io.r, upsamplerInputRight.data(), n);

  // Upsample into the oversampled buffers; without upsamplers both channels pass at the
  // host rate.
  int factor = oversampler->GetFactor();
  int count4 = 0;
  HalfBandResampler* up0 = oversampler->GetUpsampler(0);
  HalfBandResampler* up1 = oversampler->GetUpsampler(1);
  const int capacity = static_cast<int>(std::min(oversampledLeft.size(), oversampledRight.size()));
  if (up0 && up1) // the right delivers the same count as the left
    count4 = HalfBandResampler::processPairInto(*up0, *up1, upsamplerInputLeft.data(), upsamplerInputRight.data(), n,
                                                oversampledLeft.data(), oversampledRight.data(), capacity);
  else
  {
    factor = 1;
    count4 = std::clamp(n, 0, capacity);
    Copy(upsamplerInputLeft.data(), oversampledLeft.data(), count4);
    Copy(upsamplerInputRight.data(), oversampledRight.data(), count4);
  }

  // The side-chain only feeds the detector, and only when it listens to it: held at the
  // higher rate, not filtered.
  const double* scL = oversampledLeft.data();
  const double* scR = oversampledRight.data();
  if (detectSidechain.load(std::memory_order_relaxed) == 1)
  {
    double* holdLeft = oversampledSidechainLeft.data();
    double* holdRight = oversampledSidechainRight.data();
    for (int i = 0; i < count4; ++i)
    {
      const int j = std::min(i / factor, n - 1);
      holdLeft[i] = Finite(io.scL[j]);
      holdRight[i] = Finite(io.scR[j]);
    }
    scL = holdLeft;
    scR = holdRight;
  }

  double maxIn = 0.0;
  double maxOut = 0.0;
  double minGain = 1.0;
  ProcessDSPBlock(oversampledLeft.data(), oversampledRight.data(), scL, scR, oversampledLeft.data(),
                  oversampledRight.data(), count4, maxIn, maxOut, minGain);

  double* downLeft = nullptr;
  double* downRight = nullptr;
  oversampler->DownsampleBlockPair(oversampledLeft.data(), oversampledRight.data(), count4, n, downLeft, downRight);

  if (io.out0)
    Copy(downLeft, io.out0, n);
  if (io.out1)
    Copy(io.stereoIn ? downRight : downLeft, io.out1, n);

  if (pushMeters)
    PushDelayedMeterValues(maxIn, meterMode.load(std::memory_order_relaxed) == 0 ? maxOut : minGain);
}

// ---------------------------------------------------------------------------------------
// Switching between the paths

void Kestrel::StartTransitionIfRequested()
{
  // A request is taken up when no switch is running; one that arrives during a switch is
  // honoured at the fade-out's end, or by a new switch after the fade-in.
  if (transitionPending || oversamplingRequested.load(std::memory_order_relaxed) == oversamplingActive)
    return;
  transitionPending = true;
  transitionFadingOut = true;
  transitionPosition = 0;
}

void Kestrel::ApplyTransitionFade(iplug::sample* out0, iplug::sample* out1, int frames) const
{
  const double position = transitionPosition;
  const double length = transitionLength;
  for (int i = 0; i < frames; ++i)
  {
    double gain = transitionFadingOut ? kTransitionFloor : 1.0;
    if (transitionLength > 0)
    {
      const double x = std::min(1.0, (i + position) / length);
      gain = transitionFadingOut ? 1.0 - kTransitionDepth * x : kTransitionFloor + kTransitionDepth * x;
    }
    if (out0)
      out0[i] *= gain;
    if (out1)
      out1[i] *= gain;
  }
}

void Kestrel::FinishTransitionPhase()
{
  transitionPosition = 0;
  if (!transitionFadingOut)
  {
    transitionPending = false;
    return;
  }

  // Middle of the switch, at the bottom of the dip: the new path takes over.
  const double oldRate = GetEffectiveSampleRate();
  oversamplingActive = oversamplingRequested.load(std::memory_order_relaxed);
  UpdateEnvelopeSampleRates();
  ConvertTimeConstants(oldRate, GetEffectiveSampleRate());

  const bool oversampled = oversamplingActive && CanOversample();
  const int blockSize = GetBlockSize();
  meterDelayEntries = oversampled && oversamplerLatency > 0 && blockSize > 0 ? oversamplerLatency / blockSize + 1 : 0;
  if (!meterDelay.empty())
    meterDelayEntries = std::min(meterDelayEntries, static_cast<int>(meterDelay.size()) - 1);

  // The idle resamplers must hold silence when the oversampled path resumes. Feeding them
  // silence every block would cost more than the direct path itself; clearing their memory
  // now leaves them in the state that silence converges to.
  if (!oversampled)
    ClearResamplers();

  QueueLatencyReport(oversampled ? oversamplerLatency : 0);
  transitionFadingOut = false;
}

void Kestrel::ConvertTimeConstants(double oldRate, double newRate)
{
  // The gain computer keeps the attack and release coefficients of the overshoot that last
  // raised its tracker, possibly for a long time; at a new rate they must keep their times
  // in seconds: c = exp(−1/(rate·T)), so c_new = c_old^(old rate / new rate).
  if (!(oldRate > 0.0) || !(newRate > 0.0) || oldRate == newRate)
    return;
  const double exponent = oldRate / newRate;
  attackCoef = std::pow(attackCoef, exponent);
  releaseCoef = std::pow(releaseCoef, exponent);
}

void Kestrel::ClearResamplers()
{
  if (!oversampler)
    return;
  for (int c = 0; c < 2; ++c)
  {
    if (HalfBandResampler* up = oversampler->GetUpsampler(c))
      up->clear();
    if (HalfBandResampler* down = oversampler->GetDownsampler(c))
      down->clear();
  }
}

} // namespace fenmoor
