/* Everything in clap.h plus the draft extensions whose identifiers this project names. */
#pragma once

#include "clap.h"

#include "ext/draft/gain-adjustment-metering.h"
#include "ext/draft/mini-curve-display.h"
#include "ext/draft/project-location.h"
#include "ext/draft/resource-directory.h"
#include "ext/draft/scratch-memory.h"
#include "ext/draft/transport-control.h"
#include "ext/draft/undo.h"
#include "ext/draft/webview.h"
