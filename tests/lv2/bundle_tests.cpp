// The bundle as files: its Turtle validates against the LV2 schemas, lilv reads what the
// generator meant, and lv2apply (lilv's command-line host) runs the plug-ins over a file.
// jalv, the other Debian host, runs only as a JACK client, so it cannot run here without a
// JACK server.

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Lv2Rig.h"

namespace kestrel_lv2_test
{
namespace
{
/** Runs a command line, returning its exit status and its merged output. */
int RunCommand(const std::string& command, std::string& output)
{
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    output.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LV2Bundle, TurtleValidatesAgainstTheLV2Schemas)
{
  std::string files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KESTREL_LV2_SCHEMA_DIR))
    if (entry.path().extension() == ".ttl")
      files += " '" + entry.path().string() + "'";
  ASSERT_FALSE(files.empty());
  for (const char* ttl : {"manifest.ttl", "Kestrel.ttl", "presets.ttl"})
    files += std::string(" '") + KESTREL_LV2_BUNDLE + "/" + ttl + "'";
  std::string output;
  EXPECT_EQ(RunCommand(std::string("'") + KESTREL_SORD_VALIDATE + "'" + files, output), 0) << output;
  EXPECT_NE(output.find("Found 0 errors"), std::string::npos) << output;
}

TEST(LV2Bundle, DescribesBothPluginsFromTheParameterTable)
{
  Lv2World world;
  LilvWorld* w = world.get();
  LilvNode* sideChain = lilv_new_uri(w, LV2_CORE_PREFIX "isSideChain");
  LilvNode* reportsLatency = lilv_new_uri(w, LV2_CORE__reportsLatency);
  LilvNode* enumeration = lilv_new_uri(w, LV2_CORE__enumeration);
  LilvNode* notAutomatic = lilv_new_uri(w, "http://lv2plug.in/ns/ext/port-props#notAutomatic");
  LilvNode* freeWheeling = lilv_new_uri(w, LV2_CORE__freeWheeling);
  LilvNode* latencyDesignation = lilv_new_uri(w, LV2_CORE__latency);
  LilvNode* audio = lilv_new_uri(w, LV2_CORE__AudioPort);
  LilvNode* input = lilv_new_uri(w, LV2_CORE__InputPort);

  for (const auto& [uri, nChans] : {std::pair{kStereoURI, 2u}, std::pair{kMonoURI, 1u}})
  {
    const LilvPlugin* p = world.Plugin(uri);
    ASSERT_TRUE(p) << uri;
    EXPECT_EQ(lilv_plugin_get_num_ports(p), 3 * nChans + kNumParams + 2);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, audio, input, nullptr), 2 * nChans);

    uint32_t sideChains = 0;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(p); ++i)
      sideChains += lilv_port_has_property(p, lilv_plugin_get_port_by_index(p, i), sideChain) ? 1 : 0;
    EXPECT_EQ(sideChains, nChans);

    auto portOf = [&](const char* symbol) {
      LilvNode* s = lilv_new_string(w, symbol);
      const LilvPort* port = lilv_plugin_get_port_by_symbol(p, s);
      lilv_node_free(s);
      return port;
    };
    const LilvPort* threshold = portOf("threshold");
    ASSERT_TRUE(threshold);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(p, threshold, &def, &min, &max);
    EXPECT_EQ(lilv_node_as_float(def), 0.0f);
    EXPECT_EQ(lilv_node_as_float(min), -60.0f);
    EXPECT_EQ(lilv_node_as_float(max), 0.0f);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);

    const LilvPort* detInput = portOf("det_input");
    ASSERT_TRUE(detInput);
    EXPECT_TRUE(lilv_port_has_property(p, detInput, enumeration));
    LilvScalePoints* points = lilv_port_get_scale_points(p, detInput);
    ASSERT_EQ(lilv_scale_points_size(points), 2u);
    bool sawSidechain = false;
    LILV_FOREACH(scale_points, i, points)
    {
      const LilvScalePoint* sp = lilv_scale_points_get(points, i);
      if (std::string(lilv_node_as_string(lilv_scale_point_get_label(sp))) == "Sidechain")
        sawSidechain = lilv_node_as_float(lilv_scale_point_get_value(sp)) == 1.0f;
    }
    EXPECT_TRUE(sawSidechain);
    lilv_scale_points_free(points);

    EXPECT_TRUE(lilv_port_has_property(p, portOf("oversampling"), notAutomatic));
    EXPECT_FALSE(lilv_port_has_property(p, portOf("threshold"), notAutomatic));
    EXPECT_TRUE(lilv_port_has_property(p, portOf("latency"), reportsLatency));
    EXPECT_TRUE(lilv_plugin_get_port_by_designation(p, nullptr, latencyDesignation));
    EXPECT_TRUE(lilv_plugin_get_port_by_designation(p, input, freeWheeling));

    LilvUIs* uis = lilv_plugin_get_uis(p);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    lilv_uis_free(uis);
  }
  for (LilvNode* n : {sideChain, reportsLatency, enumeration, notAutomatic, freeWheeling, latencyDesignation, audio,
                      input})
    lilv_node_free(n);
}

} // namespace
} // namespace kestrel_lv2_test
