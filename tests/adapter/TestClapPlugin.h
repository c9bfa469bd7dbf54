/*
 * A test plug-in built on the real CLAP adapter. Its constructor passes a fixed descriptor and the
 * config from TestConfig to iplug::Plugin, then sets up three parameters. ProcessBlock and
 * OnParamChange copy what reached them into public fields, which tests read back after a process
 * call. Tests steer it through the same fields: throwInProcess makes the next block throw, gain
 * scales the output, and recordParamChanges turns change logging off. FlushingDenormals probes the
 * floating-point mode from inside both callbacks.
 */
#pragma once
// A small plug-in on the real CLAP adapter that records what reaches its processing.

#include <array>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <vector>

#include "IPlugCLAP.h"
#include "IPlugParameter.h"

namespace adapter_test
{

inline const clap_plugin_descriptor_t kTestDescriptor = {
  CLAP_VERSION, "test.adapter", "Adapter Test", "Tests", "", "", "", "0.0.1", "", nullptr};

inline iplug::Config TestConfig()
{
  iplug::Config config;
  config.nParams = 3;
  config.nPresets = 2;
  config.channelIOStr = "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2";
  config.pluginName = "Adapter Test";
  config.productName = "Adapter Test";
  config.mfrName = "Tests";
  config.vendorVersion = 0x010000;
  config.plugHasUI = false;
  return config;
}

class TestClapPlugin final : public iplug::Plugin
{
public:
  static constexpr int kMaxFrames = 8192;

  explicit TestClapPlugin(const clap_host_t* host, bool presetScan = false)
  : iplug::Plugin(iplug::InstanceInfo{&kTestDescriptor, host, presetScan}, TestConfig())
  {
    // Normalised host values map linearly onto -60 .. 0, so 0.5 stores -30 and 0.25 stores -45,
    // the figures the process tests expect.
    GetParam(0)->InitDouble("Level", 0.0, -60.0, 0.0, 0.1, "dB");
    // Three named states, so plain values run 0 .. 2; paramsAtBlock has one slot for each of the
    // three parameters.
    GetParam(1)->InitEnum("Mode", 0, 3, "", 0, "", "A", "B", "C");
    GetParam(2)->InitBool("Switch", false);
    MakeDefaultPreset();
    // Reserving 65536 entries keeps push_back in OnParamChange, which runs inside process, from
    // allocating until that many changes are logged; the no-allocation test relies on this.
    paramChanges.reserve(1 << 16);
  }

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    // The throw comes before blocks is counted, so a failed call leaves every recorded field
    // unchanged.
    if (throwInProcess)
      throw std::runtime_error("test failure in ProcessBlock");
    ++blocks;
    lastFrames = nFrames;
    flushingInBlock = FlushingDenormals();
    // Four input slots are read whatever the bus layout, so inputs must offer four channel
    // pointers; the tests expect unconnected slots to read 0.
    for (int c = 0; c < 4; ++c)
    {
      connectedIn[static_cast<size_t>(c)] = IsChannelConnected(iplug::kInput, c);
      firstSampleIn[static_cast<size_t>(c)] = nFrames > 0 ? inputs[c][0] : 0.0;
    }
    for (int p = 0; p < NParams(); ++p)
      paramsAtBlock[static_cast<size_t>(p)] = GetParam(p)->Value();
    // Output = main input scaled, so the data path is visible.
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < nFrames; ++s)
        outputs[c][s] = inputs[c][s] * gain;
  }

  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override
  {
    flushingInParamChange = FlushingDenormals();
    if (recordParamChanges)
      paramChanges.push_back({paramIdx, source, sampleOffset});
  }

  void OnIdle() override { ++idleTicks; }

  struct ParamChange
  {
    int idx;
    iplug::EParamSource source;
    int offset;
  };

  /** True while the floating-point unit reads and writes denormals as zero. */
  static bool FlushingDenormals()
  {
    // volatile stops the compiler folding the product; the smallest denormal times 1.0 comes out
    // as zero only while flush-to-zero or denormals-are-zero is on.
    volatile double tiny = std::numeric_limits<double>::denorm_min();
    return tiny * 1.0 == 0.0;
  }

  bool throwInProcess = false;
  bool flushingInBlock = false;
  bool flushingInParamChange = false;
  bool recordParamChanges = true; // off when two threads change parameters at once
  double gain = 1.0;
  int blocks = 0;
  int lastFrames = -1;
  std::array<bool, 4> connectedIn{};
  std::array<double, 4> firstSampleIn{};
  std::array<double, 3> paramsAtBlock{};
  std::vector<ParamChange> paramChanges;
  std::atomic<int> idleTicks{0};

  using iplug::IPlugProcessor::SetTailSize;
  // Exposes the protected processor-to-editor queue so tests can drain the values the editor would
  // receive.
  iplug::IPlugQueue<iplug::ParamTuple>& mParamChangeFromProcessorForTest() { return mParamChangeFromProcessor; }
};

} // namespace adapter_test
