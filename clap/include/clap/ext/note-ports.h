#pragma once

#include "../plugin.h"
#include "../string-sizes.h"

static const CLAP_CONSTEXPR char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_note_port_info {
   clap_id  id; /* unique within its direction; stable across versions */
   uint32_t supported_dialects; /* bit set of note dialects */
   uint32_t preferred_dialect;  /* one of the supported dialects */
   char     name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports {
   /* [main-thread] */
   uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin, bool is_input);

   /* false when index is out of range. [main-thread] */
   bool(CLAP_ABI *get)(const clap_plugin_t   *plugin,
                       uint32_t               index,
                       bool                   is_input,
                       clap_note_port_info_t *info);
} clap_plugin_note_ports_t;

typedef struct clap_host_note_ports {
   /* Bit set of the note dialects the host handles. [main-thread] */
   uint32_t(CLAP_ABI *supported_dialects)(const clap_host_t *host);

   /* [main-thread] */
   void(CLAP_ABI *rescan)(const clap_host_t *host, uint32_t flags);
} clap_host_note_ports_t;

#ifdef __cplusplus
}
#endif
