// iplug::Timer's default implementation: a thread that fires at once and then every
// interval. Waits use generous time-outs; nothing here measures speed.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "IPlugTimer.h"

using iplug::Timer;
using namespace std::chrono_literals;

namespace
{

/** Waits until pred holds, at most 5 s. */
template <class Pred>
bool WaitFor(Pred pred)
{
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!pred())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

} // namespace

TEST(Timer, RefusesAnEmptyFunctionOrAnIntervalBelowOneMillisecond)
{
  EXPECT_EQ(Timer::Create(nullptr, 20), nullptr);
  EXPECT_EQ(Timer::Create([](Timer&) {}, 0), nullptr);
  EXPECT_EQ(Timer::Create([](Timer&) {}, -5), nullptr);
}

TEST(Timer, FiresAtOnceWithItselfThenRepeats)
{
  std::atomic<int> calls{0};
  std::atomic<Timer*> seen{nullptr};
  // A long interval: the first call can only come from firing at once.
  auto slow = Timer::Create([&](Timer& t) { seen = &t; ++calls; }, 100000);
  ASSERT_TRUE(WaitFor([&] { return calls >= 1; }));
  EXPECT_EQ(seen.load(), slow.get());
  slow.reset();
  EXPECT_EQ(calls, 1);

  std::atomic<int> fast{0};
  auto timer = Timer::Create([&](Timer&) { ++fast; }, 2);
  EXPECT_TRUE(WaitFor([&] { return fast >= 5; }));
}

TEST(Timer, NoCallAfterStopReturnsAndASecondStopDoesNothing)
{
  std::atomic<int> calls{0};
  auto timer = Timer::Create([&](Timer&) {
    ++calls;
    std::this_thread::sleep_for(3ms); // make it likely that Stop lands inside a call
  }, 1);
  ASSERT_TRUE(WaitFor([&] { return calls >= 3; }));
  timer->Stop();
  const int afterStop = calls;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(calls, afterStop);
  timer->Stop();
  timer.reset();
  EXPECT_EQ(calls, afterStop);
}

TEST(Timer, NeverFiresConcurrentlyWithItself)
{
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  std::atomic<int> calls{0};
  auto timer = Timer::Create([&](Timer&) {
    if (inside.exchange(true))
      ++overlaps;
    std::this_thread::sleep_for(3ms); // longer than the interval
    inside = false;
    ++calls;
  }, 1);
  ASSERT_TRUE(WaitFor([&] { return calls >= 10; }));
  timer.reset();
  EXPECT_EQ(overlaps, 0);
}

TEST(Timer, StopFromInsideTheFunctionDoesNotDeadlock)
{
  std::atomic<int> calls{0};
  auto timer = Timer::Create([&](Timer& t) {
    if (++calls == 3)
      t.Stop();
  }, 1);
  ASSERT_TRUE(WaitFor([&] { return calls >= 3; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(calls, 3);
  timer.reset();
}

TEST(Timer, MayBeDestroyedFromInsideItsFunction)
{
  std::atomic<bool> stored{false};
  std::atomic<bool> destroyed{false};
  std::atomic<int> calls{0};
  std::unique_ptr<Timer> timer;
  timer = Timer::Create([&](Timer&) {
    if (!stored.load())
      return; // the owner has not stored the pointer yet
    if (++calls == 2)
    {
      timer.reset();
      destroyed = true;
    }
  }, 1);
  stored = true;
  ASSERT_TRUE(WaitFor([&] { return destroyed.load(); }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(calls, 2);
}
