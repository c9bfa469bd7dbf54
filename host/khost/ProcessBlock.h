#pragma once

// One clap_process_t with its audio buffers, sized at construction for a maximum
// block, plus its own (initially empty) input and output event lists.
//
// process() only calls the plug-in: it does not allocate, so a test may count
// allocations across it. Setters rewire the record; for misbehaviour beyond what
// they offer, edit record(), input(port) or output(port) directly (and note that a
// later setFormat or setInPlace rewires the channel arrays again).

#include "khost/Events.h"

#include <clap/clap.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace khost
{

class Plugin;

// Which channel arrays the ports carry: data32 only, data64 only, or both filled.
enum class SampleFormat
{
  Float32,
  Float64,
  Both
};

class ProcessBlock
{
public:
  // inputChannels[i] / outputChannels[i]: channel count of input / output port i.
  ProcessBlock(std::vector<uint32_t> inputChannels, std::vector<uint32_t> outputChannels, uint32_t maxFrames,
               SampleFormat format = SampleFormat::Float32);
  ProcessBlock(const ProcessBlock&) = delete;
  ProcessBlock& operator=(const ProcessBlock&) = delete;

  // Calls plugin->process with the record and returns its status. When the steady
  // time is known (not negative), it then advances by the frame count.
  clap_process_status process(const clap_plugin_t* plugin);
  clap_process_status process(const Plugin& plugin);

  // --- the record ---
  void setFormat(SampleFormat format);
  SampleFormat format() const { return format_; }
  // Output port p's channels point at input port p's channels (where the input
  // port has that channel), so the plug-in processes in place.
  void setInPlace(bool inPlace);
  void setFrames(uint32_t frames); // clamped to maxFrames
  uint32_t frames() const { return record_.frames_count; }
  uint32_t maxFrames() const { return maxFrames_; }
  void setSteadyTime(int64_t steadyTime) { record_.steady_time = steadyTime; }
  void setTransport(const clap_event_transport_t& transport);
  void clearTransport() { record_.transport = nullptr; }
  // Other event lists than the block's own; null pointers are passed on as null.
  void setEvents(const clap_input_events_t* in, const clap_output_events_t* out);
  void useOwnEvents(); // back to inputEvents() / outputEvents()

  InputEvents& inputEvents() { return inEvents_; }
  OutputEvents& outputEvents() { return outEvents_; }

  clap_process_t& record() { return record_; }
  clap_audio_buffer_t& input(uint32_t port) { return inBuffers_.at(port); }
  clap_audio_buffer_t& output(uint32_t port) { return outBuffers_.at(port); }

  // --- the samples ---
  // Input samples are written into both the 32- and the 64-bit storage, frame by
  // frame up to maxFrames (missing samples become 0).
  void setInput(uint32_t port, uint32_t channel, std::span<const double> samples);
  void setInput(uint32_t port, uint32_t channel, const std::function<double(uint32_t frame)>& signal);
  // Writes value into every output channel's 32- and 64-bit storage, e.g. a NaN
  // to see what the plug-in leaves untouched. With in-place wiring this is the input.
  void fillOutputs(double value);

  // frames() samples of an output channel, read through the record's arrays:
  // output() from data64 when that array is non-null, else from data32.
  std::vector<double> output(uint32_t port, uint32_t channel) const;
  std::vector<double> output32(uint32_t port, uint32_t channel) const;
  std::vector<double> output64(uint32_t port, uint32_t channel) const;
  // The same for the input side as the plug-in sees it.
  std::vector<double> inputSeen(uint32_t port, uint32_t channel) const;

  // Storage of each channel (independent of the wiring).
  float* in32(uint32_t port, uint32_t channel) { return inputs_.at(port).f32.at(channel).data(); }
  double* in64(uint32_t port, uint32_t channel) { return inputs_.at(port).f64.at(channel).data(); }
  float* out32(uint32_t port, uint32_t channel) { return outputs_.at(port).f32.at(channel).data(); }
  double* out64(uint32_t port, uint32_t channel) { return outputs_.at(port).f64.at(channel).data(); }

private:
  struct Port
  {
    std::vector<std::vector<float>> f32;
    std::vector<std::vector<double>> f64;
    std::vector<float*> ptr32;
    std::vector<double*> ptr64;
  };

  void wire();
  static std::vector<double> read(const clap_audio_buffer_t& buffer, uint32_t channel, uint32_t frames,
                                  bool want64);

  uint32_t maxFrames_;
  SampleFormat format_;
  bool inPlace_ = false;
  std::vector<Port> inputs_, outputs_;
  std::vector<clap_audio_buffer_t> inBuffers_, outBuffers_;
  clap_event_transport_t transport_{};
  InputEvents inEvents_;
  OutputEvents outEvents_;
  clap_process_t record_{};
};

} // namespace khost
