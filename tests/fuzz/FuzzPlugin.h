#pragma once
// A Kestrel instance on a silent host, initialised and active, for the fuzz targets.

#include <clap/clap.h>

#include "IPlugCLAP.h"
#include "MinimalHost.h"

namespace kestrel_fuzz
{

constexpr uint32_t kMaxFrames = 1024;

/** Created once per process; libFuzzer runs inputs one after another on one thread. */
inline const clap_plugin_t* Instance()
{
  static const clap_plugin_t* plugin = [] {
    using namespace kestrel::test;
    iplug::Plugin* plug = iplug::MakePlug(iplug::InstanceInfo{&kKestrelTestDescriptor, MinimalHost(), false});
    const clap_plugin_t* p = plug->clapPlugin();
    p->init(p);
    p->activate(p, 48000.0, 1, kMaxFrames);
    p->start_processing(p);
    return p;
  }();
  return plugin;
}

} // namespace kestrel_fuzz
