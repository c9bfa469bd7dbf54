/*
 * Builds Kestrel's editor in drawing order: background, paired knob layers, parameter buttons and
 * the oversampling lamp, two tagged meters, the meter-mode switch, the version label and the
 * resize corner. The second meter's map depends on the Meter parameter. It is chosen from the
 * parameter's value at layout time. The switch's action swaps it when the switch is clicked.
 * ApplySecondMeterMap lets code outside the layout swap it too by finding the meter through its
 * control tag.
 */
#include "KestrelLayout.h"

#include <cmath>

#include "IBKnobRotaterControlExt.h"
#include "IBitmapControls.h"
#include "IGraphicsEditorDelegate.h"
#include "IRasterScaleCornerDragControl.h"
#include "ITextControl.h"
#include "KestrelConfig.h"

namespace fenmoor
{

using namespace iplug::igraphics;

namespace
{

constexpr const char* kFontID = "Roboto-Regular";
constexpr const char* kFontFile = "Roboto-Regular.ttf";

// With these values a new peak holds the needle for 50 ms, after which it falls 60 dB every 300
// ms.
constexpr float kMeterReleaseMs = 300.f;
constexpr float kMeterPeakHoldMs = 50.f;

/** The version label's row and its right-hand end. */
constexpr float kVersionTop = 5.f;
constexpr float kVersionBottom = 18.f;
constexpr float kVersionRight = 640.f;

constexpr float kCornerSize = 20.f;

struct KnobPlace
{
  int paramIdx;
  float x, y;
};
// The coordinates are the top-left corners of the knob frames in editor units.
constexpr KnobPlace kKnobs[] = {{kThreshold, 36.f, 129.f}, {kRatio, 145.f, 129.f}, {kGain, 554.f, 129.f}};

struct ButtonPlace
{
  const char* bitmap;
  int paramIdx;
  float x, y;
};
// Each entry pairs a two-frame button picture with the parameter it switches.
constexpr ButtonPlace kButtons[] = {
  {"Button_1.png", kSoftknee, 257.f, 135.f},   {"Button_2.png", kDetInput, 309.f, 135.f},
  {"Button_3.png", kAutoMakeup, 361.f, 135.f}, {"Button_4.png", kDetLevel, 413.f, 135.f},
  {"Button_5.png", kDetSource, 465.f, 135.f},
};

IText VersionLabelText()
{
  IText text(11.f, IColor(255, 60, 50, 40), kFontID, EAlign::Far, EVAlign::Middle);
  text.mTextEntryBGColor = COLOR_WHITE;
  text.mTextEntryFGColor = COLOR_BLACK;
  return text;
}

IText CornerLabelText()
{
  IText text(12.f, COLOR_WHITE, kFontID, EAlign::Center, EVAlign::Middle);
  text.mTextEntryBGColor = COLOR_WHITE;
  text.mTextEntryFGColor = COLOR_BLACK;
  return text;
}

int MeterMode(const IGraphics& g)
{
  // A missing Meter parameter reads as mode 0, so the second meter falls back to the level map.
  const iplug::IParam* pParam = g.GetDelegate()->GetParam(kMeter);
  return pParam ? static_cast<int>(pParam->Value()) : 0;
}

} // namespace

std::vector<MeterMapPoint> LevelMeterMap()
{
  // Two-point maps interpolate linearly: −20 dB gives (−20 + 50) / 60 = 0.5 here, and levels above
  // +10 dB pin the needle at 1.
  return {{-50.0, 0.0}, {10.0, 1.0}};
}

std::vector<MeterMapPoint> GainReductionMeterMap()
{
  // Here −7.5 dB gives position 0.5, and 0 dB or above gives 1.
  return {{-15.0, 0.0}, {0.0, 1.0}};
}

std::vector<MeterMapPoint> SecondMeterMap(int meterMode)
{
  return meterMode == 1 ? GainReductionMeterMap() : LevelMeterMap();
}

bool ApplySecondMeterMap(IGraphics& g, int meterMode)
{
  // dynamic_cast returns null if no control has the tag or if the tagged control is not a
  // one-channel meter, so the call then reports false without touching anything.
  auto* meter = dynamic_cast<IBitmapMeterControl<1>*>(g.GetControlWithTag(kOutputMeterCtrlTag));
  if (!meter)
    return false;
  meter->SetMap(SecondMeterMap(meterMode));
  return true;
}

void LayoutKestrelEditor(IGraphics* pGraphics, const char* version)
{
  if (!pGraphics)
    return;
  IGraphics& g = *pGraphics;

  g.EnableMouseOver(true);
  g.LoadFont(kFontID, kFontFile);

  g.AttachControl(new IBitmapControl(0.f, 0.f, g.LoadBitmap("KS_back3.png", 1)));

  const IBitmap knobMask = g.LoadBitmap("knob_mask.png", 1);
  const IBitmap knobTop = g.LoadBitmap("knob_top_WT.png", 1);
  const IBitmap meterSwitch = g.LoadBitmap("Switch_Full.png", 2);
  // Button bitmaps are loaded in table order so that buttons[i] lines up with kButtons[i] in the
  // attach loop below.
  IBitmap buttons[std::size(kButtons)];
  for (size_t i = 0; i < std::size(kButtons); ++i)
    buttons[i] = g.LoadBitmap(kButtons[i].bitmap, 2);
  // VU_stack holds 88 needle frames; the meter takes one frame's height as its own height.
  const IBitmap vu = g.LoadBitmap("VU_stack.png", 88);
  const IBitmap glow = g.LoadBitmap("Glow.png", 2);

  // Each knob is a shadow layer and a pointer layer turning together; the upper one is
  // the one the user takes hold of, and it shows the value while it is held.
  for (const KnobPlace& k : kKnobs)
  {
    // The shadow layer is attached first so that the pointer layer is drawn over it.
    g.AttachControl(new IBKnobRotaterControlExt(k.x, k.y, knobMask, k.paramIdx, -144.0, 144.0));
    auto* top = new IBKnobRotaterControlExt(k.x, k.y, knobTop, k.paramIdx, -144.0, 144.0);
    top->SetShowsValueLabel(true);
    g.AttachControl(top);
  }

  for (size_t i = 0; i < std::size(kButtons); ++i)
    g.AttachControl(new IBSwitchControl(kButtons[i].x, kButtons[i].y, buttons[i], kButtons[i].paramIdx));
  g.AttachControl(new IBSwitchControl(216.f, 0.f, glow, kOversampling));

  g.AttachControl(new IBitmapMeterControl<1>(28.f, 35.f, vu, LevelMeterMap(), kMeterReleaseMs, kMeterPeakHoldMs,
                                             kNoParameter, 0.f, EBlend::Default),
                  kInputMeterCtrlTag);
  // The two meters differ only in position, tag and map; the engine reaches each one by its tag.
  g.AttachControl(new IBitmapMeterControl<1>(369.f, 35.f, vu, SecondMeterMap(MeterMode(g)), kMeterReleaseMs,
                                             kMeterPeakHoldMs, kNoParameter, 0.f, EBlend::Default),
                  kOutputMeterCtrlTag);

  auto* modeSwitch = new IBSwitchControl(561.f, 71.f, meterSwitch, kMeter);
  // The maps are captured by value when the lambda is made. A switch value above 0.5 selects the
  // gain-reduction map.
  modeSwitch->SetActionFunction([levelMap = LevelMeterMap(), gainMap = GainReductionMeterMap()](IControl* pCaller) {
    IGraphics* pUI = pCaller->GetUI();
    auto* meter = pUI ? dynamic_cast<IBitmapMeterControl<1>*>(pUI->GetControlWithTag(kOutputMeterCtrlTag)) : nullptr;
    if (meter)
      meter->SetMap(pCaller->GetValue() > 0.5 ? gainMap : levelMap);
  });
  g.AttachControl(modeSwitch, iplug::kNoTag, kMeterGroup);

  // The version label ends at the right-hand end of the top row, as wide as its text.
  const IText versionText = VersionLabelText();
  IRECT measured(0.f, kVersionTop, kVersionRight, kVersionBottom);
  // MeasureText gives the text's width, rounded up here so the right-aligned text is not clipped.
  // A width of 27.3 becomes 28 and the label starts at x 612.
  const float width = std::ceil(g.MeasureText(versionText, version, measured));
  g.AttachControl(new ITextControl(IRECT(kVersionRight - width, kVersionTop, kVersionRight, kVersionBottom), version,
                                   versionText, COLOR_TRANSPARENT));

  // The steps run from 100 % to 200 % in quarter steps. The normal colour is black with alpha 10,
  // so the corner is barely visible until the mouse is over it.
  g.AttachControl(new IRasterScaleCornerDragControl(g.GetBounds(), kCornerSize, {1.0f, 1.25f, 1.5f, 1.75f, 2.0f},
                                                    IColor(10, 0, 0, 0), IColor(255, 0, 0, 0), IColor(255, 0, 0, 0),
                                                    CornerLabelText()));
}

} // namespace fenmoor
