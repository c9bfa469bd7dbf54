/*
 * Runs a private PipeWire daemon in a temporary directory, optionally with WirePlumber under a
 * D-Bus session of its own, and drives pw-cli and pw-link against it. The constructor makes the
 * directory; the destructor stops the session manager, then the daemon, and removes the directory.
 * Start writes the fixed daemon configuration and the caller's drop-in, launches the daemon and
 * polls until pw-cli can query it. Every child gets its environment from Environment, which strips
 * outside PipeWire, D-Bus, display and LV2 settings and points at the private folders. Links
 * parses pw-link output into port pairs, and the wait helpers poll it.
 */
#include "PrivatePipeWire.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// The process's own environment list, which Environment copies from for every child.
extern char** environ;

namespace kestrel::test
{
namespace
{

// Fixed rate and a long quantum: 8192 frames (171 ms) per cycle leave every client of the
// graph ample time on a busy machine (a late one would lose a cycle of audio).
constexpr const char* kDaemonConf = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
    default.clock.quantum = 8192
    default.clock.min-quantum = 8192
    default.clock.max-quantum = 8192
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name    = support.node.driver
            node.name       = Dummy-Driver
            node.group      = pipewire.dummy
            priority.driver = 20000
        }
    }
    # The microphone: what is played into its input comes out of it as a source.
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = test-mic
            node.description = "Test Microphone"
            media.class      = Audio/Source/Virtual
            audio.position   = [ MONO ]
            priority.session = 3000
        }
    }
]
)";

// The programs that Start, Tool or StartClient may look up; MissingPrograms reports those not in
// PATH, so a test can skip before starting anything.
const char* const kPrograms[] = {"pipewire", "pw-cli", "pw-link", "pw-cat", "wireplumber", "dbus-run-session"};

// Polls every 50 ms, checking ready before the deadline each time, so ready runs at least once
// (even with a timeout of 0) and once more after the last sleep before giving up.
bool WaitUntil(int timeoutMs, const auto& ready)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;)
  {
    if (ready())
      return true;
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// rfind from position 0 matches only at the start of entry, so an entry is dropped only when its
// text begins with one of the prefixes.
bool StartsWithAny(const std::string& entry, std::initializer_list<const char*> prefixes)
{
  for (const char* p : prefixes)
    if (entry.rfind(p, 0) == 0)
      return true;
  return false;
}

} // namespace

std::vector<std::string> PrivatePipeWire::MissingPrograms()
{
  std::vector<std::string> missing;
  for (const char* p : kPrograms)
    if (FindProgram(p).empty())
      missing.emplace_back(p);
  return missing;
}

PrivatePipeWire::PrivatePipeWire()
{
  // WirePlumber runs under dbus-run-session; when that ends first, WirePlumber comes to us.
  BecomeSubreaper();
  // mkdtemp fills in the six X's in place; on failure mDir stays empty and Start reports it.
  char pattern[] = "/tmp/kestrel-pw-XXXXXX";
  if (const char* dir = mkdtemp(pattern))
    mDir = dir;
}

PrivatePipeWire::~PrivatePipeWire()
{
  // Session manager first, then the daemon; remove_all is given an error_code, so a failed removal
  // does not throw from the destructor.
  mSessionManager.Stop();
  mDaemon.Stop();
  std::error_code ec;
  if (!mDir.empty())
    std::filesystem::remove_all(mDir, ec);
}

std::vector<std::string> PrivatePipeWire::Environment(bool daemon) const
{
  // The test program's environment without anything that points at another PipeWire, D-Bus
  // or LV2 folder, plus the private folders.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
  {
    const std::string entry(*e);
    if (!StartsWithAny(entry, {"XDG_RUNTIME_DIR=", "XDG_STATE_HOME=", "PIPEWIRE_", "WIREPLUMBER_", "LV2_PATH=",
                               "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY=", "SPA_"}))
      env.push_back(entry);
  }
  // Each variable filtered out above is added back pointing into the private directory, which is
  // where Start looks for the daemon's socket, run/pipewire-0.
  env.push_back("XDG_RUNTIME_DIR=" + (mDir / "run").string());
  env.push_back("XDG_STATE_HOME=" + (mDir / "state").string());
  env.push_back("LV2_PATH=" + mLv2Path);
  env.push_back("PIPEWIRE_DEBUG=2");
  if (daemon)
  {
    // Only the daemon is pointed at the configuration folder written by Start.
    env.push_back("PIPEWIRE_CONFIG_DIR=" + (mDir / "config").string());
#ifdef KESTREL_PIPEWIRE_PRELOAD
    // The sanitizer build's module needs its runtime loaded first; a finding ends the daemon
    // (and fails the test) but the daemon's own leaks are not ours.
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) { return StartsWithAny(e, {"LD_PRELOAD=", "ASAN_OPTIONS="}); }),
              env.end());
    env.push_back("LD_PRELOAD=" KESTREL_PIPEWIRE_PRELOAD);
    env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
#endif
  }
  return env;
}

bool PrivatePipeWire::Start(const std::string& chainConf, const std::string& lv2Path, bool withSessionManager)
{
  if (mDir.empty())
  {
    mError = "no temporary folder";
    return false;
  }
  mLv2Path = lv2Path;
  std::error_code ec;
  // Errors go into ec and are not checked here; Start relies on the daemon answering further down.
  std::filesystem::create_directories(mDir / "config/pipewire.conf.d", ec);
  std::filesystem::create_directories(mDir / "run", ec);
  std::filesystem::create_directories(mDir / "state", ec);
  // owner_all replaces the mode with 0700, as the XDG base directory rules ask of a runtime
  // folder.
  std::filesystem::permissions(mDir / "run", std::filesystem::perms::owner_all, ec);
  // Each stream is a temporary, so it is flushed and closed at the end of its statement, before
  // the daemon starts.
  std::ofstream(mDir / "config/pipewire.conf") << kDaemonConf;
  std::ofstream(mDir / "config/pipewire.conf.d/kestrel-voice.conf") << chainConf;

  if (!mDaemon.Start({FindProgram("pipewire")}, Environment(true), (mDir / "pipewire.log").string()))
  {
    mError = "pipewire: " + mDaemon.Error();
    return false;
  }
  // Answering pw-cli means the configuration (and its drop-in) has been loaded.
  const bool answers = WaitUntil(10000, [&] {
    // The socket file can appear before the daemon serves requests, so pw-cli must also succeed on
    // object 0; each pw-cli call may use up to 5 s of the 10 s budget.
    return std::filesystem::exists(mDir / "run/pipewire-0") && Tool("pw-cli", {"info", "0"}, 5000).exitCode == 0;
  });
  if (!answers)
  {
    mError = "the daemon did not come up:\n" + DaemonLog();
    return false;
  }
  // Without the session manager, only the daemon is left running.
  if (!withSessionManager)
    return true;
  // dbus-run-session starts a bus of its own and runs wireplumber, named after "--", on it; Start
  // does not wait for WirePlumber to be ready.
  if (!mSessionManager.Start({FindProgram("dbus-run-session"), "--", FindProgram("wireplumber")}, Environment(false),
                             (mDir / "wireplumber.log").string()))
  {
    mError = "wireplumber: " + mSessionManager.Error();
    return false;
  }
  return true;
}

ToolResult PrivatePipeWire::Tool(const std::string& name, const std::vector<std::string>& args, int timeoutMs)
{
  std::vector<std::string> argv{FindProgram(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  // Each tool's output goes to <dir>/<name>.out, which RunTool removes before each run, so only
  // the latest call's output remains.
  return RunTool(argv, Environment(false), (mDir / (name + ".out")).string(), timeoutMs);
}

bool PrivatePipeWire::StartClient(ChildProcess& client, const std::string& name, const std::vector<std::string>& args,
                                  const std::string& logName)
{
  std::vector<std::string> argv{FindProgram(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  return client.Start(argv, Environment(false), (mDir / logName).string());
}

std::set<std::pair<std::string, std::string>> PrivatePipeWire::Links()
{
  // pw-link -l prints each port with a link, then "  |-> peer" (it feeds) or "  |<- peer".
  std::set<std::pair<std::string, std::string>> links;
  const ToolResult r = Tool("pw-link", {"-l"}, 5000);
  if (r.exitCode != 0)
    return links;
  std::istringstream lines(r.output);
  std::string port;
  for (std::string line; std::getline(lines, line);)
  {
    const size_t arrow = line.find("|-> ");
    // Example: a line "a:out" followed by "  |-> b:in" gives the pair (a:out, b:in); "|<-" lines
    // add nothing, and a blank line clears the current port.
    if (line.empty() || line[0] != ' ')
      port = line;
    else if (arrow != std::string::npos)
      links.emplace(port, line.substr(arrow + 4));
  }
  return links;
}

bool PrivatePipeWire::WaitForLink(const std::string& out, const std::string& in, int timeoutMs)
{
  // Each poll runs pw-link again, so one check can run up to the 5 s tool timeout past timeoutMs.
  return WaitUntil(timeoutMs, [&] { return Links().count({out, in}) > 0; });
}

bool PrivatePipeWire::WaitForOutputPort(const std::string& port, int timeoutMs)
{
  return WaitUntil(timeoutMs, [&] {
    const ToolResult r = Tool("pw-link", {"-o"}, 5000);
    // The newline put in front lets the first line match too, and newlines on both sides of port
    // match only a whole line, so "a:out" does not match "a:out_1".
    return r.exitCode == 0 && ("\n" + r.output).find("\n" + port + "\n") != std::string::npos;
  });
}

// Read on each call, so it holds whatever the daemon has written so far, including after a failed
// start.
std::string PrivatePipeWire::DaemonLog() const { return ReadTextFile((mDir / "pipewire.log").string()); }

} // namespace kestrel::test
