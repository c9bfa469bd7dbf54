#include "IBitmapMeterControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fenmoor
{

using namespace iplug::igraphics;

namespace
{

/** The part of the engine's meter record the meter reads: its first 16 bytes. */
struct MeterRecordHead
{
  int32_t ctrlTag = -1;
  int32_t nChans = 1;
  int32_t chanOffset = 0;
  float value = 0.f;
};
static_assert(sizeof(MeterRecordHead) == 16);

/** A strip of frames stacked vertically, whatever the bitmap says. */
IBitmap StackedFrames(const IBitmap& bitmap)
{
  return bitmap.GetFramesAreHorizontal()
           ? IBitmap(bitmap.GetAPIBitmap(), bitmap.N(), false, bitmap.GetResourceName().c_str())
           : bitmap;
}

IRECT MeterRect(float x, float y, const IBitmap& bitmap)
{
  const int frames = std::max(bitmap.N(), 1);
  return IRECT::MakeXYWH(x, y, static_cast<float>(bitmap.W()), static_cast<float>(bitmap.H() / frames));
}

} // namespace

double WallClockSeconds()
{
  using namespace std::chrono;
  const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<double>(us / 1000000) + static_cast<double>(us % 1000000) / 1000000.0;
}

double MeterMapPosition(const std::vector<MeterMapPoint>& map, double db)
{
  if (map.empty())
    return 0.0;
  if (map.size() == 1)
    return map.front().position;

  const double x = std::clamp(db, map.front().db, map.back().db);
  for (size_t i = 0; i + 1 < map.size(); ++i)
  {
    const MeterMapPoint& p = map[i];
    const MeterMapPoint& q = map[i + 1];
    if (p.db <= x && x <= q.db)
    {
      if (p.db == q.db)
        return p.position;
      return p.position + (x - p.db) / (q.db - p.db) * (q.position - p.position);
    }
  }
  return map.back().position;
}

template <int MAXNC>
IBitmapMeterControl<MAXNC>::IBitmapMeterControl(float x, float y, const IBitmap& bitmap,
                                                const std::vector<MeterMapPoint>& map, float releaseMs,
                                                float peakHoldMs, int paramIdx, float dbOffset, EBlend blend)
: IBitmapControl(MeterRect(x, y, bitmap), StackedFrames(bitmap), paramIdx, blend), mMap(map),
  mReleaseMs(releaseMs), mPeakHoldMs(peakHoldMs), mDbOffset(dbOffset), mLastUpdate(mClock())
{
}

template <int MAXNC>
void IBitmapMeterControl<MAXNC>::SetClock(ClockFunc clock)
{
  mClock = clock ? clock : &WallClockSeconds;
  mLastUpdate = mClock();
}

template <int MAXNC>
void IBitmapMeterControl<MAXNC>::OnMsgFromDelegate(int msgTag, int dataSize, const void* pData)
{
  if (msgTag != 0 || IsDisabled())
    return;

  // A record too short to hold a value reads as silence. The meter has one channel: the
  // record's first value is its level whatever channel offset the record names.
  double level = 0.0;
  if (pData && dataSize >= static_cast<int>(sizeof(MeterRecordHead)))
  {
    MeterRecordHead head;
    std::memcpy(&head, pData, sizeof(head));
    level = head.nChans <= 0 ? mFloor : static_cast<double>(head.value);
  }
  // A level that is not a finite number would stick in the envelope for good.
  if (!std::isfinite(level))
    level = mFloor;

  const double now = mClock();
  double dt = mLastUpdate < 0.0 ? 0.0 : now - mLastUpdate;
  dt = std::min(dt, 0.1); // a long pause decays as one tenth of a second
  mLastUpdate = now;

  bool holding = mHoldUntil > now;
  if (level >= mPeak)
  {
    mPeak = level;
    mHoldUntil = now + static_cast<double>(mPeakHoldMs) / 1000.0;
    holding = true;
  }

  // 60 dB per release time; a clock that went backwards gives no decay.
  double factor = 1.0;
  if (dt > 0.0)
  {
    const double tau = static_cast<double>(mReleaseMs) / 1000.0;
    factor = tau > 0.0 ? std::pow(0.001, dt / tau) : 0.0;
    factor = std::clamp(factor, 0.0, 1.0);
  }
  mEnvelope *= factor;

  if (holding)
  {
    mEnvelope = std::max(mFloor, std::max(mPeak, mEnvelope));
  }
  else
  {
    mPeak = mFloor;
    mEnvelope = std::max(mFloor, std::max(level, mEnvelope));
  }

  const double db = 20.0 * std::log10(mEnvelope);
  const double position = MeterMapPosition(mMap, db + static_cast<double>(mDbOffset));
  SetValue(std::clamp(position, 0.0, 1.0), 0);
  SetDirty(false);
}

template class IBitmapMeterControl<1>;

} // namespace fenmoor
