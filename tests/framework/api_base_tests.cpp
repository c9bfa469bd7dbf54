// IPlugAPIBase and the editor-delegate defaults: host identification, the idle tick and
// its queues, the editor's parameter operations, MIDI/SysEx deferral, the timer hook.

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "IPlugEditorDelegate.h"
#include "IPlugHost.h"
#include "TestPlugin.h"

using namespace iplug;
using kestrel::test::TestPlugin;
namespace kt = kestrel::test;

// ---------------------------------------------------------------------------------------
// Host identification

TEST(Host, NamesAreMatchedCaseInsensitivelyInTableOrder)
{
  // Lookup ignores case and scans a fixed table in order, taking the first key found anywhere in
  // the name. This is why "WaveLab Elements 12" must hit its own key before the plain "wavelab"
  // key does. A null or empty name gives kHostUnknown.
  struct Case { const char* name; EHost host; } cases[] = {
    {"REAPER", kHostReaper},
    {"Bitwig Studio", kHostBitwig},
    {"WaveLab Elements 12", kHostWaveLabElements},
    {"WaveLab Pro", kHostWaveLab},
    {"Ableton Live 12", kHostAbletonLive},
    {"LiveProfessor", kHostAbletonLive}, // "live" anywhere in the name
    {"Ardour", kHostArdour},
    {"Harrison Mixbus", kHostMixbus},
    {"Audacity", kHostAudacity},
    {"Qtractor", kHostUnknown},
    {"Carla", kHostUnknown},
    {"", kHostUnknown},
    {nullptr, kHostUnknown},
    {"clap-host", kHostUnknown},
    {"PreSonus Studio One", kHostStudioOne},
    {"Blue Cat's VST Host", kHostBlueCat},
    {"Standalone", kHostStandalone},
    {"Tracktion Waveform", kHostTracktion}, // "tracktion" comes before "waveform"
    {"Bitwig", kHostUnknown},              // the key is "bitwig studio"
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(LookUpHost(c.name), c.host);
  }
}

// Only the first 255 characters are searched. With 255 'x's in front, "reaper" lies wholly past
// that limit and is missed. With 249 'x's, 249 + 6 = 255, so "reaper" ends exactly on the last
// examined character and is found.
TEST(Host, OnlyTheFirst255CharactersAreExamined)
{
  std::string name(255, 'x');
  EXPECT_EQ(LookUpHost((name + "reaper").c_str()), kHostUnknown);
  name.resize(249);
  EXPECT_EQ(LookUpHost((name + "reaper").c_str()), kHostReaper);
}

TEST(Host, SetHostRecordsNameCodeAndVersion)
{
  TestPlugin plug;
  EXPECT_EQ(plug.GetHost(), kHostUninit);
  plug.SetHost("REAPER", (7 << 16) | (1 << 8));
  EXPECT_EQ(plug.GetHost(), kHostReaper);
  EXPECT_STREQ(plug.GetHostName(), "REAPER");
  EXPECT_EQ(plug.GetHostVersion(false), (7 << 16) | (1 << 8));
  // A null name is stored as an empty string and identified as unknown, not left as uninitialised.
  plug.SetHost(nullptr, 0);
  EXPECT_EQ(plug.GetHost(), kHostUnknown);
  EXPECT_STREQ(plug.GetHostName(), "");
}

// ---------------------------------------------------------------------------------------
// The idle tick

namespace
{
/** A timer that never fires on its own. */
class NullTimer : public Timer
{
public:
  // Has nothing to stop. Tests call OnTimer by hand with it, so each tick happens exactly when the
  // test asks.
  void Stop() override {}
};
} // namespace

// The queue holds 512 entries. Of the 513 pushes, the 513th finds it full and is dropped. The
// exact == comparisons hold because both sides compute the same expression, -0.1 * i.
TEST(IdleTick, HostChangesReachTheEditorAsPlainValuesAndAFullQueueDropsTheNewest)
{
  TestPlugin plug;
  NullTimer timer;
  IParam* threshold = plug.GetParam(kt::kThreshold);
  // 513 changes between two ticks: the adapter sets the value, then queues it. This is the
  // audio thread's side: nothing may allocate.
  kestrel::test::AllocationCounter allocations;
  for (int i = 0; i < 513; ++i)
  {
    const double v = -0.1 * i;
    threshold->Set(v);
    plug.SendParameterValueFromAPI(kt::kThreshold, v, false);
  }
  EXPECT_EQ(allocations.count(), 0);
  // One manual tick delivers all 512 queued values in push order and calls OnIdle once.
  plug.OnTimer(timer);
  ASSERT_EQ(plug.fromDelegate.size(), 512u);
  for (int i = 0; i < 512; ++i)
  {
    EXPECT_EQ(plug.fromDelegate[static_cast<size_t>(i)].idx, kt::kThreshold);
    EXPECT_EQ(plug.fromDelegate[static_cast<size_t>(i)].value, -0.1 * i);
    EXPECT_FALSE(plug.fromDelegate[static_cast<size_t>(i)].normalized);
  }
  // The parameter itself holds the newest value; only the notification was lost.
  EXPECT_EQ(threshold->Value(), -0.1 * 512);
  EXPECT_EQ(plug.idleCount, 1);

  plug.ClearLog();
  // A second tick finds the queue empty, so no value is delivered twice.
  plug.OnTimer(timer);
  EXPECT_TRUE(plug.fromDelegate.empty());
}

TEST(IdleTick, NormalisedHostValuesAreConvertedAndBadIndicesDropped)
{
  TestPlugin plug;
  NullTimer timer;
  // 0.5 on the -60..0 range arrives as -30. The two calls below use kNumParams (10) and -1, both
  // outside 0..9, and are dropped before delivery, which leaves a single entry.
  plug.SendParameterValueFromAPI(kt::kThreshold, 0.5, true);
  plug.SendParameterValueFromAPI(kt::kNumParams, 0.5, true);
  plug.SendParameterValueFromAPI(-1, 0.5, false);
  plug.OnTimer(timer);
  ASSERT_EQ(plug.fromDelegate.size(), 1u);
  EXPECT_DOUBLE_EQ(plug.fromDelegate[0].value, -30.0);
  // The delegate reports the change on the editor side with source "delegate".
  ASSERT_EQ(plug.uiChanges.size(), 1u);
  EXPECT_EQ(plug.uiChanges[0], (TestPlugin::Change{kt::kThreshold, kDelegate}));
}

TEST(IdleTick, ItemsArrivingDuringTheTickAreDeliveredInTheSameTick)
{
  TestPlugin plug;
  NullTimer timer;
  int pushed = 0;
  // The callback queues one more value on each of its first three runs (values 1, 2 and 3) and
  // stops on the fourth. All four values come out of one OnTimer call, so draining keeps going
  // while new items arrive.
  plug.duringDelegateValue = [&] {
    if (pushed++ < 3)
      plug.SendParameterValueFromAPI(kt::kGain, pushed, false);
  };
  plug.SendParameterValueFromAPI(kt::kGain, 0.0, false);
  plug.OnTimer(timer);
  EXPECT_EQ(plug.fromDelegate.size(), 4u);
}

TEST(IdleTick, MidiAndSysExFromTheProcessorReachTheEditor)
{
  TestPlugin plug;
  NullTimer timer;
  plug.MidiToEditor().Push(IMidiMsg(3, 0x90, 60, 100));
  const uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
  plug.SysExToEditor().Push(SysExData(5, 3, bytes));
  plug.OnTimer(timer);
  ASSERT_EQ(plug.midiToEditor.size(), 1u);
  EXPECT_EQ(plug.midiToEditor[0].mData1, 60);
  ASSERT_EQ(plug.sysexToEditor.size(), 1u);
  EXPECT_EQ(plug.sysexToEditor[0], (std::vector<uint8_t>{0xF0, 0x7E, 0xF7}));
}

TEST(IdleTick, WithoutAnEditorNothingIsDrainedButIdleStillRuns)
{
  // Without a UI, the tick still calls OnIdle but leaves the parameter and MIDI queues untouched.
  // The pushed value is still waiting in the queue afterwards.
  TestPlugin plug(false);
  NullTimer timer;
  plug.SendParameterValueFromAPI(kt::kGain, 1.0, false);
  plug.MidiToEditor().Push(IMidiMsg());
  plug.OnTimer(timer);
  EXPECT_TRUE(plug.fromDelegate.empty());
  EXPECT_TRUE(plug.midiToEditor.empty());
  EXPECT_EQ(plug.idleCount, 1);
  EXPECT_EQ(plug.ParamsToEditor().ElementsAvailable(), 1u);
}

// ---------------------------------------------------------------------------------------
// Timer hook

namespace
{

// maxRunning records the peak number of live timers. A peak of 1 across two creations shows the
// old timer was stopped before its replacement was built.
struct TimerLog
{
  int created = 0;
  int running = 0;
  int maxRunning = 0;
  int stoppedBeforeNextCreated = 0;
};

// Counts constructions and stops. The mStopped flag makes Stop idempotent, so the destructor's
// call after an explicit Stop does not decrement running a second time.
class CountingTimer : public Timer
{
public:
  CountingTimer(TimerLog& log, ITimerFunction func) : mLog(log), mFunc(std::move(func))
  {
    ++mLog.created;
    ++mLog.running;
    mLog.maxRunning = std::max(mLog.maxRunning, mLog.running);
  }
  ~CountingTimer() override { Stop(); }
  void Stop() override
  {
    if (mStopped)
      return;
    mStopped = true;
    --mLog.running;
  }
  // Runs the stored function on the calling thread, as a platform tick would, so the test decides
  // when a tick happens.
  void Fire() { mFunc(*this); }

private:
  TimerLog& mLog;
  ITimerFunction mFunc;
  bool mStopped = false;
};

// Overrides CreatePlatformTimer so that CreateTimer builds CountingTimers. lastTimer is a raw
// pointer to the newest one and is valid only while the plug-in still owns that timer.
class TimedPlugin : public TestPlugin
{
public:
  explicit TimedPlugin(TimerLog& log) : mLog(log) {}
  std::unique_ptr<Timer> CreatePlatformTimer(Timer::ITimerFunction func, int intervalMs) override
  {
    lastInterval = intervalMs;
    auto timer = std::make_unique<CountingTimer>(mLog, std::move(func));
    lastTimer = timer.get();
    return timer;
  }
  CountingTimer* lastTimer = nullptr;
  int lastInterval = 0;

private:
  TimerLog& mLog;
};

} // namespace

// CreateTimer asks the platform for a 20 ms interval. Leaving the inner scope destroys the
// plug-in, and with it the remaining timer, which drops running back to 0.
TEST(TimerHook, CreatingTwiceLeavesExactlyOneTimerAndDestructionStopsIt)
{
  TimerLog log;
  {
    TimedPlugin plug(log);
    EXPECT_FALSE(plug.HasTimer());
    plug.CreateTimer();
    plug.CreateTimer();
    EXPECT_EQ(log.created, 2);
    EXPECT_EQ(log.running, 1);
    EXPECT_EQ(log.maxRunning, 1); // the old one stopped before the new one started
    EXPECT_EQ(plug.lastInterval, 20);
    plug.lastTimer->Fire();
    EXPECT_EQ(plug.idleCount, 1);
  }
  EXPECT_EQ(log.running, 0);
}

namespace
{
/** The default timer fires on a thread of its own, so a plug-in using it stops the timer in
 *  its own destructor, before any of its members go away. */
class ThreadTimedPlugin : public TestPlugin
{
public:
  ~ThreadTimedPlugin() override { DestroyTimer(); }
};
} // namespace

// Polls up to 500 × 10 ms (5 s) for two ticks from the timer thread. After DestroyTimer, 60 ms,
// three 20 ms intervals, pass without any change, so no tick is still pending. The final
// CreateTimer leaves a live timer for the subclass destructor to stop.
TEST(TimerHook, DefaultTimerTicksAndStopsWithTheObject)
{
  auto plug = std::make_unique<ThreadTimedPlugin>();
  plug->CreateTimer();
  ASSERT_TRUE(plug->HasTimer());
  for (int i = 0; i < 500 && plug->idleCount < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(plug->idleCount, 2);
  plug->DestroyTimer();
  const int ticks = plug->idleCount;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(plug->idleCount, ticks);
  plug->CreateTimer();
  plug.reset();
}

// ---------------------------------------------------------------------------------------
// Editor operations

TEST(EditorOps, ParameterValueFromTheEditorSetsInformsAndNotifies)
{
  TestPlugin plug;
  // 0.25 on the -60..0 range stores -45. The host is informed with the normalised 0.25, and both
  // the processor-side and editor-side hooks see source kUI.
  plug.SendParameterValueFromUI(kt::kThreshold, 0.25);
  EXPECT_DOUBLE_EQ(plug.GetParam(kt::kThreshold)->Value(), -45.0);
  ASSERT_EQ(plug.informed.size(), 1u);
  EXPECT_EQ(plug.informed[0].idx, kt::kThreshold);
  EXPECT_EQ(plug.informed[0].value, 0.25);
  EXPECT_EQ(plug.changes, (std::vector<TestPlugin::Change>{{kt::kThreshold, kUI}}));
  EXPECT_EQ(plug.uiChanges, (std::vector<TestPlugin::Change>{{kt::kThreshold, kUI}}));

  plug.ClearLog();
  plug.SendParameterValueFromUI(kt::kNumParams, 0.5);
  plug.SendParameterValueFromUI(-1, 0.5);
  // Out-of-range indices and a NaN value are all ignored before anything is stored or reported, so
  // Gain keeps its default of 0.
  plug.SendParameterValueFromUI(kt::kGain, std::nan(""));
  EXPECT_TRUE(plug.informed.empty());
  EXPECT_TRUE(plug.changes.empty());
  EXPECT_EQ(plug.GetParam(kt::kGain)->Value(), 0.0);
}

TEST(EditorOps, GesturesDirtyParametersResizeAndMessages)
{
  TestPlugin plug;
  plug.BeginInformHostOfParamChangeFromUI(kt::kGain);
  plug.EndInformHostOfParamChangeFromUI(kt::kGain);
  // Index 99 is out of range and logs no gesture.
  plug.BeginInformHostOfParamChangeFromUI(99);
  EXPECT_EQ(plug.gestures, (std::vector<int>{kt::kGain, -1 - kt::kGain}));

  plug.GetParam(kt::kThreshold)->Set(-30.0);
  // Informs the host of every parameter's normalised value in index order, without opening
  // gestures, so the gesture log stays at its two entries. Threshold -30 on -60..0 gives 0.5.
  plug.DirtyParametersFromUI();
  ASSERT_EQ(plug.informed.size(), 10u);
  EXPECT_DOUBLE_EQ(plug.informed[0].value, 0.5);
  EXPECT_EQ(plug.informed[1].value, 1.0); // Ratio −1 is the top of −20 … −1
  EXPECT_TRUE(plug.gestures.size() == 2u);

  // With its last argument false, the call succeeds even though editorResizeResult is still false.
  // With true, the plug-in's EditorResize result decides.
  EXPECT_TRUE(plug.EditorResizeFromUI(100, 100, false));
  plug.editorResizeResult = false;
  EXPECT_FALSE(plug.EditorResizeFromUI(100, 100, true));
  plug.editorResizeResult = true;
  EXPECT_TRUE(plug.EditorResizeFromUI(100, 100, true));

  plug.SendArbitraryMsgFromUI(77);
  EXPECT_EQ(plug.lastMessageTag, 77);
}

TEST(EditorOps, MidiAndSysExFromTheEditorAreQueuedForTheAudioThread)
{
  TestPlugin plug;
  // The MIDI queue from the editor holds 32 messages, so the 33rd push is dropped.
  for (int i = 0; i < 33; ++i)
    plug.SendMidiMsgFromUI(IMidiMsg(i, 0xB0, 7, 1));
  EXPECT_EQ(plug.MidiFromEditor().ElementsAvailable(), 32u);
  IMidiMsg msg;
  ASSERT_TRUE(plug.MidiFromEditor().Pop(msg));
  // The message at the front has offset 0, the first one pushed, so the queue kept the oldest and
  // dropped the newest.
  EXPECT_EQ(msg.mOffset, 0);

  // Null data: 512 zero bytes with the given size.
  plug.SendSysexMsgFromUI(ISysEx(4, nullptr, 100));
  SysExData rec;
  // Seeded with 0xAA so that the check below proves Pop overwrote this byte with zero.
  rec.mData[0] = 0xAA;
  ASSERT_TRUE(plug.SysExFromEditor().Pop(rec));
  EXPECT_EQ(rec.mOffset, 4);
  EXPECT_EQ(rec.mSize, 100);
  EXPECT_EQ(rec.mData[0], 0);
  EXPECT_EQ(rec.mData[511], 0);

  // A message that does not fit its record is dropped, never truncated or overrun.
  std::vector<uint8_t> big(600, 0x55);
  // 600 bytes exceed the 512-byte record, and a negative size is refused; neither is queued.
  // Exactly 512 bytes still fits, and the last byte arrives intact.
  plug.SendSysexMsgFromUI(ISysEx(0, big.data(), 600));
  plug.SendSysexMsgFromUI(ISysEx(0, big.data(), -3));
  EXPECT_EQ(plug.SysExFromEditor().ElementsAvailable(), 0u);
  plug.SendSysexMsgFromUI(ISysEx(0, big.data(), 512));
  ASSERT_TRUE(plug.SysExFromEditor().Pop(rec));
  EXPECT_EQ(rec.mSize, 512);
  EXPECT_EQ(rec.mData[511], 0x55);

  // Four fit; the fifth is dropped.
  const uint8_t one[] = {0xF0};
  for (int i = 0; i < 5; ++i)
    plug.SendSysexMsgFromUI(ISysEx(i, one, 1));
  EXPECT_EQ(plug.SysExFromEditor().ElementsAvailable(), 4u);
}

// ---------------------------------------------------------------------------------------
// Editor-delegate defaults

namespace
{
// A bare IEditorDelegate with two parameters. It logs editor-side changes, one-argument
// OnParamChange calls and closes, so the base class defaults can be observed.
class PlainDelegate : public IEditorDelegate
{
public:
  PlainDelegate() : IEditorDelegate(2)
  {
    GetParam(0)->InitDouble("a", 5., 0., 10., 0.1);
    GetParam(1)->InitEnum("b", 1, 3);
  }
  void OnParamChangeUI(int idx, EParamSource source) override { ui.push_back({idx, source}); }
  void OnParamChange(int idx) override { changed.push_back(idx); }
  void OnUIClose() override { ++closed; }
  std::vector<TestPlugin::Change> ui;
  std::vector<int> changed;
  int closed = 0;
};
} // namespace

TEST(EditorDelegate, Defaults)
{
  PlainDelegate d;
  EXPECT_EQ(d.NParams(), 2);
  EXPECT_EQ(d.GetParam(2), nullptr);
  EXPECT_EQ(d.GetParam(-1), nullptr);

  // OpenWindow opens nothing but tells the plug-in the editor is up; every value is sent.
  EXPECT_EQ(d.OpenWindow(nullptr), nullptr);
  EXPECT_EQ(d.ui, (std::vector<TestPlugin::Change>{{0, kDelegate}, {1, kDelegate}}));
  d.CloseWindow();
  EXPECT_EQ(d.closed, 1);

  // The three-argument OnParamChange reaches the one-argument hook; reset covers all.
  d.ui.clear();
  d.OnParamReset(kReset);
  EXPECT_EQ(d.changed, (std::vector<int>{0, 1}));
  EXPECT_EQ(d.ui, (std::vector<TestPlugin::Change>{{0, kReset}, {1, kReset}}));

  // The base stores editor values through the parameter's shape, snapped and clamped.
  d.ui.clear();
  // The enum has values 0..2, so 0.7 normalised is 1.4, which snaps to 1. A normalised 2.0 for the
  // 0..10 double is clamped to its maximum of 10.
  d.SendParameterValueFromUI(1, 0.7);
  EXPECT_EQ(d.GetParam(1)->Value(), 1.0);
  d.SendParameterValueFromUI(0, 2.0);
  EXPECT_EQ(d.GetParam(0)->Value(), 10.0);
  EXPECT_EQ(d.ui, (std::vector<TestPlugin::Change>{{1, kUI}, {0, kUI}}));

  // The default limits are 10..100000 for both width and height. The call returns false whenever
  // it had to change a dimension, and true when both were already in range, as with 100000 ×
  // 100000.
  int w = 5, h = 50;
  EXPECT_FALSE(d.ConstrainEditorResize(w, h));
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 50);
  w = 200000;
  h = 3;
  EXPECT_FALSE(d.ConstrainEditorResize(w, h));
  EXPECT_EQ(w, 100000);
  EXPECT_EQ(h, 10);
  EXPECT_TRUE(d.ConstrainEditorResize(w, w));

  // By default the editor state serialises to nothing, and unserialising reads nothing, returning
  // the start position 0.
  IByteChunk chunk;
  EXPECT_TRUE(d.SerializeEditorState(chunk));
  EXPECT_EQ(chunk.Size(), 0);
  EXPECT_EQ(d.UnserializeEditorState(chunk, 0), 0);
}

TEST(EditorDelegate, PluginLimitsComeFromTheConfiguration)
{
  TestPlugin plug;
  int w = 100, h = 1000;
  EXPECT_FALSE(plug.ConstrainEditorResize(w, h));
  EXPECT_EQ(w, 216);
  EXPECT_EQ(h, 750);
}
