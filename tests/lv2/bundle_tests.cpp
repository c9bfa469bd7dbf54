// The bundle as files: its Turtle validates against the LV2 schemas, lilv reads what the
// generator meant, and jalv runs the plug-in as a real host. Debian's jalv is a JACK client
// only, so the test starts a JACK server with the dummy backend (no audio device, no real-
// time scheduling) for itself and stops it again.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
  // Against the LV2 schemas it uses, never against whatever else lies in the system's LV2
  // folder: other vendors' bundles have errors of their own.
  std::string files;
  for (const char* schema : kSchemaBundles)
  {
    const std::filesystem::path bundle = SchemaBundlePath(schema);
    ASSERT_TRUE(std::filesystem::is_directory(bundle)) << bundle << " is missing (lv2-dev installs it)";
    for (const auto& entry : std::filesystem::directory_iterator(bundle))
      if (entry.path().extension() == ".ttl")
        files += " '" + entry.path().string() + "'";
  }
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

/** The path of a program on PATH, or empty. */
std::string FindProgram(const char* name)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size())
  {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

/** A JACK server of the test's own (dummy backend), stopped on destruction. */
class DummyJackServer
{
public:
  explicit DummyJackServer(const std::string& jackd)
  {
    name_ = "kestrel-test-" + std::to_string(::getpid());
    std::vector<std::string> args = {jackd, "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"};
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, jackd.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~DummyJackServer()
  {
    if (pid_ > 0)
    {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  DummyJackServer(const DummyJackServer&) = delete;
  DummyJackServer& operator=(const DummyJackServer&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& Name() const { return name_; }

private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(LV2Bundle, JalvRunsThePluginAsAHost)
{
#ifdef KESTREL_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer build's module cannot load into the uninstrumented jalv (the Release build runs this)";
#endif
  const std::string jackd = FindProgram("jackd");
  const std::string jalv = FindProgram("jalv");
  if (jackd.empty() || jalv.empty())
    GTEST_SKIP() << "jackd or jalv is not installed (scripts/install-deps.sh installs them)";

  Lv2World world; // LV2_PATH: the temporary path holding only the bundle
  DummyJackServer server(jackd);
  ASSERT_TRUE(server.Started());

  // jalv's console: switch oversampling on, then print the output ports (the latency).
  const std::string command = "(sleep 1; echo 'set oversampling 1'; sleep 1; echo monitors; echo presets; sleep 0.3) | "
                              "JACK_DEFAULT_SERVER='" + server.Name() + "' JACK_NO_START_SERVER=1 timeout 20 '" + jalv +
                              "' -p " + kStereoURI;
  std::string output;
  int status = -1;
  for (int attempt = 0; attempt < 10 && status != 0; ++attempt)
  {
    // The server may still be starting: jalv then fails at once and is run again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    output.clear();
    status = RunCommand(command, output);
  }
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Plugin:       " + std::string(kStereoURI)), std::string::npos) << output;
  EXPECT_NE(output.find("oversampling = 1.000000"), std::string::npos) << output;
  // The latency port, as jalv printed it last: the oversampler's latency.
  const size_t at = output.rfind("latency = ");
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_GT(std::atof(output.c_str() + at + 10), 0.0) << output;
  EXPECT_NE(output.find("(Empty)"), std::string::npos) << output;
}

} // namespace
} // namespace kestrel_lv2_test
