// kestrel-render end to end: the built tool, the built module, short generated files.

#include "RenderToolFixture.h"

namespace render_test
{
namespace
{

constexpr int kRate = 48000;

// --- parameters, automation, side-chain --------------------------------------------

TEST_F(RenderToolTest, ParametersByNameOrIdAndAnySpellingGiveTheSameRender)
{
  // Two seeds give two different noise channels.
  WriteAudio(Path("in.wav"), {kRate, {Noise(0.5, 4800, 1), Noise(0.5, 4800, 2)}});
  // The same three settings spelled by name, by index, in mixed case with units, and with the
  // choice given as its number; index 6 is Det. Level.
  const std::vector<std::vector<std::string>> spellings = {
      {"Threshold=-30", "Ratio=-8", "Det. Level=RMS"},
      {"0=-30", "1=-8", "6=RMS"},
      {"threshold=\xE2\x88\x92" "30 dB", "RATIO=-8.0 :1", "det. level=rms"},
      {"0=-30dB", "1=-8", "6=1"},
  };
  // Samples, not bytes: a float WAV's PEAK chunk carries the time it was written.
  std::vector<std::vector<std::vector<double>>> outputs;
  for (size_t i = 0; i < spellings.size(); ++i)
  {
    SCOPED_TRACE(spellings[i][0]);
    std::vector<std::string> args;
    for (const auto& setting : spellings[i])
      args.insert(args.end(), {"--set", setting});
    args.insert(args.end(), {P("in.wav"), P("out" + std::to_string(i) + ".wav")});
    Render(args);
    outputs.push_back(ReadAudio(Path("out" + std::to_string(i) + ".wav")).channels);
    // Each spelling must give exactly the samples of the first.
    EXPECT_TRUE(outputs[i] == outputs[0]);
  }

  // Once compression takes effect, the default render must differ from the compressed one, which
  // shows the settings were applied at all.
  if (!EngineCompresses())
    GTEST_SKIP() << "the module does not compress yet";
  Render({P("in.wav"), P("default.wav")});
  EXPECT_FALSE(ReadAudio(Path("default.wav")).channels == outputs[0]);
}

TEST_F(RenderToolTest, OutOfRangeNumbersAreClampedWithAWarning)
{
  WriteAudio(Path("in.wav"), {kRate, {Noise(0.5, 4800)}});
  // Ratio accepts −20 to −1, so 4 is clamped to −1 (1:1); the render still succeeds, with the
  // warning on stderr.
  const RunResult result = Render({"--set", "Ratio=4", P("in.wav"), P("out.wav")});
  EXPECT_NE(result.err.find("warning: Ratio=4 is outside -20.0 :1 .. -1.0 :1; the plug-in uses -1.0 :1"),
            std::string::npos)
      << result.err;
}

// The time in seconds at which Gain reaches −6 dB, and the block size in frames.
struct AutomationCase
{
  double seconds;
  uint32_t block;
};

void PrintTo(const AutomationCase& c, std::ostream* os)
{
  *os << c.seconds << " s, blocks of " << c.block;
}

class AutomationTest : public RenderToolTest, public ::testing::WithParamInterface<AutomationCase>
{
};

TEST_P(AutomationTest, ChangeLandsAtTheStartOfTheBlockContainingItsTime)
{
  if (!EngineCompresses())
    GTEST_SKIP() << "the module's Gain has no effect yet";
  const auto [seconds, block] = GetParam();
  const std::vector<double> sine = Sine(440, 0.25, kRate / 2);
  WriteAudio(Path("in.wav"), {kRate, {sine}});
  // Real-time mode keeps the direct path: no latency, no filters.
  Render({"--realtime", "--block", std::to_string(block), "--automate",
          "Gain=0:0," + std::to_string(seconds) + ":-6", P("in.wav"), P("out.wav")});

  const Audio out = ReadAudio(Path("out.wav"));
  ASSERT_EQ(out.frames(), sine.size());
  // Rounded down to a block start: 0.25 s is 12000 frames, 46 whole blocks of 256, so 11776; 0.3 s
  // with blocks of 100 lands exactly on 14400; 0.1001 s is 4804 frames, so 4800; 0.02 s is 960
  // frames, under one block of 4096, so frame 0.
  const size_t change = static_cast<size_t>(seconds * kRate) / block * block;
  // −6 dB is a factor of about 0.501.
  const double gain = std::pow(10.0, -6.0 / 20.0);
  for (size_t i = 0; i < sine.size(); ++i)
  {
    const double expected = i < change ? sine[i] : sine[i] * gain;
    // A 1e-6 tolerance leaves no room for a ramp or smoothing around the change.
    ASSERT_NEAR(out.channels[0][i], expected, 1e-6) << "frame " << i << ", change expected at " << change;
  }
}

INSTANTIATE_TEST_SUITE_P(Times, AutomationTest,
                         ::testing::Values(AutomationCase{0.25, 256}, AutomationCase{0.3, 100},
                                           AutomationCase{0.1001, 64}, AutomationCase{0.02, 4096}),
                         [](const auto& info) {
                           // 0.25 s and blocks of 256 give At2500e4sBlock256.
                           return "At" + std::to_string(static_cast<int>(info.param.seconds * 10000)) + "e4sBlock" +
                                  std::to_string(info.param.block);
                         });

TEST_F(RenderToolTest, SidechainPicksThePortConfigurationOfItsWidth)
{
  struct Case
  {
    size_t main, sidechain;
    const char* configuration;
  };
  // Main width 1 or 2 times side-chain width 0, 1 or 2; the tool reports them as
  // main.sidechain-output, without the side-chain part when there is none.
  for (const Case& c : {Case{1, 0, "1-1"}, Case{1, 1, "1.1-1"}, Case{1, 2, "1.2-1"}, Case{2, 0, "2-2"},
                        Case{2, 1, "2.1-2"}, Case{2, 2, "2.2-2"}})
  {
    SCOPED_TRACE(c.configuration);
    // Every channel is a copy of the same noise.
    WriteAudio(Path("in.wav"), {kRate, std::vector<std::vector<double>>(c.main, Noise(0.1, 2400))});
    std::vector<std::string> args = {"--realtime", "--json"};
    if (c.sidechain)
    {
      WriteAudio(Path("sc.wav"), {kRate, std::vector<std::vector<double>>(c.sidechain, Noise(0.1, 2400))});
      args.insert(args.end(), {"--sidechain", P("sc.wav")});
    }
    args.insert(args.end(), {P("in.wav"), P("out.wav")});
    const RunResult result = Render(args);
    EXPECT_NE(result.out.find(std::string("\"ports\": \"") + c.configuration + "\""), std::string::npos)
        << result.out;
    // The output keeps the main input's channel count, whatever the side-chain width.
    EXPECT_EQ(ReadAudio(Path("out.wav")).channels.size(), c.main);
  }
}

TEST_F(RenderToolTest, LoudSidechainReducesTheOutputWhenTheDetectorListensToIt)
{
  if (!EngineCompresses())
    GTEST_SKIP() << "the module does not compress yet";
  const size_t frames = kRate / 5;
  const std::vector<double> main = Sine(440, 0.1, frames); // -20 dBFS peak, above a -30 dB threshold
  WriteAudio(Path("in.wav"), {kRate, {main, main}});
  WriteAudio(Path("loud.wav"), {kRate, {Sine(100, 0.9, frames), Sine(100, 0.9, frames)}});
  WriteAudio(Path("silent.wav"), {kRate, {std::vector<double>(frames), std::vector<double>(frames)}});
  const std::vector<std::string> settings = {"--realtime", "--set", "Threshold=-30", "--set", "Ratio=-8",
                                             "--set", "Det. Input=Sidechain"};

  auto render = [&](const std::string& sidechain, const std::string& output) {
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"--sidechain", P(sidechain), P("in.wav"), P(output)});
    Render(args);
    const Audio out = ReadAudio(Path(output));
    // RMS of the left channel over the second half, frames 4800 to 9600.
    return Rms(out.channels[0], frames / 2, frames);
  };
  const double reference = Rms(main, frames / 2, frames);
  const double withSilence = render("silent.wav", "quiet-sc.wav");
  const double withLoud = render("loud.wav", "loud-sc.wav");
  // With the detector on the side-chain, a silent side-chain must leave the main signal within 0.1
  // dB, although the main alone is 10 dB over the threshold.
  EXPECT_NEAR(Db(withSilence / reference), 0.0, 0.1) << "a silent side-chain must not trigger the detector";
  // The 0.9 side-chain peaks about 29 dB over the threshold and must cut the main by more than 6
  // dB.
  EXPECT_LT(Db(withLoud / reference), -6.0) << "a loud side-chain must reduce the main signal";
}

// --- buffers, latency, state ----------------------------------------------------------

TEST_F(RenderToolTest, Float32AndFloat64BuffersAgreeWithinFloatPrecision)
{
  WriteAudio(Path("in.wav"), {kRate, {Noise(0.7, 4800, 3), Sine(220, 0.6, 4800)}});
  const std::vector<std::string> settings = {"--set", "Threshold=-24", "--set", "Ratio=-6", "--set", "Softknee=On"};
  auto args = settings;
  args.insert(args.end(), {"--32bit", P("in.wav"), P("out32.wav")});
  Render(args);
  args = settings;
  // The 64-bit render writes 64-bit float samples; the 32-bit one keeps the input's 32-bit float
  // format.
  args.insert(args.end(), {"--64bit", "--bits", "64f", P("in.wav"), P("out64.wav")});
  Render(args);

  const Audio a = ReadAudio(Path("out32.wav")), b = ReadAudio(Path("out64.wav"));
  ASSERT_EQ(a.channels.size(), 2u);
  ASSERT_EQ(a.frames(), b.frames());
  double worst = 0;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < a.frames(); ++i)
      worst = std::max(worst, std::fabs(a.channels[c][i] - b.channels[c][i]));
  // 1e-5 is about −100 dBFS.
  EXPECT_LT(worst, 1e-5);
}

TEST_F(RenderToolTest, CompensationDropsExactlyTheReportedLatencyAndRendersTheTail)
{
  // A band-limited impulse (a 32-sample Hann pulse) in a tenth of a second of silence.
  const size_t frames = kRate / 10, at = 1000;
  std::vector<double> pulse(frames, 0.0);
  for (size_t k = 0; k < 32; ++k)
    pulse[at + k] = 0.5 - 0.5 * std::cos(2 * M_PI * (static_cast<double>(k) + 0.5) / 32);
  WriteAudio(Path("in.wav"), {kRate, {pulse}});

  const RunResult raw = Render({"--json", P("in.wav"), P("raw.wav")});
  // The JSON report's latency.samples holds the latency the module reported.
  const auto latency = static_cast<size_t>(JsonNumber(raw.out, "latency", "samples"));
  if (latency == 0)
    GTEST_SKIP() << "the module reports no latency in offline rendering";
  // Same input and default settings, with the leading latency frames dropped.
  Render({"--compensate-latency", P("in.wav"), P("aligned.wav")});

  const Audio a = ReadAudio(Path("raw.wav")), b = ReadAudio(Path("aligned.wav"));
  ASSERT_EQ(a.frames(), frames);
  ASSERT_EQ(b.frames(), frames);
  for (size_t i = 0; i + latency < frames; ++i)
    ASSERT_EQ(b.channels[0][i], a.channels[0][i + latency]) << "frame " << i << ", latency " << latency;

  // The pulse comes out where it went in.
  auto correlation = [&](long lag) {
    double sum = 0;
    for (size_t i = at; i < at + 32; ++i)
      sum += pulse[i] * b.channels[0][static_cast<size_t>(static_cast<long>(i) + lag)];
    return sum;
  };
  long best = 0;
  // Lags −16 to 16 around the 32 pulse samples at 1000 touch frames 984 to 1047, all inside the
  // file; the strict > keeps the current best on ties.
  for (long lag = -16; lag <= 16; ++lag)
    if (correlation(lag) > correlation(best))
      best = lag;
  // A best lag of 0 means the pulse lines up with where it was written.
  EXPECT_EQ(best, 0);
}

TEST_F(RenderToolTest, StateOutThenStateInReproducesTheRenderBitForBit)
{
  WriteAudio(Path("in.wav"), {kRate, {Noise(0.6, 4800, 5), Noise(0.6, 4800, 6)}});
  // The state saved after these settings is loaded by the second render, which must give identical
  // samples without any --set.
  Render({"--set", "Threshold=-27", "--set", "Ratio=-5", "--set", "Det. Level=RMS", "--set", "Gain=3",
          "--state-out", P("state.bin"), P("in.wav"), P("first.wav")});
  Render({"--state-in", P("state.bin"), P("in.wav"), P("second.wav")});
  const Audio first = ReadAudio(Path("first.wav")), second = ReadAudio(Path("second.wav"));
  ASSERT_EQ(first.frames(), 4800u);
  EXPECT_TRUE(first.channels == second.channels);

  // Without INPUT and OUTPUT only the state is written: the same bytes.
  Render({"--set", "Threshold=-27", "--set", "Ratio=-5", "--set", "Det. Level=RMS", "--set", "Gain=3",
          "--state-out", P("state-only.bin")});
  // Saving only the state, with no files, gives the same bytes as the state saved alongside a
  // render.
  EXPECT_TRUE(ReadText(Path("state-only.bin")) == ReadText(Path("state.bin")));
}

// --- report -------------------------------------------------------------------------

class GainReportTest : public RenderToolTest, public ::testing::WithParamInterface<std::vector<std::string>>
{
};

TEST_P(GainReportTest, MeasuresAFixedGainAsAConstantReduction)
{
  if (!EngineCompresses())
    GTEST_SKIP() << "the module's Gain has no effect yet";
  // Two 0.5 sines at 1000 and 1500 Hz, 0.2 s long.
  WriteAudio(Path("in.wav"), {kRate, {Sine(1000, 0.5, kRate / 5), Sine(1500, 0.5, kRate / 5)}});
  std::vector<std::string> args = GetParam();
  // With the default 0 dB threshold and 1:1 ratio, Gain −6 dB is the only change, so the report
  // must show a steady 6 dB reduction.
  args.insert(args.end(), {"--json", "--set", "Gain=-6", P("in.wav"), P("out.wav")});
  const RunResult result = Render(args);

  EXPECT_NEAR(JsonNumber(result.out, "gain_reduction_db", "mean"), 6.0, 0.05) << result.out;
  EXPECT_NEAR(JsonNumber(result.out, "gain_reduction_db", "min"), 6.0, 0.3);
  EXPECT_NEAR(JsonNumber(result.out, "gain_reduction_db", "max"), 6.0, 0.3);
  const double inRms = JsonNumber(result.out, "input", "rms_dbfs");
  // JsonNumber takes the first match, so the search starts at "output": to pass over the input's
  // levels.
  const size_t output = result.out.find("\"output\":");
  ASSERT_NE(output, std::string::npos);
  // Output RMS is the input's minus 6 dB.
  EXPECT_NEAR(JsonNumber(result.out.substr(output), "levels", "rms_dbfs"), inRms - 6.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Modes, GainReportTest,
                         ::testing::Values(std::vector<std::string>{"--realtime"}, std::vector<std::string>{},
                                           std::vector<std::string>{"--compensate-latency"}),
                         [](const auto& info) {
                           // The empty list is offline without compensation; otherwise the first
                           // argument picks the name.
                           return info.param.empty() ? std::string("OfflineUncompensated")
                                  : info.param[0] == "--realtime" ? std::string("Realtime")
                                                                  : std::string("OfflineCompensated");
                         });

TEST_F(RenderToolTest, TextReportAndPlotDescribeTheRender)
{
  WriteAudio(Path("in.wav"), {kRate, {Sine(1000, 0.5, kRate / 10)}});
  const RunResult result = Render({"--report", "--plot", P("levels.png"), P("in.wav"), P("out.wav")});
  for (const char* expected : {"Input", "Output", "Peak (dBFS)", "RMS (dBFS)", "Loudness (LUFS)",
                               "Gain reduction (dB)", "not read from the plug-in", "Latency"})
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << " missing from\n" << result.out;

  // A 1200 x 720 PNG.
  const std::string png = ReadText(Path("levels.png"));
  // 24 bytes cover the signature and both IHDR fields read below.
  ASSERT_GT(png.size(), 24u);
  // The eight-byte PNG signature.
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Reads four bytes from at as a big-endian unsigned 32-bit number, the byte order PNG uses.
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  // After the 8-byte signature come the IHDR chunk's 4-byte length and 4-byte type, so the width
  // sits at byte 16 and the height at byte 20.
  EXPECT_EQ(be32(16), 1200u);
  EXPECT_EQ(be32(20), 720u);
}

// --- files ----------------------------------------------------------------------------

struct FormatCase
{
  const char* name;
  const char* inputName;
  int inputFormat;
  std::vector<std::string> options;
  const char* outputName;
  int expectedFormat;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
  *os << c.name;
}

class OutputFormatTest : public RenderToolTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(OutputFormatTest, KeepsTheInputsFormatAndRateUnlessAsked)
{
  const FormatCase& c = GetParam();
  // 44100 Hz and 4410 frames (0.1 s), in the format the case names.
  WriteAudio(Path(c.inputName), {44100, {Noise(0.3, 4410)}}, c.inputFormat);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {P(c.inputName), P(c.outputName)});
  Render(args);
  const Audio out = ReadAudio(Path(c.outputName));
  // The masks keep container and encoding and drop the endianness bits.
  EXPECT_EQ(out.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.expectedFormat);
  EXPECT_EQ(out.rate, 44100);
  EXPECT_EQ(out.frames(), 4410u);
}

// Without --format or --bits the output keeps the input's container and encoding; AiffToWavFloat
// and FloatTo16 are the explicit conversions.
INSTANTIATE_TEST_SUITE_P(
    Formats, OutputFormatTest,
    ::testing::Values(
        FormatCase{"Wav16", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{"Flac24", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, {}, "out.flac",
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        FormatCase{"AiffToWavFloat", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {"--format", "wav", "--bits", "32f"},
                   "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        FormatCase{"FloatTo16", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {"--bits", "16"}, "out.wav",
                   SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{"OggStaysVorbis", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {}, "out.ogg",
                   SF_FORMAT_OGG | SF_FORMAT_VORBIS}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderToolTest, AnotherPluginIsLoadedByPathAndId)
{
  const Audio in{kRate, {Noise(0.5, 4800, 7), Noise(0.5, 4800, 8)}};
  WriteAudio(Path("in.wav"), in);
  // The stub module is chosen by path and one plug-in in it by ID; its output must be the input
  // halved, compared as floats.
  Render({"--plugin", KESTREL_STUB_EFFECT_PATH, "--id", "org.kestrel-tests.half-gain", P("in.wav"), P("out.wav")});
  const Audio out = ReadAudio(Path("out.wav"));
  ASSERT_EQ(out.frames(), in.frames());
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < in.frames(); ++i)
      ASSERT_FLOAT_EQ(static_cast<float>(out.channels[c][i]), static_cast<float>(in.channels[c][i] / 2));
}

TEST_F(RenderToolTest, GeneratedDemoIsAStereoLoopPeakingAtMinusOneDbfs)
{
  // --seconds 2 at 48 kHz gives 96000 frames.
  Render({"--generate-demo", P("demo.wav"), "--seconds", "2"});
  const Audio demo = ReadAudio(Path("demo.wav"));
  ASSERT_EQ(demo.channels.size(), 2u);
  EXPECT_EQ(demo.rate, 48000);
  EXPECT_EQ(demo.frames(), 96000u);
  double peak = 0;
  for (const auto& channel : demo.channels)
    for (double v : channel)
      peak = std::max(peak, std::fabs(v));
  // −1 dBFS is a peak of about 0.891.
  EXPECT_NEAR(Db(peak), -1.0, 0.01);
}

// --- failures --------------------------------------------------------------------------

struct FailureCase
{
  const char* name;
  std::vector<std::string> options; // "@x" stands for the path of file x in the test directory
  const char* input;                // file name; "@out" would be the output itself
  int exitCode;
  const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
  *os << c.name;
}

class FailureTest : public RenderToolTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailureTest, ExitsWithItsCodeAndOneLineAndLeavesTheOutputAlone)
{
  const FailureCase& c = GetParam();
  // Fixture files: stereo, three-channel, 22050 Hz, not audio at all, and a sentinel out.wav whose
  // text must survive every failure.
  WriteAudio(Path("stereo.wav"), {kRate, {Noise(0.3, 2400), Noise(0.3, 2400)}});
  WriteAudio(Path("three.wav"), {kRate, {Noise(0.3, 2400), Noise(0.3, 2400), Noise(0.3, 2400)}});
  WriteAudio(Path("slow.wav"), {22050, {Noise(0.3, 2205), Noise(0.3, 2205)}});
  WriteText(Path("garbage.wav"), "this is not audio\n");
  WriteText(Path("out.wav"), "previous output\n");
  // Entry count before the run; Run's capture files lie outside the directory and do not change
  // it.
  const auto before = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  const std::string stereoBefore = ReadText(Path("stereo.wav"));

  std::vector<std::string> args;
  for (const auto& option : c.options)
    args.push_back(option.starts_with("@") ? P(option.substr(1)) : option);
  args.insert(args.end(), {P(c.input), P("out.wav")});
  // Run rather than Render, since these runs must fail.
  const RunResult result = Run(args);

  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_TRUE(result.err.starts_with("kestrel-render: ")) << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  // Exactly one newline: the whole error fits on one line.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  // No partial or temporary file, and the previous output untouched.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), before);
  EXPECT_EQ(ReadText(Path("out.wav")), "previous output\n");
  EXPECT_TRUE(ReadText(Path("stereo.wav")) == stereoBefore) << "INPUT changed";
}

// Exit code 2 marks bad arguments, 3 unreadable inputs or state, 4 plug-in loading, and 5
// configurations the plug-in refuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    ::testing::Values(
        FailureCase{"MissingInput", {}, "missing.wav", 3, "cannot read INPUT"},
        FailureCase{"UnreadableInput", {}, "garbage.wav", 3, "cannot read INPUT"},
        FailureCase{"MissingSidechain", {"--sidechain", "@none.wav"}, "stereo.wav", 3, "cannot read side-chain"},
        FailureCase{"RefusedState", {"--state-in", "@garbage.wav"}, "stereo.wav", 3, "refused the state"},
        FailureCase{"UnknownParameter",
                    {"--set", "Thresh=-3"},
                    "stereo.wav",
                    2,
                    "unknown parameter \"Thresh\" (parameters: Threshold, Ratio, Gain, Softknee, Det. Input"},
        FailureCase{"UnparsableNumber", {"--set", "Threshold=loud"}, "stereo.wav", 2, "not a value of Threshold"},
        FailureCase{"UnparsableChoice", {"--set", "Softknee=maybe"}, "stereo.wav", 2, "(one of: Off, On)"},
        FailureCase{"UnparsableAutomation", {"--automate", "Gain=0.1:-3,0.2"}, "stereo.wav", 2, "TIME:VALUE"},
        FailureCase{"AutomatingTheUnautomatable", {"--automate", "Oversampling=0:On"}, "stereo.wav", 2,
                    "cannot be automated"},
        FailureCase{"UnknownPreset", {"--preset", "Loud"}, "stereo.wav", 2, "unknown preset \"Loud\""},
        FailureCase{"UnknownOption", {"--frobnicate"}, "stereo.wav", 2, "unknown option --frobnicate"},
        FailureCase{"BadEncoding", {"--format", "flac", "--bits", "32f"}, "stereo.wav", 2, "FLAC files cannot hold"},
        FailureCase{"PluginNotAModule", {"--plugin", "@garbage.wav"}, "stereo.wav", 4, "cannot load plug-in"},
        FailureCase{"UnknownPluginId", {"--id", "no.such.plugin"}, "stereo.wav", 4, "has no plug-in \"no.such.plugin\""},
        FailureCase{"RefusedSampleRate", {"--plugin", KESTREL_STUB_EFFECT_PATH}, "slow.wav", 5,
                    "refused to run at 22050 Hz"},
        FailureCase{"RefusedChannelCount", {}, "three.wav", 5, "no port configuration for a 3-channel input"},
        FailureCase{"InputIsOutput", {}, "out.wav", 2, "refusing to overwrite an input"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace render_test
