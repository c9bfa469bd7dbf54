// Module loading and the Plugin wrapper's creation and destruction, over a fake entry.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakePlugin.h"
#include "khost/Host.h"
#include "khost/Module.h"
#include "khost/Plugin.h"

using namespace khost;
using khost::test::FakePlugin;

namespace
{

// One fake module per test (reset in the fixture); its C callbacks reach it through gFake.
struct FakeModule
{
  // Counters and settings that the entry's C callbacks update or read through gFake.
  int initCalls = 0;
  int deinitCalls = 0;
  bool initResult = true;
  std::string initPath;
  // When false, get_factory answers only the compat preset-discovery id.
  bool offerStablePresetFactory = true;
  std::vector<std::string> createdIds;
  const clap_host_t* createdFor = nullptr;
  // Every create_plugin call that is not refused returns this one plug-in.
  FakePlugin plugin;

  clap_plugin_descriptor_t descriptors[2]{};
  clap_plugin_factory_t pluginFactory{};
  clap_preset_discovery_factory_t presetFactory{};
  clap_plugin_entry_t entry{};
};

// The callbacks are captureless lambdas converted to C function pointers, so they reach the
// current fake only through this pointer, which is set between SetUp and TearDown.
FakeModule* gFake = nullptr;

void MakeFake(FakeModule& f)
{
  f.descriptors[0].id = "org.example.first";
  f.descriptors[1].id = "org.example.second";

  f.pluginFactory.get_plugin_count = [](const clap_plugin_factory_t*) -> uint32_t { return 2; };
  f.pluginFactory.get_plugin_descriptor = [](const clap_plugin_factory_t*,
                                             uint32_t index) -> const clap_plugin_descriptor_t*
  { return index < 2 ? &gFake->descriptors[index] : nullptr; };
  // Records every requested id and the host before deciding, so refused ids are recorded too; only
  // "org.example.refused" gets null.
  f.pluginFactory.create_plugin = [](const clap_plugin_factory_t*, const clap_host_t* host,
                                     const char* id) -> const clap_plugin_t*
  {
    gFake->createdIds.push_back(id);
    gFake->createdFor = host;
    return std::strcmp(id, "org.example.refused") == 0 ? nullptr : gFake->plugin.raw();
  };

  f.entry.clap_version = CLAP_VERSION;
  f.entry.init = [](const char* path)
  {
    ++gFake->initCalls;
    gFake->initPath = path;
    return gFake->initResult;
  };
  f.entry.deinit = [] { ++gFake->deinitCalls; };
  // The compat preset-discovery id is always answered, the stable one only while
  // offerStablePresetFactory is set, and any other id gets null.
  f.entry.get_factory = [](const char* id) -> const void*
  {
    const std::string_view want(id);
    if (want == CLAP_PLUGIN_FACTORY_ID)
      return &gFake->pluginFactory;
    if (want == CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT ||
        (want == CLAP_PRESET_DISCOVERY_FACTORY_ID && gFake->offerStablePresetFactory))
      return &gFake->presetFactory;
    return nullptr;
  };
}

class ModuleTest : public testing::Test
{
protected:
  // SetUp refills the tables and points gFake at this fixture's fake; TearDown clears the pointer.
  void SetUp() override
  {
    MakeFake(fake);
    gFake = &fake;
  }
  void TearDown() override { gFake = nullptr; }

  FakeModule fake;
};

} // namespace

TEST(ModuleLoad, ReportsWhyAFileCannotBeUsed)
{
  std::string error;
  // A missing file fails to load, and the error text names the path.
  EXPECT_EQ(Module::Load("/nonexistent/Nothing.clap", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/Nothing.clap"), std::string::npos) << error;

  // A real shared library without the entry symbol.
  error.clear();
  // libm.so.6 is a real shared library on glibc Linux that exports no clap_entry, so Open fails
  // after the library has loaded.
  EXPECT_EQ(Module::Open("libm.so.6", &error), nullptr);
  EXPECT_NE(error.find("exports no clap_entry"), std::string::npos) << error;

  EXPECT_EQ(Module::Load("/nonexistent/Nothing.clap"), nullptr) << "a null error pointer is fine";
}

TEST_F(ModuleTest, InitAndDeinitArePairedByTheModule)
{
  {
    // Wrap does not initialise; repeated init calls entry.init once with the path given to Wrap,
    // and destroying the initialised module calls deinit once.
    auto module = Module::Wrap(&fake.entry, "/plugins/Fake.clap");
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->initialised());
    EXPECT_EQ(fake.initCalls, 0) << "wrapping does not initialise";

    EXPECT_TRUE(module->init());
    EXPECT_TRUE(module->init());
    EXPECT_EQ(fake.initCalls, 1);
    EXPECT_EQ(fake.initPath, "/plugins/Fake.clap");
  }
  EXPECT_EQ(fake.deinitCalls, 1);

  {
    auto module = Module::Wrap(&fake.entry);
    module->init();
    // Two explicit deinit calls and the destructor still add up to a single deinit.
    module->deinit();
    module->deinit();
  }
  EXPECT_EQ(fake.deinitCalls, 2);

  fake.initResult = false;
  {
    auto module = Module::Wrap(&fake.entry);
    // A refused init leaves initialised false, and the destructor then calls no deinit.
    EXPECT_FALSE(module->init());
    EXPECT_FALSE(module->initialised());
  }
  EXPECT_EQ(fake.deinitCalls, 2) << "a refused init is not matched by deinit";
}

TEST_F(ModuleTest, FactoriesAreLookedUpByIdWithTheDraftPresetIdAsFallback)
{
  auto module = Module::Wrap(&fake.entry);
  EXPECT_EQ(module->pluginFactory(), &fake.pluginFactory);
  EXPECT_EQ(module->presetDiscoveryFactory(), &fake.presetFactory);
  EXPECT_EQ(module->factory("clap.unknown"), nullptr);

  fake.offerStablePresetFactory = false;
  // With the stable id withdrawn, presetDiscoveryFactory still finds the factory through the
  // compat id.
  EXPECT_EQ(module->factory(CLAP_PRESET_DISCOVERY_FACTORY_ID), nullptr);
  EXPECT_EQ(module->presetDiscoveryFactory(), &fake.presetFactory);
}

TEST_F(ModuleTest, CreateUsesTheGivenIdOrTheFirstDescriptorsId)
{
  auto module = Module::Wrap(&fake.entry);
  Host host;

  // Without an id, Create asks for the first descriptor's id; all three requests reach
  // create_plugin with this host's clap_host_t, and the refused one yields null.
  auto byDefault = Plugin::Create(*module, host);
  ASSERT_NE(byDefault, nullptr);
  auto byId = Plugin::Create(*module, host, "org.example.second");
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(Plugin::Create(*module, host, "org.example.refused"), nullptr);

  EXPECT_EQ(fake.createdIds,
            (std::vector<std::string>{"org.example.first", "org.example.second", "org.example.refused"}));
  EXPECT_EQ(fake.createdFor, host.clapHost());
  EXPECT_EQ(byDefault->raw(), fake.plugin.raw());
}

TEST_F(ModuleTest, PluginIsDestroyedExactlyOnce)
{
  {
    // destroy is idempotent: the second call does nothing, and destroyed() reports the first.
    auto plugin = Plugin::Adopt(fake.plugin.raw());
    plugin->destroy();
    EXPECT_TRUE(plugin->destroyed());
    plugin->destroy();
  }
  EXPECT_EQ(fake.plugin.destroyCalls, 1);

  {
    // A Plugin dropped without destroy calls it from its destructor.
    auto plugin = Plugin::Adopt(fake.plugin.raw());
  }
  EXPECT_EQ(fake.plugin.destroyCalls, 2);
  EXPECT_EQ(Plugin::Adopt(nullptr), nullptr);
}
