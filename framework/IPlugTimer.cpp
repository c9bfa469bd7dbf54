#include "IPlugTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace iplug
{

Timer::~Timer() = default;

namespace
{

/**
 * The default timer. The thread and the object share a State, so the timer may be
 * stopped or even destroyed from inside its own function: the thread then finishes the
 * current call, sees the stop flag and leaves without touching the destroyed object.
 */
class Timer_impl final : public Timer
{
public:
  Timer_impl(ITimerFunction func, int intervalMs)
  : mState(std::make_shared<State>(std::move(func), intervalMs))
  {
    // The thread takes the mutex before its first call, so the function (which may call
    // Stop) never runs before mThread is assigned.
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->owner = this;
    mThread = std::thread([state = mState] { Run(state); });
  }

  ~Timer_impl() override
  {
    Stop();
  }

  void Stop() override
  {
    {
      std::lock_guard<std::mutex> lock(mState->mutex);
      mState->stop = true;
      // The thread must not hand this object to the function again, even when it is
      // destroyed right after this call from inside the function.
      mState->owner = nullptr;
    }
    mState->wake.notify_all();

    if (!mThread.joinable())
      return;
    if (mThread.get_id() == std::this_thread::get_id())
      mThread.detach(); // stopped from its own function: the thread ends after it returns
    else
      mThread.join();
  }

private:
  struct State
  {
    State(ITimerFunction f, int ms) : func(std::move(f)), interval(ms) {}

    ITimerFunction func;
    const std::chrono::milliseconds interval;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    Timer* owner = nullptr;
  };

  static void Run(std::shared_ptr<State> state)
  {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    for (;;)
    {
      Timer* owner = nullptr;
      {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->wake.wait_until(lock, next, [&] { return state->stop; });
        if (state->stop)
          return;
        owner = state->owner;
      }
      if (owner)
        state->func(*owner);

      next += state->interval;
      const auto now = Clock::now();
      if (next < now)
        next = now + state->interval; // fell behind: do not fire a burst of late ticks
    }
  }

  std::shared_ptr<State> mState;
  std::thread mThread;
};

} // namespace

std::unique_ptr<Timer> Timer::Create(ITimerFunction func, int intervalMs)
{
  if (!func || intervalMs < 1)
    return nullptr;
  return std::make_unique<Timer_impl>(std::move(func), intervalMs);
}

} // namespace iplug
