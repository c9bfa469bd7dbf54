#pragma once
// Main-thread timers driven by a CLAP host.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <clap/clap.h>

#include "ClapHostProxy.h"
#include "IPlugTimer.h"

namespace iplug
{

/** A timer's function and its firing state, shared with the call in progress. */
struct ClapTimerTick : std::enable_shared_from_this<ClapTimerTick>
{
  explicit ClapTimerTick(Timer::ITimerFunction f) : func(std::move(f)) {}
  /** Calls the function unless a call is already running. */
  void Run(Timer& timer);

  Timer::ITimerFunction func;
  bool firing = false;
};

/** A timer that the host drives, through on_timer or through on_main_thread. */
class ClapTimer : public Timer
{
public:
  /** on_timer: true when id is this timer's id (it has then run). Main thread. */
  virtual bool FireHostTimer(clap_id id)
  {
    (void)id;
    return false;
  }
  /** on_main_thread: runs one tick when one is due. Main thread. */
  virtual void RunIfDue() {}
};

/**
 * Every live timer of one plug-in instance (the idle timer, the editor's frame timer, ...).
 * Each timer adds itself when made and removes itself when destroyed; the adapter routes
 * the host's on_timer and on_main_thread through it. Main thread only.
 */
class ClapTimerRegistry
{
public:
  void Add(ClapTimer* timer) { mTimers.push_back(timer); }
  void Remove(ClapTimer* timer);
  bool Contains(const ClapTimer* timer) const;
  size_t Size() const { return mTimers.size(); }

  /** Fires the timer registered under id with the host; false when none is. */
  bool FireHostTimer(clap_id id);
  /** Runs every callback-driven timer whose tick is due. A tick may make or destroy timers. */
  void RunDue();

private:
  std::vector<ClapTimer*> mTimers;
};

/**
 * A timer registered with the host's timer-support interface. The host calls the
 * plug-in's on_timer on its main thread; the registry forwards it here. Timer id 0 is a
 * valid id.
 */
class ClapHostTimer final : public ClapTimer
{
public:
  ClapHostTimer(const ClapHostProxy& host, ClapTimerRegistry& registry, ITimerFunction func, int intervalMs);
  ~ClapHostTimer() override;

  /** Registers with the host; false when the host refuses. */
  bool Start();

  bool FireHostTimer(clap_id id) override;

  void Stop() override;

private:
  const ClapHostProxy& mHost;
  ClapTimerRegistry& mRegistry;
  const std::shared_ptr<ClapTimerTick> mTick;
  const int mIntervalMs;
  clap_id mTimerId = CLAP_INVALID_ID;
  bool mRegistered = false;
};

/**
 * For hosts without timer-support: a helper thread asks the host for request_callback every
 * interval and the due ticks run from on_main_thread, on the host's main thread.
 */
class ClapCallbackTimer final : public ClapTimer
{
public:
  ClapCallbackTimer(const ClapHostProxy& host, ClapTimerRegistry& registry, ITimerFunction func, int intervalMs);
  ~ClapCallbackTimer() override;

  void RunIfDue() override;

  void Stop() override;

private:
  void ThreadMain();

  const ClapHostProxy& mHost;
  ClapTimerRegistry& mRegistry;
  const std::shared_ptr<ClapTimerTick> mTick;
  const int mIntervalMs;
  std::atomic<bool> mDue{true};
  bool mStopped = false;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mQuit = false;
  std::thread mThread;
};

} // namespace iplug
