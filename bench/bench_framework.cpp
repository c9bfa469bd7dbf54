// Framework hot paths: the cross-thread queues and parameter value access, in ns per
// operation (single thread, so this is the cost of the operations themselves).

#include <benchmark/benchmark.h>

#include "IPlugMidi.h"
#include "IPlugParameter.h"
#include "IPlugQueue.h"

using namespace iplug;

namespace
{

// Each iteration pushes one default-constructed T and immediately pops it back, so the queue holds
// at most one element and the timing covers one push plus one pop.
template <class T>
void BM_QueuePushPop(benchmark::State& state, int capacity)
{
  IPlugQueue<T> q(capacity);
  T in{};
  T out{};
  for (auto _ : state)
  {
    q.Push(in);
    q.Pop(out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_ParamTupleQueue(benchmark::State& state) { BM_QueuePushPop<ParamTuple>(state, kParamQueueSize); }
void BM_MidiQueue(benchmark::State& state) { BM_QueuePushPop<IMidiMsg>(state, kMidiQueueSize); }
void BM_SysExQueue(benchmark::State& state) { BM_QueuePushPop<SysExData>(state, kSysExQueueSize); }

// When stepped is true the parameter is an enum; otherwise it is a continuous double from -60 to 0
// in 0.1 steps.
void BM_ParamSetGetNormalized(benchmark::State& state, bool stepped)
{
  IParam p;
  if (stepped)
  {
    p.InitEnum("Softknee", 0, 2);
  }
  else
  {
    p.InitDouble("Threshold", 0., -60., 0., 0.1, "dB");
  }
  double v = p.GetMin();
  // A 97th of the range per step sweeps many distinct values. For the double, dv = 60/97 ≈ 0.62,
  // so v visits about 98 points from -60 up to 0 before wrapping.
  const double dv = (p.GetMax() - p.GetMin()) / 97.0;
  for (auto _ : state)
  {
    p.Set(v);
    benchmark::DoNotOptimize(p.GetNormalized());
    v += dv;
    // Resetting to the minimum once v passes the maximum keeps every value handed to Set inside
    // the parameter's range.
    if (v > p.GetMax())
      v = p.GetMin();
  }
}

void BM_ParamDouble(benchmark::State& state) { BM_ParamSetGetNormalized(state, false); }
void BM_ParamEnum(benchmark::State& state) { BM_ParamSetGetNormalized(state, true); }

} // namespace

BENCHMARK(BM_ParamTupleQueue);
BENCHMARK(BM_MidiQueue);
BENCHMARK(BM_SysExQueue);
BENCHMARK(BM_ParamDouble);
BENCHMARK(BM_ParamEnum);

BENCHMARK_MAIN();
