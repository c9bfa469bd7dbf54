// The resize corner: its geometry at each scale, snapping on release, Shift, the double
// click, the cursor and the snap label.

#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "IRasterScaleCornerDragControl.h"

using namespace kestrel::test;
using fenmoor::IRasterScaleCornerDragControl;

namespace
{

// Tests the corner control that resizes the editor by dragging. The rig attaches a background and
// the corner to an open editor. DragTo presses at a fixed point inside the hit square, drags to
// the point the target scale gives, and releases. The tests check the corner's rectangles at draw
// scales 1 and 2, snapping to the nearest listed step on release, Shift keeping the unsnapped
// scale, the right button, the double click, the hover cursor and the label drawn during a drag.
// Each test builds its own rig, so scale and cursor start fresh.
struct CornerRig
{
  OpenEditor e;
  IRasterScaleCornerDragControl* corner = nullptr;

  CornerRig()
  {
    // Hover tracking is switched off first, so the test below can show that attaching the corner
    // switches it back on.
    e.g->EnableMouseOver(false);
    e.Attach(new TestControl(e.g->GetBounds())); // the background, which never takes hover
    // The steps are listed out of order, yet the snapping cases below still expect the nearest
    // one: 1.6 goes to 1.5 and 1.63 to 1.75.
    corner = e.Attach(new IRasterScaleCornerDragControl(e.g->GetBounds(), 20.f, {2.0f, 1.0f, 1.25f, 1.75f, 1.5f},
                                                        IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK,
                                                        IText(12.f, COLOR_WHITE)));
  }

  /** Presses at a point of the hit square, drags to the point that gives the scale, releases. */
  void DragTo(float scale, bool shift = false)
  {
    // At scale 1 the press point lies inside the hit square IRECT(611, 211, 649, 249).
    const float x0 = 640.f, y0 = 240.f;
    const float s = e.g->GetDrawScale();
    const IMouseMod mod(true, false, shift);
    e.g->OnMouseDown({Point(x0, y0, mod)});
    // The drag ends at the press point times scale / s. With s = 1 and scale 1.6 that is (1024,
    // 384).
    e.g->OnMouseDrag({Point(x0 * scale / s, y0 * scale / s, mod, 1.f, 1.f)});
    e.g->OnMouseUp({Point(x0 * scale / s, y0 * scale / s, mod)});
  }
};

TEST(Corner, StartsFromTheBoundsAndFollowsTheDrawScale)
{
  // An unattached corner built on 650 × 250 bounds already places its rect and triangle at the
  // bottom right, ending at (649, 249).
  IRasterScaleCornerDragControl loose(IRECT(0, 0, 650, 250), 20.f, {}, COLOR_BLACK, COLOR_BLACK, COLOR_BLACK, IText());
  EXPECT_EQ(loose.GetRECT(), IRECT(611, 211, 649, 249));
  EXPECT_EQ(loose.GetTriangleRECT(), IRECT(631, 231, 649, 249));
  EXPECT_FALSE(loose.IsHit(640, 240)) << "no hit square before it is attached";

  // Once attached, the rect grows to start at (539, 139) while the hit square stays 38 units wide.
  CornerRig r;
  EXPECT_TRUE(r.e.g->MouseOverEnabled()) << "attaching turns hover tracking on";
  EXPECT_EQ(r.corner->GetTriangleRECT(), IRECT(631, 231, 649, 249));
  EXPECT_EQ(r.corner->GetHitRECT(), IRECT(611, 211, 649, 249));
  EXPECT_EQ(r.corner->GetRECT(), IRECT(539, 139, 649, 249));
  EXPECT_EQ(r.e.g->GetMouseControl(612, 240, false), r.corner);
  EXPECT_NE(r.e.g->GetMouseControl(610, 240, false), r.corner);
  // x 612 hits, while 610 (left of the square) and 649 (its right edge) do not.
  EXPECT_NE(r.e.g->GetMouseControl(649, 240, false), r.corner) << "the right edge is outside";

  // At draw scale 2 the hit square and triangle shrink toward the corner. The square becomes 18
  // units wide, so x 630 now misses.
  r.e.g->Resize(650, 250, 2.f);
  EXPECT_EQ(r.corner->GetHitRECT(), IRECT(631, 231, 649, 249));
  EXPECT_EQ(r.corner->GetTriangleRECT(), IRECT(641, 241, 649, 249));
  EXPECT_EQ(r.corner->GetRECT(), IRECT(595, 195, 649, 249));
  EXPECT_NE(r.e.g->GetMouseControl(630, 240, false), r.corner);
}

TEST(Corner, ReleaseSnapsToTheNearestStep)
{
  struct Case
  {
    float dragged, snapped;
  };
  // Each case pairs the scale dragged to with the step expected. 1.6 is 0.1 from 1.5 and 0.15 from
  // 1.75. 1.63 is 0.12 from 1.75 and 0.13 from 1.5. 3.2 and 0.7 lie past the ends and go to 2.0
  // and 1.0.
  for (const Case c : {Case{1.6f, 1.5f}, Case{1.63f, 1.75f}, Case{3.2f, 2.0f}, Case{0.7f, 1.0f}, Case{1.3f, 1.25f}})
  {
    CornerRig r;
    r.e.dlg.resizes.clear();
    r.DragTo(c.dragged);
    EXPECT_FLOAT_EQ(r.e.g->GetDrawScale(), c.snapped) << "dragged to " << c.dragged;
    EXPECT_FALSE(r.e.g->GetResizingInProcess());
    // After the release nothing is left pending: resizing has ended and the pending snap scale
    // reads 0.
    EXPECT_EQ(r.e.g->GetPendingSnapScale(), 0.f);
  }
}

TEST(Corner, EqualDistancesGoToTheSmallerStepAndNoStepsNeverSnap)
{
  CornerRig r;
  // 1.125 lies exactly midway between 1.0 and 1.25, and 1.375 between 1.25 and 1.5. Both go to the
  // smaller step.
  EXPECT_FLOAT_EQ(r.corner->NearestStep(1.125f), 1.0f);
  EXPECT_FLOAT_EQ(r.corner->NearestStep(1.375f), 1.25f);
  EXPECT_FLOAT_EQ(r.corner->NearestStep(9.f), 2.0f);

  // A second editor holds a corner with an empty step list.
  OpenEditor e;
  auto* bare = e.Attach(new IRasterScaleCornerDragControl(e.g->GetBounds(), 20.f, {}, COLOR_BLACK, COLOR_BLACK,
                                                          COLOR_BLACK, IText()));
  e.g->OnMouseDown({Point(640, 240)});
  e.g->OnMouseDrag({Point(640 * 1.63f, 240 * 1.63f, IMouseMod(true), 1.f, 1.f)});
  e.g->OnMouseUp({Point(640 * 1.63f, 240 * 1.63f)});
  // With no steps the release keeps the dragged 1.63. NearestStep then returns the current draw
  // scale, whatever value it is given.
  EXPECT_NEAR(e.g->GetDrawScale(), 1.63f, 1e-4);
  EXPECT_NEAR(bare->NearestStep(1.2f), 1.63f, 1e-4) << "the current scale";
}

TEST(Corner, ShiftKeepsTheFreeScaleAndAClickInPlaceSnapsNothing)
{
  CornerRig r;
  // Shift held through press, drag and release keeps 1.63, though 1.75 is the nearest step.
  r.DragTo(1.63f, true);
  EXPECT_NEAR(r.e.g->GetDrawScale(), 1.63f, 1e-4);

  CornerRig off;
  off.e.g->Resize(650, 250, 1.1f);
  // With s = 1.1, DragTo(1.1) drags to x0 × 1.1 / 1.1, the press point itself. So 1.1 stays and is
  // not snapped to 1.0.
  off.DragTo(1.1f); // pressed and released without the scale changing
  EXPECT_FLOAT_EQ(off.e.g->GetDrawScale(), 1.1f);
}

TEST(Corner, RightButtonStartsNothingAndDoubleClickReturnsTo100Percent)
{
  CornerRig r;
  // A right-button press on the hit square starts no resize.
  r.e.g->OnMouseDown({Point(640, 240, IMouseMod(false, true))});
  EXPECT_FALSE(r.e.g->GetResizingInProcess());
  r.e.g->OnMouseUp({Point(640, 240, IMouseMod(false, true))});

  for (const float start : {0.5f, 1.63f, 4.0f})
  {
    r.e.g->Resize(650, 250, start);
    // The click sits 5 units in from (649, 249), divided by the start scale. At start 4 it lands
    // at (647.75, 247.75). Each start scale returns to exactly 1.
    const float k = 1.f / start;
    ASSERT_TRUE(r.e.g->OnMouseDblClick(649.f - 5.f * k, 249.f - 5.f * k, IMouseMod(true)));
    EXPECT_FLOAT_EQ(r.e.g->GetDrawScale(), 1.f) << "from " << start;
    EXPECT_FALSE(r.e.g->GetResizingInProcess());
  }
}

TEST(Corner, HoverShowsTheDiagonalCursorAndLeavingRestoresIt)
{
  CornerRig r;
  // The cursor set before hovering is the one given back once the pointer leaves the corner.
  r.e.g->SetMouseCursor(ECursor::Hand);
  r.e.g->OnMouseOver(640, 240, IMouseMod());
  EXPECT_EQ(r.e.g->GetMouseCursor(), ECursor::SizeNWSE);
  r.e.g->OnMouseOver(641, 241, IMouseMod());
  // Moving within the square and then out to (300, 100), over the background, restores Hand.
  r.e.g->OnMouseOver(300, 100, IMouseMod());
  EXPECT_EQ(r.e.g->GetMouseCursor(), ECursor::Hand);
}

TEST(Corner, DrawsItsTriangleAndWhileDraggingTheStepItWillSnapTo)
{
  CornerRig r;
  // One frame is drawn and the recording cleared, so the counts below see only the frame drawn
  // during the drag.
  r.e.g->Tick();
  r.e.g->Clear();
  r.e.g->OnMouseDown({Point(640, 240)});
  r.e.g->OnMouseDrag({Point(640 * 1.6f, 240 * 1.6f, IMouseMod(true), 1.f, 1.f)});
  r.e.g->Tick();
  // While dragging toward 1.6, the label already shows 150%, the step the release would snap to.
  // Its 12-unit text size is divided by the draw scale reached.
  EXPECT_EQ(r.e.g->Count("text 150% size 7"), 1) << "12 units divided by the draw scale";
  EXPECT_EQ(r.e.g->Count("fill alpha 220"), 1);
  EXPECT_EQ(r.e.g->Count("stroke 1 alpha 220"), 1);

  r.e.g->Clear();
  // The same drag with Shift held draws no label.
  r.e.g->OnMouseDrag({Point(640 * 1.7f, 240 * 1.7f, IMouseMod(true, false, true), 1.f, 1.f)});
  r.e.g->Tick();
  EXPECT_EQ(r.e.g->Count("text"), 0) << "no label while Shift frees the scale";
  // The release also carries Shift, so the drag ends unsnapped.
  r.e.g->OnMouseUp({Point(640 * 1.7f, 240 * 1.7f, IMouseMod(true, false, true))});
}

} // namespace
