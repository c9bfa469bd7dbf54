#include "HalfBandDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace fenmoor
{
namespace
{

constexpr double kPi = std::numbers::pi;

double ClampWidth(double transitionWidth)
{
  if (!(transitionWidth >= 1e-4)) // also catches NaN
    return 1e-4;
  return std::min(transitionWidth, 0.49);
}

double ClampAttenuation(double attenuationDb)
{
  if (!(attenuationDb >= 20.0))
    return 20.0;
  return std::min(attenuationDb, 220.0);
}

// The elliptic two-path half-band follows from the classic elliptic low-pass of odd order
// N whose pass-band and stop-band edges are mirror images about a quarter of the rate.
// Its selectivity is k = tan²(π·fp) with fp the pass-band edge, and, because the half-band
// is power complementary (|H(f)|² + |H(½ − f)|² = 1), its stop-band attenuation A fixes
// the discrimination k1 = 1/(10^(A/10) − 1) through the degree equation k1 ≈ 4·q^(N/2),
// q being the nome of k. The N − 1 non-trivial poles lie on the imaginary axis of the
// prototype; each conjugate pair maps to one all-pass coefficient of the z² sections.
struct EllipticParams
{
  double k;
  double q;
};

double ArithmeticGeometricMean(double a, double b)
{
  for (int i = 0; i < 64 && std::fabs(a - b) > 1e-17 * a; ++i)
  {
    const double mean = 0.5 * (a + b);
    b = std::sqrt(a * b);
    a = mean;
  }
  return a;
}

EllipticParams Selectivity(double transitionWidth)
{
  const double t = std::tan((1.0 - 2.0 * transitionWidth) * kPi / 4.0);
  const double k = t * t;
  const double kPrime = std::sqrt(1.0 - k * k);
  // Nome q = exp(−π·K(k′)/K(k)), with the complete elliptic integrals from the
  // arithmetic-geometric mean, K(k) = π / (2·AGM(1, k′)). The usual truncated power series
  // in (1 − √k′)/(1 + √k′) is not accurate enough for narrow transition bands, where its
  // error caps the attenuation near 150 dB.
  const double q = std::exp(-kPi * ArithmeticGeometricMean(1.0, kPrime) / ArithmeticGeometricMean(1.0, k));
  return {k, q};
}

/** Smallest odd order N with the requested attenuation, as a coefficient count (N − 1)/2. */
int CoefficientCountFor(const EllipticParams& p, double attenuationDb)
{
  // log k1 = −log(10^(A/10) − 1), computed without overflow for large A.
  const double logK1 = -std::log(std::expm1(attenuationDb * std::log(10.0) / 10.0));
  const double order = (2.0 * logK1 - std::log(16.0)) / std::log(p.q);
  int n = std::max(3, static_cast<int>(std::ceil(order)));
  if (n % 2 == 0)
    ++n;
  return (n - 1) / 2;
}

std::vector<double> EllipticCoefficients(const EllipticParams& p, int count)
{
  const int order = 2 * count + 1;
  std::vector<double> coefs(static_cast<size_t>(count));
  const double qQuarter = std::pow(p.q, 0.25);
  for (int i = 1; i <= count; ++i)
  {
    const double angle = kPi * i / order;
    // Jacobi theta series θ1 and θ4; they converge after a handful of terms since q < 0.2.
    double num = 0.0;
    double den = 0.0;
    for (int m = 0; m < 16; ++m)
    {
      const double sign = (m % 2 == 0) ? 1.0 : -1.0;
      const double numTerm = std::pow(p.q, m * (m + 1.0)) * std::sin((2 * m + 1) * angle);
      const double denTerm = std::pow(p.q, double(m) * m) * std::cos(2 * m * angle);
      num += sign * numTerm;
      den += (m == 0 ? 1.0 : 2.0 * sign * denTerm);
      if (std::fabs(numTerm) < 1e-30 * std::fabs(num))
        break;
    }
    const double w = 2.0 * qQuarter * num / den;
    const double ww = w * w;
    const double v = std::sqrt((1.0 - ww * p.k) * (1.0 - ww / p.k)) / (1.0 + ww);
    coefs[static_cast<size_t>(i - 1)] = (1.0 - v) / (1.0 + v);
  }
  std::sort(coefs.begin(), coefs.end());
  return coefs;
}

double BesselI0(double x)
{
  double sum = 1.0;
  double term = 1.0;
  const double halfX = 0.5 * x;
  for (int k = 1; k < 500; ++k)
  {
    const double f = halfX / k;
    term *= f * f;
    sum += term;
    if (term < sum * 1e-17)
      break;
  }
  return sum;
}

std::vector<double> KaiserHalfBand(int halfLength, double beta)
{
  // Length 4·J − 1 keeps both end taps at odd distances from the centre, where the
  // half-band's taps are non-zero.
  const int centre = 2 * halfLength - 1;
  std::vector<double> taps(static_cast<size_t>(2 * centre + 1), 0.0);
  const double i0Beta = BesselI0(beta);
  double oddSum = 0.0;
  for (int d = 1; d <= centre; d += 2)
  {
    const double r = static_cast<double>(d) / (centre + 1);
    const double window = BesselI0(beta * std::sqrt(1.0 - r * r)) / i0Beta;
    const double sinc = std::sin(kPi * d / 2.0) / (kPi * d);
    const double tap = sinc * window;
    taps[static_cast<size_t>(centre + d)] = tap;
    taps[static_cast<size_t>(centre - d)] = tap;
    oddSum += 2.0 * tap;
  }
  // Normalise the side taps to sum to ½, so the DC gain is exactly one.
  for (int d = 1; d <= centre; d += 2)
  {
    taps[static_cast<size_t>(centre + d)] *= 0.5 / oddSum;
    taps[static_cast<size_t>(centre - d)] *= 0.5 / oddSum;
  }
  taps[static_cast<size_t>(centre)] = 0.5;
  return taps;
}

double KaiserBeta(double attenuationDb)
{
  if (attenuationDb > 50.0)
    return 0.1102 * (attenuationDb - 8.7);
  if (attenuationDb >= 21.0)
    return 0.5842 * std::pow(attenuationDb - 21.0, 0.4) + 0.07886 * (attenuationDb - 21.0);
  return 0.0;
}

template <typename Filter>
double MinAttenuation(const Filter& filter, double transitionWidth, int points)
{
  const double start = 0.25 + 0.5 * ClampWidth(transitionWidth);
  double worst = 0.0;
  for (int i = 0; i <= points; ++i)
  {
    const double f = start + (0.5 - start) * i / points;
    worst = std::max(worst, std::abs(Response(filter, f)));
  }
  return worst > 0.0 ? -20.0 * std::log10(worst) : 400.0;
}

} // namespace

IirHalfBand DesignIirHalfBand(double transitionWidth, double attenuationDb)
{
  transitionWidth = ClampWidth(transitionWidth);
  attenuationDb = ClampAttenuation(attenuationDb);
  const EllipticParams params = Selectivity(transitionWidth);
  int count = CoefficientCountFor(params, attenuationDb);
  count += count % 2; // an even count gives both paths the same length
  IirHalfBand filter;
  // The degree equation is asymptotic; confirm on the actual response and grow if short.
  for (int attempt = 0; attempt < 8; ++attempt, count += 2)
  {
    filter.coefs = EllipticCoefficients(params, count);
    if (MinStopBandAttenuationDb(filter, transitionWidth) >= attenuationDb)
      break;
  }
  return filter;
}

// Kaiser-windowed sinc rather than an equiripple (Remez) design: the window method needs
// no iterative optimiser, its length follows in closed form from attenuation and
// transition width (N − 1 ≈ (A − 7.95)/(14.36·Δf)), and pass-band ripple equals stop-band
// ripple, so at 80 dB and beyond the pass band is flat to well under 0.001 dB. It is a few
// percent longer than the optimum, which only matters for the linear-phase quality.
FirHalfBand DesignFirHalfBand(double transitionWidth, double attenuationDb)
{
  transitionWidth = ClampWidth(transitionWidth);
  attenuationDb = ClampAttenuation(attenuationDb);
  // The window is chosen for 1 dB more than asked, so the side lobes next to the
  // transition band are not the ones that decide the length.
  double beta = KaiserBeta(attenuationDb + 1.0);
  const double length = (attenuationDb - 7.95) / (14.357 * transitionWidth) + 1.0;
  int halfLength = std::max(2, static_cast<int>(std::ceil((length + 1.0) / 4.0)));
  // The check below samples about 16 points per side lobe, which can miss the top of a
  // lobe by up to 0.2 dB; aim that much lower.
  const double allowed = std::pow(10.0, -(attenuationDb + 0.2) / 20.0);
  // Kaiser's length formula drifts at high attenuation. With β fixed the stop-band level
  // stays put while the transition width shrinks in proportion to 1/length, so measure
  // where the response really falls below the allowed ripple and rescale the length by the
  // ratio of that width to the requested one; a few rounds settle on the shortest length
  // that passes.
  auto widthRatio = [&](const FirHalfBand& candidate) {
    const int points = std::max(2000, 4 * static_cast<int>(candidate.taps.size()));
    const double spacing = 0.25 / points;
    double last = 0.25;
    for (int i = 0; i <= points; ++i)
    {
      const double f = 0.25 + spacing * i;
      if (std::abs(Response(candidate, f)) > allowed)
        last = f;
    }
    // The response may cross the limit anywhere up to the next grid point.
    return std::min(last + spacing, 0.5) - 0.25;
  };
  FirHalfBand best;
  int bestHalfLength = std::numeric_limits<int>::max();
  int highestFailing = 1;
  for (int attempt = 0; attempt < 10; ++attempt)
  {
    FirHalfBand candidate{KaiserHalfBand(halfLength, beta)};
    const double width = widthRatio(candidate);
    if (width >= 0.25 - 0.1 * transitionWidth)
    {
      beta *= 1.02; // the stop-band floor itself is too high
      continue;
    }
    const double excess = width / (0.5 * transitionWidth);
    int next = static_cast<int>(std::ceil(halfLength * excess));
    if (excess <= 1.0)
    {
      best = std::move(candidate);
      bestHalfLength = halfLength;
      next = std::max(next, highestFailing + 1);
    }
    else
    {
      highestFailing = std::max(highestFailing, halfLength);
      next = std::max(next, halfLength + 1);
    }
    if (next >= bestHalfLength || next == halfLength)
      break;
    halfLength = next;
  }
  if (best.taps.empty()) // not reached for the clamped settings; keep the last try
    best.taps = KaiserHalfBand(halfLength, beta);
  return best;
}

std::complex<double> Response(const IirHalfBand& filter, double f)
{
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f);
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> path[2] = {1.0, 1.0};
  for (size_t i = 0; i < filter.coefs.size(); ++i)
  {
    const double a = filter.coefs[i];
    path[i % 2] *= (a + z2) / (1.0 + a * z2);
  }
  return 0.5 * (path[0] + z1 * path[1]);
}

std::complex<double> Response(const FirHalfBand& filter, double f)
{
  // Zero-phase form: the centre tap plus cosine terms of the symmetric side taps at odd
  // distances d. e^(j·d·θ) advances by one complex multiplication per tap (its rounding
  // error grows only linearly with d, unlike the real cosine recurrence, which loses
  // accuracy near a quarter of the rate), so long filters stay cheap to check.
  if (filter.taps.empty())
    return {0.0, 0.0};
  const int centre = filter.Centre();
  const double theta = 2.0 * kPi * f;
  const std::complex<double> step = std::polar(1.0, 2.0 * theta);
  std::complex<double> rotation = std::polar(1.0, theta);
  double sum = filter.taps[static_cast<size_t>(centre)];
  for (int d = 1; d <= centre; d += 2)
  {
    sum += 2.0 * filter.taps[static_cast<size_t>(centre + d)] * rotation.real();
    rotation *= step;
  }
  return {sum, 0.0};
}

double GroupDelayAtDc(const IirHalfBand& filter)
{
  double delay = 0.5;
  for (const double a : filter.coefs)
    delay += (1.0 - a) / (1.0 + a);
  return delay;
}

double MinStopBandAttenuationDb(const IirHalfBand& filter, double transitionWidth)
{
  return MinAttenuation(filter, transitionWidth, 4000);
}

double MinStopBandAttenuationDb(const FirHalfBand& filter, double transitionWidth)
{
  return MinAttenuation(filter, transitionWidth,
                        std::max(4000, 8 * static_cast<int>(filter.taps.size())));
}

} // namespace fenmoor
