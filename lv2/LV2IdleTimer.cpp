/*
 * Keeps a list of one instance's idle timers and fires each one when it is due. RunDue walks a
 * snapshot of the list, so a tick may create or destroy timers. Each timer runs its function at
 * most once per interval, never re-enters itself, and survives its own deletion during a tick.
 */
#include "LV2IdleTimer.h"

#include <algorithm>

namespace iplug
{

void LV2TimerRegistry::Remove(LV2IdleTimer* timer)
{
  mTimers.erase(std::remove(mTimers.begin(), mTimers.end(), timer), mTimers.end());
}

bool LV2TimerRegistry::Contains(const LV2IdleTimer* timer) const
{
  return std::find(mTimers.begin(), mTimers.end(), timer) != mTimers.end();
}

void LV2TimerRegistry::RunDue(Clock::time_point now)
{
  // A tick may add or destroy timers: walk a copy and skip the ones that are gone.
  const std::vector<LV2IdleTimer*> snapshot = mTimers;
  for (LV2IdleTimer* timer : snapshot)
    if (Contains(timer))
      timer->RunIfDue(now);
}

LV2IdleTimer::LV2IdleTimer(LV2TimerRegistry& registry, ITimerFunction func, int intervalMs)
: mRegistry(registry)
, mTick(std::make_shared<Tick>(Tick{std::move(func), false}))
, mInterval(std::chrono::milliseconds(std::max(intervalMs, 1)))
{
  mRegistry.Add(this);
}

LV2IdleTimer::~LV2IdleTimer()
{
  Stop();
  mRegistry.Remove(this);
}

void LV2IdleTimer::RunIfDue(LV2TimerRegistry::Clock::time_point now)
{
  if (mStopped || mTick->firing || !mTick->func)
    return;
  if (mHasRun && now - mLastRun < mInterval)
    return;
  mHasRun = true;
  mLastRun = now;
  // The local shared_ptr keeps func and the firing flag alive even if func destroys this timer,
  // which is why only tick, and no member, is touched after the call.
  const std::shared_ptr<Tick> tick = mTick;
  tick->firing = true;
  tick->func(*this); // may destroy this timer
  tick->firing = false;
}

void LV2IdleTimer::Stop() { mStopped = true; }

} // namespace iplug
