#pragma once
// Kestrel's rotating knob: one picture turned from a start angle (value 0) to an end angle
// (value 1), dragged vertically. A knob may show a value label: while the user drags it
// or turns it with the wheel, a small dark tag under the knob shows the parameter's value
// as the host shows it ("-20.0 dB"). The tag disappears on mouse-up, or shortly after the
// wheel stops.

#include <string>

#include "IBitmapControls.h"

namespace fenmoor
{

using iplug::igraphics::IBitmap;
using iplug::igraphics::IBKnobControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;

class IBKnobRotaterControlExt : public IBKnobControl
{
public:
  /** How long the label stays after the last wheel step, in milliseconds. */
  static constexpr double kWheelLabelHoldMs = 800.0;
  /** The label's size and its gap below the knob, in editor units. */
  static constexpr float kLabelWidth = 64.f;
  static constexpr float kLabelHeight = 18.f;
  static constexpr float kLabelGap = 4.f;

  /** A knob of the picture's frame size at (x, y), dragged vertically with gearing 4. */
  IBKnobRotaterControlExt(float x, float y, const IBitmap& bitmap, int paramIdx, double startAngle = -144.0,
                          double endAngle = 144.0);
  ~IBKnobRotaterControlExt() override = default;

  void Draw(IGraphics& g) override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  /** A resize that took the knob out of the user's hand (the host resized the editor
   *  mid-drag) also takes the label away. */
  void OnRescale() override;
  /** The label's timer alone never makes the knob repaint. */
  bool IsDirty() override;
  void OnEndAnimation() override;

  /** The rotation drawn for a value, in degrees clockwise from straight up. */
  double AngleForValue(double value) const { return mStartAngle + (mEndAngle - mStartAngle) * value; }

  /** Turns the value label on for this knob (the layer the user takes hold of). */
  void SetShowsValueLabel(bool shows) { mShowsValueLabel = shows; }
  bool GetShowsValueLabel() const { return mShowsValueLabel; }
  /** True while the label is drawn. */
  bool IsValueLabelVisible() const { return mLabelVisible; }
  /** Where the label is drawn: under the knob, centred on it. */
  IRECT GetValueLabelRECT() const;
  /** The label's text: the parameter's display text for the knob's value and its unit. */
  std::string GetValueLabelText() const;

private:
  void ShowValueLabel();
  void HideValueLabel();
  void DrawValueLabel(IGraphics& g) const;

  double mStartAngle;
  double mEndAngle;
  bool mShowsValueLabel = false;
  bool mLabelVisible = false;
  bool mLabelTimerRunning = false;
  double mLastWheelMs = 0.0;
};

} // namespace fenmoor
