#include "IPlugSampleConversion.h"

#include <cfloat>
#include <cmath>

#include "IPlugDenormalFlush.h"

namespace iplug
{

namespace
{

// Where the processor flushes in hardware (x86-64, AArch64) the loops run under the flush
// mode, which reads subnormal floats as zero and flushes narrowed results: they are plain
// conversions. Elsewhere they select explicitly, in a form that still vectorises.

inline double WidenFlushed(float x)
{
  const double d = x; // exact
  if constexpr (ScopedDenormalFlush::kInHardware)
    return d;
  else
    return std::fabs(d) < static_cast<double>(FLT_MIN) ? 0.0 : d;
}

inline float NarrowFlushed(double x)
{
  const float f = static_cast<float>(x);
  if constexpr (ScopedDenormalFlush::kInHardware)
    return f;
  else
    return std::fabs(f) < FLT_MIN ? 0.0f : f;
}

// The loops are always inlined so that each build below vectorises them for its own
// instruction set.

[[gnu::always_inline]] inline void WidenLoop(const float* __restrict src, double* __restrict dst, int n)
{
  for (int i = 0; i < n; ++i)
    dst[i] = WidenFlushed(src[i]);
}

[[gnu::always_inline]] inline void NarrowLoop(const double* __restrict src, float* __restrict dst, int n)
{
  for (int i = 0; i < n; ++i)
    dst[i] = NarrowFlushed(src[i]);
}

[[gnu::always_inline]] inline void AccumulateLoop(const double* __restrict src, float* __restrict dst, int n)
{
  for (int i = 0; i < n; ++i)
    dst[i] = NarrowFlushed(static_cast<double>(dst[i]) + src[i]);
}

#if defined(__x86_64__)
// The same loops with AVX2, four samples per instruction instead of two, on processors that
// have it (the module itself is built for the x86-64 baseline).
#define KESTREL_CONVERSION_AVX2 1

[[gnu::target("avx2")]] void WidenLoopAvx2(const float* src, double* dst, int n) { WidenLoop(src, dst, n); }
[[gnu::target("avx2")]] void NarrowLoopAvx2(const double* src, float* dst, int n) { NarrowLoop(src, dst, n); }
[[gnu::target("avx2")]] void AccumulateLoopAvx2(const double* src, float* dst, int n) { AccumulateLoop(src, dst, n); }

bool HasAvx2()
{
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

} // namespace

void ConvertToDouble(const float* src, double* dst, int nFrames)
{
  ScopedDenormalFlush flush;
#if KESTREL_CONVERSION_AVX2
  if (HasAvx2())
  {
    WidenLoopAvx2(src, dst, nFrames);
    return;
  }
#endif
  WidenLoop(src, dst, nFrames);
}

void ConvertToFloat(const double* src, float* dst, int nFrames)
{
  ScopedDenormalFlush flush;
#if KESTREL_CONVERSION_AVX2
  if (HasAvx2())
  {
    NarrowLoopAvx2(src, dst, nFrames);
    return;
  }
#endif
  NarrowLoop(src, dst, nFrames);
}

void AccumulateToFloat(const double* src, float* dst, int nFrames)
{
  ScopedDenormalFlush flush;
#if KESTREL_CONVERSION_AVX2
  if (HasAvx2())
  {
    AccumulateLoopAvx2(src, dst, nFrames);
    return;
  }
#endif
  AccumulateLoop(src, dst, nFrames);
}

} // namespace iplug
