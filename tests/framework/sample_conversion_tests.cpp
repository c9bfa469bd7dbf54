// 32-bit conversions on every length from 1 to 40, so that the vector bodies and the tails
// of each loop all meet subnormals, NaN, infinities and ordinary values.

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "IPlugSampleConversion.h"

namespace
{
using iplug::AccumulateToFloat;
using iplug::ConvertToDouble;
using iplug::ConvertToFloat;

// denorm_min times 1000 is still below FLT_MIN, so this value stays subnormal.
constexpr float kSubnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// NaN never compares equal to itself, so two NaNs count as a match. Because 0.0 == -0.0, the sign
// of zero is not checked.
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(SampleConversion, SubnormalsNeverPassAtAnyPositionOrLength)
{
  const float floats[] = {kSubnormal, 0.5f, -kSubnormal, FLT_MIN, kInf, -FLT_MIN, std::nanf(""), -0.25f};
  // A float subnormal widened to double is expected as 0.0. FLT_MIN is normal and passes
  // unchanged.
  const double widened[] = {0.0, 0.5, 0.0, FLT_MIN, kInf, -FLT_MIN, NAN, -0.25};
  const double doubles[] = {1e-40, 0.75, -1e-300, FLT_MIN, -kInf, 2e-38, NAN, -1e-39};
  // Doubles whose magnitude is below FLT_MIN, such as 1e-40 and -1e-39, must narrow to 0. 2e-38 is
  // above FLT_MIN and is kept.
  const float narrowed[] = {0.0f, 0.75f, 0.0f, FLT_MIN, -kInf, 2e-38f, std::nanf(""), 0.0f};

  for (int n = 1; n <= 40; ++n)
  {
    SCOPED_TRACE(n);
    // Each output has one extra element preset to 9, which catches any write at index n.
    std::vector<float> in(static_cast<size_t>(n)), out(static_cast<size_t>(n) + 1, 9.0f);
    std::vector<double> wide(static_cast<size_t>(n) + 1, 9.0), narrowIn(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
      // Indexing with (i + n) % 8 shifts the pattern with every length, so over the 40 lengths
      // each special value lands in every position of the vector bodies and tails.
      in[static_cast<size_t>(i)] = floats[(i + n) % 8];
      narrowIn[static_cast<size_t>(i)] = doubles[(i + n) % 8];
    }
    ConvertToDouble(in.data(), wide.data(), n);
    ConvertToFloat(narrowIn.data(), out.data(), n);
    for (int i = 0; i < n; ++i)
    {
      ASSERT_TRUE(Same(wide[static_cast<size_t>(i)], widened[(i + n) % 8])) << i;
      ASSERT_TRUE(Same(out[static_cast<size_t>(i)], narrowed[(i + n) % 8])) << i;
    }
    EXPECT_EQ(wide[static_cast<size_t>(n)], 9.0) << "nothing written past the end";
    EXPECT_EQ(out[static_cast<size_t>(n)], 9.0f) << "nothing written past the end";

    // Sums that narrow to a subnormal are flushed too.
    std::vector<float> sum(static_cast<size_t>(n), 1.5e-38f);
    // 1.5e-38 plus -1.4e-38 is about 1e-39, which is a float subnormal, so every accumulated
    // element must become exactly 0.
    const std::vector<double> add(static_cast<size_t>(n), -1.4e-38);
    AccumulateToFloat(add.data(), sum.data(), n);
    for (float x : sum)
      ASSERT_EQ(x, 0.0f);
  }
}

TEST(SampleConversion, ZeroAndNegativeLengthsWriteNothing)
{
  float f = 9.0f;
  double d = 9.0;
  ConvertToDouble(&f, &d, 0);
  ConvertToFloat(&d, &f, -3);
  AccumulateToFloat(&d, &f, 0);
  EXPECT_EQ(f, 9.0f);
  EXPECT_EQ(d, 9.0);
}

} // namespace
