#pragma once
// The resize corner: a small triangle in the editor's lower-right corner. Dragging it
// scales the whole editor; on release the scale snaps to the nearest of a list of steps
// (the smaller of two equally near), unless Shift is held. A double-click returns to 100 %.
// While dragging, a tag beside the corner shows the step the editor will snap to.
//
// The corner keeps about the same size on screen at every scale: its geometry is in
// editor units divided by the draw scale.

#include <vector>

#include "IControl.h"

namespace fenmoor
{

using iplug::igraphics::ECursor;
using iplug::igraphics::IColor;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;

class IRasterScaleCornerDragControl : public IControl
{
public:
  IRasterScaleCornerDragControl(const IRECT& bounds, float cornerSize, std::vector<float> scaleSteps,
                                const IColor& normalColor, const IColor& mouseOverColor,
                                const IColor& dragColor, const IText& labelText);
  ~IRasterScaleCornerDragControl() override = default;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnRescale() override;
  void OnResize() override;
  void OnAttached() override;
  void Draw(IGraphics& g) override;
  /** Only inside the hit square; never before the control is attached. */
  bool IsHit(float x, float y) const override;

  /** The step closest to scale, the smaller of two equally close ones; the current draw
   *  scale when there are no steps. */
  float NearestStep(float scale) const;

  const IRECT& GetHitRECT() const { return mHitRect; }
  const IRECT& GetTriangleRECT() const { return mTriangleRect; }
  const std::vector<float>& GetScaleSteps() const { return mScaleSteps; }

private:
  /** Places the triangle, the hit square and the control for the current size and scale. */
  void UpdateGeometry();
  float DrawScale() const;
  bool SnapLabelShown() const;

  float mCornerSize;
  float mInitialScale = 1.f;
  bool mMouseOverCorner = false;
  ECursor mSavedCursor = ECursor::Arrow;
  IRECT mHitRect;
  IRECT mTriangleRect;
  IText mLabelText;
  IColor mNormalColor;
  IColor mMouseOverColor;
  IColor mDragColor;
  std::vector<float> mScaleSteps;
};

} // namespace fenmoor
