// The MainLoop: descriptors, timers and callback requests of several hosts served from
// one poll loop, and a host that honours request_resize through a handler.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

#include "FakePlugin.h"
#include "khost/Host.h"
#include "khost/MainLoop.h"

using namespace khost;
using khost::test::FakePlugin;
using namespace std::chrono_literals;

namespace
{

// Looks up an extension table by id and casts it to the named table type; the id and the type must
// belong together, since a cast from void cannot check it.
template <class Table>
const Table* ExtAs(const Host& host, const char* id)
{
  return static_cast<const Table*>(host.clapHost()->get_extension(host.clapHost(), id));
}

// Owns both ends of a POSIX pipe for the test's lifetime; Write makes the read end readable with
// one byte, and Drain reads that byte back so the descriptor is no longer ready.
struct Pipe
{
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe()
  {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Write() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void Drain()
  {
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
  }
};

TEST(MainLoop, ReadyDescriptorReachesOnFdOfThePluginThatRegisteredIt)
{
  // Each host registers the read end of its own pipe, and readiness must reach only the plug-in
  // paired with the host that registered that descriptor.
  Host hostA, hostB;
  FakePlugin a, b;
  Pipe pipeA, pipeB;
  const auto* fdA = ExtAs<clap_host_posix_fd_support_t>(hostA, CLAP_EXT_POSIX_FD_SUPPORT);
  const auto* fdB = ExtAs<clap_host_posix_fd_support_t>(hostB, CLAP_EXT_POSIX_FD_SUPPORT);
  ASSERT_TRUE(fdA->register_fd(hostA.clapHost(), pipeA.fds[0], CLAP_POSIX_FD_READ));
  ASSERT_TRUE(fdB->register_fd(hostB.clapHost(), pipeB.fds[0], CLAP_POSIX_FD_READ));
  a.onFd = [&](int, clap_posix_fd_flags_t) { pipeA.Drain(); };

  MainLoop loop;
  loop.add(hostA, a.raw());
  loop.add(hostB, b.raw());
  // A zero-timeout run with nothing written must not call on_fd.
  loop.runOnce(0ms);
  EXPECT_TRUE(a.fdCalls.empty());

  pipeA.Write();
  EXPECT_TRUE(loop.runUntil([&] { return !a.fdCalls.empty(); }, 2s));
  ASSERT_EQ(a.fdCalls.size(), 1u);
  EXPECT_EQ(a.fdCalls[0].first, pipeA.fds[0]);
  EXPECT_EQ(a.fdCalls[0].second, static_cast<clap_posix_fd_flags_t>(CLAP_POSIX_FD_READ));
  EXPECT_TRUE(b.fdCalls.empty());

  // Unregistered from inside on_fd: no further calls for it.
  a.onFd = [&](int fd, clap_posix_fd_flags_t) { fdA->unregister_fd(hostA.clapHost(), fd); };
  // on_fd runs once and unregisters the still-undrained descriptor, so no further call follows in
  // the 30 ms; the loop's own onFd counter totals both calls.
  pipeA.Write();
  loop.runFor(30ms);
  EXPECT_EQ(a.fdCalls.size(), 2u);
  EXPECT_EQ(loop.counts().onFd, 2u);
}

TEST(MainLoop, CallbackRequestFromAnotherThreadWakesTheLoopAtOnce)
{
  Host host;
  FakePlugin fake;
  MainLoop loop;
  loop.add(host, fake.raw());

  // The request comes about 20 ms into the wait, from a thread other than the one running the
  // loop.
  std::thread requester([&] {
    std::this_thread::sleep_for(20ms);
    host.clapHost()->request_callback(host.clapHost());
  });
  // One long wait: only the wake descriptor can end it early.
  const auto start = std::chrono::steady_clock::now();
  loop.runOnce(5s);
  const auto waited = std::chrono::steady_clock::now() - start;
  requester.join();
  EXPECT_EQ(fake.mainThreadCalls, 1);
  // Less than 2 s shows the 5 s wait ended early, and the callback was served in that same
  // runOnce.
  EXPECT_LT(waited, 2s);
}

TEST(MainLoop, TimersOfEveryHostFireAtTheirPeriods)
{
  Host hostA, hostB;
  FakePlugin a, b;
  const auto* tA = ExtAs<clap_host_timer_support_t>(hostA, CLAP_EXT_TIMER_SUPPORT);
  const auto* tB = ExtAs<clap_host_timer_support_t>(hostB, CLAP_EXT_TIMER_SUPPORT);
  clap_id idA = CLAP_INVALID_ID, idB = CLAP_INVALID_ID;
  ASSERT_TRUE(tA->register_timer(hostA.clapHost(), 10, &idA));
  ASSERT_TRUE(tB->register_timer(hostB.clapHost(), 10, &idB));
  // Timer ids are numbered per host, so both first timers get 0; the loop keeps them apart by the
  // host each plug-in was added with.
  EXPECT_EQ(idA, 0u);
  EXPECT_EQ(idB, 0u);

  MainLoop loop;
  loop.add(hostA, a.raw());
  loop.add(hostB, b.raw());
  EXPECT_TRUE(loop.runUntil([&] { return a.timerCalls.size() >= 3 && b.timerCalls.size() >= 3; }, 2s));
  for (clap_id id : a.timerCalls)
    EXPECT_EQ(id, idA);

  // After remove, b gets no more timer calls although its host's timer is still registered.
  loop.remove(b.raw());
  const size_t before = b.timerCalls.size();
  loop.runFor(30ms);
  EXPECT_EQ(b.timerCalls.size(), before);
}

TEST(Host, ResizeHandlerAnswersRequestResizeOutsideTheHostLock)
{
  Host host;
  const auto* gui = ExtAs<clap_host_gui_t>(host, CLAP_EXT_GUI);
  uint32_t seenW = 0, seenH = 0;
  // The handler receives the requested size and its return value becomes request_resize's answer;
  // it returns true only if this request is already recorded, so the recording happens before the
  // handler runs.
  host.setRequestResizeHandler([&](uint32_t w, uint32_t h) {
    seenW = w;
    seenH = h;
    // Calling back into the host from inside the handler must not deadlock.
    return host.calls().guiResizeRequests.size() == 1;
  });
  EXPECT_TRUE(gui->request_resize(host.clapHost(), 812, 312));
  EXPECT_EQ(seenW, 812u);
  EXPECT_EQ(seenH, 312u);

  // An empty handler falls back to the fixed result from setRequestResizeResult, and the request
  // is still recorded.
  host.setRequestResizeHandler({});
  host.setRequestResizeResult(false);
  EXPECT_FALSE(gui->request_resize(host.clapHost(), 1, 1));
  EXPECT_EQ(host.calls().guiResizeRequests.size(), 2u);
}

} // namespace
