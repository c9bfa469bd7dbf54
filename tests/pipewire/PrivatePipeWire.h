#pragma once
// A PipeWire daemon of the test's own, with no sound card: its own runtime folder (socket),
// configuration folder and state folder under a temporary directory, a dummy driver node and
// a virtual microphone "test-mic" as the only source. A filter-chain configuration is put
// into its pipewire.conf.d/ as a user puts one into ~/.config/pipewire/pipewire.conf.d/.
// WirePlumber (on a session D-Bus of its own) links streams as on a desktop. Everything it
// started is stopped when the object goes, and the folder removed.

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"

namespace kestrel::test
{

class PrivatePipeWire
{
public:
  /** The programs needed that are not installed (empty when all are). */
  static std::vector<std::string> MissingPrograms();

  PrivatePipeWire();
  ~PrivatePipeWire();
  PrivatePipeWire(const PrivatePipeWire&) = delete;
  PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

  /**
   * Starts the daemon with chainConf as its one drop-in file and lv2Path as LV2_PATH, waits
   * until it answers, then (withSessionManager) starts WirePlumber. False with Error() when
   * something did not come up.
   */
  bool Start(const std::string& chainConf, const std::string& lv2Path, bool withSessionManager);

  /** Runs pw-cli, pw-link, pw-dump … (by name) against the daemon. */
  ToolResult Tool(const std::string& name, const std::vector<std::string>& args, int timeoutMs = 10000);
  /** Starts a client program (by name) against the daemon; its output goes to <dir>/<logName>. */
  bool StartClient(ChildProcess& client, const std::string& name, const std::vector<std::string>& args,
                   const std::string& logName);

  /** The links between ports, as (output port, input port) pairs "node:port". */
  std::set<std::pair<std::string, std::string>> Links();
  /** Waits (at most timeoutMs) until the output port feeds the input port. */
  bool WaitForLink(const std::string& out, const std::string& in, int timeoutMs = 10000);
  /** Waits (at most timeoutMs) until an output port of that name exists. */
  bool WaitForOutputPort(const std::string& port, int timeoutMs = 10000);

  bool DaemonRunning() { return mDaemon.Running(); }
  std::string DaemonLog() const;
  const std::string& Error() const { return mError; }
  const std::filesystem::path& Dir() const { return mDir; }

private:
  std::vector<std::string> Environment(bool daemon) const;

  std::filesystem::path mDir;
  std::string mError;
  ChildProcess mDaemon;
  ChildProcess mSessionManager;
  std::string mLv2Path;
};

} // namespace kestrel::test
