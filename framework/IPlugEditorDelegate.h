#pragma once
// IEditorDelegate: the plug-in object's face towards any editor. It owns the parameter
// list, knows the editor's size and its limits, and defines the messages that travel
// between the plug-in and its editor. A drawing editor realises it in a subclass; the
// plug-in base derives from whichever class IPlugDelegateBase.h names.
//
// Everything here runs on the main (user-interface) thread unless a comment says otherwise.

#include <functional>
#include <memory>
#include <vector>

#include "IPlugByteChunk.h"
#include "IPlugConstants.h"
#include "IPlugMidi.h"
#include "IPlugParameter.h"
#include "IPlugTimer.h"

namespace iplug
{

struct IKeyPress; // defined by the editor layer

namespace igraphics
{
class IGraphics; // defined by the editor layer
}

class IEditorDelegate
{
public:
  static constexpr int kDefaultMinSize = 10;
  static constexpr int kDefaultMaxSize = 100000;

  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();

  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // ---------------------------------------------------------------------------------
  // Parameters

  int NParams() const { return static_cast<int>(mParams.size()); }
  /** The parameter at idx, or null for an index outside the list. */
  IParam* GetParam(int idx) { return ValidParamIdx(idx) ? mParams[static_cast<size_t>(idx)].get() : nullptr; }
  const IParam* GetParam(int idx) const { return ValidParamIdx(idx) ? mParams[static_cast<size_t>(idx)].get() : nullptr; }
  bool ValidParamIdx(int idx) const { return idx >= 0 && idx < NParams(); }

  // ---------------------------------------------------------------------------------
  // Editor window

  /** Opens the editor in parent; the base only calls OnUIOpen and returns null. */
  virtual void* OpenWindow(void* pParent);
  /** The base only calls OnUIClose. */
  virtual void CloseWindow();
  virtual void OnParentWindowResize(int width, int height) { (void)width; (void)height; }

  /** The editor has opened: by default every parameter's value is sent to it. */
  virtual void OnUIOpen();
  virtual void OnUIClose() {}

  // ---------------------------------------------------------------------------------
  // Hooks for the plug-in

  /** A parameter changed. Runs on the thread that made the change (audio thread for host
   *  events). The default calls OnParamChange(paramIdx). */
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  /** A parameter changed, seen from the editor's side (main thread). */
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown)
  {
    (void)paramIdx;
    (void)source;
  }
  /** Every parameter may have changed: OnParamChange and OnParamChangeUI for each, in order. */
  virtual void OnParamReset(EParamSource source);
  virtual void OnMidiMsgUI(const IMidiMsg& msg) { (void)msg; }
  virtual void OnSysexMsgUI(const ISysEx& msg) { (void)msg; }
  /** An arbitrary message from the editor; true when handled. */
  virtual bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData)
  {
    (void)msgTag;
    (void)ctrlTag;
    (void)dataSize;
    (void)pData;
    return false;
  }
  /** State or preset loaded: by default every parameter's value is sent to the editor. */
  virtual void OnRestoreState();
  virtual bool OnKeyDown(const IKeyPress& key) { (void)key; return false; }
  virtual bool OnKeyUp(const IKeyPress& key) { (void)key; return false; }

  // ---------------------------------------------------------------------------------
  // Plug-in to editor

  virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
  {
    (void)ctrlTag;
    (void)normalizedValue;
  }
  virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0,
                                          const void* pData = nullptr)
  {
    (void)ctrlTag;
    (void)msgTag;
    (void)dataSize;
    (void)pData;
  }
  virtual void SendArbitraryMsgFromDelegate(int msgTag, int dataSize = 0, const void* pData = nullptr)
  {
    (void)msgTag;
    (void)dataSize;
    (void)pData;
  }
  virtual void SendMidiMsgFromDelegate(const IMidiMsg& msg) { (void)msg; }
  virtual void SendSysexMsgFromDelegate(const ISysEx& msg) { (void)msg; }
  /** Brings the editor's controls for paramIdx up to date; the base has no controls and only
   *  calls OnParamChangeUI(paramIdx, kDelegate). */
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

  // ---------------------------------------------------------------------------------
  // Editor to plug-in

  /** Tell the host every parameter's value again. */
  virtual void DirtyParametersFromUI() {}
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  /** The editor set a parameter: the base stores it and calls OnParamChangeUI(kUI). */
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  /** The editor changed its own size; true when the new size stands. */
  virtual bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
  {
    (void)viewWidth;
    (void)viewHeight;
    (void)needsPlatformResize;
    return false;
  }
  virtual void SendMidiMsgFromUI(const IMidiMsg& msg) { (void)msg; }
  virtual void SendSysexMsgFromUI(const ISysEx& msg) { (void)msg; }
  virtual void SendArbitraryMsgFromUI(int msgTag, int ctrlTag = kNoTag, int dataSize = 0,
                                      const void* pData = nullptr)
  {
    (void)msgTag;
    (void)ctrlTag;
    (void)dataSize;
    (void)pData;
  }
  virtual void DeferMidiMsg(const IMidiMsg& msg) { (void)msg; }
  virtual void DeferSysexMsg(const ISysEx& msg) { (void)msg; }

  // ---------------------------------------------------------------------------------
  // Main-thread services for the editor's window (the plug-in format provides them)

  /** A repeating timer whose function runs on the main thread (the window's frame ticks);
   *  null when the plug-in cannot make one. */
  virtual std::unique_ptr<Timer> CreateEditorTimer(Timer::ITimerFunction func, int intervalMs)
  {
    (void)func;
    (void)intervalMs;
    return nullptr;
  }
  /** Calls onReadable on the main thread whenever fd is readable, until UnwatchEditorFd.
   *  False when the host cannot watch descriptors: the editor then polls from its timer. */
  virtual bool WatchEditorFd(int fd, std::function<void()> onReadable)
  {
    (void)fd;
    (void)onReadable;
    return false;
  }
  virtual void UnwatchEditorFd(int fd) { (void)fd; }

  // ---------------------------------------------------------------------------------
  // Editor size

  /** True when width and height lie within the limits; otherwise clamps them into the
   *  limits and returns false. */
  virtual bool ConstrainEditorResize(int& width, int& height) const;
  /** Appends editor data to chunk; the base has none and returns true. */
  virtual bool SerializeEditorState(IByteChunk& chunk) const { (void)chunk; return true; }
  /** Reads editor data written by SerializeEditorState; the base reads nothing. */
  virtual int UnserializeEditorState(const IByteChunk& chunk, int startPos)
  {
    (void)chunk;
    return startPos;
  }
  virtual void SetScreenScale(float scale) { (void)scale; }
  /** Makes the editor's graphics context; null when there is none. */
  virtual igraphics::IGraphics* CreateGraphics() { return nullptr; }
  /** Attaches the editor's controls to a new context. */
  virtual void LayoutUI(igraphics::IGraphics* pGraphics) { (void)pGraphics; }

  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }
  void SetEditorSize(int width, int height)
  {
    mEditorWidth = width;
    mEditorHeight = height;
  }
  /** Each pair is stored in ascending order, whatever order it is given in. */
  void SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi);

private:
  std::vector<std::unique_ptr<IParam>> mParams;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  int mMinWidth = kDefaultMinSize;
  int mMaxWidth = kDefaultMaxSize;
  int mMinHeight = kDefaultMinSize;
  int mMaxHeight = kDefaultMaxSize;
};

} // namespace iplug
