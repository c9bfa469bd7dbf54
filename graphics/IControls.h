#pragma once
// Behaviour bases of the picture controls: a knob turned by dragging, a switch that
// steps through its states on each click, and a momentary button. They hold no picture;
// the bitmap controls add the drawing.

#include <vector>

#include "IControl.h"

namespace iplug::igraphics
{

/**
 * A knob turned by dragging along one axis. Dragging over gearing times the drag bounds
 * sweeps the whole range (ten times as far with Shift or Control). The drag value is kept
 * unsnapped, so slow drags of a stepped parameter still reach the next step.
 */
class IKnobControlBase : public IControl
{
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                   EDirection direction = EDirection::Vertical, double gearing = kDefaultGearing);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  /** One step of a stepped parameter per event, else 0.01 (0.001 fine) per unit of d. */
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  /** The extent a drag is measured against: the target rect by default. */
  virtual IRECT GetKnobDragBounds() const { return mTargetRECT; }

  void SetGearing(double gearing) { mGearing = gearing; }
  double GetGearing() const { return mGearing; }
  EDirection GetDirection() const { return mDirection; }
  void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }
  bool IsMouseDown() const { return mMouseDown; }

protected:
  bool mHideCursorOnDrag = true;
  EDirection mDirection;
  double mGearing;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0;
};

/**
 * A control that steps through its states on each click, wrapping after the last. Bound
 * to a parameter it has as many states as the parameter's range plus one. Double-clicks
 * arrive as clicks.
 */
class ISwitchControlBase : public IControl
{
public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                     IActionFunction actionFunc = nullptr, int numStates = 2);

  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

  int GetNumStates() const { return mNumStates; }
  void SetAllStatesDisabled(bool disabled);
  void SetStateDisabled(int stateIdx, bool disabled);
  /** False for a state outside the range. */
  bool GetStateDisabled(int stateIdx) const;
  bool IsMouseDown() const { return mMouseDown; }

protected:
  int mNumStates;
  std::vector<bool> mStatesDisabled;
  bool mMouseDown = false;
};

/** A momentary button: value 1 from the click until its press animation ends, then 0.
 *  Never bound to a parameter. */
class IButtonControlBase : public IControl
{
public:
  explicit IButtonControlBase(const IRECT& bounds, IActionFunction actionFunc = DefaultClickActionFunc);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnEndAnimation() override;
};

} // namespace iplug::igraphics
