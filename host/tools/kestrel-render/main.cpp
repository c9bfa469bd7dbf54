// kestrel-render: runs a CLAP effect over audio files offline, as a DAW renders a track.

#include "Analysis.h"
#include "AudioFile.h"
#include "DemoSignal.h"
#include "Errors.h"
#include "FileUtil.h"
#include "Listing.h"
#include "Options.h"
#include "Plot.h"
#include "PluginSession.h"
#include "Progress.h"
#include "Renderer.h"
#include "Report.h"
#include "Text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace krender
{

namespace
{

using Clock = std::chrono::steady_clock;

// OnSignal sets this flag, and the render job reads it through job.interrupted. main installs the
// handlers before parsing options, so the flag covers the whole run.
std::atomic<bool> gInterrupted{false};

// This has C linkage because sigaction calls it as a handler. It only stores the flag, and the
// render decides what to do with it.
extern "C" void OnSignal(int)
{
  gInterrupted.store(true);
}

// The mask is empty and sa_flags is zero from value-initialisation. SIGINT and SIGTERM no longer
// end the process outright; they only set gInterrupted.
void InstallSignalHandlers()
{
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Warnings go to stderr with the tool's prefix and are dropped entirely under quiet. Errors do not
// pass through here, so main prints them even under quiet.
class Console
{
public:
  explicit Console(bool quiet) : quiet_(quiet) {}
  void warn(const std::string& message) const
  {
    if (!quiet_)
      std::fprintf(stderr, "kestrel-render: warning: %s\n", message.c_str());
  }
  // This overload prints a batch, such as the messages drained by session.takeLogMessages(), in
  // order.
  void warn(const std::vector<std::string>& messages) const
  {
    for (const auto& message : messages)
      warn(message);
  }

private:
  bool quiet_;
};

std::string BaseName(const std::string& path)
{
  return std::filesystem::path(path).filename().string();
}

// No file the tool writes may be one it reads, nor two outputs the same file.
void CheckDistinctFiles(const Options& options)
{
  // Each path is paired with its role so that the error can name both options that collide.
  struct Named
  {
    const char* role;
    std::string path;
  };
  std::vector<Named> reads, writes;
  if (!options.input.empty())
    reads.push_back({"INPUT", options.input});
  if (options.sidechain)
    reads.push_back({"the side-chain", *options.sidechain});
  if (options.stateIn)
    reads.push_back({"the state file", *options.stateIn});
  if (!options.output.empty())
    writes.push_back({"OUTPUT", options.output});
  if (options.plot)
    writes.push_back({"the plot", *options.plot});
  if (options.stateOut)
    writes.push_back({"--state-out", *options.stateOut});

  // Each output is checked against every input, then only against the outputs after it, so each
  // pair of outputs is compared once. For example, OUTPUT and --plot naming one file gives "OUTPUT
  // and the plot are the same file".
  for (size_t w = 0; w < writes.size(); ++w)
  {
    for (const auto& read : reads)
      if (SameFile(writes[w].path, read.path))
        throw Error(ExitCode::Usage, std::string(writes[w].role) + " " + writes[w].path + " is " + read.role +
                                         ": refusing to overwrite an input");
    for (size_t other = w + 1; other < writes.size(); ++other)
      if (SameFile(writes[w].path, writes[other].path))
        throw Error(ExitCode::Usage, std::string(writes[w].role) + " and " + writes[other].role + " are the same file");
  }
}

// Parameter texts at the start of the render; all of them, or only those off their default.
std::vector<std::pair<std::string, std::string>> Settings(PluginSession& session, bool changedOnly)
{
  // Values are compared by their displayed text, so a value that differs from the default only
  // below the display precision counts as unchanged.
  std::vector<std::pair<std::string, std::string>> settings;
  for (const auto& param : session.params())
  {
    // This reads the value at the time of the call: Run calls it before the render for the report
    // and after the render for the plot subtitle.
    const double value = session.currentValue(param);
    if (changedOnly && session.valueText(param, value) == session.valueText(param, param.default_value))
      continue;
    settings.emplace_back(param.name, session.valueText(param, value));
  }
  return settings;
}

// The layers apply in order: state file, then preset, then the --set values. All the --set values
// are parsed first, their warnings are printed, and setValues gets them in one call.
void ApplySettings(PluginSession& session, const Options& options, const Console& console)
{
  if (options.stateIn)
    session.loadState(ReadFileBytes(*options.stateIn, "state file"), *options.stateIn);
  if (options.preset)
    session.loadPreset(*options.preset);

  std::vector<std::pair<clap_id, double>> values;
  std::vector<std::string> warnings;
  for (const auto& setting : options.settings)
  {
    const clap_param_info_t& param = session.findParam(setting.name);
    values.emplace_back(param.id, session.parseValue(param, setting.value, warnings));
  }
  console.warn(warnings);
  session.setValues(values);
}

// Each point's time becomes a frame by rounding seconds times the rate; 1.25 s at 48000 Hz gives
// frame 60000. With a known length, points at or past the last frame are dropped with a warning;
// with frames() of 0 or less, none are dropped.
std::vector<ParamEvent> AutomationEvents(PluginSession& session, const Options& options, const InputFile& input,
                                         const Console& console)
{
  std::vector<ParamEvent> events;
  std::vector<std::string> warnings;
  const int rate = input.format().sampleRate;
  for (const auto& automation : options.automations)
  {
    const clap_param_info_t& param = session.findParam(automation.name);
    // A parameter that does not allow automation is a usage error rather than a warning.
    if (!(param.flags & CLAP_PARAM_IS_AUTOMATABLE))
      throw Error(ExitCode::Usage, std::string(param.name) + " cannot be automated (the plug-in says so); use --set");
    for (const auto& point : automation.points)
    {
      const double value = session.parseValue(param, point.value, warnings);
      const auto frame = static_cast<uint64_t>(std::llround(point.seconds * rate));
      if (input.frames() > 0 && frame >= static_cast<uint64_t>(input.frames()))
      {
        warnings.push_back(std::string(param.name) + " at " + FormatNumber(point.seconds, 3) +
                           " s is past the end of the input; ignored");
        continue;
      }
      events.push_back({frame, param.id, value});
    }
  }
  console.warn(warnings);
  // The stable sort orders events by frame and keeps points on the same frame in the order they
  // were given.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
  return events;
}

// Returns true for 64-bit buffers. Float32 is always false, Float64 without plug-in support is an
// error, and PluginPreference follows prefers64.
bool ChooseBufferFormat(PluginSession& session, BufferFormat wanted)
{
  switch (wanted)
  {
    case BufferFormat::Float32: return false;
    case BufferFormat::Float64:
      if (!session.supports64())
        throw Error(ExitCode::Refused, session.name() + " does not take 64-bit buffers");
      return true;
    case BufferFormat::PluginPreference: break;
  }
  return session.prefers64();
}

int Run(const Options& options, Clock::time_point started)
{
  const Console console(options.quiet);
  CheckDistinctFiles(options);

  // Inputs first: a typo in a file name should not wait for the plug-in to load.
  std::unique_ptr<InputFile> input, sidechain;
  // This stays 0 when nothing renders; only the render path reads it.
  int outputFormat = 0;
  // A side-chain must match INPUT's rate, because the plug-in is activated at INPUT's rate alone.
  if (options.renders())
  {
    input = std::make_unique<InputFile>(options.input, "INPUT");
    if (options.sidechain)
    {
      sidechain = std::make_unique<InputFile>(*options.sidechain, "side-chain");
      if (sidechain->format().sampleRate != input->format().sampleRate)
        throw Error(ExitCode::Input, "the side-chain runs at " + std::to_string(sidechain->format().sampleRate) +
                                         " Hz, INPUT at " + std::to_string(input->format().sampleRate) + " Hz");
    }
    outputFormat = ResolveOutputFormat(input->format(), options.format, options.bits);
  }

  PluginSession session(options.pluginPath ? *options.pluginPath : DefaultPluginPath(), options.pluginId);
  // Log messages are drained after loading and again after the settings, so warnings print in the
  // order things happened.
  console.warn(session.takeLogMessages());
  ApplySettings(session, options, console);
  console.warn(session.takeLogMessages());

  // The listing comes after the state, preset and --set values, so it shows the values a render
  // would start from.
  if (options.list)
  {
    PrintListing(session, std::cout);
    return 0;
  }
  // The state is saved before any render and before automation, so it holds the starting settings;
  // it is written even when nothing renders.
  if (options.stateOut)
    WriteFileBytes(*options.stateOut, session.saveState());
  if (!options.renders())
    return 0;

  const AudioFormat& inFormat = input->format();
  RenderJob job;
  job.input = input.get();
  job.sidechain = sidechain.get();
  job.events = AutomationEvents(session, options, *input, console);
  // A side-chain width of 0 asks for ports without a side-chain.
  job.ports = session.choosePorts(static_cast<uint32_t>(inFormat.channels),
                                  sidechain ? static_cast<uint32_t>(sidechain->format().channels) : 0);
  job.use64 = ChooseBufferFormat(session, options.buffers);
  job.blockFrames = options.block;
  job.compensateLatency = options.compensateLatency;
  job.interrupted = &gInterrupted;

  const bool offline = !options.realtime;
  // The offline mode is only requested when --realtime is absent; a refusal is a warning, and the
  // render goes on.
  if (offline && !session.setRenderMode(true))
    console.warn(session.name() + " refused the offline render mode; rendering in real-time mode");
  session.activate(inFormat.sampleRate, options.block);
  // Latency is read after activation, where the plug-in has its sample rate and block size.
  job.latency = session.latency();
  console.warn(session.takeLogMessages());
  // These are captured before the render, so the report shows the starting values even when
  // automation changes them.
  const auto reportSettings = Settings(session, false);

  // The output width comes from the first output port chosen, not from INPUT's channels.
  const AudioFormat outFormat{inFormat.sampleRate, static_cast<int>(job.ports.outputs[0]), outputFormat};
  OutputFile output(options.output, outFormat);
  job.output = &output;

  const bool measure = options.report || options.plot;
  const uint32_t window = WindowFrames(inFormat.sampleRate);
  std::unique_ptr<StreamMeter> inMeter, outMeter;
  if (measure)
  {
    inMeter = std::make_unique<StreamMeter>(inFormat.sampleRate, inFormat.channels, window, 0, options.report);
    // Without compensation the output runs latency frames late; its windows start that much later.
    outMeter = std::make_unique<StreamMeter>(inFormat.sampleRate, outFormat.channels, window,
                                             options.compensateLatency ? 0 : job.latency, options.report);
    job.inputMeter = inMeter.get();
    job.outputMeter = outMeter.get();
  }

  // A negative frame count (unknown length) clamps to a total of 0.
  ProgressBar progress(static_cast<uint64_t>(std::max<int64_t>(0, input->frames())), inFormat.sampleRate,
                       options.quiet);
  if (progress.enabled())
    job.progress = [&](uint64_t frames) { progress.update(frames); };

  const RenderStats stats = Render(session, job);
  progress.finish();
  // The commit is reached only when Render returns; an exception from it skips the commit and
  // everything after.
  output.commit();
  session.deactivate();
  console.warn(session.takeLogMessages());
  if (stats.restartRequested)
    console.warn(session.name() + " asked for a restart during the render (its latency may have changed)");

  ReportData report;
  report.pluginTitle = session.title();
  report.pluginPath = session.path();
  report.settings = reportSettings;
  report.inputPath = options.input;
  report.inputFormat = DescribeFormat(inFormat.format);
  report.sampleRate = inFormat.sampleRate;
  report.inputChannels = inFormat.channels;
  report.sidechainPath = options.sidechain.value_or("");
  report.outputPath = options.output;
  report.outputFormat = DescribeFormat(outFormat.format);
  report.outputChannels = outFormat.channels;
  report.portConfiguration = job.ports.name;
  report.offline = offline;
  report.use64 = job.use64;
  report.blockFrames = job.blockFrames;
  report.latency = job.latency;
  report.compensated = options.compensateLatency;
  report.processSeconds = stats.processSeconds;
  report.framesProcessed = stats.framesProcessed;
  // When compensating, the latency frames processed past the input's end are taken off; for
  // example, 48064 processed with a latency of 64 gives 48000. With meters, this figure is
  // replaced below.
  report.input.frames = stats.framesProcessed - (options.compensateLatency ? job.latency : 0);
  if (measure)
  {
    report.input = inMeter->finish();
    report.output = outMeter->finish();
    report.gainReduction = MeasureGainReduction(report.input, report.output);
  }
  else
  {
    // Without meters, the output figure is the frame count the render wrote.
    report.output.frames = stats.framesWritten;
  }

  if (options.plot)
  {
    PlotData plot;
    plot.title = session.name() + ": " + BaseName(options.input) + " -> " + BaseName(options.output);
    std::vector<std::string> changed;
    // The plot uses the settings after the render, so automation shows its final values; only
    // values whose text differs from the default are listed.
    for (const auto& [name, text] : Settings(session, true))
      changed.push_back(name + " " + text);
    plot.subtitle = (changed.empty() ? std::string("default settings") : Join(changed, ", ")) + "; latency " +
                    std::to_string(job.latency) + " samples" + (options.compensateLatency ? " (compensated)" : "");
    plot.sampleRate = inFormat.sampleRate;
    plot.windowFrames = window;
    // The plot points into report, which lives until Run returns, past DrawPlot.
    plot.input = &report.input;
    plot.output = &report.output;
    plot.gainReduction = &report.gainReduction;
    DrawPlot(*options.plot, plot);
  }

  // Wall time counts from main's start, so it includes option parsing, plug-in loading and
  // plotting.
  report.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  // The report goes to stdout and the timing to stderr, so a JSON report stays alone on stdout.
  if (options.report)
    std::cout << (options.json ? FormatReportJson(report) : FormatReportText(report)) << std::flush;
  if (options.timing)
    std::fprintf(stderr, "kestrel-render: timing: %s\n", FormatTiming(report).c_str());
  return 0;
}

} // namespace

} // namespace krender

int main(int argc, char** argv)
{
  using namespace krender;
  // The start time is taken before anything else, so the reported wall time covers the whole run.
  const auto started = Clock::now();
  InstallSignalHandlers();
  try
  {
    const Options options = ParseOptions(argc, argv);
    // Help wins over version, version over the demo, and the demo over a render.
    if (options.help)
    {
      std::cout << HelpText();
      return 0;
    }
    if (options.version)
    {
      std::cout << VersionText();
      return 0;
    }
    if (options.generateDemo)
    {
      WriteDemo(*options.generateDemo, options.demoSeconds);
      return 0;
    }
    return Run(options, started);
  }
  catch (const Error& error)
  {
    std::fprintf(stderr, "kestrel-render: %s\n", error.what());
    // An Error carries its own exit code; any other std::exception exits with Failure.
    return static_cast<int>(error.code());
  }
  catch (const std::exception& error)
  {
    std::fprintf(stderr, "kestrel-render: %s\n", error.what());
    return static_cast<int>(ExitCode::Failure);
  }
}
