#pragma once
// A Kestrel instance on a minimal host, with buffers for every channel slot and the channel
// connections of one of the six configurations, driven the way the CLAP adapter drives it:
// block size and rate set, every parameter passed through OnParamChange, OnReset, then host
// buffers attached and ProcessBuffers. It records what the engine sends to the editor and
// the latencies it reports.

#include <clap/clap.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "Kestrel.h"
#include "MinimalHost.h"

namespace kestrel::test
{

/** Kestrel that records editor messages and latency reports. */
class RecordingKestrel : public fenmoor::Kestrel
{
public:
  struct MeterMessage
  {
    int ctrlTag;
    int msgTag;
    int dataSize;
    MeterData data;
  };

  RecordingKestrel()
  : Kestrel(iplug::InstanceInfo{&kKestrelTestDescriptor, MinimalHost(), false})
  {}

  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) override
  {
    MeterMessage msg{ctrlTag, msgTag, dataSize, {}};
    if (pData && dataSize == static_cast<int>(sizeof(MeterData)))
      std::memcpy(&msg.data, pData, sizeof(MeterData));
    messages.push_back(msg);
  }

  void SetLatency(int samples) override
  {
    latencyReports.push_back(samples);
    Kestrel::SetLatency(samples);
  }

  /** First value of every message with that tag, in order. */
  std::vector<float> MeterValues(int tag) const
  {
    std::vector<float> values;
    for (const MeterMessage& msg : messages)
      if (msg.ctrlTag == tag)
        values.push_back(msg.data.vals[0][0]);
    return values;
  }

  std::vector<MeterMessage> messages;
  std::vector<int> latencyReports;
};

/** Main input width, side-chain width and output width of one configuration. */
struct Layout
{
  int mainIn = 2;
  int sidechain = 0;
  int out = 2;
};

class EngineRig
{
public:
  static constexpr int kInputSlots = 4;
  static constexpr int kOutputSlots = 2;

  explicit EngineRig(Layout layout = {}, int maxBlock = 512)
  : plug(std::make_unique<RecordingKestrel>())
  , mLayout(layout)
  , mMaxBlock(maxBlock)
  , in(kInputSlots, std::vector<double>(static_cast<size_t>(maxBlock), 0.0))
  , out(kOutputSlots, std::vector<double>(static_cast<size_t>(maxBlock), 0.0))
  {}

  /** What the adapter's activate does: block size, rate, parameters, reset. */
  void Activate(double sampleRate = 48000.0, bool offline = false)
  {
    plug->SetBlockSize(mMaxBlock);
    plug->SetSampleRate(sampleRate);
    plug->SetRenderingOffline(offline);
    plug->OnParamReset(iplug::kReset);
    plug->OnReset();
  }

  /** A parameter change as from the editor or a host event. */
  void Set(int param, double value)
  {
    plug->GetParam(param)->Set(value);
    plug->OnParamChange(param, iplug::kHost, 0);
  }

  /** Processes frames samples of the input buffers into the output buffers. */
  void Process(int frames)
  {
    Connect(iplug::kInput, 0, mLayout.mainIn, in, 0);
    Connect(iplug::kInput, 2, mLayout.sidechain, in, 2);
    Connect(iplug::kOutput, 0, mLayout.out, out, 0);
    plug->ProcessBuffers(0.0, frames);
  }

  /** Processes a whole signal (one vector per input slot) in blocks; returns the outputs. */
  std::vector<std::vector<double>> Run(const std::vector<std::vector<double>>& signal, int blockSize)
  {
    const size_t total = signal.empty() ? 0 : signal[0].size();
    std::vector<std::vector<double>> result(kOutputSlots, std::vector<double>(total, 0.0));
    for (size_t start = 0; start < total; start += static_cast<size_t>(blockSize))
    {
      const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), total - start));
      for (size_t c = 0; c < in.size(); ++c)
        for (int i = 0; i < n; ++i)
          in[c][static_cast<size_t>(i)] = c < signal.size() ? signal[c][start + static_cast<size_t>(i)] : 0.0;
      Process(n);
      for (size_t c = 0; c < out.size(); ++c)
        for (int i = 0; i < n; ++i)
          result[c][start + static_cast<size_t>(i)] = out[c][static_cast<size_t>(i)];
    }
    return result;
  }

  int MaxBlock() const { return mMaxBlock; }

  std::unique_ptr<RecordingKestrel> plug;

private:
  void Connect(iplug::ERoute route, int offset, int n, std::vector<std::vector<double>>& buffers, int first)
  {
    const int slots = route == iplug::kInput ? kInputSlots : kOutputSlots;
    if (offset == 0)
      plug->SetChannelConnections(route, 0, slots, false);
    if (n <= 0)
      return;
    double* ptrs[kInputSlots] = {};
    for (int c = 0; c < n; ++c)
      ptrs[c] = buffers[static_cast<size_t>(first + c)].data();
    plug->SetChannelConnections(route, offset, n, true);
    plug->AttachBuffers(route, offset, n, ptrs, mMaxBlock);
  }

  Layout mLayout;
  int mMaxBlock;

public:
  std::vector<std::vector<double>> in;
  std::vector<std::vector<double>> out;
};

// ---------------------------------------------------------------------------------------
// Signals

/** Pink-ish noise (Paul Kellet's economy filter over white noise), peak about amplitude. */
inline std::vector<double> PinkNoise(size_t n, unsigned seed, double amplitude = 1.0)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  std::vector<double> out(n);
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  for (size_t i = 0; i < n; ++i)
  {
    const double w = white(rng);
    b0 = 0.99765 * b0 + w * 0.0990460;
    b1 = 0.96300 * b1 + w * 0.2965164;
    b2 = 0.57000 * b2 + w * 1.0526913;
    out[i] = (b0 + b1 + b2 + w * 0.1848) * 0.25 * amplitude;
  }
  return out;
}

inline std::vector<double> Sine(size_t n, double frequency, double sampleRate, double amplitude = 1.0)
{
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate);
  return out;
}

/** Root mean square of x[from, to). */
inline double Rms(const std::vector<double>& x, size_t from, size_t to)
{
  double sum = 0.0;
  for (size_t i = from; i < to; ++i)
    sum += x[i] * x[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

} // namespace kestrel::test
