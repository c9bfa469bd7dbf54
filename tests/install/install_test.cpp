// `cmake --install` into a fresh prefix, then the installed files used as a host and a user
// would use them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallFixture.h"
#include "khost/khost.h"

namespace
{
using install_test::InstallFixture;
using install_test::RunResult;

class Install : public InstallFixture
{};

TEST_F(Install, PutsTheModuleIntoLibClapAndTheToolIntoBin)
{
  const auto prefix = dir / "prefix";
  const RunResult install = Run({KESTREL_CMAKE_COMMAND, "--install", KESTREL_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.exitCode, 0) << install.output;
  // Nothing else: the editor's resources travel inside the module.
  EXPECT_EQ(FilesBelow(prefix),
            (std::vector<std::string>{"bin/kestrel-render", "lib/clap/Kestrel.clap", "lib/lv2/Kestrel.lv2/Kestrel.so",
                                      "lib/lv2/Kestrel.lv2/Kestrel.ttl", "lib/lv2/Kestrel.lv2/manifest.ttl",
                                      "lib/lv2/Kestrel.lv2/presets.ttl", "share/kestrel/pipewire/kestrel-voice.conf"}));

  // The installed module, through its entry point, as a host finds it.
  std::string error;
  auto module = khost::Module::Load((prefix / "lib/clap/Kestrel.clap").string(), &error);
  ASSERT_TRUE(module) << error;
  khost::Host host;
  auto plugin = khost::Plugin::Create(*module, host, "audio.fenmoor.kestrel");
  ASSERT_TRUE(plugin);
  EXPECT_STREQ(plugin->descriptor()->name, "Kestrel");
  ASSERT_TRUE(plugin->init());
  ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
  ASSERT_TRUE(plugin->startProcessing());
  khost::ProcessBlock block({2}, {2}, 256, khost::SampleFormat::Float32);
  block.setInput(0, 0, [](uint32_t i) { return 0.25 * ((i % 64) < 32 ? 1.0 : -1.0); });
  EXPECT_NE(block.process(*plugin), CLAP_PROCESS_ERROR);
  EXPECT_NEAR(block.output32(0, 0)[10], 0.25, 1e-6); // 0 dB and 1:1 by default
  plugin->stopProcessing();
  plugin->deactivate();

  // The installed tool finds the module installed with it, with nothing in ~/.clap.
  const RunResult list = Run({(prefix / "bin/kestrel-render").string(), "--list"},
                             {"HOME=" + (dir / "home").string(), "KESTREL_CLAP_PATH="});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_NE(list.output.find("Module: " + (prefix / "lib/clap/Kestrel.clap").string() + "\n"), std::string::npos)
    << list.output;
}

} // namespace
