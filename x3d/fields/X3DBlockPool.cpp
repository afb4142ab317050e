#include "x3d/fields/X3DBlockPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "base/TavrelInternalPlatform.h"

namespace tavrel::internal {
namespace {

constexpr size_t ChunkSize = size_t{1} << 18;  // chunks are aligned to their size
constexpr size_t ChunksPerRegion = 16;          // taken from the system 4 MB at a time
constexpr size_t HeaderSize = 128;
constexpr size_t SmallStep = 16;
constexpr size_t SmallLimit = 4096;
constexpr size_t LargeStep = 512;
constexpr size_t LargeLimit = 32768;
constexpr uint32_t SmallClasses = SmallLimit / SmallStep;
constexpr uint32_t Classes = SmallClasses + (LargeLimit - SmallLimit) / LargeStep;
constexpr uint32_t OwnMappingClass = 0xFFFFFFFFu;


inline uint32_t ClassOf(size_t Size) {
  if (Size <= SmallLimit) return Size ? static_cast<uint32_t>((Size - 1) / SmallStep) : 0;
  return SmallClasses + static_cast<uint32_t>((Size - SmallLimit - 1) / LargeStep);
}
inline size_t ClassSize(uint32_t Class) {
  return Class < SmallClasses ? (size_t{Class} + 1) * SmallStep : SmallLimit + (size_t{Class - SmallClasses} + 1) * LargeStep;
}

// Free blocks are linked through their first word.
inline void*& NextOf(void* Block) { return *static_cast<void**>(Block); }

class TSpinLock {
 public:
  void lock() {
    while (FTaken.exchange(true, std::memory_order_acquire))
      while (FTaken.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { FTaken.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> FTaken{false};
};

struct TLockGuard {
  explicit TLockGuard(TSpinLock& L) : Lock(L) { Lock.lock(); }
  ~TLockGuard() { Lock.unlock(); }
  TSpinLock& Lock;
};

// Memory aligned to ChunkSize from the system (nullptr when there is none).
void* MapAligned(size_t Bytes) { return platform::MapAligned(Bytes, ChunkSize); }
void Unmap(void* P, size_t Bytes) { platform::UnmapAligned(P, Bytes); }


struct THeap;

// The header at the start of every chunk. The owner alone uses its lists and counts; another
// thread reads Class and Owner of a chunk holding a block it frees (the chunk cannot be emptied
// and given to another owner before that free lands) and pushes the block onto Remote.
struct alignas(64) TChunk {
  uint32_t Class;
  uint32_t Used;      // blocks handed out and not yet back on Free
  size_t MappedSize;  // of a block with a mapping of its own
  std::atomic<THeap*> Owner;
  void* Free;
  char* Begin;
  char* Next;  // the part never handed out since the chunk was (re)started
  char* End;
  TChunk* Prev;  // in the owner's Partial or Full list
  TChunk* After;
  uint8_t List;
  std::atomic<void*> Remote;  // blocks freed on other threads
};
static_assert(sizeof(TChunk) <= HeaderSize);
enum : uint8_t { InNoList, InPartial, InFull };

inline TChunk* ChunkOf(const void* Block) {
  return reinterpret_cast<TChunk*>(reinterpret_cast<uintptr_t>(Block) & ~(uintptr_t{ChunkSize} - 1));
}

struct TClassHeap {
  TChunk* Current;
  TChunk* Partial;  // chunks with blocks on Free
  TChunk* Full;     // chunks without (remote frees may wait in them)
};
// The chunks of one thread (or, after it ended, of the next thread that takes them over).
struct THeap {
  TClassHeap PerClass[Classes];
  std::atomic<uint8_t> RemoteFreed[Classes];  // another thread freed into a chunk of the class
  THeap* NextWaiting;
};

// Chunks nobody owns: emptied ones and the rest of the newest region.
TSpinLock GChunksLock;
TChunk* GFreeChunks = nullptr;
char* GRegionNext = nullptr;
char* GRegionEnd = nullptr;
// Heaps of threads that ended.
TSpinLock GHeapsLock;
THeap* GWaitingHeaps = nullptr;
// The heap of the threads whose own heap is gone (at their end), under its lock.
TSpinLock GSharedLock;
THeap* GShared = nullptr;

TChunk* NewChunk(THeap* Heap, uint32_t Class) {
  char* Memory;
  {
    TLockGuard Guard(GChunksLock);
    if (GFreeChunks) {
      Memory = reinterpret_cast<char*>(GFreeChunks);
      GFreeChunks = GFreeChunks->After;
    } else {
      if (GRegionNext == GRegionEnd) {
        auto* Region = static_cast<char*>(MapAligned(ChunkSize * ChunksPerRegion));
        if (!Region) throw std::bad_alloc();
        GRegionNext = Region;
        GRegionEnd = Region + ChunkSize * ChunksPerRegion;
      }
      Memory = GRegionNext;
      GRegionNext += ChunkSize;
    }
  }
  auto* C = ::new (Memory) TChunk;
  const size_t Size = ClassSize(Class);
  C->Class = Class;
  C->Used = 0;
  C->MappedSize = 0;
  C->Owner.store(Heap, std::memory_order_relaxed);
  C->Free = nullptr;
  C->Begin = C->Next = Memory + HeaderSize;
  C->End = C->Begin + (ChunkSize - HeaderSize) / Size * Size;
  C->Prev = C->After = nullptr;
  C->List = InNoList;
  C->Remote.store(nullptr, std::memory_order_relaxed);
  return C;
}

void ReleaseChunk(TChunk* C) {
  TLockGuard Guard(GChunksLock);
  C->After = GFreeChunks;
  GFreeChunks = C;
}

TChunk*& ListHead(TClassHeap& H, uint8_t List) { return List == InPartial ? H.Partial : H.Full; }
void Unlink(TClassHeap& H, TChunk* C) {
  if (C->Prev) {
    C->Prev->After = C->After;
  } else {
    ListHead(H, C->List) = C->After;
  }
  if (C->After) C->After->Prev = C->Prev;
  C->Prev = C->After = nullptr;
  C->List = InNoList;
}
void Link(TClassHeap& H, TChunk* C, uint8_t List) {
  TChunk*& Head = ListHead(H, List);
  C->Prev = nullptr;
  C->After = Head;
  if (Head) Head->Prev = C;
  Head = C;
  C->List = List;
}

// Takes over the blocks freed into C on other threads; whether there were any.
bool CollectRemote(TChunk* C) {
  void* R = C->Remote.exchange(nullptr, std::memory_order_acquire);
  if (!R) return false;
  void* Last = R;
  uint32_t Count = 1;
  while (NextOf(Last)) {
    Last = NextOf(Last);
    ++Count;
  }
  NextOf(Last) = C->Free;
  C->Free = R;
  C->Used -= Count;
  return true;
}

// No block of C is handed out: the current chunk starts over from its beginning (so the next
// blocks lie side by side again), any other goes back to the pool.
void ChunkEmptied(TClassHeap& H, TChunk* C) {
  if (C == H.Current) {
    C->Free = nullptr;
    C->Next = C->Begin;
    return;
  }
  Unlink(H, C);
  ReleaseChunk(C);
}

inline void* TakeFrom(TChunk* C, size_t Size) {
  if (void* Block = C->Free) {
    C->Free = NextOf(Block);
    ++C->Used;
    return Block;
  }
  if (C->Next != C->End) {
    void* Block = C->Next;
    C->Next += Size;
    ++C->Used;
    return Block;
  }
  return nullptr;
}

// A block of Class when the current chunk has none left.
void* AllocateSlow(THeap* Heap, uint32_t Class) {
  TClassHeap& H = Heap->PerClass[Class];
  const size_t Size = ClassSize(Class);
  for (;;) {
    if (TChunk* C = H.Current) {
      CollectRemote(C);
      if (void* Block = TakeFrom(C, Size)) return Block;
      Link(H, C, InFull);
      H.Current = nullptr;
    }
    if (Heap->RemoteFreed[Class].exchange(0, std::memory_order_acquire)) {
      for (TChunk* F = H.Full; F;) {
        TChunk* Following = F->After;
        if (CollectRemote(F)) {
          Unlink(H, F);
          if (F->Used == 0) {
            ReleaseChunk(F);
          } else {
            Link(H, F, InPartial);
          }
        }
        F = Following;
      }
    }
    if (TChunk* P = H.Partial) {
      Unlink(H, P);
      H.Current = P;
    } else {
      H.Current = NewChunk(Heap, Class);
    }
  }
}

inline void* AllocateFrom(THeap* Heap, uint32_t Class) {
  if (TChunk* C = Heap->PerClass[Class].Current)
    if (void* Block = TakeFrom(C, ClassSize(Class))) return Block;
  return AllocateSlow(Heap, Class);
}

void FreeRemote(TChunk* C, uint32_t Class, void* Block) {
  THeap* Owner = C->Owner.load(std::memory_order_relaxed);
  void* Head = C->Remote.load(std::memory_order_relaxed);
  do {
    NextOf(Block) = Head;
  } while (!C->Remote.compare_exchange_weak(Head, Block, std::memory_order_release, std::memory_order_relaxed));
  Owner->RemoteFreed[Class].store(1, std::memory_order_release);
}

// The heap of this thread: nullptr before its first use, Ended once the thread's end gave it up.
constinit thread_local THeap* GHeap = nullptr;
THeap* const Ended = reinterpret_cast<THeap*>(alignof(THeap));

THeap* NewHeap() {
  auto* Heap = static_cast<THeap*>(std::calloc(1, sizeof(THeap)));
  if (!Heap) throw std::bad_alloc();
  return Heap;
}

struct THeapOwner {
  ~THeapOwner() {
    if (GHeap && GHeap != Ended) {
      TLockGuard Guard(GHeapsLock);
      GHeap->NextWaiting = GWaitingHeaps;
      GWaitingHeaps = GHeap;
    }
    GHeap = Ended;
  }
};

THeap* ThisThreadHeap() {
  THeap* Heap = nullptr;
  {
    TLockGuard Guard(GHeapsLock);
    if (GWaitingHeaps) {
      Heap = GWaitingHeaps;
      GWaitingHeaps = Heap->NextWaiting;
    }
  }
  if (!Heap) Heap = NewHeap();
  thread_local THeapOwner Owner;
  (void)Owner;
  GHeap = Heap;
  return Heap;
}

void* AllocateShared(uint32_t Class) {
  TLockGuard Guard(GSharedLock);
  if (!GShared) GShared = NewHeap();
  return AllocateFrom(GShared, Class);
}

void* AllocateOwnMapping(size_t Size) {
  const size_t Bytes = (HeaderSize + Size + 4095) & ~size_t{4095};
  void* Memory = MapAligned(Bytes);
  if (!Memory) throw std::bad_alloc();
  auto* C = ::new (Memory) TChunk;
  C->Class = OwnMappingClass;
  C->MappedSize = Bytes;
  return static_cast<char*>(Memory) + HeaderSize;
}

}  // namespace

size_t X3DBlockCapacity(size_t Size) { return Size <= LargeLimit ? ClassSize(ClassOf(Size)) : Size; }

const void* X3DBlockNextHint(size_t Size) noexcept {
  if (Size > LargeLimit) return nullptr;
  const THeap* Heap = GHeap;
  if (!Heap || Heap == Ended) return nullptr;
  const TChunk* C = Heap->PerClass[ClassOf(Size)].Current;
  if (!C) return nullptr;
  if (C->Free) return C->Free;
  return C->Next != C->End ? C->Next : nullptr;
}

void* X3DBlockAllocate(size_t Size) {
  if (Size > LargeLimit) return AllocateOwnMapping(Size);
  const uint32_t Class = ClassOf(Size);
  THeap* Heap = GHeap;
  if (!Heap) Heap = ThisThreadHeap();
  if (Heap == Ended) return AllocateShared(Class);
  return AllocateFrom(Heap, Class);
}

void X3DBlockFree(void* Block) noexcept {
  if (!Block) return;
  TChunk* C = ChunkOf(Block);
  const uint32_t Class = C->Class;
  if (Class == OwnMappingClass) {
    Unmap(C, C->MappedSize);
    return;
  }
  THeap* Heap = GHeap;
  if (!Heap || Heap == Ended || C->Owner.load(std::memory_order_relaxed) != Heap) {
    FreeRemote(C, Class, Block);
    return;
  }
  NextOf(Block) = C->Free;
  C->Free = Block;
  TClassHeap& H = Heap->PerClass[Class];
  if (--C->Used == 0) {
    ChunkEmptied(H, C);
  } else if (C->List == InFull) {
    Unlink(H, C);
    Link(H, C, InPartial);
  }
}

void* X3DObjectAllocate(size_t Size) {
  if constexpr (X3DObjectsPooled()) {
    return X3DBlockAllocate(Size);
  } else {
    return ::operator new(Size);
  }
}

void X3DObjectFree(void* Memory) noexcept {
  if constexpr (X3DObjectsPooled()) {
    X3DBlockFree(Memory);
  } else {
    ::operator delete(Memory);
  }
}

}  // namespace tavrel::internal
