// The module's one exported symbol, clap_entry, and the plug-in factory.

#include "ClapEntry.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ClapIds.h"
#include "IPlugCLAP.h"

namespace iplug
{
namespace
{
// Guards the init count, the path and the descriptor. Every entry and factory call takes it, so
// calls from several host threads see one consistent state.
std::mutex gClapEntryMutex;
// Counts init calls not yet matched by deinit. The descriptor exists only while this is above
// zero.
int gClapEntryInitCount = 0;
std::string gPluginPath;
// Held on the heap so the last deinit can free it and factory calls can find it null.
std::unique_ptr<clap_plugin_descriptor_t> gPluginDesc;

// CLAP reads the feature list up to the terminating nullptr.
const char* const clap_features[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_COMPRESSOR,
                                     CLAP_PLUGIN_FEATURE_STEREO, nullptr};

// Every field points at a string literal, so the pointers stay valid for as long as the module is
// loaded.
void FillDescriptor(clap_plugin_descriptor_t& desc)
{
  desc.clap_version = CLAP_VERSION;
  desc.id = kClapPluginId;
  desc.name = kClapPluginName;
  desc.vendor = kClapVendor;
  desc.url = kClapUrl;
  desc.manual_url = "";
  desc.support_url = kClapUrl;
  desc.version = kClapVersion;
  desc.description = kClapDescription;
  desc.features = clap_features;
}

bool clap_init(const char* path)
{
  // A null or empty path refuses init before the lock is taken.
  if (!path || !*path)
    return false;
  try
  {
    std::lock_guard<std::mutex> lock(gClapEntryMutex);
    if (gClapEntryInitCount > 0)
    {
      // A repeated init with the same path only counts: init twice, and two deinits are needed. A
      // different path fails and leaves the count unchanged.
      if (gPluginPath != path)
        return false;
      ++gClapEntryInitCount;
      return true;
    }

    gPluginPath = path;
    // The nothrow new makes allocation failure a false return. The path is cleared so that a
    // failed init leaves no state behind.
    gPluginDesc.reset(new (std::nothrow) clap_plugin_descriptor_t{});
    if (!gPluginDesc)
    {
      gPluginPath.clear();
      return false;
    }
    FillDescriptor(*gPluginDesc);
    // The count becomes nonzero only after the descriptor is filled, so no factory call sees it
    // half built.
    gClapEntryInitCount = 1;
    return true;
  }
  catch (...)
  {
    // Covers a throwing lock or a string assignment that runs out of memory; no exception reaches
    // the host.
    return false;
  }
}

void clap_deinit()
{
  try
  {
    std::lock_guard<std::mutex> lock(gClapEntryMutex);
    // An unmatched deinit is ignored, so the count never goes negative.
    if (gClapEntryInitCount == 0)
      return;
    // Only the last matching deinit frees the state. After two inits, the first deinit leaves the
    // count at 1 and the descriptor intact.
    if (--gClapEntryInitCount == 0)
    {
      gPluginPath.clear();
      gPluginDesc.reset();
    }
  }
  catch (...)
  {
    // Nothing may escape into the host.
  }
}

uint32_t clap_get_plugin_count(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* clap_get_plugin_descriptor(const clap_plugin_factory_t*, uint32_t index)
{
  try
  {
    std::lock_guard<std::mutex> lock(gClapEntryMutex);
    // Only index 0 is valid, matching the count of 1.
    if (gClapEntryInitCount == 0 || index != 0)
      return nullptr;
    return gPluginDesc.get();
  }
  catch (...)
  {
    return nullptr;
  }
}

const clap_plugin_t* clap_create_plugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
  try
  {
    std::lock_guard<std::mutex> lock(gClapEntryMutex);
    if (!host || !pluginId || !gPluginDesc || gClapEntryInitCount == 0)
      return nullptr;
    // A host reporting major version 0 is refused. The id is compared by content, not by pointer.
    if (host->clap_version.major == 0 || std::strcmp(pluginId, gPluginDesc->id) != 0)
      return nullptr;

    const InstanceInfo info{gPluginDesc.get(), host, false};
    Plugin* plugin = MakePlug(info);
    // The host receives the plug-in's own clap_plugin_t record, or null if MakePlug returned null.
    return plugin ? plugin->clapPlugin() : nullptr;
  }
  catch (...)
  {
    return nullptr;
  }
}

// The functions are listed in the order of the clap_plugin_factory_t fields: count, descriptor,
// create.
const clap_plugin_factory_t clap_factory = {clap_get_plugin_count, clap_get_plugin_descriptor, clap_create_plugin};

const void* clap_get_factory(const char* factoryId)
{
  if (!factoryId)
    return nullptr;
  try
  {
    std::lock_guard<std::mutex> lock(gClapEntryMutex);
    // Before init, or after the last deinit, no factory is offered.
    if (gClapEntryInitCount == 0)
      return nullptr;
  }
  catch (...)
  {
    return nullptr;
  }
  // The id comparisons run after the lock is released, since both factories are static.
  if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
    return &clap_factory;
  // The stable and compat preset-discovery ids return the same factory.
  if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
      std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
    return &gClapPresetFactory;
  return nullptr;
}
} // namespace

std::mutex& ClapEntryMutex() { return gClapEntryMutex; }
const clap_plugin_descriptor_t* ClapPluginDescriptor() { return gPluginDesc.get(); }
int ClapEntryInitCount() { return gClapEntryInitCount; }

} // namespace iplug

// C linkage keeps the symbol name unmangled so the host can find it by name.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
  CLAP_VERSION,
  iplug::clap_init,
  iplug::clap_deinit,
  iplug::clap_get_factory,
};
