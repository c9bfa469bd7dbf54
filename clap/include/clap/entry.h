#pragma once

#include "version.h"
#include "private/macros.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The one symbol a module exports. The host calls init once before anything else and
 * deinit once after everything else. */
typedef struct clap_plugin_entry {
   clap_version_t clap_version; /* the interface version the module was built with */

   /* plugin_path is the path of the module file. [main-thread] */
   bool(CLAP_ABI *init)(const char *plugin_path);

   /* [main-thread] */
   void(CLAP_ABI *deinit)(void);

   /* Returns the factory named by factory_id, or null. [thread-safe] */
   const void *(CLAP_ABI *get_factory)(const char *factory_id);
} clap_plugin_entry_t;

CLAP_EXPORT extern const clap_plugin_entry_t clap_entry;

#ifdef __cplusplus
}
#endif
