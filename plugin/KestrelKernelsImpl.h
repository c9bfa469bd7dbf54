#pragma once
// Bodies of the compressor's passes (see KestrelKernels.h). Included by exactly the
// translation units that build a kernel set, each compiled for its own instruction set; every
// function here has internal linkage so that the builds never share code.
//
// The includes every build needs come first, before any target pragma of the including file.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "KestrelKernels.h"
#include "KestrelVecMath.h"

namespace fenmoor::kernels
{
namespace
{

constexpr double kDbPerNeper = 8.685889638065037;       // 20 / ln 10
constexpr double kNeperPerDb = 0.11512925464970228;     // ln 10 / 20
constexpr double kSilenceDb = -149.0;
constexpr double kSilenceLevel = 1e-25;
constexpr double kKneeWidthDb = 6.0;
constexpr double kLargest = std::numeric_limits<double>::max();

// Largest and smallest values are gathered a register's width at a time: the compiler does
// not vectorise such reductions by itself without relaxing the rules for NaN.
// The including file may set KESTREL_KERNEL_LANES to its register width in doubles.
#if defined(KESTREL_KERNEL_LANES)
constexpr int kVecLanes = KESTREL_KERNEL_LANES;
#else
constexpr int kVecLanes = 2;
#endif
using Vec = double __attribute__((vector_size(kVecLanes * sizeof(double))));

inline Vec Load(const double* p)
{
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(double* p, Vec v) { std::memcpy(p, &v, sizeof v); }

inline double Larger(double a, double b) { return a > b ? a : b; }
inline double Smaller(double a, double b) { return a < b ? a : b; }

inline double LargestLane(Vec v)
{
  double result = v[0];
  for (int j = 1; j < kVecLanes; ++j)
    result = Larger(v[j], result);
  return result;
}

inline double SmallestLane(Vec v)
{
  double result = v[0];
  for (int j = 1; j < kVecLanes; ++j)
    result = Smaller(v[j], result);
  return result;
}

inline Vec Splat(double x)
{
  Vec v;
  for (int j = 0; j < kVecLanes; ++j)
    v[j] = x;
  return v;
}

/** The largest (l² + r²)/2, and with store each value written to ms. NaN is passed over. */
template <bool kStore>
double MeanSquares(const double* __restrict l, const double* __restrict r, double* __restrict ms, int n)
{
  Vec largest = Splat(0.0);
  int i = 0;
  for (; i + kVecLanes <= n; i += kVecLanes)
  {
    const Vec a = Load(l + i);
    const Vec b = Load(r + i);
    const Vec v = (a * a + b * b) / 2.0;
    if constexpr (kStore)
      Store(ms + i, v);
    largest = v > largest ? v : largest;
  }
  double result = LargestLane(largest);
  for (; i < n; ++i)
  {
    const double v = (l[i] * l[i] + r[i] * r[i]) / 2.0;
    if constexpr (kStore)
      ms[i] = v;
    result = Larger(v, result);
  }
  return result;
}

void CopyFinite(const double* src, double* dst, int n)
{
  for (int i = 0; i < n; ++i)
  {
    const double x = src[i];
    dst[i] = std::fabs(x) <= kLargest ? x : 0.0;
  }
}

/** d[i] := sqrt(d[i]), with a non-finite result replaced by 0. */
void RootsInPlace(double* d, int n)
{
  for (int i = 0; i < n; ++i)
  {
    const double level = std::sqrt(d[i]);
    d[i] = level <= kLargest ? level : 0.0;
  }
}

double PairLevel(const double* __restrict l, const double* __restrict r, double* __restrict d, int n)
{
  const double largest = MeanSquares<true>(l, r, d, n);
  RootsInPlace(d, n);
  return largest;
}

double CopyFinitePairLevel(const double* srcL, const double* srcR, double* l, double* r, double* __restrict d, int n)
{
  // The copy with the non-finite check and the mean squares in one pass over the samples.
  const Vec big = Splat(kLargest);
  const Vec zero = Splat(0.0);
  Vec largest = zero;
  int i = 0;
  for (; i + kVecLanes <= n; i += kVecLanes)
  {
    Vec a = Load(srcL + i);
    Vec b = Load(srcR + i);
    a = ((a <= big) & (a >= -big)) ? a : zero;
    b = ((b <= big) & (b >= -big)) ? b : zero;
    Store(l + i, a);
    Store(r + i, b);
    const Vec v = (a * a + b * b) / 2.0;
    Store(d + i, v);
    largest = v > largest ? v : largest;
  }
  double result = LargestLane(largest);
  for (; i < n; ++i)
  {
    const double a = std::fabs(srcL[i]) <= kLargest ? srcL[i] : 0.0;
    const double b = std::fabs(srcR[i]) <= kLargest ? srcR[i] : 0.0;
    l[i] = a;
    r[i] = b;
    d[i] = (l[i] * l[i] + r[i] * r[i]) / 2.0; // as MeanSquares forms it
    result = Larger(d[i], result);
  }
  RootsInPlace(d, n);
  return result;
}

double MaxMeanSquare(const double* __restrict l, const double* __restrict r, int n)
{
  return MeanSquares<false>(l, r, nullptr, n);
}

#if defined(KESTREL_KERNEL_LANES) && KESTREL_KERNEL_LANES >= 4
using Quad = double __attribute__((vector_size(4 * sizeof(double))));

/** The detector's one-pole four samples at a time: within a group the recursion is unrolled
 *  into a prefix sum, u[k] = Σ_{j ≤ k} coef^(k−j)·b[j], built in two shifted multiply-adds;
 *  then y[k] = coef^(k+1)·y + u[k]. Only the last lane carries on to the next group, so the
 *  recursion costs two multiply-adds per four samples instead of one per sample.
 *  The powers of coef are carried with their rounding errors (head + tail): a rounded coef⁴
 *  alone would bias the level by an amount that grows as coef nears 1 (50 ms smoothing at
 *  high rates), where one multiply per sample keeps it at rounding noise. */
struct OnePoleQuad
{
  explicit OnePoleQuad(double coef)
  {
    const double c2 = coef * coef;
    const double c2Tail = std::fma(coef, coef, -c2);
    const double c3 = c2 * coef;
    const double c3Tail = std::fma(c2, coef, -c3) + c2Tail * coef;
    c4 = c2 * c2;
    c4Tail = std::fma(c2, c2, -c4) + 2.0 * c2 * c2Tail;
    powers = Quad{coef, c2, c3, c4};
    powerTails = Quad{0.0, c2Tail, c3Tail, c4Tail};
    c1s = Quad{coef, coef, coef, coef};
    c2s = Quad{c2, c2, c2, c2};
  }

  /** The levels of four samples whose inputs are b (d − coef·d each); y carries the level
   *  from one group to the next. */
  Quad Step(Quad b, double& y) const
  {
    const Quad t = b + c1s * Quad{0.0, b[0], b[1], b[2]};
    const Quad u = t + c2s * Quad{0.0, 0.0, t[0], t[1]};
    const Quad ys = {y, y, y, y};
    const Quad next = powers * ys + (powerTails * ys + u);
    y = c4 * y + (c4Tail * y + u[3]);
    return next;
  }

  Quad powers;
  Quad powerTails;
  Quad c1s;
  Quad c2s;
  double c4;
  double c4Tail;
};
#endif

double SmoothDetector(const double* d, double* level, int n, double coef, double state)
{
  // d + (y − d)·coef = coef·y + (d − coef·d): the part that does not depend on the previous
  // level is computed ahead, so the recursion itself is one multiply-add per sample.
  for (int i = 0; i < n; ++i)
    level[i] = d[i] - coef * d[i];
  double y = state;
  int i = 0;
#if defined(KESTREL_KERNEL_LANES) && KESTREL_KERNEL_LANES >= 4
  {
    const OnePoleQuad onePole(coef);
    for (; i + 4 <= n; i += 4)
    {
      Quad b;
      std::memcpy(&b, level + i, sizeof b);
      const Quad next = onePole.Step(b, y);
      std::memcpy(level + i, &next, sizeof next);
    }
  }
#endif
  for (; i < n; ++i)
  {
    y = coef * y + level[i];
    level[i] = y;
  }
  return y;
}

double CopyFinitePairLevelSmooth(const double* srcL, const double* srcR, double* l, double* r,
                                 double* __restrict level, int n, double coef, double& state)
{
#if defined(KESTREL_KERNEL_LANES) && KESTREL_KERNEL_LANES >= 4
  // copyFinitePairLevel and smoothDetector in one loop: the square roots are bound by the
  // divider's throughput, the one-pole by the latency of its recursion, so each runs in the
  // other's shadow. Four samples at a time, grouped from the start as smoothDetector groups
  // them, with the same operations: the results are the same to the bit.
  const OnePoleQuad onePole(coef);
  const Quad big = {kLargest, kLargest, kLargest, kLargest};
  const Quad zero = {0.0, 0.0, 0.0, 0.0};
  Quad largest = zero;
  double y = state;
  int i = 0;
  for (; i + 4 <= n; i += 4)
  {
    Quad a;
    Quad b;
    std::memcpy(&a, srcL + i, sizeof a);
    std::memcpy(&b, srcR + i, sizeof b);
    a = ((a <= big) & (a >= -big)) ? a : zero;
    b = ((b <= big) & (b >= -big)) ? b : zero;
    std::memcpy(l + i, &a, sizeof a);
    std::memcpy(r + i, &b, sizeof b);
    const Quad v = (a * a + b * b) / 2.0;
    largest = v > largest ? v : largest;
    Quad d = reinterpret_cast<Quad>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(v)));
    d = d <= big ? d : zero;
    const Quad next = onePole.Step(d - onePole.c1s * d, y);
    std::memcpy(level + i, &next, sizeof next);
  }
  double result = Larger(Larger(largest[0], largest[1]), Larger(largest[2], largest[3]));
  for (; i < n; ++i)
  {
    const double a = std::fabs(srcL[i]) <= kLargest ? srcL[i] : 0.0;
    const double b = std::fabs(srcR[i]) <= kLargest ? srcR[i] : 0.0;
    l[i] = a;
    r[i] = b;
    // Written as MeanSquares writes it, so that the multiply-add is formed the same way.
    const double v = (l[i] * l[i] + r[i] * r[i]) / 2.0;
    result = Larger(v, result);
    const double root = std::sqrt(v);
    const double d = root <= kLargest ? root : 0.0;
    y = coef * y + (d - coef * d);
    level[i] = y;
  }
  state = y;
  return result;
#else
  const double result = CopyFinitePairLevel(srcL, srcR, l, r, level, n);
  state = SmoothDetector(level, level, n, coef, state);
  return result;
#endif
}

void Overshoot(const double* __restrict level, double* __restrict over, int n, double thresholdDb)
{
  for (int i = 0; i < n; ++i)
  {
    const double x = std::max(0.0, level[i]);
    // The logarithm is taken of a safe stand-in where its result is not used.
    const double db = vecmath::Log(x < kSilenceLevel ? 1.0 : x) * kDbPerNeper;
    over[i] = (x < kSilenceLevel ? kSilenceDb : db) - thresholdDb;
  }
}

/** The largest of n values (−∞ for none); NaN is passed over. Four lanes at most: the gain
 *  computer scans its 32-sample stretches with it, and with 512-bit registers its scalar
 *  recursion ran a third slower (3.3 against 2.5 ns per sample at 48 kHz). */
double Largest(const double* x, int n)
{
  constexpr int kScanLanes = kVecLanes < 4 ? kVecLanes : 4;
  using ScanVec = double __attribute__((vector_size(kScanLanes * sizeof(double))));
  ScanVec largest;
  for (int j = 0; j < kScanLanes; ++j)
    largest[j] = -std::numeric_limits<double>::infinity();
  int i = 0;
  for (; i + kScanLanes <= n; i += kScanLanes)
  {
    ScanVec v;
    std::memcpy(&v, x + i, sizeof v);
    largest = v > largest ? v : largest;
  }
  double result = largest[0];
  for (int j = 1; j < kScanLanes; ++j)
    result = Larger(largest[j], result);
  for (; i < n; ++i)
    result = Larger(x[i], result);
  return result;
}

void SmoothOvershoot(const double* over, double* smoothed, int n, GainComputerState& state,
                     const GainComputerRate& rate)
{
  double s = state.smoothedOverDb;
  double peak = state.overPeakDb;
  double attack = state.attackCoef;
  double release = state.releaseCoef;
  const double fs = rate.sampleRate;

  // s := c + (s − c)·q with q the attack coefficient while c is above s, else the release
  // one; written as q·s + (c − q·c) for both candidates, so that the recursion through s
  // is one multiply-add and a select. (The compiler makes the select a branch; attack and
  // release phases last many samples, so it is well predicted and keeps the compare off the
  // recursion, which a blend would put on it.)
  auto smooth = [&](double o) {
    const double c = std::max(0.0, o);
    const double towardsAttack = attack * s + (c - attack * c);
    const double towardsRelease = release * s + (c - release * c);
    s = c > s ? towardsAttack : towardsRelease;
    return s;
  };

  // The tracker only rises, so in a stretch of samples whose overshoot stays below it, it
  // stays where it is and the time constants do not change: such stretches, the common case
  // once the loudest passage so far has passed, run without the tracker's test.
  constexpr int kStretch = 32;
  for (int start = 0; start < n; start += kStretch)
  {
    const int end = std::min(n, start + kStretch);
    if (!(Largest(over + start, end - start) > peak))
    {
      for (int i = start; i < end; ++i)
        smoothed[i] = smooth(over[i]);
      continue;
    }
    for (int i = start; i < end; ++i)
    {
      const double o = over[i];
      // While the tracker rises, the time constants follow the overshoot.
      if (o > peak)
      {
        const double wholeDb = std::floor(std::fabs(o));
        const int k = wholeDb < kAttackTableSize - 1 ? static_cast<int>(wholeDb) : kAttackTableSize - 1;
        attack = rate.attackCoefByDb[k];
        release = std::exp(-1.0 / (fs * std::max(0.001, o / 125.0)));
        peak = o + (peak - o) * release;
      }
      smoothed[i] = smooth(o);
    }
  }

  state.smoothedOverDb = s;
  state.overPeakDb = peak;
  state.attackCoef = attack;
  state.releaseCoef = release;
}

GainStats ApplyGain(double* __restrict smoothedToGain, double* __restrict l, double* __restrict r, int n,
                    double ratio, bool softKnee, double outputGain)
{
  double* g = smoothedToGain;
  if (softKnee)
  {
    for (int i = 0; i < n; ++i)
    {
      const double s = g[i];
      const double kneeRatio = std::min(s, kKneeWidthDb) * (ratio - 1.0) / kKneeWidthDb + 1.0;
      g[i] = vecmath::Exp((kneeRatio - 1.0) * s / kneeRatio * -kNeperPerDb);
    }
  }
  else
  {
    const double perDb = (ratio - 1.0) / ratio * -kNeperPerDb;
    for (int i = 0; i < n; ++i)
      g[i] = vecmath::Exp(g[i] * perDb);
  }
  // Gain applied and statistics gathered in one pass, a register's width at a time.
  GainStats stats;
  const Vec og = Splat(outputGain);
  Vec largest = Splat(0.0);
  Vec smallest = Splat(1.0);
  int i = 0;
  for (; i + kVecLanes <= n; i += kVecLanes)
  {
    const Vec gv = Load(g + i);
    const Vec a = Load(l + i) * gv * og;
    const Vec b = Load(r + i) * gv * og;
    Store(l + i, a);
    Store(r + i, b);
    const Vec ms = (a * a + b * b) / 2.0;
    largest = ms > largest ? ms : largest;
    smallest = gv < smallest ? gv : smallest;
  }
  stats.maxMeanSquare = LargestLane(largest);
  stats.minGain = SmallestLane(smallest);
  for (; i < n; ++i)
  {
    l[i] = l[i] * g[i] * outputGain;
    r[i] = r[i] * g[i] * outputGain;
    stats.maxMeanSquare = Larger((l[i] * l[i] + r[i] * r[i]) / 2.0, stats.maxMeanSquare);
    stats.minGain = Smaller(g[i], stats.minGain);
  }
  stats.lastGain = n > 0 ? g[n - 1] : 1.0;
  return stats;
}

constexpr Kernels MakeKernels(const char* name)
{
  return Kernels{name,           &CopyFinite,     &PairLevel, &CopyFinitePairLevel, &CopyFinitePairLevelSmooth,
                 &MaxMeanSquare,  &SmoothDetector, &Overshoot, &SmoothOvershoot,     &ApplyGain};
}

} // namespace
} // namespace fenmoor::kernels
