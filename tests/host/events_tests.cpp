// Input and output event lists and the transport builder of the host library.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "AllocationCounter.h"
#include "khost/Events.h"

using namespace khost;

namespace
{

// Get and Size go through the clap_input_events_t table, as a plug-in would read the list.
const clap_event_header_t* Get(InputEvents& events, uint32_t index)
{
  return events.list()->get(events.list(), index);
}

uint32_t Size(InputEvents& events)
{
  return events.list()->size(events.list());
}

// Reinterprets a header as the whole event struct; the caller must already know the type.
template <class Event>
const Event& As(const clap_event_header_t* header)
{
  return *reinterpret_cast<const Event*>(header);
}

bool Push(OutputEvents& out, const clap_event_header_t& event)
{
  return out.list()->try_push(out.list(), &event);
}

clap_event_param_gesture_t Gesture(clap_id id)
{
  clap_event_param_gesture_t g{};
  // Header order is size, time, space_id, type, flags, so a gesture has time 0 and no flags.
  g.header = {sizeof(g), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0};
  g.param_id = id;
  return g;
}

} // namespace

TEST(InputEvents, ListsWellFormedCoreEventsInTheOrderAdded)
{
  InputEvents in;
  // Each builder call returns the list, so calls chain; paramValue's third argument is the event
  // time, which is checked as 10 below.
  in.paramValue(3, 0.25, 10).gestureBegin(4, 2).noteOn(60, 0.5, 7, 1).midi(0xB0, 1, 2, 5);

  ASSERT_EQ(Size(in), 4u);
  for (uint32_t i = 0; i < 4; ++i)
  {
    SCOPED_TRACE(i);
    ASSERT_NE(Get(in, i), nullptr);
    EXPECT_EQ(Get(in, i)->space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(Get(in, i)->flags, 0u);
    // Every record sits on a double boundary, so its double fields can be read in place.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Get(in, i)) % alignof(double), 0u);
  }

  const auto& value = As<clap_event_param_value_t>(Get(in, 0));
  EXPECT_EQ(value.header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(value.header.size, sizeof(clap_event_param_value_t));
  EXPECT_EQ(value.header.time, 10u);
  EXPECT_EQ(value.param_id, 3u);
  EXPECT_EQ(value.value, 0.25);
  EXPECT_EQ(value.cookie, nullptr);
  // Fields the builder was not given hold the wildcard -1, and cookie stays null.
  EXPECT_EQ(value.note_id, -1);
  EXPECT_EQ(value.port_index, -1);
  EXPECT_EQ(value.channel, -1);
  EXPECT_EQ(value.key, -1);

  const auto& gesture = As<clap_event_param_gesture_t>(Get(in, 1));
  EXPECT_EQ(gesture.header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(gesture.header.size, sizeof(clap_event_param_gesture_t));
  EXPECT_EQ(gesture.param_id, 4u);

  const auto& note = As<clap_event_note_t>(Get(in, 2));
  EXPECT_EQ(note.header.type, CLAP_EVENT_NOTE_ON);
  EXPECT_EQ(note.key, 60);
  EXPECT_EQ(note.channel, 1);
  EXPECT_EQ(note.velocity, 0.5);
  EXPECT_EQ(note.note_id, -1);

  const auto& midi = As<clap_event_midi_t>(Get(in, 3));
  EXPECT_EQ(midi.header.type, CLAP_EVENT_MIDI);
  EXPECT_EQ(midi.data[0], 0xB0);
  EXPECT_EQ(midi.data[1], 1);
  EXPECT_EQ(midi.data[2], 2);

  // An index past the end answers null.
  EXPECT_EQ(Get(in, 4), nullptr);
}

TEST(InputEvents, RawEventKeepsTheWholeRecordWhateverItsHeaderSays)
{
  clap_event_param_value_t event{};
  // A header size of 12 is shorter than the struct, yet raw stores the whole struct and leaves the
  // header as given, so value and space id 7 survive.
  event.header = {12, 0, 7, CLAP_EVENT_PARAM_VALUE, 0};
  event.param_id = 2;
  event.value = 0.7;

  InputEvents in;
  in.raw(event);

  const auto* header = Get(in, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->size, 12u);
  EXPECT_EQ(header->space_id, 7);
  EXPECT_EQ(As<clap_event_param_value_t>(header).value, 0.7);
}

TEST(InputEvents, NullEventTakesAnIndexOfItsOwn)
{
  InputEvents in;
  // nullEvent takes a slot for which get answers null, so the count is 3 and the second param sits
  // at index 2.
  in.paramValue(0, 1.0).nullEvent().paramValue(1, 0.0);

  EXPECT_EQ(Size(in), 3u);
  EXPECT_NE(Get(in, 0), nullptr);
  EXPECT_EQ(Get(in, 1), nullptr);
  ASSERT_NE(Get(in, 2), nullptr);
  EXPECT_EQ(As<clap_event_param_value_t>(Get(in, 2)).param_id, 1u);
}

TEST(InputEvents, SizeSequenceIsReplayedBeforeTheRealCount)
{
  InputEvents in;
  in.paramValue(0, 0.5).paramValue(1, 0.5);
  // Calls to size answer from the sequence first, 5 and then 1, and after that the real count of
  // 2; sizeCalls counts all four calls.
  in.setSizeSequence({5, 1});

  EXPECT_EQ(Size(in), 5u);
  EXPECT_EQ(Size(in), 1u);
  EXPECT_EQ(Size(in), 2u);
  EXPECT_EQ(Size(in), 2u);
  EXPECT_EQ(in.sizeCalls(), 4u);
}

TEST(InputEvents, SysexOwnsACopyOfItsBytesAndKeepsANullBuffer)
{
  uint8_t bytes[] = {0xF0, 0x01, 0x02, 0xF7};
  InputEvents in;
  in.sysex(bytes, sizeof(bytes), 3).sysex(nullptr, 5, 4);
  // Changed after adding, so the stored copy must still read 0x01.
  bytes[1] = 0x63;

  const auto& copied = As<clap_event_midi_sysex_t>(Get(in, 0));
  EXPECT_EQ(copied.header.type, CLAP_EVENT_MIDI_SYSEX);
  ASSERT_NE(copied.buffer, nullptr);
  EXPECT_NE(copied.buffer, bytes);
  EXPECT_EQ(copied.size, 4u);
  EXPECT_EQ(copied.buffer[1], 0x01);

  const auto& empty = As<clap_event_midi_sysex_t>(Get(in, 1));
  // A null buffer stays null and keeps its stated size of 5.
  EXPECT_EQ(empty.buffer, nullptr);
  EXPECT_EQ(empty.size, 5u);
}

TEST(InputEvents, ClearForgetsEventsSequenceAndCounts)
{
  InputEvents in;
  in.paramValue(0, 0.5);
  in.setSizeSequence({9});
  Get(in, 0);
  EXPECT_EQ(in.getCalls(), 1u);
  // clear drops the events, the size sequence (the next size is 0, not 9) and the call counters.
  in.clear();

  EXPECT_EQ(Size(in), 0u);
  EXPECT_EQ(in.count(), 0u);
  EXPECT_EQ(in.getCalls(), 0u);
}

TEST(InputEvents, ReadingTheListDoesNotAllocate)
{
  InputEvents in;
  in.paramValue(0, 0.5).nullEvent().transport(Transport().tempo(100));
  in.setSizeSequence({1});

  // The list is built before the counter starts, so only reading is measured. Trace of the loop,
  // which calls Size each round: Size answers 1 and Get(0) runs, then 3 with Get(1), then 3 with
  // Get(2), and the loop ends at 3.
  kestrel::test::AllocationCounter allocations;
  for (uint32_t i = 0; i < Size(in); ++i)
    Get(in, i);
  EXPECT_EQ(allocations.count(), 0);
}

TEST(OutputEvents, RecordsACopyOfEachPushedEvent)
{
  OutputEvents out;
  auto gesture = Gesture(4);
  clap_event_param_value_t value{};
  value.header = {sizeof(value), 3, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  value.param_id = 4;
  value.value = 0.125;

  EXPECT_TRUE(Push(out, gesture.header));
  EXPECT_TRUE(Push(out, value.header));
  // Changed after the push, while the recorded copy keeps param 4.
  gesture.param_id = 9;

  ASSERT_EQ(out.size(), 2u);
  ASSERT_NE(out.as<clap_event_param_gesture_t>(0), nullptr);
  EXPECT_EQ(out.as<clap_event_param_gesture_t>(0)->param_id, 4u);
  ASSERT_NE(out.as<clap_event_param_value_t>(1), nullptr);
  EXPECT_EQ(out.as<clap_event_param_value_t>(1)->value, 0.125);
  EXPECT_EQ(out.at(1)->time, 3u);
  EXPECT_EQ(out.countOfType(CLAP_EVENT_PARAM_GESTURE_BEGIN), 1u);
  EXPECT_EQ(out.at(2), nullptr);
}

TEST(OutputEvents, AsRefusesAStructLongerThanWhatWasRecorded)
{
  OutputEvents out;
  Push(out, Gesture(1).header);
  // as<T> compares T's size with the recorded size; a gesture is shorter than a param value event,
  // so the answer is null.
  EXPECT_EQ(out.as<clap_event_param_value_t>(0), nullptr);
}

TEST(OutputEvents, RefusesEveryPushAfterTheLimit)
{
  OutputEvents out;
  // Pushes after the second are refused: refused counts them, overflowed does not, and pushCalls
  // counts all four.
  out.refuseAfter(2);

  EXPECT_TRUE(Push(out, Gesture(0).header));
  EXPECT_TRUE(Push(out, Gesture(1).header));
  EXPECT_FALSE(Push(out, Gesture(2).header));
  EXPECT_FALSE(Push(out, Gesture(3).header));

  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out.pushCalls(), 4u);
  EXPECT_EQ(out.refused(), 2u);
  EXPECT_EQ(out.overflowed(), 0u);
}

TEST(OutputEvents, ReservedStorageOverflowIsRefusedNotGrown)
{
  struct Case
  {
    const char* name;
    size_t maxEvents, maxBytes;
  };
  // The constructor takes the maximum number of events and of bytes; two gestures fit in either
  // limit, and the third is refused and counted as an overflow.
  for (const Case& c : {Case{"event slots", 2, 4096}, Case{"bytes", 100, 48}})
  {
    SCOPED_TRACE(c.name);
    OutputEvents out(c.maxEvents, c.maxBytes);
    EXPECT_TRUE(Push(out, Gesture(0).header));
    EXPECT_TRUE(Push(out, Gesture(1).header));
    EXPECT_FALSE(Push(out, Gesture(2).header));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out.overflowed(), 1u);
  }
}

TEST(OutputEvents, PushingDoesNotAllocate)
{
  OutputEvents out;
  const auto gesture = Gesture(0);
  // Storage is reserved up front, so 1000 gestures fit without any allocation.
  kestrel::test::AllocationCounter allocations;
  for (int i = 0; i < 1000; ++i)
    Push(out, gesture.header);
  EXPECT_EQ(allocations.count(), 0);
  EXPECT_EQ(out.size(), 1000u);
}

TEST(OutputEvents, NullEventIsRefusedAndClearStartsOver)
{
  OutputEvents out;
  // A null event is refused; clear then resets both the contents and pushCalls.
  EXPECT_FALSE(out.list()->try_push(out.list(), nullptr));
  Push(out, Gesture(0).header);
  out.clear();
  EXPECT_EQ(out.size(), 0u);
  EXPECT_EQ(out.pushCalls(), 0u);
  EXPECT_TRUE(Push(out, Gesture(1).header));
  EXPECT_EQ(out.as<clap_event_param_gesture_t>(0)->param_id, 1u);
}

TEST(Transport, EachSetterRaisesItsOwnFlag)
{
  struct Case
  {
    const char* name;
    std::function<void(Transport&)> set;
    uint32_t flag;
  };
  // Each setter raises exactly its own flag; the value setters raise the matching has-flag.
  const Case cases[] = {
    {"playing", [](Transport& t) { t.playing(); }, CLAP_TRANSPORT_IS_PLAYING},
    {"recording", [](Transport& t) { t.recording(); }, CLAP_TRANSPORT_IS_RECORDING},
    {"loop", [](Transport& t) { t.loopActive(); }, CLAP_TRANSPORT_IS_LOOP_ACTIVE},
    {"pre-roll", [](Transport& t) { t.withinPreRoll(); }, CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL},
    {"tempo", [](Transport& t) { t.tempo(90); }, CLAP_TRANSPORT_HAS_TEMPO},
    {"beats", [](Transport& t) { t.beats(1); }, CLAP_TRANSPORT_HAS_BEATS_TIMELINE},
    {"seconds", [](Transport& t) { t.seconds(1); }, CLAP_TRANSPORT_HAS_SECONDS_TIMELINE},
    {"signature", [](Transport& t) { t.timeSignature(3, 4); }, CLAP_TRANSPORT_HAS_TIME_SIGNATURE},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Transport t;
    c.set(t);
    EXPECT_EQ(t.event().flags, c.flag);
  }
}

TEST(Transport, TimesAreFixedPointWith31FractionBits)
{
  Transport t;
  // Times are scaled by 2^31: 2.5 beats gives 5<<30, 1.25 s gives 5<<29 and 0.5 s gives 1<<30.
  // beats takes the song position, bar start and bar number; tempo takes the tempo and its
  // increment.
  t.beats(2.5, 2.0, 1).seconds(1.25).loopBeats(4, 8).loopSeconds(0.5, 1).tempo(120, 0.001).timeSignature(7, 8);
  // The builder converts to the event it holds.
  const clap_event_transport_t& e = t;

  EXPECT_EQ(e.header.type, CLAP_EVENT_TRANSPORT);
  EXPECT_EQ(e.header.size, sizeof(clap_event_transport_t));
  EXPECT_EQ(e.song_pos_beats, 5LL << 30);
  EXPECT_EQ(e.bar_start, 2LL << 31);
  EXPECT_EQ(e.bar_number, 1);
  EXPECT_EQ(e.song_pos_seconds, 5LL << 29);
  EXPECT_EQ(e.loop_start_beats, 4LL << 31);
  EXPECT_EQ(e.loop_end_beats, 8LL << 31);
  EXPECT_EQ(e.loop_start_seconds, 1LL << 30);
  EXPECT_EQ(e.loop_end_seconds, 1LL << 31);
  EXPECT_EQ(e.tempo, 120.0);
  EXPECT_EQ(e.tempo_inc, 0.001);
  EXPECT_EQ(e.tsig_num, 7);
  EXPECT_EQ(e.tsig_denom, 8);
}

TEST(Transport, FlagsReplacesTheFlagsButKeepsTheFields)
{
  Transport t;
  // flags overwrites the whole flag word, dropping playing and has-tempo, yet tempo keeps 90; the
  // bool setters with false clear single flags.
  t.tempo(90).playing().flags(CLAP_TRANSPORT_IS_LOOP_ACTIVE);
  EXPECT_EQ(t.event().flags, static_cast<uint32_t>(CLAP_TRANSPORT_IS_LOOP_ACTIVE));
  EXPECT_EQ(t.event().tempo, 90.0);
  t.playing(false).loopActive(false);
  EXPECT_EQ(t.event().flags, 0u);
}
