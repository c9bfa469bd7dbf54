// The processor base: layout parsing and queries, channel connections, the attachment of
// 32- and 64-bit host buffers, block processing, the latency delay line.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "IPlugProcessor.h"

using namespace iplug;

namespace
{

// Tests the processor base class through a subclass whose block can be swapped for a lambda and
// which records how often it ran, how many frames it got and which MIDI it sent. Table-driven
// cases check how channel I/O strings parse. Other tests query layouts and connect channels, then
// attach host buffers through Attach and call ProcessBuffers, ProcessBuffersAccumulating or
// PassThroughBuffers, and inspect the host and scratch buffers afterwards. Processing tests keep
// one order: SetBlockSize, connect, attach, process. kKestrelIO holds six layouts; per the parse
// table it reaches at most 4 inputs on 2 buses and 2 outputs on 1 bus.
constexpr const char* kKestrelIO = "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2";

// Only the channel string and latency are set; every other Config field keeps its default.
Config MakeConfig(const char* channelIO, int latency = 0)
{
  Config config;
  config.channelIOStr = channelIO;
  config.latency = latency;
  return config;
}

/** A processor whose block can be replaced by a test lambda; records what it was given. */
class TestProcessor : public IPlugProcessor
{
public:
  // Defaults to the six-layout string and zero latency, so most tests get four input records and
  // two output records.
  explicit TestProcessor(const char* channelIO = kKestrelIO, int latency = 0)
  : IPlugProcessor(MakeConfig(channelIO, latency), kAPICLAP)
  {
  }

  // The counters are updated before anything else, so tests can check the frame count the base
  // passed on even when the lambda ignores it. For example, 12 frames with block size 8 arrive as
  // 8. Without a lambda the base block runs, which the tests show copying inputs to outputs.
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    ++mBlocks;
    mLastFrames = nFrames;
    if (mBlock)
      mBlock(inputs, outputs, nFrames);
    else
      IPlugProcessor::ProcessBlock(inputs, outputs, nFrames);
  }

  // Every message is recorded before the verdict, so a refused message still appears in mSentMidi.
  bool SendMidiMsg(const IMidiMsg& msg) override
  {
    mSentMidi.push_back(msg);
    return msg.mStatus != 0xF4; // "undefined" status: refused, as a full queue would
  }
  // SysEx is accepted and not recorded.
  bool SendSysEx(const SysExData&) override { return true; }

  // When empty, the base ProcessBlock runs instead.
  std::function<void(sample**, sample**, int)> mBlock;
  int mBlocks = 0;
  // Starts at -1 so a test can tell "no block ran" from "a block of 0 frames ran".
  int mLastFrames = -1;
  std::vector<IMidiMsg> mSentMidi;
};

/** Connects the first nIn inputs and nOut outputs the way the CLAP adapter does per block. */
template <typename T>
void Attach(TestProcessor& p, std::vector<T*> ins, std::vector<T*> outs, int nFrames)
{
  // Each direction is first fully disconnected and then its first N channels are connected, so
  // connections from an earlier call never linger. DisconnectedOutputIsNoLongerWritten depends on
  // this.
  p.SetChannelConnections(kInput, 0, p.MaxNChannels(kInput), false);
  p.SetChannelConnections(kInput, 0, static_cast<int>(ins.size()), true);
  p.SetChannelConnections(kOutput, 0, p.MaxNChannels(kOutput), false);
  p.SetChannelConnections(kOutput, 0, static_cast<int>(outs.size()), true);
  // An empty list attaches nothing, so data() of an empty vector is never handed over.
  if (!ins.empty())
    p.AttachBuffers(kInput, 0, static_cast<int>(ins.size()), ins.data(), nFrames);
  if (!outs.empty())
    p.AttachBuffers(kOutput, 0, static_cast<int>(outs.size()), outs.data(), nFrames);
}

// Evenly spaced values: Ramp(4, 1, 1) gives {1, 2, 3, 4} and Ramp(8, -1, -1) gives {-1 ... -8}.
std::vector<double> Ramp(int n, double start, double step)
{
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = start + step * i;
  return v;
}

bool IsSubnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

} // namespace

// -----------------------------------------------------------------------------------------
// Channel I/O string

namespace
{

// One row of the parse table: the input string, the expected return and the four totals the parser
// reports.
struct ParseCase
{
  const char* str;
  // For refused rows the four totals are not compared; the test instead checks that the sentinels
  // survive.
  int nConfigs; // -1: refused
  int maxInChans, maxOutChans, maxInBuses, maxOutBuses;
};

// Lets gtest name each case by its string; a null string prints as (null) rather than being
// streamed.
void PrintTo(const ParseCase& c, std::ostream* os)
{
  *os << '"' << (c.str ? c.str : "(null)") << '"';
}

class ParseChannelIO : public testing::TestWithParam<ParseCase>
{
};

} // namespace

TEST_P(ParseChannelIO, CountsAndTotals)
{
  const ParseCase& c = GetParam();
  // The three prior entries and the 77 sentinels show whether the parser touched its outputs.
  std::vector<IOConfig> configs(3); // prior content: kept on refusal, replaced on success
  int nIn = 77, nOut = 77, nInBuses = 77, nOutBuses = 77;
  const int n = IPlugProcessor::ParseChannelIOStr(c.str, configs, nIn, nOut, nInBuses, nOutBuses);
  EXPECT_EQ(n, c.nConfigs);
  // On refusal only nIn and nOutBuses are checked against the sentinel, next to the unchanged
  // vector size.
  if (c.nConfigs < 0)
  {
    EXPECT_EQ(configs.size(), 3u);
    EXPECT_EQ(nIn, 77);
    EXPECT_EQ(nOutBuses, 77);
    return;
  }
  // On success the vector holds exactly the parsed layouts.
  EXPECT_EQ(static_cast<int>(configs.size()), c.nConfigs);
  EXPECT_EQ(nIn, c.maxInChans);
  EXPECT_EQ(nOut, c.maxOutChans);
  EXPECT_EQ(nInBuses, c.maxInBuses);
  EXPECT_EQ(nOutBuses, c.maxOutBuses);
}

// Totals are maxima across layouts. For kKestrelIO the inputs 1, 2, 3, 2, 3 and 4 give 4, and the
// two-bus inputs give 2 buses. Leading zeros are accepted. Tabs, signs, trailing junk and empty
// bus parts are refused. 1024 channels are accepted, while 1025, or two buses of 1000, are
// refused.
INSTANTIATE_TEST_SUITE_P(
  Table, ParseChannelIO,
  testing::Values(
    ParseCase{"", 0, 0, 0, 0, 0},
    ParseCase{"   ", 0, 0, 0, 0, 0},
    ParseCase{nullptr, 0, 0, 0, 0, 0},
    ParseCase{"1-1", 1, 1, 1, 1, 1},
    ParseCase{"1.1-1", 1, 2, 1, 2, 1},
    ParseCase{"1.2-1", 1, 3, 1, 2, 1},
    ParseCase{kKestrelIO, 6, 4, 2, 2, 1},
    ParseCase{"0-2", 1, 0, 2, 0, 1},             // 0 adds no bus
    ParseCase{"*-*", 1, 0, 0, 1, 1},             // wildcard buses count -64: totals stay 0
    ParseCase{"2-2 *-*", 2, 2, 2, 1, 1},
    ParseCase{"2-2   ", 1, 2, 2, 1, 1},          // trailing spaces
    ParseCase{"  1-1  2-2 ", 2, 2, 2, 1, 1},     // runs of spaces
    ParseCase{"01-0002", 1, 1, 2, 1, 1},
    ParseCase{"1024-1", 1, 1024, 1, 1, 1},
    // Refused: malformed or absurd strings.
    ParseCase{"garbage", -1, 0, 0, 0, 0},
    ParseCase{"1", -1, 0, 0, 0, 0},
    ParseCase{"1-", -1, 0, 0, 0, 0},
    ParseCase{"-1", -1, 0, 0, 0, 0},
    ParseCase{"1-1-1", -1, 0, 0, 0, 0},
    ParseCase{"1..1-1", -1, 0, 0, 0, 0},
    ParseCase{"1.-1", -1, 0, 0, 0, 0},
    ParseCase{"2-2x", -1, 0, 0, 0, 0},
    ParseCase{"*2-2", -1, 0, 0, 0, 0},
    ParseCase{"+1-1", -1, 0, 0, 0, 0},
    ParseCase{"1-1\t2-2", -1, 0, 0, 0, 0},
    ParseCase{"2-2 junk", -1, 0, 0, 0, 0},
    ParseCase{"99999999999999999999-1", -1, 0, 0, 0, 0}, // would overflow an int
    ParseCase{"1025-1", -1, 0, 0, 0, 0},
    ParseCase{"1000.1000-1", -1, 0, 0, 0, 0}));

TEST(ParseChannelIOBuses, BusesInOrder)
{
  std::vector<IOConfig> configs;
  // The totals are required by the signature but not checked here.
  int a, b, c, d;
  ASSERT_EQ(IPlugProcessor::ParseChannelIOStr("1.1-1 1.2-1 0.2-1 *.1-*", configs, a, b, c, d), 4);

  // Lists the channel count of each bus of one layout in bus order.
  auto buses = [&](int config, ERoute dir) {
    std::vector<int> counts;
    for (int i = 0; i < configs[static_cast<size_t>(config)].NBuses(dir); ++i)
      counts.push_back(configs[static_cast<size_t>(config)].NChansOnBusSAFE(dir, i));
    return counts;
  };
  EXPECT_EQ(buses(0, kInput), (std::vector<int>{1, 1}));
  EXPECT_EQ(configs[0].GetTotalNChannels(kInput), 2);
  EXPECT_EQ(buses(0, kOutput), (std::vector<int>{1}));
  EXPECT_EQ(buses(1, kInput), (std::vector<int>{1, 2}));
  EXPECT_EQ(buses(2, kInput), (std::vector<int>{2})); // the 0 left no bus behind
  // A wildcard bus stores kWildcardChannels as its count, and the total simply adds it to the
  // other buses.
  EXPECT_EQ(buses(3, kInput), (std::vector<int>{kWildcardChannels, 1}));
  EXPECT_TRUE(configs[3].ContainsWildcard(kInput));
  EXPECT_TRUE(configs[3].ContainsWildcard(kOutput));
  EXPECT_EQ(configs[3].GetTotalNChannels(kInput), kWildcardChannels + 1);
  // Out-of-range bus indices give a count of 0 and a null bus record rather than failing.
  EXPECT_EQ(configs[3].NChansOnBusSAFE(kInput, 5), 0);
  EXPECT_EQ(configs[3].GetBusInfo(kInput, -1), nullptr);
}

// -----------------------------------------------------------------------------------------
// Layout queries

TEST(ProcessorLayout, KestrelStringQueries)
{
  TestProcessor p;
  EXPECT_EQ(p.NIOConfigs(), 6);
  EXPECT_EQ(p.MaxNChannels(kInput), 4);
  EXPECT_EQ(p.MaxNChannels(kOutput), 2);

  int configIdx = -2;
  // With configIdx, the index of the last layout reaching the maximum is returned. Layouts 1, 2, 4
  // and 5 have two input buses, so the answer is 5. Every layout has one output bus, so that
  // answer is also 5.
  EXPECT_EQ(p.MaxNBuses(kInput, &configIdx), 2);
  EXPECT_EQ(configIdx, 5); // the last layout with two input buses
  EXPECT_EQ(p.MaxNBuses(kOutput, &configIdx), 1);
  EXPECT_EQ(configIdx, 5);
  EXPECT_EQ(p.MaxNBuses(kInput), 2);

  // Per bus: bus 0 reaches 2 through the 2-2 layouts, and bus 1 reaches 2 through 2.2-2. A bus no
  // layout has, or a negative index, gives 0.
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 0), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 1), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kOutput, 0), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 2), 0);
  EXPECT_EQ(p.MaxNChannelsForBus(kOutput, 1), 0);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, -1), 0);

  ASSERT_NE(p.GetIOConfig(2), nullptr);
  // Layout 2 is 1.2-1, whose second input bus has two channels.
  EXPECT_EQ(p.GetIOConfig(2)->NChansOnBusSAFE(kInput, 1), 2);
  EXPECT_EQ(p.GetIOConfig(6), nullptr);
  EXPECT_EQ(p.GetIOConfig(-1), nullptr);
}

TEST(ProcessorLayout, WildcardFirstLayoutGivesMinusOne)
{
  // -1 marks a wildcard bus, and it is only reported when the first layout has one.
  TestProcessor wild("*-* 2-2");
  EXPECT_EQ(wild.MaxNChannelsForBus(kInput, 0), -1);
  EXPECT_EQ(wild.MaxNChannelsForBus(kOutput, 0), -1);

  TestProcessor later("2-2 *-*"); // only the first layout decides
  EXPECT_EQ(later.MaxNChannelsForBus(kInput, 0), 2);
}

TEST(ProcessorLayout, NoLayouts)
{
  // An empty string and a refused string both leave the processor with zero layouts instead of
  // failing construction.
  for (const char* io : {"", "not a layout"})
  {
    SCOPED_TRACE(io);
    TestProcessor p(io);
    int configIdx = 9;
    EXPECT_EQ(p.NIOConfigs(), 0);
    EXPECT_EQ(p.MaxNChannels(kInput), 0);
    EXPECT_EQ(p.MaxNBuses(kInput, &configIdx), 0);
    // The out-parameter is overwritten with -1 even though it started at 9.
    EXPECT_EQ(configIdx, -1);
    EXPECT_EQ(p.MaxNChannelsForBus(kOutput, 0), 0);
    // With no layouts even the "any count" pair is illegal, whereas the six-layout processor
    // accepts it.
    EXPECT_FALSE(p.LegalIO(-1, -1));

    // Processing without channels is harmless.
    p.SetBlockSize(16);
    // The block still runs once per call, in both precisions, with nothing connected or attached.
    p.ProcessBuffers(0.0, 16);
    p.ProcessBuffers(0.0f, 16);
    EXPECT_EQ(p.mBlocks, 2);
  }
}

TEST(ProcessorLayout, LegalIO)
{
  TestProcessor p;
  struct Case
  {
    int in, out;
    bool legal;
  };
  // Counts are layout totals, so 3-1 is legal through 1.2-1. A -1 side matches any count: -1-2 is
  // legal through 2-2, but -1-3 is not, since no layout has 3 outputs. 4-1 fails because 4 inputs
  // come only with 2 outputs.
  for (const Case& c : {Case{1, 1, true}, Case{2, 1, true}, Case{3, 1, true}, Case{4, 2, true},
                        Case{2, 2, true}, Case{4, 1, false}, Case{1, 2, false}, Case{0, 0, false},
                        Case{-1, 2, true}, Case{-1, 3, false}, Case{3, -1, true}, Case{-1, -1, true}})
  {
    SCOPED_TRACE(testing::Message() << c.in << "-" << c.out);
    EXPECT_EQ(p.LegalIO(c.in, c.out), c.legal);
  }
}

TEST(ProcessorLayout, IOConfigWithChanCounts)
{
  TestProcessor p;
  struct Case
  {
    std::vector<int> in, out;
    int expected;
  };
  // Per-bus counts must match in order. {1, 2}-{1} is layout 2 and {2, 2}-{2} is layout 5. No
  // layout pairs buses 2 and 1 with one output, and an empty side matches nothing here.
  for (Case c : {Case{{1}, {1}, 0}, Case{{1, 1}, {1}, 1}, Case{{1, 2}, {1}, 2}, Case{{2}, {2}, 3},
                 Case{{2, 2}, {2}, 5}, Case{{2, 1}, {1}, -1}, Case{{2}, {}, -1}, Case{{}, {2}, -1},
                 Case{{2, 2, 2}, {2}, -1}})
  {
    SCOPED_TRACE(testing::Message() << "expected " << c.expected);
    EXPECT_EQ(p.GetIOConfigWithChanCounts(c.in, c.out), c.expected);
  }

  TestProcessor noInput("0-2");
  std::vector<int> none, stereo{2};
  // A 0 side creates no bus, so an empty input list matches layout 0 of 0-2.
  EXPECT_EQ(noInput.GetIOConfigWithChanCounts(none, stereo), 0);
}

TEST(ProcessorLayout, BusNames)
{
  TestProcessor p;
  struct Case
  {
    ERoute dir;
    int bus, nBuses;
    const char* name;
  };
  // The name depends on how many buses there are. One input bus is "Input", two are "Main" and
  // "Aux", and three or more are "Input n" with a zero-based n. Outputs are "Output" alone or
  // "Output n".
  for (const Case& c : {Case{kInput, 0, 1, "Input"}, Case{kInput, 0, 2, "Main"}, Case{kInput, 1, 2, "Aux"},
                        Case{kInput, 0, 3, "Input 0"}, Case{kInput, 2, 3, "Input 2"},
                        Case{kOutput, 0, 1, "Output"}, Case{kOutput, 0, 2, "Output 0"},
                        Case{kOutput, 1, 2, "Output 1"}})
  {
    // Pre-filled so the test shows the name is replaced, not appended to.
    std::string name = "stale";
    p.GetBusName(c.dir, c.bus, c.nBuses, name);
    EXPECT_EQ(name, c.name) << "bus " << c.bus << " of " << c.nBuses;
  }
}

// -----------------------------------------------------------------------------------------
// Channels

TEST(ProcessorChannels, ConnectionsAreLimitedToExistingRecords)
{
  TestProcessor p;
  // Arguments are start index, count and state. Turning off 1 and 2 of four connected inputs
  // leaves 2.
  p.SetChannelConnections(kInput, 0, 4, true);
  EXPECT_EQ(p.NChannelsConnected(kInput), 4);
  p.SetChannelConnections(kInput, 1, 2, false);
  EXPECT_EQ(p.NChannelsConnected(kInput), 2);
  EXPECT_TRUE(p.IsChannelConnected(kInput, 0));
  EXPECT_FALSE(p.IsChannelConnected(kInput, 1));
  EXPECT_TRUE(p.IsChannelConnected(kInput, 3));

  p.SetChannelConnections(kOutput, -5, 100, true); // clipped to 0 ... 1
  EXPECT_EQ(p.NChannelsConnected(kOutput), 2);
  p.SetChannelConnections(kOutput, 1, std::numeric_limits<int>::max(), false); // no overflow
  EXPECT_EQ(p.NChannelsConnected(kOutput), 1);
  // A negative count changes nothing.
  p.SetChannelConnections(kOutput, 0, -3, false);
  EXPECT_EQ(p.NChannelsConnected(kOutput), 1);

  EXPECT_FALSE(p.IsChannelConnected(kOutput, 2));
  EXPECT_FALSE(p.IsChannelConnected(kInput, -1));
  // The six-layout processor has input records 0 to 3, so index 4 has none.
  EXPECT_EQ(p.GetChannelData(kInput, 4), nullptr);
}

TEST(ProcessorChannels, Labels)
{
  TestProcessor p;
  // Dereferences without a null check, so it is only called with existing indices.
  auto label = [&](ERoute dir, int idx) { return std::string(p.GetChannelData(dir, idx)->mLabel); };

  // The single int is the channel index plus one by default: channel 2 gives "SC 3". Passing true
  // uses the zero-based index instead.
  p.SetChannelLabel(kInput, 2, "SC %i");
  EXPECT_EQ(label(kInput, 2), "SC 3");
  p.SetChannelLabel(kInput, 2, "SC %i", true);
  EXPECT_EQ(label(kInput, 2), "SC 2");
  // %% and width flags such as %02d are accepted.
  p.SetChannelLabel(kOutput, 1, "100%% out %02d");
  EXPECT_EQ(label(kOutput, 1), "100% out 02");
  p.SetChannelLabel(kOutput, 0, "Main");
  EXPECT_EQ(label(kOutput, 0), "Main");

  // At most 32 characters.
  p.SetChannelLabel(kInput, 0, "A very long channel label that does not fit %d");
  EXPECT_EQ(label(kInput, 0), std::string("A very long channel label that does not fit 1").substr(0, 32));

  // Formats that would read something other than one int are refused; the label stays.
  for (const char* bad : {"%s", "%d %d", "%f", "%n", "%", "In %999d", "%ld", "%#d"})
  {
    p.SetChannelLabel(kOutput, 0, bad);
    EXPECT_EQ(label(kOutput, 0), "Main") << bad;
  }
  p.SetChannelLabel(kOutput, 0, nullptr);
  p.SetChannelLabel(kOutput, 9, "Out %d");
  EXPECT_EQ(label(kOutput, 0), "Main");
}

// -----------------------------------------------------------------------------------------
// Host context

TEST(ProcessorContext, DefaultsAndSetters)
{
  // The defaults shown are 48000 Hz, block size 0, the configured latency, no tail and online
  // rendering. The time info starts at 120 BPM and 4/4, with unknown positions of -1 and the
  // transport stopped.
  TestProcessor p(kKestrelIO, 12);
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  EXPECT_EQ(p.GetBlockSize(), 0);
  EXPECT_EQ(p.GetLatency(), 12);
  EXPECT_EQ(p.GetTailSize(), 0);
  EXPECT_FALSE(p.GetRenderingOffline());

  const ITimeInfo& t = p.GetTimeInfo();
  EXPECT_EQ(t.mTempo, 120.0);
  EXPECT_EQ(t.mSamplePos, -1.0);
  EXPECT_EQ(t.mPPQPos, -1.0);
  EXPECT_EQ(t.mLastBar, -1.0);
  EXPECT_EQ(t.mCycleStart, -1.0);
  EXPECT_EQ(t.mCycleEnd, -1.0);
  EXPECT_EQ(t.mNumerator, 4);
  EXPECT_EQ(t.mDenominator, 4);
  EXPECT_FALSE(t.mTransportIsRunning);
  EXPECT_FALSE(t.mTransportLoopEnabled);

  // Refusals keep the previous value.
  for (double bad : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity()})
    p.SetSampleRate(bad);
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  p.SetSampleRate(96000.0);
  EXPECT_EQ(p.GetSampleRate(), 96000.0);

  p.SetBlockSize(-1);
  EXPECT_EQ(p.GetBlockSize(), 0);
  // A negative latency keeps the old value; a negative latency in the config gives 0.
  p.SetLatency(-5);
  EXPECT_EQ(p.GetLatency(), 12);

  EXPECT_EQ(TestProcessor("1-1", -3).GetLatency(), 0);
}

TEST(ProcessorContext, SamplesPerBeat)
{
  TestProcessor p;
  struct Case
  {
    double rate, tempo, expected;
  };
  // Worked: 48000 * 60 / 120 = 24000 and 44100 * 60 / 60 = 44100. A zero, negative or NaN tempo
  // gives 0 instead of a division result.
  for (const Case& c : {Case{48000, 120, 24000}, Case{44100, 60, 44100}, Case{48000, 0, 0},
                        Case{48000, -90, 0}, Case{48000, std::nan(""), 0}})
  {
    p.SetSampleRate(c.rate);
    // GetTimeInfo returns a writable reference, so the tempo is set directly.
    p.GetTimeInfo().mTempo = c.tempo;
    EXPECT_DOUBLE_EQ(p.GetSamplesPerBeat(), c.expected) << c.tempo;
  }
}

TEST(ProcessorMidi, DefaultForwardsAndBatchReportsRefusals)
{
  TestProcessor p;
  // The default handler forwards the message to SendMidiMsg with its offset intact.
  p.ProcessMidiMsg(IMidiMsg(3, 0x90, 60, 100));
  ASSERT_EQ(p.mSentMidi.size(), 1u);
  EXPECT_EQ(p.mSentMidi[0].mOffset, 3);

  const std::vector<IMidiMsg> ok{IMidiMsg(0, 0x80, 1, 0), IMidiMsg(1, 0xB0, 7, 64)};
  EXPECT_TRUE(p.SendMidiMsgs(ok));
  // One refusal makes the batch fail, yet every message is still offered.
  const std::vector<IMidiMsg> mixed{IMidiMsg(0, 0xF4, 0, 0), IMidiMsg(1, 0x90, 2, 3)};
  EXPECT_FALSE(p.SendMidiMsgs(mixed));
  // 1 from the first message, 2 from the good batch and 2 from the mixed batch make 5.
  EXPECT_EQ(p.mSentMidi.size(), 5u);
  EXPECT_TRUE(p.SendMidiMsgs({}));
}

// -----------------------------------------------------------------------------------------
// 64-bit blocks

TEST(ProcessorBuffers64, DefaultBlockCopiesAndSilencesExtraOutputs)
{
  TestProcessor p("1-2");
  p.SetBlockSize(8);
  std::vector<double> in = Ramp(8, 1.0, 1.0);
  // Outputs start at -9 so both the copy and the silencing are visible.
  std::vector<double> out0(8, -9.0), out1(8, -9.0);
  Attach<double>(p, {in.data()}, {out0.data(), out1.data()}, 8);
  p.ProcessBuffers(0.0, 8);
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, std::vector<double>(8, 0.0));
}

TEST(ProcessorBuffers64, HostPointersReachTheBlockInOrder)
{
  TestProcessor p;
  p.SetBlockSize(4);
  std::vector<double> a(4), b(4), c(4), o(4);
  sample* seenIn[4] = {};
  sample* seenOut[2] = {};
  p.mBlock = [&](sample** ins, sample** outs, int) {
    std::copy(ins, ins + 4, seenIn);
    std::copy(outs, outs + 2, seenOut);
  };
  // Three host channels for four records: main stereo plus side-chain left.
  Attach<double>(p, {a.data(), b.data(), c.data()}, {o.data()}, 4);
  p.ProcessBuffers(0.0, 4);
  EXPECT_EQ(seenIn[0], a.data());
  EXPECT_EQ(seenIn[1], b.data());
  EXPECT_EQ(seenIn[2], c.data());
  EXPECT_EQ(seenIn[3], p.GetChannelData(kInput, 3)->mScratchBuf.data());
  EXPECT_EQ(seenOut[0], o.data());
  EXPECT_EQ(seenOut[1], p.GetChannelData(kOutput, 1)->mScratchBuf.data());
}

TEST(ProcessorBuffers64, UnconnectedChannelsConsumeNoHostPointer)
{
  TestProcessor p;
  p.SetBlockSize(4);
  std::vector<double> a(4), b(4);
  sample* seen[4] = {};
  p.mBlock = [&](sample** ins, sample**, int) { std::copy(ins, ins + 4, seen); };

  p.SetChannelConnections(kInput, 0, 4, true);
  p.SetChannelConnections(kInput, 1, 1, false); // channels 0, 2, 3 connected
  // The third entry is never read, because only channels 0 and 2 in the range 0 to 2 are connected
  // and need a pointer.
  double* host[] = {a.data(), b.data(), nullptr};
  p.AttachBuffers(kInput, 0, 3, host, 4);       // range 0 ... 2: channels 0 and 2 take a, b
  p.ProcessBuffers(0.0, 4);
  EXPECT_EQ(seen[0], a.data());
  EXPECT_EQ(seen[1], p.GetChannelData(kInput, 1)->mScratchBuf.data());
  EXPECT_EQ(seen[2], b.data());
}

TEST(ProcessorBuffers64, MissingMainRightReadsSilenceEvenAfterThePluginWroteThere)
{
  TestProcessor p;
  p.SetBlockSize(16);
  std::vector<double> left = Ramp(16, 0.5, 0.01), out0(16), out1(16);

  bool rightWasSilent = false;
  // The scratch buffer behind an unconnected input is silent again at the start of every block,
  // even after the previous block wrote 7 into it. The three blocks show this holds each time.
  p.mBlock = [&](sample** ins, sample** outs, int n) {
    rightWasSilent = std::all_of(ins[1], ins[1] + n, [](double x) { return x == 0.0; });
    std::fill(ins[1], ins[1] + n, 7.0); // a careless plug-in scribbles into its input
    std::fill(ins[3], ins[3] + n, 7.0);
    std::copy(ins[0], ins[0] + n, outs[0]);
    std::copy(ins[0], ins[0] + n, outs[1]);
  };
  for (int block = 0; block < 3; ++block)
  {
    SCOPED_TRACE(block);
    Attach<double>(p, {left.data()}, {out0.data(), out1.data()}, 16);
    EXPECT_EQ(p.NChannelsConnected(kInput), 1);
    p.ProcessBuffers(0.0, 16);
    EXPECT_TRUE(rightWasSilent);
  }
}

TEST(ProcessorBuffers64, NullHostPointersBecomeScratch)
{
  TestProcessor p("2-2");
  p.SetBlockSize(4);
  std::vector<double> in0 = Ramp(4, 1, 1), out0(4);
  bool sawNull = false;
  std::vector<double> seenIn1;
  p.mBlock = [&](sample** ins, sample** outs, int n) {
    // A null host pointer is replaced by scratch, so the block never sees null and the missing
    // input reads zeros.
    sawNull = !ins[0] || !ins[1] || !outs[0] || !outs[1];
    if (sawNull)
      return;
    seenIn1.assign(ins[1], ins[1] + n);
    std::fill(outs[1], outs[1] + n, 3.0);
    std::copy(ins[0], ins[0] + n, outs[0]);
  };
  Attach<double>(p, {in0.data(), nullptr}, {out0.data(), nullptr}, 4);
  p.ProcessBuffers(0.0, 4);
  EXPECT_FALSE(sawNull);
  EXPECT_EQ(seenIn1, std::vector<double>(4, 0.0));
  EXPECT_EQ(out0, in0);

  // A null pointer array is treated like an array of null pointers.
  p.SetChannelConnections(kInput, 0, 2, true);
  p.AttachBuffers(kInput, 0, 2, static_cast<double**>(nullptr), 4);
  p.ProcessBuffers(0.0, 4);
  EXPECT_FALSE(sawNull);
}

TEST(ProcessorBuffers64, FramesBeyondTheBlockSizeAreNotProcessed)
{
  TestProcessor p("1-1");
  p.SetBlockSize(8);
  std::vector<double> in(12, 0.25), out(12, -1.0);
  Attach<double>(p, {in.data()}, {out.data()}, 12);
  p.ProcessBuffers(0.0, 12);
  EXPECT_EQ(p.mLastFrames, 8);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(out[static_cast<size_t>(i)], i < 8 ? 0.25 : 0.0) << i;

  // A negative frame count still runs the block, with 0 frames.
  p.ProcessBuffers(0.0, -5);
  EXPECT_EQ(p.mLastFrames, 0);
}

TEST(ProcessorBuffers64, InPlaceHostBuffers)
{
  TestProcessor p("1-1");
  p.SetBlockSize(8);
  std::vector<double> io = Ramp(8, 1, 1);
  const std::vector<double> expected = io;
  // One buffer serves as both input and output; the default copy leaves it unchanged.
  Attach<double>(p, {io.data()}, {io.data()}, 8);
  p.ProcessBuffers(0.0, 8);
  EXPECT_EQ(io, expected);
}

// -----------------------------------------------------------------------------------------
// 32-bit blocks

TEST(ProcessorBuffers32, PluginSeesDoublesAndOutputsAreConvertedBack)
{
  TestProcessor p("2-2");
  p.SetBlockSize(8);
  std::vector<float> l(8), r(8), ol(8, -1.f), orr(8, -1.f);
  for (int i = 0; i < 8; ++i)
  {
    l[static_cast<size_t>(i)] = 0.1f * static_cast<float>(i);
    r[static_cast<size_t>(i)] = -0.05f * static_cast<float>(i);
  }
  std::vector<double> seenL;
  p.mBlock = [&](sample** ins, sample** outs, int n) {
    seenL.assign(ins[0], ins[0] + n);
    for (int i = 0; i < n; ++i)
    {
      outs[0][i] = ins[0][i] * 0.5;
      outs[1][i] = ins[1][i] + ins[0][i];
    }
  };
  // Float input is widened to double for the block, and the output is narrowed back afterwards.
  // The expectations compute in double first, then cast.
  Attach<float>(p, {l.data(), r.data()}, {ol.data(), orr.data()}, 8);
  p.ProcessBuffers(0.0f, 8);
  for (int i = 0; i < 8; ++i)
  {
    const auto k = static_cast<size_t>(i);
    EXPECT_EQ(seenL[k], static_cast<double>(l[k]));
    EXPECT_EQ(ol[k], static_cast<float>(static_cast<double>(l[k]) * 0.5));
    EXPECT_EQ(orr[k], static_cast<float>(static_cast<double>(r[k]) + static_cast<double>(l[k])));
  }
}

TEST(ProcessorBuffers32, OutputsAliasingInputsReadInputsBeforeWriting)
{
  // The plug-in writes out[0] before it reads in[1], and writes out[1] from in[0]:
  // with host arrays shared in place this only works when inputs are read in full first.
  TestProcessor p("2-2");
  p.SetBlockSize(4);
  std::vector<float> a{1, 2, 3, 4}, b{10, 20, 30, 40};
  p.mBlock = [&](sample** ins, sample** outs, int n) {
    for (int i = 0; i < n; ++i)
    {
      outs[0][i] = 100.0;
      outs[1][i] = ins[0][i] + ins[1][i];
    }
  };
  // All inputs are converted into scratch before the block runs and outputs are converted back
  // after it, so sharing a and b is harmless. For frame 0: out[1] = 1 + 10 = 11, even though
  // out[0] overwrites a with 100.
  Attach<float>(p, {a.data(), b.data()}, {a.data(), b.data()}, 4);
  p.ProcessBuffers(0.0f, 4);
  EXPECT_EQ(a, (std::vector<float>{100, 100, 100, 100}));
  EXPECT_EQ(b, (std::vector<float>{11, 22, 33, 44}));
}

TEST(ProcessorBuffers32, SubnormalsAreFlushedBothWays)
{
  TestProcessor p("1-1");
  p.SetBlockSize(8);
  const float inf = std::numeric_limits<float>::infinity();
  // Scaling the smallest denormal by 1000 still leaves a subnormal, which the assert checks.
  const float sub = std::numeric_limits<float>::denorm_min() * 1000.0f;
  ASSERT_TRUE(IsSubnormal(sub));
  std::vector<float> in{sub, -sub, FLT_MIN, -FLT_MIN, 0.5f, inf, -0.0f, 1.0f};
  std::vector<float> out(8, 9.f);

  std::vector<double> seen;
  // Outputs that narrow to subnormal floats, plus values that must survive unchanged.
  const std::vector<double> produced{1e-40, -1e-40, 1e-300, FLT_MIN, -FLT_MIN, 0.75, -inf, 2e-38};
  p.mBlock = [&](sample** ins, sample** outs, int n) {
    seen.assign(ins[0], ins[0] + n);
    std::copy(produced.begin(), produced.begin() + n, outs[0]);
  };
  Attach<float>(p, {in.data()}, {out.data()}, 8);
  p.ProcessBuffers(0.0f, 8);

  // Subnormal inputs arrive as 0, while FLT_MIN, 0.5 and infinity pass unchanged.
  EXPECT_EQ(seen, (std::vector<double>{0.0, 0.0, FLT_MIN, -FLT_MIN, 0.5, inf, 0.0, 1.0}));
  // 1e-40 would narrow to a subnormal and 1e-300 narrows below the float range, so both give 0.
  // 2e-38 is above FLT_MIN and survives.
  EXPECT_EQ(out, (std::vector<float>{0.f, 0.f, 0.f, FLT_MIN, -FLT_MIN, 0.75f, -inf, 2e-38f}));
  for (float x : out)
    EXPECT_FALSE(IsSubnormal(x)) << x;

  // NaN passes through the conversion (it is not a subnormal).
  p.mBlock = [&](sample**, sample** outs, int n) { std::fill(outs[0], outs[0] + n, std::nan("")); };
  p.ProcessBuffers(0.0f, 8);
  EXPECT_TRUE(std::isnan(out[0]));
}

TEST(ProcessorBuffers32, AccumulatingAddsAndFlushesTheSum)
{
  TestProcessor p("1-1");
  p.SetBlockSize(4);
  std::vector<float> in(4, 0.f);
  std::vector<float> host{0.25f, 1.5e-38f, -1.0f, 2.0f};
  const std::vector<double> produced{0.5, -1.4e-38, 1.0, 0.0};
  // The block writes the values in produced, and the accumulating call adds them onto the host
  // output.
  p.mBlock = [&](sample**, sample** outs, int n) { std::copy(produced.begin(), produced.begin() + n, outs[0]); };
  Attach<float>(p, {in.data()}, {host.data()}, 4);
  p.ProcessBuffersAccumulating(4);
  // Worked: 0.25 + 0.5 = 0.75, 1.5e-38 - 1.4e-38 = 1e-39 is flushed to 0, -1 + 1 = 0 and 2 + 0 =
  // 2.
  EXPECT_EQ(host, (std::vector<float>{0.75f, 0.0f, 0.0f, 2.0f})); // 1.5e-38 - 1.4e-38 is subnormal
}

TEST(ProcessorBuffers32, PartialInputsAndFramesBeyondTheBlockSize)
{
  TestProcessor p;
  p.SetBlockSize(8);
  std::vector<float> left(12, 0.5f), out0(12, -1.f), out1(12, -1.f);
  std::vector<double> seenRight, seenSideLeft;
  p.mBlock = [&](sample** ins, sample** outs, int n) {
    seenRight.assign(ins[1], ins[1] + n);
    seenSideLeft.assign(ins[2], ins[2] + n);
    std::copy(ins[0], ins[0] + n, outs[0]);
    std::copy(ins[0], ins[0] + n, outs[1]);
  };
  // A previous stereo block leaves converted data in the right channel's scratch buffer.
  std::vector<float> right(12, 0.9f);
  Attach<float>(p, {left.data(), right.data()}, {out0.data(), out1.data()}, 8);
  p.ProcessBuffers(0.0f, 8);
  EXPECT_EQ(seenRight, std::vector<double>(8, static_cast<double>(0.9f)));

  // With only the left channel attached, the right input and side-chain left read zeros, although
  // the previous block converted 0.9 into that scratch. The 12 frames are cut to 8, and frames 8
  // to 11 of each output are zeroed.
  Attach<float>(p, {left.data()}, {out0.data(), out1.data()}, 12);
  p.ProcessBuffers(0.0f, 12);
  EXPECT_EQ(p.mLastFrames, 8);
  EXPECT_EQ(seenRight, std::vector<double>(8, 0.0));
  EXPECT_EQ(seenSideLeft, std::vector<double>(8, 0.0));
  for (int i = 0; i < 12; ++i)
  {
    EXPECT_EQ(out0[static_cast<size_t>(i)], i < 8 ? 0.5f : 0.0f) << i;
    EXPECT_EQ(out1[static_cast<size_t>(i)], i < 8 ? 0.5f : 0.0f) << i;
  }
}

TEST(ProcessorBuffers32, DisconnectedOutputIsNoLongerWritten)
{
  TestProcessor p("2-2");
  p.SetBlockSize(4);
  std::vector<float> in(4, 0.5f), out0(4), out1(4);
  Attach<float>(p, {in.data(), in.data()}, {out0.data(), out1.data()}, 4);
  p.ProcessBuffers(0.0f, 4);
  EXPECT_EQ(out1, std::vector<float>(4, 0.5f));

  // Next block: the host offers one output only; the old second buffer must stay untouched.
  std::fill(out1.begin(), out1.end(), -3.f);
  // Attach disconnects the second output, so the second output buffer from the previous block is
  // not written.
  Attach<float>(p, {in.data(), in.data()}, {out0.data()}, 4);
  p.ProcessBuffers(0.0f, 4);
  EXPECT_EQ(out1, std::vector<float>(4, -3.f));

  // A null host output pointer receives nothing and breaks nothing.
  Attach<float>(p, {in.data(), in.data()}, {nullptr, out1.data()}, 4);
  p.ProcessBuffers(0.0f, 4);
  EXPECT_EQ(out1, std::vector<float>(4, 0.5f));
}

// -----------------------------------------------------------------------------------------
// Block size and scratch buffers

TEST(ProcessorScratch, ResizingRepointsSlotsAndZeroes)
{
  TestProcessor p;
  p.SetBlockSize(4);
  std::vector<float> in(4, 1.f), out(4);
  Attach<float>(p, {in.data()}, {out.data()}, 4);
  p.ProcessBuffers(0.0f, 4);
  // The 32-bit path converts the input into scratch, so the converted 1.0 is visible there.
  EXPECT_EQ(p.GetChannelData(kInput, 0)->mScratchBuf[0], 1.0);

  // Resizing reallocates every scratch buffer, zeroes it and points each channel's data slot at
  // it.
  p.SetBlockSize(64); // buffers move: every slot must follow
  EXPECT_EQ(p.GetBlockSize(), 64);
  for (int ch = 0; ch < 4; ++ch)
  {
    const IChannelData* c = p.GetChannelData(kInput, ch);
    EXPECT_EQ(c->mScratchBuf.size(), 64u);
    EXPECT_EQ(*c->mData, c->mScratchBuf.data());
    EXPECT_TRUE(std::all_of(c->mScratchBuf.begin(), c->mScratchBuf.end(), [](double x) { return x == 0.0; }));
  }

  // Processing right after the resize, without a new attach, stays inside the buffers.
  p.ProcessBuffers(0.0, 64);
  EXPECT_EQ(p.mLastFrames, 64);

  p.SetBlockSize(0);
  // With block size 0 the 16 frames are cut to 0, but the pointers the block sees are still
  // non-null.
  p.mBlock = [&](sample** ins, sample** outs, int) { EXPECT_TRUE(ins[0] && outs[0]); };
  p.ProcessBuffers(0.0, 16);
  EXPECT_EQ(p.mLastFrames, 0);
}

TEST(ProcessorScratch, ZeroScratchBuffers)
{
  TestProcessor p("1-1");
  p.SetBlockSize(4);
  std::vector<float> in(4, 1.f), out(4);
  Attach<float>(p, {in.data()}, {out.data()}, 4);
  p.ProcessBuffers(0.0f, 4);
  // Clears both input and output scratch after a 32-bit block has filled them.
  p.ZeroScratchBuffers();
  EXPECT_EQ(p.GetChannelData(kInput, 0)->mScratchBuf, std::vector<double>(4, 0.0));
  EXPECT_EQ(p.GetChannelData(kOutput, 0)->mScratchBuf, std::vector<double>(4, 0.0));
}

// -----------------------------------------------------------------------------------------
// Pass-through and the latency delay line

TEST(ProcessorPassThrough, WithoutDelayLineCopies)
{
  TestProcessor p("2-1", 5); // latency but no delay line
  p.SetBlockSize(4);
  std::vector<double> a = Ramp(4, 1, 1), b = Ramp(4, 10, 1), out(4);
  Attach<double>(p, {a.data(), b.data()}, {out.data()}, 4);
  // Without InitLatencyDelay, input 0 is copied straight to output 0 despite latency 5. Input 1
  // has no output to go to.
  p.PassThroughBuffers(0.0, 4);
  EXPECT_EQ(out, a);
  EXPECT_EQ(p.mBlocks, 0); // the plug-in's block is not involved
}

TEST(ProcessorPassThrough, DelaysByTheLatencyAcrossBlocks)
{
  TestProcessor p("2-2", 3);
  // The delay line is set up before the block size is chosen.
  p.InitLatencyDelay();
  p.SetBlockSize(4);
  std::vector<double> left = Ramp(8, 1, 1), right = Ramp(8, -1, -1);
  std::vector<double> outL(8, 9), outR(8, 9);
  // Two 4-frame blocks cover one 8-sample signal through offset pointers. The 3-sample delay
  // carries across the block boundary, giving 0, 0, 0, 1, 2, 3, 4, 5.
  for (int offset : {0, 4})
  {
    std::vector<double*> ins{left.data() + offset, right.data() + offset};
    std::vector<double*> outs{outL.data() + offset, outR.data() + offset};
    Attach<double>(p, ins, outs, 4);
    p.PassThroughBuffers(0.0, 4);
  }
  EXPECT_EQ(outL, (std::vector<double>{0, 0, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(outR, (std::vector<double>{0, 0, 0, -1, -2, -3, -4, -5}));

  // A new latency resizes and clears the line.
  p.SetLatency(1);
  std::vector<double> in{7, 8, 9, 10}, out(4);
  Attach<double>(p, {in.data()}, {out.data()}, 4);
  p.PassThroughBuffers(0.0, 4);
  EXPECT_EQ(out, (std::vector<double>{0, 7, 8, 9}));
}

TEST(ProcessorPassThrough, DelayLineInPlaceAnd32Bit)
{
  TestProcessor p("1-1", 2);
  p.InitLatencyDelay();
  p.SetBlockSize(5);
  std::vector<float> io{1, 2, 3, 4, 5};
  Attach<float>(p, {io.data()}, {io.data()}, 5);
  // With latency 2, 1 to 5 becomes 0, 0, 1, 2, 3, leaving 4 and 5 in the line.
  p.PassThroughBuffers(0.0f, 5);
  EXPECT_EQ(io, (std::vector<float>{0, 0, 1, 2, 3}));

  std::vector<double> io64{6, 7, 8, 9, 10};
  Attach<double>(p, {io64.data()}, {io64.data()}, 5);
  // The same line carries 4 and 5 into the 64-bit call, so 6 to 10 becomes 4, 5, 6, 7, 8.
  p.PassThroughBuffers(0.0, 5);
  EXPECT_EQ(io64, (std::vector<double>{4, 5, 6, 7, 8}));
}

// -----------------------------------------------------------------------------------------
// The audio-thread path allocates nothing

TEST(ProcessorRealtime, AttachAndProcessAllocateNothing)
{
  TestProcessor p(kKestrelIO, 16);
  // All sizing calls happen before the counter is created; the loop then repeats the per-block
  // calls.
  p.InitLatencyDelay();
  p.SetBlockSize(256);
  // The float buffers hold 300 frames so that PassThroughBuffers can be given 300 frames, more
  // than the 256-frame block size.
  std::vector<float> f0(300, 0.1f), f1(300, 0.2f), f2(300, 0.3f), fo0(300), fo1(300);
  std::vector<double> d0(256, 0.1), d1(256, 0.2), do0(256), do1(256);
  float* fIns[] = {f0.data(), f1.data(), f2.data()};
  float* fOuts[] = {fo0.data(), fo1.data()};
  double* dIns[] = {d0.data(), d1.data()};
  double* dOuts[] = {do0.data(), do1.data()};

  kestrel::test::AllocationCounter allocations;
  for (int block = 0; block < 4; ++block)
  {
    p.SetChannelConnections(kInput, 0, 4, false);
    p.SetChannelConnections(kInput, 0, 3, true);
    p.SetChannelConnections(kOutput, 0, 2, false);
    p.SetChannelConnections(kOutput, 0, 2, true);
    p.AttachBuffers(kInput, 0, 3, fIns, 256);
    p.AttachBuffers(kOutput, 0, 2, fOuts, 256);
    p.ProcessBuffers(0.0f, 256);
    p.ProcessBuffersAccumulating(256);
    p.PassThroughBuffers(0.0f, 300);

    p.SetChannelConnections(kInput, 0, 4, false);
    p.SetChannelConnections(kInput, 0, 2, true);
    p.AttachBuffers(kInput, 0, 2, dIns, 256);
    p.AttachBuffers(kOutput, 0, 2, dOuts, 256);
    p.ProcessBuffers(0.0, 256);
    p.PassThroughBuffers(0.0, 256);
    p.ZeroScratchBuffers();
  }
  EXPECT_EQ(allocations.count(), 0);
  // Each iteration runs the block three times: float, accumulating and double. Pass-through does
  // not, so 4 iterations give 12.
  EXPECT_EQ(p.mBlocks, 12);
}
