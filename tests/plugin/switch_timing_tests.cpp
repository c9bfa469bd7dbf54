// The oversampling switch changes the rate the gain computer runs at, not how the compressor
// sounds: after a loud passage has set the attack and release coefficients (which then stay
// until the overshoot exceeds the tracker again), the release takes as many seconds after a
// switch as before it, in either direction.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "EngineRig.h"

namespace kestrel::test
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 32;
constexpr double kThresholdDb = -23.0;

struct SwitchCase
{
  const char* name;
  bool oversampledFirst;
  bool rms;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchTiming : public ::testing::TestWithParam<SwitchCase>
{
protected:
  /** frames of a 1 kHz tone, sine left and cosine right, so the stereo-linked level is a
   *  constant amplitude/√2; returns the smoothed overshoot after every block. */
  std::vector<double> Passage(double amplitude, double seconds)
  {
    std::vector<double> trace;
    const int blocks = static_cast<int>(seconds * kRate) / kBlock;
    for (int b = 0; b < blocks; ++b)
    {
      for (int i = 0; i < kBlock; ++i, ++frame)
      {
        const double phase = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(frame) / kRate;
        rig.in[0][static_cast<size_t>(i)] = amplitude * std::sin(phase);
        rig.in[1][static_cast<size_t>(i)] = amplitude * std::cos(phase);
      }
      rig.Process(kBlock);
      trace.push_back(rig.plug->GetSmoothedOverDb());
    }
    return trace;
  }

  /** A loud passage, then a quiet one below the threshold: the seconds the smoothed
   *  overshoot takes to fall from 90 % to 10 % of where it stood when the quiet began. */
  double ReleaseSeconds(double loudAmplitude)
  {
    const double plateau = Passage(loudAmplitude, 0.3).back();
    EXPECT_GT(plateau, 5.0) << "the loud passage compresses";
    const std::vector<double> release = Passage(0.001, 1.2);
    int at90 = -1;
    int at10 = -1;
    for (int b = 0; b < static_cast<int>(release.size()); ++b)
    {
      if (at90 < 0 && release[static_cast<size_t>(b)] < 0.9 * plateau)
        at90 = b;
      if (at10 < 0 && release[static_cast<size_t>(b)] < 0.1 * plateau)
        at10 = b;
    }
    EXPECT_GE(at90, 0);
    EXPECT_GT(at10, at90) << "the release ends within the quiet passage";
    return (at10 - at90) * kBlock / kRate;
  }

  EngineRig rig{Layout{}, kBlock};
  long frame = 0;
};

TEST_P(SwitchTiming, ReleaseTakesTheSameSecondsAfterTheSwitch)
{
  const SwitchCase& c = GetParam();
  rig.Set(fenmoor::kThreshold, kThresholdDb);
  rig.Set(fenmoor::kRatio, -8.0);
  rig.Set(fenmoor::kDetLevel, c.rms ? 1.0 : 0.0);
  rig.Set(fenmoor::kOversampling, c.oversampledFirst ? 1.0 : 0.0);
  rig.Activate(kRate);
  ASSERT_EQ(rig.plug->IsOversamplingActive(), c.oversampledFirst);

  // 20 dB over the threshold: the coefficients of a 160 ms release.
  const double before = ReleaseSeconds(1.0);

  rig.Set(fenmoor::kOversampling, c.oversampledFirst ? 0.0 : 1.0);
  for (int guard = 0; guard < 1000 && (guard == 0 || rig.plug->IsTransitionPending()); ++guard)
    Passage(0.001, static_cast<double>(kBlock) / kRate);
  ASSERT_FALSE(rig.plug->IsTransitionPending());
  ASSERT_EQ(rig.plug->IsOversamplingActive(), !c.oversampledFirst);

  // 6 dB less: the tracker is not exceeded, so the coefficients are those carried across
  // the switch.
  const double after = ReleaseSeconds(0.5);
  EXPECT_GT(before, 0.1);
  EXPECT_NEAR(after, before, 0.05 * before);
}

INSTANTIATE_TEST_SUITE_P(Directions, SwitchTiming,
                         ::testing::Values(SwitchCase{"PeakDirectToOversampled", false, false},
                                           SwitchCase{"PeakOversampledToDirect", true, false},
                                           SwitchCase{"RmsDirectToOversampled", false, true},
                                           SwitchCase{"RmsOversampledToDirect", true, true}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrel::test
