// The detector and gain computer: agreement with the obvious per-sample formulation in every
// detector mode and for every build of the passes, the behaviour the formulas imply, and
// recovery from non-finite input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineRig.h"
#include "KestrelVecMath.h"
#include "ReferenceCompressor.h"

namespace kestrel::test
{
namespace
{

using fenmoor::Kestrel;
namespace kernels = fenmoor::kernels;

constexpr double kRate = 48000.0;

double UlpDistance(double a, double b)
{
  // Measures how far a lies from b in units of the spacing between |b| and the next larger double.
  // For b = 1.0 that spacing is 2^-52, about 2.22e-16, so an a that is 4.44e-16 away scores 2.
  // When b is zero the spacing is the smallest subnormal, so any nonzero error there scores
  // enormously.
  const double ulp = std::nextafter(std::fabs(b), std::numeric_limits<double>::infinity()) - std::fabs(b);
  return std::fabs(a - b) / ulp;
}

TEST(KestrelVecMath, ExpAndLogWithinTwoUlp)
{
  double worstExp = 0.0;
  // The range keeps std::exp finite and normal: e^709 is about 8.2e307, below the double maximum,
  // and e^-707 is about 8.9e-308, above the smallest normal. The second loop samples densely
  // around zero.
  for (double x = -707.0; x <= 709.0; x += 0.0137)
    worstExp = std::max(worstExp, UlpDistance(fenmoor::vecmath::Exp(x), std::exp(x)));
  for (double x = -2.0; x <= 2.0; x += 1e-5)
    worstExp = std::max(worstExp, UlpDistance(fenmoor::vecmath::Exp(x), std::exp(x)));
  EXPECT_LE(worstExp, 2.0);

  double worstLog = 0.0;
  // Steps through exponents of ten from 1e-25 to 1e300, so the log is checked across many binades
  // rather than one region.
  for (double e = -25.0; e <= 300.0; e += 0.00731)
  {
    const double x = std::pow(10.0, e);
    worstLog = std::max(worstLog, UlpDistance(fenmoor::vecmath::Log(x), std::log(x)));
  }
  // Dense sampling near 1, where log is close to zero and a small absolute error is a large error
  // in ulps. x == 1.0 is skipped because its ulp is a subnormal; that point is checked for an
  // exact zero below.
  for (double x = 0.5; x <= 2.0; x += 1e-6)
    if (x != 1.0)
      worstLog = std::max(worstLog, UlpDistance(fenmoor::vecmath::Log(x), std::log(x)));
  EXPECT_LE(worstLog, 2.0);
  EXPECT_EQ(fenmoor::vecmath::Log(1.0), 0.0);

  // Underflow must give exactly 0, overflow must give +inf, and NaN must propagate rather than
  // turn into a number.
  EXPECT_EQ(fenmoor::vecmath::Exp(-800.0), 0.0);
  EXPECT_EQ(fenmoor::vecmath::Exp(800.0), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(fenmoor::vecmath::Exp(std::nan(""))));
}

// ---------------------------------------------------------------------------------------
// Agreement with the reference

struct Mode
{
  // Row label; the test name is this label followed by the build suffix.
  const char* name;
  // Detector switches. When both sidechain and feedback are set, the side-chain takes precedence,
  // as SilentSidechainNeverCompresses shows.
  bool sidechain, feedback, rms, softKnee;
  // ratio is stored positive here. It is negated when written to the plugin parameter and passed
  // unchanged to the reference.
  double thresholdDb, ratio, gainDb;
  bool autoMakeup;
};

// Fields in order are name, sidechain, feedback, rms, softKnee, threshold, ratio, gain and
// autoMakeup. The rows cover each detector input, source and level mode, plus soft knee.
const Mode kModes[] = {
  {"PeakFeedForward", false, false, false, false, -20.0, 4.0, 0.0, false},
  {"RmsFeedForward", false, false, true, false, -24.0, 8.0, 2.0, true},
  {"SoftKnee", false, false, false, true, -18.0, 4.0, 0.0, false},
  {"Sidechain", true, false, false, false, -30.0, 6.0, -3.0, false},
  {"SidechainOverFeedback", true, true, false, false, -30.0, 6.0, 0.0, false},
  {"Feedback", false, true, false, false, -20.0, 4.0, 6.0, true},
  {"FeedbackRmsSoftKnee", false, true, true, true, -30.0, 20.0, 0.0, false},
};

/** The builds of the passes, each checked on its own. */
enum class Build
{
  kGeneric,
  kAvx2,
  kAvx512
};

// The generic build is always returned. The vector builds may return null, and callers treat null
// as a build this processor cannot run.
const kernels::Kernels* KernelsOf(Build build)
{
  switch (build)
  {
  case Build::kGeneric: return &kernels::GenericKernels();
  case Build::kAvx2: return kernels::Avx2Kernels();
  case Build::kAvx512: return kernels::Avx512Kernels();
  }
  // Reached only for a value outside the enum; the null result makes callers skip.
  return nullptr;
}

struct AgreementCase
{
  Mode mode;
  Build build;
};

std::string CaseName(const testing::TestParamInfo<AgreementCase>& info)
{
  // Indexed by the enum's underlying value, so this order must match Build's declaration order.
  // For example, SoftKnee with kAvx2 is named "SoftKneeAvx2".
  const char* builds[] = {"Generic", "Avx2", "Avx512"};
  return std::string(info.param.mode.name) + builds[static_cast<int>(info.param.build)];
}

class ReferenceAgreement : public testing::TestWithParam<AgreementCase>
{
};

TEST_P(ReferenceAgreement, OutputsAndStatisticsWithin1e12)
{
  const AgreementCase& param = GetParam();
  const Mode& m = param.mode;
  const kernels::Kernels* k = KernelsOf(param.build);
  if (!k)
    GTEST_SKIP() << "this processor cannot run this build of the passes";

  EngineRig rig;
  rig.Activate(kRate);
  Kestrel& plug = *rig.plug;
  plug.SelectKernels(*k);
  rig.Set(fenmoor::kThreshold, m.thresholdDb);
  rig.Set(fenmoor::kRatio, -m.ratio);
  rig.Set(fenmoor::kGain, m.gainDb);
  rig.Set(fenmoor::kAutoMakeup, m.autoMakeup ? 1.0 : 0.0);
  rig.Set(fenmoor::kSoftknee, m.softKnee ? 1.0 : 0.0);
  rig.Set(fenmoor::kDetInput, m.sidechain ? 1.0 : 0.0);
  rig.Set(fenmoor::kDetSource, m.feedback ? 1.0 : 0.0);
  rig.Set(fenmoor::kDetLevel, m.rms ? 1.0 : 0.0);

  ReferenceCompressor ref;
  ref.sampleRate = kRate;
  ref.thresholdDb = m.thresholdDb;
  ref.ratio = m.ratio;
  // The reference takes the plugin's computed output gain, which folds together gain and auto
  // makeup. As a result, this comparison does not check how that gain is derived.
  ref.outputGain = plug.GetOutputGain();
  ref.softKnee = m.softKnee;
  ref.sidechain = m.sidechain;
  ref.feedback = m.feedback;
  ref.rms = m.rms;

  // Loud and quiet passages, so attack, release and the rising tracker all take part.
  const size_t total = 3 * 48000;
  std::vector<double> l = PinkNoise(total, 1), r = PinkNoise(total, 2), scL = PinkNoise(total, 3),
                      scR = PinkNoise(total, 4);
  for (size_t i = 0; i < total; ++i)
  {
    // Samples 12000 to 23999 of every 36000 (0.25 s of each 0.75 s) drop to 0.05. The side-chain
    // alternates full and 0.02 level every 9000 samples on a different cycle.
    const double envelope = (i / 12000) % 3 == 1 ? 0.05 : 1.0;
    l[i] *= envelope;
    r[i] *= 0.7 * envelope;
    scL[i] *= (i / 9000) % 2 ? 0.02 : 1.0;
    scR[i] *= (i / 9000) % 2 ? 0.02 : 1.0;
  }

  std::vector<double> outL(total), outR(total), refL(total), refR(total);
  // Blocks of changing length, crossing the passes' chunk boundaries.
  const int blocks[] = {256, 1, 300, 7, 1024, 64, 513};
  size_t start = 0;
  for (int b = 0; start < total; ++b)
  {
    // The last block is clipped to the samples that remain.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blocks[b % 7]), total - start));
    double maxIn, maxOut, minGain;
    plug.ProcessDSPBlock(&l[start], &r[start], &scL[start], &scR[start], &outL[start], &outR[start], n, maxIn,
                         maxOut, minGain);
    ref.Process(&l[start], &r[start], &scL[start], &scR[start], &refL[start], &refR[start], n);
    // Per-block statistics must agree to 1e-12 relative. If the reference value is exactly zero,
    // the tolerance becomes zero and the match must be exact.
    ASSERT_NEAR(maxIn, ref.maxIn, 1e-12 * ref.maxIn) << "block at " << start;
    ASSERT_NEAR(maxOut, ref.maxOut, 1e-12 * ref.maxOut) << "block at " << start;
    ASSERT_NEAR(minGain, ref.minGain, 1e-12 * ref.minGain) << "block at " << start;
    start += static_cast<size_t>(n);
  }

  double worst = 0.0;
  double deepest = 1.0;
  for (size_t i = 0; i < total; ++i)
  {
    // Both channels are checked. deepest tracks the reference's own gain once output gain is
    // divided out.
    for (auto [got, want, in] : {std::tuple{outL[i], refL[i], l[i]}, std::tuple{outR[i], refR[i], r[i]}})
    {
      // Relative error is undefined where the reference output is zero, so the plugin must then
      // give exactly zero.
      if (want != 0.0)
        worst = std::max(worst, std::fabs(got - want) / std::fabs(want));
      else
        ASSERT_EQ(got, 0.0);
      if (in != 0.0)
        deepest = std::min(deepest, want / in / ref.outputGain);
    }
  }
  EXPECT_LE(worst, 1e-12);
  // Without this check, a mode that never compresses would pass trivially.
  EXPECT_LT(deepest, 0.6) << "the signal must actually be compressed";
  EXPECT_NEAR(plug.GetDetectorLevel(), ref.detectorLevel, 1e-12 * ref.detectorLevel);
  // Absolute tolerance is used because the smoothed overshoot in dB can sit at or near zero.
  EXPECT_NEAR(plug.GetSmoothedOverDb(), ref.smoothedOverDb, 1e-9);
}

std::vector<AgreementCase> AllAgreementCases()
{
  // Seven modes times three builds make 21 cases; unsupported builds skip at run time.
  std::vector<AgreementCase> cases;
  for (const Mode& m : kModes)
    for (Build build : {Build::kGeneric, Build::kAvx2, Build::kAvx512})
      cases.push_back({m, build});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, ReferenceAgreement, testing::ValuesIn(AllAgreementCases()), CaseName);

// The passes fused into one loop must give exactly what the separate passes give, for every
// build, in place and not, at lengths that leave a partial group, with non-finite input.
TEST(FusedPasses, MatchTheSeparatePassesBitForBit)
{
  // The expected values come from the separate passes run one after another. Both fused variants
  // must then reproduce them with exact equality.
  const std::vector<double> srcL = PinkNoise(300, 5), srcR = PinkNoise(300, 6);
  for (Build build : {Build::kGeneric, Build::kAvx2, Build::kAvx512})
  {
    const kernels::Kernels* k = KernelsOf(build);
    if (!k)
      continue;
    for (int n : {0, 1, 3, 4, 7, 64, 255, 256})
      for (bool inPlace : {false, true})
      {
        SCOPED_TRACE(std::string(k->name) + " n=" + std::to_string(n) + (inPlace ? " in place" : ""));
        std::vector<double> inL(srcL.begin(), srcL.begin() + n), inR(srcR.begin(), srcR.begin() + n);
        // n > 3 guarantees that index 2 and index n-1 both exist and are different samples. For n
        // of 0, 1 and 3, the input stays finite.
        if (n > 3)
        {
          inL[2] = std::nan("");
          inR[n - 1] = -std::numeric_limits<double>::infinity();
        }
        std::vector<double> wantL(static_cast<size_t>(n)), wantR(wantL), want(wantL);
        k->copyFinite(inL.data(), wantL.data(), n);
        k->copyFinite(inR.data(), wantR.data(), n);
        const double wantMax = k->pairLevel(wantL.data(), wantR.data(), want.data(), n);
        // Smooths the pair levels in place with coefficient 0.9993 from a starting state of 0.25.
        // The call returns the final state, which the fused pass must leave in state.
        const double wantState = k->smoothDetector(want.data(), want.data(), n, 0.9993, 0.25);

        std::vector<double> gotL(inL), gotR(inR), separateL(static_cast<size_t>(n)), separateR(separateL),
          got(separateL);
        // In the in-place case the outputs alias the inputs gotL and gotR, so the fused pass must
        // read each sample before overwriting it.
        double* outL = inPlace ? gotL.data() : separateL.data();
        double* outR = inPlace ? gotR.data() : separateR.data();
        double state = 0.25;
        const double gotMax = k->copyFinitePairLevelSmooth(gotL.data(), gotR.data(), outL, outR, got.data(), n,
                                                           0.9993, state);
        EXPECT_EQ(gotMax, wantMax);
        EXPECT_EQ(state, wantState);
        std::vector<double> unsmoothed(static_cast<size_t>(n)), copyL(unsmoothed), copyR(unsmoothed),
          wantUnsmoothed(unsmoothed);
        // The unsmoothed fused variant reads the untouched inputs. It must return the same
        // maximum, levels and finite copies as copyFinite followed by pairLevel.
        EXPECT_EQ(k->copyFinitePairLevel(inL.data(), inR.data(), copyL.data(), copyR.data(), unsmoothed.data(), n),
                  wantMax);
        k->pairLevel(wantL.data(), wantR.data(), wantUnsmoothed.data(), n);
        EXPECT_EQ(unsmoothed, wantUnsmoothed);
        EXPECT_EQ(copyL, wantL);
        EXPECT_EQ(copyR, wantR);
        for (int i = 0; i < n; ++i)
        {
          ASSERT_EQ(outL[i], wantL[static_cast<size_t>(i)]) << i;
          ASSERT_EQ(outR[i], wantR[static_cast<size_t>(i)]) << i;
          ASSERT_EQ(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)]) << i;
        }
      }
  }
}

// ---------------------------------------------------------------------------------------
// What the formulas imply

class GainComputer : public testing::Test
{
protected:
  // Each test starts from the activated defaults at 48 kHz and changes only what it sets.
  void SetUp() override { rig.Activate(kRate); }

  /** Runs a constant stereo level for seconds; returns the gain of the last sample. */
  double SettledGain(double level, double seconds = 1.0, double sidechainLevel = -1.0)
  {
    const size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<double> l(n, level), r(n, level), out0(n), out1(n);
    // A negative sidechainLevel means the side-chain repeats the main level. One buffer feeds both
    // side-chain channels.
    std::vector<double> sc(n, sidechainLevel < 0.0 ? level : sidechainLevel);
    double maxIn, maxOut, minGain;
    rig.plug->ProcessDSPBlock(l.data(), r.data(), sc.data(), sc.data(), out0.data(), out1.data(),
                              static_cast<int>(n), maxIn, maxOut, minGain);
    lastMinGain = minGain;
    // Dividing by the level and by the output gain leaves only the gain computer's own factor.
    return out0.back() / level / rig.plug->GetOutputGain();
  }

  EngineRig rig;
  double lastMinGain = 1.0;
};

TEST_F(GainComputer, ZeroDbOverMinus20AtRatio4SettlesAt15DbOfReduction)
{
  rig.Set(fenmoor::kThreshold, -20.0);
  rig.Set(fenmoor::kRatio, -4.0);
  // 0 dB input is 20 dB over threshold, and at ratio 4 the reduction is 20 × (1 − 1/4) = 15 dB.
  // The expected gain is therefore 10^(−15/20) = 10^−0.75, about 0.178.
  EXPECT_NEAR(SettledGain(1.0), std::pow(10.0, -0.75), 1e-9);
}

TEST_F(GainComputer, RatioOneNeverReduces)
{
  rig.Set(fenmoor::kThreshold, -60.0);
  // Ratio is left at its default here, so not even 60 dB of overshoot may reduce, and the block
  // minimum must stay 1.
  EXPECT_EQ(SettledGain(1.0, 0.2), 1.0);
  EXPECT_EQ(lastMinGain, 1.0);
  rig.Set(fenmoor::kSoftknee, 1.0);
  EXPECT_EQ(SettledGain(1.0, 0.2), 1.0);
}

TEST_F(GainComputer, SoftKneeAtThreeDbUsesRatioTwoAndAHalf)
{
  rig.Set(fenmoor::kThreshold, -3.0);
  rig.Set(fenmoor::kRatio, -4.0);
  // 3 dB of overshoot attacks with a time constant of about 0.1 s.
  EXPECT_NEAR(SettledGain(1.0, 4.0), std::pow(10.0, -3.0 * (1.0 - 1.0 / 4.0) / 20.0), 1e-9);
  rig.Set(fenmoor::kSoftknee, 1.0);
  // With the soft knee at 3 dB over, the expected reduction is 3 × (1 − 1/2.5) = 1.8 dB, an
  // effective ratio of 2.5.
  EXPECT_NEAR(SettledGain(1.0, 1.0), std::pow(10.0, -3.0 * (1.0 - 1.0 / 2.5) / 20.0), 1e-9);
}

TEST_F(GainComputer, SilenceIsNotReducedAtTheLowestThreshold)
{
  rig.Set(fenmoor::kThreshold, -60.0);
  rig.Set(fenmoor::kRatio, -20.0);
  std::vector<double> zeros(4800, 0.0), out0(4800), out1(4800);
  double maxIn, maxOut, minGain;
  // All-zero input at the lowest threshold and steepest ratio must leave every statistic neutral.
  // The smoothed overshoot must also stay exactly zero.
  rig.plug->ProcessDSPBlock(zeros.data(), zeros.data(), zeros.data(), zeros.data(), out0.data(), out1.data(), 4800,
                            maxIn, maxOut, minGain);
  EXPECT_EQ(maxIn, 0.0);
  EXPECT_EQ(maxOut, 0.0);
  EXPECT_EQ(minGain, 1.0);
  EXPECT_EQ(rig.plug->GetSmoothedOverDb(), 0.0);
}

TEST_F(GainComputer, SilentSidechainNeverCompresses)
{
  rig.Set(fenmoor::kThreshold, -60.0);
  rig.Set(fenmoor::kRatio, -20.0);
  rig.Set(fenmoor::kDetInput, 1.0);
  rig.Set(fenmoor::kDetSource, 1.0); // the side-chain wins over feedback
  // The main input is at full scale but the side-chain is silent. No reduction is allowed, even
  // with feedback also selected.
  EXPECT_EQ(SettledGain(1.0, 0.5, 0.0), 1.0);
  EXPECT_EQ(lastMinGain, 1.0);
}

TEST_F(GainComputer, FeedbackCompressionDoesNotDependOnGain)
{
  rig.Set(fenmoor::kThreshold, -30.0);
  rig.Set(fenmoor::kRatio, -6.0);
  rig.Set(fenmoor::kDetSource, 1.0);
  const size_t n = 24000;
  const std::vector<double> l = PinkNoise(n, 7), r = PinkNoise(n, 8);

  // Each run uses a fresh rig, so detector state from one gain setting cannot carry into the
  // other.
  auto run = [&](double gainDb) {
    EngineRig local;
    local.Activate(kRate);
    local.Set(fenmoor::kThreshold, -30.0);
    local.Set(fenmoor::kRatio, -6.0);
    local.Set(fenmoor::kDetSource, 1.0);
    local.Set(fenmoor::kGain, gainDb);
    std::vector<double> out0(n), out1(n);
    double maxIn, maxOut, minGain;
    local.plug->ProcessDSPBlock(l.data(), r.data(), l.data(), r.data(), out0.data(), out1.data(), static_cast<int>(n),
                                maxIn, maxOut, minGain);
    return std::pair{out0, minGain};
  };
  const auto [unity, unityMin] = run(0.0);
  const auto [louder, louderMin] = run(12.0);
  EXPECT_LT(unityMin, 0.5);
  EXPECT_EQ(unityMin, louderMin);
  // +12 dB is a factor of about 3.981. If feedback detected after the gain, the louder run would
  // compress harder and break this proportionality.
  const double factor = std::pow(10.0, 12.0 / 20.0);
  for (size_t i = 0; i < n; ++i)
    ASSERT_NEAR(louder[i], unity[i] * factor, 1e-12 * std::fabs(louder[i]) + 1e-300) << i;
}

TEST_F(GainComputer, EmptyBlockReportsNeutralStatistics)
{
  double maxIn = -1.0, maxOut = -1.0, minGain = -1.0;
  // A zero-length block with null buffers must overwrite the −1 sentinels with neutral values.
  rig.plug->ProcessDSPBlock(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, maxIn, maxOut, minGain);
  EXPECT_EQ(maxIn, 0.0);
  EXPECT_EQ(maxOut, 0.0);
  EXPECT_EQ(minGain, 1.0);
}

// ---------------------------------------------------------------------------------------
// Non-finite input

struct BadSample
{
  const char* name;
  double value;
};

class NonFiniteInput : public testing::TestWithParam<std::tuple<BadSample, bool>>
{
};

TEST_P(NonFiniteInput, DetectorKeepsWorkingThroughIt)
{
  const auto [bad, feedback] = GetParam();
  EngineRig rig;
  rig.Activate(kRate);
  Kestrel& plug = *rig.plug;
  rig.Set(fenmoor::kThreshold, -20.0);
  rig.Set(fenmoor::kRatio, -4.0);
  rig.Set(fenmoor::kDetSource, feedback ? 1.0 : 0.0);

  const int n = 4800;
  std::vector<double> l(n, 1.0), r(n, 1.0), out0(n), out1(n);
  double maxIn, maxOut, minGain;
  auto block = [&] {
    plug.ProcessDSPBlock(l.data(), r.data(), l.data(), r.data(), out0.data(), out1.data(), n, maxIn, maxOut,
                         minGain);
  };
  // Twenty blocks of 4800 samples, 2 s at full scale, let the gain settle before its final value
  // is recorded.
  for (int i = 0; i < 20; ++i)
    block();
  const double settled = out0.back();

  // The bad value enters the left channel early and the right channel later in the same block.
  // Only the detector state is required to stay finite during that block.
  l[100] = bad.value;
  r[2000] = bad.value;
  block();
  EXPECT_TRUE(std::isfinite(plug.GetDetectorLevel()));
  EXPECT_TRUE(std::isfinite(plug.GetSmoothedOverDb()));

  l[100] = 1.0;
  r[2000] = 1.0;
  // After one clean 0.1 s block, every output sample must be back within 1e-3 of the settled
  // value.
  block();
  for (int i = 0; i < n; ++i)
    ASSERT_NEAR(out0[static_cast<size_t>(i)], settled, 1e-3) << i;
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteInput,
                         testing::Combine(testing::Values(BadSample{"NaN", std::nan("")},
                                                          BadSample{"Inf", std::numeric_limits<double>::infinity()},
                                                          BadSample{"MinusInf", -std::numeric_limits<double>::infinity()},
                                                          BadSample{"Huge", 1e200}),
                                          testing::Bool()),
                         [](const auto& info) {
                           // Four bad values times two detector sources make 8 cases, named like
                           // "NaNFeedback" or "HugeFeedForward".
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Feedback" : "FeedForward");
                         });

} // namespace
} // namespace kestrel::test
