#pragma once

// Event lists handed to process and to the parameters extension's flush.
//
// InputEvents is built before the call; the plug-in's size() and get() calls do not
// allocate. OutputEvents records a copy of every event the plug-in pushes into
// storage reserved at construction, so recording does not allocate either; a push
// that no longer fits is refused and counted.

#include <clap/clap.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace khost
{

// Builds a transport event; each setter also sets the flag it stands for.
class Transport
{
public:
  Transport();

  Transport& playing(bool on = true);
  Transport& recording(bool on = true);
  Transport& loopActive(bool on = true);
  Transport& withinPreRoll(bool on = true);
  Transport& tempo(double bpm, double increment = 0);
  // Song position, start of the current bar (both in beats) and bar number.
  Transport& beats(double songPosition, double barStart = 0, int32_t barNumber = 0);
  Transport& seconds(double songPosition);
  Transport& loopBeats(double start, double end);
  Transport& loopSeconds(double start, double end);
  Transport& timeSignature(uint16_t numerator, uint16_t denominator);
  // Replaces the flags as a whole, e.g. to send fields without their flags.
  Transport& flags(uint32_t flags);
  Transport& time(uint32_t sampleOffset);

  const clap_event_transport_t& event() const { return event_; }
  operator const clap_event_transport_t&() const { return event_; }

private:
  Transport& flag(uint32_t bit, bool on);
  clap_event_transport_t event_{};
};

// Fixed-point beat and second times, rounded to nearest.
clap_beattime ToBeatTime(double beats);
clap_sectime ToSecTime(double seconds);

class InputEvents
{
public:
  InputEvents();
  InputEvents(const InputEvents&) = delete;
  InputEvents& operator=(const InputEvents&) = delete;

  // Well-formed core events, returned by get() in the order they were added.
  InputEvents& paramValue(clap_id id, double value, uint32_t time = 0);
  InputEvents& paramMod(clap_id id, double amount, uint32_t time = 0);
  InputEvents& gestureBegin(clap_id id, uint32_t time = 0);
  InputEvents& gestureEnd(clap_id id, uint32_t time = 0);
  InputEvents& noteOn(int16_t key, double velocity, uint32_t time = 0, int16_t channel = 0, int16_t port = 0,
                      int32_t noteId = -1);
  InputEvents& noteOff(int16_t key, double velocity = 0, uint32_t time = 0, int16_t channel = 0,
                       int16_t port = 0, int32_t noteId = -1);
  InputEvents& midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time = 0, uint16_t port = 0);
  // The bytes are copied; a null data pointer gives an event whose buffer is null
  // while its size stays as given.
  InputEvents& sysex(const uint8_t* data, uint32_t size, uint32_t time = 0, uint16_t port = 0);
  InputEvents& transport(const clap_event_transport_t& event);

  // Malformed events. raw() copies the whole record whatever its header.size
  // says, so a too-small size or a foreign space id can be sent over a full struct.
  template <class Event>
  InputEvents& raw(const Event& event)
  {
    return rawBytes(&event, sizeof(Event));
  }
  InputEvents& rawBytes(const void* bytes, size_t count);
  // An index at which get() returns null.
  InputEvents& nullEvent();

  // size() returns these values on its first calls, then the real count.
  void setSizeSequence(std::vector<uint32_t> sizes);

  void clear(); // events, size sequence and call counts

  // Mutable so a test can null the size or get entry.
  clap_input_events_t* list() { return &list_; }

  size_t count() const { return events_.size(); }
  size_t sizeCalls() const { return sizeCalls_; }
  size_t getCalls() const { return getCalls_; }

private:
  static uint32_t size(const clap_input_events_t* list);
  static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);

  template <class Event>
  Event make(uint16_t type, uint32_t time);
  InputEvents& note(uint16_t type, int16_t key, double velocity, uint32_t time, int16_t channel, int16_t port,
                    int32_t noteId);

  clap_input_events_t list_{};
  // Each event in 8-byte words, so that its doubles and pointers are aligned;
  // an empty entry stands for a null event.
  std::vector<std::vector<uint64_t>> events_;
  std::vector<std::unique_ptr<uint8_t[]>> payloads_; // sysex bytes
  std::vector<uint32_t> sizeSequence_;
  size_t sizeCalls_ = 0;
  size_t getCalls_ = 0;
};

class OutputEvents
{
public:
  explicit OutputEvents(size_t maxEvents = 4096, size_t maxBytes = 256 * 1024);
  OutputEvents(const OutputEvents&) = delete;
  OutputEvents& operator=(const OutputEvents&) = delete;

  // try_push accepts this many events, then refuses every further one.
  void refuseAfter(size_t acceptedEvents) { refuseAfter_ = acceptedEvents; }
  void acceptAll() { refuseAfter_.reset(); }

  void clear(); // recorded events and counts; the refusal limit stays

  // Mutable so a test can null the try_push entry.
  clap_output_events_t* list() { return &list_; }

  size_t size() const { return count_; }
  const clap_event_header_t* at(size_t index) const;
  // The event as its struct, or null when out of range or recorded shorter than Event.
  template <class Event>
  const Event* as(size_t index) const
  {
    const auto* header = at(index);
    if (!header || entries_[index].bytes < sizeof(Event))
      return nullptr;
    return reinterpret_cast<const Event*>(header);
  }
  size_t countOfType(uint16_t type) const;

  size_t pushCalls() const { return pushCalls_; }
  size_t refused() const { return refused_; }       // turned down by refuseAfter
  size_t overflowed() const { return overflowed_; } // did not fit the reserved storage

private:
  static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

  struct Entry
  {
    size_t word;  // first word in storage_
    size_t bytes; // bytes recorded
  };

  clap_output_events_t list_{};
  std::vector<uint64_t> storage_;
  std::vector<Entry> entries_; // sized at construction; count_ are in use
  size_t count_ = 0;
  size_t usedWords_ = 0;
  std::optional<size_t> refuseAfter_;
  size_t pushCalls_ = 0;
  size_t refused_ = 0;
  size_t overflowed_ = 0;
};

} // namespace khost
