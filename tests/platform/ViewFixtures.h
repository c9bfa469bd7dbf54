#pragma once
// A small editor for driving the X11 view: a delegate that hands out a host-like
// main-thread timer and descriptor watching which the test pumps, and a control that
// records every input it gets and paints itself in a colour.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphicsEditorDelegate.h"
#include "IGraphicsLinux.h"
#include "IPlugTimer.h"

namespace kestrel::test
{

using namespace iplug::igraphics;

/** A control that paints a flat colour and logs its input. */
class RecorderControl : public IControl
{
public:
  RecorderControl(const IRECT& bounds, const IColor& color, int paramIdx = kNoParameter)
  : IControl(bounds, paramIdx), color(color)
  {
  }

  void Draw(IGraphics& g) override
  {
    ++draws;
    g.FillRect(color, GetRECT());
  }

  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    Log("down", x, y, 0, 0, mod);
    if (onDown)
      onDown(*this, x, y, mod);
  }
  void OnMouseUp(float x, float y, const IMouseMod& mod) override
  {
    Log("up", x, y, 0, 0, mod);
    if (GetUI() && GetUI()->IsCursorHidden())
      GetUI()->HideMouseCursor(false);
  }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override
  {
    Log("drag", x, y, dX, dY, mod);
    dragX += dX;
    dragY += dY;
  }
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override { Log("dbl", x, y, 0, 0, mod); }
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override { Log("wheel", x, y, d, 0, mod); }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override
  {
    ++overs;
    IControl::OnMouseOver(x, y, mod);
  }
  void OnMouseOut() override
  {
    ++outs;
    IControl::OnMouseOut();
  }
  bool OnKeyDown(float, float, const IKeyPress& key) override
  {
    keys.push_back(key);
    return handlesKeys;
  }
  void OnPopupMenuSelection(IPopupMenu* pMenu, int) override
  {
    menuResults.push_back(pMenu ? pMenu->GetChosenItemIdx() : -1);
    menuChosen.push_back(pMenu);
  }
  void OnTextEntryCompletion(const char* str, int) override { texts.emplace_back(str); }

  struct Event
  {
    std::string what;
    float x, y, dX, dY;
    IMouseMod mod;
  };
  void Log(const char* what, float x, float y, float dX, float dY, const IMouseMod& mod)
  {
    events.push_back({what, x, y, dX, dY, mod});
  }
  int Count(const std::string& what) const
  {
    int n = 0;
    for (const Event& e : events)
      n += e.what == what ? 1 : 0;
    return n;
  }

  IColor color;
  int draws = 0;
  int overs = 0;
  int outs = 0;
  float dragX = 0.f;
  float dragY = 0.f;
  bool handlesKeys = true;
  std::vector<Event> events;
  std::vector<iplug::IKeyPress> keys;
  std::vector<int> menuResults;
  std::vector<IPopupMenu*> menuChosen;
  std::vector<std::string> texts;
  std::function<void(RecorderControl&, float, float, const IMouseMod&)> onDown;
};

/** The host's side of a main-thread timer: the test calls Fire. */
class PumpedTimer : public iplug::Timer
{
public:
  explicit PumpedTimer(ITimerFunction func) : mFunc(std::move(func)) {}
  void Stop() override { mStopped = true; }
  void Fire()
  {
    if (mStopped || !mFunc)
      return;
    // The tick may destroy this timer (the view letting go of a lost window): the
    // function runs from a copy, and nothing of this timer is used after it.
    const ITimerFunction func = mFunc;
    func(*this);
  }

private:
  ITimerFunction mFunc;
  bool mStopped = false;
};

/**
 * An editor of 650 × 250 with a background and the controls a test adds in layout, on
 * an IGraphicsLinux. Timer and descriptor watching can be refused to take the fallbacks.
 */
class ViewDelegate : public IGEditorDelegate
{
public:
  enum EParams
  {
    kGain = 0,
    kMode,
    kNumParams
  };

  ViewDelegate();
  ~ViewDelegate() override;

  IGraphicsLinux* View() { return static_cast<IGraphicsLinux*>(GetUI()); }

  std::unique_ptr<iplug::Timer> CreateEditorTimer(iplug::Timer::ITimerFunction func, int intervalMs) override;
  bool WatchEditorFd(int fd, std::function<void()> onReadable) override;
  void UnwatchEditorFd(int fd) override;

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { gestures.push_back("begin " + std::to_string(paramIdx)); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { gestures.push_back("end " + std::to_string(paramIdx)); }
  bool EditorResizeFromUI(int w, int h, bool needsPlatformResize) override
  {
    resizes.push_back({w, h});
    return needsPlatformResize;
  }

  /** One turn of the host's main loop: a readable descriptor, then the timer. */
  void Pump();
  /** Pumps until pred holds (at most timeoutMs). */
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 3000);

  bool grantTimer = true;
  bool grantFd = true;
  int timerIntervalMs = 0;
  int timersMade = 0;
  int timersLive = 0;
  int fdsWatched = 0;
  std::vector<std::string> gestures;
  std::vector<std::pair<int, int>> resizes;
  /** Called by the layout with the new context, to attach a test's controls. */
  std::function<void(IGraphics*)> layout;
  IColor background{255, 40, 60, 80};

private:
  PumpedTimer* mTimer = nullptr;
  int mFd = -1;
  std::function<void()> mOnReadable;
};

} // namespace kestrel::test
