/*
 * Declares the object that owns the clap_preset_discovery_provider_t handed to the host. Its
 * private Init and GetMetadata are reached only through that struct's callbacks, and Init must
 * fill the cached list before GetMetadata serves it.
 */
#pragma once
// The preset-discovery provider: lists the plug-in's factory presets without an editor.

#include <functional>
#include <string>
#include <vector>

#include <clap/clap.h>

#include "IPlugCLAP.h"

namespace iplug
{

class IPlugCLAPPresetProvider
{
public:
  using InstanceFactory = std::function<Plugin*(const InstanceInfo&)>;

  IPlugCLAPPresetProvider(const clap_preset_discovery_indexer_t* indexer, const clap_plugin_descriptor_t* desc,
                          InstanceFactory factory);

  const clap_preset_discovery_provider_t* Provider() const { return &mProvider; }

private:
  struct PresetEntry
  {
    std::string name;
    // Decimal preset index as text, parsed later by presetLoadFromLocation.
    std::string loadKey;
  };

  bool Init();
  bool GetMetadata(uint32_t locationKind, const char* location, const clap_preset_discovery_metadata_receiver_t* receiver);

  static IPlugCLAPPresetProvider* From(const clap_preset_discovery_provider_t* provider);

  clap_preset_discovery_provider_t mProvider;
  const clap_preset_discovery_indexer_t* mIndexer;
  const clap_plugin_descriptor_t* mPluginDesc;
  InstanceFactory mFactory;
  std::vector<PresetEntry> mPresets;
  bool mInitialized = false;
};

} // namespace iplug
