// The process call of the CLAP adapter: status, sample type, channel attachment, events.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "IPlugDenormalFlush.h"
#include "TestClapPlugin.h"
#include "khost/khost.h"

namespace
{
using adapter_test::TestClapPlugin;

class AdapterProcess : public ::testing::Test
{
protected:
  // Each test starts active at 48 kHz with at most 1024 frames per block, and already processing.
  void SetUp() override
  {
    test = new TestClapPlugin(host.clapHost());
    // The plug-in record takes ownership of test, so the raw pointer stays usable for as long as
    // plugin lives.
    plugin = khost::Plugin::Adopt(test->clapPlugin());
    ASSERT_TRUE(plugin->init());
    ASSERT_TRUE(plugin->activate(48000.0, 1, 1024));
    ASSERT_TRUE(plugin->startProcessing());
  }

  khost::Host host;
  TestClapPlugin* test = nullptr; // owned by the plug-in record
  std::unique_ptr<khost::Plugin> plugin;
};

TEST_F(AdapterProcess, RefusesMalformedRecords)
{
  const clap_plugin_t* raw = plugin->raw();
  // A null process record must be refused before anything else is read.
  EXPECT_EQ(raw->process(raw, nullptr), CLAP_PROCESS_ERROR);

  khost::ProcessBlock block({2}, {2}, 256);
  block.record().audio_inputs = nullptr;
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_ERROR);

  khost::ProcessBlock noOutputs({2}, {2}, 256);
  noOutputs.record().audio_outputs = nullptr;
  EXPECT_EQ(noOutputs.process(*plugin), CLAP_PROCESS_ERROR);

  // More frames than activate allowed would overrun the scratch buffers.
  khost::ProcessBlock tooLong({2}, {2}, 2048);
  // 2048 frames exceeds the 1024 maximum given to activate; blocks staying 0 shows that none of
  // the four refused records reached ProcessBlock.
  tooLong.setFrames(2048);
  EXPECT_EQ(tooLong.process(*plugin), CLAP_PROCESS_ERROR);
  EXPECT_EQ(test->blocks, 0);
}

TEST_F(AdapterProcess, SixtyFourBitArraysWinOverThirtyTwo)
{
  // Both supplies 32-bit and 64-bit arrays for every channel.
  khost::ProcessBlock block({2}, {2}, 256, khost::SampleFormat::Both);
  block.setInput(0, 0, [](uint32_t) { return 0.25; });
  block.setInput(0, 1, [](uint32_t) { return -0.5; });
  // Make the two storages disagree: the plug-in must read the 64-bit one.
  block.in32(0, 0)[0] = 0.75f;
  test->gain = 2.0;
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  EXPECT_DOUBLE_EQ(test->firstSampleIn[0], 0.25);
  // Gain 2 doubles the 64-bit inputs: 0.25 gives 0.5 on the left and -0.5 gives -1.0 on the right.
  EXPECT_DOUBLE_EQ(block.output64(0, 0)[0], 0.5);
  EXPECT_DOUBLE_EQ(block.output64(0, 1)[5], -1.0);
}

TEST_F(AdapterProcess, NoInputsAndNullSixtyFourBitOutputIsThirtyTwoBit)
{
  khost::ProcessBlock block({}, {2}, 256, khost::SampleFormat::Float32);
  // Pre-filling with NaN means any output sample the adapter failed to write would break the zero
  // check.
  block.fillOutputs(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  EXPECT_EQ(test->blocks, 1);
  // Unconnected inputs read silence, so the outputs are zero, written through 32-bit arrays.
  for (double v : block.output32(0, 0))
    EXPECT_EQ(v, 0.0);
}

TEST_F(AdapterProcess, ThirtyTwoBitInPlaceAndOddBlockSizes)
{
  // One frame, odd sizes and the full 1024 maximum all take the same path.
  for (uint32_t frames : {1u, 7u, 255u, 1024u})
  {
    khost::ProcessBlock block({2}, {2}, 1024, khost::SampleFormat::Float32);
    block.setInPlace(true);
    block.setFrames(frames);
    block.setInput(0, 0, [](uint32_t i) { return 0.001 * static_cast<double>(i % 100); });
    block.setInput(0, 1, [](uint32_t i) { return -0.002 * static_cast<double>(i % 50); });
    // Expected output is input times 0.5: left 0.0005 * (i % 100) and right -0.001 * (i % 50), so
    // i = 3 gives 0.0015 and -0.003.
    test->gain = 0.5;
    block.process(*plugin);
    ASSERT_EQ(test->lastFrames, static_cast<int>(frames));
    const auto left = block.output32(0, 0);
    const auto right = block.output32(0, 1);
    for (uint32_t i = 0; i < frames; ++i)
    {
      // The values are compared as float because the storage is 32-bit.
      ASSERT_FLOAT_EQ(static_cast<float>(left[i]), static_cast<float>(0.0005 * (i % 100))) << frames << ":" << i;
      ASSERT_FLOAT_EQ(static_cast<float>(right[i]), static_cast<float>(-0.001 * (i % 50))) << frames << ":" << i;
    }
  }
}

TEST_F(AdapterProcess, ThirtyTwoBitOutputNeverCarriesSubnormals)
{
  khost::ProcessBlock block({2}, {2}, 64, khost::SampleFormat::Float32);
  block.setFrames(64);
  block.setInput(0, 0, [](uint32_t) { return 1e-3; });
  block.setInput(0, 1, [](uint32_t) { return -1e-3; });
  test->gain = 1e-38; // results around 1e-41: subnormal as float
  block.process(*plugin);
  // Around 1e-41 lies below the smallest normal float (about 1.18e-38), so every sample must come
  // out as an exact zero rather than a subnormal.
  for (int c = 0; c < 2; ++c)
    for (double v : block.output32(0, static_cast<uint32_t>(c)))
      EXPECT_EQ(std::fpclassify(static_cast<float>(v)), FP_ZERO);
}

// A validator feeds 32-bit blocks of random subnormals: the conversion into 64-bit must meet
// them with the flush mode already on, and so must everything else the call does.
TEST_F(AdapterProcess, FlushesDenormalsForTheWholeCallAndRestoresTheHostsMode)
{
  // Without a hardware flush mode the probe cannot show the mode, so the test is skipped.
  if constexpr (!iplug::ScopedDenormalFlush::kInHardware)
    GTEST_SKIP() << "no hardware flush mode on this processor";

  // The smallest float denormal times 1000 is still subnormal, so every input sample is a
  // denormal.
  const float subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
  khost::ProcessBlock block({2}, {2}, 64, khost::SampleFormat::Float32);
  block.setFrames(64);
  for (uint32_t c = 0; c < 2; ++c)
    std::fill_n(block.in32(0, c), 64, c ? -subnormal : subnormal);
  // A parameter event makes OnParamChange run during process, so the flush mode is sampled there
  // as well as in ProcessBlock.
  block.inputEvents().paramValue(0, 0.5);

  // The first round runs with the host not flushing; the second holds a ScopedDenormalFlush in the
  // optional for the whole round, as a host that flushes itself.
  for (bool hostFlushes : {false, true})
  {
    std::optional<iplug::ScopedDenormalFlush> hostMode;
    if (hostFlushes)
      hostMode.emplace();
    ASSERT_EQ(TestClapPlugin::FlushingDenormals(), hostFlushes);
    // Both flags are cleared so each round must set them again.
    test->flushingInBlock = test->flushingInParamChange = false;

    block.process(*plugin);
    EXPECT_TRUE(test->flushingInParamChange);
    EXPECT_TRUE(test->flushingInBlock);
    // The subnormal inputs must already read as zero after conversion into the 64-bit arrays.
    EXPECT_EQ(test->firstSampleIn[0], 0.0);
    EXPECT_EQ(test->firstSampleIn[1], 0.0);
    for (uint32_t c = 0; c < 2; ++c)
      for (double v : block.output32(0, c))
        ASSERT_EQ(v, 0.0);
    EXPECT_EQ(TestClapPlugin::FlushingDenormals(), hostFlushes) << "the host's mode comes back";
  }
}

struct SideChainCase
{
  // Channel count for each input port; connected holds the expected IsChannelConnected result for
  // slots 0 .. 3.
  std::vector<uint32_t> inputs;
  std::array<bool, 4> connected;
};

class AdapterSideChain : public AdapterProcess, public ::testing::WithParamInterface<SideChainCase>
{};

// Bus 0 is attached from channel 0, bus 1 from channel 2, whatever the width of bus 0.
TEST_P(AdapterSideChain, EachBusHasItsOwnOffset)
{
  const SideChainCase& c = GetParam();
  // There is one output port, as wide as input port 0.
  khost::ProcessBlock block(c.inputs, {c.inputs[0]}, 64, khost::SampleFormat::Float64);
  for (uint32_t port = 0; port < c.inputs.size(); ++port)
  {
    for (uint32_t ch = 0; ch < c.inputs[port]; ++ch)
      block.setInput(port, ch, [=](uint32_t) { return 0.1 * (1 + port * 2 + ch); });
  }
  block.process(*plugin);

  for (size_t slot = 0; slot < 4; ++slot)
    EXPECT_EQ(test->connectedIn[slot], c.connected[slot]) << "slot " << slot;
  // The side-chain's first channel is always at slot 2 with the value of port 1 channel 0.
  if (c.inputs.size() > 1)
  {
    EXPECT_DOUBLE_EQ(test->firstSampleIn[2], 0.3);
  }
  // With a mono main bus, slot 1 stays unconnected and reads 0 even though a side-chain follows
  // it.
  if (c.inputs[0] == 1)
  {
    EXPECT_DOUBLE_EQ(test->firstSampleIn[1], 0.0);
  }
}

// For example, {1, 2} puts the main channel at slot 0 and the side-chain at slots 2 and 3, so slot
// 1 stays false.
INSTANTIATE_TEST_SUITE_P(Configurations, AdapterSideChain,
                         ::testing::Values(SideChainCase{{1}, {true, false, false, false}},
                                           SideChainCase{{1, 1}, {true, false, true, false}},
                                           SideChainCase{{1, 2}, {true, false, true, true}},
                                           SideChainCase{{2}, {true, true, false, false}},
                                           SideChainCase{{2, 1}, {true, true, true, false}},
                                           SideChainCase{{2, 2}, {true, true, true, true}}));

TEST_F(AdapterProcess, TailCountsSilentFramesUpToSleep)
{
  // With a tail of 1000 and silent blocks of 256, the silent count reaches 256, 512 and 768, still
  // short of the tail, and 1024 on the fourth block, which then sleeps.
  test->SetTailSize(1000);
  khost::ProcessBlock block({2}, {2}, 256, khost::SampleFormat::Float32);
  const clap_process_status expected[] = {CLAP_PROCESS_CONTINUE, CLAP_PROCESS_CONTINUE, CLAP_PROCESS_CONTINUE,
                                          CLAP_PROCESS_SLEEP};
  for (clap_process_status status : expected)
    EXPECT_EQ(block.process(*plugin), status);

  // One sample of sound starts the count again; a NaN counts as sound.
  block.in32(0, 1)[100] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE);
  block.in32(0, 1)[100] = 0.0f;
  // The NaN block restarted the count, so the same three continues and then a sleep follow.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_SLEEP);

  // An infinite tail never sleeps; a zero tail leaves the quiet decision to the host.
  test->SetTailSize(iplug::kTailInfinite);
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE);
  test->SetTailSize(0);
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
}

TEST_F(AdapterProcess, ParameterEventsApplyBeforeTheWholeBlock)
{
  khost::ProcessBlock block({2}, {2}, 512);
  block.setFrames(512);
  // The events sit at offsets 10 and 200, yet ProcessBlock runs once over all 512 frames; the
  // offset only reaches OnParamChange.
  block.inputEvents().paramValue(0, 0.5, 10).paramValue(1, 2.0, 200);
  block.process(*plugin);
  EXPECT_EQ(test->blocks, 1);
  EXPECT_EQ(test->lastFrames, 512);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[0], -30.0); // normalised 0.5 of -60 .. 0
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[1], 2.0);   // enums are plain
  ASSERT_GE(test->paramChanges.size(), 2u);
  const auto& last = test->paramChanges.back();
  EXPECT_EQ(last.idx, 1);
  EXPECT_EQ(last.source, iplug::kHost);
  EXPECT_EQ(last.offset, 200);
}

TEST_F(AdapterProcess, HostValuesAreClampedSnappedOrRefused)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  khost::ProcessBlock block({2}, {2}, 64);
  block.inputEvents()
    .paramValue(0, 1.5)                                        // above the normalised range
    .paramValue(1, 1.6)                                        // enum: snapped to the step
    .paramValue(2, std::numeric_limits<double>::quiet_NaN())   // meaningless: refused
    .paramValue(99, 0.5);                                      // no such parameter
  block.process(*plugin);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[0], 0.0);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[1], 2.0);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[2], 0.0);

  // Infinities land at the ends, and the editor hears the value the parameter stores.
  iplug::ParamTuple tuple;
  // Draining first means the second check sees only what the infinite values push.
  while (test->mParamChangeFromProcessorForTest().Pop(tuple))
  {
  }
  block.inputEvents().clear();
  // -inf lands on the -60 minimum, and +inf lands on the enum's 2 and the switch's 1.
  block.inputEvents().paramValue(0, -inf).paramValue(1, inf).paramValue(2, inf);
  block.process(*plugin);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[0], -60.0);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[1], 2.0);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[2], 1.0);
  std::vector<double> toEditor;
  while (test->mParamChangeFromProcessorForTest().Pop(tuple))
    toEditor.push_back(tuple.value);
  // The editor queue receives the stored values in event order.
  EXPECT_EQ(toEditor, (std::vector<double>{-60.0, 2.0, 1.0}));
}

TEST_F(AdapterProcess, MalformedEventsAreSkipped)
{
  khost::ProcessBlock block({2}, {2}, 64);
  auto& events = block.inputEvents();

  clap_event_param_value_t shortHeader{};
  shortHeader.header = {40, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0}; // needs 56
  shortHeader.param_id = 0;
  shortHeader.value = 0.0;
  events.raw(shortHeader);

  clap_event_param_value_t foreign{};
  // Space id 7 is not the core space, so the event must be ignored.
  foreign.header = {sizeof(clap_event_param_value_t), 0, 7, CLAP_EVENT_PARAM_VALUE, 0};
  foreign.param_id = 0;
  foreign.value = 0.0;
  events.raw(foreign);

  // An 8-byte size is smaller than the event header itself.
  clap_event_header_t tiny{8, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  events.raw(tiny);

  clap_event_midi_sysex_t sysex{};
  sysex.header = {sizeof(clap_event_midi_sysex_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
  sysex.buffer = nullptr;
  sysex.size = 100000; // no buffer but a size: skipped
  events.raw(sysex);

  std::vector<uint8_t> longSysex(4000, 0x42);
  events.sysex(longSysex.data(), static_cast<uint32_t>(longSysex.size())); // cut to one record, never overrun

  // A null entry in the list.
  events.nullEvent();
  // Note fields outside their ranges; here the test only needs process to go on returning
  // normally.
  events.noteOn(-1, 2.0, 0, -1).noteOff(60, 0.0).midi(0xB0, 7, 100);
  events.paramValue(0, 0.25); // a good event after all the bad ones still counts

  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  // The final 0.25 normalised gives -60 + 0.25 * 60 = -45.
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[0], -45.0);

  // Null list entries and a null list do nothing.
  clap_input_events_t nullGet{nullptr, [](const clap_input_events_t*) { return 5u; }, nullptr};
  block.setEvents(&nullGet, nullptr);
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  block.setEvents(nullptr, nullptr);
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
}

// Each handled type one byte short of its struct, or in a foreign space: none takes effect.
// Note and MIDI events pass through to the host's output list when they are handled.
TEST_F(AdapterProcess, EveryEventTypeOneByteShortIsSkipped)
{
  struct Case
  {
    uint16_t type;
    uint32_t fullSize;
  };
  // Every event type the adapter handles, each with its full struct size.
  const Case cases[] = {{CLAP_EVENT_NOTE_ON, sizeof(clap_event_note_t)},
                        {CLAP_EVENT_NOTE_OFF, sizeof(clap_event_note_t)},
                        {CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value_t)},
                        {CLAP_EVENT_MIDI, sizeof(clap_event_midi_t)},
                        {CLAP_EVENT_MIDI_SYSEX, sizeof(clap_event_midi_sysex_t)}};
  const uint8_t sysexBytes[4] = {0xF0, 1, 2, 0xF7};

  for (const Case& c : cases)
  {
    for (int variant = 0; variant < 3; ++variant)
    {
      // 0: one byte short; 1: foreign space; 2: well formed (the control case).
      union
      {
        clap_event_note_t note;
        clap_event_param_value_t param;
        clap_event_midi_t midi;
        clap_event_midi_sysex_t sysex;
      } event{};
      // Variant 0 takes one byte off the size, and variant 1 moves the event to space 3.
      event.param.header = {variant == 0 ? c.fullSize - 1 : c.fullSize, 0,
                            static_cast<uint16_t>(variant == 1 ? 3 : CLAP_CORE_EVENT_SPACE_ID), c.type, 0};
      if (c.type == CLAP_EVENT_PARAM_VALUE)
      {
        event.param.param_id = 0;
        event.param.value = 0.5;
      }
      else if (c.type == CLAP_EVENT_MIDI)
      {
        event.midi.data[0] = 0xB0;
        event.midi.data[1] = 1;
        event.midi.data[2] = 2;
      }
      else if (c.type == CLAP_EVENT_MIDI_SYSEX)
      {
        event.sysex.buffer = sysexBytes;
        event.sysex.size = sizeof(sysexBytes);
      }
      else
      {
        event.note.key = 60;
        event.note.velocity = 1.0;
      }

      // Resetting to 0 stops a -30 left from an earlier round passing a skipped variant.
      test->GetParam(0)->Set(0.0);
      khost::ProcessBlock block({2}, {2}, 64);
      block.inputEvents().raw(event);
      block.process(*plugin);
      const bool handled = variant == 2;
      if (c.type == CLAP_EVENT_PARAM_VALUE)
      {
        // A handled 0.5 stores -30; a skipped one leaves the 0 set above.
        EXPECT_EQ(test->paramsAtBlock[0], handled ? -30.0 : 0.0) << variant;
      }
      else if (c.type != CLAP_EVENT_MIDI_SYSEX)
      {
        // A handled note or MIDI event appears once in the output list; sysex output is not
        // checked.
        EXPECT_EQ(block.outputEvents().size(), handled ? 1u : 0u) << c.type << " variant " << variant;
      }
    }
  }
}

TEST_F(AdapterProcess, EventCountIsAskedAgainEveryStep)
{
  khost::ProcessBlock block({2}, {2}, 64);
  auto& events = block.inputEvents();
  events.paramValue(0, 0.0).paramValue(0, 0.5).paramValue(0, 1.0);
  // The count is asked before each read: 3, then 2 after the first event. The second event (0.5)
  // is applied, and index 2 is then past the count, so the final value is -30 rather than 0.
  events.setSizeSequence({3, 2, 2, 2}); // the list shrinks while it is read
  block.process(*plugin);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[0], -30.0); // the third event is never read
}

TEST_F(AdapterProcess, TransportIsKeptUntilTheNextOne)
{
  khost::ProcessBlock block({2}, {2}, 64);
  khost::Transport transport;
  transport.tempo(93.0).beats(8.0, 4.0).seconds(2.0).timeSignature(7, 8).playing();
  block.setTransport(transport.event());
  block.process(*plugin);

  const iplug::ITimeInfo& info = test->GetTimeInfo();
  EXPECT_DOUBLE_EQ(info.mTempo, 93.0);
  EXPECT_DOUBLE_EQ(info.mPPQPos, 8.0);
  EXPECT_DOUBLE_EQ(info.mLastBar, 4.0);
  // Two seconds at 48 kHz is 96000 samples.
  EXPECT_DOUBLE_EQ(info.mSamplePos, 96000.0);
  EXPECT_EQ(info.mNumerator, 7);
  EXPECT_EQ(info.mDenominator, 8);
  EXPECT_TRUE(info.mTransportIsRunning);

  // A block without a transport event keeps the previous transport.
  block.clearTransport();
  block.process(*plugin);
  EXPECT_DOUBLE_EQ(test->GetTimeInfo().mTempo, 93.0);

  khost::Transport bare;
  block.setTransport(bare.event());
  block.process(*plugin);
  // A transport with no fields set gives tempo 120, position -1 and a numerator of 4.
  EXPECT_DOUBLE_EQ(test->GetTimeInfo().mTempo, 120.0);
  EXPECT_DOUBLE_EQ(test->GetTimeInfo().mPPQPos, -1.0);
  EXPECT_EQ(test->GetTimeInfo().mNumerator, 4);
}

TEST_F(AdapterProcess, ExceptionsStopAtTheBoundary)
{
  // The exception is caught inside process: the call returns an error, logs a single misbehaving
  // message, and the next call runs normally.
  test->throwInProcess = true;
  khost::ProcessBlock block({2}, {2}, 64);
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_ERROR);
  EXPECT_EQ(host.logCount(CLAP_LOG_PLUGIN_MISBEHAVING, "Kestrel: exception in process: test failure in ProcessBlock"), 1u);
  test->throwInProcess = false;
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
}

TEST(AdapterLifecycle, ToleratesHostsThatSkipSteps)
{
  khost::Host host;
  auto* test = new TestClapPlugin(host.clapHost());
  auto plugin = khost::Plugin::Adopt(test->clapPlugin());
  ASSERT_TRUE(plugin->init());

  khost::ProcessBlock block({2}, {2}, 64);
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_ERROR); // not active
  // A sample rate of 0 is refused, and the plug-in stays inactive.
  EXPECT_FALSE(plugin->activate(0.0, 1, 64));             // nonsense rate
  ASSERT_TRUE(plugin->activate(44100.0, 1, 64));
  EXPECT_FALSE(plugin->activate(44100.0, 1, 64)); // already active
  ASSERT_TRUE(plugin->startProcessing());
  EXPECT_EQ(block.process(*plugin), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  // Deactivating without stopping processing first must still allow a fresh activation.
  plugin->deactivate(); // without stop_processing first
  ASSERT_TRUE(plugin->activate(96000.0, 1, 64));
  ASSERT_TRUE(plugin->startProcessing());
  // The second activation's rate replaces 44100.
  EXPECT_DOUBLE_EQ(test->GetSampleRate(), 96000.0);
  // Destroyed while active and processing.
}

TEST(AdapterExtensions, AnsweredIds)
{
  khost::Host host;
  auto plugin = khost::Plugin::Adopt((new TestClapPlugin(host.clapHost()))->clapPlugin());
  ASSERT_TRUE(plugin->init());
  // These ids must return a non-null extension.
  for (const char* id : {CLAP_EXT_STATE, CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT, CLAP_EXT_RENDER,
                         CLAP_EXT_LATENCY, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_PARAMS,
                         CLAP_EXT_TAIL})
    EXPECT_NE(plugin->extension(id), nullptr) << id;
  // These ids, including the empty string, return null, and so does a null id below.
  for (const char* id : {CLAP_EXT_NOTE_PORTS, "clap.state-context/2", "clap.track-info/1", "clap.remote-controls/2",
                         "clap.thread-pool", "clap.voice-info", "clap.context-menu/1", "clap.webview/3", ""})
    EXPECT_EQ(plugin->extension(id), nullptr) << id;
  EXPECT_EQ(plugin->raw()->get_extension(plugin->raw(), nullptr), nullptr);
}

} // namespace
