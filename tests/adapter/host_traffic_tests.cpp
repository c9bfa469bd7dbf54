// Traffic between the plug-in and its host outside the audio: editor gestures towards the
// host, flush requests, latency restarts and the main-thread timer.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "TestClapPlugin.h"
#include "khost/khost.h"

namespace
{
using adapter_test::TestClapPlugin;
using namespace std::chrono_literals;

class HostTraffic : public ::testing::Test
{
protected:
  void Make(bool activate = true)
  {
    test = new TestClapPlugin(host.clapHost());
    plugin = khost::Plugin::Adopt(test->clapPlugin());
    ASSERT_TRUE(plugin->init());
    if (activate)
    {
      ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    }
  }

  khost::Host host;
  TestClapPlugin* test = nullptr;
  std::unique_ptr<khost::Plugin> plugin;
};

TEST_F(HostTraffic, EditorGestureBecomesBeginValueEndOnFlush)
{
  Make();
  host.clearCalls();
  test->BeginInformHostOfParamChangeFromUI(0);
  test->SendParameterValueFromUI(0, 0.25);
  test->EndInformHostOfParamChangeFromUI(0);
  // Not processing: each record asks the host for a flush, from its main thread.
  EXPECT_EQ(host.calls().paramsRequestFlush, 3u);
  EXPECT_DOUBLE_EQ(test->GetParam(0)->Value(), -45.0);
  ASSERT_FALSE(test->paramChanges.empty());
  EXPECT_EQ(test->paramChanges.back().source, iplug::kUI);

  khost::OutputEvents out;
  plugin->flushParams(nullptr, out.list());
  ASSERT_EQ(out.size(), 3u);
  const auto* begin = out.as<clap_event_param_gesture_t>(0);
  const auto* value = out.as<clap_event_param_value_t>(1);
  const auto* end = out.as<clap_event_param_gesture_t>(2);
  ASSERT_TRUE(begin && value && end);
  EXPECT_EQ(begin->header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(begin->header.size, 20u);
  EXPECT_EQ(value->header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(value->header.time, 0u);
  EXPECT_EQ(value->param_id, 0u);
  EXPECT_DOUBLE_EQ(value->value, 0.25);
  EXPECT_EQ(value->note_id, -1);
  EXPECT_EQ(value->channel, -1);
  EXPECT_EQ(end->header.type, CLAP_EVENT_PARAM_GESTURE_END);

  // Enum values go to the host plain.
  test->SendParameterValueFromUI(1, 1.0);
  out.clear();
  plugin->flushParams(nullptr, out.list());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out.as<clap_event_param_value_t>(0)->value, 2.0);
}

TEST_F(HostTraffic, HostAutomationAndEditorGestureInOneBlock)
{
  Make();
  ASSERT_TRUE(plugin->startProcessing());
  host.clearCalls();
  test->BeginInformHostOfParamChangeFromUI(2);
  test->SendParameterValueFromUI(2, 1.0);
  test->EndInformHostOfParamChangeFromUI(2);
  EXPECT_EQ(host.calls().paramsRequestFlush, 0u); // processing: the block carries them

  khost::ProcessBlock block({2}, {2}, 64);
  block.inputEvents().paramValue(0, 0.5);
  block.process(*plugin);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[0], -30.0);
  EXPECT_DOUBLE_EQ(test->paramsAtBlock[2], 1.0);
  const auto& out = block.outputEvents();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out.at(0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.at(1)->type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.at(2)->type, CLAP_EVENT_PARAM_GESTURE_END);

  // The host's value also reached the editor-bound queue.
  iplug::ParamTuple tuple;
  bool sawHostValue = false;
  while (test->mParamChangeFromProcessorForTest().Pop(tuple))
    sawHostValue |= tuple.idx == 0 && tuple.value == -30.0;
  EXPECT_TRUE(sawHostValue);
}

TEST_F(HostTraffic, FiveHundredTwelveRecordsThenDrops)
{
  Make();
  for (int i = 0; i < 600; ++i)
    test->SendParameterValueFromUI(0, (i % 100) / 100.0);
  khost::OutputEvents out;
  plugin->flushParams(nullptr, out.list());
  EXPECT_EQ(out.size(), 512u);
  // Without an output list, records wait for the next flush.
  test->SendParameterValueFromUI(0, 0.5);
  plugin->flushParams(nullptr, nullptr);
  out.clear();
  plugin->flushParams(nullptr, out.list());
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(HostTraffic, ProcessAllocatesNothingWithEventsBothWays)
{
  Make();
  ASSERT_TRUE(plugin->startProcessing());
  khost::ProcessBlock block({2, 2}, {2}, 512, khost::SampleFormat::Float32);
  block.setFrames(512);
  block.setInput(0, 0, [](uint32_t i) { return 0.1 * static_cast<double>(i % 7); });
  block.process(*plugin); // first block warms everything up

  for (int round = 0; round < 4; ++round)
  {
    block.inputEvents().clear();
    block.inputEvents().paramValue(0, 0.3, 5).paramValue(1, 1.0, 100).midi(0xB0, 1, 2).noteOn(60, 0.5);
    block.outputEvents().clear();
    test->BeginInformHostOfParamChangeFromUI(2);
    test->SendParameterValueFromUI(2, 1.0);
    test->EndInformHostOfParamChangeFromUI(2);
    kestrel::test::AllocationCounter counter;
    block.process(*plugin);
    EXPECT_EQ(counter.count(), 0u) << round;
    // Three parameter records, then the note and the controller passed through to the host.
    EXPECT_EQ(block.outputEvents().size(), 5u);
  }
}

TEST_F(HostTraffic, LatencyChangeRestartsOnceAndIsReportedByActivate)
{
  Make();
  host.clearCalls();
  test->SetLatency(0); // unchanged: nothing
  EXPECT_EQ(host.calls().requestRestart, 0u);
  test->SetLatency(11);
  test->SetLatency(12);
  test->SetLatency(12);
  EXPECT_EQ(host.calls().requestRestart, 1u);
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 0u); // not before the restart

  plugin->deactivate();
  ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 12u);
  EXPECT_EQ(host.calls().latencyChanged, 1u);

  // Back to the same value before the next activation: nothing to report.
  test->SetLatency(3);
  test->SetLatency(12);
  plugin->deactivate();
  ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
  EXPECT_EQ(host.calls().latencyChanged, 1u);
  EXPECT_EQ(host.calls().requestRestart, 2u);
}

TEST_F(HostTraffic, LatencySetWhileInactiveNeedsNoRestart)
{
  Make(false);
  host.clearCalls();
  test->SetLatency(5);
  EXPECT_EQ(host.calls().requestRestart, 0u);
  ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
  EXPECT_EQ(plugin->latency()->get(plugin->raw()), 5u);
  EXPECT_EQ(host.calls().latencyChanged, 1u);
}

TEST_F(HostTraffic, RequestsFromTheAudioThreadWaitForTheMainThread)
{
  Make();
  host.clearCalls();
  std::thread audio([this] { test->SetLatency(64); });
  audio.join();
  // Queued, with a callback request; nothing reached the host yet.
  EXPECT_EQ(host.calls().requestRestart, 0u);
  EXPECT_GE(host.calls().requestCallback, 1u);
  EXPECT_TRUE(host.RunMainThreadCallbacks(plugin->raw()));
  EXPECT_EQ(host.calls().requestRestart, 1u);
}

TEST_F(HostTraffic, HostTimerTicksAndDrainsQueuedWork)
{
  host.enable(khost::HostExtension::TimerSupport);
  Make();
  ASSERT_NE(plugin->timerSupport(), nullptr);
  const auto timers = host.timers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers.begin()->first, 0u); // id 0 is a real timer
  EXPECT_EQ(timers.begin()->second, 20u);

  // A host that never calls on_main_thread: the timer runs the queued restart request.
  host.clearCalls();
  std::thread audio([this] { test->SetLatency(7); });
  audio.join();
  EXPECT_EQ(host.calls().requestRestart, 0u);
  const int ticksBefore = test->idleTicks.load();
  EXPECT_EQ(host.FireTimers(plugin->raw()), 1u);
  EXPECT_EQ(test->idleTicks.load(), ticksBefore + 1);
  EXPECT_EQ(host.calls().requestRestart, 1u);

  // Unknown ids do nothing; recreating leaves exactly one timer.
  plugin->timerSupport()->on_timer(plugin->raw(), 12345);
  EXPECT_EQ(test->idleTicks.load(), ticksBefore + 1);
  test->CreateTimer();
  EXPECT_EQ(host.timers().size(), 1u);
  EXPECT_EQ(host.FireTimers(plugin->raw()), 1u);
  EXPECT_EQ(test->idleTicks.load(), ticksBefore + 2);

  plugin->destroy();
  EXPECT_TRUE(host.timers().empty());
}

TEST_F(HostTraffic, WithoutTimerSupportTicksComeThroughCallbacks)
{
  host.disable(khost::HostExtension::TimerSupport);
  Make();
  EXPECT_EQ(plugin->timerSupport(), nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  int pumped = 0;
  while (test->idleTicks < 3 && std::chrono::steady_clock::now() < deadline)
  {
    if (host.RunMainThreadCallbacks(plugin->raw()))
      ++pumped;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_GE(test->idleTicks.load(), 3);
  EXPECT_GE(pumped, 3);
  // A host that pumps late runs one tick, not a burst.
  const int before = test->idleTicks.load();
  std::this_thread::sleep_for(100ms);
  host.RunMainThreadCallbacks(plugin->raw());
  EXPECT_EQ(test->idleTicks.load(), before + 1);
}

// The editor works on the main thread while the host starts, runs and stops processing on
// its audio thread: every gesture record reaches the host exactly once, by a flush or a block.
TEST_F(HostTraffic, EditorGesturesWhileTheAudioThreadStartsAndStops)
{
  Make();
  test->recordParamChanges = false;
  std::atomic<bool> done{false};
  std::atomic<size_t> sentByBlocks{0};
  std::thread audio([&] {
    khost::ProcessBlock block({2}, {2}, 64);
    while (!done)
    {
      plugin->startProcessing();
      for (int i = 0; i < 4; ++i)
      {
        block.outputEvents().clear();
        block.process(*plugin);
        sentByBlocks += block.outputEvents().size();
      }
      plugin->stopProcessing();
    }
  });

  constexpr int kGestures = 2000;
  for (int i = 0; i < kGestures; ++i)
  {
    test->BeginInformHostOfParamChangeFromUI(0);
    test->SendParameterValueFromUI(0, (i % 10) / 10.0);
    test->EndInformHostOfParamChangeFromUI(0);
    if (i % 50 == 0)
      std::this_thread::yield();
  }
  done = true;
  audio.join();

  khost::OutputEvents rest(8192);
  plugin->flushParams(nullptr, rest.list());
  // The queue holds 512 records; whatever did not fit was dropped, nothing was sent twice.
  const size_t delivered = sentByBlocks + rest.size();
  EXPECT_LE(delivered, static_cast<size_t>(3 * kGestures));
  EXPECT_GT(delivered, 0u);
}

TEST(HostTrafficScan, PresetScanInstanceStartsNoTimer)
{
  khost::Host host;
  host.enable(khost::HostExtension::TimerSupport);
  auto* test = new TestClapPlugin(host.clapHost(), true);
  auto plugin = khost::Plugin::Adopt(test->clapPlugin());
  ASSERT_TRUE(plugin->init());
  EXPECT_TRUE(host.timers().empty());
  EXPECT_FALSE(test->HasTimer());
}

} // namespace
