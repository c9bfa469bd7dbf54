// Half-band designs over a wider range of settings than the oversampler's quality table.

#include "HalfBandDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

// One design setting: a transition width in cycles per sample centred on 0.25, and the stop-band
// attenuation required, in positive dB.
struct DesignCase
{
  double transitionWidth;
  double attenuationDb;
};

// Lets the parameterised tests print a setting readably in their failure messages.
void PrintTo(const DesignCase& c, std::ostream* os)
{
  *os << "width " << c.transitionWidth << ", " << c.attenuationDb << " dB";
}

// Includes narrow bands where a truncated series for the elliptic nome used to cap the
// all-pass design near 150 dB.
const DesignCase kDesignCases[] = {
  {0.3, 60.0}, {0.1, 80.0}, {0.05, 120.0}, {0.01, 180.0}, {0.005, 180.0}, {0.001, 200.0}, {0.0001, 150.0},
};

// Checks 20001 points in each band: for width 0.1 the pass band runs from 0 to 0.2 and the stop
// band from 0.3 up to 0.5; ripple may stray 0.01 dB either way and the stop band must stay at or
// below minus the attenuation.
template <typename Filter>
void ExpectMeetsSpecification(const Filter& filter, const DesignCase& c)
{
  const double passEdge = 0.25 - c.transitionWidth / 2.0;
  const double stopEdge = 0.25 + c.transitionWidth / 2.0;
  double worstPassDb = 0.0;
  double worstStopDb = -400.0;
  constexpr int kPoints = 20000;
  for (int i = 0; i <= kPoints; ++i)
  {
    const double pass = passEdge * i / kPoints;
    const double stop = stopEdge + (0.5 - stopEdge) * i / kPoints;
    // fabs counts ripple above and below 0 dB alike.
    worstPassDb = std::max(worstPassDb, std::fabs(20.0 * std::log10(std::abs(fenmoor::Response(filter, pass)))));
    worstStopDb = std::max(worstStopDb, 20.0 * std::log10(std::abs(fenmoor::Response(filter, stop))));
  }
  EXPECT_LE(worstPassDb, 0.01);
  EXPECT_LE(worstStopDb, -c.attenuationDb);
}

class HalfBandDesign : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P(HalfBandDesign, EllipticAllPassPairMeetsTheSpecification)
{
  const fenmoor::IirHalfBand filter = fenmoor::DesignIirHalfBand(GetParam().transitionWidth, GetParam().attenuationDb);
  ASSERT_EQ(filter.coefs.size() % 2, 0u);
  for (const double a : filter.coefs)
  {
    EXPECT_GT(a, 0.0);
    EXPECT_LT(a, 1.0); // stable all-pass sections
  }
  ExpectMeetsSpecification(filter, GetParam());
}

TEST_P(HalfBandDesign, LinearPhaseFirMeetsTheSpecification)
{
  // Skips the 0.001 and 0.0001 cases.
  if (GetParam().transitionWidth < 0.005)
    GTEST_SKIP() << "tens of thousands of taps: not a setting anyone uses";
  const fenmoor::FirHalfBand filter = fenmoor::DesignFirHalfBand(GetParam().transitionWidth, GetParam().attenuationDb);
  const int centre = filter.Centre();
  // A half-band filter has the centre tap 0.5 and every even offset from it zero; for 7 taps the
  // centre is 3 and taps 1 and 5 must be 0.
  ASSERT_EQ(filter.taps.size() % 4, 3u);
  EXPECT_EQ(filter.taps[static_cast<size_t>(centre)], 0.5);
  for (int d = 2; d <= centre; d += 2)
  {
    EXPECT_EQ(filter.taps[static_cast<size_t>(centre + d)], 0.0);
    EXPECT_EQ(filter.taps[static_cast<size_t>(centre - d)], 0.0);
  }
  ExpectMeetsSpecification(filter, GetParam());
}

// Each setting runs both tests.
INSTANTIATE_TEST_SUITE_P(Settings, HalfBandDesign, ::testing::ValuesIn(kDesignCases));

} // namespace
