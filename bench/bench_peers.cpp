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
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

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

namespace
{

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

// ---------------------------------------------------------------------------------------
// An LV2 plug-in through lilv

class UridMap
{
public:
  LV2_URID Map(const char* uri)
  {
    for (size_t i = 0; i < mUris.size(); ++i)
      if (mUris[i] == uri)
        return static_cast<LV2_URID>(i + 1);
    mUris.emplace_back(uri);
    return static_cast<LV2_URID>(mUris.size());
  }
  const char* Unmap(LV2_URID id) const { return id >= 1 && id <= mUris.size() ? mUris[id - 1].c_str() : nullptr; }

  LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->Map(uri); }};
  LV2_URID_Unmap unmap{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) {
                         return static_cast<const UridMap*>(h)->Unmap(id);
                       }};

private:
  std::vector<std::string> mUris;
};

/** One control port setting: symbol and value in the plug-in's own units. */
struct ControlSetting
{
  const char* symbol;
  float value;
};

class Lv2Peer
{
public:
  /** False (with a reason) when the plug-in is not installed or cannot be run. */
  bool Open(LilvWorld* world, const char* uri, const std::vector<ControlSetting>& settings, const Signal& signal,
            std::string& why)
  {
    mSignal = &signal;
    LilvNode* uriNode = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    if (!plugin)
    {
      why = "not installed";
      return false;
    }

    mMaxBlock = static_cast<int32_t>(kBlock);
    mOptions[0] = {LV2_OPTIONS_INSTANCE, 0, mUrids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                   mUrids.Map(LV2_ATOM__Int), &mMaxBlock};
    mOptions[1] = {LV2_OPTIONS_INSTANCE, 0, mUrids.Map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t),
                   mUrids.Map(LV2_ATOM__Int), &mMaxBlock};
    mOptions[2] = {LV2_OPTIONS_INSTANCE, 0, mUrids.Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
                   mUrids.Map(LV2_ATOM__Int), &mMaxBlock};
    mOptions[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    mFeatureList[0] = {LV2_URID__map, &mUrids.map};
    mFeatureList[1] = {LV2_URID__unmap, &mUrids.unmap};
    mFeatureList[2] = {LV2_OPTIONS__options, mOptions};
    mFeatureList[3] = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    for (int i = 0; i < 4; ++i)
      mFeatures[i] = &mFeatureList[i];
    mFeatures[4] = nullptr;

    mInstance = lilv_plugin_instantiate(plugin, kRate, mFeatures);
    if (!mInstance)
    {
      why = "refused to instantiate";
      return false;
    }

    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    mControls.assign(ports, 0.0f);
    mSilence.assign(kBlock, 0.0f);
    int audioIns = 0;
    int audioOuts = 0;
    for (uint32_t p = 0; p < ports; ++p)
    {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      const bool isInput = lilv_port_is_a(plugin, port, input);
      if (lilv_port_is_a(plugin, port, audio))
      {
        if (isInput)
        {
          // The first two audio inputs take the signal; any further (side-chain) ones silence.
          if (audioIns < 2)
            mAudioInPorts[audioIns] = p;
          else
            lilv_instance_connect_port(mInstance, p, mSilence.data());
          ++audioIns;
        }
        else
        {
          mOutputs.emplace_back(kBlock, 0.0f);
          lilv_instance_connect_port(mInstance, p, mOutputs.back().data());
          ++audioOuts;
        }
      }
      else if (lilv_port_is_a(plugin, port, control))
      {
        LilvNode* def = nullptr;
        lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
        mControls[p] = def ? lilv_node_as_float(def) : 0.0f;
        lilv_node_free(def);
        const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        for (const ControlSetting& s : settings)
          if (isInput && std::strcmp(symbol, s.symbol) == 0)
            mControls[p] = s.value;
        lilv_instance_connect_port(mInstance, p, &mControls[p]);
      }
      else if (lilv_port_is_a(plugin, port, atom))
      {
        mAtoms.emplace_back(8192 / sizeof(uint64_t), 0);
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(mAtoms.back().data());
        seq->atom.type = mUrids.Map(isInput ? LV2_ATOM__Sequence : LV2_ATOM__Chunk);
        seq->atom.size = isInput ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
        mAtomPorts.push_back({seq, isInput});
        lilv_instance_connect_port(mInstance, p, seq);
      }
      else
      {
        // Anything else (CV) gets a silent block.
        lilv_instance_connect_port(mInstance, p, mSilence.data());
      }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(atom);
    if (audioIns < 2 || audioOuts < 2)
    {
      why = "is not a stereo plug-in";
      return false;
    }
    lilv_instance_activate(mInstance);
    mActive = true;
    return true;
  }

  ~Lv2Peer()
  {
    if (mActive)
      lilv_instance_deactivate(mInstance);
    if (mInstance)
      lilv_instance_free(mInstance);
  }

  void Block(size_t pos)
  {
    for (int c = 0; c < 2; ++c)
      lilv_instance_connect_port(mInstance, mAudioInPorts[c], const_cast<float*>(mSignal->in32[c].data() + pos));
    for (const AtomPort& a : mAtomPorts)
    {
      // Inputs carry no events; outputs offer their whole capacity again.
      a.seq->atom.size = a.input ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
      a.seq->atom.type = mUrids.Map(a.input ? LV2_ATOM__Sequence : LV2_ATOM__Chunk);
    }
    lilv_instance_run(mInstance, kBlock);
  }

private:
  struct AtomPort
  {
    LV2_Atom_Sequence* seq;
    bool input;
  };

  const Signal* mSignal = nullptr;
  UridMap mUrids;
  int32_t mMaxBlock = 0;
  LV2_Options_Option mOptions[4] = {};
  LV2_Feature mFeatureList[4] = {};
  const LV2_Feature* mFeatures[5] = {};
  LilvInstance* mInstance = nullptr;
  bool mActive = false;
  uint32_t mAudioInPorts[2] = {};
  std::vector<float> mControls;
  std::vector<float> mSilence;
  std::vector<std::vector<float>> mOutputs;
  std::vector<std::vector<uint64_t>> mAtoms;
  std::vector<AtomPort> mAtomPorts;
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
    if (!peer->Open(world, run.uri, run.settings, signal, why))
    {
      std::printf("skipped: %s %s\n", run.name, why.c_str());
      continue;
    }
    Lv2Peer* p = peer.get();
    peers.push_back(std::move(peer));
    if (std::strncmp(run.name, "x42 darc", 8) == 0)
      darcIndex = static_cast<int>(contenders.size());
    contenders.push_back({run.name, [p](size_t pos) { p->Block(pos); }, {}});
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
