/*
 * Renders the bundle's three Turtle documents from live plug-in instances. The manifest lists each
 * plug-in, the UI and each initialized preset, pointing to the other files with rdfs:seeAlso. The
 * plug-in file describes the project, each plug-in's ports in LV2PortLayout order, and the X11 UI.
 * The presets file restores each preset into its instance and writes the parameter values together
 * with the serialized state as base64. All three begin with the same prefix block, and symbols,
 * numbers and preset URIs come from shared helpers so the files agree with one another.
 */
#include "TurtleWriter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "IPlugByteChunk.h"
#include "IPlugParameter.h"
#include "LV2Ports.h"
#include "LV2Uris.h"

namespace iplug::lv2ttl
{

namespace
{
// Every document repeats this whole block, so each file parses on its own.
const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                              "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

/** The state property, described so that the Turtle validates. */
void WriteStateProperty(std::ostream& out)
{
  out << "<" << lv2uris::kStateChunk << ">\n"
      << "    a rdf:Property ;\n"
      << "    rdfs:label \"Kestrel state\" ;\n"
      << "    rdfs:comment \"The ten parameter values as little-endian doubles, in parameter order.\" ;\n"
      << "    rdfs:range atom:Chunk .\n\n";
}

/** A Turtle string literal. */
std::string Quoted(const char* text)
{
  std::string s = "\"";
  // Quote and backslash get a backslash before them, a newline becomes \n, and a null text gives
  // the empty literal "".
  for (const char* c = text ? text : ""; *c; ++c)
  {
    if (*c == '"' || *c == '\\')
      s += '\\';
    if (*c == '\n')
    {
      s += "\\n";
      continue;
    }
    s += *c;
  }
  return s + "\"";
}

// Standard base64 with padding, in which each 3-byte group makes four characters. For example, a
// final group of 2 bytes gives n = 2, so its third character is kept and the fourth becomes '='.
std::string Base64(const uint8_t* data, int size)
{
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (int i = 0; i < size; i += 3)
  {
    const int n = std::min(3, size - i);
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    if (n > 1)
      v |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (n > 2)
      v |= data[i + 2];
    s += kAlphabet[(v >> 18) & 63];
    s += kAlphabet[(v >> 12) & 63];
    s += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    s += n > 2 ? kAlphabet[v & 63] : '=';
  }
  return s;
}

/** LV2 versions: the minor version is even for releases, so major.minor map to
 *  major × 100 + minor × 2 and the patch level is the micro version. */
void WriteVersion(std::ostream& out, int vendorVersion)
{
  // Major is taken from bits 16–31, minor from bits 8–15 and patch from bits 0–7. For example,
  // 0x00010203 gives major 1, minor 2 and patch 3, written as minorVersion 104 and microVersion 3.
  const int major = (vendorVersion >> 16) & 0xFFFF;
  const int minor = (vendorVersion >> 8) & 0xFF;
  const int patch = vendorVersion & 0xFF;
  out << "    lv2:minorVersion " << major * 100 + minor * 2 << " ;\n"
      << "    lv2:microVersion " << patch << " ;\n";
}

void WriteAudioPort(std::ostream& out, bool input, uint32_t index, const char* symbol, const char* name,
                    bool sideChain)
{
  // Each port ends in "] , " so that all ports chain into one lv2:port list, and the fixed ports
  // written last close the list with a period.
  out << "[\n        a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol \"" << symbol << "\" ;\n"
      << "        lv2:name " << Quoted(name) << " ;\n";
  if (sideChain)
    out << "        lv2:portProperty lv2:isSideChain , lv2:connectionOptional ;\n";
  out << "    ] , ";
}

void WriteParamPort(std::ostream& out, const IParam& param, uint32_t index)
{
  out << "[\n        a lv2:InputPort , lv2:ControlPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol \"" << SymbolOf(param.GetName()) << "\" ;\n"
      << "        lv2:name " << Quoted(param.GetName()) << " ;\n"
      << "        lv2:default " << Number(param.GetDefault()) << " ;\n"
      << "        lv2:minimum " << Number(param.GetMin()) << " ;\n"
      << "        lv2:maximum " << Number(param.GetMax()) << " ;\n";

  std::string properties;
  auto addProperty = [&](const char* p) { properties += properties.empty() ? p : std::string(" , ") + p; };
  // Any parameter type other than double is marked integer, and it is marked enumeration only when
  // it also has display texts to list as scale points.
  const bool whole = param.Type() != IParam::kTypeDouble;
  if (whole)
    addProperty("lv2:integer");
  if (whole && param.NDisplayTexts() > 0)
    addProperty("lv2:enumeration");
  if (!param.GetCanAutomate())
  {
    // Switching it costs a crossfade and changes the latency: no automation.
    addProperty("pprops:expensive");
    addProperty("pprops:notAutomatic");
  }
  if (!properties.empty())
    out << "        lv2:portProperty " << properties << " ;\n";

  const char* label = param.GetCustomUnit();
  // The dB unit comes either from the unit enum or from a custom unit label that is exactly "dB".
  if (param.Unit() == IParam::kUnitDB || (label && std::strcmp(label, "dB") == 0))
    out << "        units:unit units:db ;\n";

  for (int t = 0; t < param.NDisplayTexts(); ++t)
  {
    double value = 0.0;
    // Each display text becomes a scale point whose value is the one GetDisplayTextAtIdx stores.
    const char* text = param.GetDisplayTextAtIdx(t, &value);
    out << "        lv2:scalePoint [ rdfs:label " << Quoted(text) << " ; rdf:value " << Number(value) << " ] ;\n";
  }
  out << "    ] , ";
}

void WritePlugin(std::ostream& out, const PluginEntry& entry)
{
  IPlugLV2& plug = *entry.plug;
  const LV2PortLayout& ports = plug.GetPortLayout();
  // Only two channels count as stereo. This selects the _l/_r row of kSides and kSideNames, while
  // mono ports get no suffix, so "in" stands against "in_l" and "in_r".
  const bool stereo = ports.nChans == 2;

  out << "<" << entry.uri << ">\n"
      << "    a lv2:Plugin , lv2:CompressorPlugin ;\n"
      << "    doap:name " << Quoted(entry.name.c_str()) << " ;\n"
      << "    lv2:project <" << lv2uris::kBase << "> ;\n";
  WriteVersion(out, plug.GetPluginVersion(false));
  out << "    lv2:requiredFeature urid:map ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , opts:options ;\n"
      << "    lv2:extensionData state:interface ;\n";
  if (plug.HasUI())
    out << "    ui:ui <" << lv2uris::kUI << "> ;\n";
  out << "    lv2:port ";

  static const char* const kSides[2][2] = {{"", ""}, {"_l", "_r"}};
  static const char* const kSideNames[2][2] = {{"", ""}, {" L", " R"}};
  for (int c = 0; c < ports.nChans; ++c)
  {
    const std::string sym = std::string("in") + kSides[stereo][c];
    WriteAudioPort(out, true, ports.MainIn(c), sym.c_str(), (std::string("Input") + kSideNames[stereo][c]).c_str(), false);
  }
  for (int c = 0; c < ports.nChans; ++c)
  {
    const std::string sym = std::string("sc") + kSides[stereo][c];
    WriteAudioPort(out, true, ports.SideChainIn(c), sym.c_str(),
                   (std::string("Side-chain") + kSideNames[stereo][c]).c_str(), true);
  }
  for (int c = 0; c < ports.nChans; ++c)
  {
    const std::string sym = std::string("out") + kSides[stereo][c];
    WriteAudioPort(out, false, ports.MainOut(c), sym.c_str(), (std::string("Output") + kSideNames[stereo][c]).c_str(),
                   false);
  }
  // Parameter ports take their indices from ports.Param(i), so the Turtle matches the layout the
  // adapter counts with.
  for (int i = 0; i < plug.NParams(); ++i)
    WriteParamPort(out, *plug.GetParam(i), ports.Param(i));

  // The latency and free-wheel ports come last, at Latency() and FreeWheel(), and the free-wheel
  // entry closes both the port list and the plug-in's description with a period.
  out << "[\n        a lv2:OutputPort , lv2:ControlPort ;\n"
      << "        lv2:index " << ports.Latency() << " ;\n"
      << "        lv2:symbol \"latency\" ;\n"
      << "        lv2:name \"Latency\" ;\n"
      << "        lv2:designation lv2:latency ;\n"
      << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
      << "        units:unit units:frame ;\n"
      << "        lv2:minimum 0 ;\n"
      << "        lv2:maximum 65536 ;\n"
      << "    ] , [\n        a lv2:InputPort , lv2:ControlPort ;\n"
      << "        lv2:index " << ports.FreeWheel() << " ;\n"
      << "        lv2:symbol \"freewheel\" ;\n"
      << "        lv2:name \"Free-wheeling\" ;\n"
      << "        lv2:designation lv2:freeWheeling ;\n"
      << "        lv2:portProperty lv2:toggled , pprops:notOnGUI ;\n"
      << "        lv2:default 0 ;\n"
      << "        lv2:minimum 0 ;\n"
      << "        lv2:maximum 1 ;\n"
      << "    ] .\n\n";
}
} // namespace

std::string SymbolOf(const char* name)
{
  std::string s;
  bool gap = false;
  for (const char* c = name ? name : ""; *c; ++c)
  {
    const auto ch = static_cast<unsigned char>(*c);
    // Only ASCII letters and digits are kept, lower-cased. A run of any other bytes becomes one
    // underscore, and only between kept characters, so leading and trailing separators disappear.
    if (std::isalnum(ch) && ch < 128)
    {
      if (gap && !s.empty())
        s += '_';
      gap = false;
      s += static_cast<char>(std::tolower(ch));
    }
    else
      gap = true;
  }
  // An empty result, or one that starts with a digit, gets the prefix "p_". For example, "2nd"
  // becomes "p_2nd" and "---" becomes "p_".
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
    s = "p_" + s;
  return s;
}

std::string Number(double value)
{
  char text[40];
  // %.17g prints enough significant digits for any double to read back exactly.
  std::snprintf(text, sizeof(text), "%.17g", value);
  // For example, 1 prints as "1" and becomes "1.0", while 0.5 and 1e+300 are left as they are.
  std::string s = text;
  // A decimal point keeps whole numbers xsd:decimal like the fractions.
  if (s.find_first_of(".eE") == std::string::npos)
    s += ".0";
  return s;
}

std::string PresetURI(const PluginEntry& plugin, int presetIdx)
{
  // presetIdx counts from zero, so preset 0 gets the suffix /preset/1.
  return std::string(plugin.uri) + "/preset/" + std::to_string(presetIdx + 1);
}

void WriteManifest(std::ostream& out, const PluginEntry* plugins, int nPlugins, const std::string& binary)
{
  out << kPrefixes;
  for (int p = 0; p < nPlugins; ++p)
    out << "<" << plugins[p].uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary
        << "> ;\n    rdfs:seeAlso <Kestrel.ttl> .\n\n";
  // Whether the UI is listed depends only on the first plug-in's HasUI.
  if (nPlugins > 0 && plugins[0].plug->HasUI())
    out << "<" << lv2uris::kUI << ">\n    a ui:X11UI ;\n    ui:binary <" << binary
        << "> ;\n    rdfs:seeAlso <Kestrel.ttl> .\n\n";
  for (int p = 0; p < nPlugins; ++p)
  {
    IPlugLV2& plug = *plugins[p].plug;
    for (int i = 0; i < plug.NPresets(); ++i)
      if (plug.IsPresetInitialized(i))
        out << "<" << PresetURI(plugins[p], i) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << plugins[p].uri
            << "> ;\n    rdfs:seeAlso <presets.ttl> .\n\n";
  }
}

void WritePlugins(std::ostream& out, const PluginEntry* plugins, int nPlugins, const std::string& binary)
{
  out << kPrefixes;
  WriteStateProperty(out);
  // The project's name and maintainer come from the first plug-in only.
  if (nPlugins > 0)
    out << "<" << lv2uris::kBase << ">\n"
        << "    a doap:Project ;\n"
        << "    doap:name " << Quoted(plugins[0].plug->GetPluginName()) << " ;\n"
        << "    doap:maintainer [ a foaf:Organization ; foaf:name " << Quoted(plugins[0].plug->GetMfrName())
        << " ] .\n\n";
  for (int p = 0; p < nPlugins; ++p)
    WritePlugin(out, plugins[p]);
  // The UI requires instance-access, a parent window and idle calls, because the editor reaches
  // the instance, embeds its window and runs its timers through these three.
  if (nPlugins > 0 && plugins[0].plug->HasUI())
    out << "<" << lv2uris::kUI << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << binary << "> ;\n"
        << "    lv2:requiredFeature ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> , ui:parent ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:resize .\n";
}

void WritePresets(std::ostream& out, const PluginEntry* plugins, int nPlugins)
{
  out << kPrefixes;
  WriteStateProperty(out);
  for (int p = 0; p < nPlugins; ++p)
  {
    IPlugLV2& plug = *plugins[p].plug;
    const LV2PortLayout& ports = plug.GetPortLayout();
    for (int i = 0; i < plug.NPresets(); ++i)
    {
      // RestorePreset changes the instance's parameters, so the values and chunk below belong to
      // preset i, and a preset that fails to restore is skipped. Each instance is left holding the
      // last preset restored into it.
      if (!plug.IsPresetInitialized(i) || !plug.RestorePreset(i))
        continue;
      IByteChunk chunk;
      plug.SerializeState(chunk);
      out << "<" << PresetURI(plugins[p], i) << ">\n"
          << "    a pset:Preset ;\n"
          << "    lv2:appliesTo <" << plugins[p].uri << "> ;\n"
          << "    rdfs:label " << Quoted(plug.GetPresetName(i)) << " ;\n"
          << "    lv2:port ";
      // Values are listed by the same symbols WriteParamPort gives, separated by commas, with a
      // semicolon after the last one.
      for (int k = 0; k < plug.NParams(); ++k)
      {
        (void)ports;
        out << "[ lv2:symbol \"" << SymbolOf(plug.GetParam(k)->GetName()) << "\" ; pset:value "
            << Number(plug.GetParam(k)->Value()) << " ]" << (k + 1 < plug.NParams() ? " , " : " ;\n");
      }
      // The serialized chunk goes as base64 under the state property, next to the port values.
      out << "    state:state [ <" << lv2uris::kStateChunk << "> \"" << Base64(chunk.GetData(), chunk.Size())
          << "\"^^xsd:base64Binary ] .\n\n";
    }
  }
}

} // namespace iplug::lv2ttl
