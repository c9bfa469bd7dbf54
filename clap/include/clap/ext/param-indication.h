#pragma once

#include "../plugin.h"

/* Only the identifier is declared here; the interface itself is not used by this project. */
static const CLAP_CONSTEXPR char CLAP_EXT_PARAM_INDICATION[] = "clap.param-indication/4";
static const CLAP_CONSTEXPR char CLAP_EXT_PARAM_INDICATION_COMPAT[] = "clap.param-indication.draft/4";
