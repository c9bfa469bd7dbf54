#pragma once
// Counts calls to the global operator new (every form: plain, array, nothrow, aligned).
//
// The replacement operators live in AllocationCounter.cpp, which is linked into every test
// program. The count is process-wide and thread-agnostic: an allocation made by another
// thread while a guard is alive is counted too, so keep the guarded region free of
// background threads (or assert on a lower bound only). The optimiser may remove a
// new/delete pair written directly in a test body, so guard calls into the code under test.
//
//   AllocationCounter allocations;
//   processor.ProcessBuffers(0.0, 64);
//   EXPECT_EQ(allocations.count(), 0);

#include <cstdint>

namespace kestrel::test
{

/** Total number of global operator new calls since the program started. */
std::int64_t TotalAllocations() noexcept;

/** Scoped guard: count() gives the allocations made since construction. */
class AllocationCounter
{
public:
  AllocationCounter() noexcept : mStart(TotalAllocations()) {}

  std::int64_t count() const noexcept { return TotalAllocations() - mStart; }

  /** Starts counting afresh from now. */
  void reset() noexcept { mStart = TotalAllocations(); }

private:
  std::int64_t mStart;
};

} // namespace kestrel::test
