#pragma once
// Writes the Turtle of Kestrel's LV2 bundle from the plug-in's own configuration and
// parameter table: the manifest, the description of the two plug-ins and their editor, and
// the factory presets. Built and run at build time, so the bundle cannot drift from the code.

#include <ostream>
#include <string>

#include "IPlugLV2.h"

namespace iplug::lv2ttl
{

/** One plug-in of the bundle: its URI, display name and an instance to read it from. */
struct PluginEntry
{
  const char* uri = nullptr;
  std::string name;
  IPlugLV2* plug = nullptr;
};

/** A port symbol made from a parameter name: lower case letters, digits and single
 *  underscores ("Det. Input" → "det_input"); never starts with a digit. */
std::string SymbolOf(const char* name);

/** A Turtle numeric literal that always reads back as the same double. */
std::string Number(double value);

void WriteManifest(std::ostream& out, const PluginEntry* plugins, int nPlugins, const std::string& binary);
void WritePlugins(std::ostream& out, const PluginEntry* plugins, int nPlugins, const std::string& binary);
/** The factory presets; restores each preset into the instances. */
void WritePresets(std::ostream& out, const PluginEntry* plugins, int nPlugins);

/** The preset's URI: under the plug-in's URI, numbered from 1. */
std::string PresetURI(const PluginEntry& plugin, int presetIdx);

} // namespace iplug::lv2ttl
