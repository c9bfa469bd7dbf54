#pragma once
// Main-thread timers of an LV2 instance. LV2 gives a plug-in no main-thread callback of its
// own; its editor's UI gets the host's idle calls (ui:idleInterface), and those run every
// timer that is due: the API base's idle timer and the editor's frame timer. Without an open
// UI nothing fires (the audio side needs no timer: the latency travels through its port).

#include <chrono>
#include <memory>
#include <vector>

#include "IPlugTimer.h"

namespace iplug
{

class LV2IdleTimer;

/** Every live timer of one instance. Main thread only. */
class LV2TimerRegistry
{
public:
  using Clock = std::chrono::steady_clock;

  void Add(LV2IdleTimer* timer) { mTimers.push_back(timer); }
  void Remove(LV2IdleTimer* timer);
  bool Contains(const LV2IdleTimer* timer) const;
  size_t Size() const { return mTimers.size(); }

  /** Runs each timer whose interval has passed since it last ran. A tick may make or
   *  destroy timers. */
  void RunDue(Clock::time_point now);

private:
  std::vector<LV2IdleTimer*> mTimers;
};

/** A timer fired from the UI's idle calls: the first idle call after it is made runs it,
 *  then every call at least intervalMs after the previous run. */
class LV2IdleTimer final : public Timer
{
public:
  LV2IdleTimer(LV2TimerRegistry& registry, ITimerFunction func, int intervalMs);
  ~LV2IdleTimer() override;

  void RunIfDue(LV2TimerRegistry::Clock::time_point now);
  void Stop() override;

private:
  struct Tick
  {
    ITimerFunction func;
    bool firing = false;
  };

  LV2TimerRegistry& mRegistry;
  // Shared with a call in progress: a tick may destroy its own timer.
  std::shared_ptr<Tick> mTick;
  const LV2TimerRegistry::Clock::duration mInterval;
  LV2TimerRegistry::Clock::time_point mLastRun{};
  bool mHasRun = false;
  bool mStopped = false;
};

} // namespace iplug
