// Metering: one record per block and meter, the record's layout, the two meter modes, the
// delay line while oversampling, and the queues' limit of 64 records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EngineRig.h"

namespace kestrel::test
{
namespace
{

using fenmoor::Kestrel;
constexpr double kRate = 48000.0;

// Three 4-byte header fields and 128 four-byte floats give 12 + 512 = 524 bytes, the size each
// delivered message's dataSize is checked against below.
static_assert(sizeof(Kestrel::MeterData) == 524, "tag, channel count, channel offset and 128 floats");

// Left gets +level and right −level, equal magnitudes; the tests expect the records to carry level
// itself, so the sign never reaches the meters.
void FillBlock(EngineRig& rig, double level)
{
  std::fill(rig.in[0].begin(), rig.in[0].end(), level);
  std::fill(rig.in[1].begin(), rig.in[1].end(), -level);
}

TEST(Meters, DirectPathSendsEachBlocksValuesOnceToEachMeter)
{
  EngineRig rig;
  rig.Activate(kRate);
  // Without oversampling the delay line has no entries, so each block's values go straight to the
  // queues.
  EXPECT_EQ(rig.plug->GetMeterDelayEntries(), 0);
  const std::vector<double> levels = {0.125, 0.25, 0.5};
  for (double level : levels)
  {
    FillBlock(rig, level);
    rig.Process(128);
  }
  EXPECT_TRUE(rig.plug->messages.empty()) << "delivered by the idle timer only";
  rig.plug->OnIdle();

  // Three blocks times two meters; the idle call delivers the whole input queue before the output
  // queue, hence indices 0 to 2 carry the input tag and 3 to 5 the output tag.
  ASSERT_EQ(rig.plug->messages.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
  {
    const RecordingKestrel::MeterMessage& msg = rig.plug->messages[i];
    const int tag = i < 3 ? Kestrel::kInputMeterTag : Kestrel::kOutputMeterTag;
    EXPECT_EQ(msg.ctrlTag, tag);
    EXPECT_EQ(msg.msgTag, 0);
    EXPECT_EQ(msg.dataSize, 524);
    EXPECT_EQ(msg.data.ctrlTag, tag);
    EXPECT_EQ(msg.data.nChans, 1);
    EXPECT_EQ(msg.data.chanOffset, 0);
    // With the defaults (a 1:1 ratio and Output mode) the second meter shows the same level as the
    // input, so i % 3 indexes both halves; only the first of the 128 values is written.
    EXPECT_EQ(msg.data.vals[0][0], static_cast<float>(levels[i % 3]));
    for (int v = 1; v < 128; ++v)
      ASSERT_EQ(msg.data.vals[0][static_cast<size_t>(v)], 0.0f) << v;
  }
  rig.plug->OnIdle();
  EXPECT_EQ(rig.plug->messages.size(), 6u) << "each record is delivered once";
}

// meterParam 0 selects Output and 1 Gain Red.; expectSecond is what the output-tag meter must
// show, a level in Output mode and a linear gain in Gain Red. mode.
struct ModeCase
{
  const char* name;
  double meterParam;
  double level;
  double ratio;
  float expectInput;
  float expectSecond;
};

// A −1 ratio means 1:1, so 0.5 passes at unity gain although it is 54 dB over the −60 dB
// threshold; in Gain Red. mode unity gain reads 1.0, in silence as well.
const ModeCase kModeCases[] = {
  {"OutputSilence", 0.0, 0.0, -4.0, 0.0f, 0.0f},
  {"GainRedSilence", 1.0, 0.0, -4.0, 0.0f, 1.0f},
  {"GainRedNoCompression", 1.0, 0.5, -1.0, 0.5f, 1.0f},
  {"OutputNoCompression", 0.0, 0.5, -1.0, 0.5f, 0.5f},
};

class MeterModes : public testing::TestWithParam<ModeCase>
{
};

TEST_P(MeterModes, SecondMeterShowsOutputOrGain)
{
  const ModeCase& c = GetParam();
  EngineRig rig;
  rig.Set(fenmoor::kMeter, c.meterParam);
  rig.Set(fenmoor::kThreshold, -60.0);
  rig.Set(fenmoor::kRatio, c.ratio);
  rig.Activate(kRate);
  FillBlock(rig, c.level);
  // Four blocks give four records per meter, all equal because the input is constant.
  for (int i = 0; i < 4; ++i)
    rig.Process(256);
  rig.plug->OnIdle();
  EXPECT_EQ(rig.plug->MeterValues(Kestrel::kInputMeterTag), std::vector<float>(4, c.expectInput));
  EXPECT_EQ(rig.plug->MeterValues(Kestrel::kOutputMeterTag), std::vector<float>(4, c.expectSecond));
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterModes, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Meters, GainReductionModeSendsTheSmallestGain)
{
  EngineRig rig;
  rig.Set(fenmoor::kMeter, 1.0);
  rig.Set(fenmoor::kThreshold, -20.0);
  rig.Set(fenmoor::kRatio, -4.0);
  rig.Activate(kRate);
  FillBlock(rig, 1.0);
  // Level 1.0 is 0 dBFS, 20 dB over the −20 dB threshold; at 4:1 the output sits 5 dB over, a 15
  // dB reduction, so the gain is 10^(−15/20) = 10^−0.75 ≈ 0.178.
  for (int i = 0; i < 200; ++i)
    rig.Process(480);
  rig.plug->messages.clear();
  rig.plug->OnIdle();
  // The queue keeps the oldest 64 of the 200 records, so back() is block 64, 64 × 480 = 30720
  // frames or 0.64 s in.
  const std::vector<float> gains = rig.plug->MeterValues(Kestrel::kOutputMeterTag);
  ASSERT_FALSE(gains.empty());
  EXPECT_NEAR(gains.back(), std::pow(10.0, -0.75), 1e-6);
}

TEST(Meters, WhileOversamplingTheValuesAreDelayedToMatchTheAudio)
{
  // Latency L and maximum block B: the values of block k arrive with block k + L/B + 1.
  constexpr int kBlock = 16;
  EngineRig rig({2, 0, 2}, kBlock);
  rig.Set(fenmoor::kOversampling, 1.0);
  rig.Activate(kRate);
  const int latency = rig.plug->GetOversamplerLatency();
  ASSERT_GT(latency, 0);
  // For example a latency of 40 gives 40 / 16 + 1 = 3 delayed entries and a line of 2 + 4 = 6
  // slots; under one block of latency the line has 4 slots.
  const int delay = latency / kBlock + 1;
  EXPECT_EQ(rig.plug->GetMeterDelayEntries(), delay);
  EXPECT_EQ(rig.plug->GetMeterDelaySize(), latency / kBlock < 1 ? 4 : latency / kBlock + 4);

  // Levels that double from block to block, so each block's largest level is its own.
  std::vector<double> levels;
  for (int k = 0; k < 12; ++k)
  {
    // 2^(k−12) runs from 2^−12 to 0.5; neighbouring blocks differ by a factor of 2, far outside
    // the 20 % tolerance below, so only the exact shift passes.
    levels.push_back(std::ldexp(1.0, k - 12));
    FillBlock(rig, levels.back());
    rig.Process(kBlock);
  }
  rig.plug->OnIdle();
  const std::vector<float> values = rig.plug->MeterValues(Kestrel::kInputMeterTag);
  ASSERT_EQ(values.size(), levels.size());
  // Until the delay line has filled, the records carry zeros.
  for (int k = 0; k < delay; ++k)
    EXPECT_EQ(values[static_cast<size_t>(k)], 0.0f) << k;
  for (size_t k = static_cast<size_t>(delay) + 1; k < levels.size(); ++k)
    EXPECT_NEAR(values[k] / levels[k - static_cast<size_t>(delay)], 1.0, 0.2) << k;
}

TEST(Meters, DelayLineGrowsWithTheLatencyInBlocks)
{
  // A block of 2 frames makes latency / 2 at least 1, the case in which the slot count grows with
  // the latency.
  EngineRig rig({2, 0, 2}, 2);
  rig.Set(fenmoor::kOversampling, 1.0);
  rig.Activate(kRate);
  const int latency = rig.plug->GetOversamplerLatency();
  ASSERT_GE(latency / 2, 1);
  EXPECT_EQ(rig.plug->GetMeterDelaySize(), latency / 2 + 4);
  EXPECT_EQ(rig.plug->GetMeterDelayEntries(), latency / 2 + 1);
}

TEST(Meters, AQueueHoldsTheOldest64Records)
{
  EngineRig rig;
  rig.Activate(kRate);
  // Levels 1/128 to 100/128 give 100 records per meter, of which only the first 64 fit, so
  // input[k] must be block k's level and blocks 64 to 99 are dropped.
  for (int k = 0; k < 100; ++k)
  {
    FillBlock(rig, (k + 1) / 128.0);
    rig.Process(64);
  }
  rig.plug->OnIdle();
  const std::vector<float> input = rig.plug->MeterValues(Kestrel::kInputMeterTag);
  const std::vector<float> second = rig.plug->MeterValues(Kestrel::kOutputMeterTag);
  ASSERT_EQ(input.size(), 64u);
  ASSERT_EQ(second.size(), 64u);
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(input[static_cast<size_t>(k)], static_cast<float>((k + 1) / 128.0)) << k;

  // Room again after delivery.
  rig.plug->messages.clear();
  // One more block adds one record to each now empty queue: two messages.
  rig.Process(64);
  rig.plug->OnIdle();
  EXPECT_EQ(rig.plug->messages.size(), 2u);
}

TEST(Meters, BeforeTheFirstResetValuesGoStraightThrough)
{
  RecordingKestrel plug;
  // A never-activated instance has a delay line of size 0, so the pushed pair is queued at once.
  plug.PushDelayedMeterValues(0.25, 0.75);
  plug.OnIdle();
  EXPECT_EQ(plug.MeterValues(Kestrel::kInputMeterTag), std::vector<float>({0.25f}));
  EXPECT_EQ(plug.MeterValues(Kestrel::kOutputMeterTag), std::vector<float>({0.75f}));
}

TEST(Meters, BypassedProcessingSendsNothingAndWritesNoOutput)
{
  EngineRig rig;
  rig.Activate(kRate);
  FillBlock(rig, 0.5);
  std::fill(rig.out[0].begin(), rig.out[0].end(), 7.0);
  // The bypass call takes only inputs; the sentinel 7.0 left in out[0] shows nothing is written
  // there.
  double* ins[4] = {rig.in[0].data(), rig.in[1].data(), rig.in[2].data(), rig.in[3].data()};
  rig.plug->ProcessWhileBypassed(ins, 256);
  rig.plug->OnIdle();
  EXPECT_TRUE(rig.plug->messages.empty());
  EXPECT_EQ(rig.out[0][0], 7.0);
}

} // namespace
} // namespace kestrel::test
