#pragma once

#include "private/std.h"
#include "private/macros.h"

/* Seconds since the UNIX epoch (1970-01-01 00:00:00 UTC). */
typedef uint64_t clap_timestamp;

/* Marks a time that is not known. */
static const CLAP_CONSTEXPR clap_timestamp CLAP_TIMESTAMP_UNKNOWN = 0;
