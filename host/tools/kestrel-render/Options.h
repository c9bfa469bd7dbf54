#pragma once

// The command line of kestrel-render: what it accepts and the record it fills.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krender
{

// NAME=VALUE as typed; both are resolved against the plug-in later.
struct ParamSetting
{
  std::string name;
  std::string value;
};

struct AutomationPoint
{
  double seconds;
  std::string value;
};

// NAME=TIME:VALUE,TIME:VALUE,...
struct Automation
{
  std::string name;
  std::vector<AutomationPoint> points;
};

// Sample type of the buffers handed to process.
enum class BufferFormat
{
  PluginPreference, // 64-bit when the main ports prefer it, else 32-bit
  Float32,
  Float64,
};

struct Options
{
  std::string input;
  std::string output;

  std::optional<std::string> pluginPath;
  std::optional<std::string> pluginId;
  bool realtime = false;

  std::vector<ParamSetting> settings;
  std::vector<Automation> automations;
  std::optional<std::string> sidechain;
  std::optional<std::string> preset;
  std::optional<std::string> stateIn;
  std::optional<std::string> stateOut;

  uint32_t block = 256;
  BufferFormat buffers = BufferFormat::PluginPreference;
  bool compensateLatency = false;

  std::optional<std::string> format; // output container, e.g. "flac"
  std::optional<std::string> bits;   // output sample encoding, e.g. "24" or "32f"

  bool list = false;
  bool report = false;
  bool json = false;
  std::optional<std::string> plot;
  bool timing = false;
  bool quiet = false;

  std::optional<std::string> generateDemo;
  double demoSeconds = 8.0;

  bool help = false;
  bool version = false;

  // The render needs both files; --list, --state-out and --generate-demo work without.
  bool renders() const { return !input.empty(); }
};

// Throws Error(ExitCode::Usage) with a one-line message on a malformed command line.
Options ParseOptions(int argc, char** argv);

std::string HelpText();
std::string VersionText();

} // namespace krender
