#pragma once

#include "../../plugin.h"

/* Only the identifier is declared here; the interface itself is not used by this project. */
static const CLAP_CONSTEXPR char CLAP_EXT_TRANSPORT_CONTROL[] = "clap.transport-control/2";
