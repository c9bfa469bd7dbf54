#pragma once
// The plug-in's base class in the LV2 build: iplug::Plugin derives from IPlugLV2.
#include "IPlugLV2.h"
