/*
 * Builds a throwaway LV2 environment in which tests load the built bundle the way an LV2 host
 * does. Lv2World links the bundle and the LV2 schema bundles into a temporary directory, points
 * LV2_PATH at it and has lilv load everything there. Lv2Instance instantiates a plug-in found
 * through that world and hands it the URID map of a UridMap and a block-size option. It then
 * connects every port to a buffer it owns, so tests reach ports by symbol. The world and the map
 * must outlive any instance made from them, and neither class may be copied.
 */
#pragma once
// The built Kestrel.lv2 loaded through lilv from a temporary LV2 path, as an LV2 host loads
// it: a world, a URID map, and instances with their ports wired to the rig's buffers.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace kestrel_lv2_test
{

inline constexpr const char* kStereoURI = "https://fenmoor.audio/plugins/kestrel/stereo";
inline constexpr const char* kMonoURI = "https://fenmoor.audio/plugins/kestrel/mono";
inline constexpr const char* kUIURI = "https://fenmoor.audio/plugins/kestrel/ui";
inline constexpr const char* kStateKey = "https://fenmoor.audio/plugins/kestrel#state";

// Positions match kParamSymbols, so kParamSymbols[kThreshold] is "threshold"; kNumParams is the
// count, 10.
enum Param
{
  kThreshold = 0,
  kRatio,
  kGain,
  kSoftknee,
  kDetInput,
  kAutoMakeup,
  kDetLevel,
  kDetSource,
  kOversampling,
  kMeter,
  kNumParams
};

/** URIs to numbers, as a host maps them. */
class UridMap
{
public:
  UridMap()
  {
    // The callbacks find this object through the handle, so the structs returned by map() and
    // unmap() work only while this UridMap stays at its address.
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->Map(uri); };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*>(h)->Unmap(urid); };
  }
  // Linear search, so a URI keeps its number: mapping A, then B, then A again gives 1, 2, 1.
  // Numbers start at 1 because LV2 keeps 0 for no URID.
  LV2_URID Map(const char* uri)
  {
    for (size_t i = 0; i < uris_.size(); ++i)
      if (uris_[i] == uri)
        return static_cast<LV2_URID>(i + 1);
    uris_.emplace_back(uri);
    return static_cast<LV2_URID>(uris_.size());
  }
  const char* Unmap(LV2_URID urid) const
  {
    // Zero and any number never handed out both give nullptr.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
  }
  LV2_URID_Map* map() { return &map_; }
  LV2_URID_Unmap* unmap() { return &unmap_; }

private:
  // Entry i holds the URI whose URID is i + 1.
  std::vector<std::string> uris_;
  LV2_URID_Map map_{};
  LV2_URID_Unmap unmap_{};
};

/** The LV2 schema bundles (installed by lv2-dev) that the bundle's Turtle refers to.
 *  Nothing else of what is installed beside them (other vendors' plug-ins) takes part in a
 *  test. */
inline constexpr const char* kSchemaBundles[] = {"core",    "atom",    "instance-access", "options", "port-props",
                                               "presets", "schemas", "state",           "ui",      "units",
                                               "urid"};

inline std::filesystem::path SchemaBundlePath(const char* name)
{
  return std::filesystem::path(KESTREL_LV2_SCHEMA_DIR) / (std::string(name) + ".lv2");
}

/** A temporary LV2 path holding only the built bundle and the LV2 schema bundles, and a
 *  lilv world that loaded it. */
class Lv2World
{
public:
  Lv2World()
  {
    // If mkdtemp fails, dir_ and world_ stay empty, so get() returns null and the destructor has
    // nothing to remove.
    char pattern[] = "/tmp/kestrel-lv2-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
      return;
    dir_ = dir;
    std::filesystem::create_directory_symlink(KESTREL_LV2_BUNDLE, dir_ / "Kestrel.lv2");
    std::error_code ec;
    // A schema bundle missing from the schema directory is skipped; the error code swallows any
    // failure to link it.
    for (const char* schema : kSchemaBundles)
      if (std::filesystem::is_directory(SchemaBundlePath(schema), ec))
        std::filesystem::create_directory_symlink(SchemaBundlePath(schema), dir_ / (std::string(schema) + ".lv2"), ec);
    // The variable is overwritten for the whole process, and lilv_world_load_all reads it when it
    // scans for bundles.
    setenv("LV2_PATH", dir_.c_str(), 1);
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
  }
  ~Lv2World()
  {
    if (world_)
      lilv_world_free(world_);
    std::error_code ec;
    if (!dir_.empty())
      std::filesystem::remove_all(dir_, ec);
  }
  Lv2World(const Lv2World&) = delete;
  Lv2World& operator=(const Lv2World&) = delete;

  LilvWorld* get() const { return world_; }
  // Returns null when no loaded plug-in has this URI; the temporary node is freed once the lookup
  // is done.
  const LilvPlugin* Plugin(const char* uri) const
  {
    LilvNode* node = lilv_new_uri(world_, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return plugin;
  }

private:
  std::filesystem::path dir_;
  LilvWorld* world_ = nullptr;
};

/** One instance, its ports wired to the rig's buffers by symbol. */
class Lv2Instance
{
public:
  // The options array and the feature list point at members of this object, which is why copying
  // is deleted: a copy would hand the plug-in pointers into the original.
  Lv2Instance(const LilvPlugin* plugin, UridMap& urids, double rate, int32_t maxBlock) : maxBlock_(maxBlock)
  {
    mapFeature_ = {LV2_URID__map, urids.map()};
    const LV2_URID atomInt = urids.Map(LV2_ATOM__Int);
    // The option value points at maxBlock_, so the plug-in reads the block length given to the
    // constructor.
    options_[0] = {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt,
                   &maxBlock_};
    // An all-zero entry ends the options list, as LV2 requires.
    options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    optionsFeature_ = {LV2_OPTIONS__options, options_};
    features_[0] = &mapFeature_;
    features_[1] = &optionsFeature_;
    features_[2] = nullptr;
    instance_ = lilv_plugin_instantiate(plugin, rate, features_);
    if (!instance_)
      return;

    const uint32_t nPorts = lilv_plugin_get_num_ports(plugin);
    // Every port gets a control slot and a maxBlock-sized audio buffer, both indexed by port
    // number, whichever of the two it ends up connected to.
    controls_.assign(nPorts, 0.0f);
    audio_.assign(nPorts, std::vector<float>(static_cast<size_t>(maxBlock), 0.0f));
    for (uint32_t p = 0; p < nPorts; ++p)
    {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      symbols_.emplace_back(symbol);
      LilvNode* def = nullptr;
      // A port with a default value is treated as a control input and starts at that default. A
      // port without one gets an audio buffer, except the one named latency, which gets a control
      // slot.
      lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
      if (def)
      {
        controls_[p] = lilv_node_as_float(def);
        lilv_node_free(def);
        lilv_instance_connect_port(instance_, p, &controls_[p]);
      }
      else
      {
        const bool control = std::string(symbol) == "latency";
        lilv_instance_connect_port(instance_, p, control ? static_cast<void*>(&controls_[p]) : audio_[p].data());
      }
    }
  }
  ~Lv2Instance()
  {
    if (instance_)
    {
      // The instance is deactivated first if Activate was called without a matching Deactivate.
      if (active_)
        lilv_instance_deactivate(instance_);
      lilv_instance_free(instance_);
    }
  }
  Lv2Instance(const Lv2Instance&) = delete;
  Lv2Instance& operator=(const Lv2Instance&) = delete;

  explicit operator bool() const { return instance_ != nullptr; }
  LilvInstance* get() const { return instance_; }
  const LV2_Feature* const* features() const { return features_; }

  void Activate()
  {
    lilv_instance_activate(instance_);
    active_ = true;
  }
  void Deactivate()
  {
    lilv_instance_deactivate(instance_);
    active_ = false;
  }
  void Run(uint32_t frames) { lilv_instance_run(instance_, frames); }

  // For an unknown symbol this records a test failure and returns 0, so Control and Audio then
  // work on port 0 instead of crashing.
  uint32_t Index(const std::string& symbol) const
  {
    for (uint32_t p = 0; p < symbols_.size(); ++p)
      if (symbols_[p] == symbol)
        return p;
    ADD_FAILURE() << "no port " << symbol;
    return 0;
  }
  float& Control(const std::string& symbol) { return controls_[Index(symbol)]; }
  float* Audio(const std::string& symbol) { return audio_[Index(symbol)].data(); }
  /** Points a port elsewhere (null: unconnected). */
  void Connect(const std::string& symbol, void* data) { lilv_instance_connect_port(instance_, Index(symbol), data); }

private:
  int32_t maxBlock_;
  LV2_Feature mapFeature_{};
  LV2_Options_Option options_[2]{};
  LV2_Feature optionsFeature_{};
  const LV2_Feature* features_[3]{};
  LilvInstance* instance_ = nullptr;
  bool active_ = false;
  std::vector<std::string> symbols_;
  std::vector<float> controls_;
  std::vector<std::vector<float>> audio_;
};

/** The parameter port symbols in parameter order. */
inline const char* const kParamSymbols[kNumParams] = {"threshold", "ratio",      "gain",       "softknee",
                                                      "det_input", "auto_makeup", "det_level", "det_source",
                                                      "oversampling", "meter"};

} // namespace kestrel_lv2_test
