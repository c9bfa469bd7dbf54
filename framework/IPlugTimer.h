#pragma once
// iplug::Timer: a repeating timer that calls a function with itself. Platform layers
// subclass it (a host-driven main-thread timer, for example); Timer::Create makes the
// default one, which runs on a thread of its own.

#include <functional>
#include <memory>

namespace iplug
{

class Timer
{
public:
  using ITimerFunction = std::function<void(Timer&)>;

  /**
   * The default timer: fires at once, then every intervalMs milliseconds on a thread of
   * its own until stopped. Never fires concurrently with itself. Null for an empty
   * function or an interval below 1 ms.
   */
  static std::unique_ptr<Timer> Create(ITimerFunction func, int intervalMs);

  Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  virtual ~Timer();

  /**
   * No call of the function starts after Stop returns, and a call in progress on another
   * thread has finished. Called from inside the function it only prevents further calls.
   * A second Stop does nothing.
   */
  virtual void Stop() = 0;
};

} // namespace iplug
