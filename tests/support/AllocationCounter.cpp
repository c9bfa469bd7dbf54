// Replacements of the global allocation functions that count every operator new call.
// Memory comes from malloc/free (aligned_alloc for over-aligned types), so the
// sanitizers still see every block.

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

// One counter shared by every form of new. Relaxed ordering is enough because only the count is
// read, not data published through it.
std::atomic<std::int64_t> gAllocations{0};

void* Allocate(std::size_t size) noexcept
{
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, so asking for 1 byte keeps new(0) from throwing bad_alloc.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  auto align = static_cast<std::size_t>(alignment);
  // Alignments below pointer size are raised to pointer size.
  if (align < sizeof(void*))
    align = sizeof(void*);
  // aligned_alloc wants a size that is a whole multiple of the alignment.
  std::size_t rounded = size == 0 ? align : size;
  if (rounded % align != 0)
  {
    // Rounding up would pass SIZE_MAX, so null is returned, which the throwing forms turn into
    // bad_alloc.
    if (rounded > static_cast<std::size_t>(-1) - align)
      return nullptr;
    // Size 40 with alignment 32 leaves 8, so 24 is added to give 64.
    rounded += align - rounded % align;
  }
  return std::aligned_alloc(align, rounded);
}

// The throwing forms must report failure with bad_alloc instead of returning null.
void* AllocateOrThrow(std::size_t size)
{
  if (void* p = Allocate(size))
    return p;
  throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
  if (void* p = AllocateAligned(size, alignment))
    return p;
  throw std::bad_alloc();
}

} // namespace

namespace kestrel::test
{
// A running total that is never reset; AllocationCounter subtracts its starting value.
std::int64_t TotalAllocations() noexcept
{
  return gAllocations.load(std::memory_order_relaxed);
}
} // namespace kestrel::test

// Each replaced form counts once through Allocate or AllocateAligned, so no call is counted twice.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void* operator new(std::size_t size, std::align_val_t alignment)
{
  return AllocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
  return AllocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return AllocateAligned(size, alignment);
}

// Blocks from malloc and from aligned_alloc are both released with free, so every delete form
// ignores its size and alignment arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
