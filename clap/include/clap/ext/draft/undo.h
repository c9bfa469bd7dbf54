#pragma once

#include "../../plugin.h"

/* Only the identifier is declared here; the interface itself is not used by this project. */
static const CLAP_CONSTEXPR char CLAP_EXT_UNDO[] = "clap.undo/4";
static const CLAP_CONSTEXPR char CLAP_EXT_UNDO_CONTEXT[] = "clap.undo_context/4";
static const CLAP_CONSTEXPR char CLAP_EXT_UNDO_DELTA[] = "clap.undo_delta/4";
