// ProcessBlock: the process record and buffers it hands a plug-in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "FakePlugin.h"
#include "khost/ProcessBlock.h"

using namespace khost;
using khost::test::FakePlugin;

namespace
{

// A slow linear signal: frame 0 gives -0.25, frame 10 gives -0.24, frame 19 gives -0.231.
double Ramp(uint32_t frame)
{
  return 0.001 * frame - 0.25;
}

} // namespace

class ProcessBlockFormat : public testing::TestWithParam<SampleFormat>
{
};

TEST_P(ProcessBlockFormat, HandsEachPortTheArraysOfItsFormat)
{
  const SampleFormat format = GetParam();
  const bool with32 = format != SampleFormat::Float64;
  const bool with64 = format != SampleFormat::Float32;
  // Two input ports of 2 and 1 channels, one output port of 2 channels, 64 frames; Float32 gives
  // only data32, Float64 only data64, Both gives both.
  ProcessBlock block({2, 1}, {2}, 64, format);
  FakePlugin fake;

  block.process(fake.raw());

  const clap_process_t& p = fake.lastProcess;
  ASSERT_EQ(p.audio_inputs_count, 2u);
  ASSERT_EQ(p.audio_outputs_count, 1u);
  EXPECT_EQ(p.frames_count, 64u);
  EXPECT_EQ(p.audio_inputs[0].channel_count, 2u);
  EXPECT_EQ(p.audio_inputs[1].channel_count, 1u);
  EXPECT_EQ(p.audio_outputs[0].channel_count, 2u);
  const clap_audio_buffer_t* buffers[] = {&p.audio_inputs[0], &p.audio_inputs[1], &p.audio_outputs[0]};
  for (const clap_audio_buffer_t* buffer : buffers)
  {
    EXPECT_EQ(buffer->data32 != nullptr, with32);
    EXPECT_EQ(buffer->data64 != nullptr, with64);
    EXPECT_EQ(buffer->latency, 0u);
    EXPECT_EQ(buffer->constant_mask, 0u);
  }
  if (with32)
  {
    // in32, out32, in64 and out64 return the block's own channel arrays, the same pointers the
    // plug-in was handed.
    EXPECT_EQ(p.audio_inputs[1].data32[0], block.in32(1, 0));
    EXPECT_EQ(p.audio_outputs[0].data32[1], block.out32(0, 1));
  }
  if (with64)
  {
    EXPECT_EQ(p.audio_inputs[0].data64[1], block.in64(0, 1));
    EXPECT_EQ(p.audio_outputs[0].data64[0], block.out64(0, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ProcessBlockFormat,
                         testing::Values(SampleFormat::Float32, SampleFormat::Float64, SampleFormat::Both),
                         [](const auto& info)
                         {
                           switch (info.param)
                           {
                           case SampleFormat::Float32:
                             return std::string("Float32");
                           case SampleFormat::Float64:
                             return std::string("Float64");
                           default:
                             return std::string("Both");
                           }
                         });

TEST(ProcessBlock, InputsReachThePluginAndItsOutputsAreReadBack)
{
  for (SampleFormat format : {SampleFormat::Float32, SampleFormat::Float64})
  {
    SCOPED_TRACE(format == SampleFormat::Float32 ? "32-bit" : "64-bit");
    ProcessBlock block({1}, {1}, 32, format);
    // Input channel 0 of port 0 is filled from Ramp, and setFrames(20) processes only 20 of the 32
    // frames.
    block.setInput(0, 0, Ramp);
    block.setFrames(20);
    FakePlugin fake;
    fake.onProcess = [](const clap_process_t& p)
    {
      for (uint32_t i = 0; i < p.frames_count; ++i)
      {
        // The fake takes the 64-bit path when data64 is set, since each of these formats hands out
        // only one array.
        if (p.audio_inputs[0].data64)
          p.audio_outputs[0].data64[0][i] = 2 * p.audio_inputs[0].data64[0][i];
        else
          p.audio_outputs[0].data32[0][i] = 2 * p.audio_inputs[0].data32[0][i];
      }
      return CLAP_PROCESS_CONTINUE;
    };

    EXPECT_EQ(block.process(fake.raw()), CLAP_PROCESS_CONTINUE);

    // output returns frames_count samples as doubles in either format; e.g. frame 10 gives 2 ×
    // -0.24 = -0.48, and 1e-6 absorbs float rounding.
    const auto out = block.output(0, 0);
    ASSERT_EQ(out.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i)
      EXPECT_NEAR(out[i], 2 * Ramp(i), 1e-6) << "frame " << i;
    EXPECT_EQ(block.inputSeen(0, 0).size(), 20u);
  }
}

TEST(ProcessBlock, InPlaceAliasesOutputChannelsThatHaveAnInputChannel)
{
  ProcessBlock block({1}, {2}, 16, SampleFormat::Both);
  // In place, an output channel shares the array of the input channel with the same index; output
  // channel 1 has no input counterpart, so it keeps its own array.
  block.setInPlace(true);
  FakePlugin fake;
  block.process(fake.raw());

  const clap_process_t& p = fake.lastProcess;
  EXPECT_EQ(p.audio_outputs[0].data32[0], p.audio_inputs[0].data32[0]);
  EXPECT_EQ(p.audio_outputs[0].data64[0], p.audio_inputs[0].data64[0]);
  EXPECT_EQ(p.audio_outputs[0].data32[1], block.out32(0, 1));

  block.setInPlace(false);
  block.process(fake.raw());
  // Turning in-place off gives output channel 0 its own array again.
  EXPECT_EQ(fake.lastProcess.audio_outputs[0].data32[0], block.out32(0, 0));
}

TEST(ProcessBlock, ProcessCallAllocatesNothing)
{
  ProcessBlock block({2, 2}, {2}, 256, SampleFormat::Both);
  block.inputEvents().paramValue(0, 0.5, 10).paramValue(1, 0.25, 200);
  block.setTransport(Transport().tempo(120).playing());
  FakePlugin fake;
  fake.onProcess = [](const clap_process_t& p)
  {
    for (uint32_t i = 0; i < p.in_events->size(p.in_events); ++i)
      p.out_events->try_push(p.out_events, p.in_events->get(p.in_events, i));
    return CLAP_PROCESS_CONTINUE;
  };

  // AllocationCounter counts allocations while it is alive, so both process calls, with two
  // parameter events and a transport, must allocate nothing.
  kestrel::test::AllocationCounter allocations;
  block.process(fake.raw());
  block.process(fake.raw());
  EXPECT_EQ(allocations.count(), 0);
  // The plug-in copies each of the two input events to the output on each call, 2 × 2 = 4, so the
  // output list keeps events across process calls.
  EXPECT_EQ(block.outputEvents().size(), 4u);
}

TEST(ProcessBlock, SteadyTimeAdvancesByTheFramesUnlessUnknown)
{
  ProcessBlock block({}, {1}, 128);
  block.setFrames(100);
  FakePlugin fake;

  // steady_time starts at 0 and advances by frames_count, here 100, after each process call.
  block.process(fake.raw());
  EXPECT_EQ(fake.lastProcess.steady_time, 0);
  block.process(fake.raw());
  EXPECT_EQ(fake.lastProcess.steady_time, 100);

  // -1 marks steady time as unknown and is then passed unchanged on every call.
  block.setSteadyTime(-1);
  block.process(fake.raw());
  block.process(fake.raw());
  EXPECT_EQ(fake.lastProcess.steady_time, -1);
}

TEST(ProcessBlock, FramesAreClampedToTheMaximum)
{
  ProcessBlock block({1}, {1}, 64);
  // 65 exceeds the maximum of 64 frames, so it is clamped to 64.
  block.setFrames(65);
  EXPECT_EQ(block.frames(), 64u);
}

TEST(ProcessBlock, TransportAndEventListsCanBeSwappedOrNulled)
{
  ProcessBlock block({1}, {1}, 8);
  FakePlugin fake;

  block.process(fake.raw());
  // By default no transport is passed, and the block's own event lists are.
  EXPECT_EQ(fake.lastProcess.transport, nullptr);
  EXPECT_EQ(fake.lastProcess.in_events, block.inputEvents().list());
  EXPECT_EQ(fake.lastProcess.out_events, block.outputEvents().list());

  Transport transport;
  transport.tempo(93);
  block.setTransport(transport);
  // setTransport took a copy, so the later tempo of 50 does not reach the plug-in, which still
  // sees 93.
  transport.tempo(50);
  block.setEvents(nullptr, nullptr);
  block.process(fake.raw());
  ASSERT_NE(fake.lastProcess.transport, nullptr);
  EXPECT_EQ(fake.lastProcess.transport->tempo, 93.0);
  EXPECT_EQ(fake.lastProcess.in_events, nullptr);
  EXPECT_EQ(fake.lastProcess.out_events, nullptr);

  // clearTransport drops the transport again, and useOwnEvents restores the block's own event
  // lists.
  block.clearTransport();
  block.useOwnEvents();
  block.process(fake.raw());
  EXPECT_EQ(fake.lastProcess.transport, nullptr);
  EXPECT_EQ(fake.lastProcess.in_events, block.inputEvents().list());
}

TEST(ProcessBlock, PortlessSideHasANullArray)
{
  ProcessBlock block({}, {2}, 8);
  FakePlugin fake;
  block.process(fake.raw());
  // With no input ports the inputs array is null and its count 0.
  EXPECT_EQ(fake.lastProcess.audio_inputs, nullptr);
  EXPECT_EQ(fake.lastProcess.audio_inputs_count, 0u);
  EXPECT_NE(fake.lastProcess.audio_outputs, nullptr);
}

TEST(ProcessBlock, FilledOutputsShowWhatThePluginLeftUntouched)
{
  ProcessBlock block({1}, {2}, 8, SampleFormat::Float64);
  // Every output sample starts as NaN, so a channel the plug-in never writes stays NaN.
  block.fillOutputs(std::numeric_limits<double>::quiet_NaN());
  FakePlugin fake;
  fake.onProcess = [](const clap_process_t& p)
  {
    for (uint32_t i = 0; i < p.frames_count; ++i)
      p.audio_outputs[0].data64[0][i] = 0.5;
    return CLAP_PROCESS_CONTINUE;
  };
  block.process(fake.raw());

  for (double v : block.output(0, 0))
    EXPECT_EQ(v, 0.5);
  for (double v : block.output(0, 1))
    EXPECT_TRUE(std::isnan(v));
  // In a Float64 block output32 returns nothing, since no 32-bit array exists.
  EXPECT_TRUE(block.output32(0, 0).empty()) << "no 32-bit array in a 64-bit block";
}
