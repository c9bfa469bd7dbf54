#pragma once
// Value types shared by the graphics context, the controls and the drawing backends:
// rectangles and dirty-rect lists, colours, blends, text styles, patterns, transforms,
// pointer and key events, and bitmap handles.
//
// Coordinates are editor units: pixels of the editor at draw scale 1.0, origin top-left,
// y growing downwards.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IGraphicsConstants.h"

namespace iplug
{

/**
 * A key event as the platform layer builds it: a virtual-key code, up to four bytes of
 * UTF-8 text (NUL-terminated) and the Shift, Control and Alt flags.
 */
struct IKeyPress
{
  int VK = 0;
  char utf8[5] = {};
  bool S = false;
  bool C = false;
  bool A = false;

  IKeyPress() = default;
  IKeyPress(const char* text, int vk, bool s = false, bool c = false, bool a = false)
  : VK(vk), S(s), C(c), A(a)
  {
    if (text)
    {
      const size_t n = strnlen(text, sizeof(utf8) - 1);
      std::memcpy(utf8, text, n);
    }
  }
};

} // namespace iplug

namespace iplug::igraphics
{

using iplug::IKeyPress;

// -------------------------------------------------------------------------------------
// Colour, blend, text

/** A colour: alpha, red, green, blue, each 0..255. */
struct IColor
{
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

  constexpr bool operator==(const IColor&) const = default;
};

inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};
inline constexpr IColor COLOR_RED{255, 255, 0, 0};
inline constexpr IColor COLOR_GREEN{255, 0, 255, 0};
inline constexpr IColor COLOR_BLUE{255, 0, 0, 255};
inline constexpr IColor COLOR_YELLOW{255, 255, 255, 0};
inline constexpr IColor COLOR_TRANSLUCENT{10, 0, 0, 0};
inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};

/** How a drawing combines with the picture below, and a weight that scales its alpha. */
struct IBlend
{
  EBlend method = EBlend::Default;
  float weight = 1.f;

  constexpr IBlend() = default;
  constexpr IBlend(EBlend m, float w = 1.f) : method(m), weight(w) {}
};

/** The alpha multiplier of an optional blend: its weight clamped to 0..1, or 1 without one. */
inline float BlendWeight(const IBlend* pBlend)
{
  return pBlend ? std::clamp(pBlend->weight, 0.f, 1.f) : 1.f;
}

/** A text style. */
struct IText
{
  char mFont[kMaxFontIdLength] = {};
  float mSize = kDefaultTextSize;
  IColor mFGColor = COLOR_BLACK;
  IColor mTextEntryBGColor = COLOR_WHITE;
  IColor mTextEntryFGColor = COLOR_BLACK;
  float mAngle = 0.f;
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;

  IText() { SetFont(kDefaultFont); }
  explicit IText(float size, const IColor& color = COLOR_BLACK, const char* font = nullptr,
                 EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f)
  : mSize(size), mFGColor(color), mAngle(angle), mAlign(align), mVAlign(valign)
  {
    SetFont(font ? font : kDefaultFont);
  }

  void SetFont(const char* font)
  {
    const size_t n = font ? strnlen(font, sizeof(mFont) - 1) : 0;
    std::memcpy(mFont, font ? font : "", n);
    mFont[n] = '\0';
  }

  IText WithSize(float size) const
  {
    IText t = *this;
    t.mSize = size;
    return t;
  }
};

// -------------------------------------------------------------------------------------
// Rectangles

/**
 * A rectangle of four floats. All four fields 0 is the empty rect, which contains no
 * point. Containment of a point is half-open: the left and top edges are inside, the
 * right and bottom edges outside.
 */
struct IRECT
{
  float L = 0.f;
  float T = 0.f;
  float R = 0.f;
  float B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  /** A rect of w × h with its top-left corner at (x, y). */
  static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

  constexpr bool operator==(const IRECT&) const = default;

  constexpr bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  constexpr float Area() const { return W() * H(); }

  /** Half-open containment; never true for the empty rect. */
  constexpr bool Contains(float x, float y) const
  {
    return !Empty() && x >= L && x < R && y >= T && y < B;
  }

  /** True when rhs lies inside this rect (edges may coincide). */
  constexpr bool Contains(const IRECT& rhs) const
  {
    return rhs.L >= L && rhs.R <= R && rhs.T >= T && rhs.B <= B;
  }

  /** True when the two rects share some area; rects that only touch do not intersect. */
  constexpr bool Intersects(const IRECT& rhs) const
  {
    return !Empty() && !rhs.Empty() && rhs.L < R && rhs.R > L && rhs.T < B && rhs.B > T;
  }

  /** The common area, or the empty rect when there is none. */
  constexpr IRECT Intersect(const IRECT& rhs) const
  {
    if (!Intersects(rhs))
      return {};
    return {std::max(L, rhs.L), std::max(T, rhs.T), std::min(R, rhs.R), std::min(B, rhs.B)};
  }

  /** The bounding box of both; an empty operand is ignored. */
  constexpr IRECT Union(const IRECT& rhs) const
  {
    if (Empty())
      return rhs;
    if (rhs.Empty())
      return *this;
    return {std::min(L, rhs.L), std::min(T, rhs.T), std::max(R, rhs.R), std::max(B, rhs.B)};
  }

  constexpr IRECT GetPadded(float d) const { return {L - d, T - d, R + d, B + d}; }
  constexpr IRECT GetTranslated(float x, float y) const { return {L + x, T + y, R + x, B + y}; }
  constexpr IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }

  /** Moves the edges outwards to whole device pixels at scale s. */
  void PixelAlign(float s)
  {
    L = std::floor(L * s) / s;
    T = std::floor(T * s) / s;
    R = std::ceil(R * s) / s;
    B = std::ceil(B * s) / s;
  }

  IRECT GetPixelAligned(float s) const
  {
    IRECT r = *this;
    r.PixelAlign(s);
    return r;
  }

  /**
   * Moves this rect inside o, keeping its size where possible. A rect that reaches o's
   * right or bottom edge ends one unit before it.
   */
  void ClampInside(const IRECT& o)
  {
    if (L < o.L)
    {
      R = std::min(R + (o.L - L), o.R - 1.f);
      L = o.L;
    }
    if (T < o.T)
    {
      B = std::min(B + (o.T - T), o.B - 1.f);
      T = o.T;
    }
    if (R >= o.R)
    {
      L = std::max(L - (R - o.R + 1.f), o.L);
      R = o.R - 1.f;
    }
    if (B >= o.B)
    {
      T = std::max(T - (B - o.B + 1.f), o.T);
      B = o.B - 1.f;
    }
  }

  /**
   * True when the two rects can be replaced by their union without covering more: either
   * is empty, or they share left and right and overlap or touch vertically, or they share
   * top and bottom and overlap or touch horizontally.
   */
  constexpr bool Mergeable(const IRECT& rhs) const
  {
    if (Empty() || rhs.Empty())
      return true;
    if (L == rhs.L && R == rhs.R && ((T >= rhs.T && T <= rhs.B) || (rhs.T >= T && rhs.T <= B)))
      return true;
    if (T == rhs.T && B == rhs.B && ((L >= rhs.L && L <= rhs.R) || (rhs.L >= L && rhs.L <= R)))
      return true;
    return false;
  }

  /** A rect of w × h centred on this rect's centre. */
  constexpr IRECT GetCentredInside(float w, float h) const
  {
    return {MW() - 0.5f * w, MH() - 0.5f * h, MW() + 0.5f * w, MH() + 0.5f * h};
  }

  /** Limits a point to the rect's edges. */
  void Constrain(float& x, float& y) const
  {
    x = std::clamp(x, L, std::max(L, R));
    y = std::clamp(y, T, std::max(T, B));
  }
};

/** A list of dirty rects with the operations that reduce it to non-overlapping clips. */
class IRECTList
{
public:
  int Size() const { return static_cast<int>(mRects.size()); }
  void Add(const IRECT& rect) { mRects.push_back(rect); }
  void Set(int idx, const IRECT& rect) { mRects[static_cast<size_t>(idx)] = rect; }
  const IRECT& Get(int idx) const { return mRects[static_cast<size_t>(idx)]; }
  void Delete(int idx) { mRects.erase(mRects.begin() + idx); }
  void Clear() { mRects.clear(); }

  /** The union of the non-empty rects (empty for an empty list). */
  IRECT Bounds() const;

  /** Pixel-aligns every rect at scale s. */
  void PixelAlign(float s);

  /**
   * Removes rects covered by others, cuts overlaps away so that no two rects share area,
   * then merges rects that line up into their union. The area covered stays the same.
   */
  void Optimize();

  /**
   * Replaces r, which intersects another rect in x (x lies inside r), by the part of r
   * outside x: returns one piece and appends the other to the list.
   */
  IRECT Split(IRECT r, IRECT x);

  auto begin() const { return mRects.begin(); }
  auto end() const { return mRects.end(); }

private:
  /** Cuts x away from r where x spans r along one axis; a band across the middle of r
   *  leaves two pieces: the first is returned, the second appended. */
  IRECT Shrink(IRECT r, IRECT x);

  std::vector<IRECT> mRects;
};

// -------------------------------------------------------------------------------------
// Transforms and patterns

/** An affine transform: x' = xx·x + xy·y + tx, y' = yx·x + yy·y + ty. */
struct IMatrix
{
  double mXX = 1.0;
  double mYX = 0.0;
  double mXY = 0.0;
  double mYY = 1.0;
  double mTX = 0.0;
  double mTY = 0.0;

  constexpr IMatrix() = default;
  constexpr IMatrix(double xx, double yx, double xy, double yy, double tx, double ty)
  : mXX(xx), mYX(yx), mXY(xy), mYY(yy), mTX(tx), mTY(ty)
  {
  }

  constexpr bool operator==(const IMatrix&) const = default;

  /** This transform applied after m (m first, then this). */
  constexpr IMatrix Multiplied(const IMatrix& m) const
  {
    return {mXX * m.mXX + mXY * m.mYX,       mYX * m.mXX + mYY * m.mYX,
            mXX * m.mXY + mXY * m.mYY,       mYX * m.mXY + mYY * m.mYY,
            mXX * m.mTX + mXY * m.mTY + mTX, mYX * m.mTX + mYY * m.mTY + mTY};
  }

  /** Each of these applies the new step before the existing transform, as a canvas does. */
  IMatrix& Translate(double x, double y) { return *this = Multiplied({1, 0, 0, 1, x, y}); }
  IMatrix& Scale(double x, double y) { return *this = Multiplied({x, 0, 0, y, 0, 0}); }
  /** Degrees; positive angles turn clockwise on screen (y grows downwards). */
  IMatrix& Rotate(double degrees)
  {
    const double rad = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    return *this = Multiplied({c, s, -s, c, 0, 0});
  }

  void TransformPoint(double& x, double& y) const
  {
    const double x0 = x;
    x = mXX * x0 + mXY * y + mTX;
    y = mYX * x0 + mYY * y + mTY;
  }
};

struct IColorStop
{
  IColor mColor;
  float mOffset = 0.f;
};

/** What a path is filled or stroked with: a solid colour or a gradient. */
struct IPattern
{
  static constexpr int kMaxStops = 16;

  EPatternType mType = EPatternType::Solid;
  EPatternExtend mExtend = EPatternExtend::Pad;
  std::array<IColorStop, kMaxStops> mStops{};
  int mNStops = 0;
  /** Maps editor units to pattern space (for gradients: 0..1 along the gradient). */
  IMatrix mTransform;

  IPattern(const IColor& color) // NOLINT: a colour is a solid pattern
  {
    mStops[0] = {color, 0.f};
    mNStops = 1;
  }
  explicit IPattern(EPatternType type) : mType(type) {}

  void AddStop(const IColor& color, float offset)
  {
    if (mNStops < kMaxStops)
      mStops[static_cast<size_t>(mNStops++)] = {color, offset};
  }
  const IColor& GetColor() const { return mStops[0].mColor; }
};

struct IFillOptions
{
  EFillRule mFillRule = EFillRule::Winding;
  bool mPreserve = false; // keep the path after filling
};

struct IStrokeOptions
{
  struct DashOptions
  {
    std::array<float, 8> mArray{};
    int mCount = 0;
    float mOffset = 0.f;
  };

  ELineCap mCapOption = ELineCap::Butt;
  ELineJoin mJoinOption = ELineJoin::Miter;
  float mMiterLimit = 10.f;
  bool mPreserve = false; // keep the path after stroking
  DashOptions mDash;
};

// -------------------------------------------------------------------------------------
// Pointer events

/** Touch identifier of a pointer; 0 is the mouse. */
using ITouchID = uintptr_t;

/** Pointer flags: left button, right button, Shift, Control, Alt, and the touch. */
struct IMouseMod
{
  bool L = false;
  bool R = false;
  bool S = false;
  bool C = false;
  bool A = false;
  ITouchID touchID = 0;
  float touchRadius = 0.f;

  constexpr IMouseMod() = default;
  constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false,
                      ITouchID touch = 0)
  : L(l), R(r), S(s), C(c), A(a), touchID(touch)
  {
  }

  constexpr bool IsTouch() const { return touchID > 0; }
};

/** One pointer event in editor units. */
struct IMouseInfo
{
  float x = 0.f;
  float y = 0.f;
  float dX = 0.f;
  float dY = 0.f;
  IMouseMod ms;
};

struct IGestureInfo
{
  float x = 0.f;
  float y = 0.f;
  float scale = 0.f;
  float velocity = 0.f;
  float angle = 0.f;
  EGestureState state = EGestureState::Unknown;
  EGestureType type = EGestureType::Unknown;
};

// -------------------------------------------------------------------------------------
// Bitmaps and fonts

/**
 * A picture as the drawing backend holds it: its pixel size, the scale of the file it
 * came from (pixels per editor unit: 2 for a file with the 2x suffix) and its draw scale.
 * Backends derive from it and add their own picture object.
 */
class APIBitmap
{
public:
  APIBitmap(int width, int height, float scale, float drawScale)
  : mWidth(width), mHeight(height), mScale(scale), mDrawScale(drawScale)
  {
  }
  virtual ~APIBitmap() = default;

  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  float GetScale() const { return mScale; }
  float GetDrawScale() const { return mDrawScale; }

private:
  int mWidth;
  int mHeight;
  float mScale;
  float mDrawScale;
};

/**
 * A handle to a cached picture, copied freely. W and H are in editor units; the picture
 * holds N frames stacked vertically, or side by side when the frames are horizontal. An
 * empty bitmap (no picture) has no frames and draws nothing.
 */
class IBitmap
{
public:
  IBitmap() = default;
  IBitmap(APIBitmap* pAPIBitmap, int n, bool framesAreHorizontal, const char* name = "")
  : mAPIBitmap(pAPIBitmap), mN(pAPIBitmap ? std::max(n, 1) : 0),
    mFramesAreHorizontal(framesAreHorizontal), mResourceName(name ? name : "")
  {
    if (pAPIBitmap && pAPIBitmap->GetScale() > 0.f)
    {
      mW = static_cast<int>(static_cast<float>(pAPIBitmap->GetWidth()) / pAPIBitmap->GetScale());
      mH = static_cast<int>(static_cast<float>(pAPIBitmap->GetHeight()) / pAPIBitmap->GetScale());
    }
  }

  bool IsValid() const { return mAPIBitmap != nullptr; }
  APIBitmap* GetAPIBitmap() const { return mAPIBitmap; }
  int W() const { return mW; }
  int H() const { return mH; }
  int N() const { return mN; }
  /** Width and height of one frame (0 for an empty bitmap). */
  int FW() const { return mN > 0 ? (mFramesAreHorizontal ? mW / mN : mW) : 0; }
  int FH() const { return mN > 0 ? (mFramesAreHorizontal ? mH : mH / mN) : 0; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  float GetScale() const { return mAPIBitmap ? mAPIBitmap->GetScale() : 1.f; }
  float GetDrawScale() const { return mAPIBitmap ? mAPIBitmap->GetDrawScale() : 1.f; }
  const std::string& GetResourceName() const { return mResourceName; }

private:
  APIBitmap* mAPIBitmap = nullptr; // owned by the bitmap cache
  int mW = 0;
  int mH = 0;
  int mN = 0;
  bool mFramesAreHorizontal = false;
  std::string mResourceName;
};

/** The bytes of a font file and the index of the face inside it. */
class IFontData
{
public:
  IFontData() = default;
  IFontData(std::vector<uint8_t> bytes, int faceIdx) : mBytes(std::move(bytes)), mFaceIdx(faceIdx) {}

  const uint8_t* Get() const { return mBytes.data(); }
  int GetSize() const { return static_cast<int>(mBytes.size()); }
  int GetFaceIdx() const { return mFaceIdx; }
  bool IsValid() const { return !mBytes.empty() && mFaceIdx >= 0; }

private:
  std::vector<uint8_t> mBytes;
  int mFaceIdx = -1;
};

/** A font found by the platform layer, which can hand the drawing backend its data. */
class PlatformFont
{
public:
  virtual ~PlatformFont() = default;
  virtual std::unique_ptr<IFontData> GetFontData() = 0;
};

using PlatformFontPtr = std::unique_ptr<PlatformFont>;

} // namespace iplug::igraphics
