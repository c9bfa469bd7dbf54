#pragma once
// IGEditorDelegate: the editor delegate realised with a graphics context. It makes the
// context through the plug-in's graphics-creation function, lets the plug-in's layout
// function fill it, opens and closes it in the host's window, passes parameter values and
// messages to the controls, and remembers the editor's size and draw scale between
// openings.
//
// Everything here runs on the main (user-interface) thread.

#include <functional>
#include <memory>

#include "IGraphics.h"
#include "IPlugEditorDelegate.h"

namespace iplug::igraphics
{

class IGEditorDelegate : public IEditorDelegate
{
public:
  /** Makes the platform's graphics context (owned by the delegate from then on). */
  using MakeGraphicsFunc = std::function<IGraphics*()>;
  /** Attaches the editor's controls to a new context. */
  using LayoutFunc = std::function<void(IGraphics*)>;

  /** Size of the editor size record: width, height (int32) and draw scale (float). */
  static constexpr int kEditorSizeRecordBytes = 12;

  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // ---------------------------------------------------------------------------------
  // Editor window

  /** Discards an open context, makes a new one (at the remembered size and scale, if
   *  any) and opens it in pParent. Returns the view, or null when there is no context. */
  void* OpenWindow(void* pParent) override;
  /** Calls OnUIClose, remembers the context's size and scale, closes and destroys it. */
  void CloseWindow() override;
  /**
   * The view lost its window without being closed (the host's window was destroyed, or
   * the window system's connection broke) and has let go of the window system already.
   * The context is not destroyed here, inside the view's own call: ReleaseLostWindow does
   * that later. Plug-in formats extend this to forget the host's window.
   */
  virtual void OnEditorWindowLost();
  /** Closes the editor (CloseWindow) if its window was lost; true when it did. Called
   *  from the main-thread idle tick. */
  bool ReleaseLostWindow();
  bool EditorWindowLost() const { return mWindowLost; }
  /** Fills a host window of width × height pixels: by scaling the editor when a draw
   *  scale reproduces that size exactly, else by resizing it at scale 1. */
  void OnParentWindowResize(int width, int height) override;
  /** Key events go to the control under the pointer; false while the editor is closed. */
  bool OnKeyDown(const IKeyPress& key) override;
  bool OnKeyUp(const IKeyPress& key) override;

  // ---------------------------------------------------------------------------------
  // Plug-in to editor (dropped while the editor is closed)

  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0,
                                  const void* pData = nullptr) override;
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override;
  /** Brings every control bound to paramIdx to the value (converted from a plain value
   *  unless normalized), unless the user holds one of them, then OnParamChangeUI(paramIdx,
   *  kDelegate). */
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  // ---------------------------------------------------------------------------------
  // Editor size

  bool SerializeEditorState(IByteChunk& chunk) const override;
  int UnserializeEditorState(const IByteChunk& chunk, int startPos) override;
  /** Applies the screen scale to the open context and remembers it for every later one. */
  void SetScreenScale(float scale) override;
  IGraphics* CreateGraphics() override;
  void LayoutUI(IGraphics* pGraphics) override;

  /** Appends the editor size record; true when all three values were appended. */
  bool SerializeEditorSize(IByteChunk& data) const;
  /**
   * Reads an editor size record at startPos (values past the end read as 0). Returns the
   * position after it, or -1 when it is incomplete. A closed editor remembers the values
   * for its next opening; an open one is resized when all three are non-zero.
   */
  int UnserializeEditorSize(const IByteChunk& data, int startPos);

  /** The open graphics context, or null. */
  IGraphics* GetUI() const { return mGraphics.get(); }

  void SetMakeGraphicsFunc(MakeGraphicsFunc func) { mMakeGraphicsFunc = std::move(func); }
  void SetLayoutFunc(LayoutFunc func) { mLayoutFunc = std::move(func); }

  int GetLastWidth() const { return mLastWidth; }
  int GetLastHeight() const { return mLastHeight; }
  float GetLastScale() const { return mLastScale; }

private:
  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;
  std::unique_ptr<IGraphics> mGraphics;
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
  float mScreenScale = 0.f; // the host's screen scale, 0 until it gives one
  bool mClosing = false;
  bool mWindowLost = false; // the open context's window went away: close at the next tick
};

} // namespace iplug::igraphics
