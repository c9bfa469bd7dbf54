// The main-thread services the adapter gives an editor window: more timers beside the idle
// timer (routed by the host's timer id, or through request_callback), and descriptor
// watching through the host's posix-fd-support.

#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>

#include "TestClapPlugin.h"
#include "khost/khost.h"

namespace
{
using adapter_test::TestClapPlugin;
using namespace std::chrono_literals;

class EditorServices : public ::testing::Test
{
protected:
  void Make()
  {
    test = new TestClapPlugin(host.clapHost());
    plugin = khost::Plugin::Adopt(test->clapPlugin());
    ASSERT_TRUE(plugin->init());
  }

  khost::Host host;
  TestClapPlugin* test = nullptr;
  std::unique_ptr<khost::Plugin> plugin;
};

TEST_F(EditorServices, EditorTimersAreRoutedByTheHostsTimerId)
{
  Make();
  ASSERT_EQ(host.timers().size(), 1u); // the idle timer, id 0
  int ticksA = 0, ticksB = 0;
  auto a = test->CreateEditorTimer([&](iplug::Timer&) { ++ticksA; }, 16);
  auto b = test->CreateEditorTimer([&](iplug::Timer&) { ++ticksB; }, 50);
  ASSERT_TRUE(a && b);
  const auto timers = host.timers();
  ASSERT_EQ(timers.size(), 3u);
  EXPECT_EQ(timers.at(1), 16u);
  EXPECT_EQ(timers.at(2), 50u);

  const auto* ext = plugin->timerSupport();
  const int idle = test->idleTicks.load();
  ext->on_timer(plugin->raw(), 2);
  ext->on_timer(plugin->raw(), 2);
  ext->on_timer(plugin->raw(), 1);
  EXPECT_EQ(ticksA, 1);
  EXPECT_EQ(ticksB, 2);
  EXPECT_EQ(test->idleTicks.load(), idle);
  ext->on_timer(plugin->raw(), 0);
  EXPECT_EQ(test->idleTicks.load(), idle + 1);

  // Destroying a timer hands its id back; the others keep running.
  a.reset();
  EXPECT_FALSE(host.timers().contains(1));
  ext->on_timer(plugin->raw(), 1);
  EXPECT_EQ(ticksA, 1);
  ext->on_timer(plugin->raw(), 2);
  EXPECT_EQ(ticksB, 3);
}

TEST_F(EditorServices, EditorTimerMayBeDestroyedByItsOwnTick)
{
  Make();
  std::unique_ptr<iplug::Timer> timer;
  int ticks = 0;
  // An editor closing from its own frame tick takes its timer down inside the call.
  timer = test->CreateEditorTimer(
    [&](iplug::Timer&) {
      ++ticks;
      timer.reset();
    },
    16);
  ASSERT_TRUE(timer);
  EXPECT_EQ(host.FireTimers(plugin->raw()), 2u);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer);
  EXPECT_EQ(host.timers().size(), 1u);
}

TEST_F(EditorServices, WithoutTimerSupportEditorTimerTicksThroughCallbacks)
{
  host.disable(khost::HostExtension::TimerSupport);
  Make();
  int ticks = 0;
  auto timer = test->CreateEditorTimer([&](iplug::Timer&) { ++ticks; }, 5);
  ASSERT_TRUE(timer);
  EXPECT_TRUE(host.timers().empty());

  khost::MainLoop loop;
  loop.add(host, plugin->raw());
  EXPECT_TRUE(loop.runUntil([&] { return ticks >= 5 && test->idleTicks.load() >= 2; }, 3s));
  timer.reset();
  const int after = ticks;
  loop.runFor(30ms);
  EXPECT_EQ(ticks, after);
  loop.remove(plugin->raw());
}

TEST_F(EditorServices, WatchedDescriptorCallsBackUntilUnwatched)
{
  Make();
  ASSERT_NE(plugin->posixFdSupport(), nullptr);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int calls = 0;
  ASSERT_TRUE(test->WatchEditorFd(fds[0], [&] {
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
    // The editor may give its connection up from inside the callback.
    if (++calls == 2)
      test->UnwatchEditorFd(fds[0]);
  }));
  EXPECT_EQ(host.fds(), (std::map<int, uint32_t>{{fds[0], CLAP_POSIX_FD_READ}}));
  EXPECT_FALSE(test->WatchEditorFd(-1, [] {}));
  EXPECT_FALSE(test->WatchEditorFd(fds[1], {}));

  khost::MainLoop loop;
  loop.add(host, plugin->raw());
  for (int i = 0; i < 2; ++i)
  {
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(loop.runUntil([&] { return calls == i + 1; }, 2s));
  }
  EXPECT_TRUE(host.fds().empty());
  // An on_fd for a descriptor nobody watches any more does nothing.
  plugin->posixFdSupport()->on_fd(plugin->raw(), fds[0], CLAP_POSIX_FD_READ);
  EXPECT_EQ(calls, 2);

  // A descriptor still watched at destroy is handed back to the host.
  ASSERT_TRUE(test->WatchEditorFd(fds[0], [] {}));
  loop.remove(plugin->raw());
  plugin->destroy();
  EXPECT_TRUE(host.fds().empty());
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(EditorServices, WithoutPosixFdSupportNothingIsWatched)
{
  host.disable(khost::HostExtension::PosixFdSupport);
  Make();
  EXPECT_EQ(plugin->posixFdSupport(), nullptr);
  EXPECT_FALSE(test->WatchEditorFd(0, [] {}));
  test->UnwatchEditorFd(0);

  // A host that refuses the descriptor is the same as none.
  khost::Host refusing;
  refusing.setFdRegistrationResult(false);
  auto* other = new TestClapPlugin(refusing.clapHost());
  auto otherPlugin = khost::Plugin::Adopt(other->clapPlugin());
  ASSERT_TRUE(otherPlugin->init());
  EXPECT_FALSE(other->WatchEditorFd(0, [] {}));
  EXPECT_TRUE(refusing.fds().empty());
}

} // namespace
