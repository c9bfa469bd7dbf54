#pragma once
// One LV2 plug-in of another project, run through lilv as a host runs it: URID map and unmap,
// block-length options, its default control values with some of them set, stereo audio in
// and out, silence on any further audio or CV input, empty event sequences on atom ports.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "UridMap.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kestrel::bench
{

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
  bool Open(LilvWorld* world, const char* uri, const std::vector<ControlSetting>& settings, double sampleRate,
            uint32_t maxBlock, std::string& why)
  {
    LilvNode* uriNode = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    if (!plugin)
    {
      why = "not installed";
      return false;
    }

    mMaxBlock = static_cast<int32_t>(maxBlock);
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

    mInstance = lilv_plugin_instantiate(plugin, sampleRate, mFeatures);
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
    mSilence.assign(maxBlock, 0.0f);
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
          mOutputs.emplace_back(maxBlock, 0.0f);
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

  /** Runs one block of frames (at most the maximum block) of the stereo input. */
  void Block(const float* left, const float* right, uint32_t frames)
  {
    lilv_instance_connect_port(mInstance, mAudioInPorts[0], const_cast<float*>(left));
    lilv_instance_connect_port(mInstance, mAudioInPorts[1], const_cast<float*>(right));
    for (const AtomPort& a : mAtomPorts)
    {
      // Inputs carry no events; outputs offer their whole capacity again.
      a.seq->atom.size = a.input ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
      a.seq->atom.type = mUrids.Map(a.input ? LV2_ATOM__Sequence : LV2_ATOM__Chunk);
    }
    lilv_instance_run(mInstance, frames);
  }

private:
  struct AtomPort
  {
    LV2_Atom_Sequence* seq;
    bool input;
  };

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

} // namespace kestrel::bench
