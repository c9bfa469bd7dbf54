/*
 * Owns the audio buffers and the clap_process_t record used to call a plug-in's process. Each port
 * keeps float and double storage per channel plus pointer arrays. wire() points the clap buffers
 * at that storage according to the sample format and the in-place setting, and it runs again
 * whenever either changes. Inputs are written in both precisions, outputs are read back through
 * the buffers' pointers, and each process call advances steady_time by the frame count.
 */
#include "khost/ProcessBlock.h"

#include "khost/Plugin.h"

#include <algorithm>

namespace khost
{

namespace
{

template <class Port>
std::vector<Port> MakePorts(const std::vector<uint32_t>& channels, uint32_t frames)
{
  // Both precisions are always allocated, so a format change needs only rewiring; the pointer
  // arrays stay null until wire fills them.
  std::vector<Port> ports(channels.size());
  for (size_t p = 0; p < channels.size(); ++p)
  {
    ports[p].f32.assign(channels[p], std::vector<float>(frames, 0.0f));
    ports[p].f64.assign(channels[p], std::vector<double>(frames, 0.0));
    ports[p].ptr32.assign(channels[p], nullptr);
    ports[p].ptr64.assign(channels[p], nullptr);
  }
  return ports;
}

} // namespace

ProcessBlock::ProcessBlock(std::vector<uint32_t> inputChannels, std::vector<uint32_t> outputChannels,
                           uint32_t maxFrames, SampleFormat format)
: maxFrames_(maxFrames), format_(format), inputs_(MakePorts<Port>(inputChannels, maxFrames)),
  outputs_(MakePorts<Port>(outputChannels, maxFrames)), inBuffers_(inputChannels.size()),
  outBuffers_(outputChannels.size())
{
  for (size_t p = 0; p < inBuffers_.size(); ++p)
    inBuffers_[p].channel_count = inputChannels[p];
  for (size_t p = 0; p < outBuffers_.size(); ++p)
    outBuffers_[p].channel_count = outputChannels[p];

  // Starts at 0 and is advanced by process; a negative value set by a caller is left unchanged
  // there.
  record_.steady_time = 0;
  record_.frames_count = maxFrames;
  record_.transport = nullptr;
  // Points into inBuffers_ and outBuffers_, so those vectors must keep their size for the record
  // to stay valid; with no ports the pointer is null.
  record_.audio_inputs = inBuffers_.empty() ? nullptr : inBuffers_.data();
  record_.audio_outputs = outBuffers_.empty() ? nullptr : outBuffers_.data();
  record_.audio_inputs_count = static_cast<uint32_t>(inBuffers_.size());
  record_.audio_outputs_count = static_cast<uint32_t>(outBuffers_.size());
  useOwnEvents();
  wire();
}

void ProcessBlock::wire()
{
  // Float32 gives only data32, Float64 only data64, and any other format sets both.
  const bool with32 = format_ != SampleFormat::Float64;
  const bool with64 = format_ != SampleFormat::Float32;

  for (size_t p = 0; p < inputs_.size(); ++p)
  {
    Port& port = inputs_[p];
    for (size_t c = 0; c < port.f32.size(); ++c)
    {
      port.ptr32[c] = port.f32[c].data();
      port.ptr64[c] = port.f64[c].data();
    }
    // A port with zero channels gets null in both precisions.
    const bool hasChannels = !port.f32.empty();
    inBuffers_[p].data32 = with32 && hasChannels ? port.ptr32.data() : nullptr;
    inBuffers_[p].data64 = with64 && hasChannels ? port.ptr64.data() : nullptr;
  }

  for (size_t p = 0; p < outputs_.size(); ++p)
  {
    Port& port = outputs_[p];
    for (size_t c = 0; c < port.f32.size(); ++c)
    {
      // With in-place on, output channel c of port p shares input p's storage when that input
      // channel exists. For example, input port 0 with 2 channels and output port 0 with 3 alias
      // channels 0 and 1, while channel 2 keeps its own buffer.
      const bool alias = inPlace_ && p < inputs_.size() && c < inputs_[p].f32.size();
      port.ptr32[c] = alias ? inputs_[p].f32[c].data() : port.f32[c].data();
      port.ptr64[c] = alias ? inputs_[p].f64[c].data() : port.f64[c].data();
    }
    const bool hasChannels = !port.f32.empty();
    outBuffers_[p].data32 = with32 && hasChannels ? port.ptr32.data() : nullptr;
    outBuffers_[p].data64 = with64 && hasChannels ? port.ptr64.data() : nullptr;
  }
}

clap_process_status ProcessBlock::process(const clap_plugin_t* plugin)
{
  const clap_process_status status = plugin->process(plugin, &record_);
  // Advanced by the frames just processed, e.g. 0 to 256 after a 256-frame block.
  if (record_.steady_time >= 0)
    record_.steady_time += record_.frames_count;
  return status;
}

clap_process_status ProcessBlock::process(const Plugin& plugin)
{
  return process(plugin.raw());
}

void ProcessBlock::setFormat(SampleFormat format)
{
  format_ = format;
  wire();
}

void ProcessBlock::setInPlace(bool inPlace)
{
  inPlace_ = inPlace;
  wire();
}

void ProcessBlock::setFrames(uint32_t frames)
{
  // Clamped to the allocated size, so setFrames(1024) with maxFrames 512 gives 512.
  record_.frames_count = std::min(frames, maxFrames_);
}

void ProcessBlock::setTransport(const clap_event_transport_t& transport)
{
  transport_ = transport;
  // The record points at a member copy, so the caller's struct need not outlive the call.
  record_.transport = &transport_;
}

void ProcessBlock::setEvents(const clap_input_events_t* in, const clap_output_events_t* out)
{
  record_.in_events = in;
  record_.out_events = out;
}

void ProcessBlock::useOwnEvents()
{
  setEvents(inEvents_.list(), outEvents_.list());
}

void ProcessBlock::setInput(uint32_t port, uint32_t channel, std::span<const double> samples)
{
  Port& p = inputs_.at(port);
  auto& f32 = p.f32.at(channel);
  auto& f64 = p.f64.at(channel);
  // Always fills all maxFrames_, zero-padding past the end of samples and ignoring extra ones; the
  // float copy is rounded from the double.
  for (uint32_t i = 0; i < maxFrames_; ++i)
  {
    const double v = i < samples.size() ? samples[i] : 0.0;
    f64[i] = v;
    f32[i] = static_cast<float>(v);
  }
}

void ProcessBlock::setInput(uint32_t port, uint32_t channel,
                            const std::function<double(uint32_t frame)>& signal)
{
  Port& p = inputs_.at(port);
  auto& f32 = p.f32.at(channel);
  auto& f64 = p.f64.at(channel);
  for (uint32_t i = 0; i < maxFrames_; ++i)
  {
    // signal runs once for every frame up to maxFrames_, whatever frames_count is.
    const double v = signal(i);
    f64[i] = v;
    f32[i] = static_cast<float>(v);
  }
}

void ProcessBlock::fillOutputs(double value)
{
  for (Port& port : outputs_)
  {
    // Writes through the pointer arrays, so with in-place on this also overwrites the aliased
    // input channels.
    for (size_t c = 0; c < port.ptr32.size(); ++c)
    {
      std::fill_n(port.ptr32[c], maxFrames_, static_cast<float>(value));
      std::fill_n(port.ptr64[c], maxFrames_, value);
    }
  }
}

std::vector<double> ProcessBlock::read(const clap_audio_buffer_t& buffer, uint32_t channel, uint32_t frames,
                                       bool want64)
{
  // Gives an empty vector for a channel out of range or a precision the buffer does not carry.
  if (channel >= buffer.channel_count)
    return {};
  if (want64)
  {
    if (!buffer.data64 || !buffer.data64[channel])
      return {};
    return {buffer.data64[channel], buffer.data64[channel] + frames};
  }
  if (!buffer.data32 || !buffer.data32[channel])
    return {};
  // Float samples are widened to double on the way out.
  return {buffer.data32[channel], buffer.data32[channel] + frames};
}

std::vector<double> ProcessBlock::output(uint32_t port, uint32_t channel) const
{
  const auto& buffer = outBuffers_.at(port);
  // Reads double when the buffer carries it, so Float64 and two-precision formats both return the
  // double data.
  return read(buffer, channel, record_.frames_count, buffer.data64 != nullptr);
}

std::vector<double> ProcessBlock::output32(uint32_t port, uint32_t channel) const
{
  return read(outBuffers_.at(port), channel, record_.frames_count, false);
}

std::vector<double> ProcessBlock::output64(uint32_t port, uint32_t channel) const
{
  return read(outBuffers_.at(port), channel, record_.frames_count, true);
}

std::vector<double> ProcessBlock::inputSeen(uint32_t port, uint32_t channel) const
{
  const auto& buffer = inBuffers_.at(port);
  return read(buffer, channel, record_.frames_count, buffer.data64 != nullptr);
}

} // namespace khost
