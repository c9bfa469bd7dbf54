// Processor base: attaching host buffers and running a block through the default
// ProcessBlock (a copy), in 32-bit (conversions with subnormal flushing) and 64-bit form.
// "audio_seconds" is seconds of 48 kHz audio processed per second of CPU time, i.e. how
// many times faster than real time one instance runs.

#include <benchmark/benchmark.h>

#include <vector>

#include "IPlugProcessor.h"

namespace
{

// Leaves the base class's default ProcessBlock (a copy) in place. The two MIDI send hooks do
// nothing and report success, so only the audio path is measured.
class CopyProcessor : public iplug::IPlugProcessor
{
public:
  explicit CopyProcessor(const char* io) : IPlugProcessor(MakeConfig(io), iplug::kAPICLAP) {}
  bool SendMidiMsg(const iplug::IMidiMsg&) override { return true; }
  bool SendSysEx(const iplug::SysExData&) override { return true; }

private:
  // Builds a Config where only the channel I/O string is set, so every other field keeps its
  // default.
  static iplug::Config MakeConfig(const char* io)
  {
    iplug::Config config;
    config.channelIOStr = io;
    return config;
  }
};

constexpr double kRate = 48000.0;

// Counts per-channel frames: samples = iterations × frames. For example, 1000 iterations of 512
// frames is 512000 frames, or about 10.67 s at 48 kHz; if that took 0.1 s of CPU, audio_seconds
// reads about 107. The inverted rate turns frames per second into time per frame. Items count
// every channel, using the input channel count.
void Report(benchmark::State& state, int frames, int channels)
{
  const auto samples = static_cast<double>(state.iterations()) * frames;
  state.counters["audio_seconds"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
  state.counters["ns_per_frame"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(samples) * channels);
}

template <typename T>
void Block(benchmark::State& state, const char* io, int nIn, int nOut, bool inPlace)
{
  // The frame count per block comes from each registration's Arg.
  const int frames = static_cast<int>(state.range(0));
  CopyProcessor p(io);
  p.SetBlockSize(frames);
  std::vector<std::vector<T>> in(static_cast<size_t>(nIn)), out(static_cast<size_t>(nOut));
  std::vector<T*> inPtrs, outPtrs;
  for (int ch = 0; ch < nIn; ++ch)
  {
    in[static_cast<size_t>(ch)].assign(static_cast<size_t>(frames), T(0.25));
    inPtrs.push_back(in[static_cast<size_t>(ch)].data());
  }
  for (int ch = 0; ch < nOut; ++ch)
  {
    out[static_cast<size_t>(ch)].assign(static_cast<size_t>(frames), T(0));
    // In place, output channel ch reuses input buffer ch. This needs nOut ≤ nIn, because inPtrs is
    // indexed by the output channel.
    outPtrs.push_back(inPlace ? inPtrs[static_cast<size_t>(ch)] : out[static_cast<size_t>(ch)].data());
  }

  for (auto _ : state)
  {
    // Every iteration first disconnects all channels and then connects the first nIn/nOut, so the
    // connection state always matches the layout. This bookkeeping is part of the timed work.
    p.SetChannelConnections(iplug::kInput, 0, p.MaxNChannels(iplug::kInput), false);
    p.SetChannelConnections(iplug::kInput, 0, nIn, true);
    p.SetChannelConnections(iplug::kOutput, 0, p.MaxNChannels(iplug::kOutput), false);
    p.SetChannelConnections(iplug::kOutput, 0, nOut, true);
    p.AttachBuffers(iplug::kInput, 0, nIn, inPtrs.data(), frames);
    p.AttachBuffers(iplug::kOutput, 0, nOut, outPtrs.data(), frames);
    // T(0) picks the float or double overload, which selects the 32-bit or 64-bit path.
    p.ProcessBuffers(T(0), frames);
    // Together with ClobberMemory, this keeps the compiler from dropping the copy whose result is
    // never read.
    benchmark::DoNotOptimize(outPtrs[0][0]);
    benchmark::ClobberMemory();
  }
  Report(state, frames, nIn);
}

void BM_Stereo32(benchmark::State& state) { Block<float>(state, "2-2", 2, 2, false); }
void BM_Stereo32InPlace(benchmark::State& state) { Block<float>(state, "2-2", 2, 2, true); }
void BM_Stereo64(benchmark::State& state) { Block<double>(state, "2-2", 2, 2, false); }
// Kestrel's widest layout: stereo main plus stereo side-chain.
void BM_KestrelSideChain32(benchmark::State& state) { Block<float>(state, "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2", 4, 2, false); }

} // namespace

BENCHMARK(BM_Stereo32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_Stereo32InPlace)->Arg(512);
BENCHMARK(BM_Stereo64)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_KestrelSideChain32)->Arg(512);

BENCHMARK_MAIN();
