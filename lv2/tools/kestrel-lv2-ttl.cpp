// kestrel-lv2-ttl OUTPUT_DIR BINARY: writes manifest.ttl, Kestrel.ttl and presets.ttl of the
// LV2 bundle into OUTPUT_DIR, for the plug-in binary named BINARY (relative to the bundle).

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "IPlugLV2.h"
#include "LV2Uris.h"
#include "TurtleWriter.h"

int main(int argc, char** argv)
{
  // Anything other than exactly two arguments prints the usage and exits with 2, apart from exit
  // code 1 for a write failure.
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: kestrel-lv2-ttl OUTPUT_DIR BINARY\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string binary = argv[2];

  using iplug::lv2ttl::PluginEntry;
  auto make = [](int nChans) {
    iplug::InstanceInfo info;
    info.nChans = nChans;
    // The Turtle written contains no sample rate, so a fixed rate of 48000 Hz is used for these
    // instances.
    info.sampleRate = 48000.0;
    return std::unique_ptr<iplug::IPlugLV2>(iplug::MakePlug(info));
  };
  const std::unique_ptr<iplug::IPlugLV2> stereo = make(2);
  const std::unique_ptr<iplug::IPlugLV2> mono = make(1);
  // Both entries use the stereo instance's name, and the mono one adds " (Mono)".
  const std::string name = stereo->GetPluginName();
  const PluginEntry plugins[] = {{iplug::lv2uris::kStereo, name, stereo.get()},
                                 {iplug::lv2uris::kMono, name + " (Mono)", mono.get()}};

  auto write = [&](const char* file, auto&& writer) {
    const std::string path = dir + "/" + file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    writer(out);
    out.close();
    // The stream is checked after close, so a failure while flushing also counts, and false stops
    // the && chain below.
    if (!out)
    {
      std::fprintf(stderr, "kestrel-lv2-ttl: cannot write %s\n", path.c_str());
      return false;
    }
    return true;
  };
  // The files are written in order, and the first failure skips the rest and makes the exit code
  // 1.
  const bool ok = write("manifest.ttl", [&](std::ostream& o) { WriteManifest(o, plugins, 2, binary); }) &&
                  write("Kestrel.ttl", [&](std::ostream& o) { WritePlugins(o, plugins, 2, binary); }) &&
                  write("presets.ttl", [&](std::ostream& o) { WritePresets(o, plugins, 2); });
  return ok ? 0 : 1;
}
