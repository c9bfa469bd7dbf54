#pragma once
// IGraphics: the editor's drawing context and control container, one per open editor
// window. It owns the controls, decides once per frame which of them need repainting and
// draws them in order with clipping, routes pointer, wheel, key and drop events to the
// control under the pointer or to the one holding it, keeps the draw scale (chosen by the
// user) and the screen scale (of the display), resizes the editor and opens value prompts.
//
// IGraphics is abstract in two directions. A drawing backend implements the drawing
// primitives (paths, clipping, bitmaps, text) and a platform layer implements the window,
// cursor, menus and text fields; the concrete context derives from both in turn. Nothing
// here needs either, so the whole context can run headless.
//
// Everything here runs on the user-interface thread. The only shared state is the
// process-wide bitmap cache, guarded by its own mutex.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "IControl.h"
#include "IGraphicsConstants.h"
#include "IGraphicsStructs.h"
#include "IPopupMenu.h"

namespace iplug::igraphics
{

class IGEditorDelegate;

/**
 * Whole device pixels for a length in points at scale: the product rounded up, so a pixel
 * the editor covers only in part still belongs to it (at 1.25, 650 points are 813 pixels,
 * the last one holding the resize corner's edge). A product within 1/100 of a whole number
 * counts as that number, so float noise never adds a pixel (650 × 1.2f is 780). The one
 * rule for every size: the window, its drawing surface and the size the host is told.
 */
int ScaledPixels(int points, float scale);

class IGraphics
{
public:
  using IControlFunction = std::function<void(IControl*)>;
  using IKeyHandlerFunc = std::function<bool(const IKeyPress& key, bool isUp)>;
  using IDisplayTickFunc = std::function<void()>;
  using IAppearanceChangedFunc = std::function<void(EUIAppearance)>;
  using IMsgBoxCompletionHandlerFunc = std::function<void(EMsgBoxResult)>;
  using IFileDialogCompletionHandlerFunc = std::function<void(const char* fileName, const char* path)>;
  using IColorPickerHandlerFunc = std::function<void(const IColor&)>;

  IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  /** Removes all controls, then gives up this context's share of the bitmap cache. */
  virtual ~IGraphics();

  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---------------------------------------------------------------------------------
  // Controls

  /**
   * Attaches a control: registers its tag (a tag ≥ 0 already in use refuses the control:
   * null is returned and the caller keeps it), gives it the delegate and this context,
   * calls OnInit, OnResize and OnRescale, sets its group, takes ownership and calls
   * OnAttached.
   */
  IControl* AttachControl(IControl* pControl, int ctrlTag = kNoTag, const char* group = "");

  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const
  {
    return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
  }
  /** Index in the control list, or -1. */
  int GetControlIdx(const IControl* pControl) const;
  IControl* GetControlWithTag(int ctrlTag) const;
  /** The first control whose first value is bound to paramIdx (null for kNoParameter:
   *  unbound controls are never returned). */
  IControl* GetControlWithParamIdx(int paramIdx) const;
  IControl* GetBackgroundControl() const { return GetControl(0); }

  /** Releases the capture, forgets hover and any prompt owner, then destroys every
   *  control, last first. */
  void RemoveAllControls();

  /** Every control in drawing order. */
  void ForAllControlsFunc(const IControlFunction& func);
  /** The controls of the control list. */
  void ForStandardControlsFunc(const IControlFunction& func);
  /** The controls with a value bound to paramIdx. */
  void ForControlWithParam(int paramIdx, const IControlFunction& func);
  void ForControlWithParam(const std::vector<int>& params, const IControlFunction& func);
  void ForControlInGroup(const char* group, const IControlFunction& func);
  void HideControl(int paramIdx, bool hide);
  void DisableControl(int paramIdx, bool disable);

  void SetAllControlsDirty();
  void SetAllControlsClean();

  /** Brings every other control bound to the source's parameter for valIdx to its value. */
  void UpdatePeers(IControl* pSource, int valIdx);

  // ---------------------------------------------------------------------------------
  // Frame cycle (called by the platform's frame timer)

  /** Runs animations, then adds the padded rect of every dirty control to rects. */
  bool IsDirty(IRECTList& rects);
  /** Draws the dirty areas: their union when drawing strictly, else each optimised rect. */
  void Draw(IRECTList& rects);
  /** Draws every control inside area at backing scale s. */
  void Draw(const IRECT& area, float scale);
  /** Draws one control clipped to area, to its own padded rect and to its ancestors'. */
  void DrawControl(IControl* pControl, const IRECT& area, float scale);
  /** Resets the transform and the path and clips the backend to the region. */
  void PrepareRegion(const IRECT& region);
  void CompleteRegion(const IRECT& region) { (void)region; }
  /** Draw the union of the dirty rects instead of each rect (repaints everything now). */
  void SetStrictDrawing(bool strict);
  /** One tick of the frame timer: when something is dirty, marks every control clean and
   *  draws the dirty areas inside the backend's context. True when something was drawn. */
  bool DrawFrame();
  bool GetStrictDrawing() const { return mStrict; }

  /** Backend: a frame begins; the base records its start time. */
  virtual void BeginFrame();
  /** Backend: a frame is complete and can be shown. */
  virtual void EndFrame() {}
  /** Backend: the pixel size changed; recreate the drawing surface. */
  virtual void DrawResize() {}

  // ---------------------------------------------------------------------------------
  // Input (positions in editor units)

  void OnMouseDown(const std::vector<IMouseInfo>& points);
  void OnMouseUp(const std::vector<IMouseInfo>& points);
  void OnMouseDrag(const std::vector<IMouseInfo>& points);
  void OnTouchCancelled(const std::vector<IMouseInfo>& points);
  /** True when a control took the double-click. */
  bool OnMouseDblClick(float x, float y, const IMouseMod& mod);
  bool OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
  /** Hover at a point (no button held); true when a control is under it. */
  bool OnMouseOver(float x, float y, const IMouseMod& mod);
  /** The pointer left the view. */
  void OnMouseOut();
  /** (x, y) is the current pointer position; true when the key was handled. */
  bool OnKeyDown(float x, float y, const IKeyPress& key);
  bool OnKeyUp(float x, float y, const IKeyPress& key);
  void OnDrop(const char* str, float x, float y);
  void OnDropMultiple(const std::vector<const char*>& paths, float x, float y);
  void OnAppearanceChanged(EUIAppearance appearance);

  /** The control that receives an event at (x, y): the one captured by the touch, else
   *  the topmost hit one; with capture, it becomes captured by the touch. */
  IControl* GetMouseControl(float x, float y, bool capture, bool mouseOver = false,
                            ITouchID touchId = 0);
  /** Index of the topmost control hit at (x, y), or -1. For hover the background never
   *  counts and nothing counts while mouse-over tracking is off. */
  int GetMouseControlIdx(float x, float y, bool mouseOver = false);
  /** Forgets every capture (ending the host gestures they began) and shows a hidden
   *  cursor again. */
  void ReleaseMouseCapture();
  /** True while some pointer holds the control. */
  bool ControlIsCaptured(const IControl* pControl) const;
  bool ControlIsCaptured() const { return !mCapturedMap.empty(); }
  IControl* GetMouseOver() const { return mMouseOver; }
  /** The parameter of the control last clicked, kept for host automation queries. */
  int GetLastClickedParam() const { return mLastClickedParam; }
  int GetMouseOverIdx() const { return mMouseOverIdx; }
  void GetMouseDownPoint(float& x, float& y) const
  {
    x = mMouseDownX;
    y = mMouseDownY;
  }

  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  /** Enabling tooltips also turns mouse-over tracking on. */
  void EnableTooltips(bool enable);
  bool TooltipsEnabled() const { return mEnableTooltips; }
  void EnableMultiTouch(bool enable) { mEnableMultiTouch = enable; }
  bool MultiTouchEnabled() const { return mEnableMultiTouch; }

  void SetKeyHandlerFunc(IKeyHandlerFunc func) { mKeyHandlerFunc = std::move(func); }
  void SetDisplayTickFunc(IDisplayTickFunc func) { mDisplayTickFunc = std::move(func); }
  void SetAppearanceChangedFunc(IAppearanceChangedFunc func) { mAppearanceChangedFunc = std::move(func); }

  // ---------------------------------------------------------------------------------
  // Scaling and size

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int WindowWidth() const { return static_cast<int>(static_cast<float>(mWidth) * mDrawScale); }
  int WindowHeight() const { return static_cast<int>(static_cast<float>(mHeight) * mDrawScale); }
  IRECT GetBounds() const { return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  float GetBackingPixelScale() const { return mScreenScale * mDrawScale; }
  /** Window pixels (as the host counts them) per native point (1 on this platform). */
  virtual float GetPlatformWindowScale() const { return 1.f; }
  /** The window's size as the host counts it: the size in points at the platform's window
   *  scale, by ScaledPixels. */
  int PlatformWindowWidth() const { return ScaledPixels(WindowWidth(), GetPlatformWindowScale()); }
  int PlatformWindowHeight() const { return ScaledPixels(WindowHeight(), GetPlatformWindowScale()); }
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }

  /** The display's device pixels per point changed. */
  void SetScreenScale(float scale);
  /**
   * Resizes the editor to w × h editor units at draw scale scale (clamped to the scale
   * limits, the size constrained by the delegate). Does nothing when nothing changes.
   */
  void Resize(int w, int h, float scale, bool needsPlatformResize = true);
  void SetScaleConstraints(float lo, float hi);
  void SetLayoutOnResize(bool layoutOnResize) { mLayoutOnResize = layoutOnResize; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }
  void SetResizerMode(EUIResizerMode mode) { mGUISizeMode = mode; }
  EUIResizerMode GetResizerMode() const { return mGUISizeMode; }

  /** A drag-resize gesture: single-point drags become scale or size changes. */
  void SetResizingInProcess(bool resizing) { mResizingInProcess = resizing; }
  bool GetResizingInProcess() const { return mResizingInProcess; }
  /** Whether Shift was held during the latest drag-resize event. */
  void SetFreeScaling(bool freeScaling) { mFreeScaling = freeScaling; }
  bool GetFreeScaling() const { return mFreeScaling; }
  /** A scale for the next OnMouseUp to apply (0 = none). */
  void SetPendingSnapScale(float scale) { mPendingSnapScale = scale; }
  float GetPendingSnapScale() const { return mPendingSnapScale; }
  /** Ends a drag-resize: in scale mode every control rescales and repaints. */
  void EndDragResize();
  /** The size or scale for a drag-resize pointer at (x, y). */
  void OnDragResize(float x, float y);

  // ---------------------------------------------------------------------------------
  // Prompts (value entry and menus)

  /** A value prompt for the control's value valIdx: a menu of the parameter's display
   *  texts for enumerations (and integers with texts), else a text field. */
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx = 0);
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds,
                       int valIdx = kNoValIdx);
  /** Releases the capture and shows the menu for the control (a context menu reports the
   *  chosen index to OnContextSelection, a value menu to OnPopupMenuSelection). A gesture
   *  the control began at its mouse-down ends when the menu closes. */
  void DoCreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx,
                         bool isContext);
  /** Opens a text field whose result goes to the control's OnTextEntryCompletion (or to
   *  its parameter when valIdx is bound). */
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds,
                       const char* str = "", int valIdx = kNoValIdx);
  /** The platform's text field closed without a value (Escape, focus lost): nothing is
   *  applied and no control is in text entry any more. */
  void ClearInTextEntryControl();
  /** The platform's text field was committed. */
  void SetControlValueAfterTextEdit(const char* str);
  /** A menu closed: the chosen menu, or null when nothing was chosen. */
  void SetControlValueAfterPopupMenu(IPopupMenu* pMenu);
  void DeleteFromPopupMenu(IPopupMenu* pMenu, int itemIdx);
  IPopupMenu& GetPromptMenu() { return mPromptPopupMenu; }
  IControl* GetControlInTextEntry() const { return mInTextEntry; }
  IControl* GetControlInPopupMenu() const { return mInPopupMenu; }

  // ---------------------------------------------------------------------------------
  // Drawing (editor units; the current transform maps them to device pixels)

  /** Draws frame (1-based, clamped to 1..N) of the bitmap into bounds. */
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame = 1,
                  const IBlend* pBlend = nullptr);
  /** Draws frame 1 rotated by angle degrees (clockwise) about (destCentreX, destCentreY). */
  void DrawRotatedBitmap(const IBitmap& bitmap, float destCentreX, float destCentreY,
                         double angle, const IBlend* pBlend = nullptr);
  /** Nothing for a null or empty string. */
  void DrawText(const IText& text, const char* str, const IRECT& bounds,
                const IBlend* pBlend = nullptr);
  /** The width of str laid out in bounds; bounds becomes the measured rect. 0 and bounds
   *  unchanged for a null or empty string. */
  float MeasureText(const IText& text, const char* str, IRECT& bounds) const;

  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                const IBlend* pBlend = nullptr, float thickness = 1.f);
  void DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr,
                float thickness = 1.f);
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr);
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                     const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                     const IBlend* pBlend = nullptr);
  void DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                    float y3, const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                    float y3, const IBlend* pBlend = nullptr);
  void DrawCircle(const IColor& color, float cx, float cy, float r,
                  const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend = nullptr);
  /** Angles in degrees, clockwise from straight up. */
  void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
               const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
               const IBlend* pBlend = nullptr);

  /** Path building on top of the current transform. */
  void PathRect(const IRECT& bounds);
  void PathRoundRect(const IRECT& bounds, float cornerRadius);
  void PathTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
  void PathCircle(float cx, float cy, float r);

  /** The transform stack of the drawing state. */
  void PathTransformSave();
  void PathTransformRestore();
  void PathTransformReset();
  void PathTransformTranslate(float x, float y);
  void PathTransformScale(float x, float y);
  void PathTransformRotate(float angle);
  const IMatrix& GetTransform() const { return mTransform; }
  const IRECT& GetClipRECT() const { return mClipRECT; }

  // ---------------------------------------------------------------------------------
  // Drawing backend (implemented by the backend class)

  virtual const char* GetDrawingAPIStr() = 0;
  virtual void SetClipRegion(const IRECT& r) = 0;
  /** The current transform becomes m (editor units to device pixels follows it). */
  virtual void PathTransformSetMatrix(const IMatrix& m) = 0;
  virtual void PathClear() = 0;
  virtual void PathClose() = 0;
  /** Angles in degrees, clockwise from straight up. */
  virtual void PathArc(float cx, float cy, float r, float a1, float a2,
                       EWinding winding = EWinding::CW) = 0;
  virtual void PathMoveTo(float x, float y) = 0;
  virtual void PathLineTo(float x, float y) = 0;
  virtual void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) = 0;
  virtual void PathQuadraticBezierTo(float cx, float cy, float x2, float y2) = 0;
  virtual void PathStroke(const IPattern& pattern, float thickness,
                          const IStrokeOptions& options = IStrokeOptions(),
                          const IBlend* pBlend = nullptr) = 0;
  virtual void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(),
                        const IBlend* pBlend = nullptr) = 0;
  /** Draws the part of the bitmap starting at (srcX, srcY) (editor units) into dest. */
  virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                          const IBlend* pBlend) = 0;
  virtual void DoDrawText(const IText& text, const char* str, const IRECT& bounds,
                          const IBlend* pBlend) = 0;
  /** Lays str out in bounds; bounds becomes the measured rect; returns the width. A
   *  backend whose font engine keeps scratch state makes that state mutable and guards
   *  it (measuring happens on a const context). */
  virtual float DoMeasureText(const IText& text, const char* str, IRECT& bounds) const = 0;
  /** True for picture file extensions the backend decodes. */
  virtual bool BitmapExtSupported(const char* ext) = 0;
  /** Loads a picture file found at path for source scale scale; null on failure. */
  virtual APIBitmap* LoadAPIBitmap(const char* path, int scale, EResourceLocation location,
                                   const char* ext) = 0;
  /** A copy of a picture resampled to another source scale; null on failure. */
  virtual APIBitmap* RescaleAPIBitmap(const APIBitmap& source, int scale) = 0;
  /** Makes the font's data usable under fontID; true on success. The backend takes the
   *  platform font and may keep it for the process-wide font cache. */
  virtual bool LoadAPIFont(const char* fontID, PlatformFontPtr font) = 0;

  // ---------------------------------------------------------------------------------
  // Resources

  /**
   * The picture name for target scale targetScale (0: ceil(draw scale × screen scale)),
   * from the process-wide cache or found among the resources, preferring a file drawn
   * for that scale (the "@2x" suffix). An empty bitmap when nothing is found.
   */
  IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false,
                     int targetScale = 0);
  /** The same picture reloaded for the current draw scale × screen scale. */
  IBitmap GetScaledBitmap(const IBitmap& src);
  /** Hands the bitmap's picture to the process-wide cache under (cacheName, its scale). */
  void RetainBitmap(const IBitmap& bitmap, const char* cacheName);
  /** Removes the bitmap's picture from the cache and destroys it. */
  void ReleaseBitmap(const IBitmap& bitmap);
  /** Finds the platform font and hands it (with ownership) to the backend, which caches
   *  it; false when either fails. */
  bool LoadFont(const char* fontID, const char* fileNameOrResID);

  /** Number of live contexts sharing the bitmap cache, and of cached pictures. */
  static int BitmapCacheUseCount();
  static int BitmapCacheSize();

  const char* GetSharedResourcesSubPath() const { return mSharedResourcesSubPath.c_str(); }
  void SetSharedResourcesSubPath(const char* path) { mSharedResourcesSubPath = path ? path : ""; }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  const char* GetAppGroupID() const { return mAppGroupID.c_str(); }
  void SetBundleID(const char* id) { mBundleID = id ? id : ""; }
  void SetAppGroupID(const char* id) { mAppGroupID = id ? id : ""; }

  // ---------------------------------------------------------------------------------
  // Platform (implemented by the platform class)

  /** Creates the view inside parent, sets the screen scale, lays out the editor through
   *  the delegate and calls its OnUIOpen; returns the view, or null. */
  virtual void* OpenWindow(void* pParent) = 0;
  /** Removes the view, stops its timer and removes every control. */
  virtual void CloseWindow() = 0;
  virtual void* GetWindow() = 0;
  virtual bool WindowIsOpen() = 0;
  /** Makes the view match the current window size (width × draw scale, …). */
  virtual void PlatformResize(bool parentHasResized) = 0;
  /** The pointer's position in editor units. */
  virtual void GetMouseLocation(float& x, float& y) const = 0;
  /** Hides or shows the cursor; with lock the pointer stays where it was hidden. The
   *  platform records the state in the cursor-hidden and cursor-locked flags. */
  virtual void HideMouseCursor(bool hide = true, bool lock = true) = 0;
  virtual void MoveMouseCursor(float x, float y) = 0;
  /** Stores and returns the previous kind; the platform shows the cursor. */
  virtual ECursor SetMouseCursor(ECursor cursorType = ECursor::Arrow);
  ECursor GetMouseCursor() const { return mCursorType; }
  bool IsCursorHidden() const { return mCursorHidden; }
  bool IsCursorLocked() const { return mCursorLock; }
  /** Closes an open platform text field without applying it. */
  virtual void ForceEndUserEdit() = 0;
  virtual void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds,
                                       int length, const char* str) = 0;
  /** Shows the menu; returns the chosen menu (null for none) when it ran synchronously,
   *  or sets isAsync and reports later through SetControlValueAfterPopupMenu. */
  virtual IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds,
                                              bool& isAsync) = 0;
  virtual const char* GetPlatformAPIStr() = 0;
  virtual void UpdateTooltips() {}
  virtual void ActivateGLContext() {}
  virtual void DeactivateGLContext() {}
  virtual bool GetTextFromClipboard(std::string& str);
  virtual bool SetTextInClipboard(const char* str);
  virtual EMsgBoxResult ShowMessageBox(const char* str, const char* title, EMsgBoxType type,
                                       IMsgBoxCompletionHandlerFunc completionHandler = nullptr);
  virtual void PromptForFile(std::string& fileName, std::string& path,
                             EFileAction action = EFileAction::Open, const char* ext = "",
                             IFileDialogCompletionHandlerFunc completionHandler = nullptr);
  virtual void PromptForDirectory(std::string& dir,
                                  IFileDialogCompletionHandlerFunc completionHandler = nullptr);
  virtual bool PromptForColor(IColor& color, const char* str = "",
                              IColorPickerHandlerFunc func = nullptr);
  virtual bool OpenURL(const char* url, const char* msgWindowTitle = nullptr,
                       const char* confirmMsg = nullptr, const char* errMsgOnFailure = nullptr);
  virtual EUIAppearance GetUIAppearance() const { return EUIAppearance::Light; }
  /** Full path of a resource file of the given type, and where it was found. */
  virtual EResourceLocation LocateResource(const char* name, const char* type, std::string& path);
  virtual PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fileNameOrResID);

  IGEditorDelegate* GetDelegate() const { return &mDelegate; }

protected:
  /** Releases the capture without ending host gestures (a menu takes the gesture over). */
  void ClearCapture(bool endGestures);

  ECursor mCursorType = ECursor::Arrow;
  bool mCursorHidden = false;
  bool mCursorLock = false;

private:
  struct Capture
  {
    IControl* control = nullptr;
    bool gestureOpen = false; // Begin was sent to the host for the control's parameters
  };

  void BeginGestures(IControl* pControl);
  void EndGestures(IControl* pControl);
  /** The mouse-over update of OnMouseOver. */
  bool UpdateMouseOver(float x, float y, const IMouseMod& mod);
  /** The control of the captured map for touchId, or null. */
  IControl* CapturedControl(ITouchID touchId) const;
  /** Ends the touch's capture, and the host gestures it began, if it is still held. */
  void ReleaseTouch(ITouchID touchId);

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unordered_map<int, IControl*> mCtrlTags;
  IPopupMenu mPromptPopupMenu;
  std::string mSharedResourcesSubPath;
  std::string mBundleID;
  std::string mAppGroupID;
  int mWidth;
  int mHeight;
  int mFPS;
  float mScreenScale = 1.f;
  float mDrawScale;
  std::unordered_map<ITouchID, Capture> mCapturedMap;
  IControl* mMouseOver = nullptr;
  IControl* mInTextEntry = nullptr;
  IControl* mInPopupMenu = nullptr;
  bool mIsContextMenu = false;
  bool mPopupGestureOpen = false; // the popup owner's mouse-down gesture is still open
  int mTextEntryValIdx = kNoValIdx;
  int mPopupMenuValIdx = kNoValIdx;
  int mMouseOverIdx = -1;
  float mMouseDownX = -1.f;
  float mMouseDownY = -1.f;
  float mMinScale = kDefaultMinScale;
  float mMaxScale = kDefaultMaxScale;
  int mLastClickedParam = kNoParameter;
  bool mEnableMouseOver = false;
  bool mStrict = false;
  bool mEnableTooltips = false;
  bool mResizingInProcess = false;
  bool mLayoutOnResize = false;
  bool mEnableMultiTouch = false;
  EUIResizerMode mGUISizeMode = EUIResizerMode::Scale;
  float mPendingSnapScale = 0.f;
  bool mFreeScaling = false;
  double mPrevTimestamp = 0.0;
  IKeyHandlerFunc mKeyHandlerFunc;
  IDisplayTickFunc mDisplayTickFunc;
  IAppearanceChangedFunc mAppearanceChangedFunc;
  IGEditorDelegate& mDelegate;
  IRECT mClipRECT;
  IMatrix mTransform;
  std::vector<IMatrix> mTransformStack;
};

} // namespace iplug::igraphics
