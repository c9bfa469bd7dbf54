/*
 * Implements the test editor delegate. The constructor sets up two parameters and a 650 × 250
 * Linux graphics context whose layout attaches a full-size background first, then lets the test's
 * layout function add controls on top. The view asks the delegate for a timer and for descriptor
 * watching; clearing grantTimer or grantFd refuses them with a null timer or false. A granted
 * timer is a CountedTimer that keeps timersLive and mTimer correct when the view destroys it. Pump
 * stands in for one turn of the host loop.
 */
#include "ViewFixtures.h"

#include <poll.h>

#include "X11TestSupport.h"

namespace kestrel::test
{

namespace
{

/** Fills the editor with one colour. */
class Background : public IControl
{
public:
  Background(const IRECT& r, const IColor& c) : IControl(r), mColor(c) {}
  void Draw(IGraphics& g) override { g.FillRect(mColor, GetRECT()); }

private:
  IColor mColor;
};

/** Counts its owner's live timers down when the view drops it. */
class CountedTimer : public PumpedTimer
{
public:
  CountedTimer(ITimerFunction func, int& live, PumpedTimer*& current)
  : PumpedTimer(std::move(func)), mLive(live), mCurrent(current)
  {
    ++mLive;
  }
  // mCurrent is cleared only while it still points here, so Pump never fires a destroyed timer and
  // a newer timer made since stays in place.
  ~CountedTimer() override
  {
    --mLive;
    if (mCurrent == this)
      mCurrent = nullptr;
  }

private:
  int& mLive;
  PumpedTimer*& mCurrent;
};

} // namespace

ViewDelegate::ViewDelegate() : IGEditorDelegate(kNumParams)
{
  GetParam(kGain)->InitDouble("Gain", 0., -20., 20., 0.1, "dB");
  GetParam(kMode)->InitEnum("Mode", 0, {"A", "B", "C"});
  SetEditorSize(650, 250);
  SetMakeGraphicsFunc([this] { return new IGraphicsLinux(*this, 650, 250, 60, 1.f); });
  SetLayoutFunc([this](IGraphics* g) {
    g->AttachControl(new Background(g->GetBounds(), background));
    if (layout)
      layout(g);
  });
}

ViewDelegate::~ViewDelegate()
{
  // Closes the editor while this delegate's members still exist, since any CountedTimer the view
  // holds refers to timersLive and mTimer.
  CloseWindow();
}

std::unique_ptr<iplug::Timer> ViewDelegate::CreateEditorTimer(iplug::Timer::ITimerFunction func, int intervalMs)
{
  if (!grantTimer)
    return nullptr;
  timerIntervalMs = intervalMs;
  ++timersMade;
  auto timer = std::make_unique<CountedTimer>(std::move(func), timersLive, mTimer);
  // Only the latest timer is pumped; an earlier one stays counted in timersLive until the view
  // drops it.
  mTimer = timer.get();
  return timer;
}

bool ViewDelegate::WatchEditorFd(int fd, std::function<void()> onReadable)
{
  if (!grantFd)
    return false;
  ++fdsWatched;
  mFd = fd;
  mOnReadable = std::move(onReadable);
  return true;
}

void ViewDelegate::UnwatchEditorFd(int fd)
{
  if (fd == mFd)
  {
    --fdsWatched;
    mFd = -1;
    mOnReadable = nullptr;
  }
}

void ViewDelegate::Pump()
{
  if (mFd >= 0 && mOnReadable)
  {
    pollfd pfd{mFd, POLLIN, 0};
    // The function may unwatch its own descriptor: it runs from a copy.
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)))
    {
      const std::function<void()> onReadable = mOnReadable;
      onReadable();
    }
  }
  if (mTimer)
    mTimer->Fire();
}

bool ViewDelegate::PumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
  return WaitUntil(pred, [this] { Pump(); }, timeoutMs);
}

} // namespace kestrel::test
