// The LV2 plug-ins process as the CLAP module does: the same settings and input give the same
// output, the latency port follows the oversampling switch, and bad control values or
// unconnected ports are survived.

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "Lv2Rig.h"
#include "khost/khost.h"

namespace kestrel_lv2_test
{
namespace
{
constexpr double kRate = 48000.0;

double Signal(int ch, uint32_t frame)
{
  // A loud tone for the main input, another for the side-chain.
  const double f = ch < 2 ? 0.031 : 0.0043;
  return (ch < 2 ? 0.8 : 0.6) * std::sin(static_cast<double>(frame) * f + ch * 0.3);
}

struct Setting
{
  int param;
  double plain;
  double normalizedForClap; // the CLAP host's value: normalised for double parameters
};

struct Case
{
  const char* name;
  int nChans;
  std::vector<Setting> settings;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LV2AgainstCLAP : public ::testing::TestWithParam<Case>
{
};

TEST_P(LV2AgainstCLAP, SameOutputForSameSettingsAndInput)
{
  const Case& c = GetParam();
  constexpr uint32_t kBlock = 256;
  constexpr int kBlocks = 40;

  Lv2World world;
  UridMap urids;
  Lv2Instance lv2(world.Plugin(c.nChans == 2 ? kStereoURI : kMonoURI), urids, kRate, kBlock);
  ASSERT_TRUE(lv2);
  for (const Setting& s : c.settings)
    lv2.Control(kParamSymbols[s.param]) = static_cast<float>(s.plain);
  lv2.Activate();

  std::string error;
  auto module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
  ASSERT_TRUE(module) << error;
  khost::Host host;
  auto clap = khost::Plugin::Create(*module, host, "audio.fenmoor.kestrel");
  ASSERT_TRUE(clap && clap->init());
  ASSERT_TRUE(clap->activate(kRate, 1, kBlock));
  ASSERT_TRUE(clap->startProcessing());
  const auto n = static_cast<uint32_t>(c.nChans);
  khost::ProcessBlock block({n, n}, {n}, kBlock, khost::SampleFormat::Float32);
  for (const Setting& s : c.settings)
    block.inputEvents().paramValue(static_cast<clap_id>(s.param), s.normalizedForClap);

  const char* mainIn[2] = {c.nChans == 2 ? "in_l" : "in", "in_r"};
  const char* scIn[2] = {c.nChans == 2 ? "sc_l" : "sc", "sc_r"};
  const char* out[2] = {c.nChans == 2 ? "out_l" : "out", "out_r"};
  double largestDifference = 0.0;
  double largestOutput = 0.0;
  for (int b = 0; b < kBlocks; ++b)
  {
    for (int ch = 0; ch < c.nChans; ++ch)
    {
      auto main = [&](uint32_t f) { return Signal(ch, b * kBlock + f); };
      auto side = [&](uint32_t f) { return Signal(2 + ch, b * kBlock + f); };
      block.setInput(0, static_cast<uint32_t>(ch), main);
      block.setInput(1, static_cast<uint32_t>(ch), side);
      for (uint32_t f = 0; f < kBlock; ++f)
      {
        lv2.Audio(mainIn[ch])[f] = static_cast<float>(main(f));
        lv2.Audio(scIn[ch])[f] = static_cast<float>(side(f));
      }
    }
    block.setFrames(kBlock);
    block.process(*clap);
    block.inputEvents().clear();
    lv2.Run(kBlock);
    for (int ch = 0; ch < c.nChans; ++ch)
    {
      const std::vector<double> expected = block.output(0, static_cast<uint32_t>(ch));
      for (uint32_t f = 0; f < kBlock; ++f)
      {
        largestDifference = std::max(largestDifference, std::abs(expected[f] - lv2.Audio(out[ch])[f]));
        largestOutput = std::max(largestOutput, std::abs(expected[f]));
      }
    }
  }
  EXPECT_GT(largestOutput, 0.05);
  // Both write 32-bit floats from the same 64-bit engine: equal to the float's precision.
  EXPECT_LE(largestDifference, 1e-7 * std::max(1.0, largestOutput));
  clap->stopProcessing();
  clap->deactivate();
}

INSTANTIATE_TEST_SUITE_P(
  Settings, LV2AgainstCLAP,
  ::testing::Values(Case{"StereoDefaults", 2, {}},
                    Case{"StereoCompressing",
                         2,
                         {{kThreshold, -30.0, 0.5}, {kRatio, -4.0, 16.0 / 19.0}, {kSoftknee, 1, 1}, {kAutoMakeup, 1, 1},
                          {kDetLevel, 1, 1}}},
                    Case{"StereoSideChainOversampled",
                         2,
                         {{kThreshold, -24.0, 0.6}, {kRatio, -10.0, 10.0 / 19.0}, {kDetInput, 1, 1},
                          {kOversampling, 1, 1}, {kGain, 5.0, 0.625}}},
                    Case{"MonoFeedback", 1, {{kThreshold, -18.0, 0.7}, {kRatio, -6.0, 14.0 / 19.0}, {kDetSource, 1, 1}}},
                    Case{"MonoSideChain", 1, {{kThreshold, -36.0, 0.4}, {kRatio, -20.0, 0.0}, {kDetInput, 1, 1}}}),
  [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class LV2Run : public ::testing::Test
{
protected:
  void SetUp() override
  {
    instance = std::make_unique<Lv2Instance>(world.Plugin(kStereoURI), urids, kRate, 512);
    ASSERT_TRUE(*instance);
  }
  Lv2World world;
  UridMap urids;
  std::unique_ptr<Lv2Instance> instance;
};

TEST_F(LV2Run, LatencyPortFollowsTheOversamplingSwitch)
{
  Lv2Instance& k = *instance;
  k.Activate();
  k.Run(512);
  EXPECT_EQ(k.Control("latency"), 0.0f);

  // The switch crossfades over 15 ms: the port changes when the oversampled audio comes out,
  // and stays there.
  k.Control("oversampling") = 1.0f;
  std::vector<float> seen;
  for (int b = 0; b < 8; ++b)
  {
    k.Run(512);
    seen.push_back(k.Control("latency"));
  }
  EXPECT_GT(seen.back(), 0.0f);
  EXPECT_EQ(seen.back(), std::floor(seen.back()));
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_TRUE(seen[i] == seen[i - 1] || seen[i - 1] == 0.0f) << "block " << i;

  k.Control("oversampling") = 0.0f;
  for (int b = 0; b < 8; ++b)
    k.Run(512);
  EXPECT_EQ(k.Control("latency"), 0.0f);
}

TEST_F(LV2Run, FreeWheelingForcesOversamplingAsOfflineRenderingDoes)
{
  Lv2Instance& k = *instance;
  k.Activate();
  k.Run(256);
  EXPECT_EQ(k.Control("latency"), 0.0f);
  k.Control("freewheel") = 1.0f;
  k.Run(256);
  EXPECT_GT(k.Control("latency"), 0.0f);
  k.Control("freewheel") = 0.0f;
  k.Run(256);
  EXPECT_EQ(k.Control("latency"), 0.0f);
}

// What Ardour 7 does around a free-wheeling export: the free-wheel port goes to 1 for the
// export's runs; when the export ends, Ardour deactivates and activates the plug-in from its
// process thread while the port still holds 1 (no run in between), and the next run brings
// the port back to 0. Every way back to real time must bring back the real-time filters,
// their latency and their sound.
TEST_F(LV2Run, FreeWheelingExportThenRealtimeAgainAsArdourDoesIt)
{
  auto feed = [](Lv2Instance& k, uint32_t block, uint32_t frames) {
    for (uint32_t f = 0; f < frames; ++f)
    {
      k.Audio("in_l")[f] = static_cast<float>(Signal(0, block * frames + f) * (block % 3 == 0 ? 1.0 : 0.05));
      k.Audio("in_r")[f] = static_cast<float>(Signal(1, block * frames + f) * (block % 3 == 0 ? 1.0 : 0.05));
    }
  };
  constexpr uint32_t kBlock = 512;
  constexpr uint32_t kBlocks = 12;
  // Settings as a loaded session has them: applied by a first run, then the host restarts
  // the plug-in for its latency.
  auto configure = [](Lv2Instance& k) {
    k.Control("threshold") = -30.0f;
    k.Control("ratio") = -6.0f;
    k.Control("oversampling") = 1.0f;
    k.Activate();
    for (int b = 0; b < 8; ++b)
      k.Run(kBlock);
    k.Deactivate();
    k.Activate();
  };

  // What a fresh instance sounds like in real time.
  Lv2Instance fresh(world.Plugin(kStereoURI), urids, kRate, kBlock);
  ASSERT_TRUE(fresh);
  configure(fresh);
  std::vector<float> reference;
  for (uint32_t b = 0; b < kBlocks; ++b)
  {
    feed(fresh, b, kBlock);
    fresh.Run(kBlock);
    reference.insert(reference.end(), fresh.Audio("out_l"), fresh.Audio("out_l") + kBlock);
  }
  const float realtimeLatency = fresh.Control("latency");
  ASSERT_GT(realtimeLatency, 0.0f);

  Lv2Instance& k = *instance;
  configure(k);
  k.Run(kBlock);
  EXPECT_EQ(k.Control("latency"), realtimeLatency);

  // The export: free-wheeling runs with the offline filters.
  k.Control("freewheel") = 1.0f;
  for (uint32_t b = 0; b < kBlocks; ++b)
  {
    feed(k, b, kBlock);
    k.Run(kBlock);
  }
  const float offlineLatency = k.Control("latency");
  EXPECT_GT(offlineLatency, 0.0f);
  EXPECT_NE(offlineLatency, realtimeLatency) << "free-wheeling uses the offline filters";

  // The end of the export: a reset while the port still says free-wheeling, then real time.
  k.Deactivate();
  k.Activate();
  k.Control("freewheel") = 0.0f;
  std::vector<float> after;
  for (uint32_t b = 0; b < kBlocks; ++b)
  {
    feed(k, b, kBlock);
    k.Run(kBlock);
    EXPECT_EQ(k.Control("latency"), realtimeLatency) << "block " << b;
    after.insert(after.end(), k.Audio("out_l"), k.Audio("out_l") + kBlock);
  }
  ASSERT_EQ(after.size(), reference.size());
  for (size_t i = 0; i < after.size(); ++i)
    ASSERT_NEAR(after[i], reference[i], 1e-6f) << "sample " << i;

  // Oversampling off and on again: the real-time latency both times it is on.
  for (float oversampling : {0.0f, 1.0f})
  {
    k.Control("oversampling") = oversampling;
    for (int b = 0; b < 8; ++b)
      k.Run(kBlock);
    EXPECT_EQ(k.Control("latency"), oversampling > 0.0f ? realtimeLatency : 0.0f);
  }
}

TEST_F(LV2Run, BadControlValuesAreRefusedOrClampedAndUnconnectedPortsSurvived)
{
  Lv2Instance& k = *instance;
  k.Activate();
  for (uint32_t f = 0; f < 512; ++f)
    k.Audio("in_l")[f] = k.Audio("in_r")[f] = 0.5f;

  // NaN: refused, the output stays finite and equal to the unprocessed level (gain 0 dB).
  k.Control("gain") = std::nanf("");
  k.Run(512);
  EXPECT_NEAR(k.Audio("out_l")[511], 0.5f, 1e-6);

  // Out of range: clamped to +20 dB (×10).
  k.Control("gain") = 1000.0f;
  k.Run(512);
  EXPECT_NEAR(k.Audio("out_l")[511], 5.0f, 1e-4);
  k.Control("gain") = -INFINITY;
  k.Run(512);
  EXPECT_NEAR(k.Audio("out_l")[511], 0.05f, 1e-5);

  // No side-chain, no control ports, odd block sizes (one larger than the buffers hold).
  k.Connect("sc_l", nullptr);
  k.Connect("sc_r", nullptr);
  k.Connect("threshold", nullptr);
  k.Control("det_input") = 1.0f;
  for (uint32_t frames : {1u, 7u, 511u, 0u})
  {
    k.Run(frames);
    for (uint32_t f = 0; f < frames; ++f)
      ASSERT_TRUE(std::isfinite(k.Audio("out_l")[f]));
  }
  std::vector<float> big(2000, 0.25f), bigOut(2000, 0.0f), bigOutR(2000, 0.0f);
  Lv2Instance big2(world.Plugin(kStereoURI), urids, kRate, 512);
  ASSERT_TRUE(big2);
  big2.Connect("in_l", big.data());
  big2.Connect("in_r", big.data());
  big2.Connect("out_l", bigOut.data());
  big2.Connect("out_r", bigOutR.data());
  big2.Connect("sc_l", nullptr); // the rig's own buffers hold 512 frames only
  big2.Connect("sc_r", nullptr);
  big2.Activate();
  big2.Run(2000);
  EXPECT_NEAR(bigOut[1999], 0.25f, 1e-6);
  EXPECT_NEAR(bigOut[0], 0.25f, 1e-6);

  // Unconnected outputs: nothing written, nothing crashes.
  k.Connect("out_l", nullptr);
  k.Connect("out_r", nullptr);
  k.Run(64);
}

TEST_F(LV2Run, RunAllocatesNothing)
{
  Lv2Instance& k = *instance;
  {
    // The counter sees the module's allocations: activation sizes the buffers.
    kestrel::test::AllocationCounter activation;
    k.Activate();
    ASSERT_GT(activation.count(), 0);
  }
  k.Run(512);
  kestrel::test::AllocationCounter allocations;
  // Parameter changes, the oversampling switch and free-wheeling all happen inside run.
  for (int b = 0; b < 16; ++b)
  {
    k.Control("threshold") = -1.0f * static_cast<float>(b);
    k.Control("oversampling") = b >= 4 && b < 10 ? 1.0f : 0.0f;
    k.Control("freewheel") = b >= 12 ? 1.0f : 0.0f;
    k.Run(b % 2 ? 512 : 37);
  }
  EXPECT_EQ(allocations.count(), 0);
}

} // namespace
} // namespace kestrel_lv2_test
