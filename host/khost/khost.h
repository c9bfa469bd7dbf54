#pragma once

// The project's own small CLAP host library, all in one include.

#include "khost/Events.h"
#include "khost/Host.h"
#include "khost/MainLoop.h"
#include "khost/Module.h"
#include "khost/Plugin.h"
#include "khost/PresetDiscovery.h"
#include "khost/ProcessBlock.h"
#include "khost/Streams.h"
