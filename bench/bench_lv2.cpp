// The LV2 run against the CLAP process for the same audio: the built Kestrel.lv2/Kestrel.so
// through its descriptor and the built Kestrel.clap through its entry point, each as a host
// drives it, at 48 kHz in stereo with 256-frame blocks of 32-bit pink noise compressed by
// about 10 dB (threshold -18.5 dB, ratio 4:1), no side-chain.
//
// ClapProcess / Lv2Run: whole host calls, the parameter handling (events / control ports)
// and the 32-bit conversions included. The LV2 run must cost no more than the CLAP process.
// "ns_per_frame" is CPU time per stereo frame; run with --benchmark_repetitions=5 and read
// the medians.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <clap/clap.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "khost/khost.h"
#include "BenchSignals.h"
#include "UridMap.h"

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr size_t kSignalFrames = 48000 * 4;
constexpr float kThresholdDb = -18.5f;
constexpr float kRatio = -4.0f;

std::vector<float> PinkNoise(size_t n, unsigned seed) { return kestrel::bench::PinkNoise<float>(n, seed); }

struct Signal
{
  std::vector<float> channels[2] = {PinkNoise(kSignalFrames, 1), PinkNoise(kSignalFrames, 2)};
  std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
};

[[noreturn]] void Fail(const char* what)
{
  std::fprintf(stderr, "bench_lv2: %s\n", what);
  std::exit(1);
}

void ClapProcess(benchmark::State& state)
{
  Signal signal;
  std::string error;
  auto module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
  if (!module)
    Fail(error.c_str());
  khost::Host host;
  auto plugin = khost::Plugin::Create(*module, host, "audio.fenmoor.kestrel");
  if (!plugin || !plugin->init())
    Fail("the CLAP plug-in refused to start");
  khost::InputEvents settings;
  settings.paramValue(0, plugin->textToValue(0, "-18.5").value_or(1.0));
  settings.paramValue(1, plugin->textToValue(1, "-4").value_or(1.0));
  plugin->flushParams(settings.list(), nullptr);
  plugin->activate(kRate, 1, kBlock);
  plugin->startProcessing();

  khost::InputEvents in;
  khost::OutputEvents out;
  float* inPtrs[2] = {};
  float* outPtrs[2] = {signal.out[0].data(), signal.out[1].data()};
  clap_audio_buffer_t inBuffer{inPtrs, nullptr, 2, 0, 0};
  clap_audio_buffer_t outBuffer{outPtrs, nullptr, 2, 0, 0};
  clap_process_t process{};
  process.frames_count = kBlock;
  process.audio_inputs = &inBuffer;
  process.audio_outputs = &outBuffer;
  process.audio_inputs_count = 1;
  process.audio_outputs_count = 1;
  process.in_events = in.list();
  process.out_events = out.list();

  size_t pos = 0;
  double frames = 0.0;
  for (auto _ : state)
  {
    if (pos + kBlock > kSignalFrames)
      pos = 0;
    inPtrs[0] = signal.channels[0].data() + pos;
    inPtrs[1] = signal.channels[1].data() + pos;
    plugin->raw()->process(plugin->raw(), &process);
    out.clear();
    benchmark::DoNotOptimize(signal.out[0].data());
    benchmark::ClobberMemory();
    pos += kBlock;
    frames += kBlock;
  }
  state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  plugin->stopProcessing();
  plugin->deactivate();
}

void Lv2Run(benchmark::State& state)
{
  Signal signal;
  void* library = dlopen(KESTREL_LV2_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    Fail(dlerror());
  auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
  const LV2_Descriptor* descriptor = entry ? entry(0) : nullptr;
  if (!descriptor)
    Fail("no lv2_descriptor");
  kestrel::bench::UridMap urids;
  LV2_Feature mapFeature{LV2_URID__map, &urids.map};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  LV2_Handle handle = descriptor->instantiate(descriptor, kRate, "", features);
  if (!handle)
    Fail("the LV2 plug-in refused to start");

  // Stereo: 0-1 main in, 2-3 side-chain (left unconnected), 4-5 out, 6-15 parameters, 16
  // latency, 17 free-wheeling.
  float controls[18] = {};
  controls[6] = kThresholdDb;
  controls[7] = kRatio;
  for (uint32_t p = 6; p < 18; ++p)
    descriptor->connect_port(handle, p, &controls[p]);
  descriptor->connect_port(handle, 4, signal.out[0].data());
  descriptor->connect_port(handle, 5, signal.out[1].data());
  descriptor->activate(handle);

  size_t pos = 0;
  double frames = 0.0;
  for (auto _ : state)
  {
    if (pos + kBlock > kSignalFrames)
      pos = 0;
    descriptor->connect_port(handle, 0, signal.channels[0].data() + pos);
    descriptor->connect_port(handle, 1, signal.channels[1].data() + pos);
    descriptor->run(handle, kBlock);
    benchmark::DoNotOptimize(signal.out[0].data());
    benchmark::ClobberMemory();
    pos += kBlock;
    frames += kBlock;
  }
  state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  descriptor->deactivate(handle);
  descriptor->cleanup(handle);
  dlclose(library);
}

} // namespace

BENCHMARK(ClapProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lv2Run)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
