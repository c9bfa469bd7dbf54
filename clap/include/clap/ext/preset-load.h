#pragma once

#include "../plugin.h"
#include "../factory/preset-discovery.h"

static const CLAP_CONSTEXPR char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";

/* The same extension under its draft id, still used by older hosts. */
static const CLAP_CONSTEXPR char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_preset_load {
   /* Loads the preset found by the preset-discovery provider. location_kind is one of
    * CLAP_PRESET_DISCOVERY_LOCATION_*; load_key may be null. Returns false when the
    * preset could not be loaded. [main-thread] */
   bool(CLAP_ABI *from_location)(const clap_plugin_t *plugin,
                                 uint32_t             location_kind,
                                 const char          *location,
                                 const char          *load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load {
   /* Reports a failed load; os_error is the system's error code or 0. [main-thread] */
   void(CLAP_ABI *on_error)(const clap_host_t *host,
                            uint32_t           location_kind,
                            const char        *location,
                            const char        *load_key,
                            int32_t            os_error,
                            const char        *msg);

   /* Tells the host a preset was loaded, including loads started by the plug-in. [main-thread] */
   void(CLAP_ABI *loaded)(const clap_host_t *host,
                          uint32_t           location_kind,
                          const char        *location,
                          const char        *load_key);
} clap_host_preset_load_t;

#ifdef __cplusplus
}
#endif
