#pragma once

#include "private/macros.h"
#include "private/std.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_version {
   /* Incompatible changes bump major; a plug-in loads with any host of the same major. */
   uint32_t major;
   uint32_t minor;
   uint32_t revision;
} clap_version_t;

#ifdef __cplusplus
}
#endif

#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 10

static const CLAP_CONSTEXPR clap_version_t CLAP_VERSION = {
   (uint32_t)CLAP_VERSION_MAJOR, (uint32_t)CLAP_VERSION_MINOR, (uint32_t)CLAP_VERSION_REVISION};

/* Every 1.x interface is binary compatible with every other; 0.x were experimental. */
static inline CLAP_CONSTEXPR bool clap_version_is_compatible(const clap_version_t v) {
   return v.major >= 1;
}
