// Subnormal samples through the built module: read as silence, never sent back, and the
// host's floating-point mode untouched.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "KestrelModule.h"

namespace
{
using kestrel_test::KestrelModuleTest;

bool HostFlushesDenormals()
{
  volatile double tiny = std::numeric_limits<double>::denorm_min();
  return tiny * 1.0 == 0.0;
}

class SubnormalInput : public KestrelModuleTest
{};

TEST_F(SubnormalInput, ThirtyTwoBitBlocksComeOutSilentAndTheHostsModeStays)
{
  CreateActive(48000.0, 256);
  ASSERT_FALSE(HostFlushesDenormals());

  // Random subnormals of either sign, as a validator's timing test sends them.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  khost::ProcessBlock block({2}, {2}, 256, khost::SampleFormat::Float32);
  for (int b = 0; b < 8; ++b)
  {
    for (uint32_t c = 0; c < 2; ++c)
      std::generate_n(block.in32(0, c), 256, [&] { return unit(rng) * std::numeric_limits<float>::min(); });
    ASSERT_NE(block.process(*plugin), CLAP_PROCESS_ERROR);
    for (uint32_t c = 0; c < 2; ++c)
      for (double v : block.output32(0, c))
        ASSERT_EQ(v, 0.0) << "block " << b;
    ASSERT_FALSE(HostFlushesDenormals()) << "block " << b;
  }
}

} // namespace
