#include "IGraphicsStructs.h"

namespace iplug::igraphics
{

IRECT IRECTList::Bounds() const
{
  IRECT bounds;
  for (const IRECT& r : mRects)
    bounds = bounds.Union(r);
  return bounds;
}

void IRECTList::PixelAlign(float s)
{
  for (IRECT& r : mRects)
    r.PixelAlign(s);
}

IRECT IRECTList::Shrink(IRECT r, IRECT x)
{
  // x spans r from left to right or from top to bottom. Where it does not reach one end
  // of the other axis, that end remains; where it reaches neither end it is a band across
  // the middle and both ends remain.
  if (x.L != r.L)
  {
    if (x.R != r.R)
      Add({x.R, r.T, r.R, r.B});
    return {r.L, r.T, x.L, r.B};
  }
  if (x.T != r.T)
  {
    if (x.B != r.B)
      Add({r.L, x.B, r.R, r.B});
    return {r.L, r.T, r.R, x.T};
  }
  if (x.R != r.R)
    return {x.R, r.T, r.R, r.B};
  return {r.L, x.B, r.R, r.B};
}

IRECT IRECTList::Split(IRECT r, IRECT x)
{
  if (r.L == x.L)
  {
    if (r.T == x.T)
    {
      Add({x.R, r.T, r.R, x.B});
      return {r.L, x.B, r.R, r.B};
    }
    Add({r.L, r.T, r.R, x.T});
    return {x.R, x.T, r.R, r.B};
  }
  if (r.T == x.T)
  {
    Add({r.L, r.T, x.L, x.B});
    return {r.L, x.B, r.R, r.B};
  }
  Add({r.L, r.T, r.R, x.T});
  return {r.L, x.T, x.L, r.B};
}

void IRECTList::Optimize()
{
  // Pass 1: no two rects share area afterwards.
  for (int i = 0; i < Size(); ++i)
  {
    for (int j = i + 1; j < Size(); ++j)
    {
      if (Get(i).Contains(Get(j)))
      {
        Delete(j);
        --j;
      }
      else if (Get(j).Contains(Get(i)))
      {
        Delete(i);
        j = i; // the rect now at i is compared with everything after it
      }
      else if (Get(i).Intersects(Get(j)))
      {
        const IRECT x = Get(i).Intersect(Get(j));
        if (Get(i).Mergeable(x))
          Set(i, Shrink(Get(i), x));
        else if (Get(j).Mergeable(x))
          Set(j, Shrink(Get(j), x));
        else if (Get(j).Area() > Get(i).Area())
          Set(i, Split(Get(i), x));
        else
          Set(j, Split(Get(j), x));
      }
    }
  }

  // Pass 2: rects that line up become one.
  for (int i = 0; i < Size(); ++i)
  {
    for (int j = i + 1; j < Size(); ++j)
    {
      if (Get(i).Mergeable(Get(j)))
      {
        Set(j, Get(i).Union(Get(j)));
        Delete(i);
        i = -1; // start again from the first rect
        break;
      }
    }
  }
}

} // namespace iplug::igraphics
