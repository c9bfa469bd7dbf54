#pragma once
// Envelope followers in the manner of the classic "simple" compressor sources: a one-pole
// detector with a time constant, and a pair of them for attack and release. The plug-in
// keeps two AttRelEnvelope objects and retunes them to its processing rate.

#include <cstdint>

namespace chunkware_simple
{

/** One-pole envelope detector. The coefficient follows from time constant, sample rate
 *  and shape (see setCoef); run() moves a state towards its input by that coefficient. */
class EnvelopeDetector
{
public:
  /** ms: time constant in milliseconds; sampleRate in Hz; shape 0 = exponential. */
  EnvelopeDetector(double ms = 1.0, double sampleRate = 44100.0, double shape = 0.0);
  virtual ~EnvelopeDetector() = default;

  virtual void setTc(double ms);
  virtual double getTc() const { return timeConstant_; }
  virtual void setSampleRate(double sampleRate);
  virtual double getSampleRate() const { return sampleRate_; }
  virtual void setShape(double shape);
  virtual double getShape() const { return shape_; }

  double getCoef() const { return coef_; }

  /** One step of the follower: state := in + coef·(state − in). */
  void run(double in, double& state) const { state = in + coef_ * (state - in); }

protected:
  /** Shape 0: coef = exp(−1000 / (ms · sampleRate)), the one-pole that falls to 1/e in ms.
   *  Any other shape: n = max(1, sampleRate · ms / 1000) samples and
   *  coef = 1/n (shape 1), (1/n)·(1 − shape)/shape (shape < 1), (1/n)·shape (shape > 1). */
  virtual void setCoef();

  double sampleRate_; // Hz
  double timeConstant_; // ms
  double shape_;
  double coef_;
  std::int32_t reserved_ = 0; // always 0
};

/** Attack and release detectors (both exponential) sharing one sample rate. */
class AttRelEnvelope
{
public:
  AttRelEnvelope(double attackMs = 10.0, double releaseMs = 100.0, double sampleRate = 44100.0);
  virtual ~AttRelEnvelope() = default;

  virtual void setAttack(double ms);
  virtual double getAttack() const { return attack_.getTc(); }
  virtual void setRelease(double ms);
  virtual double getRelease() const { return release_.getTc(); }
  /** Retunes both detectors. */
  virtual void setSampleRate(double sampleRate);
  virtual double getSampleRate() const { return attack_.getSampleRate(); }

  const EnvelopeDetector& attackDetector() const { return attack_; }
  const EnvelopeDetector& releaseDetector() const { return release_; }

  /** Follows in with the attack coefficient while it rises above state, else release. */
  void run(double in, double& state) const
  {
    if (in > state)
      attack_.run(in, state);
    else
      release_.run(in, state);
  }

private:
  EnvelopeDetector attack_;
  EnvelopeDetector release_;
};

} // namespace chunkware_simple
