#pragma once
// The plug-in's base class in the CLAP build: iplug::Plugin derives from IPlugCLAP.
#include "IPlugCLAP.h"
