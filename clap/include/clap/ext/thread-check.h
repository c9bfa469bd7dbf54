/*
 * Declares a host interface with two calls, each callable from any thread, that report whether the
 * caller runs on the main thread or the audio thread.
 */
#pragma once

#include "../plugin.h"

static const CLAP_CONSTEXPR char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_host_thread_check {
   /* [thread-safe] */
   bool(CLAP_ABI *is_main_thread)(const clap_host_t *host);

   /* [thread-safe] */
   bool(CLAP_ABI *is_audio_thread)(const clap_host_t *host);
} clap_host_thread_check_t;

#ifdef __cplusplus
}
#endif
