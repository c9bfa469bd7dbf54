#pragma once
// A Kestrel instance on a silent host, initialised and active, for the fuzz targets.

#include <clap/clap.h>

#include "IPlugCLAP.h"

namespace kestrel_fuzz
{

inline const char* const kFeatures[] = {nullptr};
inline const clap_plugin_descriptor_t kDescriptor = {
  CLAP_VERSION, "audio.fenmoor.kestrel", "Kestrel", "Fenmoor Audio", "", "", "", "4.1.2", "", kFeatures};

inline const clap_host_t kHost = {
  CLAP_VERSION,
  nullptr,
  "fuzz",
  "",
  "",
  "1.0.0",
  [](const clap_host_t*, const char*) -> const void* { return nullptr; },
  [](const clap_host_t*) {},
  [](const clap_host_t*) {},
  [](const clap_host_t*) {},
};

constexpr uint32_t kMaxFrames = 1024;

/** Created once per process; libFuzzer runs inputs one after another on one thread. */
inline const clap_plugin_t* Instance()
{
  static const clap_plugin_t* plugin = [] {
    iplug::Plugin* plug = iplug::MakePlug(iplug::InstanceInfo{&kDescriptor, &kHost, false});
    const clap_plugin_t* p = plug->clapPlugin();
    p->init(p);
    p->activate(p, 48000.0, 1, kMaxFrames);
    p->start_processing(p);
    return p;
  }();
  return plugin;
}

} // namespace kestrel_fuzz
