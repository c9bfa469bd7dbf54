#pragma once
// Helpers of the editor tests: a recording context that also notes the rotation of each
// picture it draws, a clock the meter tests drive, and meter records as the engine sends
// them.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GraphicsFixtures.h"
#include "IPlugBufferSender.h"

namespace kestrel::test
{

/** Notes, for every picture drawn, its name, the rotation in force and its rect. */
class AngleGraphics : public RecordingGraphics
{
public:
  using RecordingGraphics::RecordingGraphics;
  using RecordingGraphics::DrawBitmap;

  struct Drawn
  {
    APIBitmap* bitmap;
    double angle;
    IRECT dest;
    double tx, ty;
  };

  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* pBlend) override
  {
    drawn.push_back({bitmap.GetAPIBitmap(), std::atan2(matrix.mYX, matrix.mXX) * 180.0 / 3.14159265358979323846,
                     dest, matrix.mTX, matrix.mTY});
    RecordingGraphics::DrawBitmap(bitmap, dest, srcX, srcY, pBlend);
  }

  std::vector<Drawn> drawn;
};

/** A clock in seconds that the tests set. */
struct DrivenClock
{
  static inline double now = 1000.0;
  static double Now() { return now; }
};

using MeterData = iplug::ISenderData<1, std::array<float, 128>>;

inline MeterData MeterRecord(float value, int nChans = 1, int tag = 1)
{
  MeterData d(tag, nChans, 0);
  d.vals[0][0] = value;
  return d;
}

} // namespace kestrel::test
