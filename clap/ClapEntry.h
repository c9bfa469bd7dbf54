#pragma once
// Module-wide entry state shared by the plug-in factory and the preset-discovery factory.

#include <mutex>

#include <clap/clap.h>

namespace iplug
{
/** Guards the entry state and every factory call. Always taken before the construction lock. */
std::mutex& ClapEntryMutex();

/** The plug-in descriptor while the module is initialised, else null. Call under the mutex. */
const clap_plugin_descriptor_t* ClapPluginDescriptor();

/** Number of init calls not yet matched by deinit. Call under the mutex. */
int ClapEntryInitCount();

/** The preset-discovery factory (defined beside the provider). */
extern const clap_preset_discovery_factory_t gClapPresetFactory;
} // namespace iplug
