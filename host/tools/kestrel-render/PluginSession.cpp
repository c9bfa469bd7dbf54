/*
 * Wraps one CLAP plug-in for the renderer. DefaultPluginPath finds a module; the constructor
 * configures the host, loads the module, picks a plug-in id from its factory, creates and
 * initialises the plug-in, and caches its parameter infos. The other methods are host-side lookups
 * and actions: parameters by name or id, typed values checked against the plug-in's own display,
 * state, presets, port-configuration choice, 64-bit and render-mode queries, activation, latency
 * and the host log. activate and deactivate keep active_, which the destructor checks before
 * releasing the plug-in and then its module.
 */
#include "PluginSession.h"

#include "Errors.h"
#include "FileUtil.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace krender
{

namespace
{

bool Exists(const std::string& path)
{
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

} // namespace

std::string DefaultPluginPath()
{
  // A non-empty variable wins outright, even if no file exists there; that case surfaces later
  // when loading.
  if (const char* env = std::getenv("KESTREL_CLAP_PATH"); env && *env)
    return env;
  std::vector<std::string> candidates;
  // Found from where the tool itself lies, so no build path is compiled into an installed
  // tool: the module built beside it in a build tree, or the one installed with it in
  // <prefix>/lib/clap.
  std::error_code ec;
  // If the link cannot be read, both tool-relative candidates are skipped. Example: a tool at
  // /opt/k/bin/kestrel-render gives /opt/k/bin/Kestrel.clap, then /opt/k/lib/clap/Kestrel.clap.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && self.has_parent_path())
  {
    const std::filesystem::path dir = self.parent_path();
    candidates.push_back((dir / "Kestrel.clap").string());
    candidates.push_back((dir.parent_path() / "lib" / "clap" / "Kestrel.clap").string());
  }
  if (const char* home = std::getenv("HOME"); home && *home)
    candidates.push_back(std::string(home) + "/.clap/Kestrel.clap");
  candidates.push_back("/usr/lib/clap/Kestrel.clap");
  // The first existing candidate in this order is used; the error lists all of them.
  for (const auto& path : candidates)
    if (Exists(path))
      return path;
  throw Error(ExitCode::PluginLoad,
              "no Kestrel.clap found (looked for " + Join(candidates, ", ") + "); build it or pass --plugin PATH");
}

PluginSession::PluginSession(const std::string& path, const std::optional<std::string>& id) : path_(path)
{
  host_.setName("kestrel-render");
  host_.setVendor("Fenmoor Audio");
  host_.setUrl("");
  host_.setVersion(KESTREL_RENDER_VERSION);
  // An offline renderer has no windows, no event loop for file descriptors and no track.
  host_.disable(khost::HostExtension::Gui);
  host_.disable(khost::HostExtension::PosixFdSupport);
  host_.disable(khost::HostExtension::TrackInfo);

  // A non-empty result from InputProblem stops before any load attempt, so the message names what
  // is wrong with the file itself.
  if (const std::string problem = InputProblem(path); !problem.empty())
    throw Error(ExitCode::PluginLoad, "cannot load plug-in " + path + ": " + problem);
  std::string error;
  module_ = khost::Module::Load(path, &error);
  if (!module_)
    throw Error(ExitCode::PluginLoad, "cannot load plug-in: " + error);

  const clap_plugin_factory_t* factory = module_->pluginFactory();
  if (!factory || !factory->get_plugin_count || !factory->get_plugin_descriptor)
    throw Error(ExitCode::PluginLoad, path + " has no plug-in factory");
  std::vector<std::string> ids;
  // Descriptors without an id are skipped; the remaining ids keep factory order.
  for (uint32_t i = 0; i < factory->get_plugin_count(factory); ++i)
    if (const auto* desc = factory->get_plugin_descriptor(factory, i); desc && desc->id)
      ids.push_back(desc->id);
  if (ids.empty())
    throw Error(ExitCode::PluginLoad, path + " holds no plug-in");
  if (id && std::find(ids.begin(), ids.end(), *id) == ids.end())
    throw Error(ExitCode::PluginLoad, path + " has no plug-in \"" + *id + "\" (it has " + Join(ids, ", ") + ")");

  // Without --id the first id the factory lists is created.
  plugin_ = khost::Plugin::Create(*module_, host_, id ? id->c_str() : ids.front().c_str());
  if (!plugin_)
    throw Error(ExitCode::PluginLoad, path + ": the factory refused to create " + (id ? *id : ids.front()));
  if (!plugin_->init())
    throw Error(ExitCode::PluginLoad, path + ": the plug-in failed to initialise");
  // Read once after init; findParam and the error listings search this copy.
  params_ = plugin_->paramInfos();
}

PluginSession::~PluginSession()
{
  // Deactivation comes first; the instance is released before the module that holds its code.
  if (active_)
    deactivate();
  plugin_.reset();
  module_.reset();
}

std::string PluginSession::name() const
{
  const auto* desc = plugin_->descriptor();
  // Falls back to "plug-in" when the descriptor or its name is missing.
  return desc && desc->name ? desc->name : "plug-in";
}

// Example: name "Comp", version "1.0", id "x.comp", vendor "V" gives "Comp 1.0 (x.comp) by V";
// empty version or vendor text is left out.
std::string PluginSession::title() const
{
  const auto* desc = plugin_->descriptor();
  std::string text = name();
  if (desc && desc->version && *desc->version)
    text += std::string(" ") + desc->version;
  if (desc && desc->id)
    text += std::string(" (") + desc->id + ")";
  if (desc && desc->vendor && *desc->vendor)
    text += std::string(" by ") + desc->vendor;
  return text;
}

// --- parameters ------------------------------------------------------------------

const clap_param_info_t& PluginSession::findParam(std::string_view nameOrId) const
{
  // Names are tried before ids, so a parameter named "3" wins over id 3. The first
  // case-insensitive match in parameter order is returned.
  const std::string wanted = Trim(nameOrId);
  for (const auto& info : params_)
    if (EqualsIgnoreCase(info.name, wanted))
      return info;
  if (const auto id = ParseWholeNumber(wanted); id && *id >= 0)
    for (const auto& info : params_)
      if (info.id == *id)
        return info;

  if (params_.empty())
    throw Error(ExitCode::Usage, name() + " has no parameters");
  std::vector<std::string> names;
  for (const auto& info : params_)
    names.push_back(info.name);
  throw Error(ExitCode::Usage, "unknown parameter \"" + wanted + "\" (parameters: " + Join(names, ", ") + ")");
}

std::string PluginSession::valueText(const clap_param_info_t& param, double value) const
{
  // The plug-in's own display when it gives one, otherwise FormatNumber with 4 decimals.
  if (auto text = plugin_->valueToText(param.id, value))
    return *text;
  return FormatNumber(value, 4);
}

double PluginSession::currentValue(const clap_param_info_t& param) const
{
  return plugin_->paramValue(param.id).value_or(param.default_value);
}

double PluginSession::parseValue(const clap_param_info_t& param, std::string_view typed,
                                 std::vector<std::string>& warnings) const
{
  const std::string text = Trim(NormaliseMinus(typed));
  // Error messages quote the text exactly as typed, not the normalised form.
  const std::string context = std::string(param.name) + "=" + std::string(typed);
  if (text.empty())
    throw Error(ExitCode::Usage, context + ": empty value");

  // The plug-in's own reading, kept when it displays as what was typed.
  const std::optional<double> parsed = plugin_->textToValue(param.id, text.c_str());
  // The plug-in's reading is kept only when its display of that value matches the trimmed text
  // case-insensitively. For example, "-12.0 dB" is accepted only if valueText shows "-12.0 dB";
  // anything else goes on to the stepped or continuous checks.
  if (parsed && std::isfinite(*parsed) && EqualsIgnoreCase(valueText(param, *parsed), text))
    return *parsed;

  if (param.flags & CLAP_PARAM_IS_STEPPED)
  {
    // Stepped values: one of the texts the plug-in shows for its steps, or the step itself.
    std::vector<std::string> texts;
    const double span = param.max_value - param.min_value;
    // Steps are walked in whole units from min_value, capped at 4096 so a huge range does not
    // query thousands of texts. For example, range 0..2 tries 0, 1 and 2 and returns the first
    // whose display matches.
    if (std::isfinite(span) && span >= 0 && span <= 4096)
    {
      for (double v = param.min_value; v <= param.max_value + 1e-9; v += 1.0)
      {
        const std::string shown = valueText(param, v);
        if (EqualsIgnoreCase(shown, text))
          return v;
        texts.push_back(shown);
      }
    }
    // A whole number inside the range is taken as the step itself, e.g. "1"; the error lists the
    // step texts collected above.
    if (const auto number = ParseWholeNumber(text))
      if (*number >= param.min_value && *number <= param.max_value)
        return static_cast<double>(*number);
    throw Error(ExitCode::Usage, context + ": not a value of " + param.name +
                                     (texts.empty() ? std::string() : " (one of: " + Join(texts, ", ") + ")"));
  }

  // Continuous values: a number, optionally followed by the plug-in's unit.
  const auto example = [&] { return valueText(param, param.default_value); };
  const LeadingNumber typedNumber = ReadLeadingNumber(text);
  // Both the plug-in's reading and a leading number in the typed text are required; the example in
  // the error is the default value's display.
  if (!parsed || !std::isfinite(*parsed) || !typedNumber.value)
    throw Error(ExitCode::Usage, context + ": not a value of " + param.name + " (e.g. " + example() + ")");
  const LeadingNumber shown = ReadLeadingNumber(valueText(param, *parsed));
  const std::string unit = Trim(text.substr(typedNumber.length));
  // A typed unit must match what the plug-in shows after the number. If "3 ms" displays as "3.00
  // ms", the rest "ms" matches and is accepted; "3 Hz" is rejected. A bare number is accepted.
  if (!unit.empty() && !EqualsIgnoreCase(unit, Trim(shown.rest)))
    throw Error(ExitCode::Usage, context + ": not a value of " + param.name + " (e.g. " + example() + ")");

  // Out-of-range numbers are clamped by the plug-in; say so, with the range it shows.
  const LeadingNumber low = ReadLeadingNumber(valueText(param, param.min_value));
  const LeadingNumber high = ReadLeadingNumber(valueText(param, param.max_value));
  if (low.value && high.value)
  {
    // The displayed ends are put in order because a display may run high-to-low. Tolerance is 1e-9
    // of the span, at least 1e-9. Example: shown range −60..0 and typed −70 gives a warning, and
    // the plug-in's value is still returned.
    const double lo = std::min(*low.value, *high.value), hi = std::max(*low.value, *high.value);
    const double tolerance = 1e-9 * std::max(1.0, hi - lo);
    if (*typedNumber.value < lo - tolerance || *typedNumber.value > hi + tolerance)
      warnings.push_back(context + " is outside " + valueText(param, param.min_value) + " .. " +
                         valueText(param, param.max_value) + "; the plug-in uses " + valueText(param, *parsed));
  }
  return *parsed;
}

void PluginSession::setValues(const std::vector<std::pair<clap_id, double>>& values)
{
  // An empty list skips the flush call entirely.
  if (values.empty())
    return;
  khost::InputEvents in;
  for (const auto& [id, value] : values)
    in.paramValue(id, value);
  khost::OutputEvents out;
  plugin_->flushParams(in.list(), out.list());
}

// --- state and presets --------------------------------------------------------------

void PluginSession::loadState(const std::vector<uint8_t>& bytes, const std::string& source)
{
  // Missing support and refusal are both input errors; the refusal names the source and its size.
  if (!plugin_->state())
    throw Error(ExitCode::Input, name() + " cannot load a state (no state extension)");
  if (!plugin_->loadState(bytes))
    throw Error(ExitCode::Input, name() + " refused the state in " + source + " (" + std::to_string(bytes.size()) +
                                     " bytes)");
}

std::vector<uint8_t> PluginSession::saveState()
{
  if (!plugin_->state())
    throw Error(ExitCode::Failure, name() + " cannot save its state (no state extension)");
  auto bytes = plugin_->saveState();
  if (!bytes)
    throw Error(ExitCode::Failure, name() + " failed to save its state");
  return *bytes;
}

std::vector<PresetEntry> PluginSession::presets() const
{
  std::vector<PresetEntry> found;
  const auto* factory = module_->presetDiscoveryFactory();
  const auto* desc = plugin_->descriptor();
  // No preset-discovery factory or descriptor id means an empty list, not an error.
  if (!factory || !factory->count || !factory->get_descriptor || !desc || !desc->id)
    return found;

  for (uint32_t i = 0; i < factory->count(factory); ++i)
  {
    const auto* providerDesc = factory->get_descriptor(factory, i);
    if (!providerDesc || !providerDesc->id)
      continue;
    khost::Indexer indexer; // outlives the provider
    auto provider = khost::PresetProvider::Create(factory, indexer, providerDesc->id);
    if (!provider || !provider->init())
      continue;
    for (const auto& location : indexer.locations())
    {
      // Presets inside the plug-in; preset files would need a file-based loader.
      if (location.kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        continue;
      khost::MetadataReceiver receiver;
      provider->getMetadata(location.kind, nullptr, receiver);
      for (const auto& preset : receiver.presets())
      {
        // A preset naming no plug-in ids counts as this plug-in's. A preset without a load key is
        // skipped, and a missing name falls back to the key.
        const bool forThisPlugin =
            preset.pluginIds.empty() ||
            std::any_of(preset.pluginIds.begin(), preset.pluginIds.end(),
                        [&](const auto& pid) { return pid.second && *pid.second == desc->id; });
        if (forThisPlugin && preset.loadKey)
          found.push_back({preset.name.value_or(*preset.loadKey), *preset.loadKey});
      }
    }
  }
  return found;
}

void PluginSession::loadPreset(const std::string& keyOrName)
{
  const auto* ext = plugin_->presetLoad();
  if (!ext || !ext->from_location)
    throw Error(ExitCode::Usage, name() + " cannot load presets (no preset-load extension)");

  const auto known = presets();
  std::string key = keyOrName;
  // An exact load-key match is used as is; otherwise the first case-insensitive name match
  // supplies the key. With neither, the text is passed through and the plug-in decides.
  if (std::none_of(known.begin(), known.end(), [&](const auto& p) { return p.loadKey == keyOrName; }))
    for (const auto& preset : known)
      if (EqualsIgnoreCase(preset.name, keyOrName))
      {
        key = preset.loadKey;
        break;
      }

  if (!ext->from_location(plugin_->raw(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key.c_str()))
  {
    std::vector<std::string> listed;
    for (const auto& preset : known)
      listed.push_back(preset.loadKey + " \"" + preset.name + "\"");
    throw Error(ExitCode::Usage, "unknown preset \"" + keyOrName + "\"" +
                                     (listed.empty() ? std::string(" (the plug-in lists no presets)")
                                                     : " (presets: " + Join(listed, ", ") + ")"));
  }
}

// --- audio ---------------------------------------------------------------------------

std::vector<std::string> PluginSession::configurationNames() const
{
  std::vector<std::string> names;
  const auto* ext = plugin_->audioPortsConfig();
  if (!ext)
    return names;
  for (uint32_t i = 0; i < ext->count(plugin_->raw()); ++i)
  {
    clap_audio_ports_config_t config{};
    // A failed get adds "?" so names stay aligned with configuration indices.
    names.push_back(ext->get(plugin_->raw(), i, &config) ? config.name : "?");
  }
  return names;
}

PortLayout PluginSession::portsOf(std::optional<uint32_t> configuration)
{
  PortLayout layout;
  if (configuration)
  {
    const auto* ext = plugin_->audioPortsConfig();
    clap_audio_ports_config_t config{};
    // Reading a configuration also selects it, changing the plug-in's active ports; a failed get
    // or select is a refusal.
    if (!ext || !ext->get(plugin_->raw(), *configuration, &config) || !ext->select(plugin_->raw(), config.id))
      throw Error(ExitCode::Refused, name() + " refused its port configuration " + std::to_string(*configuration));
    layout.name = config.name;
  }
  for (const auto& port : plugin_->audioPortInfos(true))
    layout.inputs.push_back(port.channel_count);
  for (const auto& port : plugin_->audioPortInfos(false))
    layout.outputs.push_back(port.channel_count);
  return layout;
}

PortLayout PluginSession::choosePorts(uint32_t mainChannels, uint32_t sidechainChannels)
{
  const auto describe = [&] {
    std::string wanted = "a " + std::to_string(mainChannels) + "-channel input";
    if (sidechainChannels)
      wanted += " with a " + std::to_string(sidechainChannels) + "-channel side-chain";
    return wanted;
  };
  // The main input must match exactly and the main output only be non-empty. A side-chain needs
  // input port 1 exactly that wide.
  const auto fits = [&](const PortLayout& layout) {
    if (layout.inputs.empty() || layout.outputs.empty() || layout.inputs[0] != mainChannels ||
        layout.outputs[0] == 0)
      return false;
    return sidechainChannels == 0 || (layout.inputs.size() >= 2 && layout.inputs[1] == sidechainChannels);
  };
  // Smaller is better: a matching output width first, then the fewest ports.
  const auto cost = [&](const PortLayout& layout) {
    // Example: a layout whose output width matches, with 2 input ports, costs 2; the same with a
    // mismatched output costs 1002.
    return (layout.outputs[0] == mainChannels ? 0u : 1000u) + static_cast<unsigned>(layout.inputs.size());
  };

  if (const auto* ext = plugin_->audioPortsConfig(); ext && ext->count(plugin_->raw()) > 0)
  {
    std::optional<uint32_t> best;
    unsigned bestCost = 0;
    for (uint32_t i = 0; i < ext->count(plugin_->raw()); ++i)
    {
      clap_audio_ports_config_t config{};
      // The configuration record is filtered first, so unsuitable ones are never selected.
      if (!ext->get(plugin_->raw(), i, &config) || !config.has_main_input ||
          config.main_input_channel_count != mainChannels || !config.has_main_output ||
          config.input_port_count < (sidechainChannels ? 2u : 1u))
        continue;
      const PortLayout layout = portsOf(i);
      // Strict < keeps the earlier index on a tie.
      if (fits(layout) && (!best || cost(layout) < bestCost))
      {
        best = i;
        bestCost = cost(layout);
      }
    }
    if (!best)
      throw Error(ExitCode::Refused, name() + " has no port configuration for " + describe() + " (it offers " +
                                         Join(configurationNames(), ", ") + ")");
    // Selected again because each candidate checked above was selected in turn, leaving the last
    // one active.
    PortLayout layout = portsOf(*best);
    layout.sidechain = sidechainChannels > 0;
    return layout;
  }

  // Without configurations, the plug-in's current ports must fit as they are.
  PortLayout layout = portsOf(std::nullopt);
  if (!fits(layout))
    throw Error(ExitCode::Refused, name() + " has no ports for " + describe());
  layout.sidechain = sidechainChannels > 0;
  return layout;
}

namespace
{

uint32_t MainPortFlags(const khost::Plugin& plugin)
{
  // Flags of the first input port, or of the first output port when there are no inputs; 0 when
  // there is neither.
  auto ports = plugin.audioPortInfos(true);
  if (ports.empty())
    ports = plugin.audioPortInfos(false);
  return ports.empty() ? 0 : ports[0].flags;
}

} // namespace

bool PluginSession::supports64() const
{
  return MainPortFlags(*plugin_) & CLAP_AUDIO_PORT_SUPPORTS_64BITS;
}

bool PluginSession::prefers64() const
{
  const uint32_t flags = MainPortFlags(*plugin_);
  // Preference counts only when 64-bit is also supported.
  return (flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS) && (flags & CLAP_AUDIO_PORT_PREFERS_64BITS);
}

bool PluginSession::setRenderMode(bool offline)
{
  const auto* ext = plugin_->render();
  if (!ext || !ext->set)
    return true; // without the extension a plug-in renders the same either way
  // Returns the plug-in's answer to the requested mode.
  return ext->set(plugin_->raw(), offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
}

void PluginSession::activate(double sampleRate, uint32_t maxFrames)
{
  // Activates with a minimum block of 1 frame and maxFrames as the maximum.
  if (!plugin_->activate(sampleRate, 1, maxFrames))
    throw Error(ExitCode::Refused, name() + " refused to run at " + FormatNumber(sampleRate, 0) +
                                       " Hz with blocks of up to " + std::to_string(maxFrames) + " frames");
  active_ = true;
}

void PluginSession::deactivate()
{
  // Calling it again while inactive does nothing.
  if (!active_)
    return;
  plugin_->deactivate();
  active_ = false;
}

uint32_t PluginSession::latency() const
{
  const auto* ext = plugin_->latency();
  // Without the latency extension the plug-in is taken to add no latency.
  return ext && ext->get ? ext->get(plugin_->raw()) : 0;
}

std::vector<std::string> PluginSession::takeLogMessages()
{
  // Each call copies the host's log record. logsSeen_ persists, so each entry is handled once;
  // entries below warning severity are passed over but still counted as seen.
  const auto logs = host_.calls().logs;
  std::vector<std::string> messages;
  for (; logsSeen_ < logs.size(); ++logsSeen_)
  {
    const auto& entry = logs[logsSeen_];
    if (entry.severity >= CLAP_LOG_WARNING)
      messages.push_back(name() + " says: " + entry.message);
  }
  return messages;
}

} // namespace krender
