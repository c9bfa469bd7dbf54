#include "ClapTimer.h"

#include <chrono>

namespace iplug
{

ClapHostTimer::ClapHostTimer(const ClapHostProxy& host, ClapTimerSlot& slot, ITimerFunction func, int intervalMs)
: mHost(host), mSlot(slot), mFunc(std::move(func)), mIntervalMs(intervalMs)
{
  mSlot.current = this;
}

ClapHostTimer::~ClapHostTimer()
{
  Stop();
  if (mSlot.current == this)
    mSlot.current = nullptr;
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

bool ClapHostTimer::Fire(clap_id id)
{
  if (!mRegistered || id != mTimerId)
    return false;
  // The host's event loop may re-enter on_timer from inside a tick; never nest ticks.
  if (mFiring)
    return true;
  mFiring = true;
  mFunc(*this);
  mFiring = false;
  return true;
}

void ClapHostTimer::Stop()
{
  if (!mRegistered)
    return;
  mRegistered = false;
  mHost.TimerUnregister(mTimerId);
}

ClapCallbackTimer::ClapCallbackTimer(const ClapHostProxy& host, ClapTimerSlot& slot, ITimerFunction func,
                                     int intervalMs)
: mHost(host), mSlot(slot), mFunc(std::move(func)), mIntervalMs(intervalMs)
{
  mSlot.current = this;
  // The first tick is due at once; the thread asks for it.
  mThread = std::thread([this] { ThreadMain(); });
}

ClapCallbackTimer::~ClapCallbackTimer()
{
  Stop();
  if (mSlot.current == this)
    mSlot.current = nullptr;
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
  if (mStopped || mFiring)
    return;
  if (!mDue.exchange(false, std::memory_order_acq_rel))
    return;
  mFiring = true;
  mFunc(*this);
  mFiring = false;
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
