/*
 * Parses the command line into Options in two stages. The loop walks argv once, taking each option
 * as --name=value or --name value. Everything else, and all arguments after "--", are positional;
 * malformed values and unknown options throw Error(Usage) at once. The mode is then checked:
 * --help and --version stop there, and --generate-demo forbids positional arguments. Otherwise
 * exactly INPUT OUTPUT are required unless --list or --state-out stands alone, and render-only
 * options are refused when nothing is rendered.
 */
#include "Options.h"

#include "Errors.h"

#include <clap/version.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace krender
{

namespace
{

[[noreturn]] void Usage(const std::string& message)
{
  // Every usage error points the user to --help.
  throw Error(ExitCode::Usage, message + " (see --help)");
}

double ParseSeconds(const std::string& text, const std::string& context)
{
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be a finite, non-negative number: "1.5" passes, while "1.5s", "inf" and
  // "-2" fail.
  if (text.empty() || end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value) || value < 0)
    Usage(context + ": \"" + text + "\" is not a time in seconds");
  return value;
}

uint32_t ParseBlock(const std::string& text)
{
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Trailing text is also rejected, so "256k" fails, as do values outside 1 to 65536.
  if (text.empty() || end != text.c_str() + text.size() || errno != 0 || value < 1 || value > 65536)
    Usage("--block: \"" + text + "\" is not a block size between 1 and 65536");
  return static_cast<uint32_t>(value);
}

// "NAME=REST" split at the first '='; NAME must not be empty.
std::pair<std::string, std::string> SplitAssignment(const std::string& text, const char* option)
{
  const size_t eq = text.find('=');
  // Splitting at the first '=' lets values contain '=': "Mode=A=B" gives Mode and A=B. An empty
  // value, as in "Gain=", passes.
  if (eq == std::string::npos || eq == 0)
    Usage(std::string(option) + ": expected NAME=VALUE, got \"" + text + "\"");
  return {text.substr(0, eq), text.substr(eq + 1)};
}

Automation ParseAutomation(const std::string& text)
{
  // The name before '=' is the parameter; the rest is a comma list of TIME:VALUE points.
  auto [name, rest] = SplitAssignment(text, "--automate");
  Automation automation{name, {}};
  size_t start = 0;
  // The <= lets an empty point, or one after a trailing comma, reach the check below and fail.
  while (start <= rest.size())
  {
    const size_t comma = rest.find(',', start);
    // For example, Threshold=0:-20,2.5:-30 yields the points (0, "-20") and (2.5, "-30"); values
    // stay text here.
    const std::string point = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t colon = point.find(':');
    // The split is at the first colon, and the value after it must not be empty.
    if (colon == std::string::npos || colon + 1 >= point.size())
      Usage("--automate " + name + ": expected TIME:VALUE, got \"" + point + "\"");
    automation.points.push_back(
        {ParseSeconds(point.substr(0, colon), "--automate " + name), point.substr(colon + 1)});
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return automation;
}

} // namespace

Options ParseOptions(int argc, char** argv)
{
  Options options;
  // positional collects INPUT and OUTPUT in order; their count is checked only after the loop.
  std::vector<std::string> positional;
  bool optionsEnded = false;

  for (int i = 1; i < argc; ++i)
  {
    std::string arg = argv[i];
    // A lone "-", an empty string and anything not starting with '-' are positional.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-")
    {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--")
    {
      optionsEnded = true;
      continue;
    }

    // --name=value or --name value
    std::optional<std::string> inlineValue;
    // Only long options take an inline value, split at the first '=': --set=Mode=A yields the
    // value Mode=A.
    if (const size_t eq = arg.find('='); eq != std::string::npos && arg.starts_with("--"))
    {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // value() returns the inline part if present; otherwise it consumes the next argument and
    // advances i.
    auto value = [&]() -> std::string {
      if (inlineValue)
        return *inlineValue;
      if (i + 1 >= argc)
        Usage(arg + " needs a value");
      // The next argument is taken whatever it looks like, so "--plugin --list" uses --list as the
      // path.
      return argv[++i];
    };
    auto flag = [&]() {
      // A flag given as --name=value is an error rather than ignored.
      if (inlineValue)
        Usage(arg + " takes no value");
      return true;
    };

    // flag() either throws or returns true, so between --32bit and --64bit the later one wins, and
    // --json turns on --report as well.
    if (arg == "-h" || arg == "--help")
      options.help = flag();
    else if (arg == "-V" || arg == "--version")
      options.version = flag();
    else if (arg == "--plugin")
      options.pluginPath = value();
    else if (arg == "--id")
      options.pluginId = value();
    else if (arg == "--realtime")
      options.realtime = flag();
    else if (arg == "--set")
    {
      // Parameter names and values stay text; nothing is checked against the plug-in here.
      auto [name, text] = SplitAssignment(value(), "--set");
      options.settings.push_back({name, text});
    }
    else if (arg == "--automate")
      options.automations.push_back(ParseAutomation(value()));
    else if (arg == "--sidechain")
      options.sidechain = value();
    else if (arg == "--preset")
      options.preset = value();
    else if (arg == "--state-in")
      options.stateIn = value();
    else if (arg == "--state-out")
      options.stateOut = value();
    else if (arg == "--block")
      options.block = ParseBlock(value());
    else if (arg == "--32bit")
      options.buffers = flag() ? BufferFormat::Float32 : options.buffers;
    else if (arg == "--64bit")
      options.buffers = flag() ? BufferFormat::Float64 : options.buffers;
    else if (arg == "--compensate-latency")
      options.compensateLatency = flag();
    else if (arg == "--format")
      options.format = value();
    else if (arg == "--bits")
      options.bits = value();
    else if (arg == "--list")
      options.list = flag();
    else if (arg == "--report")
      options.report = flag();
    else if (arg == "--json")
      options.json = options.report = flag();
    else if (arg == "--plot")
      options.plot = value();
    else if (arg == "--timing")
      options.timing = flag();
    else if (arg == "-q" || arg == "--quiet")
      options.quiet = flag();
    else if (arg == "--generate-demo")
      options.generateDemo = value();
    else if (arg == "--seconds")
    {
      options.demoSeconds = ParseSeconds(value(), "--seconds");
      // --seconds is range-checked even when --generate-demo is absent.
      if (options.demoSeconds < 1 || options.demoSeconds > 600)
        Usage("--seconds: the demo lasts 1 to 600 seconds");
    }
    else
      Usage("unknown option " + arg);
  }

  // Help and version skip every later check, including the positional count.
  if (options.help || options.version)
    return options;

  if (options.generateDemo)
  {
    if (!positional.empty())
      Usage("--generate-demo takes no INPUT or OUTPUT");
    return options;
  }

  if (positional.size() == 2)
  {
    options.input = positional[0];
    options.output = positional[1];
    // Empty arguments are counted as positional, so they are rejected here.
    if (options.input.empty() || options.output.empty())
      Usage("INPUT and OUTPUT must not be empty");
  }
  else if (!positional.empty() || !(options.list || options.stateOut))
  {
    // This is reached with one argument, more than two, or none without --list or --state-out.
    Usage(positional.size() > 2 ? "too many arguments: expected INPUT OUTPUT" : "expected INPUT OUTPUT");
  }

  // renders() decides whether a render happens; options that only shape a render are refused
  // without one.
  if (!options.renders())
  {
    if (options.sidechain || !options.automations.empty() || options.report || options.plot ||
        options.compensateLatency || options.format || options.bits)
      Usage("this option needs INPUT and OUTPUT");
  }
  return options;
}

std::string VersionText()
{
  // KESTREL_RENDER_VERSION must expand to a string literal, since it is joined to its neighbours
  // at compile time.
  return "kestrel-render " KESTREL_RENDER_VERSION " (CLAP host, interface " + std::to_string(CLAP_VERSION_MAJOR) +
         "." + std::to_string(CLAP_VERSION_MINOR) + "." + std::to_string(CLAP_VERSION_REVISION) + ")\n";
}

std::string HelpText()
{
  // Keep the exit status paragraph in step with ExitCode in Errors.h, and the option list in step
  // with ParseOptions.
  return R"(Usage: kestrel-render [options] INPUT OUTPUT
       kestrel-render [options] --list
       kestrel-render [options] --state-out FILE
       kestrel-render --generate-demo FILE [--seconds N]

Runs a CLAP effect (Kestrel by default) over an audio file, offline, the way a DAW
renders a track. INPUT may be anything libsndfile reads (WAV, FLAC, AIFF, OGG, ...),
mono or stereo; OUTPUT gets the input's format and sample rate unless --format or
--bits say otherwise. OUTPUT is written beside its final name and renamed only when
the render succeeds; it may not be the INPUT.

Plug-in:
  --plugin PATH        the .clap module (default: $KESTREL_CLAP_PATH, else the module
                       beside this tool (a build tree) or in ../lib/clap from it (an
                       installed tree), else ~/.clap/Kestrel.clap, else
                       /usr/lib/clap/Kestrel.clap)
  --id ID              plug-in id inside the module (default: its first plug-in)
  --realtime           keep the real-time render mode (default: offline, in which
                       Kestrel always oversamples)

Settings (applied before processing, in this order):
  --state-in FILE      load the plug-in's state bytes from FILE
  --preset KEY         load a factory preset by load key or name (see --list)
  --set NAME=VALUE     set a parameter, by name or id; VALUE is read by the plug-in
                       itself, e.g. Threshold=-20  Ratio=-4  Softknee=On
                       "Det. Level=RMS"  "Meter=Gain Red."  3=On
  --state-out FILE     write the state the render starts from (after the settings);
                       with --state-in it reproduces the render bit for bit
  --automate NAME=T:V,T:V,...
                       parameter changes at times T (seconds), sent as parameter
                       events in the block that contains each time

Processing:
  --sidechain FILE     side-chain input (1 or 2 channels, same sample rate); picks the
                       port configuration with a matching side-chain port
  --block N            frames per process call (default 256)
  --32bit, --64bit     sample type of the buffers (default: what the plug-in prefers)
  --compensate-latency drop the plug-in's reported latency from the start and render
                       its tail, so OUTPUT is time-aligned and as long as INPUT

Output:
  --format NAME        wav, flac, aiff, ogg, caf, w64 or rf64
  --bits B             8, 16, 24, 32 (integer), 32f or 64f (floating point)

Information:
  --list               parameters (ranges, defaults, current values), port
                       configurations and presets, then exit
  --report             levels of INPUT and OUTPUT: peak and RMS (dBFS), integrated
                       loudness (LUFS), gain reduction and latency, on stdout
  --json               the report as JSON
  --plot FILE.png      draw input level, output level and gain reduction over time
  --timing             print wall time and time spent in process on stderr
  -q, --quiet          no progress bar and no warnings
  --generate-demo FILE write a drum loop with bass (stereo, 48 kHz, 24-bit WAV)
  --seconds N          length of the demo loop (default 8)
  -h, --help           this text
  -V, --version        version

Gain reduction is measured by this tool, not read from the plug-in: for every 10 ms
window it is the input level minus the latency-aligned output level (RMS, dB), over
windows where the input is above -60 dBFS. It therefore includes make-up and output
gain.

Exit status: 0 success; 1 processing or writing failed; 2 bad command line, unknown
parameter or preset, or unreadable value; 3 input, side-chain or state file missing,
unreadable or refused; 4 plug-in could not be loaded; 5 plug-in refuses the sample
rate or channel layout; 130 interrupted.
)";
}

} // namespace krender
