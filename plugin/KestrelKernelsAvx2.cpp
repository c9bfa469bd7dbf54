// The AVX2/FMA build of the compressor's passes. Only reached through Avx2Kernels(), which
// checks the processor first.

#if defined(__x86_64__) || defined(__i386__)

// Standard headers are read before the target switch so that their inline functions stay
// generic; everything defined after it has internal linkage.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>

// GCC switches the target for what follows; clang ignores that pragma and has its own.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#define KESTREL_KERNEL_LANES 4

#include "KestrelKernelsImpl.h"

namespace fenmoor::kernels
{

const Kernels* Avx2KernelsIfBuilt()
{
  static constexpr Kernels kAvx2 = MakeKernels("avx2");
  return &kAvx2;
}

} // namespace fenmoor::kernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
