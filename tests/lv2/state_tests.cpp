// State through lilv_state: the 80 bytes of the CLAP state as one chunk, restored exactly;
// a malformed chunk refused with nothing lost; the factory preset.

#include <cmath>
#include <cstring>

#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include "Lv2Rig.h"
#include "khost/khost.h"

namespace kestrel_lv2_test
{
namespace
{
// Fixture giving each test a fresh world, URID map and stereo instance at 48 kHz with 256-frame
// buffers. SetUp asserts both the plugin lookup and instance creation, so no test body runs with a
// null plugin or instance.
class LV2State : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plugin = world.Plugin(kStereoURI);
    ASSERT_TRUE(plugin);
    instance = std::make_unique<Lv2Instance>(plugin, urids, 48000.0, 256);
    ASSERT_TRUE(*instance);
  }

  // Callback for lilv_state_new_from_instance. userData is the fixture, so it returns a pointer
  // into the instance's own control storage, reported as a 4-byte float atom; the pointer is read
  // only during Save while the instance lives.
  static const void* PortValue(const char* symbol, void* userData, uint32_t* size, uint32_t* type)
  {
    auto* self = static_cast<LV2State*>(userData);
    *size = sizeof(float);
    *type = self->urids.Map(LV2_ATOM__Float);
    return &self->instance->Control(symbol);
  }

  // Snapshots both the port values (through PortValue) and the plug-in's state-interface
  // properties as POD and portable; the caller owns the result and frees it with lilv_state_free.
  LilvState* Save()
  {
    return lilv_state_new_from_instance(plugin, instance->get(), urids.map(), nullptr, nullptr, nullptr, nullptr,
                                        PortValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
  }

  Lv2World world;
  UridMap urids;
  const LilvPlugin* plugin = nullptr;
  std::unique_ptr<Lv2Instance> instance;
};

/** Reads the chunk property straight from the state interface. */
std::vector<uint8_t> SaveChunk(Lv2Instance& k, UridMap& urids, LV2_URID* typeOut = nullptr)
{
  // Dereferenced below without a null check, so the helper relies on the plug-in exposing the
  // state interface.
  const auto* iface =
    static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(k.get(), LV2_STATE__interface));
  // Keeps only the property stored under kStateKey; if save never stores that key, bytes stay
  // empty and type stays 0.
  struct Sink
  {
    std::vector<uint8_t> bytes;
    LV2_URID key;
    LV2_URID type = 0;
  } sink{{}, urids.Map(kStateKey)};
  // Captureless, so it converts to the C function pointer the interface takes; the bytes are
  // copied because the value pointer is valid only during the call.
  auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                  uint32_t) -> LV2_State_Status {
    auto* s = static_cast<Sink*>(h);
    if (key != s->key)
      return LV2_STATE_ERR_NO_PROPERTY;
    s->bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    s->type = type;
    return LV2_STATE_SUCCESS;
  };
  // EXPECT rather than ASSERT because the function returns a value; a failing save still hands
  // back whatever was gathered.
  EXPECT_EQ(iface->save(lilv_instance_get_handle(k.get()), store, &sink, 0, nullptr), LV2_STATE_SUCCESS);
  if (typeOut)
    *typeOut = sink.type;
  return sink.bytes;
}

// Offers the given bytes under kStateKey with a caller-chosen type, so tests can feed wrong sizes
// or types, and returns the plug-in's status unchanged.
LV2_State_Status RestoreChunk(Lv2Instance& k, UridMap& urids, const std::vector<uint8_t>& bytes, LV2_URID type)
{
  const auto* iface =
    static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(k.get(), LV2_STATE__interface));
  struct Source
  {
    const std::vector<uint8_t>* bytes;
    LV2_URID key;
    LV2_URID type;
  } source{&bytes, urids.Map(kStateKey), type};
  // Returns a pointer into the caller's vector, valid only for the restore call; any other key
  // gets nullptr, meaning the property is absent.
  auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* t, uint32_t* flags) -> const void* {
    auto* s = static_cast<Source*>(h);
    if (key != s->key)
      return nullptr;
    *size = s->bytes->size();
    *t = s->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return s->bytes->data();
  };
  return iface->restore(lilv_instance_get_handle(k.get()), retrieve, &source, 0, nullptr);
}

TEST_F(LV2State, SavesTheCLAPStateBytesAndRestoresThemExactly)
{
  Lv2Instance& k = *instance;
  k.Activate();
  k.Control("threshold") = -17.3f;
  k.Control("ratio") = -3.7f;
  k.Control("oversampling") = 1.0f;
  k.Control("meter") = 1.0f;
  k.Run(64);

  LV2_URID type = 0;
  const std::vector<uint8_t> chunk = SaveChunk(k, urids, &type);
  ASSERT_EQ(chunk.size(), 80u);
  EXPECT_EQ(type, urids.Map(LV2_ATOM__Chunk));
  double threshold = 0.0;
  std::memcpy(&threshold, chunk.data(), sizeof(double));
  // The chunk leads with threshold as a double: the float -17.3f widened, not the decimal -17.3,
  // because the port delivered a float.
  EXPECT_EQ(threshold, static_cast<double>(-17.3f));

  // A CLAP instance takes the same bytes and gives them back unchanged.
  std::string error;
  auto module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
  ASSERT_TRUE(module) << error;
  khost::Host host;
  auto clap = khost::Plugin::Create(*module, host, "audio.fenmoor.kestrel");
  ASSERT_TRUE(clap && clap->init());
  ASSERT_TRUE(clap->loadState(chunk));
  const auto clapBytes = clap->saveState();
  ASSERT_TRUE(clapBytes);
  // Equal bytes show the LV2 chunk and the CLAP state share one format.
  EXPECT_EQ(*clapBytes, chunk);

  // Through lilv_state into a fresh instance: the same bytes come out again, even for a value
  // a float port cannot hold, when the host also restores the port values.
  std::vector<uint8_t> precise = chunk;
  // More digits than a float holds, so only the chunk can carry it exactly; the port gets its
  // float rounding.
  const double value = -17.123456789012345;
  std::memcpy(precise.data(), &value, sizeof(double));
  ASSERT_EQ(RestoreChunk(k, urids, precise, urids.Map(LV2_ATOM__Chunk)), LV2_STATE_SUCCESS);
  k.Control("threshold") = static_cast<float>(value); // the host's port shows the value
  // The saved state holds both the rounded port value and the exact chunk; the final comparison
  // requires the chunk's double to win over the port after restore.
  LilvState* state = Save();
  ASSERT_TRUE(state);
  Lv2Instance other(plugin, urids, 48000.0, 256);
  ASSERT_TRUE(other);
  other.Activate();
  // Only 4-byte values are applied; anything else is ignored.
  auto setPort = [](const char* symbol, void* userData, const void* v, uint32_t size, uint32_t) {
    if (size == sizeof(float))
      static_cast<Lv2Instance*>(userData)->Control(symbol) = *static_cast<const float*>(v);
  };
  lilv_state_restore(state, other.get(), setPort, &other, 0, nullptr);
  other.Run(64);
  EXPECT_EQ(SaveChunk(other, urids), precise);
  lilv_state_free(state);
}

TEST_F(LV2State, MalformedChunksAreRefusedAndLoseNothing)
{
  Lv2Instance& k = *instance;
  k.Control("threshold") = -12.0f;
  k.Activate();
  k.Run(16);
  const std::vector<uint8_t> before = SaveChunk(k, urids);

  // Right size, but the first double is NaN and the rest zeros.
  std::vector<uint8_t> nan(80, 0);
  const double notANumber = std::nan("");
  std::memcpy(nan.data(), &notANumber, sizeof(double));
  const struct
  {
    const char* what;
    std::vector<uint8_t> bytes;
    LV2_URID type;
  } cases[] = {{"short", std::vector<uint8_t>(79, 0), urids.Map(LV2_ATOM__Chunk)},
               {"long", std::vector<uint8_t>(88, 0), urids.Map(LV2_ATOM__Chunk)},
               {"empty", {}, urids.Map(LV2_ATOM__Chunk)},
               {"wrong type", std::vector<uint8_t>(80, 0), urids.Map(LV2_ATOM__String)},
               {"NaN value", nan, urids.Map(LV2_ATOM__Chunk)}};
  for (const auto& c : cases)
  {
    EXPECT_NE(RestoreChunk(k, urids, c.bytes, c.type), LV2_STATE_SUCCESS) << c.what;
    // Each refusal must leave the stored bytes exactly as before.
    EXPECT_EQ(SaveChunk(k, urids), before) << c.what;
  }
}

TEST_F(LV2State, FactoryPresetLoadsThroughLilv)
{
  LilvNode* presetClass = lilv_new_uri(world.get(), LV2_PRESETS__Preset);
  LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
  ASSERT_EQ(lilv_nodes_size(presets), 1u);
  const LilvNode* preset = lilv_nodes_get(presets, lilv_nodes_begin(presets));
  // Loads the preset's own description so lilv_state_new_from_world can find its port values.
  lilv_world_load_resource(world.get(), preset);
  LilvState* state = lilv_state_new_from_world(world.get(), urids.map(), preset);
  ASSERT_TRUE(state);
  EXPECT_STREQ(lilv_state_get_label(state), "Empty");

  Lv2Instance& k = *instance;
  // Non-default values first, so the preset's restore visibly changes them.
  k.Control("threshold") = -40.0f;
  k.Control("gain") = 6.0f;
  k.Activate();
  k.Run(16);
  auto setPort = [](const char* symbol, void* userData, const void* v, uint32_t size, uint32_t) {
    if (size == sizeof(float))
      static_cast<Lv2Instance*>(userData)->Control(symbol) = *static_cast<const float*>(v);
  };
  lilv_state_restore(state, k.get(), setPort, &k, 0, nullptr);
  EXPECT_EQ(k.Control("threshold"), 0.0f);
  EXPECT_EQ(k.Control("ratio"), -1.0f);
  k.Run(16);
  const std::vector<uint8_t> chunk = SaveChunk(k, urids);
  ASSERT_EQ(chunk.size(), 80u);
  // Ten doubles in parameter order, indexed by the parameter constants below.
  double values[10];
  std::memcpy(values, chunk.data(), sizeof(values));
  EXPECT_EQ(values[kThreshold], 0.0);
  EXPECT_EQ(values[kRatio], -1.0);
  EXPECT_EQ(values[kGain], 0.0);

  // Freed after the state, and presets before presetClass, the reverse of creation.
  lilv_state_free(state);
  lilv_nodes_free(presets);
  lilv_node_free(presetClass);
}

} // namespace
} // namespace kestrel_lv2_test
