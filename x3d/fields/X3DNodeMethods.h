// Methods bound to the node that owns a field or an event, kept once per method for the
// program's life: the field or event keeps a 16-bit index (from 1) instead of a delegate of its
// own, and binds the method to its node when it calls it. Internal to the X3D library.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tavrel::internal {

template <class TDelegateT>
class TX3DNodeMethods {
 public:
  // The index of Method's method (a delegate bound to some object); 0 when the table is full.
  static uint16_t Intern(const TDelegateT& Method) {
    const TDelegateT Unbound = Method.BoundTo(nullptr);
    // Nodes of one class register the same methods one after another.
    thread_local uint16_t Last = 0;
    std::atomic<const TDelegateT*>* A = Items();
    if (Last && *A[Last].load(std::memory_order_acquire) == Unbound) return Last;
    static std::mutex Lock;
    static uint16_t Count = 0;
    std::lock_guard<std::mutex> Guard(Lock);
    for (uint16_t I = 1; I <= Count; ++I)
      if (*A[I].load(std::memory_order_relaxed) == Unbound) return Last = I;
    if (Count + 1u >= Capacity) return 0;
    A[Count + 1].store(new TDelegateT(Unbound), std::memory_order_release);
    return Last = ++Count;
  }
  // Method Index bound to Object.
  static TDelegateT Bound(uint16_t Index, void* Object) {
    return Items()[Index].load(std::memory_order_acquire)->BoundTo(Object);
  }

 private:
  static constexpr unsigned Capacity = 4096;
  static std::atomic<const TDelegateT*>* Items() {
    static std::atomic<const TDelegateT*> Table[Capacity] = {};
    return Table;
  }
};

}  // namespace tavrel::internal
