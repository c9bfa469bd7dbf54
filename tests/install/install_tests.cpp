// `cmake --install` into a fresh prefix, then the installed files used as a host and a user
// would use them.

#include <gtest/gtest.h>

#include <regex>
#include <set>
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
                                      "lib/lv2/Kestrel.lv2/presets.ttl", "share/doc/kestrel/LICENSE",
                                      "share/doc/kestrel/THIRD-PARTY-NOTICES.md", "share/kestrel/pipewire/kestrel-voice.conf",
                                      "share/man/man1/kestrel-render.1"}));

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

TEST_F(Install, ManKestrelRenderShowsTheManualPageWithEveryOptionOfItsHelp)
{
  const std::string man = FindProgram("man");
  if (man.empty())
    GTEST_SKIP() << "man (man-db) is not installed: the installed manual page was not read";

  const auto prefix = dir / "prefix";
  const RunResult install = Run({KESTREL_CMAKE_COMMAND, "--install", KESTREL_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.exitCode, 0) << install.output;

  // As a user reads it once the prefix's manual pages are on MANPATH; plain ASCII text, and
  // --warnings makes troff report anything it does not understand in the page.
  const RunResult page = Run({man, "--warnings", "kestrel-render"},
                             {"MANPATH=" + (prefix / "share/man").string(), "MANWIDTH=100", "MANOPT=", "LC_ALL=C",
                              "MANPAGER=cat", "PAGER=cat", "HOME=" + (dir / "home").string()});
  ASSERT_EQ(page.exitCode, 0) << page.output;
  EXPECT_EQ(page.output.find("warning:"), std::string::npos) << page.output;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"})
    EXPECT_NE(page.output.find(std::string("\n") + section + "\n"), std::string::npos) << section << "\n" << page.output;
  EXPECT_NE(page.output.find("kestrel-render - run the Kestrel compressor"), std::string::npos) << page.output;

  // The page is made from the help: every option the installed tool lists is on it.
  const RunResult help = Run({(prefix / "bin/kestrel-render").string(), "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.output;
  const std::regex option("(^|[ ,\\[])(--?[a-zA-Z0-9][-a-zA-Z0-9]*)");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(help.output.begin(), help.output.end(), option); it != std::sregex_iterator(); ++it)
    options.insert((*it)[2].str());
  EXPECT_GT(options.size(), 25u);
  for (const std::string& name : options)
    EXPECT_TRUE(std::regex_search(page.output, std::regex("(^|[ ,\\[])" + name + "([ ,\\]\n]|$)"))) << name;
}

} // namespace
