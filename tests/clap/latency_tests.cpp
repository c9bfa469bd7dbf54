// Turning oversampling on while active: one restart request, the new latency reported by the
// next activation, and the host told once.

#include <gtest/gtest.h>

#include "KestrelModule.h"

namespace
{
using kestrel_test::KestrelModuleTest;

constexpr clap_id kOversampling = 8;

class Latency : public KestrelModuleTest
{
protected:
  void RunBlocks(khost::ProcessBlock& block, int count)
  {
    for (int i = 0; i < count; ++i)
    {
      block.process(*plugin);
      host.FireTimers(plugin->raw());
      host.RunMainThreadCallbacks(plugin->raw());
    }
  }
};

TEST_F(Latency, OversamplingOnWhileActiveRestartsOnce)
{
  CreateActive(48000.0, 256);
  ASSERT_EQ(plugin->latency()->get(plugin->raw()), 0u);
  host.clearCalls();

  khost::ProcessBlock block({2}, {2}, 256, khost::SampleFormat::Float32);
  block.setFrames(256);
  block.setInput(0, 0, [](uint32_t i) { return 0.3 * ((i / 24) % 2 ? 1.0 : -1.0); });
  block.inputEvents().paramValue(kOversampling, 1.0);
  block.process(*plugin);
  block.inputEvents().clear();
  RunBlocks(block, 40); // the switch fades out and back in over a few blocks

  EXPECT_EQ(host.calls().requestRestart, 1u);
  EXPECT_EQ(host.calls().latencyChanged, 0u);
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 0u); // not before the restart

  // The host restarts the plug-in.
  plugin->stopProcessing();
  plugin->deactivate();
  ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
  const uint32_t latency = plugin->latency()->get(plugin->raw());
  EXPECT_GT(latency, 0u);
  EXPECT_LE(latency, 8u);
  EXPECT_EQ(host.calls().latencyChanged, 1u);

  // Nothing further to report while it stays on.
  ASSERT_TRUE(plugin->startProcessing());
  RunBlocks(block, 20);
  EXPECT_EQ(host.calls().requestRestart, 1u);
  EXPECT_EQ(host.calls().latencyChanged, 1u);

  // Off again: one more restart, latency back to 0.
  block.inputEvents().paramValue(kOversampling, 0.0);
  block.process(*plugin);
  block.inputEvents().clear();
  RunBlocks(block, 40);
  EXPECT_EQ(host.calls().requestRestart, 2u);
  plugin->stopProcessing();
  plugin->deactivate();
  ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 0u);
  EXPECT_EQ(host.calls().latencyChanged, 2u);
}

TEST_F(Latency, OversamplingSavedOnIsReportedAtTheFirstActivation)
{
  Create();
  khost::InputEvents in;
  in.paramValue(kOversampling, 1.0);
  plugin->flushParams(in.list(), nullptr);
  host.clearCalls();
  ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
  EXPECT_GT(plugin->latency()->get(plugin->raw()), 0u);
  EXPECT_EQ(host.calls().requestRestart, 0u); // settled inside activate: no restart needed
}

TEST_F(Latency, OfflineRenderingForcesOversamplingAtTheNextActivation)
{
  Create();
  ASSERT_TRUE(plugin->render()->set(plugin->raw(), CLAP_RENDER_OFFLINE));
  ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
  const uint32_t offline = plugin->latency()->get(plugin->raw());
  EXPECT_GT(offline, 0u);
  plugin->deactivate();
  ASSERT_TRUE(plugin->render()->set(plugin->raw(), CLAP_RENDER_REALTIME));
  ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 0u);
}

} // namespace
