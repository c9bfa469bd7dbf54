#pragma once
// Constants and enumerations of the graphics framework.

#include <cstdint>

namespace iplug::igraphics
{

/** Parameter index of a control value that is bound to no parameter. */
constexpr int kNoParameter = -1;
/** Value index meaning "every value" or "no particular value". */
constexpr int kNoValIdx = -1;

/** A dirty control repaints its rect grown by this much, to cover anti-aliased edges. */
constexpr float kDirtyPadding = 0.75f;

/** Limits of the user's draw scale. */
constexpr float kDefaultMinScale = 0.5f;
constexpr float kDefaultMaxScale = 4.0f;

/** Knob drag: the range is swept by dragging over this many times the knob's extent. */
constexpr double kDefaultGearing = 4.0;
/** Fine adjustment (Shift or Control) divides the drag and wheel speed by this. */
constexpr double kFineAdjustFactor = 10.0;
/** Wheel change of an unstepped value per notch, and with fine adjustment. */
constexpr double kWheelStep = 0.01;
constexpr double kWheelStepFine = 0.001;

/** Blend weight of a disabled control. */
constexpr float kDisabledBlendWeight = 0.25f;

/** Length of the press animation of a momentary button, in milliseconds. */
constexpr double kClickAnimationMs = 100.0;

/** Default maximum number of characters of a value prompt. */
constexpr int kDefaultTextEntryLength = 7;

/** Size of a font identifier, terminator included. */
constexpr int kMaxFontIdLength = 64;
constexpr const char* kDefaultFont = "Roboto-Regular";
constexpr float kDefaultTextSize = 14.f;

/** How what is drawn combines with what is already there. */
enum class EBlend : int32_t
{
  Default = 0, // source over
  SrcIn = 1,
  SrcOut = 2,
  SrcAtop = 3,
  DstOver = 4,
  DstIn = 5,
  DstOut = 6,
  DstAtop = 7,
  Add = 8,
  XOR = 9,
  Clear = 10 // and anything above 9
};

enum class EAlign : int32_t
{
  Near = 0,
  Center = 1,
  Far = 2
};

enum class EVAlign : int32_t
{
  Top = 0,
  Middle = 1,
  Bottom = 2
};

/** Axis along which a knob or slider is dragged. */
enum class EDirection : int32_t
{
  Vertical = 0,
  Horizontal = 1
};

/** What dragging the editor's corner changes. */
enum class EUIResizerMode : int32_t
{
  Scale = 0, // the draw scale
  Size = 1   // the width and height
};

/** Kinds of mouse cursor; the platform maps them onto its own. */
enum class ECursor : int32_t
{
  Arrow = 0,
  IBeam = 1,
  Wait = 2,
  Cross = 3,
  UpArrow = 4,
  SizeNWSE = 5,
  SizeNESW = 6,
  SizeWE = 7,
  SizeNS = 8,
  SizeAll = 9,
  No = 10,
  Hand = 11,
  AppStarting = 12,
  Help = 13
};

enum class EUIAppearance : int32_t
{
  Light = 0,
  Dark = 1
};

/** Where a resource was found. */
enum class EResourceLocation : int32_t
{
  NotFound = 0,
  AbsolutePath = 1,
  Bundle = 2, // the plug-in's own resource folder
  Shared = 3  // the per-user shared folder
};

enum class EMsgBoxType : int32_t
{
  OK = 0,
  OKCancel = 1,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5
};

enum class EMsgBoxResult : int32_t
{
  None = 0,
  OK = 1,
  Cancel = 2,
  Retry = 4,
  Yes = 6,
  No = 7
};

enum class EFileAction : int32_t
{
  Open = 0,
  Save = 1
};

enum class EFillRule : int32_t
{
  Winding = 0,
  EvenOdd = 1
};

enum class ELineCap : int32_t
{
  Butt = 0,
  Round = 1,
  Square = 2
};

enum class ELineJoin : int32_t
{
  Miter = 0,
  Round = 1,
  Bevel = 2
};

enum class EWinding : int32_t
{
  CW = 0,
  CCW = 1
};

enum class EPatternType : int32_t
{
  Solid = 0,
  Linear = 1,
  Radial = 2,
  Sweep = 3
};

enum class EPatternExtend : int32_t
{
  None = 0,
  Pad = 1,
  Reflect = 2,
  Repeat = 3
};

enum class EGestureType : int32_t
{
  Unknown = 0,
  DoubleTap,
  TripleTap,
  LongPress1,
  LongPress2,
  SwipeLeft,
  SwipeRight,
  SwipeUp,
  SwipeDown,
  Pinch,
  Rotate,
  Pan
};

enum class EGestureState : int32_t
{
  Unknown = 0,
  Began,
  InProcess,
  Ended
};

} // namespace iplug::igraphics
