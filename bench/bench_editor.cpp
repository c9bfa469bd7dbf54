// Kestrel's editor on the headless Cairo context with the embedded skin: opening it
// (graphics-creation, layout, the scale preference, the first full draw) at 100 % and
// 200 %, with the picture cache cold (no other editor open: every picture is decoded) and
// warm (another editor keeps the pictures); one meter frame (two level messages and the
// redraw they cause); one knob drag step with its redraw; and the heap the open editor
// holds, including its drawing surface.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <memory>

#include "IGraphicsHeadless.h"
#include "IPlugBufferSender.h"
#include "Kestrel.h"
#include "MinimalHost.h"
#include "ScopedPrefsHome.h"

namespace
{

using namespace iplug::igraphics;
using kestrel::test::kKestrelTestDescriptor;
using kestrel::test::MinimalHost;
using kestrel::test::ScopedPrefsHome;
using MeterData = iplug::ISenderData<1, std::array<float, 128>>;

std::unique_ptr<fenmoor::Kestrel> MakePlug()
{
  return std::make_unique<fenmoor::Kestrel>(iplug::InstanceInfo{&kKestrelTestDescriptor, MinimalHost(), false});
}

void StoreScale(ScopedPrefsHome& home, double scale)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%.4f\n", scale);
  home.Write(text);
}

IGraphicsHeadless* Open(fenmoor::Kestrel& plug)
{
  plug.OpenWindow(nullptr);
  auto* g = static_cast<IGraphicsHeadless*>(plug.GetUI());
  g->Tick();
  return g;
}

size_t HeapInUse()
{
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

void BM_OpenEditor(benchmark::State& state)
{
  ScopedPrefsHome home;
  StoreScale(home, static_cast<double>(state.range(0)) / 100.0);
  const bool warm = state.range(1) != 0;

  // A second editor that stays open keeps the pictures in the process-wide cache.
  auto keeper = MakePlug();
  if (warm)
    Open(*keeper);

  auto plug = MakePlug();
  for (auto _ : state)
  {
    IGraphicsHeadless* g = Open(*plug);
    benchmark::DoNotOptimize(g);
    state.PauseTiming();
    plug->CloseWindow();
    state.ResumeTiming();
  }
  keeper->CloseWindow();
}
BENCHMARK(BM_OpenEditor)
  ->ArgsProduct({{100, 200}, {0, 1}})
  ->ArgNames({"scale%", "warm"})
  ->Unit(benchmark::kMillisecond);

void BM_MeterFrame(benchmark::State& state)
{
  ScopedPrefsHome home;
  StoreScale(home, static_cast<double>(state.range(0)) / 100.0);
  auto plug = MakePlug();
  IGraphicsHeadless* g = Open(*plug);
  float level = 0.5f;
  for (auto _ : state)
  {
    // The needles move every frame: a level that keeps rising until it wraps round.
    level = level > 0.99f ? 0.05f : level * 1.02f;
    MeterData in(1, 1, 0);
    MeterData out(2, 1, 0);
    in.vals[0][0] = level;
    out.vals[0][0] = level * 0.8f;
    plug->SendControlMsgFromDelegate(1, 0, static_cast<int>(sizeof(in)), &in);
    plug->SendControlMsgFromDelegate(2, 0, static_cast<int>(sizeof(out)), &out);
    benchmark::DoNotOptimize(g->Tick());
  }
  plug->CloseWindow();
}
BENCHMARK(BM_MeterFrame)->Arg(100)->Arg(200)->ArgName("scale%")->Unit(benchmark::kMicrosecond);

void BM_KnobDragStep(benchmark::State& state)
{
  ScopedPrefsHome home;
  StoreScale(home, static_cast<double>(state.range(0)) / 100.0);
  auto plug = MakePlug();
  IGraphicsHeadless* g = Open(*plug);
  g->OnMouseDown({IMouseInfo{64, 157, 0, 0, IMouseMod(true)}}); // the Threshold knob
  float dY = 1.f;
  int steps = 0;
  for (auto _ : state)
  {
    // Up and down by a unit, so the value stays inside the range and changes every step.
    if (++steps % 20 == 0)
      dY = -dY;
    g->OnMouseDrag({IMouseInfo{64, 157, 0, dY, IMouseMod(true)}});
    benchmark::DoNotOptimize(g->Tick());
  }
  g->OnMouseUp({IMouseInfo{64, 157, 0, 0, IMouseMod(true)}});
  plug->CloseWindow();
}
BENCHMARK(BM_KnobDragStep)->Arg(100)->Arg(200)->ArgName("scale%")->Unit(benchmark::kMicrosecond);

void BM_EditorMemory(benchmark::State& state)
{
  ScopedPrefsHome home;
  StoreScale(home, static_cast<double>(state.range(0)) / 100.0);
  auto plug = MakePlug();
  double held = 0.0;
  for (auto _ : state)
  {
    const size_t before = HeapInUse();
    Open(*plug);
    held = static_cast<double>(HeapInUse()) - static_cast<double>(before);
    state.PauseTiming();
    plug->CloseWindow();
    state.ResumeTiming();
  }
  state.counters["heap_MiB"] = held / (1024.0 * 1024.0);
}
BENCHMARK(BM_EditorMemory)->Arg(100)->Arg(200)->ArgName("scale%")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
