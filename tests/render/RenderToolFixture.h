/*
 * Builds test signals in memory, writes and reads them with libsndfile, and runs the render tool
 * as a child process for end-to-end tests. Audio holds one vector per channel; WriteAudio
 * interleaves it frame by frame and ReadAudio splits a file back, so a render can be checked
 * sample by sample. RenderToolTest gives each test a fresh temporary directory in SetUp and
 * deletes it in TearDown. Run puts the tool's path and, unless the arguments name one, the module
 * path in front of the arguments, spawns the tool and collects its exit code, stdout and stderr.
 * Render is Run expecting exit code 0, and EngineCompresses renders one probe per process and
 * caches the answer.
 */
#pragma once
// Runs the built kestrel-render as a user would, on short files generated with
// libsndfile in a private temporary directory.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The process environment, handed unchanged to the spawned tool.
extern char** environ;

namespace render_test
{

namespace fs = std::filesystem;

// One vector per channel, all of one length; frames() reads channel 0 and is 0 with no channels,
// and format is filled in only by ReadAudio.
struct Audio
{
  int rate = 48000;
  std::vector<std::vector<double>> channels;
  int format = 0; // as read

  size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

struct RunResult
{
  // Stays −1 when the tool could not be started.
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadText(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  // Reads raw bytes; a file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const fs::path& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

inline void WriteAudio(const fs::path& path, const Audio& audio, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = static_cast<int>(audio.channels.size());
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT in a void function returns early, so nothing is written after a failed open.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<double> interleaved(audio.frames() * audio.channels.size());
  // Frame-major layout: frame i of channel c lands at i × channels + c, e.g. frame 3 of channel 1
  // in stereo at index 7.
  for (size_t i = 0; i < audio.frames(); ++i)
    for (size_t c = 0; c < audio.channels.size(); ++c)
      interleaved[i * audio.channels.size() + c] = audio.channels[c][i];
  EXPECT_EQ(sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(audio.frames())),
            static_cast<sf_count_t>(audio.frames()));
  sf_close(file);
}

inline Audio ReadAudio(const fs::path& path)
{
  Audio audio;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // On failure the Audio keeps its defaults, 48000 Hz and no channels, so callers see frames() ==
  // 0.
  if (!file)
    return audio;
  audio.rate = info.samplerate;
  audio.format = info.format;
  std::vector<double> interleaved(static_cast<size_t>(info.frames * info.channels));
  sf_readf_double(file, interleaved.data(), info.frames);
  sf_close(file);
  audio.channels.assign(static_cast<size_t>(info.channels), std::vector<double>(static_cast<size_t>(info.frames)));
  for (size_t i = 0; i < static_cast<size_t>(info.frames); ++i)
    for (size_t c = 0; c < audio.channels.size(); ++c)
      audio.channels[c][i] = interleaved[i * audio.channels.size() + c];
  return audio;
}

inline std::vector<double> Sine(double frequency, double amplitude, size_t frames, int rate = 48000)
{
  std::vector<double> out(frames);
  // Sample i is amplitude × sin(2π f i / rate); the phase starts at 0, so every sine begins with a
  // zero sample.
  for (size_t i = 0; i < frames; ++i)
    out[i] = amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
  return out;
}

// Deterministic noise in -amplitude … amplitude.
inline std::vector<double> Noise(double amplitude, size_t frames, uint32_t seed = 1)
{
  std::vector<double> out(frames);
  for (auto& v : out)
  {
    // A 32-bit linear congruential step; unsigned arithmetic wraps modulo 2^32, and the seed is a
    // copy, so each call with the same seed yields the same samples.
    seed = seed * 1664525u + 1013904223u;
    // seed >> 8 keeps the top 24 bits, 0 to 16777215; dividing by 2^23 gives 0 to just under 2,
    // and subtracting 1 gives −1 to just under 1.
    v = amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
  }
  return out;
}

inline double Rms(const std::vector<double>& x, size_t from, size_t to)
{
  double sum = 0;
  for (size_t i = from; i < to; ++i)
    sum += x[i] * x[i];
  // Mean square over [from, to); from == to divides 0 by 0 and yields NaN.
  return std::sqrt(sum / static_cast<double>(to - from));
}

inline double Db(double ratio)
{
  // 0.5 gives about −6.02 dB and 0 gives minus infinity.
  return 20 * std::log10(ratio);
}

// The number after "key": in the JSON object that follows "section":.
inline double JsonNumber(const std::string& json, const std::string& section, const std::string& key)
{
  const size_t at = json.find("\"" + section + "\":");
  EXPECT_NE(at, std::string::npos) << section << " missing in " << json;
  // The key is searched from the section's position onward, and its first occurrence after that is
  // taken.
  const size_t field = json.find("\"" + key + "\":", at);
  EXPECT_NE(field, std::string::npos) << section << "." << key << " missing in " << json;
  // If either is missing the failure is recorded and NaN returned.
  if (at == std::string::npos || field == std::string::npos)
    return NAN;
  // + 3 skips the key's two quotes and the colon; strtod skips the space after it and stops at the
  // first character that cannot belong to a number.
  return std::strtod(json.c_str() + field + key.size() + 3, nullptr);
}

class RenderToolTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "kestrel-render-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern's writable buffer ends up holding the
    // created directory's name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override
  {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing in TearDown.
    fs::remove_all(dir_, ec);
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }
  std::string P(const std::string& name) const { return Path(name).string(); }

  // Runs the tool with args; the built Kestrel.clap unless args name another plug-in.
  RunResult Run(std::vector<std::string> args)
  {
    // Only the exact argument "--plugin" counts; the two inserts at the front leave "--plugin"
    // just before the module path.
    if (std::find(args.begin(), args.end(), "--plugin") == args.end())
    {
      args.insert(args.begin(), KESTREL_MODULE_PATH);
      args.insert(args.begin(), "--plugin");
    }
    // The tool's path becomes argv[0]; posix_spawn uses it as given, without a PATH search.
    args.insert(args.begin(), KESTREL_RENDER_PATH);
    // The capture files lie beside the test directory, not in it, so tests that count the
    // directory's entries never see them.
    const fs::path outPath = dir_.parent_path() / (dir_.filename().string() + ".stdout");
    const fs::path errPath = dir_.parent_path() / (dir_.filename().string() + ".stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin from /dev/null keeps the tool from waiting for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
    if (spawned == 0)
    {
      int status = 0;
      waitpid(pid, &status, 0);
      // A death by signal is reported as 128 plus the signal number, e.g. 139 for signal 11.
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // After a failed start the capture files may not exist and then read as empty.
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
  }

  // Runs and expects success.
  RunResult Render(const std::vector<std::string>& args)
  {
    RunResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result;
  }

  // Whether the module compresses: a loud sine at threshold -30 dB, ratio 8 comes out quieter.
  bool EngineCompresses()
  {
    // A function-local static: the probe runs once per test process, and its answer serves every
    // later test in any fixture.
    static int cached = -1;
    if (cached < 0)
    {
      // 9600 frames of a 0.5 sine, 0.2 s at 48 kHz, rendered in real-time mode with a −30 dB
      // threshold and an 8:1 ratio.
      Audio in{48000, {Sine(1000, 0.5, 9600)}};
      WriteAudio(Path("probe-in.wav"), in);
      Render({"--realtime", "--set", "Threshold=-30", "--set", "Ratio=-8", P("probe-in.wav"), P("probe-out.wav")});
      const Audio out = ReadAudio(Path("probe-out.wav"));
      // Only the second half, frames 4800 to 9600, counts, and it must be more than 6 dB quieter;
      // a length mismatch counts as no compression.
      cached = out.frames() == in.frames() &&
                       Rms(out.channels[0], 4800, 9600) < 0.5 * Rms(in.channels[0], 4800, 9600)
                   ? 1
                   : 0;
      // The probe files are removed so the directory holds only what the calling test wrote.
      fs::remove(Path("probe-in.wav"));
      fs::remove(Path("probe-out.wav"));
    }
    return cached == 1;
  }

  fs::path dir_;
};

} // namespace render_test
