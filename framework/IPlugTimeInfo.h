#pragma once
// The host's transport as the processor last saw it.

namespace iplug
{

/** Tempo and positions of the current block; -1 marks a position the host did not give. */
struct ITimeInfo
{
  double mTempo = 120.0;        // beats per minute
  double mSamplePos = -1.0;     // samples since the start of the timeline
  double mPPQPos = -1.0;        // quarter notes since the start of the timeline
  double mLastBar = -1.0;       // quarter-note position of the start of the current bar
  double mCycleStart = -1.0;    // loop start, in quarter notes
  double mCycleEnd = -1.0;      // loop end, in quarter notes
  int mNumerator = 4;
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
};

} // namespace iplug
