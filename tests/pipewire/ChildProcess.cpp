/*
 * Starts a test's helper program in a process group of its own with its output in a log file, then
 * waits for it, signals it and ends it through that group. Start builds argv, envp and the file
 * descriptors before fork, so the child only redirects its standard streams and execs. Reap turns
 * a waitpid status into mExitCode and clears mPid, and Wait, Running and Stop all go through it.
 * Stop sends SIGTERM, moves to SIGKILL after three seconds, then kills and reaps what is left in
 * the group. RunTool uses these to run a program to its end and return its log.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace kestrel::test
{

// Returns the first executable match, searching PATH from left to right; when PATH is unset it
// searches a fixed list instead, and empty entries are skipped.
std::string FindProgram(const std::string& name)
{
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
  {
    if (dir.empty())
      continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& logPath)
{
  // Stopping first means a second Start on the same object ends the earlier program before mPid is
  // overwritten.
  Stop();
  mExitCode = -1;
  mError.clear();
  if (argv.empty())
  {
    mError = "no program";
    return false;
  }
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || null < 0)
  {
    mError = "cannot open " + logPath + ": " + std::strerror(errno);
    if (log >= 0)
      close(log);
    if (null >= 0)
      close(null);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0)
  {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before prctl took effect, and then no death signal is armed;
    // comparing the parent pid catches that case and exits with 127, the same code as a failed
    // execve.
    if (getppid() != parent)
      _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The child holds its own copies, so the parent closes these whether or not fork succeeded.
  close(log);
  close(null);
  if (pid < 0)
  {
    mError = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  setpgid(pid, pid); // also here, so a signal sent before the child ran reaches its group
  mPid = pid;
  return true;
}

bool ChildProcess::Reap(bool block)
{
  if (mPid <= 0)
    return true;
  int status = 0;
  // With WNOHANG, a child that is still running makes waitpid return 0, which is reported as
  // false; any other result, an error included, counts as reaped and clears mPid.
  const pid_t r = waitpid(mPid, &status, block ? 0 : WNOHANG);
  if (r == 0)
    return false;
  if (r == mPid)
    mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  mPid = -1;
  return true;
}

bool ChildProcess::Wait(int timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Reap(false))
  {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void ChildProcess::Signal(int sig)
{
  // The negative pid addresses the whole process group made in Start.
  if (mPid > 0)
    kill(-mPid, sig);
}

void ChildProcess::Stop()
{
  if (mPid <= 0)
    return;
  // The group id is saved here because Wait and Reap set mPid to -1.
  const pid_t group = mPid;
  kill(-group, SIGTERM);
  if (!Wait(3000))
  {
    kill(-group, SIGKILL);
    Reap(true);
  }
  // Whatever the program left in its group (a helper it started) goes too, and is reaped
  // here when this process is their subreaper (see BecomeSubreaper).
  kill(-group, SIGKILL);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end)
  {
    // Reaps group members that have become this process's children; 0 means some still run, and a
    // positive result loops at once to reap the next one.
    const pid_t r = waitpid(-group, nullptr, WNOHANG);
    if (r < 0)
      break; // none left in the group
    if (r == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void BecomeSubreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

bool ChildProcess::Running() { return !Reap(false); }

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& logPath, int timeoutMs)
{
  ToolResult result;
  // Start appends to the log, so removing it first keeps an earlier run's output out of this
  // result.
  unlink(logPath.c_str());
  ChildProcess child;
  if (!child.Start(argv, env, logPath))
  {
    result.output = child.Error();
    return result;
  }
  if (child.Wait(timeoutMs))
    result.exitCode = child.ExitCode();
  else
    child.Stop();
  result.output = ReadTextFile(logPath);
  // After a timeout exitCode is still -1, and the output says so.
  if (result.exitCode == -1)
    result.output += "\n(timed out after " + std::to_string(timeoutMs) + " ms)";
  return result;
}

// A file that cannot be opened gives empty text.
std::string ReadTextFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace kestrel::test
