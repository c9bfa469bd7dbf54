#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Names a plug-in across plug-in formats: abi is e.g. "clap", id the format's own identifier. */
typedef struct clap_universal_plugin_id {
   const char *abi;
   const char *id;
} clap_universal_plugin_id_t;

#ifdef __cplusplus
}
#endif
