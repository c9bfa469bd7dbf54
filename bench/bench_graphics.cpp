// Graphics core on a headless context: the per-frame dirty-region work (IsDirty plus
// Optimize for an editor of 20 controls with 3 dirty) and the full routing of one mouse
// drag event to a captured knob, through its value change, the delegate and the peer
// update. Times are per frame or per event, in microseconds.

#include <benchmark/benchmark.h>

#include "IControls.h"
#include "IGraphicsEditorDelegate.h"
#include "RecordingGraphics.h"

namespace
{

using namespace iplug::igraphics;
using kestrel::test::RecordingGraphics;

class Delegate : public IGEditorDelegate
{
public:
  Delegate() : IGEditorDelegate(10)
  {
    for (int i = 0; i < NParams(); ++i)
      GetParam(i)->InitDouble("p", 0., 0., 1., 0.001);
  }
};

class Box : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics&) override {}
};

class Knob : public IKnobControlBase
{
public:
  using IKnobControlBase::IKnobControlBase;
  void Draw(IGraphics&) override {}
};

/** A layout like the editor's: background, knob layers, buttons, meters, corner. */
void Layout(IGraphics& g)
{
  g.AttachControl(new Box(IRECT(0, 0, 650, 250)));
  for (int k = 0; k < 3; ++k)
    for (int layer = 0; layer < 2; ++layer)
      g.AttachControl(new Knob(IRECT::MakeXYWH(40.f + 110.f * k, 90.f, 80, 80), k));
  for (int b = 0; b < 6; ++b)
    g.AttachControl(new Box(IRECT::MakeXYWH(380.f + 40.f * (b % 3), 60.f + 60.f * (b / 3), 36, 36), 3 + b));
  g.AttachControl(new Box(IRECT::MakeXYWH(40, 20, 150, 60)));  // meters
  g.AttachControl(new Box(IRECT::MakeXYWH(200, 20, 150, 60)));
  g.AttachControl(new Box(IRECT::MakeXYWH(561, 71, 30, 30), 9)); // meter switch
  g.AttachControl(new Box(IRECT::MakeXYWH(560, 220, 80, 20)));  // version label
  g.AttachControl(new Box(IRECT::MakeXYWH(500, 150, 40, 40)));  // glow
  g.AttachControl(new Box(IRECT::MakeXYWH(500, 100, 40, 40)));
  g.AttachControl(new Box(IRECT(558, 158, 649, 249)));           // corner control
}

void BM_DirtyRegions(benchmark::State& state)
{
  Delegate dlg;
  RecordingGraphics g(dlg, 650, 250);
  Layout(g);
  if (g.NControls() != 20)
    state.SkipWithError("layout must have 20 controls");
  g.SetAllControlsClean();

  IRECTList rects;
  for (auto _ : state)
  {
    // Two overlapping knob layers and a meter went dirty since the last frame.
    g.GetControl(1)->SetDirty(false);
    g.GetControl(2)->SetDirty(false);
    g.GetControl(13)->SetDirty(false);
    rects.Clear();
    benchmark::DoNotOptimize(g.IsDirty(rects));
    rects.PixelAlign(g.GetBackingPixelScale());
    rects.Optimize();
    benchmark::DoNotOptimize(rects.Size());
    g.SetAllControlsClean();
  }
}
BENCHMARK(BM_DirtyRegions)->Unit(benchmark::kMicrosecond);

void BM_MouseDragRouting(benchmark::State& state)
{
  Delegate dlg;
  RecordingGraphics g(dlg, 650, 250);
  Layout(g);
  g.OnMouseDown({IMouseInfo{80.f, 130.f, 0.f, 0.f, IMouseMod(true)}});

  // Up and down by a pixel, so the value keeps changing without reaching a limit.
  const std::vector<IMouseInfo> up{IMouseInfo{80.f, 129.f, 0.f, -1.f, IMouseMod(true)}};
  const std::vector<IMouseInfo> down{IMouseInfo{80.f, 130.f, 0.f, 1.f, IMouseMod(true)}};
  bool goingUp = true;
  for (auto _ : state)
  {
    g.OnMouseDrag(goingUp ? up : down);
    goingUp = !goingUp;
  }
  benchmark::DoNotOptimize(g.GetControl(2)->GetValue());
}
BENCHMARK(BM_MouseDragRouting)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
