// Kestrel against the compressors Debian ships, each through its own entry point as a host
// drives it: the built Kestrel.clap through clap_entry (32-bit and 64-bit buffers, direct and
// 4× oversampled) and the LV2 compressors of x42 (darc), Calf and LSP through lilv. 48 kHz
// stereo, 256-frame blocks of pink noise compressed by about 10 dB (threshold −18.5 dB,
// ratio 4:1 wherever the plug-in has those controls).
//
// Rounds are interleaved: every round runs each contender over the same 4 s of audio in
// turn, so that other work on the machine falls on all of them alike. Every block is timed
// on its own; the figure is the sum over the blocks of each block's smallest time across the
// rounds, per stereo frame, so that a block interrupted by other work in one round counts
// with its time from another. The last column compares with
// x42 darc, the fastest of the peers. A peer that is not installed is skipped, saying so.
//
//   bench_peers [rounds [name]]   (default 7 rounds; with a name, only the contenders whose
//                                 name contains it, e.g. under valgrind --tool=callgrind)
//
// KESTREL_BENCH_MODULE=PATH runs another build of Kestrel.clap instead of this one;
// KESTREL_BENCH_BASELINE=PATH adds the Kestrel runs of another build (an older one) to the
// same rounds, for before-and-after figures under the same load.

#include <clap/clap.h>
#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "khost/khost.h"
#include "BenchSignals.h"
#include "Lv2Peer.h"

namespace
{

using kestrel::bench::ControlSetting;
using kestrel::bench::Lv2Peer;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr size_t kSignalFrames = 48000 * 4;
constexpr double kThresholdDb = -18.5;
constexpr double kRatio = 4.0;

double Seconds()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::string LoadAverage()
{
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Signal
{
  std::vector<double> in64[2] = {kestrel::bench::PinkNoise(kSignalFrames, 1),
                                 kestrel::bench::PinkNoise(kSignalFrames, 2)};
  std::vector<float> in32[2] = {std::vector<float>(in64[0].begin(), in64[0].end()),
                                std::vector<float>(in64[1].begin(), in64[1].end())};
};

/** Something that processes one block of the signal starting at a frame position. */
struct Contender
{
  std::string name;
  std::function<void(size_t pos)> block;
  std::vector<double> blockBest; // seconds, per block of the signal
};

// ---------------------------------------------------------------------------------------
// Kestrel through its CLAP entry point

class KestrelClap
{
public:
  KestrelClap(const char* path, const Signal& signal, bool format64, bool oversampled) : mSignal(signal)
  {
    std::string error;
    mModule = khost::Module::Load(path, &error);
    if (!mModule)
    {
      std::fprintf(stderr, "bench_peers: %s\n", error.c_str());
      std::exit(1);
    }
    mPlugin = khost::Plugin::Create(*mModule, mHost, "audio.fenmoor.kestrel");
    if (!mPlugin || !mPlugin->init())
    {
      std::fprintf(stderr, "bench_peers: Kestrel refused to start\n");
      std::exit(1);
    }
    khost::InputEvents settings;
    settings.paramValue(0, mPlugin->textToValue(0, "-18.5").value_or(1.0));
    settings.paramValue(1, mPlugin->textToValue(1, "-4").value_or(1.0));
    settings.paramValue(8, oversampled ? 1.0 : 0.0);
    mPlugin->flushParams(settings.list(), nullptr);
    mPlugin->activate(kRate, 1, kBlock);
    mPlugin->startProcessing();

    for (int c = 0; c < 2; ++c)
    {
      mOut64[c].assign(kBlock, 0.0);
      mOut32[c].assign(kBlock, 0.0f);
      mOutPtrs64[c] = mOut64[c].data();
      mOutPtrs32[c] = mOut32[c].data();
    }
    mIn.channel_count = 2;
    mOut.channel_count = 2;
    mIn.data32 = format64 ? nullptr : mInPtrs32;
    mIn.data64 = format64 ? mInPtrs64 : nullptr;
    mOut.data32 = format64 ? nullptr : mOutPtrs32;
    mOut.data64 = format64 ? mOutPtrs64 : nullptr;
    mProcess.frames_count = kBlock;
    mProcess.audio_inputs = &mIn;
    mProcess.audio_outputs = &mOut;
    mProcess.audio_inputs_count = 1;
    mProcess.audio_outputs_count = 1;
    mProcess.in_events = mEventsIn.list();
    mProcess.out_events = mEventsOut.list();
  }

  ~KestrelClap()
  {
    mPlugin->stopProcessing();
    mPlugin->deactivate();
  }

  void Block(size_t pos)
  {
    for (int c = 0; c < 2; ++c)
    {
      mInPtrs64[c] = const_cast<double*>(mSignal.in64[c].data() + pos);
      mInPtrs32[c] = const_cast<float*>(mSignal.in32[c].data() + pos);
    }
    mPlugin->raw()->process(mPlugin->raw(), &mProcess);
    mProcess.steady_time += kBlock;
    mEventsOut.clear();
  }

private:
  const Signal& mSignal;
  khost::Host mHost;
  std::unique_ptr<khost::Module> mModule;
  std::unique_ptr<khost::Plugin> mPlugin;
  std::vector<double> mOut64[2];
  std::vector<float> mOut32[2];
  float* mInPtrs32[2] = {};
  double* mInPtrs64[2] = {};
  float* mOutPtrs32[2] = {};
  double* mOutPtrs64[2] = {};
  clap_audio_buffer_t mIn{};
  clap_audio_buffer_t mOut{};
  khost::InputEvents mEventsIn;
  khost::OutputEvents mEventsOut;
  clap_process_t mProcess{};
};

constexpr size_t kBlocksPerRound = kSignalFrames / kBlock;

/** Runs one round of c, keeping each block's smallest time so far in c.blockBest. */
void Round(Contender& c)
{
  c.blockBest.resize(kBlocksPerRound, std::numeric_limits<double>::infinity());
  for (size_t b = 0; b < kBlocksPerRound; ++b)
  {
    const double start = Seconds();
    c.block(b * kBlock);
    const double elapsed = Seconds() - start;
    c.blockBest[b] = std::min(c.blockBest[b], elapsed);
  }
}

/** The sum over the blocks of each block's smallest time, per frame. */
double BestNsPerFrame(const Contender& c)
{
  double total = 0.0;
  for (double t : c.blockBest)
    total += t;
  return total * 1e9 / static_cast<double>(kBlocksPerRound * kBlock);
}

} // namespace

int main(int argc, char** argv)
{
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string only = argc > 2 ? argv[2] : "";
  auto wanted = [&](const char* name) { return std::string(name).find(only) != std::string::npos; };
  const Signal signal;
  const float thresholdGain = static_cast<float>(std::pow(10.0, kThresholdDb / 20.0));

  std::vector<Contender> contenders;
  std::vector<std::unique_ptr<KestrelClap>> kestrels;
  const struct
  {
    const char* name;
    bool format64, oversampled;
  } kestrelRuns[] = {{"Kestrel direct, 32-bit", false, false},
                     {"Kestrel direct, 64-bit", true, false},
                     {"Kestrel 4x oversampled, 32-bit", false, true},
                     {"Kestrel 4x oversampled, 64-bit", true, true}};
  const char* modulePath = std::getenv("KESTREL_BENCH_MODULE");
  const char* baselinePath = std::getenv("KESTREL_BENCH_BASELINE");
  for (const char* path : {modulePath && *modulePath ? modulePath : KESTREL_MODULE_PATH, baselinePath})
  {
    if (!path || !*path)
      continue;
    const std::string suffix = path == baselinePath ? " (baseline)" : "";
    for (const auto& run : kestrelRuns)
    {
      if (!wanted(run.name))
        continue;
      kestrels.push_back(std::make_unique<KestrelClap>(path, signal, run.format64, run.oversampled));
      KestrelClap* k = kestrels.back().get();
      contenders.push_back({run.name + suffix, [k](size_t pos) { k->Block(pos); }, {}});
    }
  }

  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  const struct
  {
    const char* name;
    const char* uri;
    std::vector<ControlSetting> settings;
  } peerRuns[] = {
    // darc's ratio is the slope above the threshold in dB/dB: 1 − 1/ratio.
    {"x42 darc (stereo)", "http://gareus.org/oss/lv2/darc#stereo",
     {{"threshold", static_cast<float>(kThresholdDb)}, {"Ratio", static_cast<float>(1.0 - 1.0 / kRatio)}}},
    {"Calf Compressor", "http://calf.sourceforge.net/plugins/Compressor",
     {{"threshold", thresholdGain}, {"ratio", static_cast<float>(kRatio)}}},
    {"LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo",
     {{"al", thresholdGain}, {"cr", static_cast<float>(kRatio)}}},
  };
  std::vector<std::unique_ptr<Lv2Peer>> peers;
  int darcIndex = -1;
  for (const auto& run : peerRuns)
  {
    if (!wanted(run.name))
      continue;
    auto peer = std::make_unique<Lv2Peer>();
    std::string why;
    if (!peer->Open(world, run.uri, run.settings, kRate, kBlock, why))
    {
      std::printf("skipped: %s %s\n", run.name, why.c_str());
      continue;
    }
    Lv2Peer* p = peer.get();
    peers.push_back(std::move(peer));
    if (std::strncmp(run.name, "x42 darc", 8) == 0)
      darcIndex = static_cast<int>(contenders.size());
    contenders.push_back(
      {run.name, [p, &signal](size_t pos) { p->Block(&signal.in32[0][pos], &signal.in32[1][pos], kBlock); }, {}});
  }

  std::printf("load average before: %s\n", LoadAverage().c_str());
  for (Contender& c : contenders) // warm-up, not counted
    for (size_t b = 0; b < kBlocksPerRound; ++b)
      c.block(b * kBlock);
  for (int r = 0; r < rounds; ++r)
    for (Contender& c : contenders)
      Round(c);
  std::printf("load average after:  %s\n", LoadAverage().c_str());

  std::printf("%-45s %12s %10s\n", "contender (per-block minima)", "ns/frame", "x darc");
  for (const Contender& c : contenders)
  {
    const double ns = BestNsPerFrame(c);
    if (darcIndex >= 0)
      std::printf("%-45s %12.2f %10.2f\n", c.name.c_str(), ns,
                  ns / BestNsPerFrame(contenders[static_cast<size_t>(darcIndex)]));
    else
      std::printf("%-45s %12.2f %10s\n", c.name.c_str(), ns, "-");
  }

  contenders.clear();
  peers.clear();
  kestrels.clear();
  lilv_world_free(world);
  return 0;
}
