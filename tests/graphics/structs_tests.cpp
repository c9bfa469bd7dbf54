// Value types: rectangles, dirty-rect lists, colours, text and transforms.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "IGraphicsStructs.h"

using namespace iplug::igraphics;

namespace
{

// Formats a rect as (L, T, R, B) for SCOPED_TRACE labels. %g keeps whole numbers short, so
// IRECT(10, 20, 30, 40) prints as (10, 20, 30, 40).
std::string Str(const IRECT& r)
{
  char buf[96];
  std::snprintf(buf, sizeof(buf), "(%g, %g, %g, %g)", r.L, r.T, r.R, r.B);
  return buf;
}

// -------------------------------------------------------------------------------------
// IRECT

struct PointCase
{
  IRECT r;
  float x, y;
  // Expected result of r.Contains(x, y).
  bool inside;
};

TEST(IRECT, ContainsPointIsHalfOpenAndNeverForTheEmptyRect)
{
  // Left and top edges are inclusive and right and bottom edges exclusive, so (10, 20) is inside
  // but (30, 25) and (15, 40) are not.
  const IRECT r(10, 20, 30, 40);
  const PointCase cases[] = {
    {r, 10, 20, true},         // top-left corner
    {r, 29.99f, 39.99f, true}, // just inside the bottom-right
    {r, 30, 25, false},        // right edge
    {r, 15, 40, false},        // bottom edge
    {r, 9.99f, 25, false},
    {r, 15, 19.99f, false},
    {IRECT(), 0, 0, false},     // the empty rect contains nothing, not even its origin
    {IRECT(0, 0, 1, 1), 0, 0, true},
  };
  for (const PointCase& c : cases)
  {
    // The trace names the rect and the point, so a failing row of the table can be told apart from
    // the others.
    SCOPED_TRACE(Str(c.r) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(c.r.Contains(c.x, c.y), c.inside);
  }
}

TEST(IRECT, IntersectionUnionAndContainment)
{
  const IRECT a(0, 0, 10, 10);
  const IRECT b(5, 5, 15, 15);
  // Shares only the x = 10 edge with a, so any overlap would have zero width.
  const IRECT touching(10, 0, 20, 10);

  EXPECT_EQ(a.Intersect(b), IRECT(5, 5, 10, 10));
  EXPECT_TRUE(a.Intersects(b));
  EXPECT_FALSE(a.Intersects(touching)) << "rects that only share an edge do not intersect";
  EXPECT_TRUE(a.Intersect(touching).Empty()) << "no common area gives the all-zero rect";
  EXPECT_EQ(a.Union(b), IRECT(0, 0, 15, 15));
  EXPECT_EQ(IRECT().Union(b), b) << "an empty operand is ignored";
  EXPECT_EQ(b.Union(IRECT()), b);
  EXPECT_TRUE(a.Contains(IRECT(0, 0, 10, 10))) << "coinciding edges are inside";
  EXPECT_FALSE(a.Contains(b));
  // Padding moves each edge out by the amount: the rect grows from 10 to 11.5 units wide, 0.75 on
  // each side.
  EXPECT_EQ(a.GetPadded(0.75f), IRECT(-0.75f, -0.75f, 10.75f, 10.75f));
  EXPECT_FLOAT_EQ(b.MW(), 10.f);
  // 10 × 10 = 100.
  EXPECT_FLOAT_EQ(b.Area(), 100.f);
}

struct AlignCase
{
  IRECT r;
  float scale;
  IRECT aligned;
};

TEST(IRECT, PixelAlignMovesEdgesOutwardsToWholeDevicePixels)
{
  // Each expected edge is the edge times the scale, rounded outwards (floor for L and T, ceiling
  // for R and B), then divided back. At 2, 9.6 becomes 19.2, floored to 19, giving 9.5. At 1.5,
  // 10.75 becomes 16.125, rounded up to 17, giving 34/3.
  const AlignCase cases[] = {
    {{9.25f, 9.25f, 20.75f, 20.75f}, 1.f, {9, 9, 21, 21}},
    {{9.25f, 9.25f, 20.75f, 20.75f}, 2.f, {9, 9, 21, 21}},
    {{9.3f, 9.6f, 20.2f, 20.6f}, 2.f, {9, 9.5f, 20.5f, 21}},
    {{-0.75f, -0.75f, 10.75f, 10.75f}, 1.5f, {-4.f / 3.f, -4.f / 3.f, 34.f / 3.f, 34.f / 3.f}},
    {{1, 2, 3, 4}, 1.f, {1, 2, 3, 4}},
  };
  for (const AlignCase& c : cases)
  {
    SCOPED_TRACE(Str(c.r) + " at " + std::to_string(c.scale));
    const IRECT a = c.r.GetPixelAligned(c.scale);
    // Edges are compared with float tolerance because values such as 4/3 are not exact.
    EXPECT_FLOAT_EQ(a.L, c.aligned.L);
    EXPECT_FLOAT_EQ(a.T, c.aligned.T);
    EXPECT_FLOAT_EQ(a.R, c.aligned.R);
    EXPECT_FLOAT_EQ(a.B, c.aligned.B);
  }
}

TEST(IRECT, ClampInsideKeepsTheSizeWherePossible)
{
  const IRECT outer(0, 0, 100, 50);
  // AlignCase is reused here: scale is unused, and aligned holds the expected clamped rect.
  const AlignCase cases[] = {
    {{-10, 10, 20, 20}, 0, {0, 10, 30, 20}},    // moved right, size kept
    {{90, 10, 110, 20}, 0, {79, 10, 99, 20}},   // moved left, ends one unit before the edge
    {{-10, -10, 200, 80}, 0, {0, 0, 99, 49}},   // larger than the outer rect
    {{10, 10, 20, 20}, 0, {10, 10, 20, 20}},    // already inside
  };
  for (const AlignCase& c : cases)
  {
    SCOPED_TRACE(Str(c.r));
    IRECT r = c.r;
    // ClampInside changes the rect in place, so it works on a copy of the case.
    r.ClampInside(outer);
    EXPECT_EQ(r, c.aligned);
  }
}

struct MergeCase
{
  IRECT a, b;
  bool mergeable;
};

TEST(IRECT, MergeableOnlyWhenTheUnionAddsNoArea)
{
  // A pair is mergeable when both rects span the same columns or the same rows and touch or
  // overlap along the other axis, so their union covers no extra area.
  const MergeCase cases[] = {
    {{0, 0, 10, 10}, {0, 10, 10, 20}, true},   // same columns, touching
    {{0, 0, 10, 10}, {0, 5, 10, 20}, true},    // same columns, overlapping
    {{0, 0, 10, 10}, {0, 11, 10, 20}, false},  // same columns, gap
    {{0, 0, 10, 10}, {10, 0, 20, 10}, true},   // same rows, touching
    {{0, 0, 10, 10}, {10, 0, 20, 11}, false},  // rows differ
    {{0, 0, 10, 10}, {5, 5, 15, 15}, false},
    {{0, 0, 10, 10}, {}, true},                 // an empty rect merges with anything
  };
  for (const MergeCase& c : cases)
  {
    SCOPED_TRACE(Str(c.a) + " " + Str(c.b));
    EXPECT_EQ(c.a.Mergeable(c.b), c.mergeable);
    // Both orders are checked, so the result must not depend on which rect is asked.
    EXPECT_EQ(c.b.Mergeable(c.a), c.mergeable);
  }
}

// -------------------------------------------------------------------------------------
// IRECTList

struct SplitCase
{
  // Label used in the trace.
  const char* name;
  IRECT r, x;
  // appended is the piece Split adds to the list, and returned is the piece it hands back.
  IRECT appended, returned;
};

TEST(IRECTList, SplitLeavesTheTwoPiecesOutsideTheIntersection)
{
  const IRECT r(0, 0, 10, 10);
  // For the top-left cut x = (0, 0, 4, 4), the list gets the strip right of x in the same rows,
  // (4, 0, 10, 4). The rest below, (0, 4, 10, 10), is returned. 24 + 60 + 16 = 100, the area of r.
  const SplitCase cases[] = {
    {"top-left", r, {0, 0, 4, 4}, {4, 0, 10, 4}, {0, 4, 10, 10}},
    {"bottom-left", r, {0, 6, 4, 10}, {0, 0, 10, 6}, {4, 6, 10, 10}},
    {"top-right", r, {6, 0, 10, 4}, {0, 0, 6, 4}, {0, 4, 10, 10}},
    {"bottom-right", r, {6, 6, 10, 10}, {0, 0, 10, 6}, {0, 6, 6, 10}},
  };
  for (const SplitCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    IRECTList list;
    EXPECT_EQ(list.Split(c.r, c.x), c.returned);
    // ASSERT leaves the test when the size is wrong, so Get(0) is never read from an empty list.
    ASSERT_EQ(list.Size(), 1);
    EXPECT_EQ(list.Get(0), c.appended);
    EXPECT_FLOAT_EQ(c.appended.Area() + c.returned.Area() + c.x.Area(), c.r.Area());
  }
}

// True when any rect in the list holds the point, using the same half-open Contains as the rect
// tests.
bool Covered(const IRECTList& list, float x, float y)
{
  for (const IRECT& r : list)
    if (r.Contains(x, y))
      return true;
  return false;
}

/** The optimised list covers exactly the original area, with no two rects overlapping. */
void ExpectSameAreaWithoutOverlap(const IRECTList& original, const IRECTList& optimized)
{
  // First, every rect must be non-empty and no two rects may overlap.
  for (int i = 0; i < optimized.Size(); ++i)
  {
    EXPECT_FALSE(optimized.Get(i).Empty());
    for (int j = i + 1; j < optimized.Size(); ++j)
    {
      EXPECT_FALSE(optimized.Get(i).Intersects(optimized.Get(j)))
        << Str(optimized.Get(i)) << " overlaps " << Str(optimized.Get(j));
    }
  }
  const IRECT bounds = original.Bounds();
  // Then a grid of sample points every 0.5 units, reaching one unit past the original bounds, must
  // be covered by both lists or by neither.
  for (float y = bounds.T - 1.f; y < bounds.B + 1.f; y += 0.5f)
  {
    for (float x = bounds.L - 1.f; x < bounds.R + 1.f; x += 0.5f)
    {
      // The 0.25 offset keeps each sample off edges at whole and half units. On such an edge the
      // half-open Contains would make the answer depend on which side of the edge a rect lies. The
      // ASSERT stops this helper at the first mismatch instead of reporting every point.
      ASSERT_EQ(Covered(original, x + 0.25f, y + 0.25f), Covered(optimized, x + 0.25f, y + 0.25f))
        << "at " << x + 0.25f << ", " << y + 0.25f;
    }
  }
}

struct OptimizeCase
{
  const char* name;
  std::vector<IRECT> rects;
  int expectedSize; // -1: any
};

TEST(IRECTList, OptimizeGivesNonOverlappingRectsCoveringTheSameArea)
{
  const OptimizeCase cases[] = {
    {"inside another disappears", {{0, 0, 20, 20}, {5, 5, 10, 10}}, 1},
    {"outside another replaces it", {{5, 5, 10, 10}, {0, 0, 20, 20}}, 1},
    {"identical", {{0, 0, 20, 20}, {0, 0, 20, 20}}, 1},
    {"corner overlap", {{0, 0, 20, 20}, {10, 10, 30, 30}}, 3},
    {"side overlap", {{0, 0, 20, 20}, {10, 0, 30, 20}}, 1},
    {"poke from the left", {{10, 0, 40, 40}, {0, 10, 20, 20}}, -1},
    // A band through the middle of each other: neither cut may drop a piece.
    {"cross", {{10, 0, 20, 100}, {0, 40, 30, 60}}, -1},
    {"cross, other order", {{0, 40, 30, 60}, {10, 0, 20, 100}}, -1},
    {"row of neighbours", {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}}, 1},
    {"disjoint", {{0, 0, 10, 10}, {20, 20, 30, 30}}, 2},
  };
  for (const OptimizeCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    IRECTList original;
    for (const IRECT& r : c.rects)
      original.Add(r);
    // The list is copied so the original stays available as the reference area.
    IRECTList list = original;
    list.Optimize();
    ExpectSameAreaWithoutOverlap(original, list);
    if (c.expectedSize >= 0)
    {
      EXPECT_EQ(list.Size(), c.expectedSize);
    }
  }
}

TEST(IRECTList, OptimizeOfRandomDirtyControlsCoversTheSameAreaWithoutOverlap)
{
  // A fixed seed makes the 300 rounds the same on every run.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, 40);
  std::uniform_int_distribution<int> size(1, 20);
  for (int round = 0; round < 300; ++round)
  {
    SCOPED_TRACE(round);
    IRECTList original;
    // n cycles through 1 to 6 rects. With left and top in 0..40 and sizes in 1..20, every rect
    // lies within (0, 0, 60, 60) and is never empty.
    const int n = 1 + round % 6;
    for (int i = 0; i < n; ++i)
    {
      const float l = static_cast<float>(pos(rng));
      const float t = static_cast<float>(pos(rng));
      original.Add({l, t, l + static_cast<float>(size(rng)), t + static_cast<float>(size(rng))});
    }
    IRECTList list = original;
    list.Optimize();
    ExpectSameAreaWithoutOverlap(original, list);
    // A failed ASSERT inside the helper returns only from the helper, so the test checks for a
    // fatal failure here and stops after the first bad round.
    if (HasFatalFailure())
      return;
  }
}

TEST(IRECTList, BoundsIgnoresEmptyRectsAndPixelAlignAppliesToEach)
{
  IRECTList list;
  // An empty list gives empty bounds.
  EXPECT_TRUE(list.Bounds().Empty());
  list.Add({});
  list.Add({1.5f, 2.5f, 3.5f, 4.5f});
  list.Add({10.25f, 0.25f, 11.f, 1.f});
  // The empty rect added first does not pull the bounds to the origin: L comes from 1.5 and T from
  // 0.25.
  EXPECT_EQ(list.Bounds(), IRECT(1.5f, 0.25f, 11.f, 4.5f));
  // At scale 1, (1.5, 2.5, 3.5, 4.5) has its left and top floored and its right and bottom raised,
  // giving (1, 2, 4, 5).
  list.PixelAlign(1.f);
  EXPECT_EQ(list.Get(1), IRECT(1, 2, 4, 5));
  EXPECT_EQ(list.Get(2), IRECT(10, 0, 11, 1));
}

// -------------------------------------------------------------------------------------
// Colours, text, transforms, bitmaps

TEST(GraphicsValues, DefaultsAndNamedColours)
{
  const IText text;
  EXPECT_STREQ(text.mFont, "Roboto-Regular");
  EXPECT_FLOAT_EQ(text.mSize, 14.f);
  EXPECT_EQ(text.mFGColor, COLOR_BLACK);
  EXPECT_EQ(text.mTextEntryBGColor, COLOR_WHITE);
  EXPECT_EQ(text.mTextEntryFGColor, COLOR_BLACK);
  EXPECT_EQ(text.mAlign, EAlign::Center);
  EXPECT_EQ(text.mVAlign, EVAlign::Middle);
  EXPECT_FLOAT_EQ(text.mAngle, 0.f);

  IText longName;
  // A 100-character name is longer than the font field, so SetFont keeps kMaxFontIdLength - 1
  // characters, leaving room for the terminator.
  longName.SetFont(std::string(100, 'x').c_str());
  EXPECT_EQ(std::strlen(longName.mFont), static_cast<size_t>(kMaxFontIdLength - 1));

  EXPECT_EQ(COLOR_TRANSLUCENT, IColor(10, 0, 0, 0));
  EXPECT_EQ(COLOR_YELLOW, IColor(255, 255, 255, 0));
  const IBlend blend;
  EXPECT_EQ(blend.method, EBlend::Default);
  EXPECT_FLOAT_EQ(blend.weight, 1.f);
  // With no blend at all, the weight is the full 1.
  EXPECT_FLOAT_EQ(BlendWeight(nullptr), 1.f);
}

TEST(GraphicsValues, TransformAppliesNewStepsBeforeTheExistingOnes)
{
  IMatrix m;
  // Steps chained later are applied to a point first, so the rotation acts before the translation.
  m.Translate(100, 50).Rotate(90);
  double x = 10;
  double y = 0;
  m.TransformPoint(x, y);
  // Rotating (10, 0) clockwise by 90° on screen gives (0, 10); then the translation.
  EXPECT_NEAR(x, 100, 1e-9);
  EXPECT_NEAR(y, 60, 1e-9);
}

TEST(GraphicsValues, BitmapFramesAndEmptyBitmap)
{
  class Pic : public APIBitmap
  {
  public:
    // The bitmap is backed by 120 × 1760 pixels with 2.f as the third argument. The sizes expected
    // below, 60 × 880, are these values halved.
    Pic() : APIBitmap(120, 1760, 2.f, 1.f) {}
  } pic;
  const IBitmap strip(&pic, 88, false, "VU_stack.png");
  EXPECT_EQ(strip.W(), 60);
  EXPECT_EQ(strip.H(), 880);
  EXPECT_EQ(strip.FW(), 60);
  // 88 frames stacked vertically split the height of 880 into frames 10 high.
  EXPECT_EQ(strip.FH(), 10);
  const IBitmap horizontal(&pic, 2, true);
  // With horizontal frames, 2 frames split the width of 60 into frames 30 wide.
  EXPECT_EQ(horizontal.FW(), 30);
  EXPECT_EQ(horizontal.FH(), 880);

  // A default-constructed IBitmap is invalid, and its frame count and frame sizes are all 0.
  const IBitmap empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.N(), 0);
  EXPECT_EQ(empty.FW(), 0);
  EXPECT_EQ(empty.FH(), 0);
}

} // namespace
