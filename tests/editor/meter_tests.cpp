// The needle meter: its decibel maps, its ballistics on a driven clock, and the messages it
// ignores.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EditorFixtures.h"
#include "IBitmapMeterControl.h"

using namespace kestrel::test;
using fenmoor::IBitmapMeterControl;
using fenmoor::MeterMapPoint;

namespace
{

// Tests the bitmap needle meter and the free function that maps decibels to a needle position. The
// map cases fix linear interpolation between points, clamping past either end, and the results for
// a single point, no points and a vertical step. The rig attaches a meter with a chosen map,
// release time and hold time, and points it at a driven clock that starts at 1000 s. At sets that
// clock and delivers one level message, then returns the needle position. With the wide map, DbAt
// turns the position back into decibels, so hold, fall and gap behaviour can be read directly.
const std::vector<MeterMapPoint> kMapA = {{-50.0, 0.0}, {10.0, 1.0}};
const std::vector<MeterMapPoint> kMapB = {{-15.0, 0.0}, {0.0, 1.0}};
/** A map wide enough that the ballistics can be read off in dB: dB = 200 × position − 200. */
const std::vector<MeterMapPoint> kWide = {{-200.0, 0.0}, {0.0, 1.0}};

TEST(MeterMap, PiecewiseLinearAndClampedToItsEnds)
{
  struct Case
  {
    std::vector<MeterMapPoint> map;
    double db, position;
  };
  // Map A at 0 dB gives (0 + 50) / 60. Map B at -6.02 dB gives (15 - 6.02) / 15 ≈ 0.5986. On the
  // three-point map, -30 dB lies halfway from -40 to -20, so it gives halfway from 0 to 0.5, which
  // is 0.25.
  const Case cases[] = {
    {kMapA, 0.0, 50.0 / 60.0},   {kMapA, 10.0, 1.0},  {kMapA, 25.0, 1.0},   {kMapA, -50.0, 0.0},
    {kMapA, -80.0, 0.0},         {kMapB, 20.0 * std::log10(0.5), 0.59863},  {kMapB, -15.0, 0.0},
    {{{-3.0, 0.4}}, 12.0, 0.4},  // one point
    {{}, 0.0, 0.0},
    {{{-10.0, 0.2}, {-10.0, 0.7}, {0.0, 1.0}}, -10.0, 0.2}, // a vertical step takes its first point
    {{{-40.0, 0.0}, {-20.0, 0.5}, {0.0, 1.0}}, -30.0, 0.25},
    {{{-40.0, 0.0}, {-20.0, 0.5}, {0.0, 1.0}}, -10.0, 0.75},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(fenmoor::MeterMapPosition(c.map, c.db), c.position, 1e-5) << c.db << " dB";
}

struct MeterRig
{
  OpenEditor e;
  IBitmapMeterControl<1>* meter = nullptr;

  explicit MeterRig(const std::vector<MeterMapPoint>& map, float releaseMs = 300.f, float holdMs = 50.f)
  {
    // The strip is 88 frames of 180 × 66 stacked vertically. The meter's rect is one frame.
    e.g->resources["vu.png"] = {180, 66 * 88};
    DrivenClock::now = 1000.0;
    meter = e.Attach(new IBitmapMeterControl<1>(28, 35, e.g->LoadBitmap("vu.png", 88), map, releaseMs, holdMs), 1);
    // The clock is set before any message, so every timestamp comes from DrivenClock::now.
    meter->SetClock(&DrivenClock::Now);
  }

  /** A message at time t (seconds after the start) carrying a level. */
  double At(double t, float level)
  {
    DrivenClock::now = 1000.0 + t;
    const MeterData d = MeterRecord(level);
    meter->OnMsgFromDelegate(0, static_cast<int>(sizeof(d)), &d);
    return meter->GetValue();
  }
  double DbAt(double t, float level) { return 200.0 * At(t, level) - 200.0; }
};

TEST(Meter, RectIsOneFrameAndLevelsGoThroughTheMap)
{
  MeterRig a(kMapA);
  EXPECT_EQ(a.meter->GetRECT(), IRECT(28, 35, 208, 101));
  EXPECT_NEAR(a.At(0.0, 1.0f), 0.8333, 1e-4) << "0 dB on map A";
  // A level of 100 is +40 dB, past map A's end at +10, so it clamps to 1.
  EXPECT_NEAR(a.At(0.01, 100.f), 1.0, 1e-12) << "+40 dB pins the needle";

  MeterRig b(kMapB);
  EXPECT_NEAR(b.At(0.0, 0.5f), 0.599, 1e-3) << "-6.02 dB on map B";
  b.meter->SetMap(kMapA);
  // After SetMap, a level of 1e-4 (-80 dB) lies below map A's -50 dB start, so the needle falls
  // toward 0 and reaches it by 0.3 s.
  b.At(0.1, 1e-4f);
  b.At(0.2, 1e-4f);
  EXPECT_NEAR(b.At(0.3, 1e-4f), 0.0, 1e-12) << "after the fall, -80 dB on map A rests at 0";
}

TEST(Meter, RisesAtOnceHoldsFiftyMillisecondsThenFallsSixtyDbPerReleaseTime)
{
  MeterRig m(kWide);
  // A level of 0.01 is -40 dB.
  EXPECT_NEAR(m.DbAt(0.0, 0.01f), -40.0, 1e-3);
  EXPECT_NEAR(m.DbAt(0.01, 1.0f), 0.0, 1e-3) << "from -40 dB to 0 dB in one message";

  // The level drops far below; messages every 10 ms.
  std::vector<double> db;
  for (int k = 1; k <= 40; ++k)
    db.push_back(m.DbAt(0.01 + 0.01 * k, 1e-9f));
  // The first four messages, 10 to 40 ms after the peak, fall within the 50 ms hold.
  for (int k = 1; k <= 4; ++k)
    EXPECT_NEAR(db[static_cast<size_t>(k - 1)], 0.0, 1e-6) << "held at " << 10 * k << " ms";
  EXPECT_LT(db[4], -1.0) << "falling once the 50 ms have passed";
  // At 300 ms release, 60 dB falls in every 300 ms: 6 dB per 10 ms message, so 30 messages later
  // the needle is 60 dB lower.
  for (size_t k = 5; k + 30 < db.size(); ++k)
    EXPECT_NEAR(db[k + 30] - db[k], -60.0, 1e-3) << "60 dB in every 300 ms";
}

TEST(Meter, AGapDecaysAsATenthOfASecondAndABackwardsClockNotAtAll)
{
  MeterRig m(kWide);
  m.At(0.0, 1.0f);
  // The fall is measured from the peak message: 60 ms at 0.2 dB per ms is 12 dB.
  const double afterHold = m.DbAt(0.06, 1e-9f); // the first message after the hold: 60 ms of fall
  EXPECT_NEAR(afterHold, -12.0, 1e-3);
  // The 5 s gap counts as 100 ms, which is 20 dB more.
  EXPECT_NEAR(m.DbAt(5.06, 1e-9f), afterHold - 20.0, 1e-3) << "5 s of silence fall like 0.1 s";
  // The clock steps back from 5.06 to 4.0. The negative interval adds no fall.
  EXPECT_NEAR(m.DbAt(4.0, 1e-9f), afterHold - 20.0, 1e-3) << "the clock went back: no decay";
  // 30 ms after 4.0 brings 6 dB more.
  EXPECT_NEAR(m.DbAt(4.03, 1e-9f), afterHold - 26.0, 1e-3) << "and decays again from there";
}

TEST(Meter, ZeroReleaseFollowsTheLevelOnceTheHoldEnds)
{
  MeterRig m(kWide, 0.f, 50.f);
  m.At(0.0, 1.0f);
  EXPECT_NEAR(m.DbAt(0.02, 0.1f), 0.0, 1e-6) << "held";
  // With zero release, the needle goes straight to the level once the hold ends: 0.1 is -20 dB.
  EXPECT_NEAR(m.DbAt(0.06, 0.1f), -20.0, 1e-3);
}

TEST(Meter, IgnoresOtherMessagesAndReadsShortOrEmptyOnesAsSilence)
{
  MeterRig m(kWide);
  const MeterData loud = MeterRecord(1.0f);
  m.meter->OnMsgFromDelegate(1, static_cast<int>(sizeof(loud)), &loud);
  EXPECT_EQ(m.meter->GetValue(), 0.0) << "message tag 1 is not a level";
  m.meter->SetDisabled(true);
  m.meter->OnMsgFromDelegate(0, static_cast<int>(sizeof(loud)), &loud);
  EXPECT_EQ(m.meter->GetValue(), 0.0) << "a disabled meter stays";
  m.meter->SetDisabled(false);

  EXPECT_NEAR(m.DbAt(0.0, 1.0f), 0.0, 1e-6);
  DrivenClock::now = 1000.2;
  // The 200 ms since the peak count as 100 ms, giving 20 dB of fall.
  m.meter->OnMsgFromDelegate(0, 15, &loud);
  EXPECT_NEAR(200.0 * m.meter->GetValue() - 200.0, -20.0, 1e-3) << "15 bytes: silence, the needle falls";

  const MeterData noChannels = MeterRecord(1.0f, 0);
  DrivenClock::now = 1000.3;
  m.meter->OnMsgFromDelegate(0, static_cast<int>(sizeof(noChannels)), &noChannels);
  // Another 100 ms brings the needle 20 dB lower, to -40.
  EXPECT_NEAR(200.0 * m.meter->GetValue() - 200.0, -40.0, 1e-3) << "no channels: the floor";
}

TEST(Meter, ANonFiniteLevelDoesNotStickTheNeedle)
{
  MeterRig m(kWide);
  // With this map, both an infinite and a NaN level read as -180 dB.
  EXPECT_NEAR(m.DbAt(0.0, std::numeric_limits<float>::infinity()), -180.0, 1e-3);
  EXPECT_NEAR(m.DbAt(0.01, std::numeric_limits<float>::quiet_NaN()), -180.0, 1e-3);
  EXPECT_NEAR(m.DbAt(0.02, 0.1f), -20.0, 1e-3) << "the next real level shows";
  EXPECT_LT(m.DbAt(0.5, 1e-9f), -25.0) << "and falls again";
}

TEST(Meter, DrawsTheFrameOfItsNeedlePosition)
{
  MeterRig m(kMapA);
  m.At(0.0, 0.5f); // -6.02 dB, position 0.733: frame nearest(87 × 0.733) + 1 = 65
  m.e.g->Clear();
  // Clearing before the Tick leaves only this frame's bitmap draw to count.
  m.e.g->Tick();
  EXPECT_EQ(m.e.g->Count("bitmap src 0 4224 dest 28 35"), 1); // 64 frames of 66 down the strip

}

} // namespace
