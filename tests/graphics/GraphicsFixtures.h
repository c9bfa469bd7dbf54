/*
 * Test doubles for the graphics tests: a delegate with five parameters that logs what the editor
 * sends it, controls that log their hooks, a hand-stepped clock, a mouse-info helper and a fixture
 * with the editor already open. OpenEditor opens the window and takes the RecordingGraphics that
 * the delegate's make-graphics function built. Tests attach controls through Attach, drive the UI
 * and then inspect the vectors filled by the overrides. TestDelegate's public fields such as
 * acceptResize and makeScale steer its answers.
 */
#pragma once
// Delegates and controls shared by the graphics tests.

#include <string>
#include <vector>

#include "IControls.h"
#include "IGraphicsEditorDelegate.h"
#include "RecordingGraphics.h"

namespace kestrel::test
{

/** An editor delegate with the parameters the tests need; it records what the editor
 *  sends towards the plug-in. */
class TestDelegate : public IGEditorDelegate
{
public:
  // These indices are the ones the constructor initialises through GetParam, and kNumParams sizes
  // the delegate.
  enum EParams
  {
    kGain = 0,   // double −20 … 20, step 0.1, default 0
    kMode,       // enum of 3: "A", "B", "C"
    kSwitch,     // bool "Off"/"On"
    kQuad,       // int 0 … 3 (four states)
    kCount,      // int 1 … 3 with display texts "one", "two", "three"
    kNumParams
  };

  TestDelegate() : IGEditorDelegate(kNumParams)
  {
    GetParam(kGain)->InitDouble("Gain", 0., -20., 20., 0.1, "dB");
    GetParam(kMode)->InitEnum("Mode", 0, {"A", "B", "C"});
    GetParam(kSwitch)->InitBool("Switch", false, "", 0, "", "Off", "On");
    GetParam(kQuad)->InitInt("Quad", 0, 0, 3);
    GetParam(kCount)->InitInt("Count", 1, 1, 3);
    // Display texts are keyed by the integer value, so the values 1, 2 and 3 of kCount show as
    // "one", "two" and "three".
    GetParam(kCount)->SetDisplayText(1, "one");
    GetParam(kCount)->SetDisplayText(2, "two");
    GetParam(kCount)->SetDisplayText(3, "three");
    // The lambda captures this and reads makeScale only when it runs, so a test may change
    // makeScale after construction and before the editor is opened. Each graphics it builds is
    // counted, and lastMade points at the newest one.
    SetMakeGraphicsFunc([this] {
      auto* g = new RecordingGraphics(*this, 650, 250, makeScale);
      ++graphicsMade;
      lastMade = g;
      return g;
    });
  }

  // The static_cast holds only while the UI comes from the make function above, which builds
  // nothing but RecordingGraphics.
  RecordingGraphics* UI() { return static_cast<RecordingGraphics*>(GetUI()); }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    events.push_back("begin " + std::to_string(paramIdx));
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override
  {
    events.push_back("end " + std::to_string(paramIdx));
  }
  // It records the call and then forwards to the base, so the delegate's own handling of the value
  // still runs.
  void SendParameterValueFromUI(int paramIdx, double normalized) override
  {
    events.push_back("value " + std::to_string(paramIdx));
    values.push_back(normalized);
    IGEditorDelegate::SendParameterValueFromUI(paramIdx, normalized);
  }
  // The base is never called. The request is only recorded, and the result is whatever
  // acceptResize holds.
  bool EditorResizeFromUI(int w, int h, bool needsPlatformResize) override
  {
    resizes.push_back({w, h, needsPlatformResize});
    return acceptResize;
  }
  void OnUIOpen() override
  {
    ++uiOpened;
    IGEditorDelegate::OnUIOpen();
  }
  // Unlike OnUIOpen, this does not call the base.
  void OnUIClose() override { ++uiClosed; }
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source) override
  {
    uiChanges.push_back({paramIdx, source});
  }

  struct Resize
  {
    int w, h;
    bool needsPlatformResize;
  };
  struct UIChange
  {
    int idx;
    iplug::EParamSource source;
  };

  std::vector<std::string> events;
  std::vector<double> values;
  std::vector<Resize> resizes;
  std::vector<UIChange> uiChanges;
  // Tests set this to false to make EditorResizeFromUI refuse a resize.
  bool acceptResize = true;
  float makeScale = 1.f;
  int graphicsMade = 0;
  int uiOpened = 0;
  int uiClosed = 0;
  // This is not owned; it points into whatever graphics the delegate holds.
  RecordingGraphics* lastMade = nullptr;
};

/** A control that records its hooks, draws a filled rect and remembers its clips. */
class TestControl : public IControl
{
public:
  using IControl::IControl;

  // The clip is captured at draw time, so drawClips shows which region each redraw was limited to.
  void Draw(IGraphics& g) override
  {
    ++draws;
    drawClips.push_back(g.GetClipRECT());
    g.FillRect(COLOR_BLACK, mRECT, &mBlend);
  }
  void OnInit() override { hooks.push_back("init"); }
  void OnResize() override { hooks.push_back("resize"); }
  void OnRescale() override { hooks.push_back("rescale"); }
  void OnAttached() override { hooks.push_back("attached"); }
  // Down, double-click, over and out forward to IControl after logging, while up, drag and wheel
  // only log.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    hooks.push_back("down");
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(float, float, const IMouseMod&) override { hooks.push_back("up"); }
  void OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) override
  {
    // The deltas are truncated to int, so a drag of dX 2.7 and dY −1.2 logs "drag 2 -1".
    hooks.push_back("drag " + std::to_string(static_cast<int>(dX)) + " " + std::to_string(static_cast<int>(dY)));
  }
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override
  {
    hooks.push_back("dblclick");
    IControl::OnMouseDblClick(x, y, mod);
  }
  void OnMouseWheel(float, float, const IMouseMod&, float d) override
  {
    hooks.push_back("wheel " + std::to_string(static_cast<int>(d)));
  }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override
  {
    hooks.push_back("over");
    IControl::OnMouseOver(x, y, mod);
  }
  void OnMouseOut() override
  {
    hooks.push_back("out");
    IControl::OnMouseOut();
  }
  // The result tells the caller whether the key was handled. It defaults to false.
  bool OnKeyDown(float, float, const IKeyPress& key) override
  {
    hooks.push_back(std::string("key ") + key.utf8);
    return handlesKeys;
  }
  void OnDrop(const char* str) override { hooks.push_back(std::string("drop ") + str); }
  bool IsDropTarget() const override { return dropTarget; }
  // Items are added in the order of contextItems, so a selection index refers to that order.
  void CreateContextMenu(IPopupMenu& menu) override
  {
    for (const std::string& item : contextItems)
      menu.AddItem(item.c_str());
  }
  void OnContextSelection(int item) override { hooks.push_back("context " + std::to_string(item)); }
  void OnTextEntryCompletion(const char* str, int valIdx) override
  {
    hooks.push_back(std::string("completion ") + str + " " + std::to_string(valIdx));
  }
  void OnMsgFromDelegate(int msgTag, int dataSize, const void*) override
  {
    hooks.push_back("msg " + std::to_string(msgTag) + " " + std::to_string(dataSize));
  }

  // This needs an exact match, so "drag" matches no "drag 2 -1" entry. RecordingGraphics::Count
  // matches by prefix instead.
  int CountHook(const std::string& name) const
  {
    int n = 0;
    for (const std::string& h : hooks)
      n += h == name ? 1 : 0;
    return n;
  }

  std::vector<std::string> hooks;
  std::vector<IRECT> drawClips;
  std::vector<std::string> contextItems;
  int draws = 0;
  bool handlesKeys = false;
  bool dropTarget = false;
};

class TestKnob : public IKnobControlBase
{
public:
  using IKnobControlBase::IKnobControlBase;
  void Draw(IGraphics&) override { ++draws; }
  int draws = 0;
};

class TestSwitch : public ISwitchControlBase
{
public:
  using ISwitchControlBase::ISwitchControlBase;
  void Draw(IGraphics&) override {}
};

class TestButton : public IButtonControlBase
{
public:
  using IButtonControlBase::IButtonControlBase;
  void Draw(IGraphics&) override {}
};

/** A monotonic clock the tests step by hand. */
struct ManualClock
{
  // The value is static and the destructor does not reset it, so a value set in one test carries
  // into the next.
  static inline double now = 1000.0;
  static double Now() { return now; }
  ManualClock() { SetMonotonicClock(&Now); }
  ~ManualClock() { SetMonotonicClock(nullptr); }
};

// The fields go in the order x, y, dX, dY, mod, and both deltas default to zero.
inline IMouseInfo Point(float x, float y, IMouseMod mod = IMouseMod(true), float dX = 0.f, float dY = 0.f)
{
  return IMouseInfo{x, y, dX, dY, mod};
}

/** A delegate with its editor open: a recording context of 650 × 250 at scale 1. */
struct OpenEditor
{
  TestDelegate dlg;
  RecordingGraphics* g = nullptr;

  // The window is opened with no parent before the UI is fetched, so g is not set until the open
  // has run.
  OpenEditor()
  {
    dlg.OpenWindow(nullptr);
    g = dlg.UI();
  }

  // It returns the control, cast to its own type, so tests can keep using its fields.
  template <class T>
  T* Attach(T* control, int tag = -1)
  {
    return static_cast<T*>(g->AttachControl(control, tag));
  }
};

} // namespace kestrel::test
