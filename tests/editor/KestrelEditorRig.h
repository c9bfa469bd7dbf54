/*
 * Builds a Kestrel plug-in whose editor draws on SkinGraphics, a recording context that knows only
 * the sizes of the skin's pictures. The rig installs SkinGraphics::Make as the graphics factory,
 * so opening the window creates the context and logs the scale it was made at in madeAtScales,
 * which each rig clears when constructed. Open must run before G, C, Meter or Knob, because they
 * read the plug-in's current UI. ClassOf names a control by the first editor class it casts to.
 */
#pragma once
// A Kestrel instance whose editor opens on a recording context that knows the skin's
// pictures (their sizes only), in a fresh home folder so that the display-scale
// preference starts empty.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "EditorFixtures.h"
#include "IBKnobRotaterControlExt.h"
#include "IBitmapMeterControl.h"
#include "IRasterScaleCornerDragControl.h"
#include "ITextControl.h"
#include "Kestrel.h"
#include "KestrelLayout.h"
#include "MinimalHost.h"
#include "ScopedPrefsHome.h"

namespace kestrel::test
{

/** The skin's pictures: sizes of one frame at 1x, frame counts. */
class SkinGraphics : public AngleGraphics
{
public:
  SkinGraphics(IGEditorDelegate& dlg, int w, int h, float scale) : AngleGraphics(dlg, w, h, scale)
  {
    auto add = [this](const std::string& name, int w1, int h1, int frames) {
      // Stores the frames stacked vertically, so a 2-frame 44x26 button is registered as 44x52.
      resources[name] = {w1, h1 * frames};
    };
    add("KS_back3.png", 650, 250, 1);
    add("knob_mask.png", 56, 56, 1);
    add("knob_top_WT.png", 56, 56, 1);
    add("Switch_Full.png", 42, 28, 2);
    for (int i = 1; i <= 5; ++i)
      add("Button_" + std::to_string(i) + ".png", 44, 26, 2);
    add("VU_stack.png", 180, 66, 88);
    add("Glow.png", 145, 28, 2);
  }

  // Static, so it outlives any one rig; the rig's constructor clears it.
  static inline std::vector<float> madeAtScales;

  static IGraphics* Make(IGEditorDelegate& dlg, int w, int h, int, float scale)
  {
    madeAtScales.push_back(scale);
    return new SkinGraphics(dlg, w, h, scale);
  }
};

struct KestrelEditorRig
{
  // Declared before plug, so HOME is redirected before the plug-in is constructed and restored
  // only after the plug-in is destroyed.
  ScopedPrefsHome home;
  std::unique_ptr<fenmoor::Kestrel> plug =
    std::make_unique<fenmoor::Kestrel>(iplug::InstanceInfo{&kKestrelTestDescriptor, MinimalHost(), false});

  KestrelEditorRig()
  {
    SkinGraphics::madeAtScales.clear();
    plug->SetGraphicsFactory(&SkinGraphics::Make);
  }
  ~KestrelEditorRig() { plug->CloseWindow(); }

  SkinGraphics* Open()
  {
    plug->OpenWindow(nullptr);
    return G();
  }
  // Null when no window is open; the static_cast relies on the factory having made a SkinGraphics.
  SkinGraphics* G() const { return static_cast<SkinGraphics*>(plug->GetUI()); }
  IControl* C(int idx) const { return G()->GetControl(idx); }

  fenmoor::IBitmapMeterControl<1>* Meter(int tag) const
  {
    // Null if the tagged control is not a one-channel meter.
    return dynamic_cast<fenmoor::IBitmapMeterControl<1>*>(G()->GetControlWithTag(tag));
  }
  fenmoor::IBKnobRotaterControlExt* Knob(int idx) const
  {
    return dynamic_cast<fenmoor::IBKnobRotaterControlExt*>(C(idx));
  }
};

/** The most derived editor class of a control, by name. */
inline std::string ClassOf(IControl* c)
{
  using namespace fenmoor;
  // The checks run in order and the first match wins, so a class must be tested before any class
  // it derives from.
  if (dynamic_cast<IBitmapMeterControl<1>*>(c))
    return "IBitmapMeterControl<1>";
  if (dynamic_cast<IBKnobRotaterControlExt*>(c))
    return "IBKnobRotaterControlExt";
  if (dynamic_cast<IRasterScaleCornerDragControl*>(c))
    return "IRasterScaleCornerDragControl";
  if (dynamic_cast<ITextControl*>(c))
    return "ITextControl";
  if (dynamic_cast<IBSwitchControl*>(c))
    return "IBSwitchControl";
  if (dynamic_cast<IBitmapControl*>(c))
    return "IBitmapControl";
  // Fallback: the implementation-defined type name.
  return typeid(*c).name();
}

} // namespace kestrel::test
