// The half-band resamplers measured from their actual output: frequency responses from
// impulse responses, tone images and aliases, delay, block independence, invalid set-ups.

#include "AllocationCounter.h"
#include "HalfBandResampler.h"
#include "Oversampler.h"
#include "FftTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

using fenmoor::EPhaseResponse;
using fenmoor::GetOversamplingQuality;
using fenmoor::HalfBandResampler;
using fenmoor::OversamplingQuality;
using kestrel::test::Spectrum;
using kestrel::test::ToDb;
using kestrel::test::ToneAmplitude;

constexpr double kRate = 48000.0;
constexpr int kFactor = 4;

HalfBandResampler MakeUp(const OversamplingQuality& q, int maxIn)
{
  return HalfBandResampler(kRate, kFactor * kRate, maxIn, q.transitionBand, q.attenuationDb, q.phase);
}

HalfBandResampler MakeDown(const OversamplingQuality& q, int maxIn)
{
  return HalfBandResampler(kFactor * kRate, kRate, maxIn, q.transitionBand, q.attenuationDb, q.phase);
}

/** Runs the whole input through r in blocks whose sizes cycle through `blocks`. */
std::vector<double> RunBlocks(HalfBandResampler& r, const std::vector<double>& in, const std::vector<int>& blocks)
{
  std::vector<double> out;
  std::vector<double> block;
  size_t position = 0;
  for (size_t b = 0; position < in.size(); ++b)
  {
    const size_t n = std::min(in.size() - position, static_cast<size_t>(blocks[b % blocks.size()]));
    block.assign(in.begin() + static_cast<std::ptrdiff_t>(position),
                 in.begin() + static_cast<std::ptrdiff_t>(position + n));
    double* result = nullptr;
    const int produced = r.process(block.data(), static_cast<int>(n), result);
    out.insert(out.end(), result, result + produced);
    position += n;
  }
  return out;
}

std::vector<double> Impulse(size_t length, size_t at = 0)
{
  std::vector<double> x(length, 0.0);
  x[at] = 1.0;
  return x;
}

std::vector<double> Sine(size_t length, double cyclesPerSample, double amplitude = 1.0)
{
  std::vector<double> x(length);
  for (size_t i = 0; i < length; ++i)
    x[i] = amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerSample * static_cast<double>(i));
  return x;
}

/** Impulse response, at the 4× rate, of the equivalent "zero-stuff then filter" system of
 *  the upsampler (any linear system that turns one host sample into four is one). */
std::vector<double> UpsamplerImpulseResponse(const OversamplingQuality& q, int hostLength)
{
  HalfBandResampler up = MakeUp(q, 512);
  return RunBlocks(up, Impulse(static_cast<size_t>(hostLength)), {512});
}

/** Impulse response of the "filter then keep every fourth sample" system equivalent to the
 *  downsampler: an impulse at 4×-rate position p gives h[4n − p] at output n, so four runs
 *  recover every tap. */
std::vector<double> DownsamplerImpulseResponse(const OversamplingQuality& q, int hostLength)
{
  std::vector<double> h(static_cast<size_t>(kFactor * hostLength), 0.0);
  for (int p = 0; p < kFactor; ++p)
  {
    HalfBandResampler down = MakeDown(q, 2048);
    const std::vector<double> y = RunBlocks(down, Impulse(h.size(), static_cast<size_t>(p)), {2048});
    for (size_t n = 0; n < y.size(); ++n)
    {
      const long k = kFactor * static_cast<long>(n) - p;
      if (k >= 0 && k < static_cast<long>(h.size()))
        h[static_cast<size_t>(k)] = y[n];
    }
  }
  return h;
}

// ---------------------------------------------------------------------------------------
// Frequency response of each quality, both directions

struct ResponseReport
{
  double worstPassBandDeviationDb = 0.0;
  double worstStopBandDb = -400.0; // highest level found where images/aliases would land
  double lowFrequencyDelay = 0.0;  // in 4×-rate samples, from the phase at the first bin
  double tailPeak = 0.0;
};

/** h: impulse response at the 4× rate, covering hostLength host samples; gain: its DC gain.
 *  Bins are spaced fs/hostLength apart, so host Nyquist is bin hostLength/2, the host rate
 *  bin hostLength and the 4× Nyquist bin 2·hostLength. */
ResponseReport Analyse(const std::vector<double>& h, int hostLength, double gain, double transitionBand)
{
  ResponseReport report;
  const size_t n = h.size();
  const auto spectrum = Spectrum(h, n);
  const double passEdge = (1.0 - transitionBand / 100.0) * hostLength / 2.0; // in bins
  const double hostBin = hostLength;
  for (size_t k = 0; k < spectrum.size(); ++k)
  {
    const double bin = static_cast<double>(k);
    const double levelDb = ToDb(std::abs(spectrum[k]) / gain);
    if (bin <= passEdge)
      report.worstPassBandDeviationDb = std::max(report.worstPassBandDeviationDb, std::fabs(levelDb));
    // Images of the pass band around the host rate and below the 4× Nyquist frequency;
    // decimating, these are the bands that alias into the pass band.
    const bool nearHostRate = std::fabs(bin - hostBin) <= passEdge;
    const bool nearTop = bin >= 2.0 * hostBin - passEdge;
    if (nearHostRate || nearTop)
      report.worstStopBandDb = std::max(report.worstStopBandDb, levelDb);
  }
  report.lowFrequencyDelay = -std::arg(spectrum[1] / gain) * static_cast<double>(n) / (2.0 * std::numbers::pi);
  for (size_t i = n - n / 16; i < n; ++i)
    report.tailPeak = std::max(report.tailPeak, std::fabs(h[i]));
  return report;
}

class QualityResponse : public ::testing::TestWithParam<int>
{
protected:
  OversamplingQuality quality = GetOversamplingQuality(GetParam());
  // Long enough for the slowest all-pass tail (180 dB, 1 % transition) to fall below
  // 1e-13; the linear-phase filters end after about 1400 samples at 4×.
  int hostLength = quality.phase == fenmoor::kLinearPhase ? 2048 : 8192;

  void Check(const ResponseReport& r, double latencyIn4x)
  {
    EXPECT_LT(r.tailPeak, 1e-13) << "impulse response not finished: measurement invalid";
    EXPECT_LE(r.worstPassBandDeviationDb, 0.1);
    EXPECT_LE(r.worstStopBandDb, -quality.attenuationDb);
    EXPECT_NEAR(r.lowFrequencyDelay, latencyIn4x, 0.01);
  }
};

TEST_P(QualityResponse, UpsamplerIsFlatInThePassBandAndRejectsImages)
{
  const ResponseReport r = Analyse(UpsamplerImpulseResponse(quality, hostLength), hostLength, kFactor,
                                   quality.transitionBand);
  const double latencyHost = MakeUp(quality, 1).getLatency();
  Check(r, latencyHost * kFactor);
  RecordProperty("stop_band_db", std::to_string(r.worstStopBandDb));
}

TEST_P(QualityResponse, DownsamplerIsFlatInThePassBandAndRejectsAliases)
{
  const ResponseReport r = Analyse(DownsamplerImpulseResponse(quality, hostLength), hostLength, 1.0,
                                   quality.transitionBand);
  Check(r, MakeDown(quality, 4).getLatency());
  RecordProperty("stop_band_db", std::to_string(r.worstStopBandDb));
}

INSTANTIATE_TEST_SUITE_P(Qualities, QualityResponse, ::testing::Range(0, 6));

// ---------------------------------------------------------------------------------------
// Tones: images after upsampling, aliases after downsampling

// Coherent sampling: every tone makes a whole number of cycles in the measuring window of
// kWindow host samples (4·kWindow at the 4× rate), so each tone falls on one bin.
constexpr int kWindow = 2048;
constexpr int kSettle = 6144;

struct ToneCase
{
  int quality;
  double hostBin; // cycles per host window: the pass-band tone, or where the alias lands
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << "quality " << c.quality << ", bin " << c.hostBin; }

std::string ToneCaseName(const ::testing::TestParamInfo<ToneCase>& info)
{
  return "Quality" + std::to_string(info.param.quality) + "_Bin" +
         std::to_string(static_cast<int>(info.param.hostBin));
}

// Tones at the pass-band edge (the hardest case) and well inside it.
const ToneCase kToneCases[] = {
  {2, 921}, {2, 300}, {3, 972}, {3, 50}, {5, 1003}, {0, 819}, {4, 1003},
};

class ToneRejection : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P(ToneRejection, ImagesOfAPassBandToneAreAttenuated)
{
  const ToneCase c = GetParam();
  const OversamplingQuality quality = GetOversamplingQuality(c.quality);
  ASSERT_LE(c.hostBin, (1.0 - quality.transitionBand / 100.0) * kWindow / 2.0);
  HalfBandResampler up = MakeUp(quality, 1024);
  const std::vector<double> y = RunBlocks(up, Sine(kSettle + kWindow, c.hostBin / kWindow), {1024});
  const double* window = y.data() + kFactor * kSettle;
  const int length = kFactor * kWindow;

  EXPECT_NEAR(ToneAmplitude(window, length, c.hostBin), 1.0, 0.0116); // 0.1 dB
  // Cycles per window of the images: around the host rate and below the 4× Nyquist.
  for (const double image : {kWindow - c.hostBin, kWindow + c.hostBin, 2.0 * kWindow - c.hostBin})
  {
    SCOPED_TRACE("image bin " + std::to_string(image));
    EXPECT_LE(ToDb(ToneAmplitude(window, length, image)), -quality.attenuationDb);
  }
}

TEST_P(ToneRejection, TonesThatWouldAliasIntoThePassBandAreAttenuated)
{
  const ToneCase c = GetParam();
  const OversamplingQuality quality = GetOversamplingQuality(c.quality);
  // 4×-rate tones (in cycles per 4× window) whose aliases land on c.hostBin.
  for (const double tone : {kWindow - c.hostBin, kWindow + c.hostBin, 2.0 * kWindow - c.hostBin})
  {
    SCOPED_TRACE("tone bin " + std::to_string(tone));
    HalfBandResampler down = MakeDown(quality, 4096);
    const std::vector<double> y =
      RunBlocks(down, Sine(static_cast<size_t>(kFactor * (kSettle + kWindow)), tone / (kFactor * kWindow)), {4096});
    ASSERT_EQ(y.size(), static_cast<size_t>(kSettle + kWindow));
    EXPECT_LE(ToDb(ToneAmplitude(y.data() + kSettle, kWindow, c.hostBin)), -quality.attenuationDb);
  }
}

INSTANTIATE_TEST_SUITE_P(Qualities, ToneRejection, ::testing::ValuesIn(kToneCases), ToneCaseName);

// ---------------------------------------------------------------------------------------
// Block handling

struct BlockCase
{
  int quality;
  bool upsampling;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
  *os << "quality " << c.quality << (c.upsampling ? ", up" : ", down");
}

class BlockIndependence : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(BlockIndependence, OutputDoesNotDependOnHowTheInputIsCut)
{
  const BlockCase c = GetParam();
  const OversamplingQuality quality = GetOversamplingQuality(c.quality);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> in(4000);
  for (double& x : in)
    x = noise(random);

  auto make = [&] { return c.upsampling ? MakeUp(quality, 256) : MakeDown(quality, 256); };
  HalfBandResampler whole = make();
  HalfBandResampler cut = make();
  const std::vector<double> reference = RunBlocks(whole, in, {256});
  // Odd sizes leave incomplete groups of four inputs behind when decimating.
  const std::vector<double> pieces = RunBlocks(cut, in, {1, 3, 7, 64, 255, 2, 5});
  ASSERT_EQ(reference.size(), c.upsampling ? in.size() * kFactor : in.size() / kFactor);
  EXPECT_EQ(pieces, reference);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockIndependence,
                         ::testing::Values(BlockCase{2, true}, BlockCase{2, false}, BlockCase{3, false},
                                           BlockCase{5, true}, BlockCase{5, false}));

// Two channels run together give each channel exactly what it gets alone, for every
// quality, both directions and any cut of the input (incomplete groups of four included).
class PairedChannels : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(PairedChannels, ProcessPairMatchesEachChannelAlone)
{
  const BlockCase c = GetParam();
  const OversamplingQuality quality = GetOversamplingQuality(c.quality);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> inA(3000), inB(3000);
  for (size_t i = 0; i < inA.size(); ++i)
  {
    inA[i] = noise(random);
    inB[i] = 0.5 * noise(random);
  }

  auto make = [&] { return c.upsampling ? MakeUp(quality, 256) : MakeDown(quality, 256); };
  HalfBandResampler aloneA = make(), aloneB = make(), pairA = make(), pairB = make();
  const std::vector<int> blocks = {256, 1, 3, 7, 64, 255, 2, 5};
  const std::vector<double> expectA = RunBlocks(aloneA, inA, blocks);
  const std::vector<double> expectB = RunBlocks(aloneB, inB, blocks);

  std::vector<double> gotA, gotB, blockA, blockB;
  size_t position = 0;
  for (size_t b = 0; position < inA.size(); ++b)
  {
    const size_t n = std::min(inA.size() - position, static_cast<size_t>(blocks[b % blocks.size()]));
    blockA.assign(inA.begin() + static_cast<std::ptrdiff_t>(position),
                  inA.begin() + static_cast<std::ptrdiff_t>(position + n));
    blockB.assign(inB.begin() + static_cast<std::ptrdiff_t>(position),
                  inB.begin() + static_cast<std::ptrdiff_t>(position + n));
    double* outA = nullptr;
    double* outB = nullptr;
    const int produced =
      HalfBandResampler::processPair(pairA, pairB, blockA.data(), blockB.data(), static_cast<int>(n), outA, outB);
    gotA.insert(gotA.end(), outA, outA + produced);
    gotB.insert(gotB.end(), outB, outB + produced);
    position += n;
  }
  EXPECT_EQ(gotA, expectA);
  EXPECT_EQ(gotB, expectB);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairedChannels,
                         ::testing::Values(BlockCase{0, true}, BlockCase{0, false}, BlockCase{2, true},
                                           BlockCase{2, false}, BlockCase{3, true}, BlockCase{3, false},
                                           BlockCase{4, false}, BlockCase{5, true}, BlockCase{5, false}));

TEST(HalfBandResampler, ProcessPairIntoWritesWhatProcessPairDelivers)
{
  // Interpolating pairs run straight into the caller's buffers; decimating ones and a
  // capacity too small for the output go through the resamplers' storage, cut to capacity.
  struct Case
  {
    int quality;
    bool upsampling;
    int capacity;
  };
  for (const Case c : {Case{2, true, 256}, Case{3, true, 256}, Case{2, true, 100}, Case{2, false, 256}})
  {
    const OversamplingQuality quality = GetOversamplingQuality(c.quality);
    auto make = [&] { return c.upsampling ? MakeUp(quality, 64) : MakeDown(quality, 64); };
    HalfBandResampler intoA = make(), intoB = make(), pairA = make(), pairB = make();
    std::vector<double> inA(64), inB(64);
    for (int block = 0; block < 3; ++block)
    {
      for (size_t i = 0; i < inA.size(); ++i)
      {
        inA[i] = std::sin(0.05 * static_cast<double>(i + 64 * block));
        inB[i] = std::cos(0.03 * static_cast<double>(i + 64 * block));
      }
      std::vector<double> outA(static_cast<size_t>(c.capacity)), outB(static_cast<size_t>(c.capacity));
      const int count =
        HalfBandResampler::processPairInto(intoA, intoB, inA.data(), inB.data(), 64, outA.data(), outB.data(),
                                           c.capacity);
      double* opA = nullptr;
      double* opB = nullptr;
      const int expected = HalfBandResampler::processPair(pairA, pairB, inA.data(), inB.data(), 64, opA, opB);
      ASSERT_EQ(count, std::min(expected, c.capacity)) << "quality " << c.quality;
      EXPECT_EQ(std::vector<double>(outA.begin(), outA.begin() + count), std::vector<double>(opA, opA + count));
      EXPECT_EQ(std::vector<double>(outB.begin(), outB.begin() + count), std::vector<double>(opB, opB + count));
    }
  }
}

TEST(HalfBandResampler, PairOutOfStepFallsBackToOneByOne)
{
  // B has held one input more than A: each must still get exactly its own result.
  const OversamplingQuality quality = GetOversamplingQuality(2);
  HalfBandResampler pairA = MakeDown(quality, 64), pairB = MakeDown(quality, 64);
  HalfBandResampler aloneA = MakeDown(quality, 64), aloneB = MakeDown(quality, 64);
  std::vector<double> one = {0.25};
  double* out = nullptr;
  pairB.process(one.data(), 1, out);
  aloneB.process(one.data(), 1, out);

  std::vector<double> inA(63), inB(63);
  for (size_t i = 0; i < inA.size(); ++i)
  {
    inA[i] = std::sin(0.1 * static_cast<double>(i));
    inB[i] = std::cos(0.07 * static_cast<double>(i));
  }
  double* outA = nullptr;
  double* outB = nullptr;
  HalfBandResampler::processPair(pairA, pairB, inA.data(), inB.data(), 63, outA, outB);
  const std::vector<double> gotA(outA, outA + 15), gotB(outB, outB + 16);
  const int countA = aloneA.process(inA.data(), 63, out);
  const std::vector<double> expectA(out, out + countA);
  const int countB = aloneB.process(inB.data(), 63, out);
  const std::vector<double> expectB(out, out + countB);
  ASSERT_EQ(countA, 15);
  ASSERT_EQ(countB, 16);
  EXPECT_EQ(gotA, expectA);
  EXPECT_EQ(gotB, expectB);
}

TEST(Oversampler, DownsampleBlockPairMatchesTwoDownsampleBlocks)
{
  fenmoor::Oversampler<2> paired(kFactor, 2, kRate, 64), single(kFactor, 2, kRate, 64);
  paired.BuildResamplers();
  single.BuildResamplers();
  std::mt19937 random(5);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  // Upsampled block lengths that vary around 4 × frames, so the carry buffers take part.
  const int counts[] = {256, 255, 257, 256, 3, 509};
  for (int block = 0; block < 6; ++block)
  {
    const int count = counts[block];
    const int frames = std::min(64, count / kFactor);
    std::vector<double> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
      a[static_cast<size_t>(i)] = noise(random);
      b[static_cast<size_t>(i)] = noise(random);
    }
    std::vector<double> a2 = a, b2 = b;
    double* pa = nullptr;
    double* pb = nullptr;
    paired.DownsampleBlockPair(a.data(), b.data(), count, frames, pa, pb);
    const std::vector<double> gotA(pa, pa + frames), gotB(pb, pb + frames);
    double* sa = nullptr;
    double* sb = nullptr;
    single.DownsampleBlock(0, a2.data(), count, frames, sa);
    single.DownsampleBlock(1, b2.data(), count, frames, sb);
    EXPECT_EQ(gotA, std::vector<double>(sa, sa + frames)) << "block " << block;
    EXPECT_EQ(gotB, std::vector<double>(sb, sb + frames)) << "block " << block;
    EXPECT_EQ(paired.GetPending(0), single.GetPending(0));
    EXPECT_EQ(paired.GetPending(1), single.GetPending(1));
  }
}

TEST(HalfBandResampler, InputBeyondTheMaximumLengthIsIgnored)
{
  const OversamplingQuality quality = GetOversamplingQuality(2);
  HalfBandResampler up = MakeUp(quality, 32);
  HalfBandResampler down = MakeDown(quality, 32);
  std::vector<double> in(100, 0.5);
  double* out = nullptr;
  EXPECT_EQ(up.process(in.data(), 100, out), 32 * kFactor);
  EXPECT_EQ(up.getMaxOutLen(32), 32 * kFactor);
  EXPECT_EQ(down.process(in.data(), 100, out), 32 / kFactor);
  EXPECT_EQ(down.getMaxOutLen(32), 32 / kFactor);
  EXPECT_EQ(down.process(in.data(), 3, out), 0); // held: an incomplete group
  EXPECT_EQ(down.process(in.data(), 1, out), 1);
  EXPECT_EQ(down.process(in.data(), 0, out), 0);
  EXPECT_EQ(down.process(in.data(), -5, out), 0);
}

TEST(HalfBandResampler, ClearForgetsHistoryAndHeldInput)
{
  const OversamplingQuality quality = GetOversamplingQuality(2);
  HalfBandResampler down = MakeDown(quality, 64);
  HalfBandResampler fresh = MakeDown(quality, 64);
  std::vector<double> loud(63, 0.9);
  double* out = nullptr;
  down.process(loud.data(), 63, out); // leaves three inputs held
  down.clear();
  const std::vector<double> in = Sine(64, 0.01);
  EXPECT_EQ(RunBlocks(down, in, {64}), RunBlocks(fresh, in, {64}));
}

struct RatioCase
{
  double source;
  double destination;
  bool valid;
  int stages;
};

void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.source << " Hz -> " << c.destination << " Hz"; }

class RatioSupport : public ::testing::TestWithParam<RatioCase>
{
};

TEST_P(RatioSupport, OnlyFactorsTwoAndFourEitherWay)
{
  const RatioCase c = GetParam();
  HalfBandResampler r(c.source, c.destination, 64, 10.0, 120.0, fenmoor::kMinimumPhase);
  EXPECT_EQ(r.isValid(), c.valid);
  EXPECT_EQ(r.getStageCount(), c.stages);
  std::vector<double> in(64, 1.0);
  double* out = nullptr;
  const int produced = r.process(in.data(), 64, out);
  EXPECT_EQ(produced, r.getMaxOutLen(64));
  if (!c.valid)
  {
    EXPECT_EQ(produced, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, RatioSupport,
                         ::testing::Values(RatioCase{48000, 96000, true, 1}, RatioCase{96000, 48000, true, 1},
                                           RatioCase{44100, 176400, true, 2}, RatioCase{176400, 44100, true, 2},
                                           RatioCase{48000, 48000, false, 0}, RatioCase{48000, 144000, false, 0},
                                           RatioCase{48000, 384000, false, 0}, RatioCase{0, 96000, false, 0},
                                           RatioCase{-48000, -96000, false, 0}));

TEST(HalfBandResampler, LatencyQueriesSplitTheDelay)
{
  for (int q = 0; q < 6; ++q)
  {
    SCOPED_TRACE(q);
    const HalfBandResampler down = MakeDown(GetOversamplingQuality(q), 16);
    EXPECT_DOUBLE_EQ(down.getInLenBeforeOutPos(0) + down.getLatencyFrac(), down.getLatency());
    EXPECT_GE(down.getLatencyFrac(), 0.0);
    EXPECT_LT(down.getLatencyFrac(), 1.0);
    // One output sample later is four input samples later.
    EXPECT_EQ(down.getInLenBeforeOutPos(1), down.getInLenBeforeOutPos(0) + kFactor);
  }
}

// ---------------------------------------------------------------------------------------
// Real-time behaviour

TEST(HalfBandResampler, SilenceAfterSignalNeverProducesSubnormals)
{
  // The process runs without flush-to-zero here; decaying all-pass memory would reach
  // subnormal numbers after some thousand samples of silence, and so would the output.
  for (const int q : {2, 4})
  {
    SCOPED_TRACE(q);
    const OversamplingQuality quality = GetOversamplingQuality(q);
    HalfBandResampler up = MakeUp(quality, 1024);
    HalfBandResampler down = MakeDown(quality, 4096);
    std::vector<double> in = Impulse(1024);
    int subnormals = 0;
    double largestLate = 0.0;
    for (int block = 0; block < 100; ++block)
    {
      double* upOut = nullptr;
      const int n = up.process(in.data(), 1024, upOut);
      double* downOut = nullptr;
      const int m = down.process(upOut, n, downOut);
      for (int i = 0; i < n; ++i)
        subnormals += std::fpclassify(upOut[i]) == FP_SUBNORMAL;
      for (int i = 0; i < m; ++i)
      {
        subnormals += std::fpclassify(downOut[i]) == FP_SUBNORMAL;
        if (block > 50)
          largestLate = std::max(largestLate, std::fabs(downOut[i]));
      }
      in[0] = 0.0;
    }
    EXPECT_EQ(subnormals, 0);
    EXPECT_LT(largestLate, 1e-40); // and the output still falls silent
  }
}

TEST(HalfBandResampler, ProcessDoesNotAllocate)
{
  for (int q = 0; q < 6; ++q)
  {
    const OversamplingQuality quality = GetOversamplingQuality(q);
    HalfBandResampler up = MakeUp(quality, 256);
    HalfBandResampler down = MakeDown(quality, 1024);
    std::vector<double> in = Sine(256, 0.01);
    kestrel::test::AllocationCounter allocations;
    for (int block = 0; block < 4; ++block)
    {
      double* upOut = nullptr;
      const int n = up.process(in.data(), 256 - block, upOut);
      double* downOut = nullptr;
      down.process(upOut, n - block, downOut);
    }
    up.clear();
    down.clear();
    EXPECT_EQ(allocations.count(), 0) << "quality " << q;
  }
}

} // namespace
