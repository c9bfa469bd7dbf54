#pragma once

#include "events.h"
#include "audio-buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
   /* Processing failed; the output buffers must be discarded. */
   CLAP_PROCESS_ERROR = 0,

   /* Processing succeeded; keep calling process. */
   CLAP_PROCESS_CONTINUE = 1,

   /* Processing succeeded; the host may stop calling once the input is quiet. */
   CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,

   /* Keep processing until the tail reported by the tail extension has passed. */
   CLAP_PROCESS_TAIL = 3,

   /* Processing succeeded and the plug-in may sleep until the next event or non-silent input. */
   CLAP_PROCESS_SLEEP = 4,
};
typedef int32_t clap_process_status;

typedef struct clap_process {
   /* Running sample count, or -1 when the host has none. */
   int64_t steady_time;

   /* Number of frames in every audio buffer of this call. */
   uint32_t frames_count;

   /* Transport at sample 0 of the block; null when the host is free-running. */
   const clap_event_transport_t *transport;

   /* One buffer per audio port, in the order of the audio-ports extension. */
   const clap_audio_buffer_t *audio_inputs;
   clap_audio_buffer_t       *audio_outputs;
   uint32_t                   audio_inputs_count;
   uint32_t                   audio_outputs_count;

   /* Events for this block, sorted by time; output events must be pushed in time order. */
   const clap_input_events_t  *in_events;
   const clap_output_events_t *out_events;
} clap_process_t;

#ifdef __cplusplus
}
#endif
