// Offline rendering and back, through the render extension: whichever way the host takes back
// to real time (a reset while active, or a restart), the real-time filters come back with
// their latency and their sound, and the Oversampling switch keeps reporting that latency.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KestrelModule.h"

namespace
{
using kestrel_test::KestrelModuleTest;

constexpr clap_id kThreshold = 0;
constexpr clap_id kRatio = 1;
constexpr clap_id kOversampling = 8;
constexpr uint32_t kBlock = 256;

class RenderMode : public KestrelModuleTest
{
protected:
  void SetUp() override
  {
    KestrelModuleTest::SetUp();
    Create();
    khost::InputEvents in;
    in.paramValue(kThreshold, 0.5); // −30 dB
    in.paramValue(kRatio, 14.0 / 19.0); // 6:1
    in.paramValue(kOversampling, 1.0);
    plugin->flushParams(in.list(), nullptr);
    ASSERT_TRUE(plugin->activate(48000.0, 1, kBlock));
    ASSERT_TRUE(plugin->startProcessing());
  }

  uint32_t Latency() const { return plugin->latency()->get(plugin->raw()); }

  /** Processes blocks of loud and quiet tone (the same every time from frame 0), running the
   *  main thread's timers and callbacks after each; returns output channel 0. */
  std::vector<double> Run(int blocks)
  {
    std::vector<double> out;
    for (int b = 0; b < blocks; ++b)
    {
      const double level = b % 3 == 0 ? 0.9 : 0.03;
      for (uint32_t ch = 0; ch < 2; ++ch)
        block.setInput(0, ch, [&](uint32_t i) { return level * std::sin(0.05 * (b * kBlock + i) + ch); });
      block.process(*plugin);
      const std::vector<double> o = block.output(0, 0);
      out.insert(out.end(), o.begin(), o.end());
      host.FireTimers(plugin->raw());
      host.RunMainThreadCallbacks(plugin->raw());
    }
    return out;
  }

  /** What the host does on request_restart. */
  void Restart()
  {
    plugin->stopProcessing();
    plugin->deactivate();
    ASSERT_TRUE(plugin->activate(48000.0, 1, kBlock));
    ASSERT_TRUE(plugin->startProcessing());
  }

  void SetMode(clap_plugin_render_mode mode) { ASSERT_TRUE(plugin->render()->set(plugin->raw(), mode)); }

  khost::ProcessBlock block{{2}, {2}, kBlock, khost::SampleFormat::Float32};
};

TEST_F(RenderMode, EveryWayBackToRealtimeRestoresTheRealtimeFilters)
{
  block.setFrames(kBlock);
  const uint32_t realtime = Latency();
  ASSERT_GT(realtime, 0u);
  const std::vector<double> reference = Run(12); // fresh from activation

  // Offline while active: the host resets on the audio thread, renders, and restarts the
  // plug-in for the new latency.
  SetMode(CLAP_RENDER_OFFLINE);
  plugin->reset();
  Run(4);
  EXPECT_EQ(host.calls().requestRestart, 1u);
  Restart();
  const uint32_t offline = Latency();
  EXPECT_NE(offline, realtime) << "the offline filters are longer";
  Run(4);

  // Real time while active, the same way back.
  SetMode(CLAP_RENDER_REALTIME);
  plugin->reset();
  Run(2);
  EXPECT_EQ(host.calls().requestRestart, 2u);
  Restart();
  EXPECT_EQ(Latency(), realtime);
  const std::vector<double> after = Run(12);
  ASSERT_EQ(after.size(), reference.size());
  for (size_t i = 0; i < after.size(); ++i)
    ASSERT_NEAR(after[i], reference[i], 1e-6) << "sample " << i;

  // Offline and back around deactivate and activate.
  plugin->stopProcessing();
  plugin->deactivate();
  SetMode(CLAP_RENDER_OFFLINE);
  ASSERT_TRUE(plugin->activate(48000.0, 1, kBlock));
  EXPECT_EQ(Latency(), offline);
  plugin->deactivate();
  SetMode(CLAP_RENDER_REALTIME);
  ASSERT_TRUE(plugin->activate(48000.0, 1, kBlock));
  EXPECT_EQ(Latency(), realtime);
  ASSERT_TRUE(plugin->startProcessing());

  // Oversampling off and on again, each change followed by the restart it asks for.
  for (double value : {0.0, 1.0})
  {
    block.inputEvents().paramValue(kOversampling, value);
    Run(1);
    block.inputEvents().clear();
    Run(8);
    Restart();
    EXPECT_EQ(Latency(), value > 0.0 ? realtime : 0u);
  }
}

} // namespace
