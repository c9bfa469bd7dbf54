/*
 * Starts an Xvfb server as a child process and points DISPLAY at it, and End stops it and puts
 * DISPLAY back. Start makes a close-on-exec pipe and forks; the child moves the write end to
 * descriptor 3, sends its standard streams to /dev/null and runs Xvfb with -displayfd 3, so the
 * server picks a free display and writes its number. The parent reads digits until a newline or
 * the deadline. On success it saves the old DISPLAY in mHadDisplay and mPreviousDisplay, which End
 * uses to restore it; mPid of -1 means there is no child to signal or wait for.
 */
#include "XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrel::test
{

namespace
{

/** Reaps the child without blocking; true when it has exited. */
bool ChildExited(pid_t pid)
{
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child still runs and the pid once it has been reaped.
  return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

bool XvfbServer::Start(const char* screen, int timeoutMs)
{
  if (Running())
    return true;
  mError.clear();

  int fds[2];
  // O_CLOEXEC keeps the read end out of the exec'd Xvfb; the child re-creates the write end at
  // descriptor 3 without the flag.
  if (pipe2(fds, O_CLOEXEC) != 0)
  {
    mError = std::string("pipe: ") + std::strerror(errno);
    return false;
  }

  // The child gets the write end at a fixed number without close-on-exec.
  constexpr int kChildFd = 3;
  const std::string fdArg = std::to_string(kChildFd);
  const std::string screenArg = screen ? screen : "1920x1200x24";

  const pid_t pid = fork();
  if (pid < 0)
  {
    mError = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0)
  {
    // Child: only async-signal-safe calls until exec.
    if (fds[1] == kChildFd)
      fcntl(kChildFd, F_SETFD, 0);
    else if (dup2(fds[1], kChildFd) < 0)
      _exit(126);
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0)
    {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fdArg.c_str(), "-screen", "0", screenArg.c_str(),
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }

  // The parent must drop its copy of the write end, or read would never see end-of-file when Xvfb
  // dies.
  close(fds[1]);
  mPid = pid;

  // Xvfb writes the display number and a newline once it accepts connections.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool done = false;
  while (!done)
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0)
    {
      mError = "Xvfb reported no display within the time limit";
      break;
    }
    pollfd pfd{fds[0], POLLIN, 0};
    // A timeout returns 0 and loops back, where the deadline check ends the wait with an error.
    const int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      continue;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      if (ChildExited(pid))
      {
        mError = "Xvfb exited (is the xvfb package installed?)";
        // waitpid inside ChildExited already collected the child, so End must not wait for it
        // again.
        mPid = -1; // already reaped
      }
      else
        mError = "Xvfb closed its display pipe";
      break;
    }
    // The number can arrive split over reads: "9" then "9\n" gives "99" and a display of ":99".
    for (ssize_t i = 0; i < n; ++i)
    {
      if (buf[i] == '\n')
        done = true;
      else if (buf[i] >= '0' && buf[i] <= '9')
        number += buf[i];
    }
  }
  close(fds[0]);

  if (!done || number.empty())
  {
    if (mError.empty())
      mError = "Xvfb reported no display number";
    // Stop runs here because the child may still be alive after a timeout or a closed pipe.
    Stop();
    return false;
  }

  // Recorded before the overwrite below, so End can restore the value or unset it.
  const char* previous = std::getenv("DISPLAY");
  mHadDisplay = previous != nullptr;
  mPreviousDisplay = previous ? previous : "";
  mDisplayName = ":" + number;
  setenv("DISPLAY", mDisplayName.c_str(), 1);
  return true;
}

void XvfbServer::End(int signal)
{
  if (mPid > 0)
  {
    kill(mPid, signal);
    int status = 0;
    // Retries on EINTR so the child is always reaped rather than left as a zombie.
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
    {
    }
    mPid = -1;
  }
  if (!mDisplayName.empty())
  {
    if (mHadDisplay)
      setenv("DISPLAY", mPreviousDisplay.c_str(), 1);
    else
      unsetenv("DISPLAY");
    mDisplayName.clear();
  }
}

} // namespace kestrel::test
