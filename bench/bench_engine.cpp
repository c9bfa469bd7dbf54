// The compressor engine: Kestrel::ProcessBlock at 48 kHz in stereo with 256-frame blocks on
// pink noise compressed by about 10 dB, on the direct path and on the 4× oversampled path,
// plus the four resamplers alone and the sample loop alone. "ns_per_frame" is CPU time per
// stereo frame at the host rate; "reduction_db" is how much the engine took off (RMS in over
// RMS out). The memory benchmark reports the bytes one instance holds after construction and
// after activation at 48 kHz with a 4096-frame maximum block.
//
// Run with --benchmark_min_time=2 on an idle machine for stable figures.

#include <benchmark/benchmark.h>

#include <clap/clap.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "Kestrel.h"
#include "BenchSignals.h"

// ---------------------------------------------------------------------------------------
// Byte counting: every global allocation carries its size in a header.

namespace
{
std::atomic<long long> gLiveBytes{0};
constexpr std::size_t kHeader = 16;

void* CountedAlloc(std::size_t size)
{
  void* raw = std::malloc(size + kHeader);
  if (!raw)
    throw std::bad_alloc();
  *static_cast<std::size_t*>(raw) = size;
  gLiveBytes += static_cast<long long>(size);
  return static_cast<char*>(raw) + kHeader;
}

void CountedFree(void* p) noexcept
{
  if (!p)
    return;
  void* raw = static_cast<char*>(p) - kHeader;
  gLiveBytes -= static_cast<long long>(*static_cast<std::size_t*>(raw));
  std::free(raw);
}
} // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr size_t kSignalFrames = 48000 * 4;

const clap_plugin_descriptor_t kDescriptor = {
  CLAP_VERSION, "audio.fenmoor.kestrel", "Kestrel", "Fenmoor Audio", "", "", "", "4.1.2", "", nullptr};

const clap_host_t* BenchHost()
{
  static const clap_host_t host = {
    CLAP_VERSION, nullptr, "Bench Host", "Bench", "", "1.0.0",
    [](const clap_host_t*, const char*) -> const void* { return nullptr; },
    [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {},
  };
  return &host;
}

using kestrel::bench::PinkNoise;

struct Engine
{
  explicit Engine(bool oversampling, int maxBlock = kBlock)
  : plug(std::make_unique<fenmoor::Kestrel>(iplug::InstanceInfo{&kDescriptor, BenchHost(), false}))
  {
    plug->GetParam(fenmoor::kThreshold)->Set(-18.5);
    plug->GetParam(fenmoor::kRatio)->Set(-4.0);
    plug->GetParam(fenmoor::kOversampling)->Set(oversampling ? 1.0 : 0.0);
    plug->SetBlockSize(maxBlock);
    plug->SetSampleRate(kRate);
    plug->OnParamReset(iplug::kReset);
    plug->OnReset();
    plug->SetChannelConnections(iplug::kInput, 0, 2, true);
    plug->SetChannelConnections(iplug::kOutput, 0, 2, true);
  }

  std::unique_ptr<fenmoor::Kestrel> plug;
};

struct Signal
{
  Signal()
  : l(PinkNoise(kSignalFrames, 1))
  , r(PinkNoise(kSignalFrames, 2))
  {}
  std::vector<double> l, r;
};

const Signal& TheSignal()
{
  static const Signal signal;
  return signal;
}

void Report(benchmark::State& state, double frames)
{
  state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["audio_seconds"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void ProcessBlock(benchmark::State& state, bool oversampling, const fenmoor::kernels::Kernels* k)
{
  Engine engine(oversampling);
  if (k)
    engine.plug->SelectKernels(*k);
  const Signal& signal = TheSignal();
  std::vector<double> outL(kBlock), outR(kBlock);
  double* outs[2] = {outL.data(), outR.data()};
  auto run = [&](size_t pos) {
    double* ins[4] = {const_cast<double*>(&signal.l[pos]), const_cast<double*>(&signal.r[pos]), nullptr, nullptr};
    engine.plug->ProcessBlock(ins, outs, kBlock);
  };

  // How much the settings take off, measured over the whole signal once (untimed).
  double sumIn = 0.0, sumOut = 0.0;
  for (size_t pos = 0; pos + kBlock <= kSignalFrames; pos += kBlock)
  {
    run(pos);
    for (size_t i = 0; i < kBlock; ++i)
    {
      sumIn += signal.l[pos + i] * signal.l[pos + i] + signal.r[pos + i] * signal.r[pos + i];
      sumOut += outL[i] * outL[i] + outR[i] * outR[i];
    }
  }

  size_t pos = 0;
  double frames = 0.0;
  for (auto _ : state)
  {
    if (pos + kBlock > kSignalFrames)
      pos = 0;
    run(pos);
    benchmark::DoNotOptimize(outL.data());
    pos += kBlock;
    frames += kBlock;
  }
  Report(state, frames);
  state.counters["reduction_db"] = 10.0 * std::log10(sumIn / std::max(sumOut, 1e-300));
}

void BM_DirectPath(benchmark::State& state) { ProcessBlock(state, false, nullptr); }
void BM_DirectPathGeneric(benchmark::State& state)
{
  ProcessBlock(state, false, &fenmoor::kernels::GenericKernels());
}
void BM_OversampledPath(benchmark::State& state) { ProcessBlock(state, true, nullptr); }
void BM_OversampledPathGeneric(benchmark::State& state)
{
  ProcessBlock(state, true, &fenmoor::kernels::GenericKernels());
}

/** The four resamplers at real-time quality: up and down for two channels. */
void BM_ResamplersOnly(benchmark::State& state)
{
  fenmoor::Oversampler<2> os(4, fenmoor::Kestrel::kRealtimeQuality, kRate, kBlock);
  os.BuildResamplers();
  const Signal& signal = TheSignal();
  std::vector<double> in(kBlock);
  size_t pos = 0;
  double frames = 0.0;
  for (auto _ : state)
  {
    if (pos + kBlock > kSignalFrames)
      pos = 0;
    for (int c = 0; c < 2; ++c)
    {
      std::copy_n(&(c ? signal.r : signal.l)[pos], kBlock, in.data());
      double* up = nullptr;
      const int n = os.GetUpsampler(c)->process(in.data(), kBlock, up);
      double* down = nullptr;
      os.DownsampleBlock(c, up, n, kBlock, down);
      benchmark::DoNotOptimize(down);
    }
    pos += kBlock;
    frames += kBlock;
  }
  Report(state, frames);
}

/** The sample loop alone on a stereo block, at the host rate. */
void BM_SampleLoopOnly(benchmark::State& state)
{
  Engine engine(false);
  const Signal& signal = TheSignal();
  std::vector<double> l(kBlock), r(kBlock);
  size_t pos = 0;
  double frames = 0.0;
  double maxIn, maxOut, minGain;
  for (auto _ : state)
  {
    if (pos + kBlock > kSignalFrames)
      pos = 0;
    engine.plug->ProcessDSPBlock(&signal.l[pos], &signal.r[pos], &signal.l[pos], &signal.r[pos], l.data(), r.data(),
                                 kBlock, maxIn, maxOut, minGain);
    benchmark::DoNotOptimize(l.data());
    pos += kBlock;
    frames += kBlock;
  }
  Report(state, frames);
}

/** Bytes held by one instance after construction and after activation (48 kHz, 4096). */
void BM_InstanceMemory(benchmark::State& state)
{
  long long constructed = 0, activated = 0;
  for (auto _ : state)
  {
    const long long before = gLiveBytes.load();
    auto plug = std::make_unique<fenmoor::Kestrel>(iplug::InstanceInfo{&kDescriptor, BenchHost(), false});
    constructed = gLiveBytes.load() - before;
    plug->SetBlockSize(4096);
    plug->SetSampleRate(kRate);
    plug->OnParamReset(iplug::kReset);
    plug->OnReset();
    activated = gLiveBytes.load() - before;
  }
  state.counters["bytes_constructed"] = static_cast<double>(constructed);
  state.counters["bytes_activated"] = static_cast<double>(activated);
}

} // namespace

BENCHMARK(BM_DirectPath);
BENCHMARK(BM_DirectPathGeneric);
BENCHMARK(BM_OversampledPath);
BENCHMARK(BM_OversampledPathGeneric);
BENCHMARK(BM_ResamplersOnly);
BENCHMARK(BM_SampleLoopOnly);
BENCHMARK(BM_InstanceMemory)->Iterations(3);

BENCHMARK_MAIN();
