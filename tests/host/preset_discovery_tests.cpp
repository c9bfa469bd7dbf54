// The indexer and metadata receiver a preset-discovery provider talks to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "khost/PresetDiscovery.h"

using namespace khost;

TEST(Indexer, RecordsDeclarationsKeepingNullTexts)
{
  Indexer indexer;
  // The indexer's C table carries the CLAP version, and each declare_* call records its
  // declaration and returns the configured result.
  auto* ix = indexer.indexer();
  EXPECT_EQ(ix->clap_version.major, CLAP_VERSION_MAJOR);

  const clap_preset_discovery_location_t location{CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory Presets",
                                                  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
  EXPECT_TRUE(ix->declare_location(ix, &location));
  const clap_preset_discovery_filetype_t filetype{"Kestrel preset", nullptr, "kpreset"};
  EXPECT_TRUE(ix->declare_filetype(ix, &filetype));
  // After setDeclareResult(false) calls return false but are still recorded, as the single
  // soundpack shows.
  indexer.setDeclareResult(false);
  const clap_preset_discovery_soundpack_t pack{0, "id", "Pack", nullptr, nullptr, "Vendor", nullptr, 42};
  EXPECT_FALSE(ix->declare_soundpack(ix, &pack));
  EXPECT_EQ(ix->get_extension(ix, "clap.something"), nullptr);

  ASSERT_EQ(indexer.locations().size(), 1u);
  const DeclaredLocation& l = indexer.locations()[0];
  EXPECT_EQ(l.flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
  EXPECT_EQ(l.name, "Factory Presets");
  EXPECT_EQ(l.kind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
  // Null C strings are kept as std::nullopt rather than empty strings.
  EXPECT_EQ(l.location, std::nullopt);
  ASSERT_EQ(indexer.filetypes().size(), 1u);
  EXPECT_EQ(indexer.filetypes()[0].description, std::nullopt);
  EXPECT_EQ(indexer.filetypes()[0].fileExtension, "kpreset");
  ASSERT_EQ(indexer.soundpacks().size(), 1u);
  EXPECT_EQ(indexer.soundpacks()[0].releaseTimestamp, 42u);
  // get_extension answers null and records the id asked for.
  EXPECT_EQ(indexer.queriedExtensions(), std::vector<std::string>{"clap.something"});
}

TEST(MetadataReceiver, GathersWhatIsSaidAboutEachPreset)
{
  MetadataReceiver receiver;
  auto* r = receiver.receiver();
  const clap_universal_plugin_id_t id{"clap", "com.fenmoor.kestrel"};

  // begin_preset opens a new record, and the calls after it fill that record until the next
  // begin_preset; on_error goes to errors(), not to a preset.
  ASSERT_TRUE(r->begin_preset(r, "Empty", "0"));
  r->add_plugin_id(r, &id);
  r->set_flags(r, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
  r->add_creator(r, "Someone");
  r->set_timestamps(r, 1, 2);
  r->add_extra_info(r, "key", nullptr);
  ASSERT_TRUE(r->begin_preset(r, "Second", "1"));
  r->add_feature(r, "compressor");
  r->on_error(r, 2, "no such file");

  ASSERT_EQ(receiver.presets().size(), 2u);
  const DiscoveredPreset& first = receiver.presets()[0];
  EXPECT_EQ(first.name, "Empty");
  EXPECT_EQ(first.loadKey, "0");
  ASSERT_EQ(first.pluginIds.size(), 1u);
  EXPECT_EQ(first.pluginIds[0].first, "clap");
  EXPECT_EQ(first.pluginIds[0].second, "com.fenmoor.kestrel");
  EXPECT_EQ(first.flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
  EXPECT_EQ(first.creators.size(), 1u);
  EXPECT_EQ(first.timestamps, std::make_pair(clap_timestamp{1}, clap_timestamp{2}));
  ASSERT_EQ(first.extraInfo.size(), 1u);
  // A null extra-info value is kept as std::nullopt.
  EXPECT_EQ(first.extraInfo[0].second, std::nullopt);
  EXPECT_TRUE(first.features.empty());

  const DiscoveredPreset& second = receiver.presets()[1];
  // Flags never set stay std::nullopt rather than 0.
  EXPECT_EQ(second.flags, std::nullopt);
  EXPECT_EQ(second.features.size(), 1u);

  ASSERT_EQ(receiver.errors().size(), 1u);
  EXPECT_EQ(receiver.errors()[0].osError, 2);
  // calls() names every method called, in order, whatever record it reached.
  EXPECT_EQ(receiver.calls(),
            (std::vector<std::string>{"begin_preset", "add_plugin_id", "set_flags", "add_creator", "set_timestamps",
                                      "add_extra_info", "begin_preset", "add_feature", "on_error"}));
  EXPECT_EQ(receiver.orphanCalls(), 0u);
}

TEST(MetadataReceiver, CallsOutsideAnAcceptedPresetAreOrphans)
{
  MetadataReceiver receiver;
  auto* r = receiver.receiver();
  // refuseBeginAfter(1) accepts the first begin_preset and refuses the rest.
  receiver.refuseBeginAfter(1);

  r->set_flags(r, 1);
  EXPECT_TRUE(r->begin_preset(r, "One", "0"));
  EXPECT_FALSE(r->begin_preset(r, "Two", "1"));
  r->set_description(r, "belongs to nothing");

  ASSERT_EQ(receiver.presets().size(), 1u);
  EXPECT_EQ(receiver.presets()[0].flags, std::nullopt);
  EXPECT_EQ(receiver.presets()[0].description, std::nullopt);
  // set_flags before any preset and set_description after the refused begin attach to nothing, so
  // they count as two orphans and the accepted preset keeps std::nullopt.
  EXPECT_EQ(receiver.orphanCalls(), 2u);
}
