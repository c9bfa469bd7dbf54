// Kestrel: the detector and gain computer, and the coefficient and make-up calculations.
//
// Per sample i of a block (rate fs = the effective rate):
//   d      = stereo-linked level of the detector source: sqrt((a² + b²)/2) of the side-chain
//            pair, or of the previous output pair (feedback), or of the input pair
//   level  = d + (level − d)·detectorCoef
//   over   = 20·log10(max(0, level)) − threshold      (−149 dB below 1e-25)
//   if over > overPeak: attack/release coefficients from over; overPeak moves towards over
//   s      = c + (s − c)·(c > s ? attack : release),   c = max(0, over)
//   g      = 10^(−s·(1 − 1/r)/20),   r = ratio, or grown from 1 over the first 6 dB (soft knee)
//   out    = in·g·outputGain
//
// Only the detector's one-pole and the gain computer carry state from sample to sample. The
// feed-forward and side-chain modes therefore run as a chain of passes over chunks of the
// block (see KestrelKernels.h), of which only those two are sample-by-sample loops. Feedback
// detection needs each sample's output before the next sample's level, so it runs the same
// passes one sample at a time.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kestrel.h"

namespace fenmoor
{

namespace
{
constexpr double kNeperPerDb = 0.11512925464970228; // ln 10 / 20
constexpr double kPeakTimeMs = 0.0025;
constexpr double kRmsTimeMs = 50.0;

bool IsFinite(double x) { return std::fabs(x) <= std::numeric_limits<double>::max(); }
} // namespace

void Kestrel::ProcessDSPBlock(const double* inL, const double* inR, const double* scL, const double* scR,
                              double* outL, double* outR, int frames, double& maxIn, double& maxOut,
                              double& minGain)
{
  maxIn = 0.0;
  maxOut = 0.0;
  minGain = 1.0;
  if (frames <= 0)
    return;

  // Parameters are read once per block.
  const double blockOutputGain = outputGain.load(std::memory_order_relaxed);
  const double blockThresholdDb = thresholdDb.load(std::memory_order_relaxed);
  const double blockRatio = ratio.load(std::memory_order_relaxed);
  const bool blockSoftKnee = softKnee.load(std::memory_order_relaxed) == 1;
  const bool fromSidechain = detectSidechain.load(std::memory_order_relaxed) == 1;
  const bool fromFeedback = !fromSidechain && detectFeedback.load(std::memory_order_relaxed) == 1;
  const double coef = detectorCoef.load(std::memory_order_relaxed);

  const kernels::Kernels& k = *dspKernels;

  // The passes work in place on the output buffers; non-finite input samples enter as
  // silence. Feed-forward from the input pair, the copy is made with the detector's first
  // pass, a chunk at a time.
  const bool copyWithLevel = !fromSidechain && !fromFeedback;
  if (!copyWithLevel)
  {
    k.copyFinite(inL, outL, frames);
    k.copyFinite(inR, outR, frames);
  }

  kernels::GainComputerState gc{smoothedOverDb, overPeakDb, attackCoef, releaseCoef};
  const double fs = GetEffectiveSampleRate();
  const kernels::GainComputerRate rate{fs, AttackCoefficients(fs)};

  double maxInSquare = 0.0;
  double maxOutSquare = 0.0;

  if (fromFeedback)
  {
    // The detector hears the previous sample's output: one sample at a time.
    double d = 0.0;
    double level = 0.0;
    double over = 0.0;
    double smoothed = 0.0;
    for (int i = 0; i < frames; ++i)
    {
      maxInSquare = std::max(maxInSquare, k.maxMeanSquare(outL + i, outR + i, 1));
      k.pairLevel(&prevOutL, &prevOutR, &d, 1);
      detectorLevel = k.smoothDetector(&d, &level, 1, coef, detectorLevel);
      k.overshoot(&level, &over, 1, blockThresholdDb);
      k.smoothOvershoot(&over, &smoothed, 1, gc, rate);
      const double inLeft = outL[i];
      const double inRight = outR[i];
      const kernels::GainStats stats =
        k.applyGain(&smoothed, outL + i, outR + i, 1, blockRatio, blockSoftKnee, blockOutputGain);
      prevOutL = inLeft * stats.lastGain;
      prevOutR = inRight * stats.lastGain;
      maxOutSquare = std::max(maxOutSquare, stats.maxMeanSquare);
      minGain = std::min(minGain, stats.minGain);
    }
  }
  else
  {
    alignas(64) double levels[kernels::kChunkSize];
    alignas(64) double work[kernels::kChunkSize];
    for (int start = 0; start < frames; start += kernels::kChunkSize)
    {
      const int n = std::min(kernels::kChunkSize, frames - start);
      double* l = outL + start;
      double* r = outR + start;

      if (fromSidechain)
      {
        maxInSquare = std::max(maxInSquare, k.maxMeanSquare(l, r, n));
        k.pairLevel(scL + start, scR + start, levels, n);
        detectorLevel = k.smoothDetector(levels, levels, n, coef, detectorLevel);
      }
      else
        maxInSquare = std::max(maxInSquare, k.copyFinitePairLevelSmooth(inL + start, inR + start, l, r, levels, n,
                                                                        coef, detectorLevel));
      k.overshoot(levels, work, n, blockThresholdDb);
      k.smoothOvershoot(work, work, n, gc, rate);

      const double lastLeft = l[n - 1];
      const double lastRight = r[n - 1];
      const kernels::GainStats stats = k.applyGain(work, l, r, n, blockRatio, blockSoftKnee, blockOutputGain);
      prevOutL = lastLeft * stats.lastGain;
      prevOutR = lastRight * stats.lastGain;
      maxOutSquare = std::max(maxOutSquare, stats.maxMeanSquare);
      minGain = std::min(minGain, stats.minGain);
    }
  }

  smoothedOverDb = gc.smoothedOverDb;
  overPeakDb = gc.overPeakDb;
  attackCoef = gc.attackCoef;
  releaseCoef = gc.releaseCoef;
  RecoverFromNonFiniteState();

  // The largest root is the root of the largest mean square.
  maxIn = std::sqrt(maxInSquare);
  maxOut = std::sqrt(maxOutSquare);
}

void Kestrel::RecoverFromNonFiniteState()
{
  // The detector never takes in a non-finite level, so its state stays finite; should it
  // still become non-finite, it would stop compressing for good, so it starts afresh instead.
  if (IsFinite(detectorLevel) && IsFinite(smoothedOverDb) && IsFinite(overPeakDb) && IsFinite(attackCoef) &&
      IsFinite(releaseCoef) && IsFinite(prevOutL) && IsFinite(prevOutR))
    return;
  detectorLevel = 0.0;
  smoothedOverDb = 0.0;
  overPeakDb = 0.0;
  attackCoef = 0.0;
  releaseCoef = 0.0;
  prevOutL = 0.0;
  prevOutR = 0.0;
}

void Kestrel::UpdateOutputGain()
{
  const double makeup = autoMakeup.load(std::memory_order_relaxed) == 1 ? CalculateMakeupGain() : 0.0;
  outputGain = std::exp((makeup + gainDb.load(std::memory_order_relaxed)) * kNeperPerDb);
}

double Kestrel::CalculateMakeupGain() const
{
  const double t = std::fabs(thresholdDb.load(std::memory_order_relaxed));
  return 0.5 * (t - t / std::max(1.0, ratio.load(std::memory_order_relaxed) - 1.0));
}

void Kestrel::UpdateRMSCoefficient()
{
  const double timeMs = detectRms.load(std::memory_order_relaxed) == 0 ? kPeakTimeMs : kRmsTimeMs;
  detectorCoef = std::exp(-1000.0 / (GetEffectiveSampleRate() * timeMs));
}

void Kestrel::UpdateEnvelopeSampleRates()
{
  const double fs = GetEffectiveSampleRate();
  levelEnvelope.setSampleRate(fs);
  meterEnvelope.setSampleRate(fs);
  AttackCoefficients(fs);
  UpdateRMSCoefficient();
}

const double* Kestrel::AttackCoefficients(double fs)
{
  // exp(−1 / (fs × attack time)) for every table entry, computed once per rate instead of in
  // every sample where the time constants change.
  if (fs != attackCoefRate)
  {
    for (size_t n = 0; n < attackCoefTable.size(); ++n)
      attackCoefTable[n] = std::exp(-1.0 / (fs * attackTimeTable[n]));
    attackCoefRate = fs;
  }
  return attackCoefTable.data();
}

} // namespace fenmoor
