#pragma once
// Kestrel's editor: a 650 × 250 picture panel with three rotating knobs, six buttons,
// two needle meters, the meter-mode switch, the version label and the resize corner.

#include <vector>

#include "IBitmapMeterControl.h"
#include "IGraphics.h"

namespace fenmoor
{

/** The editor's size in editor units and its frame rate. */
inline constexpr int kEditorWidth = 650;
inline constexpr int kEditorHeight = 250;
inline constexpr int kEditorFPS = 60;

/** Control tags of the meters (the engine addresses its level messages to them). */
inline constexpr int kInputMeterCtrlTag = 1;
inline constexpr int kOutputMeterCtrlTag = 2;
/** The control group of the meter-mode switch. */
inline constexpr const char* kMeterGroup = "Meter";

/** The meters' maps: levels from −50 to +10 dB, and gain reduction from −15 to 0 dB. */
std::vector<MeterMapPoint> LevelMeterMap();
std::vector<MeterMapPoint> GainReductionMeterMap();
/** The map the second meter shows for a value of the Meter parameter (1 = "Gain Red."). */
std::vector<MeterMapPoint> SecondMeterMap(int meterMode);

/**
 * Loads the editor's font and pictures into pGraphics and attaches its controls, in
 * drawing order. The second meter starts with the map of the Meter parameter's current
 * value; version is the plug-in's version string, shown in the top row.
 */
void LayoutKestrelEditor(iplug::igraphics::IGraphics* pGraphics, const char* version);

/** Gives the second meter the map for the Meter parameter's value; false without one. */
bool ApplySecondMeterMap(iplug::igraphics::IGraphics& g, int meterMode);

} // namespace fenmoor
