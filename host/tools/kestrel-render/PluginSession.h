#pragma once

// One plug-in instance inside the tool's host: loaded from its module through
// clap_entry, with the host-side lookups the command line needs (parameters by name,
// values read by the plug-in itself, presets, state, port configurations) and its
// activation.

#include "khost/khost.h"

#include <clap/clap.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krender
{

// Channel counts of the ports of the configuration used for rendering.
struct PortLayout
{
  std::string name;              // configuration name, or "" without configurations
  std::vector<uint32_t> inputs;  // port 0 is the main input
  std::vector<uint32_t> outputs; // port 0 is the main output
  bool sidechain = false;        // input port 1 carries the side-chain
};

struct PresetEntry
{
  std::string name;
  std::string loadKey;
};

// The plug-in path when --plugin is not given: $KESTREL_CLAP_PATH, the module beside the
// tool (a build tree), the one in ../lib/clap from the tool (an installed tree),
// ~/.clap/Kestrel.clap, /usr/lib/clap/Kestrel.clap. Throws Error(PluginLoad).
std::string DefaultPluginPath();

class PluginSession
{
public:
  // Loads, creates and initialises. Throws Error(PluginLoad).
  PluginSession(const std::string& path, const std::optional<std::string>& id);
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  khost::Plugin& plugin() { return *plugin_; }
  khost::Host& host() { return host_; }
  const std::string& path() const { return path_; }
  // "Kestrel 4.1.2 (audio.fenmoor.kestrel)"
  std::string title() const;
  std::string name() const;

  // --- parameters ---
  const std::vector<clap_param_info_t>& params() const { return params_; }
  // By name (case-insensitive) or decimal id. Throws Error(Usage) listing the names.
  const clap_param_info_t& findParam(std::string_view nameOrId) const;
  // The value to send for text, as the plug-in reads it. Throws Error(Usage) when the
  // plug-in cannot make sense of it; adds a warning when a number lies outside the range.
  double parseValue(const clap_param_info_t& param, std::string_view text, std::vector<std::string>& warnings) const;
  std::string valueText(const clap_param_info_t& param, double value) const;
  double currentValue(const clap_param_info_t& param) const;
  // Parameter-value events through the parameters' flush (the instance is inactive).
  void setValues(const std::vector<std::pair<clap_id, double>>& values);

  // --- state and presets ---
  void loadState(const std::vector<uint8_t>& bytes, const std::string& source); // Error(Input)
  std::vector<uint8_t> saveState();                                            // Error(Failure)
  std::vector<PresetEntry> presets() const;
  void loadPreset(const std::string& keyOrName); // Error(Usage)

  // --- audio ---
  // Names of every port configuration, in order.
  std::vector<std::string> configurationNames() const;
  // Ports of configuration index (selecting it), or of the current ports without
  // configurations.
  PortLayout portsOf(std::optional<uint32_t> configuration);
  // Selects the configuration with a main input of mainChannels and, when
  // sidechainChannels > 0, a second input port that wide. Throws Error(Refused).
  PortLayout choosePorts(uint32_t mainChannels, uint32_t sidechainChannels);
  bool supports64() const;
  bool prefers64() const;
  // Through the render extension; false only when the plug-in refuses the mode.
  bool setRenderMode(bool offline);
  void activate(double sampleRate, uint32_t maxFrames); // Error(Refused)
  void deactivate();
  bool active() const { return active_; }
  uint32_t latency() const;

  // Messages the plug-in logged since the last call, as "warning: ..." lines.
  std::vector<std::string> takeLogMessages();

private:
  khost::Host host_;
  std::unique_ptr<khost::Module> module_;
  std::unique_ptr<khost::Plugin> plugin_;
  std::string path_;
  std::vector<clap_param_info_t> params_;
  bool active_ = false;
  size_t logsSeen_ = 0;
};

} // namespace krender
