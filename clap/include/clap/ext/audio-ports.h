#pragma once

#include "../plugin.h"
#include "../string-sizes.h"

static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";

/* Port types. */
static const CLAP_CONSTEXPR char CLAP_PORT_MONO[] = "mono";
static const CLAP_CONSTEXPR char CLAP_PORT_STEREO[] = "stereo";

#ifdef __cplusplus
extern "C" {
#endif

enum {
   /* The main port of its direction; at most one input and one output. */
   CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,

   /* The port accepts 64-bit audio. */
   CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,

   /* The port would rather have 64-bit audio. */
   CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,

   /* With 64-bit audio on this port, every port with this flag must use the same size. */
   CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

typedef struct clap_audio_port_info {
   /* Unique within its direction; stable across versions. */
   clap_id id;

   char name[CLAP_NAME_SIZE];

   uint32_t flags; /* CLAP_AUDIO_PORT_* */
   uint32_t channel_count;

   /* CLAP_PORT_MONO, CLAP_PORT_STEREO, another known type, or null when unspecified. */
   const char *port_type;

   /* The port of the other direction that shares buffers with this one in place,
    * or CLAP_INVALID_ID. */
   clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports {
   /* [main-thread] */
   uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin, bool is_input);

   /* false when index is out of range. [main-thread] */
   bool(CLAP_ABI *get)(const clap_plugin_t    *plugin,
                       uint32_t                index,
                       bool                    is_input,
                       clap_audio_port_info_t *info);
} clap_plugin_audio_ports_t;

typedef struct clap_host_audio_ports {
   /* [main-thread] */
   bool(CLAP_ABI *is_rescan_flag_supported)(const clap_host_t *host, uint32_t flag);

   /* Tells the host the ports changed; only while deactivated for most flags. [main-thread] */
   void(CLAP_ABI *rescan)(const clap_host_t *host, uint32_t flags);
} clap_host_audio_ports_t;

#ifdef __cplusplus
}
#endif
