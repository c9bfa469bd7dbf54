/*
 * Exposes a CLAP preset-discovery factory with a single provider that lists the plug-in's factory
 * presets. The factory's create call checks the indexer, the entry's init count and the provider
 * id while holding the entry mutex. It then allocates a provider whose C callback table points
 * back to the C++ object. On init, the provider builds a short-lived plug-in instance on a
 * do-nothing host, copies each initialized preset's name and index, destroys the instance and
 * declares one plug-in location. get_metadata replays that cached list to the host's receiver, and
 * the host's destroy callback deletes the provider.
 */
#include "ClapPresetProvider.h"

#include <cstring>
#include <memory>
#include <new>

#include "ClapEntry.h"
#include "ClapIds.h"

namespace iplug
{
namespace
{
// One descriptor shared by the factory and every provider; its id is the plug-in id, which
// PresetFactoryCreate requires of providerId.
const clap_preset_discovery_provider_descriptor_t gPresetProviderDesc = {
  CLAP_VERSION, kClapPluginId, "Kestrel Factory Presets", kClapVendor};

/** The host handed to the short-lived instance that reads preset names. */
const clap_host_t gScanHost = {
  CLAP_VERSION,
  nullptr,
  "Preset discovery",
  "",
  "",
  "1.0.0",
  [](const clap_host_t*, const char*) -> const void* { return nullptr; },
  [](const clap_host_t*) {},
  [](const clap_host_t*) {},
  [](const clap_host_t*) {},
};

// There is exactly one provider, so index 0 is the only index the getter answers.
uint32_t PresetFactoryCount(const clap_preset_discovery_factory_t*) { return 1; }

const clap_preset_discovery_provider_descriptor_t* PresetFactoryGetDescriptor(const clap_preset_discovery_factory_t*,
                                                                              uint32_t index)
{
  return index == 0 ? &gPresetProviderDesc : nullptr;
}

const clap_preset_discovery_provider_t* PresetFactoryCreate(const clap_preset_discovery_factory_t*,
                                                            const clap_preset_discovery_indexer_t* indexer,
                                                            const char* providerId)
{
  // Exceptions from locking, the descriptor lookup or the allocation never cross the C boundary;
  // they become nullptr.
  try
  {
    std::lock_guard<std::mutex> lock(ClapEntryMutex());
    const clap_plugin_descriptor_t* desc = ClapPluginDescriptor();
    // Creation is refused before the entry is initialized (count 0), when the indexer lacks
    // declare_location, which Init calls, or when the id names another provider.
    if (!indexer || ClapEntryInitCount() == 0 || !desc || !indexer->declare_location || !providerId ||
        indexer->clap_version.major == 0 || std::strcmp(providerId, kClapPluginId) != 0)
      return nullptr;

    // The nothrow form gives null instead of throwing on allocation failure. The lambda defers
    // building a plug-in until the host calls init.
    auto* provider = new (std::nothrow) IPlugCLAPPresetProvider(indexer, desc, [](const InstanceInfo& info) {
      return MakePlug(info);
    });
    // The host receives the embedded C struct; its destroy callback deletes the object, so
    // ownership passes to the host here.
    return provider ? provider->Provider() : nullptr;
  }
  catch (...)
  {
    return nullptr;
  }
}
} // namespace

const clap_preset_discovery_factory_t gClapPresetFactory = {PresetFactoryCount, PresetFactoryGetDescriptor,
                                                            PresetFactoryCreate};

IPlugCLAPPresetProvider::IPlugCLAPPresetProvider(const clap_preset_discovery_indexer_t* indexer,
                                                 const clap_plugin_descriptor_t* desc, InstanceFactory factory)
: mIndexer(indexer), mPluginDesc(desc), mFactory(std::move(factory))
{
  mProvider.desc = &gPresetProviderDesc;
  // provider_data lets the captureless lambdas recover this object through From.
  mProvider.provider_data = this;
  mProvider.init = [](const clap_preset_discovery_provider_t* p) {
    auto* self = From(p);
    return self && self->Init();
  };
  // Deletes the object that owns this struct, so the host must not use the provider afterwards.
  mProvider.destroy = [](const clap_preset_discovery_provider_t* p) { delete From(p); };
  mProvider.get_metadata = [](const clap_preset_discovery_provider_t* p, uint32_t kind, const char* location,
                              const clap_preset_discovery_metadata_receiver_t* receiver) {
    auto* self = From(p);
    if (!self)
      return false;
    // Exceptions from receiver callbacks or string handling end as false instead of unwinding into
    // the host.
    try
    {
      return self->GetMetadata(kind, location, receiver);
    }
    catch (...)
    {
      return false;
    }
  };
  mProvider.get_extension = [](const clap_preset_discovery_provider_t*, const char*) -> const void* { return nullptr; };
}

IPlugCLAPPresetProvider* IPlugCLAPPresetProvider::From(const clap_preset_discovery_provider_t* provider)
{
  if (!provider || !provider->provider_data)
    return nullptr;
  auto* self = static_cast<IPlugCLAPPresetProvider*>(provider->provider_data);
  // Accepts provider_data only if the object it points to embeds this very struct.
  return &self->mProvider == provider ? self : nullptr;
}

bool IPlugCLAPPresetProvider::Init()
{
  // A repeated init neither rebuilds the list nor declares the location a second time.
  if (mInitialized)
    return true;
  try
  {
    // The instance gets the scan host and isPresetScan set; IPlugCLAP::init then creates no timer.
    std::unique_ptr<Plugin> instance(mFactory(InstanceInfo{mPluginDesc, &gScanHost, true}));
    if (!instance)
      return false;

    mPresets.clear();
    for (int i = 0; i < instance->NPresets(); ++i)
    {
      // Uninitialized slots are skipped, but the key keeps the real index, so slots 0 and 2 give
      // keys "0" and "2".
      if (instance->IsPresetInitialized(i))
        mPresets.push_back({instance->GetPresetName(i), std::to_string(i)});
    }
    // Destroyed before the indexer is called; only the copied strings remain.
    instance.reset();

    // With no presets nothing is declared, yet init still succeeds.
    if (!mPresets.empty())
    {
      const clap_preset_discovery_location_t location = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory Presets",
                                                         CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
      if (!mIndexer->declare_location(mIndexer, &location))
        return false;
    }
    mInitialized = true;
    return true;
  }
  catch (...)
  {
    return false;
  }
}

bool IPlugCLAPPresetProvider::GetMetadata(uint32_t locationKind, const char* location,
                                          const clap_preset_discovery_metadata_receiver_t* receiver)
{
  // Only the plug-in location declared in Init is served: any non-null path or other kind is
  // refused.
  if (!receiver || location || locationKind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
    return false;
  if (!mInitialized || !receiver->begin_preset || !receiver->add_plugin_id)
    return false;

  const clap_universal_plugin_id_t pluginId = {"clap", kClapPluginId};
  for (const PresetEntry& preset : mPresets)
  {
    // A receiver that declines a preset ends the listing, and the call reports failure.
    if (!receiver->begin_preset(receiver, preset.name.c_str(), preset.loadKey.c_str()))
      return false;
    receiver->add_plugin_id(receiver, &pluginId);
    if (receiver->set_flags)
      receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
  }
  return true;
}

} // namespace iplug
