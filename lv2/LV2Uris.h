#pragma once
// The URIs of Kestrel's LV2 bundle: the two plug-ins, their editor and the state property.

namespace iplug::lv2uris
{

inline constexpr const char* kBase = "https://fenmoor.audio/plugins/kestrel";
inline constexpr const char* kStereo = "https://fenmoor.audio/plugins/kestrel/stereo";
inline constexpr const char* kMono = "https://fenmoor.audio/plugins/kestrel/mono";
inline constexpr const char* kUI = "https://fenmoor.audio/plugins/kestrel/ui";
/** The state property: the plug-in's state chunk, the bytes a CLAP host stores. */
inline constexpr const char* kStateChunk = "https://fenmoor.audio/plugins/kestrel#state";

/** The main-channel count of a plug-in URI: 2, 1, or 0 for a URI of no Kestrel plug-in. */
int ChannelsOfPlugin(const char* uri);

} // namespace iplug::lv2uris
