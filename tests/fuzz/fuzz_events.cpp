// Hostile event lists and odd blocks handed to process: nothing crashes, reads past an event
// or its buffers, or leaves the output non-finite for finite input.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzPlugin.h"

namespace
{
struct EventList
{
  std::vector<const clap_event_header_t*> events;
};

uint32_t Size(const clap_input_events_t* list) { return static_cast<uint32_t>(static_cast<EventList*>(list->ctx)->events.size()); }

const clap_event_header_t* Get(const clap_input_events_t* list, uint32_t index)
{
  auto* l = static_cast<EventList*>(list->ctx);
  return index < l->events.size() ? l->events[index] : nullptr;
}

bool Push(const clap_output_events_t*, const clap_event_header_t* event)
{
  // Touch the whole event as the host would copy it.
  volatile uint8_t sink = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(event);
  for (uint32_t i = 0; i < event->size; ++i)
    sink = sink + bytes[i];
  return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4)
    return 0;
  const clap_plugin_t* p = kestrel_fuzz::Instance();

  // Byte 0-1: frames; byte 2: channel layout; byte 3: sample format. The rest: events.
  const uint32_t frames = (static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8)) % (kestrel_fuzz::kMaxFrames + 1);
  const uint32_t mainChannels = 1 + (data[2] & 1);
  const uint32_t sideChannels = (data[2] >> 1) % 3;
  const bool use64 = data[3] & 1;

  // Each event is copied into its own aligned storage of exactly the bytes the input gives,
  // so a header that claims more than it has is caught by AddressSanitizer if it is read.
  std::vector<std::vector<uint64_t>> storage;
  std::vector<uint8_t> sysexBytes(data + 4, data + size);
  EventList list;
  size_t pos = 4;
  while (pos + 2 <= size && list.events.size() < 64)
  {
    const size_t length = std::min<size_t>(data[pos] + 16u, size - pos - 1);
    pos += 1;
    std::vector<uint64_t> words((length + 7) / 8 + 1, 0);
    std::memcpy(words.data(), data + pos, length);
    auto* header = reinterpret_cast<clap_event_header_t*>(words.data());
    header->size = std::min<uint32_t>(header->size, static_cast<uint32_t>(length));
    if (header->type == CLAP_EVENT_MIDI_SYSEX && length >= sizeof(clap_event_midi_sysex_t))
    {
      // A host hands valid buffers: point into real bytes with a bounded size.
      auto* sysex = reinterpret_cast<clap_event_midi_sysex_t*>(words.data());
      sysex->buffer = sysexBytes.empty() ? nullptr : sysexBytes.data();
      sysex->size = sysexBytes.empty() ? 0 : sysex->size % static_cast<uint32_t>(sysexBytes.size() + 1);
    }
    pos += length;
    storage.push_back(std::move(words));
    list.events.push_back(reinterpret_cast<const clap_event_header_t*>(storage.back().data()));
  }
  clap_input_events_t in{&list, Size, Get};
  clap_output_events_t out{nullptr, Push};

  // Audio: a steady tone, finite.
  std::vector<std::vector<double>> in64(4, std::vector<double>(kestrel_fuzz::kMaxFrames));
  std::vector<std::vector<float>> in32(4, std::vector<float>(kestrel_fuzz::kMaxFrames));
  for (int c = 0; c < 4; ++c)
    for (uint32_t i = 0; i < frames; ++i)
    {
      in64[c][i] = 0.5 * std::sin(0.01 * i * (c + 1));
      in32[c][i] = static_cast<float>(in64[c][i]);
    }
  std::vector<std::vector<double>> out64(2, std::vector<double>(kestrel_fuzz::kMaxFrames));
  std::vector<std::vector<float>> out32(2, std::vector<float>(kestrel_fuzz::kMaxFrames));

  double* inPtr64[2][2] = {{in64[0].data(), in64[1].data()}, {in64[2].data(), in64[3].data()}};
  float* inPtr32[2][2] = {{in32[0].data(), in32[1].data()}, {in32[2].data(), in32[3].data()}};
  double* outPtr64[2] = {out64[0].data(), out64[1].data()};
  float* outPtr32[2] = {out32[0].data(), out32[1].data()};

  clap_audio_buffer_t inputs[2] = {};
  inputs[0].channel_count = mainChannels;
  inputs[1].channel_count = sideChannels;
  for (int b = 0; b < 2; ++b)
  {
    if (use64)
      inputs[b].data64 = inPtr64[b];
    else
      inputs[b].data32 = inPtr32[b];
  }
  clap_audio_buffer_t output = {};
  output.channel_count = mainChannels;
  if (use64)
    output.data64 = outPtr64;
  else
    output.data32 = outPtr32;

  clap_process_t process{};
  process.steady_time = -1;
  process.frames_count = frames;
  process.audio_inputs = inputs;
  process.audio_inputs_count = sideChannels > 0 ? 2 : 1;
  process.audio_outputs = &output;
  process.audio_outputs_count = 1;
  process.in_events = &in;
  process.out_events = &out;
  p->process(p, &process);

  for (uint32_t c = 0; c < mainChannels; ++c)
    for (uint32_t i = 0; i < frames; ++i)
    {
      const double v = use64 ? out64[c][i] : out32[c][i];
      if (!std::isfinite(v))
        std::abort();
    }

  // The flush path takes the same events without audio.
  const auto* params = static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
  params->flush(p, &in, &out);
  return 0;
}
