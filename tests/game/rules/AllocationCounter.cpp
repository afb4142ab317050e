// A counting allocator for the tests that check what an operation allocates. It forwards to
// malloc, so the sanitizers still see every block.
#include <cstdlib>
#include <new>

#include "game/rules/AllocationCounter.h"

namespace quillan::test {
// Relaxed atomic access is enough for these two: they make the tally exact across threads but
// order no other memory.
std::atomic<bool> CountAllocations{false};
std::atomic<long> Allocations{0};
std::size_t RecordedSizes[MaxRecordedSizes];
}  // namespace quillan::test

namespace {
void* Allocate(std::size_t Size) {
  if (quillan::test::CountAllocations.load(std::memory_order_relaxed)) {
    // The value before the increment is this call's own slot, so two threads never write the same
    // entry of RecordedSizes. Counting comes before malloc, so a request that then fails is
    // counted too.
    const long I = quillan::test::Allocations.fetch_add(1, std::memory_order_relaxed);
    // Past MaxRecordedSizes the count keeps rising but the size is dropped: the 1025th allocation
    // has index 1024 and is not recorded.
    if (I >= 0 && I < quillan::test::MaxRecordedSizes) quillan::test::RecordedSizes[I] = Size;
  }
  // malloc(0) may return null, which would look like a lack of memory here, while operator new
  // must return a real pointer for size 0. The recorded size stays 0.
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
// The Windows C runtime has no aligned_alloc: its own pair, freed by its own call.
#if defined(_WIN32)
void* AlignedAllocate(std::size_t Alignment, std::size_t Size) { return _aligned_malloc(Size, Alignment); }
void AlignedFree(void* P) { _aligned_free(P); }
#else
void* AlignedAllocate(std::size_t Alignment, std::size_t Size) { return std::aligned_alloc(Alignment, Size); }
void AlignedFree(void* P) { std::free(P); }
#endif
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
// Blocks from Allocate come from malloc, so every unaligned form of delete has to end in free. The
// sized forms ignore the size.
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    // Going through the throwing form keeps nothrow requests in the count. The exception must not
    // leave a noexcept function, so it becomes null.
    return operator new(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return operator new(Size, std::nothrow); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
void* operator new(std::size_t Size, std::align_val_t Align) {
  const std::size_t A = static_cast<std::size_t>(Align);
  // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 20
  // bytes at alignment 16 give (20 + 15) / 16 * 16 = 32.
  if (void* P = AlignedAllocate(A, (Size + A - 1) / A * A)) return P;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size, std::align_val_t Align) { return operator new(Size, Align); }
void operator delete(void* P, std::align_val_t) noexcept { AlignedFree(P); }
void operator delete[](void* P, std::align_val_t) noexcept { AlignedFree(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { AlignedFree(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { AlignedFree(P); }
#pragma GCC diagnostic pop
