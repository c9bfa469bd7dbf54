#pragma once
// Identity of the plug-in as CLAP hosts see it.

namespace iplug
{
constexpr const char* kClapPluginId = "audio.fenmoor.kestrel";
constexpr const char* kClapPluginName = "Kestrel";
constexpr const char* kClapVendor = "Fenmoor Audio";
constexpr const char* kClapUrl = "https://fenmoor.audio";
constexpr const char* kClapVersion = "4.1.2";
constexpr const char* kClapDescription = "Kestrel audio plug-in";
} // namespace iplug
