#pragma once

// The --report text and its JSON form.

#include "Analysis.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace krender
{

struct ReportData
{
  std::string pluginTitle;
  std::string pluginPath;
  std::vector<std::pair<std::string, std::string>> settings; // parameter name, text at the start

  std::string inputPath;
  std::string inputFormat;
  int sampleRate = 0;
  int inputChannels = 0;
  std::string sidechainPath; // empty without
  std::string outputPath;
  std::string outputFormat;
  int outputChannels = 0;

  std::string portConfiguration;
  bool offline = true;
  bool use64 = false;
  uint32_t blockFrames = 0;
  uint32_t latency = 0;
  bool compensated = false;

  StreamLevels input;
  StreamLevels output;
  GainReduction gainReduction;

  double wallSeconds = 0;
  double processSeconds = 0;
  uint64_t framesProcessed = 0;
};

std::string FormatReportText(const ReportData& report);
std::string FormatReportJson(const ReportData& report);

// "wall 1.23 s; process 210 ns/frame (52 % of the wall time); total 400 ns/frame"
std::string FormatTiming(const ReportData& report);

} // namespace krender
