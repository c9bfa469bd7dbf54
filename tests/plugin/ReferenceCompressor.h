#pragma once
// The compressor's sample loop written the slow, obvious way: one sample at a time, the C
// library's exp and log, every step in the order of its definition. The engine's passes
// must agree with it to within 1e-12 relative.

#include <algorithm>
#include <cmath>

namespace kestrel::test
{

struct ReferenceCompressor
{
  // Settings
  double sampleRate = 48000.0; // effective rate
  double thresholdDb = 0.0;
  double ratio = 1.0;
  double outputGain = 1.0;
  bool softKnee = false;
  bool sidechain = false;
  bool feedback = false;
  bool rms = false;

  // State
  double detectorLevel = 0.0;
  double smoothedOverDb = 0.0;
  double overPeakDb = 0.0;
  double attackCoef = 0.0;
  double releaseCoef = 0.0;
  double prevOutL = 0.0;
  double prevOutR = 0.0;

  // Statistics of the last Process call
  double maxIn = 0.0;
  double maxOut = 0.0;
  double minGain = 1.0;

  static double AttackTime(int n)
  {
    if (n == 0)
      return 1.0;
    const double dn = n;
    return 0.60755 / (dn * dn) + 0.08924 / dn - 0.00006;
  }

  double DetectorCoef() const { return std::exp(-1000.0 / (sampleRate * (rms ? 50.0 : 0.0025))); }

  /** Returns the gain of the sample. */
  double Step(double inL, double inR, double scL, double scR, double& outL, double& outR)
  {
    const double pin = std::sqrt((inL * inL + inR * inR) / 2.0);
    double d = pin;
    if (sidechain)
      d = std::sqrt((scL * scL + scR * scR) / 2.0);
    else if (feedback)
      d = std::sqrt((prevOutL * prevOutL + prevOutR * prevOutR) / 2.0);

    detectorLevel = d + (detectorLevel - d) * DetectorCoef();
    const double x = std::max(0.0, detectorLevel);
    const double levelDb = x < 1e-25 ? -149.0 : std::log(x) * 8.685889638065037;
    const double over = levelDb - thresholdDb;

    double a = overPeakDb;
    if (over > overPeakDb)
    {
      const int k = static_cast<int>(std::min(119.0, std::floor(std::fabs(over))));
      attackCoef = std::exp(-1.0 / (sampleRate * AttackTime(k)));
      releaseCoef = std::exp(-1.0 / (sampleRate * std::max(0.001, over / 125.0)));
      a = over;
    }

    const double c = std::max(0.0, over);
    const double q = c > smoothedOverDb ? attackCoef : releaseCoef;
    smoothedOverDb = c + (smoothedOverDb - c) * q;

    const double r = softKnee ? std::min(smoothedOverDb, 6.0) * (ratio - 1.0) / 6.0 + 1.0 : ratio;
    const double g = std::exp((r - 1.0) * smoothedOverDb / r * (-0.11512925464970228));

    overPeakDb = a + (overPeakDb - a) * releaseCoef;
    prevOutL = inL * g;
    prevOutR = inR * g;
    outL = inL * g * outputGain;
    outR = inR * g * outputGain;

    maxIn = std::max(maxIn, pin);
    maxOut = std::max(maxOut, std::sqrt((outL * outL + outR * outR) / 2.0));
    minGain = std::min(minGain, g);
    return g;
  }

  void Process(const double* inL, const double* inR, const double* scL, const double* scR, double* outL,
               double* outR, int frames)
  {
    maxIn = 0.0;
    maxOut = 0.0;
    minGain = 1.0;
    for (int i = 0; i < frames; ++i)
      Step(inL[i], inR[i], scL[i], scR[i], outL[i], outR[i]);
  }
};

} // namespace kestrel::test
