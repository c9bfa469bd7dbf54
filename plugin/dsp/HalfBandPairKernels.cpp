// Two resamplers of the same design run together: the all-pass kernels of HalfBandKernels
// with both paths of both channels in the four lanes of one AVX register, (channel A path 0,
// A path 1, channel B path 0, B path 1). Each lane does exactly the operations of the
// two-lane fused multiply-add kernels, so both channels come out bit for bit as if run one
// after the other there; the pair costs about what one channel costs.
//
// Built for AVX2 and FMA and chosen at run time; nothing here has external linkage but
// SelectIirPairKernels.

#include "HalfBandKernels.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FENMOOR_PAIR_KERNELS 1
#include <immintrin.h>
#else
#define FENMOOR_PAIR_KERNELS 0
#endif

namespace fenmoor::halfband
{

#if FENMOOR_PAIR_KERNELS
// GCC switches the target for what follows; clang ignores that pragma and has its own.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace
{

/** Lanes 1 and 3 from b, lanes 0 and 2 from a. */
inline __m256d OddLanesFrom(__m256d a, __m256d b) { return _mm256_blend_pd(a, b, 0b1010); }

/** (a[0..1], b[0..1]) as one register. */
inline __m256d LoadPair(const double* a, const double* b)
{
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(a)), _mm_loadu_pd(b), 1);
}

inline void StorePair(double* a, double* b, __m256d v)
{
  _mm_storeu_pd(a, _mm256_castpd256_pd128(v));
  _mm_storeu_pd(b, _mm256_extractf128_pd(v, 1));
}

template <int kSections>
struct PairChain
{
  __m256d coef[kSections];
  __m256d memory[kSections + 1];

  PairChain(const IirStageView& a, const IirStageView& b)
  {
    for (int j = 0; j < kSections; ++j)
      coef[j] = LoadPair(a.coefs + 2 * j, b.coefs + 2 * j);
    for (int j = 0; j <= kSections; ++j)
      memory[j] = LoadPair(a.memory + 2 * j, b.memory + 2 * j);
  }

  void Save(const IirStageView& a, const IirStageView& b) const
  {
    for (int j = 0; j <= kSections; ++j)
      StorePair(a.memory + 2 * j, b.memory + 2 * j, memory[j]);
  }

  inline __m256d Step(__m256d x)
  {
    for (int j = 0; j < kSections; ++j)
    {
      // y = coef·(x − y1) + x1 as in the two-lane kernels: two fused multiply-adds.
      const __m256d y = _mm256_fnmadd_pd(coef[j], memory[j + 1], _mm256_fmadd_pd(coef[j], x, memory[j]));
      memory[j] = x;
      x = y;
    }
    memory[kSections] = x;
    return x;
  }
};

/** (a, a, b, b). */
inline __m256d Spread(double a, double b) { return _mm256_setr_pd(a, a, b, b); }

// kSections2 < 0: a single stage.
template <int kSections1, int kSections2>
void UpPair(IirStageView* a, IirStageView* b, const double* inA, const double* inB, int frames, double* outA,
            double* outB)
{
  const __m256d guard = _mm256_set1_pd(kDenormalGuard);
  PairChain<kSections1> first(a[0], b[0]);
  if constexpr (kSections2 < 0)
  {
    for (int i = 0; i < frames; ++i)
    {
      const __m256d y = _mm256_sub_pd(first.Step(Spread(inA[i] + kDenormalGuard, inB[i] + kDenormalGuard)), guard);
      StorePair(outA + 2 * i, outB + 2 * i, y);
    }
  }
  else
  {
    PairChain<(kSections2 > 0 ? kSections2 : 1)> second(a[1], b[1]);
    for (int i = 0; i < frames; ++i)
    {
      const __m256d mid = first.Step(Spread(inA[i] + kDenormalGuard, inB[i] + kDenormalGuard));
      // (mid A0, A0, B0, B0), then (A1, A1, B1, B1): each channel's two 2× samples in turn.
      const __m256d y0 = _mm256_sub_pd(second.Step(_mm256_movedup_pd(mid)), guard);
      const __m256d y1 = _mm256_sub_pd(second.Step(_mm256_permute_pd(mid, 0b1111)), guard);
      StorePair(outA + 4 * i, outB + 4 * i, y0);
      StorePair(outA + 4 * i + 2, outB + 4 * i + 2, y1);
    }
    second.Save(a[1], b[1]);
  }
  first.Save(a[0], b[0]);
}

template <int kSections1, int kSections2>
void DownPair(IirStageView* a, IirStageView* b, const double* inA, const double* inB, int groups, double* outA,
              double* outB)
{
  PairChain<kSections1> first(a[0], b[0]);
  // The odd inputs held back by one step live in lanes 1 and 3.
  __m256d odd1 = _mm256_setr_pd(0.0, *a[0].previousOdd, 0.0, *b[0].previousOdd);
  if constexpr (kSections2 < 0)
  {
    const __m256d scale = _mm256_set1_pd(0.5);
    const __m256d guard = _mm256_set1_pd(0.5 * kDenormalGuard);
    for (int i = 0; i < groups; ++i)
    {
      const __m256d x = _mm256_fmadd_pd(LoadPair(inA + 2 * i, inB + 2 * i), scale, guard);
      const __m256d z = first.Step(OddLanesFrom(x, odd1));
      const __m256d sum = _mm256_sub_pd(_mm256_hadd_pd(z, z), _mm256_set1_pd(kDenormalGuard));
      _mm_store_sd(outA + i, _mm256_castpd256_pd128(sum));
      _mm_store_sd(outB + i, _mm256_extractf128_pd(sum, 1));
      odd1 = x;
    }
  }
  else
  {
    PairChain<(kSections2 > 0 ? kSections2 : 1)> second(a[1], b[1]);
    __m256d odd2 = _mm256_setr_pd(0.0, *a[1].previousOdd, 0.0, *b[1].previousOdd);
    const __m256d scale = _mm256_set1_pd(0.25);
    const __m256d guard = _mm256_set1_pd(0.25 * kDenormalGuard);
    for (int i = 0; i < groups; ++i)
    {
      const __m256d x01 = _mm256_fmadd_pd(LoadPair(inA + 4 * i, inB + 4 * i), scale, guard);
      const __m256d x23 = _mm256_fmadd_pd(LoadPair(inA + 4 * i + 2, inB + 4 * i + 2), scale, guard);
      const __m256d v = second.Step(OddLanesFrom(x01, odd2));
      const __m256d w = second.Step(OddLanesFrom(x23, x01));
      odd2 = x23;
      const __m256d mid0 = _mm256_hadd_pd(v, v);
      const __m256d z = first.Step(OddLanesFrom(mid0, odd1));
      const __m256d sum = _mm256_sub_pd(_mm256_hadd_pd(z, z), _mm256_set1_pd(kDenormalGuard));
      _mm_store_sd(outA + i, _mm256_castpd256_pd128(sum));
      _mm_store_sd(outB + i, _mm256_extractf128_pd(sum, 1));
      odd1 = _mm256_hadd_pd(w, w);
    }
    second.Save(a[1], b[1]);
    *a[1].previousOdd = _mm256_cvtsd_f64(_mm256_permute_pd(odd2, 0b0001));
    *b[1].previousOdd = _mm_cvtsd_f64(_mm_permute_pd(_mm256_extractf128_pd(odd2, 1), 0b01));
  }
  first.Save(a[0], b[0]);
  *a[0].previousOdd = _mm256_cvtsd_f64(_mm256_permute_pd(odd1, 0b0001));
  *b[0].previousOdd = _mm_cvtsd_f64(_mm_permute_pd(_mm256_extractf128_pd(odd1, 1), 0b01));
}

struct PairEntry
{
  int sections1;
  int sections2;
  IirPairKernels kernels;
};

template <int s1, int s2>
constexpr PairEntry Entry()
{
  return {s1, s2, {&UpPair<s1, s2>, &DownPair<s1, s2>}};
}

// The section counts of the oversampler's quality table, at 4× and at 2×.
constexpr PairEntry kPairTable[] = {
  Entry<3, 2>(),  Entry<4, 2>(),  Entry<5, 2>(),  Entry<7, 3>(),  Entry<11, 4>(),
  Entry<3, -1>(), Entry<4, -1>(), Entry<5, -1>(), Entry<7, -1>(), Entry<11, -1>(),
};

} // namespace
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

IirPairKernels SelectIirPairKernels(int sections1, int sections2)
{
#if FENMOOR_PAIR_KERNELS
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  if (supported)
    for (const PairEntry& entry : kPairTable)
      if (entry.sections1 == sections1 && entry.sections2 == sections2)
        return entry.kernels;
#else
  (void)sections1;
  (void)sections2;
#endif
  return {nullptr, nullptr};
}

} // namespace fenmoor::halfband
