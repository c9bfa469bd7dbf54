#pragma once

#include "../plugin.h"
#include "../string-sizes.h"

static const CLAP_CONSTEXPR char CLAP_EXT_PARAMS[] = "clap.params";

#ifdef __cplusplus
extern "C" {
#endif

enum {
   /* Only whole values are valid; the host shows the parameter as a list or a switch. */
   CLAP_PARAM_IS_STEPPED = 1 << 0,

   /* The value wraps around (e.g. a phase). */
   CLAP_PARAM_IS_PERIODIC = 1 << 1,

   /* Not shown to the user; the plug-in may still change it. */
   CLAP_PARAM_IS_HIDDEN = 1 << 2,

   /* Set by the plug-in only; the host shows it and must not change it. */
   CLAP_PARAM_IS_READONLY = 1 << 3,

   /* The plug-in's bypass switch (stepped, 0 = active, 1 = bypassed). */
   CLAP_PARAM_IS_BYPASS = 1 << 4,

   /* The host may automate the parameter, globally or narrowed to notes, keys, channels
    * or ports. */
   CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
   CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
   CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
   CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
   CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,

   /* The host may modulate the parameter, likewise narrowed. */
   CLAP_PARAM_IS_MODULATABLE = 1 << 10,
   CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
   CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
   CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
   CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,

   /* A change takes effect only once the plug-in processes it. */
   CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,

   /* A stepped parameter whose values are names rather than numbers. */
   CLAP_PARAM_IS_ENUM = 1 << 16,
};
typedef uint32_t clap_param_info_flags;

/* Describes one parameter. */
typedef struct clap_param_info {
   /* Stable identifier, kept across versions so that saved automation still applies. */
   clap_id id;

   clap_param_info_flags flags;

   /* Opaque value the host hands back in parameter events to speed up the look-up. */
   void *cookie;

   char name[CLAP_NAME_SIZE];

   /* Group path, separated by '/', e.g. "Oscillators/Wavetable 1". */
   char module[CLAP_PATH_SIZE];

   double min_value;
   double max_value;
   double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params {
   /* [main-thread] */
   uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);

   /* Fills param_info; false when param_index is out of range. [main-thread] */
   bool(CLAP_ABI *get_info)(const clap_plugin_t *plugin,
                            uint32_t             param_index,
                            clap_param_info_t   *param_info);

   /* Writes the current plain value; false when param_id is unknown. [main-thread] */
   bool(CLAP_ABI *get_value)(const clap_plugin_t *plugin, clap_id param_id, double *out_value);

   /* Writes a NUL-terminated display text of at most out_buffer_capacity bytes. [main-thread] */
   bool(CLAP_ABI *value_to_text)(const clap_plugin_t *plugin,
                                 clap_id              param_id,
                                 double               value,
                                 char                *out_buffer,
                                 uint32_t             out_buffer_capacity);

   /* Parses a display text into a plain value. [main-thread] */
   bool(CLAP_ABI *text_to_value)(const clap_plugin_t *plugin,
                                 clap_id              param_id,
                                 const char          *param_value_text,
                                 double              *out_value);

   /* Handles parameter events outside process. [active ? audio-thread : main-thread] */
   void(CLAP_ABI *flush)(const clap_plugin_t        *plugin,
                         const clap_input_events_t  *in,
                         const clap_output_events_t *out);
} clap_plugin_params_t;

enum {
   /* The values changed; the host re-reads them. */
   CLAP_PARAM_RESCAN_VALUES = 1 << 0,

   /* The display texts changed. */
   CLAP_PARAM_RESCAN_TEXT = 1 << 1,

   /* Names, groups or flags changed (not the ranges or the set of parameters). */
   CLAP_PARAM_RESCAN_INFO = 1 << 2,

   /* The set of parameters or their ranges changed; only while deactivated. */
   CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
typedef uint32_t clap_param_rescan_flags;

enum {
   /* Clears every reference to the parameter. */
   CLAP_PARAM_CLEAR_ALL = 1 << 0,

   /* Clears its automation. */
   CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,

   /* Clears its modulation. */
   CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params {
   /* [main-thread] */
   void(CLAP_ABI *rescan)(const clap_host_t *host, clap_param_rescan_flags flags);

   /* [main-thread] */
   void(CLAP_ABI *clear)(const clap_host_t *host, clap_id param_id, clap_param_clear_flags flags);

   /* Asks for a call to process or to the plug-in's flush. [thread-safe, not audio-thread] */
   void(CLAP_ABI *request_flush)(const clap_host_t *host);
} clap_host_params_t;

#ifdef __cplusplus
}
#endif
