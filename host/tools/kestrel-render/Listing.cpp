/*
 * Prints the --list text for a PluginSession: a parameter table, the port layout of each
 * configuration (or the single default layout), and the presets. The table is built in two passes.
 * The first collects each parameter's range, default and current value texts from the plug-in,
 * together with the widest entry of each column. The second prints the rows padded to those
 * widths.
 */
#include "Listing.h"

#include "PluginSession.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace krender
{

namespace
{

std::string Pad(std::string text, size_t width)
{
  // Longer text is not cut, and every column ends with two spaces.
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  return text + "  ";
}

std::string Range(PluginSession& session, const clap_param_info_t& param)
{
  const double span = param.max_value - param.min_value;
  // Stepped parameters with at most 8 steps between min and max list every value, so 0..2 gives
  // three texts joined by |; wider or continuous ones show only their ends.
  if ((param.flags & CLAP_PARAM_IS_STEPPED) && std::isfinite(span) && span >= 0 && span <= 8)
  {
    std::vector<std::string> texts;
    // The small slack admits max despite rounding in the running sum.
    for (double v = param.min_value; v <= param.max_value + 1e-9; v += 1.0)
      texts.push_back(session.valueText(param, v));
    return Join(texts, " | ");
  }
  return session.valueText(param, param.min_value) + " .. " + session.valueText(param, param.max_value);
}

std::string Ports(const std::vector<uint32_t>& channels, const std::vector<clap_audio_port_info_t>& infos)
{
  std::vector<std::string> parts;
  // Ports without an info entry are labelled by their index.
  for (size_t i = 0; i < channels.size(); ++i)
    parts.push_back((i < infos.size() ? std::string(infos[i].name) : "port " + std::to_string(i)) + " " +
                    std::to_string(channels[i]) + " ch");
  return parts.empty() ? "none" : Join(parts, " + ");
}

} // namespace

void PrintListing(PluginSession& session, std::ostream& out)
{
  out << session.title() << "\n";
  out << "Module: " << session.path() << "\n\n";

  const auto& params = session.params();
  if (params.empty())
    out << "Parameters: none\n";
  else
  {
    std::vector<std::string> ranges, defaults, currents;
    // Widths start at the lengths of the header labels name, range and default.
    size_t nameWidth = 4, rangeWidth = 5, defaultWidth = 7;
    for (const auto& param : params)
    {
      ranges.push_back(Range(session, param));
      defaults.push_back(session.valueText(param, param.default_value));
      currents.push_back(session.valueText(param, session.currentValue(param)));
      nameWidth = std::max(nameWidth, std::string(param.name).size());
      rangeWidth = std::max(rangeWidth, ranges.back().size());
      defaultWidth = std::max(defaultWidth, defaults.back().size());
    }
    out << "Parameters (--set NAME=VALUE or ID=VALUE):\n";
    out << "  " << Pad(" id", 3) << Pad("name", nameWidth) << Pad("range", rangeWidth) << Pad("default", defaultWidth)
        << "current\n";
    for (size_t i = 0; i < params.size(); ++i)
    {
      const auto& param = params[i];
      std::string id = std::to_string(param.id);
      // Ids are right-aligned in three columns; longer ids widen the row.
      id.insert(0, id.size() < 3 ? 3 - id.size() : 0, ' ');
      out << "  " << Pad(id, 3) << Pad(param.name, nameWidth) << Pad(ranges[i], rangeWidth)
          << Pad(defaults[i], defaultWidth) << currents[i];
      if (!(param.flags & CLAP_PARAM_IS_AUTOMATABLE))
        out << "  (not automatable)";
      out << "\n";
    }
  }

  out << "\n";
  const auto names = session.configurationNames();
  if (names.empty())
  {
    // Without named configurations there is one layout, queried with no index.
    const PortLayout layout = session.portsOf(std::nullopt);
    out << "Ports: in " << Ports(layout.inputs, session.plugin().audioPortInfos(true)) << "; out "
        << Ports(layout.outputs, session.plugin().audioPortInfos(false)) << "\n";
  }
  else
  {
    size_t width = 4;
    for (const auto& name : names)
      width = std::max(width, name.size());
    out << "Port configurations (picked from the input's channels and --sidechain):\n";
    for (uint32_t i = 0; i < names.size(); ++i)
    {
      const PortLayout layout = session.portsOf(i);
      out << "  " << Pad(std::to_string(i), 3) << Pad(names[i], width) << "in "
          << Ports(layout.inputs, session.plugin().audioPortInfos(true)) << "; out "
          << Ports(layout.outputs, session.plugin().audioPortInfos(false)) << "\n";
    }
  }

  out << "\n";
  const auto presets = session.presets();
  if (presets.empty())
    out << "Presets: none\n";
  else
  {
    out << "Presets (--preset KEY or NAME):\n";
    // Load keys are padded to three columns; longer keys push the name to the right.
    for (const auto& preset : presets)
      out << "  " << Pad(preset.loadKey, 3) << preset.name << "\n";
  }
}

} // namespace krender
