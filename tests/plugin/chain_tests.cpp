// The processing chain: channel and side-chain resolution in every configuration, the
// oversampled path's alignment and alias rejection, the crossfaded switch with its latency
// report, offline forcing, host resets, non-finite input and allocation-free processing.

#include <gtest/gtest.h>

#include <clap/clap.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "AllocationCounter.h"
#include "EngineRig.h"
#include "ReferenceCompressor.h"

namespace kestrel::test
{
namespace
{

// The rate of every activation here. ToneDb and LowpassNoise also read it, so their frequencies
// are in hertz at this rate only.
constexpr double kRate = 48000.0;
using Signal = std::vector<std::vector<double>>;

/** Four input slots: two main channels and two side-chain channels, all different. */
Signal FourChannels(size_t n)
{
  // Slots 2 and 3 are the side-chain and start at four times the main left level, so in side-chain
  // mode they, not the main pair, set the gain.
  Signal s = {PinkNoise(n, 11), PinkNoise(n, 12, 0.5), PinkNoise(n, 13, 2.0), PinkNoise(n, 14, 2.0)};
  for (size_t i = 0; i < n; ++i)
  {
    // Slot 2 is gated in 3000-sample steps: samples 0 to 2999 are at 0.01, 3000 to 5999 at full
    // level, and so on. Slot 3 uses 5000-sample steps in the opposite phase. The two side-chain
    // channels therefore differ, and the detector sees 40 dB jumps that move the gain.
    s[2][i] *= (i / 3000) % 2 ? 1.0 : 0.01;
    s[3][i] *= (i / 5000) % 2 ? 0.01 : 1.0;
  }
  return s;
}

// The tolerance is relative to the wanted value. The 1e-300 floor keeps the bound above zero where
// want is exactly zero.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double relative, const char* what)
{
  // A fatal assertion in a helper returns only from the helper. Checking the size first stops the
  // loop before it indexes past either vector.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], relative * std::fabs(want[i]) + 1e-300) << what << " at " << i;
}

// ---------------------------------------------------------------------------------------
// Channel resolution

struct RoutingCase
{
  const char* name;
  Layout layout;
  int rightSlot;     // input slot the engine uses as the right main channel
  int sidechainL;    // input slots the detector hears in side-chain mode
  int sidechainR;
};

// Each layout is {main in, side-chain, out}. With no side-chain connected, side-chain detection is
// expected to fall back to main slot 0. A mono side-chain feeds both detector channels from slot
// 2. A mono main input makes the right channel a copy of the left.
const RoutingCase kRoutingCases[] = {
  {"Mono", {1, 0, 1}, 0, 0, 0},
  {"MonoMonoSidechain", {1, 1, 1}, 0, 2, 2},
  {"MonoStereoSidechain", {1, 2, 1}, 0, 2, 3},
  {"Stereo", {2, 0, 2}, 1, 0, 0},
  {"StereoMonoSidechain", {2, 1, 2}, 1, 2, 2},
  {"StereoStereoSidechain", {2, 2, 2}, 1, 2, 3},
  {"MonoInStereoOut", {1, 0, 2}, 0, 0, 0},
};

class ChannelResolution : public testing::TestWithParam<RoutingCase>
{
};

TEST_P(ChannelResolution, DetectorAndOutputsHearTheResolvedChannels)
{
  const RoutingCase& c = GetParam();
  EngineRig rig(c.layout);
  rig.Activate(kRate);
  // A value of 1.0 selects the side-chain detector, which matches ref.sidechain below.
  rig.Set(fenmoor::kDetInput, 1.0);
  rig.Set(fenmoor::kThreshold, -30.0);
  // The parameter takes -8 where the reference takes ratio 8. The test relies on the engine
  // mapping one to the other.
  rig.Set(fenmoor::kRatio, -8.0);

  // 24000 samples cover several gate steps of both side-chain slots. At 256 per block this is 93
  // full blocks and a last block of 192 frames.
  const size_t n = 24000;
  const Signal in = FourChannels(n);
  const Signal out = rig.Run(in, 256);

  // Left at its defaults, the reference has a hard knee, a peak detector, no feedback and unity
  // output gain. At kRate it matches the direct path.
  ReferenceCompressor ref;
  ref.sampleRate = kRate;
  ref.thresholdDb = -30.0;
  ref.ratio = 8.0;
  ref.sidechain = true;
  std::vector<double> wantL(n), wantR(n);
  // In mono layouts rightSlot is 0, so the reference computes its gain from the left channel heard
  // twice.
  ref.Process(in[0].data(), in[static_cast<size_t>(c.rightSlot)].data(), in[static_cast<size_t>(c.sidechainL)].data(),
              in[static_cast<size_t>(c.sidechainR)].data(), wantL.data(), wantR.data(), static_cast<int>(n));
  // Without real gain reduction, every routing would give nearly the same output and the
  // comparison would prove nothing.
  ASSERT_LT(ref.minGain, 0.5) << "the side-chain must drive the gain";

  ExpectClose(out[0], wantL, 1e-12, "output 0");
  // With a mono input and stereo output, both outputs must carry the left result.
  if (c.layout.out >= 2)
    ExpectClose(out[1], c.layout.mainIn >= 2 ? wantR : wantL, 1e-12, "output 1");
}

INSTANTIATE_TEST_SUITE_P(Configurations, ChannelResolution, testing::ValuesIn(kRoutingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hosts may hand the same buffer as an input and an output. Whichever buffers are shared, the
// outputs are those of separate buffers, bit for bit.
struct SharedBuffersCase
{
  const char* name;
  int out0, out1; // input slot whose buffer doubles as output 0 and output 1 (−1: its own)
};

// InPlace aliases each output to its own input. Crossed swaps them. LeftOnly shares one buffer.
// SidechainAsOutputs lets the engine overwrite buffers it reads in side-chain mode, so it must
// read them before it writes.
const SharedBuffersCase kSharedBuffersCases[] = {
  {"InPlace", 0, 1},
  {"Crossed", 1, 0},
  {"LeftOnly", 0, -1},
  {"SidechainAsOutputs", 2, 3},
};

class SharedBuffers : public testing::TestWithParam<SharedBuffersCase>
{
};

TEST_P(SharedBuffers, OutputsAreThoseOfSeparateBuffers)
{
  const SharedBuffersCase& c = GetParam();
  constexpr int kBlock = 256;
  constexpr int kBlocks = 40;
  // 40 blocks of 256 give 10240 samples per channel.
  const Signal in = FourChannels(kBlock * kBlocks);
  // Both detector modes run, because aliasing the side-chain buffers matters differently when the
  // detector reads them.
  for (const bool sidechain : {false, true})
  {
    // Both rigs use 256-frame blocks, so their block boundaries line up and a bit-exact comparison
    // is fair.
    EngineRig separate({2, 2, 2}, kBlock);
    EngineRig shared({2, 2, 2}, kBlock);
    for (EngineRig* rig : {&separate, &shared})
    {
      rig->Activate(kRate);
      rig->Set(fenmoor::kThreshold, -30.0);
      rig->Set(fenmoor::kRatio, -8.0);
      rig->Set(fenmoor::kDetInput, sidechain ? 1.0 : 0.0);
    }
    const Signal want = separate.Run(in, kBlock);

    // The buffers are refilled each block because the engine overwrites any of them that double as
    // outputs.
    std::vector<std::vector<double>> buffers(4, std::vector<double>(kBlock));
    std::vector<std::vector<double>> own(2, std::vector<double>(kBlock));
    for (int b = 0; b < kBlocks; ++b)
    {
      for (size_t slot = 0; slot < 4; ++slot)
        std::copy_n(in[slot].begin() + b * kBlock, kBlock, buffers[slot].begin());
      double* inputs[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
      double* outputs[2] = {c.out0 >= 0 ? inputs[c.out0] : own[0].data(),
                            c.out1 >= 0 ? inputs[c.out1] : own[1].data()};
      // Both buses are connected afresh every block, with all four input slots, to match the {2,
      // 2, 2} layout of the separate rig.
      shared.plug->SetChannelConnections(iplug::kInput, 0, 4, true);
      shared.plug->AttachBuffers(iplug::kInput, 0, 4, inputs, kBlock);
      shared.plug->SetChannelConnections(iplug::kOutput, 0, 2, true);
      shared.plug->AttachBuffers(iplug::kOutput, 0, 2, outputs, kBlock);
      shared.plug->ProcessBuffers(0.0, kBlock);
      // An exact comparison: sharing buffers must not change a single bit.
      for (int o = 0; o < 2; ++o)
        for (int i = 0; i < kBlock; ++i)
          ASSERT_EQ(outputs[o][i], want[static_cast<size_t>(o)][static_cast<size_t>(b * kBlock + i)])
            << (sidechain ? "side-chain" : "feed-forward") << ", output " << o << ", block " << b << " at " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedBuffers, testing::ValuesIn(kSharedBuffersCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Oversampled path

/** White noise through four one-pole low-passes at about 1 kHz. */
std::vector<double> LowpassNoise(size_t n, unsigned seed)
{
  // The source is the pink-ish generator, not white noise.
  std::vector<double> x = PinkNoise(n, seed);
  // This is a one-pole coefficient with its corner near 1 kHz: exp(-2π·1000/48000) ≈ exp(-0.131) ≈
  // 0.877.
  const double a = std::exp(-2.0 * std::numbers::pi * 1000.0 / kRate);
  // Four cascaded passes roll off steeply above the corner. This leaves the energy where the
  // resamplers' delay is flat.
  for (int pass = 0; pass < 4; ++pass)
  {
    // Each pass starts from zero state and filters the previous pass's output in place.
    double y = 0.0;
    for (double& v : x)
      v = y = (1.0 - a) * v + a * y;
  }
  return x;
}

/** Normalised cross-correlation of out against in delayed by lag. */
double Correlation(const std::vector<double>& in, const std::vector<double>& out, size_t lag, size_t from)
{
  // The sums run from `from` to the end and read in[i - lag], so `from` must be at least the
  // largest lag tried.
  double xy = 0.0, xx = 0.0, yy = 0.0;
  for (size_t i = from; i < out.size(); ++i)
  {
    xy += in[i - lag] * out[i];
    xx += in[i - lag] * in[i - lag];
    yy += out[i] * out[i];
  }
  // A value of 1 means out is a positive multiple of in delayed by lag.
  return xy / std::sqrt(xx * yy);
}

TEST(OversampledPath, OutputIsTheInputDelayedByTheReportedLatency)
{
  EngineRig rig;
  // The parameter is set before Activate, so the first reset brings the oversampled path in with
  // no crossfade.
  rig.Set(fenmoor::kOversampling, 1.0);
  rig.Activate(kRate);
  const int latency = rig.plug->GetOversamplerLatency();
  ASSERT_GT(latency, 0);
  ASSERT_EQ(rig.plug->GetReportedLatency(), latency);

  // Below 2 kHz, where the resamplers' delay is that of DC to within a fraction of a sample.
  const size_t n = 48000;
  const Signal in = {LowpassNoise(n, 21), LowpassNoise(n, 22)};
  const Signal out = rig.Run(in, 256);

  size_t best = 0;
  double bestCorrelation = -1.0;
  // Lags up to three times the latency are searched, so a peak at any other delay would win
  // instead.
  for (size_t lag = 0; lag < static_cast<size_t>(latency) * 3 + 8; ++lag)
  {
    // The first 1000 samples are skipped, where the output still carries the resamplers' start-up.
    const double r = Correlation(in[0], out[0], lag, 1000);
    if (r > bestCorrelation)
    {
      bestCorrelation = r;
      best = lag;
    }
  }
  EXPECT_EQ(best, static_cast<size_t>(latency));
  EXPECT_GT(bestCorrelation, 0.999);
  // The right channel's level over aligned windows must match within 0.05 dB, so the path has
  // unity gain in the pass band.
  EXPECT_NEAR(20.0 * std::log10(Rms(out[1], 1000, n) / Rms(in[1], 1000 - latency, n - latency)), 0.0, 0.05);
}

/** Level in dB of the component at frequency f (a whole number of cycles in x). */
double ToneDb(const std::vector<double>& x, size_t from, size_t count, double f)
{
  // This is a single-bin DFT of count samples under a Hann window.
  std::complex<double> sum = 0.0;
  for (size_t i = 0; i < count; ++i)
  {
    // The Hann window sums to count/2, so a sine of amplitude A gives |sum| ≈ A·count/4. Dividing
    // by 0.25·count returns A; for A = 0.5 that is about -6.02 dB.
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count));
    const double phase = 2.0 * std::numbers::pi * f * static_cast<double>(i) / kRate;
    sum += window * x[from + i] * std::complex<double>(std::cos(phase), -std::sin(phase));
  }
  // The 1e-300 keeps log10 finite when the bin is exactly zero.
  return 20.0 * std::log10(std::abs(sum) / (0.25 * static_cast<double>(count)) + 1e-300);
}

TEST(OversampledPath, PassesTheBandFlatAndAddsNothing)
{
  EngineRig rig;
  rig.Set(fenmoor::kOversampling, 1.0);
  rig.Activate(kRate);
  for (double f : {1000.0, 10000.0, 20000.0})
  {
    SCOPED_TRACE(f);
    // A reset between frequencies stops the previous tone's state from leaking into the next
    // measurement.
    rig.plug->OnReset();
    const size_t n = 96000;
    const Signal in = {Sine(n, f, kRate, 0.5), Sine(n, f, kRate, 0.5)};
    const Signal out = rig.Run(in, 480);
    // The output's second second is compared with the input's first. The input is a steady sine
    // and the magnitude ignores the latency's phase shift, so only a gain change moves the result.
    EXPECT_NEAR(ToneDb(out[0], 48000, 48000, f), ToneDb(in[0], 0, 48000, f), 0.05);
    // Images of the upsampler or aliases of the downsampler would show up elsewhere.
    for (double other : {f / 2.0, 2.0 * f, 48000.0 - 2.0 * f, 3.0 * f, 24000.0 - f / 4.0})
    {
      // Bins within 100 Hz of the tone would pick up its window leakage rather than a spur.
      if (other <= 0.0 || other >= 24000.0 || std::fabs(other - f) < 100.0)
        continue;
      // The limit is absolute: at least about 104 dB below the -6 dB tone.
      EXPECT_LT(ToneDb(out[0], 48000, 48000, other), -110.0) << other;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The switch between the paths

class Switching : public testing::Test
{
protected:
  // Every Switching test processes in 64-frame blocks, so the path changes only on multiples of
  // 64.
  static constexpr int kBlock = 64;

  void SetUp() override
  {
    rig.Activate(kRate);
    // Activation reports latency 0 exactly once.
    ASSERT_EQ(rig.plug->latencyReports, std::vector<int>({0})) << "the first reset always reports";
    // Run never rewrites the input buffers, so every block feeds this DC level on both channels.
    std::fill(rig.in[0].begin(), rig.in[0].end(), kLevel);
    std::fill(rig.in[1].begin(), rig.in[1].end(), kLevel);
  }

  /** Processes frames in blocks of kBlock, appending output 0. */
  void Run(int frames)
  {
    // Run rounds up to whole blocks. Run(720) processes 12 blocks, which is 768 samples.
    for (int done = 0; done < frames; done += kBlock)
    {
      rig.Process(kBlock);
      output.insert(output.end(), rig.out[0].begin(), rig.out[0].begin() + kBlock);
    }
  }

  /** A requested switch starts with the next block; runs until it has ended. */
  void RunUntilSwitchEnds()
  {
    // The guard caps the wait at 1000 blocks (64000 samples), so a switch that never ends fails
    // instead of hanging.
    Run(kBlock);
    for (int guard = 0; rig.plug->IsTransitionPending() && guard < 1000; ++guard)
      Run(kBlock);
    ASSERT_FALSE(rig.plug->IsTransitionPending());
  }

  static constexpr double kLevel = 0.5;
  EngineRig rig;
  std::vector<double> output;
};

TEST_F(Switching, DipsToMinus20DbSwitchesAndReturnsThenReportsTheLatencyFromIdle)
{
  const int length = rig.plug->GetTransitionLength();
  // 0.015 s × 48000 = 720 samples.
  ASSERT_EQ(length, 720) << "15 ms at 48 kHz";
  const int latency = rig.plug->GetOversamplerLatency();
  ASSERT_GT(latency, 0);

  rig.Set(fenmoor::kOversampling, 1.0);
  // The block after the request already carries the start of the fade-out.
  Run(kBlock);
  ASSERT_TRUE(rig.plug->IsTransitionPending());
  ASSERT_FALSE(rig.plug->IsOversamplingActive()) << "the fade-out runs on the old path";
  // 64 + 768 = 832 samples have now been output. The path swapped at the block boundary at 768.
  Run(length);
  ASSERT_TRUE(rig.plug->IsOversamplingActive());
  // middle is the fade rounded up to whole blocks: (720 + 63) / 64 × 64 = 768.
  const size_t middle = (static_cast<size_t>(length) + kBlock - 1) / kBlock * kBlock;

  // Fade-out on the direct path: exact.
  for (size_t t = 0; t < middle; ++t)
    ASSERT_NEAR(output[t], kLevel * (1.0 - 0.9 * std::min(1.0, t / 720.0)), 1e-12) << t;
  // 0.5 × 0.1 = 0.05, which is -20 dB.
  EXPECT_NEAR(output[middle - 1], kLevel * 0.1, 1e-12) << "down by 20 dB";

  // The host hears of the new latency only from the main thread.
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0}));
  // OnIdle delivers the latency held back by the switch.
  rig.plug->OnIdle();
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0, latency}));
  EXPECT_EQ(rig.plug->GetReportedLatency(), latency);
  rig.plug->OnIdle();
  EXPECT_EQ(rig.plug->latencyReports.size(), 2u) << "reported once";

  // Fade-in on the oversampled path, from resamplers that held silence.
  RunUntilSwitchEnds();
  // The fade-in also spans 768 samples, so the whole switch is 1536.
  EXPECT_EQ(output.size(), 2 * middle);
  EXPECT_LT(std::fabs(output[middle]), 1e-6) << "the resamplers start from silence";
  // The first 200 samples are skipped while the resamplers fill. The tolerance is looser because
  // resampled DC is not exact.
  for (size_t t = middle + 200; t < 2 * middle; ++t)
    ASSERT_NEAR(output[t], kLevel * (0.1 + 0.9 * std::min(1.0, (t - middle) / 720.0)), 1e-4) << t;
  Run(2048);
  EXPECT_NEAR(output.back(), kLevel, 1e-9);

  // And back.
  rig.Set(fenmoor::kOversampling, 0.0);
  RunUntilSwitchEnds();
  EXPECT_FALSE(rig.plug->IsOversamplingActive());
  rig.plug->OnIdle();
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0, latency, 0}));
  // Exact equality: the direct path returns the input level with no filter error.
  EXPECT_EQ(output.back(), kLevel);
}

TEST_F(Switching, OnAndOffWithinTheFadeOutCompletesBothPhasesAndStaysDirect)
{
  rig.Set(fenmoor::kOversampling, 1.0);
  // 256 samples is still inside the 720-sample fade-out.
  Run(256);
  rig.Set(fenmoor::kOversampling, 0.0);
  RunUntilSwitchEnds();
  EXPECT_FALSE(rig.plug->IsOversamplingActive());
  // A minimum of exactly 0.05 shows the fade-out reached its floor before fading back in.
  EXPECT_DOUBLE_EQ(*std::min_element(output.begin(), output.end()), kLevel * 0.1);
  EXPECT_EQ(output.back(), kLevel);
  rig.plug->OnIdle();
  // The path never changed, so there is nothing new to report.
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0}));
}

TEST_F(Switching, RequestDuringTheFadeInIsHonouredAfterIt)
{
  rig.Set(fenmoor::kOversampling, 1.0);
  // 800 rounds up to 832 samples, which is past the swap at 768 and into the fade-in.
  Run(800);
  ASSERT_TRUE(rig.plug->IsOversamplingActive());
  ASSERT_TRUE(rig.plug->IsTransitionPending());
  rig.Set(fenmoor::kOversampling, 0.0);
  // 3072 samples is room for the rest of the fade-in plus a full second switch of 1536.
  Run(4 * 768);
  EXPECT_FALSE(rig.plug->IsTransitionPending());
  EXPECT_FALSE(rig.plug->IsOversamplingActive()) << "the engine follows the parameter";
  // The latency of the first switch was never reported; the second one cancels it.
  rig.plug->OnIdle();
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0}));
  EXPECT_EQ(rig.plug->GetReportedLatency(), 0);
}

// A reset finishes a pending switch at once and reports its latency without waiting for OnIdle.
TEST_F(Switching, ResetEndsASwitchAndReportsAtOnce)
{
  rig.Set(fenmoor::kOversampling, 1.0);
  Run(256);
  ASSERT_TRUE(rig.plug->IsTransitionPending());
  rig.plug->OnReset();
  EXPECT_FALSE(rig.plug->IsTransitionPending());
  EXPECT_TRUE(rig.plug->IsOversamplingActive());
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0, rig.plug->GetOversamplerLatency()}));
  // A tolerance of 0 demands exactly 192000.
  EXPECT_NEAR(rig.plug->GetEffectiveSampleRate(), 4 * kRate, 0.0);
}

TEST_F(Switching, IdleResamplersHoldSilence)
{
  // Loud audio through the oversampled path, then the direct path, then silence: switching
  // back must not bring back anything of the old audio.
  const std::vector<double> noise = PinkNoise(static_cast<size_t>(rig.MaxBlock()), 5, 2.0);
  // Run reads only the first 64 samples of each buffer, so the same 64 noise samples repeat every
  // block.
  rig.Set(fenmoor::kOversampling, 1.0);
  std::copy(noise.begin(), noise.end(), rig.in[0].begin());
  std::copy(noise.begin(), noise.end(), rig.in[1].begin());
  Run(4096);
  ASSERT_GT(std::fabs(output.back()), 0.0);
  rig.Set(fenmoor::kOversampling, 0.0);
  Run(1024);
  RunUntilSwitchEnds();
  ASSERT_FALSE(rig.plug->IsOversamplingActive());

  std::fill(rig.in[0].begin(), rig.in[0].end(), 0.0);
  std::fill(rig.in[1].begin(), rig.in[1].end(), 0.0);
  // These silent blocks flush the direct path before the output is captured.
  Run(256);
  output.clear();
  rig.Set(fenmoor::kOversampling, 1.0);
  Run(256);
  RunUntilSwitchEnds();
  ASSERT_TRUE(rig.plug->IsOversamplingActive());
  // The resamplers' own anti-denormal offset leaves values far below any audible level.
  for (size_t t = 0; t < output.size(); ++t)
    ASSERT_LT(std::fabs(output[t]), 1e-30) << t;
}

TEST_F(Switching, EffectiveRateFollowsTheActivePath)
{
  EXPECT_EQ(rig.plug->GetEffectiveSampleRate(), kRate);
  EXPECT_DOUBLE_EQ(rig.plug->GetLevelEnvelope().getSampleRate(), kRate);
  rig.Set(fenmoor::kOversampling, 1.0);
  RunUntilSwitchEnds();
  EXPECT_EQ(rig.plug->GetEffectiveSampleRate(), 4 * kRate);
  EXPECT_DOUBLE_EQ(rig.plug->GetLevelEnvelope().getSampleRate(), 4 * kRate);
  EXPECT_DOUBLE_EQ(rig.plug->GetMeterEnvelope().getSampleRate(), 4 * kRate);
  // This is the reference's peak-detector coefficient at 192 kHz: exp(-1000/480) ≈ 0.125.
  EXPECT_DOUBLE_EQ(rig.plug->GetDetectorCoef(), std::exp(-1000.0 / (4 * kRate * 0.0025)));
}

// ---------------------------------------------------------------------------------------
// Offline rendering

TEST(OfflineRendering, FirstOfflineResetOversamplesAndTheNextRealtimeResetReturns)
{
  EngineRig rig;
  rig.Activate(kRate, false);
  const int realtimeLatency = rig.plug->GetOversamplerLatency();
  EXPECT_EQ(rig.plug->GetOversampler()->GetQuality(), fenmoor::Kestrel::kRealtimeQuality);

  // An offline reset forces oversampling at offline quality even though the parameter is 0.
  rig.Activate(kRate, true);
  EXPECT_TRUE(rig.plug->IsOversamplingActive());
  EXPECT_TRUE(rig.plug->IsOversamplingForcedOffline());
  EXPECT_EQ(rig.plug->GetOversampler()->GetQuality(), fenmoor::Kestrel::kOfflineQuality);
  const int offlineLatency = rig.plug->GetOversamplerLatency();
  EXPECT_NE(offlineLatency, realtimeLatency) << "the offline filters are longer";
  // Here the reset reports the new latency at once, without OnIdle.
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0, offlineLatency}));
  EXPECT_EQ(rig.plug->GetParam(fenmoor::kOversampling)->Value(), 0.0) << "the parameter is left alone";

  rig.Activate(kRate, false);
  EXPECT_FALSE(rig.plug->IsOversamplingActive());
  EXPECT_FALSE(rig.plug->IsOversamplingForcedOffline());
  EXPECT_EQ(rig.plug->GetOversampler()->GetQuality(), fenmoor::Kestrel::kRealtimeQuality);
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({0, offlineLatency, 0}));
}

TEST(OfflineRendering, LaterOfflineResetsFollowTheParameter)
{
  EngineRig rig;
  rig.Activate(kRate, true);
  ASSERT_TRUE(rig.plug->IsOversamplingActive());
  // Only the first offline reset forces oversampling. The second follows the parameter's 0 and
  // reports latency 0.
  rig.Activate(kRate, true);
  EXPECT_FALSE(rig.plug->IsOversamplingActive());
  EXPECT_EQ(rig.plug->latencyReports.back(), 0);
}

TEST(OfflineRendering, WithOversamplingOnOnlyTheQualityChanges)
{
  EngineRig rig;
  rig.Set(fenmoor::kOversampling, 1.0);
  rig.Activate(kRate, false);
  const int realtimeLatency = rig.plug->GetOversamplerLatency();
  rig.Activate(kRate, true);
  EXPECT_TRUE(rig.plug->IsOversamplingActive());
  EXPECT_FALSE(rig.plug->IsOversamplingForcedOffline());
  const int offlineLatency = rig.plug->GetOversamplerLatency();
  rig.Activate(kRate, false);
  EXPECT_TRUE(rig.plug->IsOversamplingActive());
  // Each reset reports the latency of the quality in use, even with the path unchanged.
  EXPECT_EQ(rig.plug->latencyReports, std::vector<int>({realtimeLatency, offlineLatency, realtimeLatency}));
}

// ---------------------------------------------------------------------------------------
// Host reset of an active instance (audio thread)

TEST(HostReset, AllocatesNothingAndLeavesTheLatencyToIdle)
{
  // The plugin is held by a raw pointer and ended through p->destroy, not delete.
  auto* plug = new RecordingKestrel();
  const clap_plugin_t* p = plug->clapPlugin();
  ASSERT_TRUE(p->init(p));
  // The arguments are the sample rate, then the minimum and maximum frame counts of 1 and 512.
  ASSERT_TRUE(p->activate(p, kRate, 1, 512));
  ASSERT_TRUE(p->start_processing(p));
  const int realtimeLatency = plug->GetOversamplerLatency();
  ASSERT_EQ(plug->latencyReports, std::vector<int>({0}));

  auto* render = static_cast<const clap_plugin_render_t*>(p->get_extension(p, CLAP_EXT_RENDER));
  ASSERT_NE(render, nullptr);
  ASSERT_TRUE(render->set(p, CLAP_RENDER_OFFLINE));

  AllocationCounter allocations;
  p->reset(p);
  EXPECT_EQ(allocations.count(), 0);
  EXPECT_TRUE(plug->IsOversamplingActive()) << "offline rendering forces oversampling";
  EXPECT_EQ(plug->GetOversampler()->GetQuality(), fenmoor::Kestrel::kOfflineQuality)
    << "the offline filters were built beside the real-time ones at activation";
  const int offlineLatency = plug->GetOversamplerLatency();
  EXPECT_NE(offlineLatency, realtimeLatency);
  // Unlike OnReset called directly in the tests above, a reset through the CLAP entry leaves the
  // report to OnIdle.
  EXPECT_EQ(plug->latencyReports, std::vector<int>({0}));

  plug->OnIdle();
  EXPECT_EQ(plug->latencyReports, std::vector<int>({0, offlineLatency}));

  // Back to real time with another reset on the audio thread: the real-time filters again.
  ASSERT_TRUE(render->set(p, CLAP_RENDER_REALTIME));
  {
    AllocationCounter realtimeReset;
    p->reset(p);
    EXPECT_EQ(realtimeReset.count(), 0);
  }
  EXPECT_FALSE(plug->IsOversamplingActive());
  EXPECT_EQ(plug->GetOversampler()->GetQuality(), fenmoor::Kestrel::kRealtimeQuality);
  EXPECT_EQ(plug->GetOversamplerLatency(), realtimeLatency);
  plug->OnIdle();
  EXPECT_EQ(plug->latencyReports, std::vector<int>({0, offlineLatency, 0}));

  // An activation while offline builds both again, the offline ones in use.
  ASSERT_TRUE(render->set(p, CLAP_RENDER_OFFLINE));
  // Processing stops before deactivation, as CLAP's call order requires.
  p->stop_processing(p);
  p->deactivate(p);
  // Activating while offline must select the offline filters straight away.
  ASSERT_TRUE(p->activate(p, kRate, 1, 512));
  EXPECT_EQ(plug->GetOversampler()->GetQuality(), fenmoor::Kestrel::kOfflineQuality);
  ASSERT_TRUE(render->set(p, CLAP_RENDER_REALTIME));
  p->reset(p);
  EXPECT_EQ(plug->GetOversampler()->GetQuality(), fenmoor::Kestrel::kRealtimeQuality);
  EXPECT_EQ(plug->GetOversamplerLatency(), realtimeLatency);
  p->deactivate(p);
  p->destroy(p);
}

// ---------------------------------------------------------------------------------------
// Non-finite input

enum class Detect
{
  // This sets which signal the detector reads, through kDetInput and kDetSource.
  kInput,
  kSidechain,
  kFeedback
};

struct NonFiniteCase
{
  const char* name;
  bool oversampling;
  int slot; // input slot that receives the bad samples
  double value;
  Detect detect;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// Some cases put the bad samples on a channel the detector does not read, such as the main left
// channel while detecting the side-chain. They still must not reach the output.
const NonFiniteCase kNonFiniteCases[] = {
  {"DirectNaNLeft", false, 0, std::nan(""), Detect::kInput},
  {"DirectInfRight", false, 1, kInf, Detect::kInput},
  {"DirectNaNSidechain", false, 2, std::nan(""), Detect::kSidechain},
  {"DirectMinusInfLeftDetectingSidechain", false, 0, -kInf, Detect::kSidechain},
  {"DirectNaNRightWithFeedback", false, 1, std::nan(""), Detect::kFeedback},
  {"OversampledNaNLeft", true, 0, std::nan(""), Detect::kInput},
  {"OversampledMinusInfRight", true, 1, -kInf, Detect::kInput},
  {"OversampledInfSidechain", true, 3, kInf, Detect::kSidechain},
  {"OversampledInfLeftWithFeedback", true, 0, kInf, Detect::kFeedback},
};

class NonFiniteSamples : public testing::TestWithParam<NonFiniteCase>
{
};

TEST_P(NonFiniteSamples, EnterAsSilenceAndPoisonNothing)
{
  const NonFiniteCase& c = GetParam();
  // Each run builds a fresh rig, so both runs start from identical state.
  auto run = [&](double bad) {
    EngineRig rig({2, 2, 2});
    rig.Set(fenmoor::kOversampling, c.oversampling ? 1.0 : 0.0);
    rig.Set(fenmoor::kDetInput, c.detect == Detect::kSidechain ? 1.0 : 0.0);
    rig.Set(fenmoor::kDetSource, c.detect == Detect::kFeedback ? 1.0 : 0.0);
    rig.Set(fenmoor::kThreshold, -30.0);
    rig.Set(fenmoor::kRatio, -8.0);
    rig.Activate(kRate);
    Signal in = FourChannels(12000);
    // With 256-frame blocks, 2000 and 2001 are adjacent samples in one block, 2300 falls in the
    // next block, and 2559 is the last sample of the block after that.
    for (size_t i : {2000u, 2001u, 2300u, 2559u})
      in[static_cast<size_t>(c.slot)][i] = bad;
    return rig.Run(in, 256);
  };
  const Signal withBad = run(c.value);
  const Signal withZeros = run(0.0);
  for (size_t ch = 0; ch < 2; ++ch)
    for (size_t i = 0; i < withBad[ch].size(); ++i)
    {
      ASSERT_TRUE(std::isfinite(withBad[ch][i])) << ch << ":" << i;
      // Bit-equal to the run with zeros in place of the bad samples.
      ASSERT_EQ(withBad[ch][i], withZeros[ch][i]) << ch << ":" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFiniteSamples, testing::ValuesIn(kNonFiniteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Real-time safety

TEST(RealTimeSafety, ProcessingAllocatesNothing)
{
  EngineRig rig({2, 2, 2});
  rig.Activate(kRate);
  const Signal in = FourChannels(static_cast<size_t>(rig.MaxBlock()));
  for (size_t c = 0; c < 4; ++c)
    rig.in[c] = in[c];
  // This block is excluded from the allocation count.
  rig.Process(512); // first block outside the count

  AllocationCounter allocations;
  // Even i gives 97 frames and odd i gives 512, so full and odd-length blocks alternate.
  auto blocks = [&](int count) {
    for (int i = 0; i < count; ++i)
      rig.Process(i % 2 ? 512 : 97);
  };
  blocks(4);
  rig.Set(fenmoor::kDetInput, 1.0);
  blocks(4);
  rig.Set(fenmoor::kDetSource, 1.0);
  rig.Set(fenmoor::kDetInput, 0.0);
  rig.Set(fenmoor::kDetLevel, 1.0);
  rig.Set(fenmoor::kSoftknee, 1.0);
  rig.Set(fenmoor::kMeter, 1.0);
  blocks(4);
  rig.Set(fenmoor::kOversampling, 1.0);
  // Twelve blocks is 6 × 97 + 6 × 512 = 3654 samples, well beyond the two 720-sample fades.
  blocks(12); // through the switch
  EXPECT_TRUE(rig.plug->IsOversamplingActive());
  rig.Set(fenmoor::kDetSource, 0.0);
  rig.Set(fenmoor::kDetInput, 1.0);
  blocks(4);
  double* ins[4] = {rig.in[0].data(), rig.in[1].data(), rig.in[2].data(), rig.in[3].data()};
  // Bypassed processing is counted too.
  rig.plug->ProcessWhileBypassed(ins, 512);
  rig.Set(fenmoor::kOversampling, 0.0);
  blocks(12);
  EXPECT_FALSE(rig.plug->IsOversamplingActive());
  EXPECT_EQ(allocations.count(), 0);
}

TEST(RealTimeSafety, FlushesDenormalsWhileProcessingOnly)
{
  EngineRig rig;
  rig.Activate(kRate);
  // At about 4.9e-321 this is still far below the smallest normal double, about 2.2e-308.
  const double denormal = std::numeric_limits<double>::denorm_min() * 1000.0;
  std::fill(rig.in[0].begin(), rig.in[0].end(), denormal);
  std::fill(rig.in[1].begin(), rig.in[1].end(), 0.25);
#if defined(__x86_64__)
  // MXCSR holds the SSE flush-to-zero and denormals-are-zero bits.
  const unsigned before = _mm_getcsr();
#endif
  rig.Process(64);
  // The left output must be exactly zero, and the right channel must pass 0.25 unchanged.
  EXPECT_EQ(rig.out[0][10], 0.0) << "denormal input reads as zero";
  EXPECT_EQ(rig.out[1][10], 0.25);
#if defined(__x86_64__)
  EXPECT_EQ(_mm_getcsr(), before) << "the caller's mode comes back";
#endif
  // volatile stops the compiler folding the product, so the multiply runs under the test's own
  // mode.
  volatile double tiny = denormal;
  EXPECT_NE(tiny * 1.0, 0.0) << "outside the block denormals are kept";
}

TEST(RealTimeSafety, BlocksBeforeTheFirstResetAreSilent)
{
  EngineRig rig;
  // The block size is set but no reset follows.
  rig.plug->SetBlockSize(512);
  std::fill(rig.in[0].begin(), rig.in[0].end(), 0.5);
  // The output is prefilled with 1.0, so zeros prove the engine wrote silence.
  std::fill(rig.out[0].begin(), rig.out[0].end(), 1.0);
  rig.Process(64);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(rig.out[0][static_cast<size_t>(i)], 0.0);
}

} // namespace
} // namespace kestrel::test
