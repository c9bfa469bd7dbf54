/*
 * Builds CLAP event traffic for driving a plug-in. Transport fills one transport event through
 * chained setters, and most of them also set the matching HAS_ flag. InputEvents keeps its own
 * copies of events as 8-byte-word vectors and serves them through a clap_input_events_t whose size
 * and get callbacks find the object again through ctx. It can also script what size reports and
 * serve null entries. OutputEvents hands the plug-in a clap_output_events_t that copies each
 * pushed event into a fixed word buffer and counts pushes, refusals and overflows. Because ctx
 * holds this, a list works only while its object stays at the same address.
 */
#include "khost/Events.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace khost
{

namespace
{

// Rounds bytes up to 8-byte words: 1 → 1, 8 → 1, 9 → 2. Storing events as uint64_t keeps every
// copy 8-byte aligned for the header cast.
constexpr size_t Words(size_t bytes)
{
  return (bytes + 7) / 8;
}

} // namespace

// --- Transport -------------------------------------------------------------

clap_beattime ToBeatTime(double beats)
{
  // The position is rounded to the nearest fixed-point unit, so 0.5 beats becomes half of
  // CLAP_BEATTIME_FACTOR.
  return static_cast<clap_beattime>(std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR)));
}

clap_sectime ToSecTime(double seconds)
{
  return static_cast<clap_sectime>(std::llround(seconds * static_cast<double>(CLAP_SECTIME_FACTOR)));
}

Transport::Transport()
{
  // Only size, space and type are set here. The sample offset comes from time().
  event_.header.size = sizeof(event_);
  event_.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  event_.header.type = CLAP_EVENT_TRANSPORT;
}

Transport& Transport::flag(uint32_t bit, bool on)
{
  // Sets or clears the one bit and leaves every other flag as it is.
  event_.flags = on ? (event_.flags | bit) : (event_.flags & ~bit);
  return *this;
}

Transport& Transport::playing(bool on)
{
  return flag(CLAP_TRANSPORT_IS_PLAYING, on);
}
Transport& Transport::recording(bool on)
{
  return flag(CLAP_TRANSPORT_IS_RECORDING, on);
}
Transport& Transport::loopActive(bool on)
{
  return flag(CLAP_TRANSPORT_IS_LOOP_ACTIVE, on);
}
Transport& Transport::withinPreRoll(bool on)
{
  return flag(CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL, on);
}

Transport& Transport::tempo(double bpm, double increment)
{
  event_.tempo = bpm;
  event_.tempo_inc = increment;
  return flag(CLAP_TRANSPORT_HAS_TEMPO, true);
}

Transport& Transport::beats(double songPosition, double barStart, int32_t barNumber)
{
  event_.song_pos_beats = ToBeatTime(songPosition);
  event_.bar_start = ToBeatTime(barStart);
  event_.bar_number = barNumber;
  return flag(CLAP_TRANSPORT_HAS_BEATS_TIMELINE, true);
}

Transport& Transport::seconds(double songPosition)
{
  event_.song_pos_seconds = ToSecTime(songPosition);
  return flag(CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, true);
}

// The loop setters set no flag. Whether the loop is active is set on its own through loopActive.
Transport& Transport::loopBeats(double start, double end)
{
  event_.loop_start_beats = ToBeatTime(start);
  event_.loop_end_beats = ToBeatTime(end);
  return *this;
}

Transport& Transport::loopSeconds(double start, double end)
{
  event_.loop_start_seconds = ToSecTime(start);
  event_.loop_end_seconds = ToSecTime(end);
  return *this;
}

Transport& Transport::timeSignature(uint16_t numerator, uint16_t denominator)
{
  event_.tsig_num = numerator;
  event_.tsig_denom = denominator;
  return flag(CLAP_TRANSPORT_HAS_TIME_SIGNATURE, true);
}

// Replaces the whole flag word, including HAS_ bits set by earlier setters. Calling flags(0) after
// tempo() drops HAS_TEMPO.
Transport& Transport::flags(uint32_t flags)
{
  event_.flags = flags;
  return *this;
}

Transport& Transport::time(uint32_t sampleOffset)
{
  event_.header.time = sampleOffset;
  return *this;
}

// --- InputEvents -----------------------------------------------------------

InputEvents::InputEvents()
{
  // The callbacks are static and get the object back from ctx.
  list_.ctx = this;
  list_.size = &InputEvents::size;
  list_.get = &InputEvents::get;
}

template <class Event>
Event InputEvents::make(uint16_t type, uint32_t time)
{
  // Value-initialised, so every field a builder leaves unset is zero.
  Event event{};
  event.header.size = sizeof(Event);
  event.header.time = time;
  event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  event.header.type = type;
  event.header.flags = 0;
  return event;
}

InputEvents& InputEvents::paramValue(clap_id id, double value, uint32_t time)
{
  auto e = make<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE, time);
  e.param_id = id;
  e.cookie = nullptr;
  // -1 for note, port, channel and key leaves the value unbound to any note, so it applies to the
  // parameter as a whole.
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = value;
  return raw(e);
}

InputEvents& InputEvents::paramMod(clap_id id, double amount, uint32_t time)
{
  auto e = make<clap_event_param_mod_t>(CLAP_EVENT_PARAM_MOD, time);
  e.param_id = id;
  e.cookie = nullptr;
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.amount = amount;
  return raw(e);
}

InputEvents& InputEvents::gestureBegin(clap_id id, uint32_t time)
{
  auto e = make<clap_event_param_gesture_t>(CLAP_EVENT_PARAM_GESTURE_BEGIN, time);
  e.param_id = id;
  return raw(e);
}

InputEvents& InputEvents::gestureEnd(clap_id id, uint32_t time)
{
  auto e = make<clap_event_param_gesture_t>(CLAP_EVENT_PARAM_GESTURE_END, time);
  e.param_id = id;
  return raw(e);
}

InputEvents& InputEvents::note(uint16_t type, int16_t key, double velocity, uint32_t time, int16_t channel,
                               int16_t port, int32_t noteId)
{
  auto e = make<clap_event_note_t>(type, time);
  e.note_id = noteId;
  e.port_index = port;
  e.channel = channel;
  e.key = key;
  e.velocity = velocity;
  return raw(e);
}

InputEvents& InputEvents::noteOn(int16_t key, double velocity, uint32_t time, int16_t channel, int16_t port,
                                 int32_t noteId)
{
  return note(CLAP_EVENT_NOTE_ON, key, velocity, time, channel, port, noteId);
}

InputEvents& InputEvents::noteOff(int16_t key, double velocity, uint32_t time, int16_t channel, int16_t port,
                                  int32_t noteId)
{
  return note(CLAP_EVENT_NOTE_OFF, key, velocity, time, channel, port, noteId);
}

InputEvents& InputEvents::midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time, uint16_t port)
{
  auto e = make<clap_event_midi_t>(CLAP_EVENT_MIDI, time);
  e.port_index = port;
  e.data[0] = status;
  e.data[1] = data1;
  e.data[2] = data2;
  return raw(e);
}

InputEvents& InputEvents::sysex(const uint8_t* data, uint32_t size, uint32_t time, uint16_t port)
{
  auto e = make<clap_event_midi_sysex_t>(CLAP_EVENT_MIDI_SYSEX, time);
  e.port_index = port;
  e.size = size;
  e.buffer = nullptr;
  if (data)
  {
    // The payload is copied, so the caller's buffer may go away. At least one byte is allocated,
    // so a zero-size sysex with data still gets a non-null buffer. Null data keeps buffer null
    // even when size is nonzero.
    payloads_.push_back(std::make_unique<uint8_t[]>(std::max<uint32_t>(size, 1)));
    std::memcpy(payloads_.back().get(), data, size);
    e.buffer = payloads_.back().get();
  }
  return raw(e);
}

InputEvents& InputEvents::transport(const clap_event_transport_t& event)
{
  return raw(event);
}

InputEvents& InputEvents::rawBytes(const void* bytes, size_t count)
{
  // At least a whole header, so that reading it never runs off the copy.
  std::vector<uint64_t> words(Words(std::max(count, sizeof(clap_event_header_t))), 0);
  // count bytes must be readable at bytes. Words beyond them stay zero, so a short input still
  // reads as a header with zeroed fields.
  std::memcpy(words.data(), bytes, count);
  events_.push_back(std::move(words));
  return *this;
}

InputEvents& InputEvents::nullEvent()
{
  // An empty entry: size still counts it, but get returns null for its index.
  events_.emplace_back();
  return *this;
}

void InputEvents::setSizeSequence(std::vector<uint32_t> sizes)
{
  // Scripted answers: the nth size call returns sizes[n] while they last, then the real count.
  // With {5, 0}, the first call says 5, the second 0, and later calls report events_.size().
  sizeSequence_ = std::move(sizes);
  sizeCalls_ = 0;
}

void InputEvents::clear()
{
  events_.clear();
  payloads_.clear();
  sizeSequence_.clear();
  sizeCalls_ = 0;
  getCalls_ = 0;
}

uint32_t InputEvents::size(const clap_input_events_t* list)
{
  auto& self = *static_cast<InputEvents*>(list->ctx);
  // Counts every call, including those answered from the script.
  const size_t call = self.sizeCalls_++;
  if (call < self.sizeSequence_.size())
    return self.sizeSequence_[call];
  return static_cast<uint32_t>(self.events_.size());
}

const clap_event_header_t* InputEvents::get(const clap_input_events_t* list, uint32_t index)
{
  auto& self = *static_cast<InputEvents*>(list->ctx);
  ++self.getCalls_;
  // Out-of-range indexes, such as those allowed by a scripted size, and null entries both give
  // nullptr. getCalls_ counts failed calls too.
  if (index >= self.events_.size() || self.events_[index].empty())
    return nullptr;
  return reinterpret_cast<const clap_event_header_t*>(self.events_[index].data());
}

// --- OutputEvents ----------------------------------------------------------

OutputEvents::OutputEvents(size_t maxEvents, size_t maxBytes)
: storage_(Words(maxBytes), 0), entries_(maxEvents)
{
  // storage_ holds maxBytes rounded up to words and entries_ holds maxEvents slots, both made
  // once, so tryPush never allocates.
  list_.ctx = this;
  list_.try_push = &OutputEvents::tryPush;
}

void OutputEvents::clear()
{
  // Only counters are reset. Old bytes stay in storage_ but are no longer reachable through at,
  // and refuseAfter_ is kept.
  count_ = 0;
  usedWords_ = 0;
  pushCalls_ = 0;
  refused_ = 0;
  overflowed_ = 0;
}

const clap_event_header_t* OutputEvents::at(size_t index) const
{
  if (index >= count_)
    return nullptr;
  // Each entry records the word offset of its event's copy in storage_.
  return reinterpret_cast<const clap_event_header_t*>(storage_.data() + entries_[index].word);
}

size_t OutputEvents::countOfType(uint16_t type) const
{
  // Every stored event is counted by its header type, whatever its space id.
  size_t n = 0;
  for (size_t i = 0; i < count_; ++i)
    if (at(i)->type == type)
      ++n;
  return n;
}

bool OutputEvents::tryPush(const clap_output_events_t* list, const clap_event_header_t* event)
{
  auto& self = *static_cast<OutputEvents*>(list->ctx);
  ++self.pushCalls_;
  if (!event)
    return false;
  // Once count_ reaches the refuseAfter_ limit, pushes fail and count as refused, apart from
  // overflows.
  if (self.refuseAfter_ && self.count_ >= *self.refuseAfter_)
  {
    ++self.refused_;
    return false;
  }

  // The header is always there; beyond it, trust the event's own size.
  const size_t bytes = std::max<size_t>(event->size, sizeof(clap_event_header_t));
  // Example: with 64 bytes (8 words) of storage, 24-byte events take 3 words each. After two, 6
  // words are used, and a third needs 9 > 8, so it overflows.
  const size_t words = Words(bytes);
  if (self.count_ >= self.entries_.size() || self.usedWords_ + words > self.storage_.size())
  {
    ++self.overflowed_;
    return false;
  }

  // Exactly bytes are copied. The entry keeps that size while the cursor moves by whole words, so
  // the next event starts aligned.
  std::memcpy(self.storage_.data() + self.usedWords_, event, bytes);
  self.entries_[self.count_++] = {self.usedWords_, bytes};
  self.usedWords_ += words;
  return true;
}

} // namespace khost
