// State save and load, preset load and preset discovery through the module.

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "KestrelModule.h"

namespace
{
using kestrel_test::KestrelModuleTest;
using kestrel_test::kPluginId;

// Packs each double as its 8 raw bytes in native byte order, one after another, so a list of ten
// values gives the 80-byte state layout the tests compare against.
std::vector<uint8_t> DoublesToBytes(std::initializer_list<double> values)
{
  std::vector<uint8_t> bytes(values.size() * 8);
  size_t i = 0;
  for (double v : values)
    std::memcpy(bytes.data() + 8 * i++, &v, 8);
  return bytes;
}

class State : public KestrelModuleTest
{
protected:
  void SetUp() override
  {
    KestrelModuleTest::SetUp();
    Create();
  }
};

TEST_F(State, FreshInstanceSavesEightyBytesInAnyChunking)
{
  // The state of a fresh instance: ten doubles, the second one -1 and all others 0.
  const auto expected = DoublesToBytes({0, -1, 0, 0, 0, 0, 0, 0, 0, 0});
  // Each chunk size must give the same bytes, so save has to keep writing until every partial
  // write has added up to all 80 bytes.
  for (uint64_t perCall : {1u, 16u, 0u /* all at once */})
  {
    const auto saved = plugin->saveState(perCall);
    ASSERT_TRUE(saved) << perCall;
    EXPECT_EQ(*saved, expected) << perCall;
  }
}

TEST_F(State, SaveFailsWhenTheStreamDoes)
{
  EXPECT_FALSE(plugin->saveState(16, 40)); // accepts 40 bytes, then errors
  EXPECT_FALSE(plugin->saveState(0, 0));   // errors at once
  khost::OutputStream zero;
  zero.failAfter(0, 0); // write returns 0: no progress
  // A write that reports 0 bytes must end the save with failure; treating it as success or
  // retrying would not return false here.
  EXPECT_FALSE(plugin->state()->save(plugin->raw(), zero.stream()));
  EXPECT_FALSE(plugin->state()->save(plugin->raw(), nullptr));
}

TEST_F(State, LoadAcceptsOnlyACompleteState)
{
  host.clearCalls();
  const auto good = DoublesToBytes({-20, -4, 3, 1, 0, 1, 1, 0, 0, 1});
  for (uint64_t perCall : {1u, 16u, 0u})
    EXPECT_TRUE(plugin->loadState(good, perCall)) << perCall;
  // Each of the three successful loads asks the host for one parameter rescan, and the first one
  // asks for a values rescan.
  EXPECT_EQ(host.calls().paramsRescans.size(), 3u);
  EXPECT_EQ(host.calls().paramsRescans.front(), static_cast<uint32_t>(CLAP_PARAM_RESCAN_VALUES));
  // Saving right after a load gives back exactly the loaded bytes.
  EXPECT_EQ(*plugin->saveState(), good);

  // Wrong lengths, empty and failing streams are refused and change nothing.
  const std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  auto longer = good;
  longer.insert(longer.end(), 8, 0);
  const auto other = DoublesToBytes({-50, -10, -3, 0, 1, 0, 0, 1, 0, 0});
  auto otherLonger = other;
  otherLonger.insert(otherLonger.end(), 8, 0);
  host.clearCalls();
  EXPECT_FALSE(plugin->loadState(shorter));
  EXPECT_FALSE(plugin->loadState(otherLonger));
  EXPECT_FALSE(plugin->loadState({}));
  // Fails after 40 of the 80 bytes, so half of the values have arrived when the stream errors.
  EXPECT_FALSE(plugin->loadState(other, 16, 40));
  // Still the bytes of the last good load, so no refused input applied any part of itself.
  EXPECT_EQ(*plugin->saveState(), good);
  EXPECT_TRUE(host.calls().paramsRescans.empty());
  EXPECT_FALSE(plugin->state()->load(plugin->raw(), nullptr));
}

TEST_F(State, LoadedValuesAreClampedAndSnapped)
{
  // The first three values are clamped (5 becomes 0, -25 becomes -20, 99 becomes 20) and the last
  // seven become 0 or 1 (0.6 gives 1, 0.4 gives 0, 7 gives 1, -3 gives 0).
  ASSERT_TRUE(plugin->loadState(DoublesToBytes({5, -25, 99, 0.6, 0.4, 7, -3, 0, 0, 1})));
  const auto saved = plugin->saveState();
  EXPECT_EQ(*saved, DoublesToBytes({0, -20, 20, 1, 0, 1, 0, 0, 0, 1}));
}

TEST_F(State, SaveLoadSaveIsByteIdentical)
{
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 20; ++round)
  {
    khost::InputEvents in;
    for (clap_id id = 0; id < 10; ++id)
      in.paramValue(id, id < 3 ? unit(rng) : static_cast<double>(rng() % 2));
    plugin->flushParams(in.list(), nullptr);
    const auto first = plugin->saveState();
    ASSERT_TRUE(first);
    ASSERT_TRUE(plugin->loadState(*first));
    // Loading what the plug-in itself saved must not change any value, or the second save would
    // differ.
    EXPECT_EQ(plugin->saveState(), first);
  }
}

TEST_F(State, RandomBytesNeverCrashOrHalfApply)
{
  const auto before = plugin->saveState();
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round)
  {
    // Lengths run from 0 to 199 bytes and chunk sizes from 1 to 64, so most inputs have the wrong
    // length.
    std::vector<uint8_t> bytes(rng() % 200);
    for (auto& b : bytes)
      b = static_cast<uint8_t>(rng());
    const bool loaded = plugin->loadState(bytes, 1 + rng() % 64);
    // Only inputs of exactly 80 bytes are allowed to load; every other length must fail and leave
    // the state as it was.
    if (bytes.size() != 80)
    {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(plugin->saveState(), before);
    }
    else if (loaded)
    {
      // A random 80-byte input that loaded has replaced the state, so the starting state is loaded
      // back before later rounds compare against it.
      ASSERT_TRUE(plugin->loadState(*before));
    }
  }
}

struct PresetKeyCase
{
  uint32_t kind;
  const char* location;
  const char* key;
  bool ok;
};

TEST_F(State, PresetLoadKeys)
{
  // Only the exact key "0" with kind 1 and no location loads; leading zeros, signs, spaces,
  // letters, an empty key, other numbers and values too large for int all fail, and so do a file
  // kind or a location string.
  const PresetKeyCase cases[] = {
    {1, nullptr, "0", true},          {1, nullptr, "1", false},          {1, nullptr, "29", false},
    {1, nullptr, "30", false},        {1, nullptr, "00", false},         {1, nullptr, "-1", false},
    {1, nullptr, "1a", false},        {1, nullptr, "", false},           {1, nullptr, "99999999999", false},
    {1, nullptr, " 0", false},        {1, nullptr, "+0", false},         {1, nullptr, "2147483648", false},
    {0, "/tmp/preset.fxp", "0", false}, {1, "somewhere", "0", false},
  };
  const clap_plugin_preset_load_t* presetLoad = plugin->presetLoad();
  ASSERT_NE(presetLoad, nullptr);
  for (const PresetKeyCase& c : cases)
  {
    host.clearCalls();
    EXPECT_EQ(presetLoad->from_location(plugin->raw(), c.kind, c.location, c.key), c.ok) << c.key;
    const auto calls = host.calls();
    if (c.ok)
    {
      ASSERT_EQ(calls.presetLoaded.size(), 1u);
      EXPECT_EQ(calls.presetLoaded[0].loadKey, std::optional<std::string>(c.key));
      EXPECT_EQ(calls.paramsRescans.size(), 1u);
      continue;
    }
    ASSERT_EQ(calls.presetLoadErrors.size(), 1u) << c.key;
    const auto& error = calls.presetLoadErrors[0];
    EXPECT_EQ(error.message, std::optional<std::string>("Unknown factory preset"));
    EXPECT_EQ(error.osError, 0);
    // A wrong location is reported as the host gave it; a bad key with the plug-in location.
    const bool locationWrong = c.kind != 1 || c.location;
    EXPECT_EQ(error.locationKind, locationWrong ? c.kind : 1u);
    EXPECT_EQ(error.location, locationWrong && c.location ? std::optional<std::string>(c.location) : std::nullopt);
  }
  // A null key is refused as well.
  EXPECT_FALSE(presetLoad->from_location(plugin->raw(), 1, nullptr, nullptr));
}

TEST_F(State, PresetZeroRestoresTheDefaults)
{
  ASSERT_TRUE(plugin->loadState(DoublesToBytes({-20, -4, 3, 1, 0, 1, 1, 0, 0, 1})));
  ASSERT_TRUE(plugin->presetLoad()->from_location(plugin->raw(), 1, nullptr, "0"));
  // Preset 0 gives the same bytes as a fresh instance.
  EXPECT_EQ(*plugin->saveState(), DoublesToBytes({0, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(State, DiscoveryListsTheOneFactoryPreset)
{
  const clap_preset_discovery_factory_t* factory = module->presetDiscoveryFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->count(factory), 1u);
  // Index 1 is past the single provider, so no descriptor is returned.
  EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);
  const auto* desc = factory->get_descriptor(factory, 0);
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc->id, kPluginId);
  EXPECT_STREQ(desc->name, "Kestrel Factory Presets");
  EXPECT_STREQ(desc->vendor, "Fenmoor Audio");

  khost::Indexer indexer;
  // The factory creates a provider only for its own plug-in id and only when it is given an
  // indexer.
  EXPECT_EQ(factory->create(factory, indexer.indexer(), "audio.fenmoor.other"), nullptr);
  EXPECT_EQ(factory->create(factory, nullptr, kPluginId), nullptr);

  auto provider = khost::PresetProvider::Create(factory, indexer, kPluginId);
  ASSERT_TRUE(provider);
  khost::MetadataReceiver early;
  EXPECT_FALSE(provider->getMetadata(1, nullptr, early)); // before init
  ASSERT_TRUE(provider->init());
  // A second init still succeeds, and the check below shows it does not declare the location
  // twice.
  ASSERT_TRUE(provider->init());

  ASSERT_EQ(indexer.locations().size(), 1u);
  const auto& location = indexer.locations()[0];
  EXPECT_EQ(location.flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
  EXPECT_EQ(location.name, std::optional<std::string>("Factory Presets"));
  EXPECT_EQ(location.kind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
  // A plug-in location has no path, and the provider declares no file types.
  EXPECT_EQ(location.location, std::nullopt);
  EXPECT_TRUE(indexer.filetypes().empty());

  khost::MetadataReceiver receiver;
  ASSERT_TRUE(provider->getMetadata(1, nullptr, receiver));
  ASSERT_EQ(receiver.presets().size(), 1u);
  const auto& preset = receiver.presets()[0];
  EXPECT_EQ(preset.name, std::optional<std::string>("Empty"));
  EXPECT_EQ(preset.loadKey, std::optional<std::string>("0"));
  EXPECT_EQ(preset.flags, std::optional<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
  ASSERT_EQ(preset.pluginIds.size(), 1u);
  EXPECT_EQ(preset.pluginIds[0].first, std::optional<std::string>("clap"));
  EXPECT_EQ(preset.pluginIds[0].second, std::optional<std::string>(kPluginId));

  khost::MetadataReceiver wrongPlace;
  EXPECT_FALSE(provider->getMetadata(0, nullptr, wrongPlace));
  // Metadata is given only for kind 1 with a null location, so the file kind or a path gives
  // nothing.
  EXPECT_FALSE(provider->getMetadata(1, "/presets", wrongPlace));
}

} // namespace
