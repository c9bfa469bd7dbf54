// The Cairo backend drawing Kestrel's panel headless: a full redraw of the 650 × 250
// editor with 18 picture controls at 1x, 1.5x and 2x (goal ≤ 2 ms at 1x, ≤ 6 ms at 2x), a
// frame in which only the two meters change (goal ≤ 0.3 ms at 1x), the memory the
// bitmap cache holds for the panel at each scale (counter "cache_MB"), and loading the
// skin into an empty cache. Draw scales are given in percent.
//
// The pictures are the embedded skin; without it, generated pictures of the same sizes.
// The controls are a minimal picture control local to this benchmark.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EmbeddedResources.h"
#include "IGraphicsEditorDelegate.h"
#include "IGraphicsHeadless.h"
#include "SkinGeometry.h"

namespace
{

using namespace iplug::igraphics;
namespace skin = kestrel::skin;

/** Draws a frame of a picture chosen by its value, or frame 1 turned by its value. */
class Picture : public IControl
{
public:
  Picture(const IRECT& bounds, const char* name, int frames, bool rotating = false)
  : IControl(bounds), mName(name), mFrames(frames), mRotating(rotating)
  {
  }
  void OnRescale() override
  {
    mBitmap = GetUI()->LoadBitmap(mName.c_str(), mFrames);
  }
  void Draw(IGraphics& g) override
  {
    const IRECT& r = GetRECT();
    if (mRotating)
      g.DrawRotatedBitmap(mBitmap, r.MW(), r.MH(), skin::knobAngleDeg(GetValue()));
    else
      g.DrawBitmap(mBitmap, r, 1 + static_cast<int>((mFrames - 1) * GetValue() + 0.5));
  }
  const IBitmap& Bitmap() const { return mBitmap; }

private:
  std::string mName;
  int mFrames;
  bool mRotating;
  IBitmap mBitmap;
};

/** Same-sized stand-ins for the skin when it is not compiled in. */
void RegisterStandInSkin()
{
  if (FindEmbeddedResource("KS_back3.png"))
    return;
  static std::vector<std::unique_ptr<std::vector<uint8_t>>> kept;
  for (const skin::Picture& p : skin::kPictures)
    for (const int s : skin::kScales)
    {
      const int w = p.w;
      const int h = p.h * p.frames; // frames stacked vertically
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * s, h * s);
      cairo_t* cr = cairo_create(surface);
      cairo_scale(cr, s, s);
      cairo_set_source_rgba(cr, 0.4, 0.5, 0.6, 0.9);
      cairo_arc(cr, w / 2.0, h / 2.0, std::min(w, h) / 2.0, 0, 6.283);
      cairo_fill(cr);
      cairo_destroy(cr);
      auto bytes = std::make_unique<std::vector<uint8_t>>();
      cairo_surface_write_to_png_stream(
        surface,
        [](void* c, const unsigned char* d, unsigned int n) {
          static_cast<std::vector<uint8_t>*>(c)->insert(static_cast<std::vector<uint8_t>*>(c)->end(), d, d + n);
          return CAIRO_STATUS_SUCCESS;
        },
        bytes.get());
      cairo_surface_destroy(surface);
      char name[64];
      std::snprintf(name, sizeof(name), s == 1 ? "%s.png" : "%s@%dx.png", p.name, s);
      RegisterEmbeddedResource(name, bytes->data(), bytes->size());
      kept.push_back(std::move(bytes));
    }
}

IRECT ToIRECT(const skin::Rect& r)
{
  return IRECT::MakeXYWH(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                         static_cast<float>(r.h));
}

/** The panel: background, 3 knobs (mask and rotating top), 5 buttons, two more buttons
 *  in free places, the lamp, the switch and the two meters: 18 picture controls. */
struct Panel
{
  IGEditorDelegate delegate{0};
  IGraphicsHeadless graphics;
  std::vector<Picture*> controls;
  Picture* meters[2] = {};

  explicit Panel(float scale) : graphics(delegate, skin::kPanelW, skin::kPanelH, 60, scale)
  {
    RegisterStandInSkin();
    Add(new Picture(graphics.GetBounds(), "KS_back3.png", 1));
    for (const skin::Rect& k : skin::kKnobs)
    {
      Add(new Picture(ToIRECT(k), "knob_mask.png", 1));
      Add(new Picture(ToIRECT(k), "knob_top_WT.png", 1, true))->SetValue(0.3);
    }
    const char* buttons[] = {"Button_1.png", "Button_2.png", "Button_3.png", "Button_4.png", "Button_5.png"};
    for (int i = 0; i < 5; ++i)
      Add(new Picture(ToIRECT(skin::kButtons[i]), buttons[i], 2));
    Add(new Picture(ToIRECT({257, 190, skin::kButtonW, skin::kButtonH}), "Button_1.png", 2))->SetValue(1.);
    Add(new Picture(ToIRECT({465, 190, skin::kButtonW, skin::kButtonH}), "Button_5.png", 2));
    Add(new Picture(ToIRECT(skin::kLamp), "Glow.png", 2))->SetValue(1.);
    Add(new Picture(ToIRECT(skin::kSwitch), "Switch_Full.png", 2));
    for (int i = 0; i < 2; ++i)
      meters[i] = Add(new Picture(ToIRECT(skin::kMeters[i]), "VU_stack.png", skin::kMeterFrames));
    graphics.Tick();
  }

  Picture* Add(Picture* p)
  {
    graphics.AttachControl(p);
    controls.push_back(p);
    return p;
  }

  /** Bytes of the distinct pictures the panel's controls hold (ARGB32). */
  double CacheBytes() const
  {
    std::set<const APIBitmap*> seen;
    double bytes = 0;
    for (const Picture* p : controls)
      if (const APIBitmap* b = p->Bitmap().GetAPIBitmap(); b && seen.insert(b).second)
        bytes += 4.0 * b->GetWidth() * b->GetHeight();
    return bytes;
  }
};

void BM_FullRedraw(benchmark::State& state)
{
  Panel panel(static_cast<float>(state.range(0)) / 100.f);
  for (auto _ : state)
  {
    panel.graphics.SetAllControlsDirty();
    panel.graphics.Tick();
  }
  state.counters["controls"] = static_cast<double>(panel.controls.size());
  state.counters["cache_MB"] = panel.CacheBytes() / (1024.0 * 1024.0);
}
BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(125)->Arg(150)->Arg(200)->Arg(300)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_MetersOnly(benchmark::State& state)
{
  Panel panel(static_cast<float>(state.range(0)) / 100.f);
  int step = 0;
  for (auto _ : state)
  {
    step = (step + 7) % 88;
    panel.meters[0]->SetValue(step / 87.0);
    panel.meters[1]->SetValue((87 - step) / 87.0);
    panel.meters[0]->SetDirty(false);
    panel.meters[1]->SetDirty(false);
    panel.graphics.Tick();
  }
}
BENCHMARK(BM_MetersOnly)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

/** Loading the whole skin at one scale into an empty cache (decode, rescale). */
void BM_LoadSkin(benchmark::State& state)
{
  for (auto _ : state)
  {
    Panel panel(static_cast<float>(state.range(0)) / 100.f);
    benchmark::DoNotOptimize(panel.controls.size());
  }
}
BENCHMARK(BM_LoadSkin)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
