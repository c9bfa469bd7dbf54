#pragma once
// While alive, the calling thread's floating-point unit flushes denormal results to zero and
// reads denormal inputs as zero; the previous mode comes back when it goes out of scope, also
// when an exception passes. No system call. Nested scopes are cheap: when the mode is already
// on, the control register is only read, never written.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace iplug
{

class ScopedDenormalFlush
{
public:
#if defined(__SSE__) || defined(__x86_64__)
  /** MXCSR flush-to-zero (bit 15) and denormals-are-zero (bit 6). */
  static constexpr unsigned kFlushBits = 0x8040;
  static constexpr bool kInHardware = true;

  ScopedDenormalFlush()
  : mSaved(_mm_getcsr())
  {
    if ((mSaved & kFlushBits) != kFlushBits)
      _mm_setcsr(mSaved | kFlushBits);
  }
  ~ScopedDenormalFlush()
  {
    if ((mSaved & kFlushBits) != kFlushBits)
      _mm_setcsr(mSaved);
  }

private:
  unsigned mSaved;
#elif defined(__aarch64__)
  /** FPCR flush-to-zero (bit 24), which on AArch64 covers inputs and results. */
  static constexpr unsigned long kFlushBits = 1ul << 24;
  static constexpr bool kInHardware = true;

  ScopedDenormalFlush()
  {
    asm volatile("mrs %0, fpcr" : "=r"(mSaved));
    if ((mSaved & kFlushBits) != kFlushBits)
      asm volatile("msr fpcr, %0" : : "r"(mSaved | kFlushBits));
  }
  ~ScopedDenormalFlush()
  {
    if ((mSaved & kFlushBits) != kFlushBits)
      asm volatile("msr fpcr, %0" : : "r"(mSaved));
  }

private:
  unsigned long mSaved = 0;
#else
  /** No control over the floating-point mode here: code that must not see or produce
   * denormals flushes them itself when this is false. */
  static constexpr bool kInHardware = false;

  ScopedDenormalFlush() = default;
#endif

public:
  ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
  ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;
};

} // namespace iplug
