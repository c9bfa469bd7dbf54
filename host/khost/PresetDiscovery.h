#pragma once

// The host side of preset discovery: an indexer that records what a provider
// declares, a metadata receiver that records every callback, and a provider
// handle that destroys the provider when it goes.

#include <clap/clap.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace khost
{

// Null C strings are kept as std::nullopt throughout.
using MaybeText = std::optional<std::string>;

struct DeclaredFiletype
{
  MaybeText name, description, fileExtension;
};

struct DeclaredLocation
{
  uint32_t flags;
  MaybeText name;
  uint32_t kind;
  MaybeText location;
};

struct DeclaredSoundpack
{
  uint32_t flags;
  MaybeText id, name, description, homepageUrl, vendor, imagePath;
  clap_timestamp releaseTimestamp;
};

class Indexer
{
public:
  Indexer();
  Indexer(const Indexer&) = delete;
  Indexer& operator=(const Indexer&) = delete;

  // Mutable so a test can change the version or null an entry.
  clap_preset_discovery_indexer_t* indexer() { return &indexer_; }

  // What declare_filetype / declare_location / declare_soundpack answer.
  void setDeclareResult(bool accept) { declareResult_ = accept; }

  const std::vector<DeclaredFiletype>& filetypes() const { return filetypes_; }
  const std::vector<DeclaredLocation>& locations() const { return locations_; }
  const std::vector<DeclaredSoundpack>& soundpacks() const { return soundpacks_; }
  const std::vector<std::string>& queriedExtensions() const { return queried_; }

private:
  static Indexer& from(const clap_preset_discovery_indexer_t* indexer);

  clap_preset_discovery_indexer_t indexer_{};
  bool declareResult_ = true;
  std::vector<DeclaredFiletype> filetypes_;
  std::vector<DeclaredLocation> locations_;
  std::vector<DeclaredSoundpack> soundpacks_;
  std::vector<std::string> queried_;
};

struct DiscoveredPreset
{
  MaybeText name, loadKey;
  std::vector<std::pair<MaybeText, MaybeText>> pluginIds; // (abi, id)
  MaybeText soundpackId;
  std::optional<uint32_t> flags;
  std::vector<MaybeText> creators;
  MaybeText description;
  std::optional<std::pair<clap_timestamp, clap_timestamp>> timestamps; // (creation, modification)
  std::vector<MaybeText> features;
  std::vector<std::pair<MaybeText, MaybeText>> extraInfo;
};

struct DiscoveryError
{
  int32_t osError;
  MaybeText message;
};

class MetadataReceiver
{
public:
  MetadataReceiver();
  MetadataReceiver(const MetadataReceiver&) = delete;
  MetadataReceiver& operator=(const MetadataReceiver&) = delete;

  // Mutable so a test can null entries.
  clap_preset_discovery_metadata_receiver_t* receiver() { return &receiver_; }

  // begin_preset accepts this many presets, then returns false.
  void refuseBeginAfter(size_t acceptedPresets) { refuseAfter_ = acceptedPresets; }

  // Presets begun and accepted, with what was said about each.
  const std::vector<DiscoveredPreset>& presets() const { return presets_; }
  const std::vector<DiscoveryError>& errors() const { return errors_; }
  // Names of every callback in call order ("begin_preset", "add_plugin_id", ...).
  const std::vector<std::string>& calls() const { return calls_; }
  // Callbacks about a preset that came while no preset was begun.
  size_t orphanCalls() const { return orphans_; }

private:
  static MetadataReceiver& from(const clap_preset_discovery_metadata_receiver_t* receiver);
  // The preset being described, or null (counted as an orphan call).
  DiscoveredPreset* current(const char* call);

  clap_preset_discovery_metadata_receiver_t receiver_{};
  std::optional<size_t> refuseAfter_;
  bool inPreset_ = false;
  std::vector<DiscoveredPreset> presets_;
  std::vector<DiscoveryError> errors_;
  std::vector<std::string> calls_;
  size_t orphans_ = 0;
};

// A provider created from a preset-discovery factory; destroyed with the handle.
class PresetProvider
{
public:
  static std::unique_ptr<PresetProvider> Create(const clap_preset_discovery_factory_t* factory,
                                                Indexer& indexer, const char* providerId);
  ~PresetProvider();
  PresetProvider(const PresetProvider&) = delete;
  PresetProvider& operator=(const PresetProvider&) = delete;

  const clap_preset_discovery_provider_t* raw() const { return provider_; }

  bool init();
  bool getMetadata(uint32_t locationKind, const char* location, MetadataReceiver& receiver);
  bool getMetadata(uint32_t locationKind, const char* location,
                   const clap_preset_discovery_metadata_receiver_t* receiver);

private:
  explicit PresetProvider(const clap_preset_discovery_provider_t* provider) : provider_(provider) {}

  const clap_preset_discovery_provider_t* provider_;
};

} // namespace khost
