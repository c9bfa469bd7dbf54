/*
 * Implements the host side of CLAP preset discovery. Indexer fills an indexer struct whose
 * callbacks record declared filetypes, locations and soundpacks and answer with declareResult_.
 * MetadataReceiver fills a receiver struct that logs each call by name and collects errors and
 * presets. Both put this into the struct's data pointer, and from() casts it back, so each object
 * must stay at one address while a provider can call it. PresetProvider creates a provider from a
 * factory with an Indexer, owns it and forwards init and get_metadata.
 */
#include "khost/PresetDiscovery.h"

#include "Guarded.h"

namespace khost
{

using detail::Guarded;
using detail::Text;

// --- Indexer -----------------------------------------------------------------

Indexer::Indexer()
{
  indexer_.clap_version = CLAP_VERSION;
  indexer_.name = "Kestrel test indexer";
  indexer_.vendor = "Fenmoor Audio";
  indexer_.url = "";
  indexer_.version = "1.0.0";
  // The callbacks are captureless lambdas, so they convert to plain function pointers; this
  // pointer is how from() finds the owning object.
  indexer_.indexer_data = this;

  indexer_.declare_filetype =
      [](const clap_preset_discovery_indexer_t* indexer, const clap_preset_discovery_filetype_t* filetype)
  {
    return Guarded(false,
                   [&]
                   {
                     Indexer& self = from(indexer);
                     // A null filetype is not recorded, but it still gets declareResult_ as its
                     // answer.
                     if (filetype)
                       self.filetypes_.push_back({Text(filetype->name), Text(filetype->description),
                                                  Text(filetype->file_extension)});
                     // declareResult_ decides whether every declaration is accepted or refused.
                     return self.declareResult_;
                   });
  };
  indexer_.declare_location =
      [](const clap_preset_discovery_indexer_t* indexer, const clap_preset_discovery_location_t* location)
  {
    return Guarded(false,
                   [&]
                   {
                     Indexer& self = from(indexer);
                     if (location)
                       self.locations_.push_back(
                           {location->flags, Text(location->name), location->kind, Text(location->location)});
                     return self.declareResult_;
                   });
  };
  indexer_.declare_soundpack =
      [](const clap_preset_discovery_indexer_t* indexer, const clap_preset_discovery_soundpack_t* pack)
  {
    return Guarded(false,
                   [&]
                   {
                     Indexer& self = from(indexer);
                     if (pack)
                       self.soundpacks_.push_back({pack->flags, Text(pack->id), Text(pack->name),
                                                   Text(pack->description), Text(pack->homepage_url),
                                                   Text(pack->vendor), Text(pack->image_path),
                                                   pack->release_timestamp});
                     return self.declareResult_;
                   });
  };
  indexer_.get_extension = [](const clap_preset_discovery_indexer_t* indexer, const char* id) -> const void*
  {
    // Every queried id is logged, a null id as "(null)", and no extension is offered.
    Guarded([&] { from(indexer).queried_.push_back(id ? id : "(null)"); });
    return nullptr;
  };
}

Indexer& Indexer::from(const clap_preset_discovery_indexer_t* indexer)
{
  // Assumes a non-null indexer whose data pointer was set by the constructor.
  return *static_cast<Indexer*>(indexer->indexer_data);
}

// --- MetadataReceiver ------------------------------------------------------------

MetadataReceiver::MetadataReceiver()
{
  using Receiver = clap_preset_discovery_metadata_receiver_t;
  receiver_.receiver_data = this;

  receiver_.on_error = [](const Receiver* r, int32_t osError, const char* message)
  {
    Guarded(
        [&]
        {
          MetadataReceiver& self = from(r);
          self.calls_.push_back("on_error");
          self.errors_.push_back({osError, Text(message)});
        });
  };
  receiver_.begin_preset = [](const Receiver* r, const char* name, const char* loadKey)
  {
    return Guarded(false,
                   [&]
                   {
                     MetadataReceiver& self = from(r);
                     self.calls_.push_back("begin_preset");
                     // With refuseAfter_ set to 2, two presets are accepted and the third
                     // begin_preset returns false; clearing inPreset_ turns the metadata calls
                     // that follow into orphans.
                     if (self.refuseAfter_ && self.presets_.size() >= *self.refuseAfter_)
                     {
                       self.inPreset_ = false;
                       return false;
                     }
                     DiscoveredPreset preset;
                     preset.name = Text(name);
                     preset.loadKey = Text(loadKey);
                     self.presets_.push_back(std::move(preset));
                     // Later setter calls attach to this preset until the next begin_preset.
                     self.inPreset_ = true;
                     return true;
                   });
  };
  receiver_.add_plugin_id = [](const Receiver* r, const clap_universal_plugin_id_t* id)
  {
    Guarded(
        [&]
        {
          // A null id records both the abi and the id as nullopt.
          if (auto* p = from(r).current("add_plugin_id"))
            p->pluginIds.emplace_back(id ? Text(id->abi) : std::nullopt, id ? Text(id->id) : std::nullopt);
        });
  };
  receiver_.set_soundpack_id = [](const Receiver* r, const char* id)
  {
    Guarded(
        [&]
        {
          if (auto* p = from(r).current("set_soundpack_id"))
            p->soundpackId = Text(id);
        });
  };
  receiver_.set_flags = [](const Receiver* r, uint32_t flags)
  {
    Guarded(
        [&]
        {
          if (auto* p = from(r).current("set_flags"))
            p->flags = flags;
        });
  };
  receiver_.add_creator = [](const Receiver* r, const char* creator)
  {
    Guarded(
        [&]
        {
          if (auto* p = from(r).current("add_creator"))
            p->creators.push_back(Text(creator));
        });
  };
  receiver_.set_description = [](const Receiver* r, const char* description)
  {
    Guarded(
        [&]
        {
          if (auto* p = from(r).current("set_description"))
            p->description = Text(description);
        });
  };
  receiver_.set_timestamps = [](const Receiver* r, clap_timestamp creation, clap_timestamp modification)
  {
    Guarded(
        [&]
        {
          if (auto* p = from(r).current("set_timestamps"))
            p->timestamps = std::make_pair(creation, modification);
        });
  };
  receiver_.add_feature = [](const Receiver* r, const char* feature)
  {
    Guarded(
        [&]
        {
          if (auto* p = from(r).current("add_feature"))
            p->features.push_back(Text(feature));
        });
  };
  receiver_.add_extra_info = [](const Receiver* r, const char* key, const char* value)
  {
    Guarded(
        [&]
        {
          if (auto* p = from(r).current("add_extra_info"))
            p->extraInfo.emplace_back(Text(key), Text(value));
        });
  };
}

MetadataReceiver& MetadataReceiver::from(const clap_preset_discovery_metadata_receiver_t* receiver)
{
  return *static_cast<MetadataReceiver*>(receiver->receiver_data);
}

// Every setter passes through here, so calls_ keeps the exact call order. It returns null and
// counts an orphan when no preset has been begun or the last begin_preset was refused.
DiscoveredPreset* MetadataReceiver::current(const char* call)
{
  calls_.push_back(call);
  if (!inPreset_)
  {
    ++orphans_;
    return nullptr;
  }
  return &presets_.back();
}

// --- PresetProvider --------------------------------------------------------------

std::unique_ptr<PresetProvider> PresetProvider::Create(const clap_preset_discovery_factory_t* factory,
                                                       Indexer& indexer, const char* providerId)
{
  if (!factory || !factory->create)
    return nullptr;
  // The provider is given the indexer's struct, whose callbacks point back into indexer.
  const auto* provider = factory->create(factory, indexer.indexer(), providerId);
  if (!provider)
    return nullptr;
  return std::unique_ptr<PresetProvider>(new PresetProvider(provider));
}

PresetProvider::~PresetProvider()
{
  // destroy is called only when the provider supplies it.
  if (provider_->destroy)
    provider_->destroy(provider_);
}

bool PresetProvider::init()
{
  // Neither init nor get_metadata is checked for null before the call.
  return provider_->init(provider_);
}

bool PresetProvider::getMetadata(uint32_t locationKind, const char* location, MetadataReceiver& receiver)
{
  return getMetadata(locationKind, location, receiver.receiver());
}

bool PresetProvider::getMetadata(uint32_t locationKind, const char* location,
                                 const clap_preset_discovery_metadata_receiver_t* receiver)
{
  return provider_->get_metadata(provider_, locationKind, location, receiver);
}

} // namespace khost
