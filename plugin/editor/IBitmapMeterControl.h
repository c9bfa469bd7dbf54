#pragma once
// Kestrel's needle meter: a frame strip whose frame follows the level messages of the
// engine with VU-like ballistics. A new peak moves the needle at once and is held for the
// peak hold time; then the needle falls by 60 dB per release time. The displayed level is
// turned into a needle position by a piecewise-linear map from decibels.
//
// The meter has no timer of its own: it moves when a message arrives and stays where the
// last one left it. Its clock is the wall clock unless a test gives it another.

#include <vector>

#include "IBitmapControls.h"

namespace fenmoor
{

using iplug::igraphics::EBlend;
using iplug::igraphics::IBitmap;
using iplug::igraphics::IBitmapControl;
using iplug::igraphics::kNoParameter;

/** One point of a meter map: a level in decibels and the needle position it gives. */
struct MeterMapPoint
{
  double db = 0.0;
  double position = 0.0;
};

/**
 * The needle position (0 … 1) of a map (points in ascending db) for a level in dB: the
 * level clamped to the map's range and interpolated along the first segment holding it.
 * A one-point map gives its point's position, an empty map 0.
 */
double MeterMapPosition(const std::vector<MeterMapPoint>& map, double db);

/** Seconds of the wall clock with microsecond resolution. */
double WallClockSeconds();

template <int MAXNC = 1>
class IBitmapMeterControl : public IBitmapControl
{
public:
  using ClockFunc = double (*)();

  /** The lowest level the meter holds: 1e-9 (−180 dB). */
  static constexpr double kFloor = 1e-9;

  /** A meter of one frame of the strip (frames stacked vertically) at (x, y). */
  IBitmapMeterControl(float x, float y, const IBitmap& bitmap, const std::vector<MeterMapPoint>& map,
                      float releaseMs, float peakHoldMs, int paramIdx = kNoParameter, float dbOffset = 0.f,
                      EBlend blend = EBlend::Default);
  ~IBitmapMeterControl() override = default;

  /** A level message (message tag 0): the first value of the record, a linear amplitude. */
  void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData) override;

  void SetMap(const std::vector<MeterMapPoint>& map) { mMap = map; }
  const std::vector<MeterMapPoint>& GetMap() const { return mMap; }

  /** Replaces the clock (seconds); the time since the last update restarts from now. */
  void SetClock(ClockFunc clock);

  double GetEnvelope() const { return mEnvelope; }
  float GetReleaseMs() const { return mReleaseMs; }
  float GetPeakHoldMs() const { return mPeakHoldMs; }
  float GetDbOffset() const { return mDbOffset; }

private:
  ClockFunc mClock = &WallClockSeconds;
  double mFloor = kFloor;
  std::vector<MeterMapPoint> mMap;
  float mReleaseMs;
  float mPeakHoldMs;
  float mDbOffset;
  double mEnvelope = kFloor;
  double mPeak = kFloor;
  double mHoldUntil = 0.0;
  double mLastUpdate = 0.0;
};

extern template class IBitmapMeterControl<1>;

} // namespace fenmoor
