// fenmoor::Oversampler<2>: quality table, reported latency against the real delay, the
// carry logic of DownsampleBlock, resets and allocation-free processing.

#include "AllocationCounter.h"
#include "Oversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using fenmoor::GetOversamplingQuality;
using fenmoor::HalfBandResampler;
using fenmoor::Oversampler;

constexpr double kRate = 48000.0;

/** An oversampler as the plug-in makes it: factor 4, then BuildResamplers(). */
struct Built
{
  Oversampler<2> os;
  Built(int quality, int maxBlock, int factor = 4) : os(factor, quality, kRate, maxBlock) { os.BuildResamplers(); }
};

/** Host-rate signal → Upsample → DownsampleBlock for both channels, in blocks whose sizes
 *  cycle through `blocks`. Returns channel 0's output; channel 1 gets the negated input
 *  and must give the negated output. */
std::vector<double> RoundTrip(Oversampler<2>& os, const std::vector<double>& in, const std::vector<int>& blocks)
{
  std::vector<double> out;
  std::vector<double> upsampled[2];
  size_t position = 0;
  for (size_t b = 0; position < in.size(); ++b)
  {
    const int frames = static_cast<int>(std::min(in.size() - position, static_cast<size_t>(blocks[b % blocks.size()])));
    std::vector<double> channelIn[2] = {{in.begin() + static_cast<std::ptrdiff_t>(position),
                                         in.begin() + static_cast<std::ptrdiff_t>(position + frames)},
                                        {}};
    for (const double x : channelIn[0])
      channelIn[1].push_back(-x);
    double* results[2] = {};
    for (int c = 0; c < 2; ++c)
    {
      const double* up = nullptr;
      const int count = os.Upsample(c, channelIn[c].data(), frames, up);
      EXPECT_EQ(count, frames * os.GetFactor());
      upsampled[c].assign(up, up + count);
      EXPECT_EQ(os.DownsampleBlock(c, upsampled[c].data(), count, frames, results[c]), frames);
      EXPECT_EQ(os.GetPending(c), 0);
    }
    // Equal up to rounding: the resamplers carry a tiny constant against subnormals.
    for (int i = 0; i < frames; ++i)
      EXPECT_NEAR(results[1][i], -results[0][i], 1e-14);
    out.insert(out.end(), results[0], results[0] + frames);
    position += static_cast<size_t>(frames);
  }
  return out;
}

size_t PeakIndex(const std::vector<double>& x)
{
  size_t peak = 0;
  for (size_t i = 1; i < x.size(); ++i)
    if (std::fabs(x[i]) > std::fabs(x[peak]))
      peak = i;
  return peak;
}

TEST(OversamplingQuality, Table)
{
  struct Row
  {
    int index;
    double transitionBand;
    double attenuationDb;
    fenmoor::EPhaseResponse phase;
  };
  const Row rows[] = {
    {0, 20, 80, fenmoor::kMinimumPhase},  {1, 15, 96, fenmoor::kMinimumPhase},
    {2, 10, 120, fenmoor::kMinimumPhase}, {3, 5, 150, fenmoor::kMinimumPhase},
    {4, 2, 180, fenmoor::kMinimumPhase},  {5, 2, 180, fenmoor::kLinearPhase},
    {-1, 10, 120, fenmoor::kMinimumPhase}, {6, 10, 120, fenmoor::kMinimumPhase},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.index);
    const fenmoor::OversamplingQuality q = GetOversamplingQuality(row.index);
    EXPECT_EQ(q.transitionBand, row.transitionBand);
    EXPECT_EQ(q.attenuationDb, row.attenuationDb);
    EXPECT_EQ(q.phase, row.phase);
  }
}

TEST(Oversampler, NearestRoundsHalvesAwayFromZero)
{
  EXPECT_EQ(fenmoor::NearestInteger(5.5), 6);
  EXPECT_EQ(fenmoor::NearestInteger(5.49), 5);
  EXPECT_EQ(fenmoor::NearestInteger(0.49999999999999994), 0);
  EXPECT_EQ(fenmoor::NearestInteger(-2.5), -3);
  EXPECT_EQ(fenmoor::NearestInteger(-2.4), -2);
}

// ---------------------------------------------------------------------------------------
// Latency

class ReportedLatency : public ::testing::TestWithParam<int>
{
};

TEST_P(ReportedLatency, ImpulsePeakComesOutAtTheReportedLatency)
{
  const int quality = GetParam();
  Built b(quality, 64);
  const int latency = b.os.GetLatency();
  ASSERT_GT(latency, 0);
  // Impulses at several positions relative to the block boundaries.
  for (const size_t at : {size_t{0}, size_t{37}, size_t{63}})
  {
    SCOPED_TRACE(at);
    b.os.Reset(kRate, 64);
    std::vector<double> in(static_cast<size_t>(latency) + 200 + at, 0.0);
    in[at] = 1.0;
    const std::vector<double> out = RoundTrip(b.os, in, {64, 17, 50, 1, 64});
    const long peak = static_cast<long>(PeakIndex(out)) - static_cast<long>(at);
    EXPECT_LE(std::labs(peak - latency), 1) << "peak at " << peak << ", reported " << latency;
  }
}

INSTANTIATE_TEST_SUITE_P(Qualities, ReportedLatency, ::testing::Values(0, 1, 2, 3, 4, 5));

TEST(Oversampler, RealTimeQualityHasAtMostEightSamplesOfLatency)
{
  Built realTime(2, 256);
  Built offline(3, 256);
  EXPECT_LE(realTime.os.GetLatency(), 8);
  // The latency the plug-in reports changes when it switches to offline quality.
  EXPECT_NE(realTime.os.GetLatency(), offline.os.GetLatency());

  realTime.os.SetQuality(3);
  realTime.os.BuildResamplers();
  EXPECT_EQ(realTime.os.GetQuality(), 3);
  EXPECT_EQ(realTime.os.GetLatency(), offline.os.GetLatency());
}

TEST(Oversampler, LowFrequenciesComeBackDelayedByTheRoundTripDelay)
{
  // A slow sine in irregular blocks comes out as the same sine, continuous, delayed by the
  // resamplers' low-frequency delay (of which the reported latency is the rounding).
  Built b(2, 128);
  const HalfBandResampler* up = b.os.GetUpsampler(0);
  const HalfBandResampler* down = b.os.GetDownsampler(0);
  const double delay = up->getLatency() + down->getLatency() / 4.0;
  EXPECT_EQ(b.os.GetLatency(), fenmoor::NearestInteger(delay));

  const double cycles = 0.002;
  std::vector<double> in(3000);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = std::sin(2.0 * std::numbers::pi * cycles * static_cast<double>(i));
  const std::vector<double> out = RoundTrip(b.os, in, {128, 1, 77, 3, 128, 31});
  double worst = 0.0;
  for (size_t i = 500; i < out.size(); ++i)
  {
    const double expected = std::sin(2.0 * std::numbers::pi * cycles * (static_cast<double>(i) - delay));
    worst = std::max(worst, std::fabs(out[i] - expected));
  }
  EXPECT_LT(worst, 1e-4);
}

// ---------------------------------------------------------------------------------------
// DownsampleBlock

TEST(DownsampleBlock, EveryBlockIsDownsampledOnceAndNothingIsLost)
{
  // Ask for a different number of frames than each block carries, so samples wait in the
  // carry buffer, including the case where the carry alone already covers the request.
  // The concatenated output must be the reference stream of one downsampler fed every
  // block once, with zeros only where nothing had been produced yet.
  constexpr int kMaxBlock = 64;
  Built b(2, kMaxBlock);
  HalfBandResampler reference(4 * kRate, kRate, 4 * kMaxBlock, 10.0, 120.0, fenmoor::kMinimumPhase);

  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  struct Call
  {
    int srcCount;
    int frames;
    int pendingAfter;
  };
  const Call calls[] = {
    {256, 40, 24}, // 64 produced, 40 used
    {256, 64, 24}, // 24 from the carry, 40 new
    {128, 16, 40}, // the carry alone covers the request; the block still goes through
    {0, 32, 8},    // nothing new
    {256, 8, 64},  // the carry fills up to its size
    {0, 64, 0},    // exactly the rest
    {0, 10, 0},    // nothing available: zeros
    {256, 64, 0},  // and the stream goes on where it stopped
  };

  size_t expectedPosition = 0; // next reference sample not yet handed out
  std::vector<double> referenceStream;
  for (const Call& call : calls)
  {
    std::vector<double> src(static_cast<size_t>(call.srcCount));
    for (double& x : src)
      x = noise(random);
    if (call.srcCount > 0)
    {
      std::vector<double> copy = src;
      double* produced = nullptr;
      const int n = reference.process(copy.data(), call.srcCount, produced);
      referenceStream.insert(referenceStream.end(), produced, produced + n);
    }

    double* out = nullptr;
    ASSERT_EQ(b.os.DownsampleBlock(0, src.data(), call.srcCount, call.frames, out), call.frames);
    EXPECT_EQ(b.os.GetPending(0), call.pendingAfter);
    for (int i = 0; i < call.frames; ++i)
    {
      if (expectedPosition < referenceStream.size())
        EXPECT_EQ(out[i], referenceStream[expectedPosition++]) << "frame " << i;
      else
        EXPECT_EQ(out[i], 0.0) << "frame " << i;
    }
  }
  EXPECT_EQ(expectedPosition, referenceStream.size());
}

TEST(DownsampleBlock, CarryNeverGrowsBeyondItsSize)
{
  // Feeding far more than is asked for breaks the contract; the carry must still stay
  // within its buffer (one full block's worth of output).
  Built b(2, 64);
  std::vector<double> src(256, 0.5);
  double* out = nullptr;
  for (int call = 0; call < 10; ++call)
  {
    EXPECT_EQ(b.os.DownsampleBlock(1, src.data(), 256, 1, out), 1);
    EXPECT_LE(b.os.GetPending(1), 64);
  }
}

TEST(DownsampleBlock, StartsWithTheFilterDelayNotWithGaps)
{
  // The resamplers deliver output from the first call, so right after a reset the block is
  // full: silence while the filters fill, then the signal. For a step, the block's sum is
  // the frames after the delay (the ringing of the step integrates to almost nothing).
  Built b(2, 64);
  std::vector<double> ones(64, 1.0);
  const double* up = nullptr;
  const int count = b.os.Upsample(0, ones.data(), 64, up);
  std::vector<double> upsampled(up, up + count);
  double* out = nullptr;
  b.os.DownsampleBlock(0, upsampled.data(), count, 64, out);
  EXPECT_NEAR(out[0], 0.0, 1e-3);
  double sum = 0.0;
  for (int i = 0; i < 64; ++i)
    sum += out[i];
  const double delay = b.os.GetUpsampler(0)->getLatency() + b.os.GetDownsampler(0)->getLatency() / 4.0;
  EXPECT_NEAR(sum, 64.0 - delay, 0.05);
}

// ---------------------------------------------------------------------------------------
// Reset and factor

TEST(Oversampler, FactorBelowTwoPassesThroughWithoutLatency)
{
  Oversampler<2> os(1, 2, kRate, 64);
  os.BuildResamplers();
  os.Reset(kRate, 64);
  EXPECT_EQ(os.GetLatency(), 0);
  EXPECT_EQ(os.GetUpsampler(0), nullptr);
  EXPECT_EQ(os.GetDownsampler(1), nullptr);
  EXPECT_EQ(os.GetMaxUpsampledLength(), 64);

  std::vector<double> in(64, 0.25);
  const double* up = nullptr;
  EXPECT_EQ(os.Upsample(0, in.data(), 64, up), 64);
  EXPECT_EQ(up, in.data());
  double* out = nullptr;
  EXPECT_EQ(os.DownsampleBlock(1, in.data(), 64, 64, out), 64);
  EXPECT_EQ(out, in.data());
}

TEST(Oversampler, UnsupportedFactorOrChannelPassesThrough)
{
  Built eight(2, 64, 8);
  EXPECT_EQ(eight.os.GetLatency(), 0);
  EXPECT_EQ(eight.os.GetUpsampler(0), nullptr);

  Built four(2, 64);
  std::vector<double> in(16, 0.5);
  const double* up = nullptr;
  EXPECT_EQ(four.os.Upsample(2, in.data(), 16, up), 16);
  EXPECT_EQ(up, in.data());
  double* out = nullptr;
  EXPECT_EQ(four.os.DownsampleBlock(-1, in.data(), 16, 16, out), 16);
  EXPECT_EQ(out, in.data());
}

TEST(Oversampler, ConstructionLeavesTheResamplersToBuildResamplers)
{
  Oversampler<2> os(4, 2, kRate, 64);
  EXPECT_EQ(os.GetUpsampler(0), nullptr);
  EXPECT_EQ(os.GetLatency(), 0);
  os.BuildResamplers();
  EXPECT_NE(os.GetUpsampler(1), nullptr);
  EXPECT_NE(os.GetDownsampler(1), nullptr);
  EXPECT_EQ(os.GetMaxUpsampledLength(), 256);
}

TEST(Oversampler, ResetRebuildsForTheNewBlockSizeWithClearedMemory)
{
  Built b(2, 64);
  std::vector<double> loud(64, 0.8);
  RoundTrip(b.os, loud, {64});

  b.os.Reset(44100.0, 16);
  EXPECT_EQ(b.os.GetSampleRate(), 44100.0);
  EXPECT_EQ(b.os.GetMaxBlockSize(), 16);
  EXPECT_EQ(b.os.GetMaxUpsampledLength(), 64);
  const std::vector<double> out = RoundTrip(b.os, std::vector<double>(48, 0.0), {16});
  for (const double x : out)
    EXPECT_LT(std::fabs(x), 1e-40);
}

TEST(Oversampler, ProcessingDoesNotAllocate)
{
  Built b(2, 64);
  std::vector<double> in(64, 0.3);
  std::vector<double> upsampled(256);
  kestrel::test::AllocationCounter allocations;
  for (int block = 0; block < 8; ++block)
  {
    for (int c = 0; c < 2; ++c)
    {
      const int frames = 64 - 3 * block;
      const double* up = nullptr;
      const int count = b.os.Upsample(c, in.data(), frames, up);
      std::copy(up, up + count, upsampled.begin());
      double* out = nullptr;
      b.os.DownsampleBlock(c, upsampled.data(), count, frames - (block % 2), out);
    }
  }
  EXPECT_EQ(allocations.count(), 0);
}

} // namespace
