// The module's exported surface: clap_entry, init/deinit counting, factories, descriptor.

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "KestrelModule.h"

namespace
{
using kestrel_test::kPluginId;

// Opens the module without calling its entry's init, so each test drives init and deinit itself.
// EXPECT is used here rather than ASSERT because gtest's fatal assertions only work in functions
// returning void.
std::unique_ptr<khost::Module> OpenUninitialised()
{
  std::string error;
  auto module = khost::Module::Open(KESTREL_MODULE_PATH, &error);
  EXPECT_TRUE(module) << error;
  return module;
}

TEST(ClapModule, ExportsOnlyClapEntry)
{
  // nm -D --defined-only lists the dynamic symbols the library defines; each is parsed into a set
  // so that any export besides clap_entry makes the comparison below fail.
  const std::string command = std::string("nm -D --defined-only '") + KESTREL_MODULE_PATH + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  std::array<char, 512> line{};
  while (fgets(line.data(), static_cast<int>(line.size()), pipe))
  {
    char type = 0;
    char name[256] = {};
    unsigned long long address = 0;
    // A line is kept only when address, type letter and name all parse; %255s bounds the name to
    // the 256-byte buffer, terminator included.
    if (std::sscanf(line.data(), "%llx %c %255s", &address, &type, name) == 3)
      symbols.insert(name);
  }
  // pclose returns nm's exit status, so a failed nm run is not mistaken for an empty symbol set.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(symbols, std::set<std::string>{"clap_entry"});
}

// The version in the entry record can be read before init is called.
TEST(ClapModule, EntryRecordCarriesVersion1_2_10)
{
  auto module = OpenUninitialised();
  const clap_plugin_entry_t* entry = module->entry();
  EXPECT_EQ(entry->clap_version.major, 1u);
  EXPECT_EQ(entry->clap_version.minor, 2u);
  EXPECT_EQ(entry->clap_version.revision, 10u);
}

// Null and empty paths are refused and leave the module uninitialised, which is why no factory is
// handed out afterwards.
TEST(ClapModule, InitRefusesEmptyOrNullPath)
{
  auto module = OpenUninitialised();
  const clap_plugin_entry_t* entry = module->entry();
  EXPECT_FALSE(entry->init(nullptr));
  EXPECT_FALSE(entry->init(""));
  EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
}

// Init is reference-counted: a second init with the same path raises the count to 2, while one
// with another path is refused as long as the count is above zero, and it leaves the count
// unchanged.
TEST(ClapModule, InitIsCountedAndBoundToOnePath)
{
  auto module = OpenUninitialised();
  const clap_plugin_entry_t* entry = module->entry();
  const char* path = KESTREL_MODULE_PATH;

  EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  ASSERT_TRUE(entry->init(path));
  ASSERT_TRUE(entry->init(path));
  EXPECT_FALSE(entry->init("/somewhere/else/Kestrel.clap"));
  ASSERT_NE(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);

  entry->deinit(); // count 1: still initialised
  EXPECT_NE(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  entry->deinit(); // count 0
  EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  // The count stays at 0 rather than going negative; the successful init from another path below
  // shows the module is uninitialised again.
  entry->deinit(); // unmatched: nothing happens
  EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);

  // A different path is fine once the module is uninitialised again.
  ASSERT_TRUE(entry->init("/somewhere/else/Kestrel.clap"));
  // Balances that last init so that the module ends uninitialised.
  entry->deinit();
}

TEST(ClapModule, FactoriesById)
{
  auto module = OpenUninitialised();
  const clap_plugin_entry_t* entry = module->entry();
  ASSERT_TRUE(entry->init(KESTREL_MODULE_PATH));
  // A null id and an unknown id both give null.
  EXPECT_EQ(entry->get_factory(nullptr), nullptr);
  EXPECT_EQ(entry->get_factory("clap.no-such-factory"), nullptr);
  EXPECT_NE(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID), nullptr);
  // The preset-discovery factory answers under both its standard id and its compat id, with the
  // same pointer.
  EXPECT_EQ(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID),
            entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
  entry->deinit();
}

TEST(ClapModule, DescriptorHasEveryField)
{
  auto module = OpenUninitialised();
  ASSERT_TRUE(module->init());
  const clap_plugin_factory_t* factory = module->pluginFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  // Index 1 is one past the single plug-in, so it gives null.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);

  const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->clap_version.major, 1u);
  EXPECT_EQ(desc->clap_version.minor, 2u);
  EXPECT_EQ(desc->clap_version.revision, 10u);
  EXPECT_STREQ(desc->id, kPluginId);
  EXPECT_STREQ(desc->name, "Kestrel");
  EXPECT_STREQ(desc->vendor, "Fenmoor Audio");
  EXPECT_STREQ(desc->url, "https://fenmoor.audio");
  // manual_url must be a non-null empty string, not a null pointer.
  ASSERT_NE(desc->manual_url, nullptr);
  EXPECT_STREQ(desc->manual_url, "");
  EXPECT_STREQ(desc->support_url, desc->url);
  EXPECT_STREQ(desc->version, "4.1.2");
  EXPECT_STREQ(desc->description, "Kestrel audio plug-in");
  ASSERT_NE(desc->features, nullptr);
  EXPECT_STREQ(desc->features[0], "audio-effect");
  EXPECT_STREQ(desc->features[1], "compressor");
  EXPECT_STREQ(desc->features[2], "stereo");
  // The features list ends with a null pointer after three entries.
  EXPECT_EQ(desc->features[3], nullptr);
}

TEST(ClapModule, CreatePluginRefusals)
{
  auto module = OpenUninitialised();
  ASSERT_TRUE(module->init());
  const clap_plugin_factory_t* factory = module->pluginFactory();

  khost::Host host;
  // Refusals cover a null host, a null id, and ids that are only longer or shorter than the real
  // one, so the id must match exactly.
  EXPECT_EQ(factory->create_plugin(factory, nullptr, kPluginId), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.clapHost(), nullptr), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.clapHost(), "audio.fenmoor.kestrel2"), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.clapHost(), "audio.fenmoor"), nullptr);

  khost::Host oldHost;
  // A host announcing CLAP version 0.0.0 gets no instance.
  oldHost.setClapVersion({0, 0, 0});
  EXPECT_EQ(factory->create_plugin(factory, oldHost.clapHost(), kPluginId), nullptr);

  const clap_plugin_t* plugin = factory->create_plugin(factory, host.clapHost(), kPluginId);
  ASSERT_NE(plugin, nullptr);
  // The instance's desc is the same pointer that the factory returns for index 0.
  EXPECT_EQ(plugin->desc, factory->get_plugin_descriptor(factory, 0));
  plugin->destroy(plugin);
}

// A factory pointer taken while the module was initialised can still be called after deinit, but
// it no longer gives out a descriptor or an instance.
TEST(ClapModule, NothingIsCreatedWhileUninitialised)
{
  auto module = OpenUninitialised();
  ASSERT_TRUE(module->init());
  const clap_plugin_factory_t* factory = module->pluginFactory();
  module->deinit();
  khost::Host host;
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.clapHost(), kPluginId), nullptr);
}

} // namespace
