#pragma once
// IControl: the base of every element of the editor. A control has a drawing rect and a
// hit-test rect, one or more normalised values (0..1) each of which may be bound to a
// plug-in parameter, a dirty flag that the graphics context polls once per frame, mouse
// and key handlers, an optional action function called when the user changes it, and an
// optional animation.
//
// User changes leave the editor through SetDirty(true): the delegate sends the value to
// the plug-in and the host, and the context brings peer controls of the same parameter
// into step. Parameter changes arrive through SetValueFromDelegate, which a control that
// the user is dragging ignores.
//
// Everything here runs on the user-interface thread.

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "IGraphicsConstants.h"
#include "IGraphicsStructs.h"
#include "IPlugMidi.h"
#include "IPlugParameter.h"

namespace iplug::igraphics
{

class IControl;
class IGraphics;
class IGEditorDelegate;
class IPopupMenu;

using IActionFunction = std::function<void(IControl*)>;
using IAnimationFunction = std::function<void(IControl*)>;
using IGestureFunc = std::function<void(IControl*, const IGestureInfo&)>;

/** Milliseconds of a monotonic clock, as used by control animations. */
double MonotonicMs();

/** Replaces the clock behind MonotonicMs (null restores the system's steady clock). For
 *  tests that step animations by hand. */
using MonotonicClockFunc = double (*)();
void SetMonotonicClock(MonotonicClockFunc clock);

/** Runs a control's animation: ends it once its duration has passed. */
void DefaultAnimationFunc(IControl* pControl);
/** Starts the 100 ms press animation of a momentary button. */
void DefaultClickActionFunc(IControl* pControl);
/** Action that does nothing; useful as an explicit "no action". */
void EmptyClickActionFunc(IControl* pControl);

class IControl
{
public:
  /** One value, bound to paramIdx (kNoParameter for none). */
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter,
                    IActionFunction actionFunc = nullptr);
  /** One value per listed parameter index. */
  IControl(const IRECT& bounds, std::initializer_list<int> params,
           IActionFunction actionFunc = nullptr);
  /** One unbound value. */
  IControl(const IRECT& bounds, IActionFunction actionFunc);

  virtual ~IControl() = default;

  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // ---------------------------------------------------------------------------------
  // Events

  /** Right button: opens a value prompt for the value under the pointer (when enabled). */
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  /** Restores the default of the value under the pointer. */
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  /** True when the key was handled. */
  virtual bool OnKeyDown(float x, float y, const IKeyPress& key);
  virtual bool OnKeyUp(float x, float y, const IKeyPress& key);
  /** Repaints when the pointer enters. */
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  /** Repaints when the pointer leaves. */
  virtual void OnMouseOut();
  virtual void OnTouchCancelled(float x, float y, const IMouseMod& mod);
  virtual void OnDrop(const char* str);
  /** Passes the first path to OnDrop. */
  virtual void OnDropMultiple(const std::vector<const char*>& paths);
  virtual bool IsDropTarget() const { return false; }

  // ---------------------------------------------------------------------------------
  // Lifecycle hooks (AttachControl calls OnInit, OnResize, OnRescale, OnAttached)

  /** The draw scale or screen scale changed (also once on attaching). */
  virtual void OnRescale() {}
  virtual void OnResize() {}
  virtual void OnInit() {}
  virtual void OnAttached() {}

  /** A message from the plug-in addressed to this control's tag. */
  virtual void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData);
  virtual void OnMidi(const IMidiMsg& msg);
  /** Runs the function attached for the gesture's type, if any. */
  virtual void OnGesture(const IGestureInfo& info);

  // ---------------------------------------------------------------------------------
  // Prompts and menus

  virtual void CreateContextMenu(IPopupMenu& contextMenu);
  /** The user chose an entry of a value menu: its parameter value becomes the value. */
  virtual void OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx);
  virtual void OnDeleteFromPopupMenu(IPopupMenu* pMenu, int itemIdx);
  /** Typed text for a value that is bound to no parameter. */
  virtual void OnTextEntryCompletion(const char* str, int valIdx);
  virtual void OnContextSelection(int itemSelected);

  // ---------------------------------------------------------------------------------
  // Drawing

  virtual void Draw(IGraphics& g) = 0;
  /** A host automation highlight: a small dot near the top-right corner. */
  virtual void DrawPTHighlight(IGraphics& g);

  // ---------------------------------------------------------------------------------
  // Values and parameters

  /** Binds the value to a parameter and repaints. */
  virtual void SetParamIdx(int paramIdx, int valIdx = 0);
  /** The value under the point: 0 for a one-value control, kNoValIdx otherwise. */
  virtual int GetValIdxForPos(float x, float y) const;
  /** A parameter changed: ignored while the control is captured by a pointer, and without
   *  a repaint when the value is unchanged. */
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  /** A value the user entered: set and sent when it differs. */
  virtual void SetValueFromUserInput(double value, int valIdx = 0);
  /** The parameter defaults of one value (or of all for kNoValIdx), then SetDirty(true). */
  virtual void SetValueToDefault(int valIdx = kNoValIdx);
  /** Stores the value without side effects. */
  virtual void SetValue(double value, int valIdx = 0);
  virtual void SetText(const IText& text) { mText = text; }
  /** Moves both rects so that their top-left corner is at (x, y). */
  virtual void SetPosition(float x, float y);
  /** Resizes both rects, keeping their top-left corner. */
  virtual void SetSize(float w, float h);
  virtual void Hide(bool hide);
  /** A disabled control draws at a quarter of its opacity. */
  virtual void SetDisabled(bool disable);
  virtual void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  /** Half-open containment in the target rect. */
  virtual bool IsHit(float x, float y) const;
  /**
   * Marks the control for repainting after clamping its values to 0..1. With
   * triggerAction the value valIdx (every value for kNoValIdx) goes to its parameter
   * through the delegate, peers are updated and the action function runs.
   */
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  virtual void SetClean() { mDirty = false; }
  /** Dirty, or animating. */
  virtual bool IsDirty();
  virtual void OnGUIIdle() {}
  virtual bool GetWantsGestures() const { return !mGestureFuncs.empty(); }
  /** Sets the value from a pointer position within bounds (sliders). */
  virtual void SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds,
                           int valIdx = kNoValIdx, double minClip = 0., double maxClip = 1.);
  /** Ends an animation: clears the animation function, repaints, then the end action. */
  virtual void OnEndAnimation();

  int NVals() const { return static_cast<int>(mVals.size()); }
  double GetValue(int valIdx = 0) const;
  int GetParamIdx(int valIdx = 0) const;
  /** The first value index bound to paramIdx, or kNoValIdx. */
  int LinkedToParam(int paramIdx) const;
  /** The delegate's parameter for the value, or null when unbound or not attached. */
  const IParam* GetParam(int valIdx = 0) const;

  // ---------------------------------------------------------------------------------
  // Prompts

  /** Opens a value prompt for a bound value, over the control (a menu of its display
   *  texts) or over a 40 × 16 rect at its centre (a text field). */
  void PromptUserInput(int valIdx = 0);
  void PromptUserInput(const IRECT& bounds, int valIdx = 0);
  void DisablePrompt(bool disable) { mPromptIsDisabled = disable; }
  bool GetPromptDisabled() const { return mPromptIsDisabled; }
  void SetPromptShowsParamLabel(bool show) { mPromptShowsParamLabel = show; }
  bool GetPromptShowsParamLabel() const { return mPromptShowsParamLabel; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  int GetTextEntryLength() const { return mTextEntryLength; }

  // ---------------------------------------------------------------------------------
  // Animation and actions

  void SetActionFunction(IActionFunction func) { mActionFunc = std::move(func); }
  void SetAnimationEndActionFunction(IActionFunction func) { mAnimationEndActionFunc = std::move(func); }
  void SetAnimation(IAnimationFunction func) { mAnimationFunc = std::move(func); }
  void SetAnimation(IAnimationFunction func, double durationMs)
  {
    mAnimationFunc = std::move(func);
    StartAnimation(durationMs);
  }
  const IActionFunction& GetActionFunction() const { return mActionFunc; }
  const IAnimationFunction& GetAnimationFunction() const { return mAnimationFunc; }
  void StartAnimation(double durationMs);
  /** (now − start) ÷ duration while an animation function is set, else 0. */
  double GetAnimationProgress() const;
  double GetAnimationDuration() const { return mAnimationDuration; }
  /** Runs the animation function, if any (once per frame). */
  void Animate();

  IControl* AttachGestureRecognizer(EGestureType type, IGestureFunc func);

  // ---------------------------------------------------------------------------------
  // Geometry, state and identity

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  /** Sets both rects, forgets hover and calls OnResize. */
  void SetTargetAndDrawRECTs(const IRECT& bounds);

  const char* GetGroup() const { return mGroup.c_str(); }
  void SetGroup(const char* group) { mGroup = group ? group : ""; }
  const IText& GetText() const { return mText; }
  const IBlend& GetBlend() const { return mBlend; }
  void SetBlend(const IBlend& blend) { mBlend = blend; }

  bool IsHidden() const { return mHide; }
  bool IsDisabled() const { return mDisabled; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetMouseDblAsSingleClick(bool single) { mDblAsSingleClick = single; }
  bool GetMouseOverWhenDisabled() const { return mMouseOverWhenDisabled; }
  void SetMouseOverWhenDisabled(bool allow) { mMouseOverWhenDisabled = allow; }
  bool GetMouseEventsWhenDisabled() const { return mMouseEventsWhenDisabled; }
  void SetMouseEventsWhenDisabled(bool allow) { mMouseEventsWhenDisabled = allow; }
  bool GetWantsMidi() const { return mWantsMidi; }
  void SetWantsMidi(bool wants) { mWantsMidi = wants; }
  bool GetWantsMultiTouch() const { return mWantsMultiTouch; }
  void SetWantsMultiTouch(bool wants) { mWantsMultiTouch = wants; }
  const char* GetTooltip() const { return mTooltip.c_str(); }
  void SetTooltip(const char* tooltip) { mTooltip = tooltip ? tooltip : ""; }

  /** Host automation highlight: colour 0 red, 1 blue, 2 green, 3 yellow (others keep it). */
  void SetPTParameterHighlight(bool highlighted, int colorIdx);
  bool GetPTParameterHighlight() const { return mPTisHighlighted; }

  IControl* GetParent() const { return mParent; }
  void SetParent(IControl* pParent) { mParent = pParent; }

  /** Null until attached. */
  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  IGraphics* GetUI() const { return mGraphics; }
  /** Called by IGraphics::AttachControl. */
  void SetDelegateAndGraphics(IGEditorDelegate* pDelegate, IGraphics* pGraphics)
  {
    mDelegate = pDelegate;
    mGraphics = pGraphics;
  }

protected:
  /** True for the fine-adjustment modifiers (Shift or Control). */
  static bool IsFineControl(const IMouseMod& mod) { return mod.S || mod.C; }

  IRECT mRECT;
  IRECT mTargetRECT;
  std::string mGroup;
  IText mText;
  IBlend mBlend;
  int mTextEntryLength = kDefaultTextEntryLength;
  bool mDirty = true;
  bool mHide = false;
  bool mDisabled = false;
  bool mPromptIsDisabled = true;
  bool mDblAsSingleClick = false;
  bool mMouseOverWhenDisabled = false;
  bool mMouseEventsWhenDisabled = false;
  bool mIgnoreMouse = false;
  bool mWantsMidi = false;
  bool mWantsMultiTouch = false;
  bool mPromptShowsParamLabel = false;
  bool mMouseIsOver = false;
  std::string mTooltip;
  IColor mPTHighlightColor = COLOR_RED;
  bool mPTisHighlighted = false;
  IControl* mParent = nullptr;

  IActionFunction mActionFunc;
  IActionFunction mAnimationEndActionFunc;
  IAnimationFunction mAnimationFunc;
  double mAnimationStartTime = 0.0;
  double mAnimationDuration = 0.0;

private:
  /** Sends value valIdx to its parameter and updates the peers of that parameter. */
  void SendValueToDelegate(int valIdx);
  bool ValidValIdx(int valIdx) const { return valIdx >= 0 && valIdx < NVals(); }

  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;
  std::vector<ParamTuple> mVals;
  std::map<EGestureType, IGestureFunc> mGestureFuncs;
};

} // namespace iplug::igraphics
