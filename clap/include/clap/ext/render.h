#pragma once

#include "../plugin.h"

static const CLAP_CONSTEXPR char CLAP_EXT_RENDER[] = "clap.render";

#ifdef __cplusplus
extern "C" {
#endif

enum {
   /* Processing must keep up with real time. */
   CLAP_RENDER_REALTIME = 0,

   /* Offline rendering: processing may take as long as it needs. */
   CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
   /* true when the plug-in cannot render faster or slower than real time. [main-thread] */
   bool(CLAP_ABI *has_hard_realtime_requirement)(const clap_plugin_t *plugin);

   /* false when the mode could not be applied. [main-thread] */
   bool(CLAP_ABI *set)(const clap_plugin_t *plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

#ifdef __cplusplus
}
#endif
