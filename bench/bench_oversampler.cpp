// Cost of the 4× oversampler's resamplers per stereo host frame at 48 kHz, 256-frame blocks.
//
//   Resamplers:  the four process() calls alone (up and down, two channels);
//   Oversampler: the same work through Upsample() and DownsampleBlock(), as the plug-in
//                calls it, with its copies.
//
// Counters: ns_per_frame (CPU time per stereo host frame, shown as e.g. "17.4n"; the budget
// at real-time quality 2 is 30 ns) and latency (host samples reported to the host; at most 8 at quality 2).

#include "Oversampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kFactor = 4;

std::vector<double> TestSignal(int channel)
{
  std::vector<double> x(kBlock);
  for (int i = 0; i < kBlock; ++i)
    x[static_cast<size_t>(i)] = 0.5 * std::sin(0.05 * i + channel) + 0.25 * std::sin(0.9 * i);
  return x;
}

void SetCounters(benchmark::State& state, int latency)
{
  // Frames per CPU second, inverted: seconds per frame (printed with an "n" prefix).
  state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["latency"] = latency;
}

void Resamplers(benchmark::State& state)
{
  const fenmoor::OversamplingQuality q = fenmoor::GetOversamplingQuality(static_cast<int>(state.range(0)));
  std::unique_ptr<fenmoor::HalfBandResampler> up[2];
  std::unique_ptr<fenmoor::HalfBandResampler> down[2];
  std::vector<double> in[2] = {TestSignal(0), TestSignal(1)};
  for (int c = 0; c < 2; ++c)
  {
    up[c] = std::make_unique<fenmoor::HalfBandResampler>(kRate, kFactor * kRate, kBlock, q.transitionBand,
                                                         q.attenuationDb, q.phase);
    down[c] = std::make_unique<fenmoor::HalfBandResampler>(kFactor * kRate, kRate, kFactor * kBlock,
                                                           q.transitionBand, q.attenuationDb, q.phase);
  }
  for (auto _ : state)
  {
    for (int c = 0; c < 2; ++c)
    {
      double* upsampled = nullptr;
      const int count = up[c]->process(in[c].data(), kBlock, upsampled);
      double* result = nullptr;
      down[c]->process(upsampled, count, result);
      benchmark::DoNotOptimize(result[kBlock - 1]);
    }
  }
  const double delay = up[0]->getLatency() + down[0]->getLatency() / kFactor;
  SetCounters(state, fenmoor::NearestInteger(delay));
}

void OversamplerRoundTrip(benchmark::State& state)
{
  fenmoor::Oversampler<2> os(kFactor, static_cast<int>(state.range(0)), kRate, kBlock);
  os.BuildResamplers();
  std::vector<double> in[2] = {TestSignal(0), TestSignal(1)};
  std::vector<double> work[2] = {std::vector<double>(kFactor * kBlock), std::vector<double>(kFactor * kBlock)};
  for (auto _ : state)
  {
    for (int c = 0; c < 2; ++c)
    {
      const double* upsampled = nullptr;
      const int count = os.Upsample(c, in[c].data(), kBlock, upsampled);
      std::copy(upsampled, upsampled + count, work[c].begin()); // the plug-in's 4× work buffer
      double* result = nullptr;
      os.DownsampleBlock(c, work[c].data(), count, kBlock, result);
      benchmark::DoNotOptimize(result[kBlock - 1]);
    }
  }
  SetCounters(state, os.GetLatency());
}

BENCHMARK(Resamplers)->ArgName("quality")->Arg(2)->Arg(3);
BENCHMARK(OversamplerRoundTrip)->ArgName("quality")->Arg(2)->Arg(3);

} // namespace

BENCHMARK_MAIN();
