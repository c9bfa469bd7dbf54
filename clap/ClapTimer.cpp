#include "ClapTimer.h"

#include <algorithm>
#include <chrono>

namespace iplug
{

void ClapTimerTick::Run(Timer& timer)
{
  // The host's event loop may re-enter on_timer from inside a tick; never nest ticks.
  if (firing)
    return;
  // The tick may destroy the timer (an editor closing from its own frame tick): this
  // state, function included, stays alive until the call has returned.
  const std::shared_ptr<ClapTimerTick> self = shared_from_this();
  firing = true;
  func(timer);
  firing = false;
}

void ClapTimerRegistry::Remove(ClapTimer* timer)
{
  mTimers.erase(std::remove(mTimers.begin(), mTimers.end(), timer), mTimers.end());
}

bool ClapTimerRegistry::Contains(const ClapTimer* timer) const
{
  return std::find(mTimers.begin(), mTimers.end(), timer) != mTimers.end();
}

bool ClapTimerRegistry::FireHostTimer(clap_id id)
{
  // At most one timer owns an id; once it has run the list may have changed, so stop.
  for (ClapTimer* timer : mTimers)
    if (timer->FireHostTimer(id))
      return true;
  return false;
}

void ClapTimerRegistry::RunDue()
{
  // A tick may add or destroy timers: walk a copy and skip the ones that are gone.
  const std::vector<ClapTimer*> snapshot = mTimers;
  for (ClapTimer* timer : snapshot)
    if (Contains(timer))
      timer->RunIfDue();
}

ClapHostTimer::ClapHostTimer(const ClapHostProxy& host, ClapTimerRegistry& registry, ITimerFunction func,
                             int intervalMs)
: mHost(host), mRegistry(registry), mTick(std::make_shared<ClapTimerTick>(std::move(func))), mIntervalMs(intervalMs)
{
  mRegistry.Add(this);
}

ClapHostTimer::~ClapHostTimer()
{
  Stop();
  mRegistry.Remove(this);
}

bool ClapHostTimer::Start()
{
  clap_id id = CLAP_INVALID_ID;
  if (!mHost.TimerRegister(static_cast<uint32_t>(mIntervalMs), &id))
    return false;
  mTimerId = id;
  mRegistered = true;
  return true;
}

bool ClapHostTimer::FireHostTimer(clap_id id)
{
  if (!mRegistered || id != mTimerId)
    return false;
  mTick->Run(*this);
  return true;
}

void ClapHostTimer::Stop()
{
  if (!mRegistered)
    return;
  mRegistered = false;
  mHost.TimerUnregister(mTimerId);
}

ClapCallbackTimer::ClapCallbackTimer(const ClapHostProxy& host, ClapTimerRegistry& registry, ITimerFunction func,
                                     int intervalMs)
: mHost(host), mRegistry(registry), mTick(std::make_shared<ClapTimerTick>(std::move(func))), mIntervalMs(intervalMs)
{
  mRegistry.Add(this);
  // The first tick is due at once; the thread asks for it.
  mThread = std::thread([this] { ThreadMain(); });
}

ClapCallbackTimer::~ClapCallbackTimer()
{
  Stop();
  mRegistry.Remove(this);
}

void ClapCallbackTimer::ThreadMain()
{
  std::unique_lock<std::mutex> lock(mMutex);
  while (!mQuit)
  {
    lock.unlock();
    mHost.RequestCallback();
    lock.lock();
    mWake.wait_for(lock, std::chrono::milliseconds(mIntervalMs), [this] { return mQuit; });
    if (!mQuit)
      mDue.store(true, std::memory_order_release);
  }
}

void ClapCallbackTimer::RunIfDue()
{
  if (mStopped || mTick->firing)
    return;
  if (!mDue.exchange(false, std::memory_order_acq_rel))
    return;
  mTick->Run(*this);
}

void ClapCallbackTimer::Stop()
{
  if (mStopped)
    return;
  mStopped = true;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mQuit = true;
  }
  mWake.notify_all();
  if (mThread.joinable())
    mThread.join();
}

} // namespace iplug
