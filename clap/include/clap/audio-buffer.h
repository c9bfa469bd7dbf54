#pragma once

#include "private/std.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One audio port's channels for one process call. Exactly one of data32 and data64 is set.
 * Bit i of constant_mask tells that channel i holds one value over the whole block. */
typedef struct clap_audio_buffer {
   float  **data32;
   double **data64;
   uint32_t channel_count;
   uint32_t latency; /* latency from or to the audio interface */
   uint64_t constant_mask;
} clap_audio_buffer_t;

#ifdef __cplusplus
}
#endif
