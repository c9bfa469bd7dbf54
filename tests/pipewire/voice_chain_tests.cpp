// The shipped "Kestrel Voice" filter chain in a PipeWire daemon of the test's own: a spoken-like
// signal played into the (virtual) default microphone comes out of "Kestrel Voice" as Kestrel
// (Mono) makes it from the same signal with the same settings, out-of-range control values
// (from the configuration or from pw-cli) act as the nearest value in range, and a missing
// bundle leaves the daemon running with the chain's failure in its log.

#include <sndfile.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lv2Rig.h"
#include "PrivatePipeWire.h"

namespace
{
using kestrel::test::ChildProcess;
using kestrel::test::PrivatePipeWire;
using kestrel::test::ReadTextFile;
using kestrel::test::ToolResult;

constexpr int kRate = 48000;
constexpr uint32_t kBlock = 1024;
using Controls = std::map<std::string, float>;

// What the shipped chain sets: speech settings.
const Controls kSpeech = {{"threshold", -24.0f}, {"ratio", -3.0f},     {"gain", 0.0f},       {"softknee", 1.0f},
                          {"det_input", 0.0f},   {"auto_makeup", 1.0f}, {"det_level", 1.0f}, {"det_source", 0.0f},
                          {"oversampling", 0.0f}};

#define SKIP_WITHOUT_PIPEWIRE()                                                                  \
  do                                                                                             \
  {                                                                                              \
    const auto missing = PrivatePipeWire::MissingPrograms();                                     \
    if (!missing.empty())                                                                        \
    {                                                                                            \
      std::string names;                                                                         \
      for (const std::string& m : missing)                                                       \
        names += " " + m;                                                                        \
      GTEST_SKIP() << "PipeWire is not installed (missing:" << names << ")";                     \
    }                                                                                            \
  } while (false)

#ifdef KESTREL_SANITIZED_BUILD
#define SKIP_IF_MODULE_CANNOT_LOAD() \
  GTEST_SKIP() << "a Kestrel.so built for ThreadSanitizer cannot load into the uninstrumented PipeWire daemon"
#else
#define SKIP_IF_MODULE_CANNOT_LOAD() (void)0
#endif

/** Two seconds of a voice-like signal: a 140 Hz buzz with harmonics, in syllables at about
 *  4 per second, a loud phrase (peaks near -2 dBFS) then a quiet one (near -27 dBFS). */
std::vector<float> SpokenSignal()
{
  std::vector<float> x(2 * kRate);
  double phase = 0.0;
  for (size_t i = 0; i < x.size(); ++i)
  {
    const double t = static_cast<double>(i) / kRate;
    const double f0 = 140.0 * (1.0 + 0.05 * std::sin(2.0 * M_PI * 1.3 * t));
    phase += 2.0 * M_PI * f0 / kRate;
    const double buzz = (std::sin(phase) + 0.5 * std::sin(2.0 * phase + 0.7) + 0.3 * std::sin(3.0 * phase + 1.9) +
                         0.2 * std::sin(5.0 * phase + 0.4)) /
                        2.0;
    const double syllable = std::pow(std::sin(M_PI * std::fmod(t * 4.2, 1.0)), 2.0);
    const double level = t < 1.0 ? 0.9 : 0.05;
    x[i] = static_cast<float>(level * syllable * buzz);
  }
  return x;
}

/** The same signal through Kestrel (Mono) loaded directly through lilv. */
std::vector<float> ThroughPlugin(const std::vector<float>& input, const Controls& controls)
{
  kestrel_lv2_test::Lv2World world;
  kestrel_lv2_test::UridMap urids;
  kestrel_lv2_test::Lv2Instance plugin(world.Plugin(kestrel_lv2_test::kMonoURI), urids, kRate, kBlock);
  EXPECT_TRUE(plugin);
  if (!plugin)
    return {};
  for (const auto& [symbol, value] : controls)
    plugin.Control(symbol) = value;
  plugin.Activate();
  std::vector<float> output(input.size());
  for (size_t pos = 0; pos < input.size(); pos += kBlock)
  {
    const auto n = static_cast<uint32_t>(std::min<size_t>(kBlock, input.size() - pos));
    std::copy_n(input.begin() + static_cast<long>(pos), n, plugin.Audio("in"));
    plugin.Run(n);
    std::copy_n(plugin.Audio("out"), n, output.begin() + static_cast<long>(pos));
  }
  return output;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples)
{
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f)
    return false;
  const auto written = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
  return written == static_cast<sf_count_t>(samples.size());
}

std::vector<float> ReadWav(const std::string& path)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f)
    return {};
  std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, samples.data(), info.frames);
  sf_close(f);
  return info.channels == 1 ? samples : std::vector<float>{};
}

/** A temporary LV2 path holding the LV2 schema bundles and the built bundle (or not):
 *  no other plug-in installed on the machine is seen by the daemon. */
class Lv2Path
{
public:
  explicit Lv2Path(bool withBundle)
  {
    char pattern[] = "/tmp/kestrel-pw-lv2-XXXXXX";
    if (const char* dir = mkdtemp(pattern))
      mDir = dir;
    if (mDir.empty())
      return;
    std::error_code ec;
    for (const char* schema : kestrel_lv2_test::kSchemaBundles)
      if (std::filesystem::is_directory(kestrel_lv2_test::SchemaBundlePath(schema), ec))
        std::filesystem::create_directory_symlink(kestrel_lv2_test::SchemaBundlePath(schema),
                                                  mDir / (std::string(schema) + ".lv2"), ec);
    if (withBundle)
      std::filesystem::create_directory_symlink(KESTREL_LV2_BUNDLE, mDir / "Kestrel.lv2");
  }
  ~Lv2Path()
  {
    std::error_code ec;
    if (!mDir.empty())
      std::filesystem::remove_all(mDir, ec);
  }
  std::string str() const { return mDir.string(); }

private:
  std::filesystem::path mDir;
};

std::string ShippedChain() { return ReadTextFile(KESTREL_VOICE_CHAIN_CONF); }

/** The chain's text with one control's value replaced. */
std::string WithControl(std::string conf, const std::string& symbol, const std::string& value)
{
  const std::regex line("\n\\s*" + symbol + "\\s*=\\s*([-+0-9.]+)");
  EXPECT_EQ(std::distance(std::sregex_iterator(conf.begin(), conf.end(), line), std::sregex_iterator()), 1)
    << "control " << symbol << " in the chain";
  std::smatch m;
  if (std::regex_search(conf, m, line))
    conf.replace(static_cast<size_t>(m.position(1)), static_cast<size_t>(m.length(1)), value);
  return conf;
}

/**
 * Plays the signal (and a second of silence, so the signal has passed through the graph
 * when the player ends) into the test microphone while recording "Kestrel Voice".
 */
std::vector<float> PlayThroughChain(PrivatePipeWire& pw, const std::vector<float>& signal)
{
  std::vector<float> played = signal;
  played.resize(signal.size() + kRate, 0.0f);
  const std::string in = (pw.Dir() / "in.wav").string();
  const std::string out = (pw.Dir() / "out.wav").string();
  EXPECT_TRUE(WriteWav(in, played));

  // The session manager feeds the chain from the default microphone.
  EXPECT_TRUE(pw.WaitForLink("test-mic:capture_MONO", "capture.kestrel_voice:input_MONO"))
    << ReadTextFile((pw.Dir() / "wireplumber.log").string()) << pw.DaemonLog();

  ChildProcess recorder;
  EXPECT_TRUE(pw.StartClient(recorder, "pw-cat",
                             {"--record", "--target", "kestrel_voice", "-P", "{ node.name = test-recorder }",
                              "--format", "f32", "--rate", std::to_string(kRate), "--channels", "1", out},
                             "recorder.log"));
  EXPECT_TRUE(pw.WaitForLink("kestrel_voice:capture_MONO", "test-recorder:input_MONO"))
    << ReadTextFile((pw.Dir() / "recorder.log").string());

  // The player waits unlinked (no data flows) until it is linked to the microphone's input.
  ChildProcess player;
  EXPECT_TRUE(pw.StartClient(player, "pw-cat",
                             {"--playback", "--target", "0", "-P", "{ node.name = test-player }", in}, "player.log"));
  EXPECT_TRUE(pw.WaitForOutputPort("test-player:output_MONO"));
  const ToolResult link = pw.Tool("pw-link", {"test-player:output_MONO", "test-mic:input_MONO"});
  EXPECT_EQ(link.exitCode, 0) << link.output;
  EXPECT_TRUE(player.Wait(30000)) << "the player did not finish";
  EXPECT_EQ(player.ExitCode(), 0) << ReadTextFile((pw.Dir() / "player.log").string());

  recorder.Signal(SIGINT); // pw-cat closes its file properly on SIGINT
  EXPECT_TRUE(recorder.Wait(5000)) << "the recorder did not stop";
  recorder.Stop();
  return ReadWav(out);
}

/** The recording lined up with the reference: the first sample that is clearly not silence
 *  in each, then the best of a few samples around it. Empty when no such sample is found. */
std::vector<float> LinedUp(const std::vector<float>& recorded, const std::vector<float>& reference)
{
  auto firstSound = [](const std::vector<float>& x) {
    return std::find_if(x.begin(), x.end(), [](float v) { return std::fabs(v) > 1e-4f; }) - x.begin();
  };
  const long rec = firstSound(recorded);
  const long ref = firstSound(reference);
  if (rec == static_cast<long>(recorded.size()) || ref == static_cast<long>(reference.size()))
    return {};
  double best = INFINITY;
  std::vector<float> bestAligned;
  for (long shift = -4; shift <= 4; ++shift)
  {
    const long start = rec - ref + shift;
    if (start < 0 || start + static_cast<long>(reference.size()) > static_cast<long>(recorded.size()))
      continue;
    std::vector<float> aligned(recorded.begin() + start, recorded.begin() + start + static_cast<long>(reference.size()));
    double worst = 0.0;
    for (size_t i = 0; i < aligned.size(); ++i)
      worst = std::max(worst, static_cast<double>(std::fabs(aligned[i] - reference[i])));
    if (worst < best)
    {
      best = worst;
      bestAligned = std::move(aligned);
    }
  }
  return bestAligned;
}

void ExpectSameAudio(const std::vector<float>& recorded, const std::vector<float>& reference)
{
  ASSERT_FALSE(recorded.empty()) << "nothing was recorded";
  const std::vector<float> aligned = LinedUp(recorded, reference);
  ASSERT_EQ(aligned.size(), reference.size()) << "the recording (" << recorded.size()
                                              << " frames) does not hold the whole signal";
  double worst = 0.0;
  size_t where = 0;
  for (size_t i = 0; i < aligned.size(); ++i)
  {
    const double d = std::fabs(aligned[i] - reference[i]);
    if (d > worst)
    {
      worst = d;
      where = i;
    }
  }
  // The same float arithmetic on both sides; only block boundaries differ.
  EXPECT_LT(worst, 1e-5) << "at frame " << where << ": " << aligned[where] << " against " << reference[where];
}

double PeakOf(const std::vector<float>& x, size_t from, size_t to)
{
  float peak = 0.0f;
  for (size_t i = from; i < to && i < x.size(); ++i)
    peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

TEST(VoiceChain, CompressesTheMicrophoneAsThePluginDoesWithTheSpeechSettings)
{
  SKIP_WITHOUT_PIPEWIRE();
  SKIP_IF_MODULE_CANNOT_LOAD();
  const Lv2Path lv2(true);
  PrivatePipeWire pw;
  ASSERT_TRUE(pw.Start(ShippedChain(), lv2.str(), true)) << pw.Error();

  const std::vector<float> signal = SpokenSignal();
  const std::vector<float> reference = ThroughPlugin(signal, kSpeech);
  // The settings do something: the quiet phrase is brought nearer to the loud one (the
  // second half of each phrase, once the compressor has settled).
  const double before = PeakOf(signal, kRate / 2, kRate) / PeakOf(signal, 3 * kRate / 2, 2 * kRate);
  const double after = PeakOf(reference, kRate / 2, kRate) / PeakOf(reference, 3 * kRate / 2, 2 * kRate);
  ASSERT_LT(after, 0.7 * before);

  ExpectSameAudio(PlayThroughChain(pw, signal), reference);
  EXPECT_TRUE(pw.DaemonRunning());
  // Nothing from the sanitizers (in their build) about the plug-in inside the daemon.
  EXPECT_EQ(pw.DaemonLog().find("runtime error"), std::string::npos) << pw.DaemonLog();
}

TEST(VoiceChain, OutOfRangeControlsFromTheConfigurationAndPwCliActAsTheNearestValueInRange)
{
  SKIP_WITHOUT_PIPEWIRE();
  SKIP_IF_MODULE_CANNOT_LOAD();
  const Lv2Path lv2(true);
  std::string conf = ShippedChain();
  conf = WithControl(conf, "ratio", "-50");    // below -20
  conf = WithControl(conf, "gain", "35");      // above 20 dB
  conf = WithControl(conf, "softknee", "7");   // above On
  conf = WithControl(conf, "det_level", "-2"); // below Peak
  PrivatePipeWire pw;
  ASSERT_TRUE(pw.Start(conf, lv2.str(), true)) << pw.Error();
  // PipeWire hands the value on as it is; the plug-in must clamp it.
  const ToolResult set =
    pw.Tool("pw-cli", {"set-param", "kestrel_voice", "Props", R"({ params = [ "kestrel:threshold" -100.0 ] })"});
  ASSERT_EQ(set.exitCode, 0) << set.output;

  Controls clamped = kSpeech;
  clamped["threshold"] = -60.0f;
  clamped["ratio"] = -20.0f;
  clamped["gain"] = 20.0f;
  clamped["softknee"] = 1.0f;
  clamped["det_level"] = 0.0f;
  const std::vector<float> signal = SpokenSignal();
  ExpectSameAudio(PlayThroughChain(pw, signal), ThroughPlugin(signal, clamped));
  EXPECT_TRUE(pw.DaemonRunning());
}

TEST(VoiceChain, MissingBundleIsReportedAndTheDaemonRunsWithoutTheChain)
{
  SKIP_WITHOUT_PIPEWIRE();
  const Lv2Path empty(false);
  PrivatePipeWire pw;
  ASSERT_TRUE(pw.Start(ShippedChain(), empty.str(), false)) << pw.Error();

  const ToolResult nodes = pw.Tool("pw-cli", {"ls", "Node"});
  ASSERT_EQ(nodes.exitCode, 0) << nodes.output;
  EXPECT_NE(nodes.output.find("test-mic"), std::string::npos) << nodes.output;
  EXPECT_EQ(nodes.output.find("kestrel_voice"), std::string::npos) << nodes.output;
  EXPECT_TRUE(pw.DaemonRunning());
  const std::string log = pw.DaemonLog();
  EXPECT_NE(log.find("can't load plugin https://fenmoor.audio/plugins/kestrel/mono"), std::string::npos) << log;
  EXPECT_NE(log.find("filter-chain"), std::string::npos) << log;
}

} // namespace
