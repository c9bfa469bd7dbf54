// The generic build of the compressor's passes, and the choice of build at run time.

#include "KestrelKernelsImpl.h"

namespace fenmoor::kernels
{

const Kernels& GenericKernels()
{
  // MakeKernels is constexpr, so this table of pass pointers is built at compile time.
  static constexpr Kernels kGeneric = MakeKernels("generic");
  return kGeneric;
}

#if defined(__x86_64__) || defined(__i386__)
const Kernels* Avx2KernelsIfBuilt();   // KestrelKernelsAvx2.cpp
const Kernels* Avx512KernelsIfBuilt(); // KestrelKernelsAvx512.cpp

const Kernels* Avx2Kernels()
{
  // The static runs the processor query once per process; the AVX2 build also needs FMA.
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported ? Avx2KernelsIfBuilt() : nullptr;
}

const Kernels* Avx512Kernels()
{
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                                __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
                                __builtin_cpu_supports("fma");
  return supported ? Avx512KernelsIfBuilt() : nullptr;
}
#else
// Without x86, neither vector build exists, so BestKernels always ends at GenericKernels.
const Kernels* Avx2Kernels() { return nullptr; }
const Kernels* Avx512Kernels() { return nullptr; }
#endif

// Prefers AVX-512, then AVX2, then generic; the reference is always valid because GenericKernels
// returns a static table.
const Kernels& BestKernels()
{
  if (const Kernels* avx512 = Avx512Kernels())
    return *avx512;
  const Kernels* avx2 = Avx2Kernels();
  return avx2 ? *avx2 : GenericKernels();
}

} // namespace fenmoor::kernels
