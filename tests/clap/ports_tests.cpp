// Audio ports, configurations, default configuration, render, tail and latency.

#include <string>

#include <gtest/gtest.h>

#include "KestrelModule.h"

namespace
{
using kestrel_test::KestrelModuleTest;

// Expected name, channel count and port type of one audio port.
struct PortRow
{
  const char* name;
  uint32_t channels;
  const char* type;
};

// One configuration: its name, its input ports with the main one first, and its single output.
struct ConfigRow
{
  const char* name;
  std::vector<PortRow> inputs;
  PortRow output;
};

// Configurations are in id order. A name reads as main input channels, then aux channels after a
// dot, then output channels after the dash; for example "2.1-2" is a stereo main input, a mono aux
// input and a stereo output.
const ConfigRow kConfigs[] = {
  {"1-1", {{"Input", 1, "mono"}}, {"Output", 1, "mono"}},
  {"1.1-1", {{"Main", 1, "mono"}, {"Aux", 1, "mono"}}, {"Output", 1, "mono"}},
  {"1.2-1", {{"Main", 1, "mono"}, {"Aux", 2, "stereo"}}, {"Output", 1, "mono"}},
  {"2-2", {{"Input", 2, "stereo"}}, {"Output", 2, "stereo"}},
  {"2.1-2", {{"Main", 2, "stereo"}, {"Aux", 1, "mono"}}, {"Output", 2, "stereo"}},
  {"2.2-2", {{"Main", 2, "stereo"}, {"Aux", 2, "stereo"}}, {"Output", 2, "stereo"}},
};

// Adds nothing to the base fixture; each test calls Create itself, so the host can be set up
// beforehand.
class Ports : public KestrelModuleTest
{};

TEST_F(Ports, SixConfigurationsAndTheirPorts)
{
  Create();
  const auto* configs = plugin->audioPortsConfig();
  const auto* ports = plugin->audioPorts();
  ASSERT_NE(configs, nullptr);
  ASSERT_NE(ports, nullptr);
  ASSERT_EQ(configs->count(plugin->raw()), 6u);

  for (uint32_t i = 0; i < 6; ++i)
  {
    const ConfigRow& row = kConfigs[i];
    clap_audio_ports_config_t config{};
    ASSERT_TRUE(configs->get(plugin->raw(), i, &config));
    EXPECT_EQ(config.id, i);
    EXPECT_STREQ(config.name, row.name);
    EXPECT_EQ(config.input_port_count, row.inputs.size());
    EXPECT_EQ(config.output_port_count, 1u);
    EXPECT_TRUE(config.has_main_input);
    // The main input is the first input row.
    EXPECT_EQ(config.main_input_channel_count, row.inputs[0].channels);
    EXPECT_STREQ(config.main_input_port_type, row.inputs[0].type);
    EXPECT_TRUE(config.has_main_output);
    EXPECT_EQ(config.main_output_channel_count, row.output.channels);
    EXPECT_STREQ(config.main_output_port_type, row.output.type);

    // Selecting a configuration changes what the audio-ports extension reports next.
    ASSERT_TRUE(configs->select(plugin->raw(), i));
    ASSERT_EQ(ports->count(plugin->raw(), true), row.inputs.size());
    ASSERT_EQ(ports->count(plugin->raw(), false), 1u);
    for (uint32_t p = 0; p < row.inputs.size(); ++p)
    {
      clap_audio_port_info_t info{};
      ASSERT_TRUE(ports->get(plugin->raw(), p, true, &info));
      EXPECT_EQ(info.id, p);
      EXPECT_STREQ(info.name, row.inputs[p].name);
      EXPECT_EQ(info.channel_count, row.inputs[p].channels);
      EXPECT_STREQ(info.port_type, row.inputs[p].type);
      // Flags are compared as raw numbers: one value for the main input and another for the aux
      // inputs.
      EXPECT_EQ(info.flags, p == 0 ? 15u : 14u);
      EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
    }
    clap_audio_port_info_t out{};
    ASSERT_TRUE(ports->get(plugin->raw(), 0, false, &out));
    EXPECT_STREQ(out.name, row.output.name);
    EXPECT_EQ(out.channel_count, row.output.channels);
    EXPECT_EQ(out.flags, 15u);
    // Indices past the end on either side, and a null info pointer, are refused.
    EXPECT_FALSE(ports->get(plugin->raw(), 1, false, &out));
    EXPECT_FALSE(ports->get(plugin->raw(), static_cast<uint32_t>(row.inputs.size()), true, &out));
    EXPECT_FALSE(ports->get(plugin->raw(), 0, true, nullptr));
  }

  clap_audio_ports_config_t config{};
  EXPECT_FALSE(configs->get(plugin->raw(), 6, &config));
  EXPECT_FALSE(configs->get(plugin->raw(), 0, nullptr));
  // Id 6 is refused, so configuration 5 ("2.2-2") stays selected with its two inputs.
  EXPECT_FALSE(configs->select(plugin->raw(), 6));
  EXPECT_EQ(ports->count(plugin->raw(), true), 2u); // still configuration 5
  // No note-ports extension is offered.
  EXPECT_EQ(plugin->noteports(), nullptr);
}

struct TrackCase
{
  // offer says whether the host exposes track info, and getFails makes the host's get report
  // failure.
  bool offer;
  int channels;
  bool getFails;
  uint32_t expectedConfig;
};

TEST_F(Ports, DefaultConfigurationFollowsTheTrack)
{
  // Only a mono track that is offered and answered picks configuration 0. Six channels, a failing
  // get or no extension at all fall back to configuration 3, the stereo one.
  const TrackCase cases[] = {
    {true, 2, false, 3}, {true, 1, false, 0}, {true, 6, false, 3}, {true, 1, true, 3}, {false, 1, false, 3},
  };
  for (const TrackCase& c : cases)
  {
    host.enable(khost::HostExtension::TrackInfo, c.offer);
    clap_track_info_t info{};
    info.flags = CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;
    info.audio_channel_count = c.channels;
    if (c.getFails)
      host.setTrackInfo(std::nullopt);
    else
      host.setTrackInfo(info);
    // The instance is created after the host is set up, since the default configuration is settled
    // by the time Create returns.
    Create();
    // The current configuration is the one whose ports are shown.
    const auto* ports = plugin->audioPorts();
    clap_audio_port_info_t in{};
    ASSERT_TRUE(ports->get(plugin->raw(), 0, true, &in));
    EXPECT_EQ(in.channel_count, c.expectedConfig == 0 ? 1u : 2u) << c.channels;
    EXPECT_EQ(ports->count(plugin->raw(), true), 1u);
    // Destroys the instance so that the next case starts fresh from the same module.
    plugin.reset();
  }
}

TEST_F(Ports, PartialTrackInfoIsReportedAndIgnored)
{
  // The track-info interface is offered but its get is null; this is logged once, then ignored, so
  // stereo stays the default.
  host.trackInfoInterface().get = nullptr;
  Create();
  EXPECT_EQ(host.logCount(CLAP_LOG_HOST_MISBEHAVING, "clap_host_track_info is partially implemented"), 1u);
  clap_audio_port_info_t in{};
  ASSERT_TRUE(plugin->audioPorts()->get(plugin->raw(), 0, true, &in));
  EXPECT_EQ(in.channel_count, 2u);
}

TEST_F(Ports, PartialHostInterfacesAreReported)
{
  host.paramsInterface().request_flush = nullptr;
  host.latencyInterface().changed = nullptr;
  host.presetLoadInterface().loaded = nullptr;
  Create();
  // Each partly filled host interface is logged once as host misbehaviour.
  EXPECT_EQ(host.logCount(CLAP_LOG_HOST_MISBEHAVING, "clap_host_params is partially implemented"), 1u);
  EXPECT_EQ(host.logCount(CLAP_LOG_HOST_MISBEHAVING, "clap_host_latency is partially implemented"), 1u);
  EXPECT_EQ(host.logCount(CLAP_LOG_HOST_MISBEHAVING, "clap_host_preset_load is partially implemented"), 1u);
  // ... and treated as absent: a bad preset key reaches no on_error.
  EXPECT_FALSE(plugin->presetLoad()->from_location(plugin->raw(), 1, nullptr, "7"));
  EXPECT_TRUE(host.calls().presetLoadErrors.empty());
}

TEST_F(Ports, RenderTailAndLatency)
{
  Create();
  const auto* render = plugin->render();
  ASSERT_NE(render, nullptr);
  EXPECT_FALSE(render->has_hard_realtime_requirement(plugin->raw()));
  EXPECT_TRUE(render->set(plugin->raw(), CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(render->set(plugin->raw(), CLAP_RENDER_REALTIME));
  // Mode 2 is unknown: it is refused and logged with its number.
  EXPECT_FALSE(render->set(plugin->raw(), 2));
  EXPECT_EQ(host.logCount(CLAP_LOG_HOST_MISBEHAVING, "host called clap_plugin_render.set_mode with an unknown mode : 2"),
            1u);

  ASSERT_NE(plugin->tail(), nullptr);
  // By default, both tail and latency are 0.
  EXPECT_EQ(plugin->tail()->get(plugin->raw()), 0u);
  ASSERT_NE(plugin->latency(), nullptr);
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 0u);
}

TEST_F(Ports, LogFallsBackToStandardStreams)
{
  // With no host log extension, the message goes to stderr with a trailing newline; the capture
  // starts after Create, so only the set_mode message is compared.
  host.disable(khost::HostExtension::Log);
  Create();
  testing::internal::CaptureStderr();
  plugin->render()->set(plugin->raw(), 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "host called clap_plugin_render.set_mode with an unknown mode : 5\n");
}

} // namespace
