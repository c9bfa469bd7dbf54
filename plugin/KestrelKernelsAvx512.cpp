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

const Kernels* Avx2KernelsIfBuilt(); // KestrelKernelsAvx2.cpp

const Kernels* Avx512KernelsIfBuilt()
{
  // The gain computer is scalar code with a predicted branch on its recursion; it gains
  // nothing from 512-bit registers, and its 32-sample scans in them ran slower (the masked
  // blend it used where the choice turns often, and the core's lower clock after 512-bit
  // work, measured 4.15 against 3.89 ns direct and 13.0 against 9.9 ns at 4×). The AVX2
  // build's runs beside the 512-bit passes.
  static const Kernels kAvx512 = [] {
    Kernels k = MakeKernels("avx512");
    k.smoothOvershoot = Avx2KernelsIfBuilt()->smoothOvershoot;
    return k;
  }();
  return &kAvx512;
}

} // namespace fenmoor::kernels

#pragma GCC pop_options

#endif
