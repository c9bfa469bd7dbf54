#pragma once
// A program run by a test: started in a process group of its own with its output in a log
// file, waited for with a timeout, and stopped with its whole group (SIGTERM, then SIGKILL)
// when the object goes, so nothing outlives a failing test. If the test program itself dies,
// the kernel kills the child (parent-death signal).

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestrel::test
{

/** Makes this process the parent of orphans of its children (a program whose parent ended
 *  before it), so that ChildProcess::Stop reaps them too instead of leaving them to init. */
void BecomeSubreaper();

/** Full path of a program found in PATH, or empty. */
std::string FindProgram(const std::string& name);

class ChildProcess
{
public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /**
   * Runs argv[0] (a full path) with exactly the environment given ("NAME=value" entries),
   * stdin from /dev/null and stdout and stderr appended to logPath. False when it could not
   * be started (Error() says why).
   */
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& logPath);
  /** Waits at most timeoutMs for the program to end. True when it has ended. */
  bool Wait(int timeoutMs);
  /** Sends a signal to the program's process group. */
  void Signal(int sig);
  /** Ends the whole process group and reaps the program. Safe to call twice. */
  void Stop();

  bool Running();
  /** Exit code, or 128 + signal number; -1 while running or never started. */
  int ExitCode() const { return mExitCode; }
  const std::string& Error() const { return mError; }

private:
  bool Reap(bool block);

  pid_t mPid = -1;
  int mExitCode = -1;
  std::string mError;
};

struct ToolResult
{
  int exitCode = -1; // -1: not started or timed out
  std::string output; // stdout and stderr
};

/** Runs a program to its end (at most timeoutMs) and returns its exit code and output. */
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& logPath, int timeoutMs);

/** The text of a file, or empty. */
std::string ReadTextFile(const std::string& path);

} // namespace kestrel::test
