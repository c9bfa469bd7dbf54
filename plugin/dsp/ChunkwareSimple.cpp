/*
 * Builds the one-pole envelope followers: each setter stores its value and recomputes the
 * coefficient through setCoef, so the coefficient always matches the latest settings. The
 * attack/release pair forwards every sample-rate change to both of its exponential detectors.
 */
#include "ChunkwareSimple.h"

#include <algorithm>
#include <cmath>

namespace chunkware_simple
{

EnvelopeDetector::EnvelopeDetector(double ms, double sampleRate, double shape)
  : sampleRate_(sampleRate), timeConstant_(ms), shape_(shape), coef_(0.0)
{
  // setCoef is virtual; during construction this call resolves to this class's version,
  // which is the one wanted here.
  EnvelopeDetector::setCoef();
}

void EnvelopeDetector::setTc(double ms)
{
  timeConstant_ = ms;
  setCoef();
}

void EnvelopeDetector::setSampleRate(double sampleRate)
{
  sampleRate_ = sampleRate;
  setCoef();
}

void EnvelopeDetector::setShape(double shape)
{
  shape_ = shape;
  setCoef();
}

void EnvelopeDetector::setCoef()
{
  if (shape_ == 0.0)
  {
    // Exponential shape, e.g. 10 ms at 48000 Hz: exp(−1000/480000) ≈ 0.99792 per sample.
    coef_ = std::exp(-1000.0 / (timeConstant_ * sampleRate_));
    return;
  }
  // Holding n at one sample or more keeps the shape-1 coefficient 1/n at most 1; for example, 0.01
  // ms at 44100 Hz gives 0.441 samples, raised to 1.
  const double n = std::max(1.0, sampleRate_ * timeConstant_ / 1000.0);
  if (shape_ == 1.0)
    coef_ = 1.0 / n;
  else if (shape_ < 1.0)
    coef_ = (1.0 / n) * (1.0 - shape_) / shape_;
  else
    coef_ = (1.0 / n) * shape_;
}

AttRelEnvelope::AttRelEnvelope(double attackMs, double releaseMs, double sampleRate)
  : attack_(attackMs, sampleRate, 0.0), release_(releaseMs, sampleRate, 0.0)
{
}

void AttRelEnvelope::setAttack(double ms) { attack_.setTc(ms); }

void AttRelEnvelope::setRelease(double ms) { release_.setTc(ms); }

void AttRelEnvelope::setSampleRate(double sampleRate)
{
  attack_.setSampleRate(sampleRate);
  release_.setSampleRate(sampleRate);
}

} // namespace chunkware_simple
