#pragma once
// A host that offers nothing and ignores every request, and Kestrel's descriptor, for
// tests that construct the plug-in class directly.

#include <clap/clap.h>

namespace kestrel::test
{

inline const clap_plugin_descriptor_t kKestrelTestDescriptor = {
  CLAP_VERSION, "audio.fenmoor.kestrel", "Kestrel", "Fenmoor Audio", "", "", "", "4.1.2", "", nullptr};

inline const clap_host_t* MinimalHost()
{
  static const clap_host_t host = {
    CLAP_VERSION,
    nullptr,
    "Test Host",
    "Tests",
    "",
    "1.0.0",
    [](const clap_host_t*, const char*) -> const void* { return nullptr; },
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
  };
  return &host;
}

} // namespace kestrel::test
