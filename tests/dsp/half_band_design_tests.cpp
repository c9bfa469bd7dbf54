// Half-band designs over a wider range of settings than the oversampler's quality table.

#include "HalfBandDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{

struct DesignCase
{
  double transitionWidth;
  double attenuationDb;
};

void PrintTo(const DesignCase& c, std::ostream* os)
{
  *os << "width " << c.transitionWidth << ", " << c.attenuationDb << " dB";
}

// The all-pass cases include narrow bands where a truncated series for the elliptic nome
// used to cap the design near 150 dB. The linear-phase filter for such bands would have
// tens of thousands of taps, so its cases stop at 0.5 %.
const DesignCase kIirCases[] = {
  {0.3, 60.0}, {0.1, 80.0}, {0.05, 120.0}, {0.01, 180.0}, {0.005, 180.0}, {0.001, 200.0}, {0.0001, 150.0},
};
const DesignCase kFirCases[] = {
  {0.3, 60.0}, {0.1, 80.0}, {0.05, 120.0}, {0.01, 180.0}, {0.005, 180.0},
};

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
    worstPassDb = std::max(worstPassDb, std::fabs(20.0 * std::log10(std::abs(fenmoor::Response(filter, pass)))));
    worstStopDb = std::max(worstStopDb, 20.0 * std::log10(std::abs(fenmoor::Response(filter, stop))));
  }
  EXPECT_LE(worstPassDb, 0.01);
  EXPECT_LE(worstStopDb, -c.attenuationDb);
}

class IirHalfBandDesign : public ::testing::TestWithParam<DesignCase>
{
};

class FirHalfBandDesign : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P(IirHalfBandDesign, EllipticAllPassPairMeetsTheSpecification)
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

TEST_P(FirHalfBandDesign, KaiserHalfBandMeetsTheSpecification)
{
  const fenmoor::FirHalfBand filter = fenmoor::DesignFirHalfBand(GetParam().transitionWidth, GetParam().attenuationDb);
  const int centre = filter.Centre();
  ASSERT_EQ(filter.taps.size() % 4, 3u);
  EXPECT_EQ(filter.taps[static_cast<size_t>(centre)], 0.5);
  for (int d = 2; d <= centre; d += 2)
  {
    EXPECT_EQ(filter.taps[static_cast<size_t>(centre + d)], 0.0);
    EXPECT_EQ(filter.taps[static_cast<size_t>(centre - d)], 0.0);
  }
  ExpectMeetsSpecification(filter, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Settings, IirHalfBandDesign, ::testing::ValuesIn(kIirCases));
INSTANTIATE_TEST_SUITE_P(Settings, FirHalfBandDesign, ::testing::ValuesIn(kFirCases));

} // namespace
