#pragma once
// A private X server for tests: starts Xvfb on the first free display, waits until it
// accepts connections and points DISPLAY at it; stops it again on destruction.
//
//   static XvfbServer server;            // or through XvfbEnvironment below
//   ASSERT_TRUE(server.Start()) << server.Error();
//   Display* d = XOpenDisplay(nullptr);  // connects to the private server
//
// Nothing here links against X: the server is a child process and the display number
// comes back through a pipe (-displayfd), so every test program can carry this file.

#include <csignal>
#include <string>
#include <sys/types.h>

namespace kestrel::test
{

class XvfbServer
{
public:
  XvfbServer() = default;
  ~XvfbServer() { Stop(); }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  /**
   * Starts "Xvfb -displayfd N -screen 0 <screen> -nolisten tcp -noreset" (large enough for a
   * 650 × 250 editor at 200 % with room beside it) and sets DISPLAY
   * to the display it chose (the previous value is restored by Stop). Waits at most
   * timeoutMs for the server to report its display. True when running; on failure
   * Error() says why and nothing is left behind. A second Start while running is a no-op.
   */
  bool Start(const char* screen = "1920x1200x24", int timeoutMs = 10000);
  /** Terminates the server and waits for it; restores DISPLAY. Safe to call twice. */
  void Stop() { End(SIGTERM); }
  /** Kills the server at once (SIGKILL), as a crash would, and waits for it; restores
   *  DISPLAY. */
  void Kill() { End(SIGKILL); }

  bool Running() const { return mPid > 0; }
  /** ":N" while running, else empty. */
  const std::string& DisplayName() const { return mDisplayName; }
  const std::string& Error() const { return mError; }

private:
  void End(int signal);

  pid_t mPid = -1;
  std::string mDisplayName;
  std::string mError;
  bool mHadDisplay = false;
  std::string mPreviousDisplay;
};

} // namespace kestrel::test

#if __has_include(<gtest/gtest.h>)
#include <gtest/gtest.h>

namespace kestrel::test
{

/**
 * One Xvfb for a whole test program:
 *   ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);   // e.g. from a static
 * Tests read XvfbEnvironment::Server() to check it started.
 */
class XvfbEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    if (!Server().Start())
      FAIL() << "Xvfb did not start: " << Server().Error();
  }
  void TearDown() override { Server().Stop(); }

  static XvfbServer& Server()
  {
    static XvfbServer server;
    return server;
  }
};

} // namespace kestrel::test
#endif
