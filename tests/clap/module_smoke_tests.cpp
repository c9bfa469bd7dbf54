// One pass through the life of an instance of the built module, as a DAW would drive it:
// load, factory and descriptor, create, init, activate, process a 64-bit and a 32-bit
// stereo block, stop, deactivate, destroy. With every parameter at its default the
// compressor sits at 0 dB and 1:1, so the audio must come out as it went in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "khost/khost.h"

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kFrames = 512;

// A moderate-level stereo signal (-12 dBFS peaks), continuous across blocks.
double Signal(uint32_t channel, uint64_t frame)
{
  const double hz = channel == 0 ? 440.0 : 660.0;
  return 0.25 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) / kRate);
}

void ExpectUnchanged(khost::ProcessBlock& block, uint64_t firstFrame)
{
  for (uint32_t c = 0; c < 2; ++c)
  {
    const auto in = block.inputSeen(0, c);
    const auto out = block.output(0, c);
    ASSERT_EQ(in.size(), kFrames);
    ASSERT_EQ(out.size(), kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
    {
      ASSERT_NEAR(out[i], in[i], 1e-6 * std::abs(in[i]) + 1e-12)
        << "channel " << c << ", frame " << firstFrame + i;
    }
  }
}

} // namespace

TEST(ModuleSmoke, DefaultInstanceProcessesBothSampleSizesUnchanged)
{
  std::string error;
  auto module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
  ASSERT_TRUE(module) << error;

  const clap_plugin_factory_t* factory = module->pluginFactory();
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->get_plugin_count(factory), 1u);
  const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(desc, nullptr);
  ASSERT_NE(desc->id, nullptr);
  EXPECT_STREQ(desc->name, "Kestrel");
  EXPECT_STREQ(desc->vendor, "Fenmoor Audio");
  EXPECT_STREQ(desc->version, "4.1.2");

  khost::Host host;
  auto plugin = khost::Plugin::Create(*module, host, desc->id);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->descriptor(), desc);
  ASSERT_TRUE(plugin->init());

  // A stereo track gives the plain stereo configuration: one stereo port each way.
  const auto inputs = plugin->audioPortInfos(true);
  const auto outputs = plugin->audioPortInfos(false);
  ASSERT_EQ(inputs.size(), 1u);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(inputs[0].channel_count, 2u);
  EXPECT_EQ(outputs[0].channel_count, 2u);

  ASSERT_TRUE(plugin->activate(kRate, 1, 4096));
  ASSERT_NE(plugin->latency(), nullptr);
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 0u);
  ASSERT_TRUE(plugin->startProcessing());

  khost::ProcessBlock block64({2}, {2}, kFrames, khost::SampleFormat::Float64);
  khost::ProcessBlock block32({2}, {2}, kFrames, khost::SampleFormat::Float32);
  uint64_t frame = 0;
  for (khost::ProcessBlock* block : {&block64, &block32})
  {
    SCOPED_TRACE(block == &block64 ? "64-bit block" : "32-bit block");
    block->setSteadyTime(static_cast<int64_t>(frame));
    for (uint32_t c = 0; c < 2; ++c)
      block->setInput(0, c, [&](uint32_t i) { return Signal(c, frame + i); });
    block->fillOutputs(NAN);

    const clap_process_status status = block->process(*plugin);
    EXPECT_NE(status, CLAP_PROCESS_ERROR);
    ExpectUnchanged(*block, frame);
    EXPECT_EQ(block->outputEvents().size(), 0u);
    frame += kFrames;
  }

  plugin->stopProcessing();
  plugin->deactivate();
  plugin->destroy();

  for (const khost::LogEntry& entry : host.calls().logs)
    EXPECT_LT(entry.severity, CLAP_LOG_ERROR) << entry.message;
}
