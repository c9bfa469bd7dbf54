// The AVX-512 build of the compressor's passes. Only reached through Avx512Kernels(), which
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

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx2,fma")
#define KESTREL_KERNEL_LANES 8

#include "KestrelKernelsImpl.h"

namespace fenmoor::kernels
{

const Kernels* Avx512KernelsIfBuilt()
{
  static constexpr Kernels kAvx512 = MakeKernels("avx512");
  return &kAvx512;
}

} // namespace fenmoor::kernels

#pragma GCC pop_options

#endif
