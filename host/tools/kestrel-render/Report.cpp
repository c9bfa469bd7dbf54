/*
 * Builds the report from a filled ReportData in two forms, a readable text block and a JSON object
 * with the same facts. Both share the helpers for seconds, decibels and per-frame timing. Missing
 * values show as n/a or -inf in the text and as null in the JSON.
 */
#include "Report.h"

#include "Text.h"

#include <cmath>
#include <sstream>

namespace krender
{

namespace
{

// A rate of zero or less yields 0 rather than dividing by it.
double Seconds(uint64_t frames, int rate)
{
  return rate > 0 ? static_cast<double>(frames) / rate : 0.0;
}

// Pads to width but never truncates, so a longer value pushes later columns to the right.
std::string PadRight(std::string text, size_t width)
{
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(std::string text, size_t width)
{
  if (text.size() < width)
    text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Loudness(const StreamLevels& levels)
{
  // Without a loudness value the text shows n/a.
  return levels.loudness ? FormatNumber(*levels.loudness, 1) : "n/a";
}

double NsPerFrame(double seconds, uint64_t frames)
{
  // Example: 0.5 s over 1,000,000 frames gives 500 ns per frame; no frames gives 0.
  return frames > 0 ? seconds * 1e9 / static_cast<double>(frames) : 0.0;
}

// A JSON number, or null for a missing or infinite value.
std::string JsonNumber(std::optional<double> value, int decimals)
{
  // Infinite and NaN values also become null, since JSON has no literal for them.
  if (!value || !std::isfinite(*value))
    return "null";
  return FormatNumber(*value, decimals);
}

std::string JsonDb(double amplitude)
{
  // A zero or negative amplitude becomes null rather than a decibel value.
  return JsonNumber(amplitude > 0 ? std::optional<double>(ToDb(amplitude)) : std::nullopt, 2);
}

} // namespace

std::string FormatTiming(const ReportData& r)
{
  // This is the share of the wall time spent inside process, and 0 when no wall time was measured.
  const double share = r.wallSeconds > 0 ? 100.0 * r.processSeconds / r.wallSeconds : 0.0;
  // The process figure divides by framesProcessed and the total divides by input frames, so each
  // figure uses its own frame count.
  return "wall " + FormatNumber(r.wallSeconds, 3) + " s; process " +
         FormatNumber(NsPerFrame(r.processSeconds, r.framesProcessed), 1) + " ns/frame (" + FormatNumber(share, 1) +
         " % of the wall time); total " + FormatNumber(NsPerFrame(r.wallSeconds, r.input.frames), 1) + " ns/frame";
}

std::string FormatReportText(const ReportData& r)
{
  std::ostringstream out;
  out << r.pluginTitle << "\n";
  out << "  module    " << r.pluginPath << "\n";
  // The settings line is left out when no settings were recorded.
  if (!r.settings.empty())
  {
    std::vector<std::string> parts;
    for (const auto& [name, text] : r.settings)
      parts.push_back(name + " " + text);
    out << "  settings  " << Join(parts, ", ") << "\n";
  }
  out << "Input       " << r.inputPath << "  " << r.inputFormat << ", " << r.sampleRate << " Hz, " << r.inputChannels
      << " ch, " << FormatNumber(Seconds(r.input.frames, r.sampleRate), 3) << " s\n";
  if (!r.sidechainPath.empty())
    out << "Side-chain  " << r.sidechainPath << "\n";
  out << "Output      " << r.outputPath << "  " << r.outputFormat << ", " << r.outputChannels << " ch, "
      << FormatNumber(Seconds(r.output.frames, r.sampleRate), 3) << " s\n";
  out << "Render      " << (r.offline ? "offline" : "real-time") << ", " << (r.use64 ? 64 : 32) << "-bit buffers, "
      << "blocks of " << r.blockFrames;
  if (!r.portConfiguration.empty())
    out << ", ports " << r.portConfiguration;
  out << "\n";
  out << "Latency     " << r.latency << " samples (" << FormatNumber(1000.0 * Seconds(r.latency, r.sampleRate), 2)
      << " ms), " << (r.compensated ? "compensated" : "not compensated") << "\n\n";

  // Labels are left-aligned in 18 characters, input values are right-aligned in 8 and output
  // values in 10.
  out << PadRight("", 18) << PadLeft("input", 8) << PadLeft("output", 10) << "\n";
  out << PadRight("Peak (dBFS)", 18) << PadLeft(FormatDb(r.input.peak), 8) << PadLeft(FormatDb(r.output.peak), 10)
      << "\n";
  out << PadRight("RMS (dBFS)", 18) << PadLeft(FormatDb(r.input.rms), 8) << PadLeft(FormatDb(r.output.rms), 10) << "\n";
  out << PadRight("Loudness (LUFS)", 18) << PadLeft(Loudness(r.input), 8) << PadLeft(Loudness(r.output), 10) << "\n\n";

  const GainReduction& gr = r.gainReduction;
  out << "Gain reduction (dB)  ";
  // When windows is positive, min, mean and max are read without checks, so they must be set.
  if (gr.windows > 0)
    out << "min " << FormatNumber(*gr.min, 1) << "  mean " << FormatNumber(*gr.mean, 1) << "  max "
        << FormatNumber(*gr.max, 1) << "  over " << gr.windows << " windows\n";
  else
    out << "n/a (the input never rises above " << FormatNumber(kGainReductionFloorDb, 0) << " dBFS)\n";
  out << "  measured by kestrel-render, not read from the plug-in: input RMS minus latency-aligned\n"
      << "  output RMS per 10 ms window above " << FormatNumber(kGainReductionFloorDb, 0)
      << " dBFS; it includes make-up and output gain\n\n";

  out << "Timing      " << FormatTiming(r) << "\n";
  return out.str();
}

std::string FormatReportJson(const ReportData& r)
{
  // Formats one stream's levels as a JSON object. Seconds use the shared sample rate, and peak and
  // RMS go through JsonDb so silence prints null.
  const auto levels = [](const StreamLevels& l, int rate) {
    return "{\"frames\": " + std::to_string(l.frames) + ", \"seconds\": " + FormatNumber(Seconds(l.frames, rate), 6) +
           ", \"peak_dbfs\": " + JsonDb(l.peak) + ", \"rms_dbfs\": " + JsonDb(l.rms) +
           ", \"loudness_lufs\": " + JsonNumber(l.loudness, 2) + "}";
  };
  const GainReduction& gr = r.gainReduction;

  std::ostringstream out;
  out << "{\n";
  out << "  \"plugin\": {\"title\": " << JsonString(r.pluginTitle) << ", \"path\": " << JsonString(r.pluginPath)
      << ", \"settings\": {";
  // Settings keep their order as JSON keys; the separator is written before every entry except the
  // first.
  for (size_t i = 0; i < r.settings.size(); ++i)
    out << (i ? ", " : "") << JsonString(r.settings[i].first) << ": " << JsonString(r.settings[i].second);
  out << "}},\n";
  out << "  \"input\": {\"path\": " << JsonString(r.inputPath) << ", \"format\": " << JsonString(r.inputFormat)
      << ", \"sample_rate\": " << r.sampleRate << ", \"channels\": " << r.inputChannels
      << ", \"levels\": " << levels(r.input, r.sampleRate) << "},\n";
  // An empty side-chain path gives JSON null rather than an empty string.
  out << "  \"sidechain\": " << (r.sidechainPath.empty() ? "null" : JsonString(r.sidechainPath)) << ",\n";
  out << "  \"output\": {\"path\": " << JsonString(r.outputPath) << ", \"format\": " << JsonString(r.outputFormat)
      << ", \"channels\": " << r.outputChannels << ", \"levels\": " << levels(r.output, r.sampleRate) << "},\n";
  // The JSON mode spells realtime without the hyphen used in the text form.
  out << "  \"render\": {\"mode\": " << (r.offline ? "\"offline\"" : "\"realtime\"")
      << ", \"buffer_bits\": " << (r.use64 ? 64 : 32) << ", \"block\": " << r.blockFrames
      << ", \"ports\": " << JsonString(r.portConfiguration) << "},\n";
  // Latency in milliseconds has three decimals here and two in the text.
  out << "  \"latency\": {\"samples\": " << r.latency
      << ", \"ms\": " << FormatNumber(1000.0 * Seconds(r.latency, r.sampleRate), 3)
      << ", \"compensated\": " << (r.compensated ? "true" : "false") << "},\n";
  // Missing statistics become null through JsonNumber, and the window length is written as the
  // constant 10.
  out << "  \"gain_reduction_db\": {\"min\": " << JsonNumber(gr.min, 2) << ", \"mean\": " << JsonNumber(gr.mean, 2)
      << ", \"max\": " << JsonNumber(gr.max, 2) << ", \"windows\": " << gr.windows
      << ", \"window_ms\": 10, \"floor_dbfs\": " << FormatNumber(kGainReductionFloorDb, 0)
      << ", \"source\": \"host-side: input RMS minus latency-aligned output RMS\"},\n";
  out << "  \"timing\": {\"wall_s\": " << FormatNumber(r.wallSeconds, 4)
      << ", \"process_s\": " << FormatNumber(r.processSeconds, 4)
      << ", \"process_ns_per_frame\": " << FormatNumber(NsPerFrame(r.processSeconds, r.framesProcessed), 2)
      << ", \"total_ns_per_frame\": " << FormatNumber(NsPerFrame(r.wallSeconds, r.input.frames), 2) << "}\n";
  out << "}\n";
  return out.str();
}

} // namespace krender
