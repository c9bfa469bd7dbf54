#pragma once

#include "private/std.h"
#include "fixedpoint.h"
#include "id.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Common head of every event. Events of one list are ordered by time. */
typedef struct clap_event_header {
   uint32_t size;     /* size of the whole event, header included */
   uint32_t time;     /* sample offset within the block */
   uint16_t space_id; /* event space; CLAP_CORE_EVENT_SPACE_ID for the types below */
   uint16_t type;     /* event type within the space */
   uint32_t flags;    /* CLAP_EVENT_IS_LIVE, CLAP_EVENT_DONT_RECORD */
} clap_event_header_t;

/* The event space of the core event types. */
static const CLAP_CONSTEXPR uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum {
   /* Played live by a user, not replayed from a sequencer. */
   CLAP_EVENT_IS_LIVE = 1 << 0,

   /* Must not be recorded (e.g. a parameter change made by the plug-in on its own). */
   CLAP_EVENT_DONT_RECORD = 1 << 1,
};

/* Core event types. */
enum {
   CLAP_EVENT_NOTE_ON = 0,
   CLAP_EVENT_NOTE_OFF = 1,
   CLAP_EVENT_NOTE_CHOKE = 2,
   CLAP_EVENT_NOTE_END = 3,
   CLAP_EVENT_NOTE_EXPRESSION = 4,
   CLAP_EVENT_PARAM_VALUE = 5,
   CLAP_EVENT_PARAM_MOD = 6,
   CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
   CLAP_EVENT_PARAM_GESTURE_END = 8,
   CLAP_EVENT_TRANSPORT = 9,
   CLAP_EVENT_MIDI = 10,
   CLAP_EVENT_MIDI_SYSEX = 11,
   CLAP_EVENT_MIDI2 = 12,
};

/* Note on, off, choke and end. -1 in note_id, port_index, channel or key is a wildcard. */
typedef struct clap_event_note {
   clap_event_header_t header;

   int32_t note_id;
   int16_t port_index;
   int16_t channel; /* 0..15 */
   int16_t key;     /* 0..127 */
   double  velocity; /* 0..1 */
} clap_event_note_t;

/* Sets a parameter to a plain value. note_id, port_index, channel and key narrow the
 * change to one voice; -1 means all. */
typedef struct clap_event_param_value {
   clap_event_header_t header;

   clap_id param_id;
   void   *cookie; /* the cookie from clap_param_info_t, or null */

   int32_t note_id;
   int16_t port_index;
   int16_t channel;
   int16_t key;

   double value;
} clap_event_param_value_t;

/* Modulates a parameter by an amount added to its plain value. */
typedef struct clap_event_param_mod {
   clap_event_header_t header;

   clap_id param_id;
   void   *cookie;

   int32_t note_id;
   int16_t port_index;
   int16_t channel;
   int16_t key;

   double amount;
} clap_event_param_mod_t;

/* Begin or end of a user's adjustment of one parameter. */
typedef struct clap_event_param_gesture {
   clap_event_header_t header;

   clap_id param_id;
} clap_event_param_gesture_t;

enum {
   CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
   CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
   CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
   CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
   CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
   CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
   CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
   CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

typedef struct clap_event_transport {
   clap_event_header_t header;

   uint32_t flags; /* CLAP_TRANSPORT_* */

   clap_beattime song_pos_beats;   /* position in beats */
   clap_sectime  song_pos_seconds; /* position in seconds */

   double tempo;     /* in beats per minute */
   double tempo_inc; /* tempo increment per sample until the next transport event */

   clap_beattime loop_start_beats;
   clap_beattime loop_end_beats;
   clap_sectime  loop_start_seconds;
   clap_sectime  loop_end_seconds;

   clap_beattime bar_start;  /* start of the current bar in beats */
   int32_t       bar_number; /* bar at song position 0 has the number 0 */

   uint16_t tsig_num;   /* time signature numerator */
   uint16_t tsig_denom; /* time signature denominator */
} clap_event_transport_t;

typedef struct clap_event_midi {
   clap_event_header_t header;

   uint16_t port_index;
   uint8_t  data[3];
} clap_event_midi_t;

/* The buffer belongs to the sender and is valid only during the call that carries it. */
typedef struct clap_event_midi_sysex {
   clap_event_header_t header;

   uint16_t       port_index;
   const uint8_t *buffer;
   uint32_t       size;
} clap_event_midi_sysex_t;

typedef struct clap_event_midi2 {
   clap_event_header_t header;

   uint16_t port_index;
   uint32_t data[4];
} clap_event_midi2_t;

/* Events coming into the plug-in, sorted by time. */
typedef struct clap_input_events {
   void *ctx; /* reserved pointer for the list */

   uint32_t(CLAP_ABI *size)(const struct clap_input_events *list);

   /* Returns null when index is out of range. Never free the returned event. */
   const clap_event_header_t *(CLAP_ABI *get)(const struct clap_input_events *list, uint32_t index);
} clap_input_events_t;

/* Events going out of the plug-in, pushed in time order. */
typedef struct clap_output_events {
   void *ctx; /* reserved pointer for the list */

   /* Copies the event; returns false when the event could not be queued (e.g. no memory). */
   bool(CLAP_ABI *try_push)(const struct clap_output_events *list,
                            const clap_event_header_t *event);
} clap_output_events_t;

#ifdef __cplusplus
}
#endif
