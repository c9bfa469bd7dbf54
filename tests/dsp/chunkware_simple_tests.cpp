#include "ChunkwareSimple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

using chunkware_simple::AttRelEnvelope;
using chunkware_simple::EnvelopeDetector;

struct CoefCase
{
  double ms;
  double sampleRate;
  double shape;
  double expected;
};

// Expected values written out from the formulas (not computed by the code under test).
const CoefCase kCoefCases[] = {
  // shape 0: exp(−1000 / (ms · rate))
  {1.0, 44100.0, 0.0, std::exp(-1000.0 / 44100.0)},
  {50.0, 48000.0, 0.0, std::exp(-1000.0 / 2400000.0)},
  {0.0025, 192000.0, 0.0, std::exp(-1000.0 / 480.0)},
  {0.0, 48000.0, 0.0, 0.0}, // zero time constant: follows the input at once
  // shape 1: 1/n, n = max(1, rate · ms / 1000)
  {10.0, 48000.0, 1.0, 1.0 / 480.0},
  {0.01, 48000.0, 1.0, 1.0}, // n clamps to 1
  // shape < 1: (1/n)·(1 − shape)/shape
  {10.0, 48000.0, 0.25, (1.0 / 480.0) * 0.75 / 0.25},
  {10.0, 48000.0, 0.5, 1.0 / 480.0},
  // shape > 1: (1/n)·shape
  {10.0, 48000.0, 3.0, 3.0 / 480.0},
  {0.001, 44100.0, 2.0, 2.0}, // n clamps to 1
};

void PrintTo(const CoefCase& c, std::ostream* os)
{
  *os << c.ms << " ms, " << c.sampleRate << " Hz, shape " << c.shape;
}

class EnvelopeCoefficient : public ::testing::TestWithParam<CoefCase>
{
};

TEST_P(EnvelopeCoefficient, ConstructorAndEverySetterGiveTheFormula)
{
  const CoefCase c = GetParam();
  EXPECT_DOUBLE_EQ(EnvelopeDetector(c.ms, c.sampleRate, c.shape).getCoef(), c.expected);

  // Reach the same settings through each setter from a different starting point; the last
  // setter called must leave the coefficient of the full set of values.
  EnvelopeDetector viaSetters(7.0, 22050.0, c.shape == 0.0 ? 1.0 : 0.0);
  viaSetters.setTc(c.ms);
  viaSetters.setSampleRate(c.sampleRate);
  viaSetters.setShape(c.shape);
  EXPECT_DOUBLE_EQ(viaSetters.getCoef(), c.expected);
  EXPECT_EQ(viaSetters.getTc(), c.ms);
  EXPECT_EQ(viaSetters.getSampleRate(), c.sampleRate);
  EXPECT_EQ(viaSetters.getShape(), c.shape);
}

INSTANTIATE_TEST_SUITE_P(Formulas, EnvelopeCoefficient, ::testing::ValuesIn(kCoefCases));

TEST(EnvelopeDetector, RunMovesTheStateByTheCoefficient)
{
  const EnvelopeDetector detector(1.0, 1000.0); // coef = e^−1
  double state = 0.0;
  detector.run(1.0, state);
  EXPECT_NEAR(state, 1.0 - std::exp(-1.0), 1e-15);
  detector.run(1.0, state);
  EXPECT_NEAR(state, 1.0 - std::exp(-2.0), 1e-15);
}

TEST(AttRelEnvelope, DetectorsAreExponentialAndFollowTheSampleRate)
{
  AttRelEnvelope envelope(0.01, 0.8, 44100.0); // the plug-in's settings
  EXPECT_EQ(envelope.getAttack(), 0.01);
  EXPECT_EQ(envelope.getRelease(), 0.8);
  EXPECT_EQ(envelope.attackDetector().getShape(), 0.0);
  EXPECT_EQ(envelope.releaseDetector().getShape(), 0.0);
  EXPECT_DOUBLE_EQ(envelope.attackDetector().getCoef(), std::exp(-1000.0 / (0.01 * 44100.0)));

  envelope.setSampleRate(192000.0);
  EXPECT_EQ(envelope.getSampleRate(), 192000.0);
  EXPECT_EQ(envelope.releaseDetector().getSampleRate(), 192000.0);
  EXPECT_DOUBLE_EQ(envelope.attackDetector().getCoef(), std::exp(-1000.0 / (0.01 * 192000.0)));
  EXPECT_DOUBLE_EQ(envelope.releaseDetector().getCoef(), std::exp(-1000.0 / (0.8 * 192000.0)));

  envelope.setRelease(0.6);
  EXPECT_EQ(envelope.getRelease(), 0.6);
  EXPECT_DOUBLE_EQ(envelope.releaseDetector().getCoef(), std::exp(-1000.0 / (0.6 * 192000.0)));
  EXPECT_EQ(envelope.getAttack(), 0.01); // untouched
}

TEST(AttRelEnvelope, RisesWithAttackAndFallsWithRelease)
{
  const AttRelEnvelope envelope(1.0, 10.0, 1000.0); // attack e^−1, release e^−0.1
  double state = 0.0;
  envelope.run(1.0, state);
  EXPECT_NEAR(state, 1.0 - std::exp(-1.0), 1e-15);
  const double peak = state;
  envelope.run(0.0, state);
  EXPECT_NEAR(state, peak * std::exp(-0.1), 1e-15);
}

} // namespace
