#pragma once

// The --plot picture: input and output level over time above the gain reduction,
// drawn with Cairo into a PNG file.

#include "Analysis.h"

#include <string>

namespace krender
{

struct PlotData
{
  std::string title;    // e.g. "Kestrel: demo-in.wav -> demo-out.wav"
  std::string subtitle; // settings
  int sampleRate = 0;
  uint32_t windowFrames = 0;
  const StreamLevels* input = nullptr;
  const StreamLevels* output = nullptr; // windows aligned with the input's
  const GainReduction* gainReduction = nullptr;
};

// Writes the PNG through a temporary file. Throws Error(Failure).
void DrawPlot(const std::string& path, const PlotData& data);

} // namespace krender
