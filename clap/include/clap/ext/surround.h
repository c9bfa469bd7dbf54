#pragma once

#include "../plugin.h"

/* Only the identifier is declared here; the interface itself is not used by this project. */
static const CLAP_CONSTEXPR char CLAP_EXT_SURROUND[] = "clap.surround/4";
static const CLAP_CONSTEXPR char CLAP_EXT_SURROUND_COMPAT[] = "clap.surround.draft/4";
