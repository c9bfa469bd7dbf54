#include "HalfBandKernels.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FENMOOR_FMA_KERNELS 1
#include <immintrin.h>
#else
#define FENMOOR_FMA_KERNELS 0
#endif

namespace fenmoor::halfband
{
namespace
{

// Two doubles processed together. The GCC vector extension maps onto one SSE2 register
// on x86-64 (and a NEON register on ARM).
using v2d = double __attribute__((vector_size(16)));

inline v2d Load2(const double* p)
{
  v2d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store2(double* p, v2d v) { std::memcpy(p, &v, sizeof v); }

inline v2d Splat(double x) { return v2d{x, x}; }

namespace baseline
{

// Three operations, two adds and a multiply on the recursion.
inline v2d AllPass(v2d coef, v2d x, v2d x1, v2d y1) { return coef * (x - y1) + x1; }

#include "HalfBandKernels.inc"

} // namespace baseline

#if FENMOOR_FMA_KERNELS
// The same kernels compiled for processors with FMA (and the AVX encoding it implies).
// Everything defined between push and pop carries the target; nothing here has external
// linkage, so none of it can be merged with the baseline code.
#pragma GCC push_options
#pragma GCC target("fma")
namespace fused
{

// Two fused multiply-adds; only the outer one, one rounding, is on the recursion.
inline v2d AllPass(v2d coef, v2d x, v2d x1, v2d y1)
{
  return _mm_fnmadd_pd(coef, y1, _mm_fmadd_pd(coef, x, x1));
}

#include "HalfBandKernels.inc"

} // namespace fused
#pragma GCC pop_options
#endif

} // namespace

IirKernels SelectIirKernels(int sections1, int sections2)
{
#if FENMOOR_FMA_KERNELS
  // Asked once, thread-safely; the answer includes the operating system's support for the
  // AVX register state that the FMA encoding needs.
  static const bool hasFma = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
  }();
  if (hasFma)
    return fused::Find(sections1, sections2);
#endif
  return baseline::Find(sections1, sections2);
}

} // namespace fenmoor::halfband
