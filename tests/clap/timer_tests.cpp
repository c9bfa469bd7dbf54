// The main-thread timer of the built module: registered with a host that offers
// timer-support, driven through request_callback by a host that does not.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "KestrelModule.h"

namespace
{
using kestrel_test::KestrelModuleTest;
using namespace std::chrono_literals;

constexpr clap_id kOversampling = 8;

class Timer : public KestrelModuleTest
{
protected:
  // Oversampling switched on while active: the idle tick is what asks for the restart.
  void SwitchOversamplingOn()
  {
    khost::ProcessBlock block({2}, {2}, 256);
    block.setFrames(256);
    block.inputEvents().paramValue(kOversampling, 1.0);
    for (int i = 0; i < 40; ++i)
    {
      block.process(*plugin);
      block.inputEvents().clear();
    }
  }
};

TEST_F(Timer, HostTimerSupportDrivesTheIdleTick)
{
  host.enable(khost::HostExtension::TimerSupport);
  CreateActive(48000.0, 256);
  ASSERT_NE(plugin->timerSupport(), nullptr);
  const auto timers = host.timers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers.begin()->first, 0u);
  EXPECT_EQ(timers.begin()->second, 20u);

  host.clearCalls();
  SwitchOversamplingOn();
  EXPECT_EQ(host.calls().requestRestart, 0u);
  EXPECT_EQ(host.FireTimers(plugin->raw()), 1u);
  EXPECT_EQ(host.calls().requestRestart, 1u);

  plugin->destroy();
  EXPECT_TRUE(host.timers().empty());
  EXPECT_EQ(host.calls().timerUnregistrations.size(), 1u);
}

TEST_F(Timer, WithoutTimerSupportTheTickComesThroughOnMainThread)
{
  host.disable(khost::HostExtension::TimerSupport);
  CreateActive(48000.0, 256);
  EXPECT_EQ(plugin->timerSupport(), nullptr);
  EXPECT_TRUE(host.calls().timerRegistrations.empty());

  host.clearCalls();
  SwitchOversamplingOn();
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (host.calls().requestRestart == 0 && std::chrono::steady_clock::now() < deadline)
  {
    host.RunMainThreadCallbacks(plugin->raw());
    std::this_thread::sleep_for(5ms);
  }
  // Only on_main_thread, after a request_callback, can have run the tick.
  EXPECT_EQ(host.calls().requestRestart, 1u);
}

} // namespace
