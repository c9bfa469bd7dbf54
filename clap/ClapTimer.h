#pragma once
// Main-thread timers driven by a CLAP host.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <clap/clap.h>

#include "ClapHostProxy.h"
#include "IPlugTimer.h"

namespace iplug
{

/** Where the adapter finds the timer that is running now; each timer clears it as it goes. */
struct ClapTimerSlot
{
  Timer* current = nullptr;
};

/**
 * A timer registered with the host's timer-support interface. The host calls the
 * plug-in's on_timer on its main thread; the plug-in forwards it to Fire. Timer id 0 is a
 * valid id.
 */
class ClapHostTimer final : public Timer
{
public:
  ClapHostTimer(const ClapHostProxy& host, ClapTimerSlot& slot, ITimerFunction func, int intervalMs);
  ~ClapHostTimer() override;

  /** Registers with the host; false when the host refuses. */
  bool Start();

  /** Runs the callable when id is this timer's id. Main thread. */
  bool Fire(clap_id id);

  void Stop() override;

private:
  const ClapHostProxy& mHost;
  ClapTimerSlot& mSlot;
  ITimerFunction mFunc;
  const int mIntervalMs;
  clap_id mTimerId = CLAP_INVALID_ID;
  bool mRegistered = false;
  bool mFiring = false;
};

/**
 * For hosts without timer-support: a helper thread asks the host for request_callback every
 * interval and the due ticks run from on_main_thread, on the host's main thread.
 */
class ClapCallbackTimer final : public Timer
{
public:
  ClapCallbackTimer(const ClapHostProxy& host, ClapTimerSlot& slot, ITimerFunction func, int intervalMs);
  ~ClapCallbackTimer() override;

  /** Runs one tick when one is due. Main thread. */
  void RunIfDue();

  void Stop() override;

private:
  void ThreadMain();

  const ClapHostProxy& mHost;
  ClapTimerSlot& mSlot;
  ITimerFunction mFunc;
  const int mIntervalMs;
  std::atomic<bool> mDue{true};
  bool mFiring = false;
  bool mStopped = false;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mQuit = false;
  std::thread mThread;
};

} // namespace iplug
