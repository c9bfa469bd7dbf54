#pragma once
// Oversampler for NChannels channels: per channel an upsampler from the host rate to
// factor × host rate and a downsampler back, plus the buffers that let the downsampler hand
// back exactly the number of samples the host asked for. It also knows the combined delay
// of the round trip, which the plug-in reports to the host while it oversamples.
//
// Life cycle: construct with the settings, then BuildResamplers() (the constructor leaves
// the resamplers empty, so a caller that is about to Reset does not build twice); Reset()
// rebuilds for a new rate or block size. Both allocate: call them at activation or reset,
// never from a process call. Upsample() and DownsampleBlock() allocate nothing.
//
// The factor must be 2 or 4 for resampling to happen; any other factor leaves the
// resamplers empty, and both directions then pass their input through with latency 0.

#include "HalfBandResampler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace fenmoor
{

/** Filter settings of one oversampling quality. */
struct OversamplingQuality
{
  double transitionBand; // percent of the host Nyquist frequency left as transition band
  double attenuationDb;  // least attenuation of images and aliases that reach the pass band
  EPhaseResponse phase;
};

/** Quality table, index → settings:
 *   0: 20 %, 80 dB, minimum phase     3: 5 %, 150 dB, minimum phase
 *   1: 15 %, 96 dB, minimum phase     4: 2 %, 180 dB, minimum phase
 *   2: 10 %, 120 dB, minimum phase    5: 2 %, 180 dB, linear phase
 *  Any other index gives the settings of 2. The plug-in uses 2 in real time and 3 while
 *  the host renders offline. */
OversamplingQuality GetOversamplingQuality(int quality);

/** Nearest integer, halves away from zero. */
inline int NearestInteger(double x)
{
  return static_cast<int>(std::trunc(x + std::copysign(0.49999999999999994, x)));
}

template <int NChannels>
class Oversampler
{
  static_assert(NChannels >= 1, "an oversampler needs at least one channel");

public:
  /** Stores the settings; the resamplers stay empty until BuildResamplers(). */
  Oversampler(int factor, int quality, double sampleRate, int maxBlockSize)
    : mFactor(factor), mQuality(quality), mSampleRate(sampleRate), mMaxBlockSize(maxBlockSize)
  {
  }

  Oversampler(const Oversampler&) = delete;
  Oversampler& operator=(const Oversampler&) = delete;

  /** Creates every channel's resamplers afresh (filter memory cleared) from the current
   *  factor, quality, sample rate and maximum block, sizes the buffers and computes the
   *  latency. */
  void BuildResamplers()
  {
    const OversamplingQuality settings = GetOversamplingQuality(mQuality);
    const int maxBlock = std::max(0, mMaxBlockSize);
    for (int c = 0; c < NChannels; ++c)
    {
      mUpsamplers[c] = MakeResampler(mSampleRate, mFactor * mSampleRate, maxBlock, settings);
      mDownsamplers[c] = MakeResampler(mFactor * mSampleRate, mSampleRate, mFactor * maxBlock, settings);
      mUpsamplerInputs[c].assign(static_cast<size_t>(maxBlock), 0.0);
      const int maxOut = mDownsamplers[c] ? mDownsamplers[c]->getMaxOutLen(mFactor * maxBlock) : 0;
      mDownsamplerOutputs[c].assign(static_cast<size_t>(maxBlock), 0.0);
      mCarry[c].assign(static_cast<size_t>(maxOut), 0.0);
      mPending[c] = 0;
    }
    mLatency = 0;
    const HalfBandResampler* up = mUpsamplers[0].get();
    const HalfBandResampler* down = mDownsamplers[0].get();
    if (up && down)
    {
      const double u = up->getInLenBeforeOutPos(0) + up->getLatencyFrac();
      const double d = down->getInLenBeforeOutPos(0) + down->getLatencyFrac();
      mLatency = NearestInteger(u + d / mFactor);
    }
  }

  /** New sample rate and maximum block. With a factor of 2 or more everything is rebuilt;
   *  below 2 the resamplers and buffers are released and the latency is 0. */
  void Reset(double sampleRate, int maxBlockSize)
  {
    mSampleRate = sampleRate;
    mMaxBlockSize = maxBlockSize;
    if (mFactor >= 2)
    {
      BuildResamplers();
      return;
    }
    for (int c = 0; c < NChannels; ++c)
    {
      mUpsamplers[c].reset();
      mDownsamplers[c].reset();
      mUpsamplerInputs[c] = std::vector<double>();
      mDownsamplerOutputs[c] = std::vector<double>();
      mCarry[c] = std::vector<double>();
      mPending[c] = 0;
    }
    mLatency = 0;
  }

  /** Upsamples frames samples of one channel (at most the maximum block; more are ignored).
   *  Sets out to the result and returns its length, frames × factor. Without an upsampler
   *  for the channel, out := in and the return is frames. */
  int Upsample(int channel, const double* in, int frames, const double*& out)
  {
    HalfBandResampler* up = GetUpsampler(channel);
    if (mFactor < 2 || up == nullptr || in == nullptr)
    {
      out = in;
      return frames;
    }
    std::vector<double>& input = mUpsamplerInputs[channel];
    const int n = std::clamp(frames, 0, static_cast<int>(input.size()));
    std::copy(in, in + n, input.begin());
    double* result = nullptr;
    const int produced = up->process(input.data(), n, result);
    out = result;
    return produced;
  }

  /** Downsamples one channel's upsampled (and processed) block of srcCount samples and
   *  hands back exactly frames samples (at most the maximum block) through out.
   *
   *  The block is always given to the downsampler, so every upsampled block is
   *  downsampled exactly once and nothing is dropped: samples left over from earlier
   *  calls come first, then the new ones; what this call does not need waits in the
   *  channel's carry buffer for the next one. Positions nothing has been produced for yet
   *  (only possible with a resampler that withholds output) are filled with zeros.
   *  Without a downsampler for the channel (or with a factor below 2), out := src. */
  int DownsampleBlock(int channel, double* src, int srcCount, int frames, double*& out)
  {
    HalfBandResampler* down = GetDownsampler(channel);
    if (mFactor < 2 || down == nullptr)
    {
      out = src;
      return frames;
    }
    frames = std::clamp(frames, 0, static_cast<int>(mDownsamplerOutputs[channel].size()));
    out = mDownsamplerOutputs[channel].data();
    const int filled = TakeCarry(channel, frames);
    double* produced = nullptr;
    const int count = src != nullptr && srcCount > 0 ? down->process(src, srcCount, produced) : 0;
    Place(channel, produced, count, filled, frames);
    return frames;
  }

  /** DownsampleBlock for channels 0 and 1 with the same srcCount and frames, with the same
   *  results; the two downsamplers run together where they can. */
  int DownsampleBlockPair(double* srcA, double* srcB, int srcCount, int frames, double*& outA, double*& outB)
  {
    static_assert(NChannels >= 2, "a pair needs two channels");
    HalfBandResampler* downA = GetDownsampler(0);
    HalfBandResampler* downB = GetDownsampler(1);
    if (mFactor < 2 || !downA || !downB || !srcA || !srcB || srcCount <= 0 || mPending[0] != mPending[1])
    {
      DownsampleBlock(0, srcA, srcCount, frames, outA);
      return DownsampleBlock(1, srcB, srcCount, frames, outB);
    }
    frames = std::clamp(frames, 0, static_cast<int>(mDownsamplerOutputs[0].size()));
    outA = mDownsamplerOutputs[0].data();
    outB = mDownsamplerOutputs[1].data();
    const int filledA = TakeCarry(0, frames);
    const int filledB = TakeCarry(1, frames);
    double* producedA = nullptr;
    double* producedB = nullptr;
    const int count = HalfBandResampler::processPair(*downA, *downB, srcA, srcB, srcCount, producedA, producedB);
    Place(0, producedA, count, filledA, frames);
    Place(1, producedB, count, filledB, frames);
    return frames;
  }

  int GetFactor() const { return mFactor; }
  int GetQuality() const { return mQuality; }
  /** Stores a new quality; it takes effect at the next BuildResamplers() or Reset(). */
  void SetQuality(int quality) { mQuality = quality; }
  double GetSampleRate() const { return mSampleRate; }
  int GetMaxBlockSize() const { return mMaxBlockSize; }
  /** Combined delay of upsampler and downsampler in host samples (0 without resamplers). */
  int GetLatency() const { return mLatency; }

  /** Most samples one Upsample() call can deliver: what the oversampled work buffers must
   *  hold. factor × maximum block with resamplers, the maximum block without. */
  int GetMaxUpsampledLength() const
  {
    const HalfBandResampler* up = mUpsamplers[0].get();
    return up ? up->getMaxOutLen(std::max(0, mMaxBlockSize)) : std::max(0, mMaxBlockSize);
  }

  /** Samples waiting in a channel's carry buffer. */
  int GetPending(int channel) const { return InRange(channel) ? mPending[channel] : 0; }

  HalfBandResampler* GetUpsampler(int channel) const
  {
    return InRange(channel) ? mUpsamplers[channel].get() : nullptr;
  }

  HalfBandResampler* GetDownsampler(int channel) const
  {
    return InRange(channel) ? mDownsamplers[channel].get() : nullptr;
  }

private:
  static bool InRange(int channel) { return channel >= 0 && channel < NChannels; }

  /** Moves up to frames samples waiting in the channel's carry buffer to the front of its
   *  output; returns how many. */
  int TakeCarry(int channel, int frames)
  {
    std::vector<double>& output = mDownsamplerOutputs[channel];
    std::vector<double>& carry = mCarry[channel];
    int& pending = mPending[channel];
    const int taken = std::min(pending, frames);
    std::copy(carry.begin(), carry.begin() + taken, output.begin());
    if (taken > 0)
      std::copy(carry.begin() + taken, carry.begin() + pending, carry.begin());
    pending -= taken;
    return taken;
  }

  /** Appends count newly produced samples after the filled ones, up to frames; the rest
   *  waits in the carry buffer, and positions still unfilled are zeroed. */
  void Place(int channel, const double* produced, int count, int filled, int frames)
  {
    std::vector<double>& output = mDownsamplerOutputs[channel];
    std::vector<double>& carry = mCarry[channel];
    int& pending = mPending[channel];
    if (produced != nullptr && count > 0)
    {
      const int use = std::min(count, frames - filled);
      std::copy(produced, produced + use, output.begin() + filled);
      filled += use;
      // The carry holds the downsampler's largest output for a full block; it can only
      // run out of room when a caller feeds more than factor × frames samples per call
      // for a long time, which is outside the contract. The newest samples are dropped then.
      const int keep = std::min(count - use, static_cast<int>(carry.size()) - pending);
      std::copy(produced + use, produced + use + keep, carry.begin() + pending);
      pending += keep;
    }
    std::fill(output.begin() + filled, output.begin() + frames, 0.0);
  }

  static std::unique_ptr<HalfBandResampler> MakeResampler(double srcRate, double dstRate, int maxInLen,
                                                          const OversamplingQuality& settings)
  {
    auto resampler = std::make_unique<HalfBandResampler>(srcRate, dstRate, maxInLen, settings.transitionBand,
                                                         settings.attenuationDb, settings.phase);
    if (!resampler->isValid())
      resampler.reset();
    return resampler;
  }

  int mFactor;
  int mQuality;
  double mSampleRate;
  int mMaxBlockSize;
  int mLatency = 0;
  std::unique_ptr<HalfBandResampler> mUpsamplers[NChannels];
  std::unique_ptr<HalfBandResampler> mDownsamplers[NChannels];
  std::vector<double> mUpsamplerInputs[NChannels];
  std::vector<double> mDownsamplerOutputs[NChannels];
  std::vector<double> mCarry[NChannels];
  int mPending[NChannels] = {};
};

extern template class Oversampler<2>;

} // namespace fenmoor
