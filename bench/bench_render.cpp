// kestrel-render on a five-minute stereo file (48 kHz, 24-bit WAV, the generated demo
// loop): how much of the whole run is the plug-in's own processing, and how much is the
// tool around it (file I/O, sample conversion, event building, start-up).
//
// Figures per configuration, median of the runs:
//   wall          seconds for the whole command
//   process       ns per frame inside the plug-in's process calls (audio thread)
//   total         wall time per input frame
//   overhead      (wall - process) / wall, and the same over CPU time (user + system),
//                 which counts the I/O thread's work even where it overlaps processing
//
// Usage: bench_render [--seconds N] [--runs N] [--keep DIR]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

struct Run
{
  int status = -1;
  std::string err;
  double cpuSeconds = 0;
};

Run Spawn(std::vector<std::string> args, const fs::path& errFile)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  Run run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
  {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errFile);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// The number that follows label in the tool's timing line.
double After(const std::string& text, const char* label)
{
  const size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + std::strlen(label), nullptr);
}

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
  int seconds = 300, runs = 3;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2)
  {
    if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = argv[i + 1];
  }

  std::string pattern = (fs::temp_directory_path() / "bench-render-XXXXXX").string();
  if (!keep.empty())
    fs::create_directories(keep);
  const fs::path dir = keep.empty() ? fs::path(mkdtemp(pattern.data())) : fs::path(keep);
  const std::string tool = KESTREL_RENDER_PATH;
  const std::string input = (dir / "input.wav").string(), output = (dir / "output.wav").string();

  if (Spawn({tool, "--generate-demo", input, "--seconds", std::to_string(seconds)}, dir / "err.txt").status != 0)
  {
    std::fprintf(stderr, "bench_render: cannot generate %s\n", input.c_str());
    return 1;
  }
  std::printf("kestrel-render, %d s stereo 48 kHz 24-bit WAV in and out, %d runs (median)\n\n", seconds, runs);
  std::printf("%-34s %8s %12s %12s %10s %10s\n", "configuration", "wall s", "process ns/f", "total ns/f",
              "ovh wall", "ovh CPU");

  struct Config
  {
    const char* name;
    std::vector<std::string> options;
  };
  const Config configs[] = {
      {"default (offline, 64-bit, block 256)", {}},
      {"--32bit", {"--32bit"}},
      {"--realtime (no oversampling)", {"--realtime"}},
      {"--block 64", {"--block", "64"}},
      {"--report --plot (analysis)", {"--report", "--plot", (dir / "plot.png").string()}},
  };

  int failures = 0;
  double defaultOverhead = 0;
  for (const Config& config : configs)
  {
    std::vector<double> wall, process, total, overheadWall, overheadCpu;
    for (int r = 0; r < runs; ++r)
    {
      std::vector<std::string> args = {tool, "--quiet", "--timing"};
      args.insert(args.end(), config.options.begin(), config.options.end());
      args.insert(args.end(), {input, output});
      const Run run = Spawn(args, dir / "err.txt");
      const double w = After(run.err, "wall "), p = After(run.err, "process "), t = After(run.err, "total ");
      if (run.status != 0 || w <= 0 || p < 0 || t <= 0)
      {
        std::fprintf(stderr, "bench_render: %s failed: %s\n", config.name, run.err.c_str());
        ++failures;
        break;
      }
      const double processSeconds = p * 1e-9 * seconds * 48000.0;
      wall.push_back(w);
      process.push_back(p);
      total.push_back(t);
      overheadWall.push_back(100.0 * (w - processSeconds) / w);
      overheadCpu.push_back(100.0 * (run.cpuSeconds - processSeconds) / run.cpuSeconds);
    }
    if (wall.empty())
      continue;
    std::printf("%-34s %8.3f %12.1f %12.1f %9.1f%% %9.1f%%\n", config.name, Median(wall), Median(process),
                Median(total), Median(overheadWall), Median(overheadCpu));
    if (&config == &configs[0])
      defaultOverhead = Median(overheadWall);
  }
  std::printf("\nTarget: overhead under 20 %% of the total with default settings: %s (%.1f %%)\n",
              defaultOverhead < 20.0 ? "met" : "NOT met", defaultOverhead);

  if (keep.empty())
    fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
