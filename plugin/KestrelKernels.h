#pragma once
// The passes of the compressor's sample loop.
//
// Kestrel::ProcessDSPBlock works through a block in chunks of at most kChunkSize samples.
// Within a chunk it runs these passes one after the other; only two of them carry state from
// sample to sample (the detector's one-pole and the gain computer), so the others are plain
// loops that the compiler turns into SIMD code. Each pass exists in two builds: generic code
// for any x86-64 (or other) processor, and an AVX2/FMA build chosen at run time when the
// processor has those instructions. The two agree to within a few units in the last place;
// neither allocates, locks or calls the system.

namespace fenmoor::kernels
{

/** Largest number of samples one pass call handles (the caller's chunk size). */
constexpr int kChunkSize = 256;
/** Entries of the attack-time table: whole decibels of overshoot 0 … 119. */
constexpr int kAttackTableSize = 120;

/** Recursive state of the gain computer. */
struct GainComputerState
{
  double smoothedOverDb = 0.0;
  double overPeakDb = 0.0;
  double attackCoef = 0.0;
  double releaseCoef = 0.0;
};

/** Rate-dependent constants of the gain computer. */
struct GainComputerRate
{
  /** The effective sample rate. */
  double sampleRate = 44100.0;
  /** exp(−1 / (sampleRate × attack time)) for each whole dB of overshoot. */
  const double* attackCoefByDb = nullptr;
};

/** What ApplyGain reports about the chunk it processed. */
struct GainStats
{
  double maxMeanSquare = 0.0; // largest (L² + R²)/2 of the output
  double minGain = 1.0;       // smallest gain, never above 1
  double lastGain = 1.0;      // gain of the last sample
};

struct Kernels
{
  const char* name;

  /** dst[i] := src[i] when finite, else 0. dst may be src. */
  void (*copyFinite)(const double* src, double* dst, int n);

  /** d[i] := sqrt((l[i]² + r[i]²)/2), with a non-finite result replaced by 0. Returns the
   *  largest (l[i]² + r[i]²)/2 (≥ 0). */
  double (*pairLevel)(const double* l, const double* r, double* d, int n);

  /** l[i] := srcL[i] and r[i] := srcR[i] where finite, else 0; then as pairLevel on l and r.
   *  l may be srcL and r srcR; d overlaps none of them. */
  double (*copyFinitePairLevel)(const double* srcL, const double* srcR, double* l, double* r, double* d, int n);

  /** copyFinitePairLevel, then smoothDetector(level, level, n, coef, state) with the result
   *  stored back in state (same results, one pass). */
  double (*copyFinitePairLevelSmooth)(const double* srcL, const double* srcR, double* l, double* r, double* level,
                                      int n, double coef, double& state);

  /** The largest (l[i]² + r[i]²)/2 (≥ 0). */
  double (*maxMeanSquare)(const double* l, const double* r, int n);

  /** level[i] := d[i] + (level[i−1] − d[i])·coef, starting from state; returns the last
   *  level (or state when n ≤ 0). level may be d. */
  double (*smoothDetector)(const double* d, double* level, int n, double coef, double state);

  /** over[i] := level in dB − thresholdDb, where the level in dB is −149 below 1e-25 and
   *  ln(level)·8.685889638065037 otherwise (negative levels count as 0). over must not overlap level. */
  void (*overshoot)(const double* level, double* over, int n, double thresholdDb);

  /** The gain computer's recursion: the overshoot tracker with its time-constant updates and
   *  the attack/release smoothing. smoothed[i] := the smoothed overshoot after sample i. */
  void (*smoothOvershoot)(const double* over, double* smoothed, int n, GainComputerState& state,
                          const GainComputerRate& rate);

  /** g[i] from the smoothed overshoot (soft knee over the first 6 dB when softKnee), which
   *  smoothedToGain then holds instead; l[i] := l[i]·g[i]·outputGain and r[i] likewise, in
   *  place. The three buffers must not overlap. */
  GainStats (*applyGain)(double* smoothedToGain, double* l, double* r, int n, double ratio, bool softKnee,
                         double outputGain);
};

/** Code for any processor of the build's architecture. */
const Kernels& GenericKernels();
/** The AVX2/FMA build, or null when this processor (or this build) lacks it. */
const Kernels* Avx2Kernels();
/** The AVX-512 build, or null when this processor (or this build) lacks it. */
const Kernels* Avx512Kernels();
/** The fastest build this processor can run. */
const Kernels& BestKernels();

} // namespace fenmoor::kernels
