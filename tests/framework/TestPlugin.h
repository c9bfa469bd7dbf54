/*
 * A test plug-in built directly on IPlugAPIBase, with the compressor's parameter layout and
 * configuration, that logs the framework hooks it overrides into public vectors and counters for
 * tests to inspect. KestrelConfig builds the configuration the constructor hands to the base. The
 * constructor then initialises the ten parameters, builds the default preset and empties the logs.
 * Most overrides only append to a log. SendParameterValueFromDelegate and OnUIOpen also forward to
 * the base, and SendParameterValueFromDelegate first runs the optional duringDelegateValue
 * callback, so a test can queue more work while the base is draining. The accessor methods expose
 * the base's protected queues between processor and editor.
 */
#pragma once
// A plug-in object with the compressor's ten parameters and configuration, built on the
// API base alone, that records the hooks the framework calls.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "IPlugAPIBase.h"
#include "IPlugConfig.h"

namespace kestrel::test
{

// Parameter indices, in the order the constructor initialises them. kNumParams doubles as the
// parameter count given to the configuration and as the first out-of-range index that tests feed
// to the framework.
enum EKestrelParam
{
  kThreshold = 0,
  kRatio,
  kGain,
  kSoftknee,
  kDetInput,
  kAutoMakeup,
  kDetLevel,
  kDetSource,
  kOversampling,
  kMeter,
  kNumParams
};

// hasUI ends up in plugHasUI. With false, the idle tick in the API-base tests runs OnIdle but
// leaves the editor queues undrained.
inline iplug::Config KestrelConfig(bool hasUI = true)
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 30;
  c.channelIOStr = "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2";
  c.pluginName = "Kestrel";
  c.productName = "Kestrel";
  c.mfrName = "Fenmoor Audio";
  c.vendorVersion = (4 << 16) | (1 << 8) | 2;
  c.uniqueID = 892417842;
  c.mfrID = iplug::MakeFourCC("Fnmr");
  c.plugHasUI = hasUI;
  c.plugWidth = 650;
  c.plugHeight = 250;
  c.plugMinWidth = 1950; // given in the wrong order on purpose: stored ascending
  // Once the pair is sorted, the width runs from 216 to 1950. PluginLimitsComeFromTheConfiguration
  // expects a width of 100 to be raised to 216 and a height of 1000 to be lowered to the 750
  // maximum.
  c.plugMaxWidth = 216;
  c.plugMinHeight = 83;
  c.plugMaxHeight = 750;
  c.bundleID = "com.fenmoor.clap.kestrel";
  c.appGroupID = "group.com.fenmoor.kestrel";
  return c;
}

class TestPlugin : public iplug::IPlugAPIBase
{
public:
  // One hook call: the index and the source the framework reported. The defaulted == lets tests
  // compare whole logged vectors at once.
  struct Change
  {
    int idx;
    iplug::EParamSource source;
    bool operator==(const Change&) const = default;
  };

  // The parameters are initialised only after the base constructor has sized the list to
  // kNumParams. ClearLog runs last, so nothing the hooks recorded during construction or
  // MakeDefaultPreset remains in the logs.
  explicit TestPlugin(bool hasUI = true)
  : IPlugAPIBase(KestrelConfig(hasUI), iplug::kAPICLAP)
  {
    using iplug::IParam;
    GetParam(kThreshold)->InitDouble("Threshold", 0., -60., 0., 0.1, "dB");
    // Ratio runs from -20 to -1 and defaults to -1, its maximum, so its normalised default is 1.0.
    GetParam(kRatio)->InitDouble("Ratio", -1., -20., -1., 0.1, ":1");
    GetParam(kRatio)->SetDisplayPrecision(1);
    GetParam(kGain)->InitDouble("Gain", 0., -20., 20., 0.1, "dB");
    InitSwitch(kSoftknee, "Softknee", "Off", "On");
    InitSwitch(kDetInput, "Det. Input", "Normal", "Sidechain");
    InitSwitch(kAutoMakeup, "Auto Makeup", "Off", "On");
    InitSwitch(kDetLevel, "Det. Level", "Peak", "RMS");
    InitSwitch(kDetSource, "Det. Source", "Feedforward", "Feedback");
    // Oversampling is the only parameter created with a flag; it is marked as not automatable.
    InitSwitch(kOversampling, "Oversampling", "Off", "On", IParam::kFlagCannotAutomate);
    InitSwitch(kMeter, "Meter", "Output", "Gain Red.");
    MakeDefaultPreset();
    ClearLog();
  }

  // Empties every log vector and resets idleCount. uiOpened, uiClosed, lastMessageTag,
  // editorResizeResult and duringDelegateValue are left as they are.
  void ClearLog()
  {
    changes.clear();
    uiChanges.clear();
    fromDelegate.clear();
    informed.clear();
    midiToEditor.clear();
    sysexToEditor.clear();
    gestures.clear();
    idleCount = 0;
  }

  // Hooks ---------------------------------------------------------------------------
  void OnParamChange(int idx, iplug::EParamSource source, int) override { changes.push_back({idx, source}); }
  void OnParamChangeUI(int idx, iplug::EParamSource source) override { uiChanges.push_back({idx, source}); }
  // The call is logged first, then the test's callback runs, then the base delivers the value.
  // Anything the callback queues therefore arrives while the idle tick is still draining its
  // queue.
  void SendParameterValueFromDelegate(int idx, double value, bool normalized) override
  {
    fromDelegate.push_back({idx, value, normalized});
    if (duringDelegateValue)
      duringDelegateValue();
    IPlugAPIBase::SendParameterValueFromDelegate(idx, value, normalized);
  }
  void SendMidiMsgFromDelegate(const iplug::IMidiMsg& msg) override { midiToEditor.push_back(msg); }
  void SendSysexMsgFromDelegate(const iplug::ISysEx& msg) override
  {
    sysexToEditor.emplace_back(msg.mData, msg.mData + msg.mSize);
  }
  void BeginInformHostOfParamChange(int idx) override { gestures.push_back(idx); }
  void InformHostOfParamChange(int idx, double normalized) override { informed.push_back({idx, normalized, false}); }
  // An end is logged as -1 - idx so it never collides with a begin. For example, index 0 logs 0 to
  // begin and -1 to end.
  void EndInformHostOfParamChange(int idx) override { gestures.push_back(-1 - idx); }
  // Returns whatever the test set. EditorResizeFromUI passes this result through only when its
  // last argument is true.
  bool EditorResize(int, int) override { return editorResizeResult; }
  // Keeps only the tag and reports every message as handled.
  bool OnMessage(int msgTag, int, int, const void*) override
  {
    lastMessageTag = msgTag;
    return true;
  }
  void OnIdle() override { ++idleCount; }
  // Counts the opening, then forwards to the base so its own handling still runs. OnUIClose only
  // counts.
  void OnUIOpen() override
  {
    ++uiOpened;
    IPlugAPIBase::OnUIOpen();
  }
  void OnUIClose() override { ++uiClosed; }

  // Access to the queues --------------------------------------------------------------
  iplug::IPlugQueue<iplug::ParamTuple>& ParamsToEditor() { return mParamChangeFromProcessor; }
  iplug::IPlugQueue<iplug::IMidiMsg>& MidiToEditor() { return mMidiMsgsFromProcessor; }
  iplug::IPlugQueue<iplug::IMidiMsg>& MidiFromEditor() { return mMidiMsgsFromEditor; }
  iplug::IPlugQueue<iplug::SysExData>& SysExToEditor() { return mSysExDataFromProcessor; }
  iplug::IPlugQueue<iplug::SysExData>& SysExFromEditor() { return mSysExDataFromEditor; }

  // One value call. The informed log reuses this struct with normalized always false, because
  // InformHostOfParamChange passes only the normalised value.
  struct ValueCall
  {
    int idx;
    double value;
    bool normalized;
  };

  std::vector<Change> changes;
  std::vector<Change> uiChanges;
  std::vector<ValueCall> fromDelegate;
  std::vector<ValueCall> informed;
  std::vector<iplug::IMidiMsg> midiToEditor;
  std::vector<std::vector<uint8_t>> sysexToEditor;
  std::vector<int> gestures; // begin: idx, end: -1 - idx
  // Atomic because DefaultTimerTicksAndStopsWithTheObject reads it while the default timer's own
  // thread increments it through OnIdle.
  std::atomic<int> idleCount{0};
  int uiOpened = 0;
  int uiClosed = 0;
  // When this is set, it runs inside every SendParameterValueFromDelegate, before the base
  // delivers the value.
  std::function<void()> duringDelegateValue;
  int lastMessageTag = -1;
  bool editorResizeResult = false;

private:
  // A two-state enum with default 0 and texts for 0 and 1. Any flags are passed on to InitEnum.
  void InitSwitch(int idx, const char* name, const char* off, const char* on, int flags = 0)
  {
    GetParam(idx)->InitEnum(name, 0, 2, "", flags);
    GetParam(idx)->SetDisplayText(0, off);
    GetParam(idx)->SetDisplayText(1, on);
  }
};

} // namespace kestrel::test
