// Memory for the many fixed-size objects of an X3D graph: nodes and the small records made per
// node or per field. A graph of a big file holds hundreds of thousands of them, made and freed
// in bursts (reading a file, freeing a scene); general-purpose malloc spends much of that time
// sorting and merging its free chunks, while these come back in a handful of sizes.
//
// Blocks come in size classes (16-byte steps up to 4 KB, 512-byte steps up to 32 KB) carved from
// chunks of 256 KB, each chunk holding blocks of one class for one thread at a time; a block
// above 32 KB gets a mapping of its own, given back to the system when it is freed. Every block
// is 16-byte aligned, and the chunk it lies in tells its class and owner, so freeing needs no
// size. A thread hands out blocks from a chunk of its own until it is used up (so blocks made one
// after another lie side by side) and takes a block freed on it straight back into its chunk's
// list. A block freed on another thread goes onto the chunk's list of remote frees, which the
// owner takes over when it next needs blocks of that class. A chunk whose blocks are all free
// again goes back to the pool's chunks, for any class and thread. When a thread ends, its
// chunks wait, with what is freed into them meanwhile, for the next thread that starts.
//
// Memory of the chunks is kept for the life of the program: a freed block is reused by the next
// block of its class, and an emptied chunk by the next class that needs one, never by malloc. A
// program that frees a large graph therefore keeps its memory for the next graph it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace tavrel::internal {

// A block of at least Size bytes, 16-byte aligned, from the graph's pool. Throws std::bad_alloc
// when the system has no memory left.
void* X3DBlockAllocate(size_t Size);
// Gives back a block of X3DBlockAllocate (nullptr does nothing); any thread.
void X3DBlockFree(void* Block) noexcept;
// The bytes a block of X3DBlockAllocate(Size) holds.
size_t X3DBlockCapacity(size_t Size);
// The block the next X3DBlockAllocate(Size) on this thread returns if nothing else is allocated
// or freed before it and its class has a block ready (else nullptr): for fetching its memory
// ahead, never to be written or read.
const void* X3DBlockNextHint(size_t Size) noexcept;

// The memory of nodes and records of the graph: the pool, except in AddressSanitizer builds,
// where every object gets its own block of the global operator new so that a use after free is
// still found.
constexpr bool X3DObjectsPooled() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}
// A block of at least Size bytes for an object of the graph; gives it back (nullptr does nothing).
void* X3DObjectAllocate(size_t Size);
void X3DObjectFree(void* Memory) noexcept;

// A standard allocator over X3DObjectAllocate, for the small lists records of the graph keep.
template <class T>
struct TX3DPoolAllocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;
  TX3DPoolAllocator() noexcept = default;
  template <class U>
  TX3DPoolAllocator(const TX3DPoolAllocator<U>&) noexcept {}
  T* allocate(size_t N) {
    if (N > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(X3DObjectAllocate(N * sizeof(T)));
  }
  void deallocate(T* P, size_t) noexcept { X3DObjectFree(P); }
  template <class U>
  bool operator==(const TX3DPoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace tavrel::internal

// Class-level new and delete for a record of the graph made per node or per field: its objects
// (and those of classes derived from it) come from X3DObjectAllocate.
#define TAVREL_X3D_POOLED_RECORD                                                              \
  static void* operator new(size_t Size) { return ::tavrel::internal::X3DObjectAllocate(Size); } \
  static void operator delete(void* Memory) noexcept { ::tavrel::internal::X3DObjectFree(Memory); }

// The same for a class derived from TObject (inside its class body, Class naming it): `delete`
// does what TObject's does (PrepareDestruction while the object is whole, then the destructors)
// and gives the block back. An object of such a class is deleted through a pointer to Class or
// to a class derived from it, never through a pointer to a base of Class.
#define TAVREL_X3D_POOLED_OBJECT(Class)                                                         \
  static void* operator new(size_t Size) { return ::tavrel::internal::X3DObjectAllocate(Size); } \
  static void* operator new(size_t Size, std::align_val_t) = delete;                            \
  static void operator delete(void* Memory) noexcept { ::tavrel::internal::X3DObjectFree(Memory); } \
  static void operator delete(Class* Object, std::destroying_delete_t) {                        \
    if (!Object) return;                                                                        \
    Object->PrepareDestruction();                                                               \
    void* Memory = dynamic_cast<void*>(Object);                                                 \
    Object->~Class();                                                                           \
    ::tavrel::internal::X3DObjectFree(Memory);                                                  \
  }
