#pragma once
// Loads the built Kestrel.clap through its entry, as a DAW would.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "khost/khost.h"

namespace kestrel_test
{

inline constexpr const char* kPluginId = "audio.fenmoor.kestrel";

/** A loaded module, a recording host and one instance, created but not initialised. */
class KestrelModuleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
    ASSERT_TRUE(module) << error;
  }

  void TearDown() override
  {
    plugin.reset();
    module.reset();
  }

  /** Creates the instance; with init, also initialises it. */
  void Create(bool init = true)
  {
    plugin = khost::Plugin::Create(*module, host, kPluginId);
    ASSERT_TRUE(plugin);
    if (init)
    {
      ASSERT_TRUE(plugin->init());
    }
  }

  /** Creates, initialises, activates and starts processing. */
  void CreateActive(double rate = 48000.0, uint32_t maxFrames = 4096)
  {
    Create();
    ASSERT_TRUE(plugin->activate(rate, 1, maxFrames));
    ASSERT_TRUE(plugin->startProcessing());
  }

  khost::Host host;
  std::unique_ptr<khost::Module> module;
  std::unique_ptr<khost::Plugin> plugin;
};

} // namespace kestrel_test
