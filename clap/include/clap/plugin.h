#pragma once

#include "private/macros.h"
#include "host.h"
#include "process.h"
#include "plugin-features.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_descriptor {
   clap_version_t clap_version; /* the interface version the plug-in was built with */

   /* id is mandatory and globally unique (reverse domain name); name is mandatory too;
    * the other texts may be null or empty. */
   const char *id;
   const char *name;
   const char *vendor;
   const char *url;
   const char *manual_url;
   const char *support_url;
   const char *version;
   const char *description;

   /* Null-terminated array of feature texts (see plugin-features.h). */
   const char *const *features;
} clap_plugin_descriptor_t;

typedef struct clap_plugin {
   const clap_plugin_descriptor_t *desc;

   void *plugin_data; /* reserved pointer for the plug-in */

   /* Called once after creation, on the main thread, before any other call. */
   bool(CLAP_ABI *init)(const struct clap_plugin *plugin);

   /* Frees the plug-in and its resources; deactivates first when still active. [main-thread] */
   void(CLAP_ABI *destroy)(const struct clap_plugin *plugin);

   /* Allocates what processing needs; may not be called again before deactivate. [main-thread] */
   bool(CLAP_ABI *activate)(const struct clap_plugin *plugin,
                            double                    sample_rate,
                            uint32_t                  min_frames_count,
                            uint32_t                  max_frames_count);
   void(CLAP_ABI *deactivate)(const struct clap_plugin *plugin);

   /* Called before processing begins and after it ends. [audio-thread & active] */
   bool(CLAP_ABI *start_processing)(const struct clap_plugin *plugin);
   void(CLAP_ABI *stop_processing)(const struct clap_plugin *plugin);

   /* Clears all buffers, envelopes, oscillators and so on. [audio-thread & active] */
   void(CLAP_ABI *reset)(const struct clap_plugin *plugin);

   /* Processes one block of audio and events. [audio-thread & active & processing] */
   clap_process_status(CLAP_ABI *process)(const struct clap_plugin *plugin,
                                          const clap_process_t     *process);

   /* Returns the extension's interface, or null when the plug-in does not offer it. */
   const void *(CLAP_ABI *get_extension)(const struct clap_plugin *plugin, const char *id);

   /* Answers the host's request_callback. [main-thread] */
   void(CLAP_ABI *on_main_thread)(const struct clap_plugin *plugin);
} clap_plugin_t;

#ifdef __cplusplus
}
#endif
