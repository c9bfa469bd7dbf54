// The built Kestrel.clap driven through its entry point, as a host drives it: whole process
// calls at 48 kHz in stereo with 256-frame blocks, the transport, event handling, buffer
// attachment and 32-bit conversions included.
//
// Process32 / Process64: pink noise compressed by about 10 dB with 32-bit and with 64-bit
// host buffers; the difference is what 32-bit hosts pay for the conversions.
// Subnormal32 / Noise32: a validator's timing test, at default settings: random subnormal
// 32-bit samples against white noise. Subnormal input must not be slower.
//
// "ns_per_frame" is CPU time per stereo frame. Run with --benchmark_repetitions=5 and read
// the medians; other work on the machine shows up as noise. KESTREL_BENCH_MODULE=PATH runs
// another build of the module (an older one, to compare under the same load).

#include <benchmark/benchmark.h>

#include <clap/clap.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "khost/khost.h"
#include "BenchSignals.h"

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr size_t kSignalFrames = 48000 * 4;

using kestrel::bench::PinkNoise;

std::vector<double> WhiteNoise(size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  std::vector<double> out(n);
  for (double& x : out)
    x = white(rng);
  return out;
}

/** Random subnormal floats of either sign, as a validator generates them. */
std::vector<double> SubnormalNoise(size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> mantissa(0.0f, 1.0f);
  std::vector<double> out(n);
  for (double& x : out)
  {
    const float m = mantissa(rng) * FLT_MIN * 0.999f;
    x = (rng() & 1) ? m : -m;
  }
  return out;
}

/** One loaded module, one active instance and a stereo signal in both sample sizes. */
class Session
{
public:
  Session(std::vector<double> left, std::vector<double> right, bool compress)
  {
    const char* path = std::getenv("KESTREL_BENCH_MODULE");
    std::string error;
    mModule = khost::Module::Load(path && *path ? path : KESTREL_MODULE_PATH, &error);
    if (!mModule)
    {
      std::fprintf(stderr, "bench_module: %s\n", error.c_str());
      std::exit(1);
    }
    mPlugin = khost::Plugin::Create(*mModule, mHost, "audio.fenmoor.kestrel");
    if (!mPlugin || !mPlugin->init())
    {
      std::fprintf(stderr, "bench_module: the plug-in refused to start\n");
      std::exit(1);
    }
    if (compress)
    {
      // Threshold -18.5 dB, ratio 4:1, as the engine benchmark; set through the host's
      // own texts so the normalised values come from the plug-in.
      khost::InputEvents settings;
      settings.paramValue(0, mPlugin->textToValue(0, "-18.5").value_or(1.0));
      settings.paramValue(1, mPlugin->textToValue(1, "-4").value_or(1.0));
      mPlugin->flushParams(settings.list(), nullptr);
    }
    mPlugin->activate(kRate, 1, kBlock);
    mPlugin->startProcessing();

    for (int c = 0; c < 2; ++c)
    {
      const std::vector<double>& src = c ? right : left;
      mSignal64[c] = src;
      mSignal32[c].assign(src.begin(), src.end());
      mOut64[c].assign(kBlock, 0.0);
      mOut32[c].assign(kBlock, 0.0f);
    }

    mIn.channel_count = 2;
    mOut.channel_count = 2;
    mProcess.steady_time = 0;
    mProcess.frames_count = kBlock;
    mProcess.audio_inputs = &mIn;
    mProcess.audio_outputs = &mOut;
    mProcess.audio_inputs_count = 1;
    mProcess.audio_outputs_count = 1;
    mProcess.in_events = mEventsIn.list();
    mProcess.out_events = mEventsOut.list();
  }

  ~Session()
  {
    mPlugin->stopProcessing();
    mPlugin->deactivate();
  }

  /** One host block at pos, in 32-bit or 64-bit buffers. */
  void Process(size_t pos, bool format64)
  {
    for (int c = 0; c < 2; ++c)
    {
      mPtrs32In[c] = mSignal32[c].data() + pos;
      mPtrs64In[c] = mSignal64[c].data() + pos;
      mPtrs32Out[c] = mOut32[c].data();
      mPtrs64Out[c] = mOut64[c].data();
    }
    mIn.data32 = format64 ? nullptr : mPtrs32In;
    mIn.data64 = format64 ? mPtrs64In : nullptr;
    mOut.data32 = format64 ? nullptr : mPtrs32Out;
    mOut.data64 = format64 ? mPtrs64Out : nullptr;
    mPlugin->raw()->process(mPlugin->raw(), &mProcess);
    mProcess.steady_time += kBlock;
    mEventsOut.clear();
  }

  void Run(benchmark::State& state, bool format64)
  {
    size_t pos = 0;
    double frames = 0.0;
    for (auto _ : state)
    {
      if (pos + kBlock > kSignalFrames)
        pos = 0;
      Process(pos, format64);
      benchmark::DoNotOptimize(format64 ? static_cast<void*>(mOut64[0].data()) : mOut32[0].data());
      benchmark::ClobberMemory();
      pos += kBlock;
      frames += kBlock;
    }
    state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }

private:
  khost::Host mHost;
  std::unique_ptr<khost::Module> mModule;
  std::unique_ptr<khost::Plugin> mPlugin;
  std::vector<double> mSignal64[2];
  std::vector<float> mSignal32[2];
  std::vector<double> mOut64[2];
  std::vector<float> mOut32[2];
  float* mPtrs32In[2] = {};
  float* mPtrs32Out[2] = {};
  double* mPtrs64In[2] = {};
  double* mPtrs64Out[2] = {};
  clap_audio_buffer_t mIn{};
  clap_audio_buffer_t mOut{};
  khost::InputEvents mEventsIn;
  khost::OutputEvents mEventsOut;
  clap_process_t mProcess{};
};

void BM_Process32(benchmark::State& state)
{
  Session session(PinkNoise(kSignalFrames, 1), PinkNoise(kSignalFrames, 2), true);
  session.Run(state, false);
}

void BM_Process64(benchmark::State& state)
{
  Session session(PinkNoise(kSignalFrames, 1), PinkNoise(kSignalFrames, 2), true);
  session.Run(state, true);
}

void BM_Subnormal32(benchmark::State& state)
{
  Session session(SubnormalNoise(kSignalFrames, 3), SubnormalNoise(kSignalFrames, 4), false);
  session.Run(state, false);
}

void BM_Noise32(benchmark::State& state)
{
  Session session(WhiteNoise(kSignalFrames, 3), WhiteNoise(kSignalFrames, 4), false);
  session.Run(state, false);
}

} // namespace

BENCHMARK(BM_Process32);
BENCHMARK(BM_Process64);
BENCHMARK(BM_Subnormal32);
BENCHMARK(BM_Noise32);

BENCHMARK_MAIN();
