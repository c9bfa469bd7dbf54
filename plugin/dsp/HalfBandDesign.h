#pragma once
// Coefficient design for the half-band filters of the 2× resampling stages.
//
// Frequencies are fractions of the stage's high (2×) sample rate. A half-band filter is
// symmetric about a quarter of that rate: with a transition width w the pass band ends at
// 0.25 − w/2 and the stop band starts at 0.25 + w/2. When such a stage decimates, whatever
// lies in its stop band folds onto its pass band, and whatever lies in its transition band
// folds onto the transition band itself; interpolation mirrors the same way.
//
// Two kinds are designed here:
//  - IIR: the two-path polyphase elliptic half-band,
//      H(z) = ½·[A0(z²) + z⁻¹·A1(z²)],
//    where each path is a chain of first-order all-pass sections (a + z⁻²)/(1 + a·z⁻²).
//    Low delay, nearly flat pass band, non-linear phase.
//  - FIR: a linear-phase half-band (Kaiser-windowed sinc); long, but with constant delay.
//
// Design runs at set-up time only (it allocates); nothing here is meant for the audio thread.

#include <complex>
#include <vector>

namespace fenmoor
{

/** All-pass coefficients of an elliptic two-path half-band, in ascending order.
 *  Coefficient i belongs to path (i % 2): path 0 takes the even indices, path 1 the odd
 *  ones. The count is always even, so both paths have the same number of sections. */
struct IirHalfBand
{
  std::vector<double> coefs;
};

/** Linear-phase half-band: the full symmetric impulse response (length 4·J − 1, centre tap
 *  0.5 at index 2·J − 1, every other tap at an even distance from the centre is zero). */
struct FirHalfBand
{
  std::vector<double> taps;
  /** Index of the centre tap, which is also the delay in high-rate samples. */
  int Centre() const { return static_cast<int>(taps.size() / 2); }
};

/** Designs the elliptic two-path half-band with at least attenuationDb of stop-band
 *  attenuation from 0.25 + transitionWidth/2 up to 0.5. transitionWidth is clamped into
 *  [1e-4, 0.49] and attenuationDb into [20, 220]: deeper stop bands rest on the two paths
 *  cancelling each other to better than double precision can hold. */
IirHalfBand DesignIirHalfBand(double transitionWidth, double attenuationDb);

/** Designs a linear-phase half-band with at least attenuationDb of stop-band attenuation
 *  from 0.25 + transitionWidth/2 up, and at most the same ripple in the pass band.
 *  Same clamping as DesignIirHalfBand. */
FirHalfBand DesignFirHalfBand(double transitionWidth, double attenuationDb);

/** Frequency response of the IIR half-band at f (fraction of the high rate). */
std::complex<double> Response(const IirHalfBand& filter, double f);

/** Frequency response of the FIR half-band at f, without its linear-phase delay term. */
std::complex<double> Response(const FirHalfBand& filter, double f);

/** Group delay of the IIR half-band at DC, in high-rate samples. Both paths are all-pass
 *  with unit gain, so the phase of their sum is the mean of their phases and the delay is
 *  ½ + Σ (1 − a)/(1 + a) over all coefficients. */
double GroupDelayAtDc(const IirHalfBand& filter);

/** Smallest attenuation (dB, positive) over the stop band [0.25 + transitionWidth/2, 0.5],
 *  sampled on a dense grid. Used to check designs. */
double MinStopBandAttenuationDb(const IirHalfBand& filter, double transitionWidth);
double MinStopBandAttenuationDb(const FirHalfBand& filter, double transitionWidth);

} // namespace fenmoor
