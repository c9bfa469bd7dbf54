#pragma once
// Picture controls: a picture (or one frame of a frame strip) chosen by the control's
// value, drawn at its natural size in the middle of the control. A strip of N frames
// shows frame nearest((N − 1) × value) + 1. Every picture control reloads its picture for
// the target scale ceil(draw scale × screen scale) whenever the context rescales, so an
// editor at 150 % on a 2x display draws the pictures made for 3x.

#include "IControl.h"
#include "IControls.h"

namespace iplug::igraphics
{

/**
 * The picture half of a picture control: the bitmap and the control that owns it. The
 * owning control calls AttachIControl from its constructor, DrawBitmap from Draw and
 * OnBitmapRescale from OnRescale.
 */
class IBitmapBase
{
public:
  explicit IBitmapBase(const IBitmap& bitmap) : mBitmap(bitmap) {}
  virtual ~IBitmapBase() = default;

  IBitmapBase(const IBitmapBase&) = delete;
  IBitmapBase& operator=(const IBitmapBase&) = delete;

  void AttachIControl(IControl* pControl) { mControl = pControl; }

  /** The 1-based frame a value selects: nearest((N − 1) × value) + 1 within 1 … N, and 1
   *  for a picture of fewer than two frames. A value that is not a number counts as 0. */
  int FrameForValue(double value) const;
  /** The frame for the owning control's first value, at its natural size, centred in the
   *  control's rect, with the control's blend. An empty bitmap draws nothing. */
  void DrawBitmap(IGraphics& g) const;
  /** The same picture reloaded for the context's current draw scale × screen scale. */
  void OnBitmapRescale(IGraphics& g);

  const IBitmap& GetBitmap() const { return mBitmap; }
  void SetBitmap(const IBitmap& bitmap) { mBitmap = bitmap; }

protected:
  /** A frame-sized rect with its top-left corner at (x, y). */
  static IRECT FrameRectAt(float x, float y, const IBitmap& bitmap);
  /** A frame-sized rect centred in bounds. */
  static IRECT FrameRectIn(const IRECT& bounds, const IBitmap& bitmap);

  IBitmap mBitmap;
  IControl* mControl = nullptr;
};

/** A static or value-indexed picture; unbound, the editor's background. A double-click
 *  restores the parameter's default (unbound: it only repaints). */
class IBitmapControl : public IControl, public IBitmapBase
{
public:
  /** A rect of one frame at (x, y). */
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);
  IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);

  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
};

/** A frame-strip knob: dragged, wheeled and double-clicked like every knob. */
class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
  /** A frame-sized rect centred in bounds. */
  IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx,
                EDirection direction = EDirection::Vertical, double gearing = kDefaultGearing);
  /** A frame-sized rect at (x, y). */
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx,
                EDirection direction = EDirection::Vertical, double gearing = kDefaultGearing);

  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
};

/** A knob drawn as one picture rotated from −130° (value 0) to +130° (value 1). */
class IBKnobRotaterControl : public IBKnobControl
{
public:
  using IBKnobControl::IBKnobControl;

  void Draw(IGraphics& g) override;
};

/** A frame-strip switch: each click steps one frame of its picture and wraps to the first
 *  after the last. Bound to a parameter, it has as many states as the parameter. */
class IBSwitchControl : public ISwitchControlBase, public IBitmapBase
{
public:
  /** A rect of one frame at (x, y). */
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);
  /** A frame-sized rect centred in bounds. */
  IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter);

  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

/** A momentary picture button: the second frame while its press animation runs. */
class IBButtonControl : public IButtonControlBase, public IBitmapBase
{
public:
  IBButtonControl(float x, float y, const IBitmap& bitmap,
                  IActionFunction actionFunc = DefaultClickActionFunc);
  IBButtonControl(const IRECT& bounds, const IBitmap& bitmap,
                  IActionFunction actionFunc = DefaultClickActionFunc);

  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
};

} // namespace iplug::igraphics
