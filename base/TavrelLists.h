// TStructList: the engine's contiguous list of plain values, and its numeric lists.
//
// Items are plain values (numbers, Booleans, records without owned resources): they are copied,
// moved and compared as raw bytes, nothing is constructed or destroyed per item. The storage is
// one block; pointers into it stay valid until the next change of Capacity. Growing Count (also
// within the capacity) zero-fills the new items; the capacity beyond Count is never written, so
// reserving room for a million items touches no memory until they are added.
//
// ShareStorage lets lists hold the same items without copying them (the face indexes of every
// frame of an animated model): the storage then carries a reference count, and the first
// access through which a list could change its items (any non-const access) gives that list
// a copy of its own first. Pointers a list handed out before that copy keep pointing to the
// shared items, which live while any list still holds them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/TavrelExceptions.h"

namespace tavrel {

// The common base of all structure lists, so that lists of different item types can be told
// apart and compared through one type.
class TAbstractStructList {
 public:
  virtual ~TAbstractStructList() = default;
  // The class name, as error messages show it ("TSingleList").
  virtual const char* ClassName() const { return "TStructList"; }
  // The object equality: by default the identity; the numeric lists compare their items.
  virtual bool Equals(const TAbstractStructList& Other) const { return this == &Other; }
  virtual int64_t ItemSize() const = 0;
  // Not virtual: the lists are walked in tight loops.
  int64_t Count() const { return FCount; }

 protected:
  int64_t FCount = 0;
};

[[noreturn]] void RaiseArgumentOutOfRange();
[[noreturn]] void RaiseLerpNotImplemented(const char* ClassName);
[[noreturn]] void RaiseListsDifferentCount(int64_t Count1, int64_t Count2);

// Blocks from this size on are large: their memory is asked for in the system's huge pages
// where it gives them on request. Fresh memory is faulted in a page at a time, and a block of
// millions of items (an octree's triangles, a model's file) costs far more in 4 KiB faults than
// in the writes that fill it.
inline constexpr size_t LargeBlockBytes = size_t(4) << 20;
// Advises the whole huge pages inside a block of Bytes at Block to be backed by huge pages,
// when Bytes is at least LargeBlockBytes (a hint that changes no content).
void AdviseLargeBlock(void* Block, size_t Bytes);

template <class T>
class TStructList : public TAbstractStructList {
  static_assert(std::is_trivially_copyable_v<T>, "TStructList holds plain values only");

 public:
  using TItem = T;

  TStructList() = default;
  TStructList(std::initializer_list<T> Items) { AssignArray(Items); }
  TStructList(const TStructList& Source) { Assign(Source); }
  TStructList(TStructList&& Source) noexcept { Swap(Source); }
  TStructList& operator=(const TStructList& Source) {
    if (this != &Source) Assign(Source);
    return *this;
  }
  TStructList& operator=(TStructList&& Source) noexcept {
    if (this != &Source) {
      Clear();
      Swap(Source);
    }
    return *this;
  }
  ~TStructList() override { ReleaseStorage(); }

  // -- the growable list

  // A larger value appends zero-filled items, a smaller one drops items from the end.
  void SetCount(int64_t Value) {
    if (Value < 0) RaiseArgumentOutOfRange();
    Writable();
    if (Value > FCapacity) Grow(Value);
    if (Value > FCount) ZeroRange(FCount, Value - FCount);
    FCount = Value;
  }
  int64_t Capacity() const { return FCapacity < 0 ? FCount : FCapacity; }
  // Never below Count.
  void SetCapacity(int64_t Value) {
    if (Value < FCount) RaiseArgumentOutOfRange();
    Writable();
    Reallocate(Value);
  }
  bool Empty() const { return FCount == 0; }

  const T& operator[](int64_t Index) const {
    CheckIndex(Index);
    return FItems[Index];
  }
  T& operator[](int64_t Index) {
    CheckIndex(Index);
    Writable();
    return FItems[Index];
  }
  const T& Items(int64_t Index) const { return (*this)[Index]; }
  void SetItems(int64_t Index, const T& Value) { (*this)[Index] = Value; }
  const T& First() const { return (*this)[0]; }
  const T& Last() const { return (*this)[FCount - 1]; }

  // Appends one item and returns its index.
  int64_t Add(const T& Value) {
    const T Copy = Value;  // Value may live in this list's storage
    Writable();
    if (FCount == FCapacity) Grow(FCount + 1);
    FItems[FCount] = Copy;
    return FCount++;
  }
  // Appends all items of Source (of the same item type) in order.
  void AddRange(const TStructList& Source) { AddSubRange(Source, 0, Source.FCount); }
  void AddRange(std::initializer_list<T> Items) { AddArray(Items.begin(), static_cast<int64_t>(Items.size())); }
  void AddRange(const std::vector<T>& Items) {
    if constexpr (std::is_same_v<T, bool>) {
      Reserve(FCount + static_cast<int64_t>(Items.size()));
      for (bool B : Items) Add(B);
    } else {
      AddArray(Items.data(), static_cast<int64_t>(Items.size()));
    }
  }
  void AddArray(const T* Items, int64_t N) {
    if (N <= 0) return;
    if (FItems && std::less_equal<const T*>()(FItems, Items) && std::less<const T*>()(Items, FItems + FCount)) {
      // From our own storage (the source range ends within the old items, so no overlap).
      const int64_t Offset = Items - FItems;
      Reserve(FCount + N);  // may move the storage, so the source is found again by offset
      std::memcpy(static_cast<void*>(FItems + FCount), FItems + Offset, static_cast<size_t>(N) * sizeof(T));
      FCount += N;
      return;
    }
    Reserve(FCount + N);
    std::memcpy(static_cast<void*>(FItems + FCount), Items, static_cast<size_t>(N) * sizeof(T));
    FCount += N;
  }
  void Insert(int64_t Index, const T& Value) {
    if (Index < 0 || Index > FCount) RaiseArgumentOutOfRange();
    const T Copy = Value;
    Writable();
    if (FCount == FCapacity) Grow(FCount + 1);
    std::memmove(static_cast<void*>(FItems + Index + 1), FItems + Index, static_cast<size_t>(FCount - Index) * sizeof(T));
    FItems[Index] = Copy;
    ++FCount;
  }
  void Delete(int64_t Index) { DeleteRange(Index, 1); }
  void DeleteRange(int64_t Index, int64_t N) {
    if (Index < 0 || N < 0 || Index > FCount || N > FCount - Index) RaiseArgumentOutOfRange();
    if (N == 0) return;
    Writable();
    std::memmove(static_cast<void*>(FItems + Index), FItems + Index + N,
                 static_cast<size_t>(FCount - Index - N) * sizeof(T));
    FCount -= N;
  }
  // Index of the first item equal to Value (by ==, or by bytes for records without it); -1.
  int64_t IndexOf(const T& Value) const {
    for (int64_t I = 0; I < FCount; ++I)
      if (ItemEquals(FItems[I], Value)) return I;
    return -1;
  }
  bool Contains(const T& Value) const { return IndexOf(Value) != -1; }
  // Deletes the first item equal to Value; returns its index or -1.
  int64_t Remove(const T& Value) {
    const int64_t I = IndexOf(Value);
    if (I != -1) Delete(I);
    return I;
  }
  void Exchange(int64_t Index1, int64_t Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Writable();
    std::swap(FItems[Index1], FItems[Index2]);
  }
  // Ascending with the item type's natural order (floats: NaNs last, so the order is strict).
  void Sort() {
    Writable();
    std::sort(FItems, FItems + FCount, [](const T& A, const T& B) { return NaturalLess(A, B); });
  }
  template <class TLess>
  void Sort(TLess Less) {
    Writable();
    std::sort(FItems, FItems + FCount, Less);
  }
  void Reverse() {
    Writable();
    std::reverse(FItems, FItems + FCount);
  }
  // Count 0 and the storage released.
  void Clear() { ReleaseStorage(); }
  // Makes room for at least N items without changing Count.
  void Reserve(int64_t N) {
    Writable();
    if (N > FCapacity) Grow(N);
  }

  T* begin() {
    Writable();
    return FItems;
  }
  T* end() {
    Writable();
    return FItems + FCount;
  }
  const T* begin() const { return FItems; }
  const T* end() const { return FItems + FCount; }

  // -- structure-list operations

  // The first item of the storage (meaningless when Count is 0).
  T* ItemsPointer() {
    Writable();
    return FItems;
  }
  const T* ItemsPointer() const { return FItems; }
  // Item Index, without a range check.
  T* ItemPointer(int64_t Index) {
    Writable();
    return FItems + Index;
  }
  const T* ItemPointer(int64_t Index) const { return FItems + Index; }
  // Count grows by N; returns the first new item. The new items are not zero-filled: for callers
  // that write every one of them (a block read, a decode loop) before anything reads them.
  T* AddUninitialized(int64_t N) {
    if (N < 0) RaiseArgumentOutOfRange();
    if (N > INT64_MAX - FCount) throw std::bad_alloc();
    Writable();
    if (N > FCapacity - FCount) Grow(FCount + N);
    T* First = FItems + FCount;
    FCount += N;
    return First;
  }
  // Count grows by one; the new last item is zero-filled.
  T* AddNew() {
    SetCount(FCount + 1);
    return FItems + FCount - 1;
  }
  void Assign(const TStructList& Source) {
    if (this == &Source) return;
    Clear();
    AddSubRange(Source, 0, Source.FCount);
  }
  void AssignArray(std::initializer_list<T> Items) {
    Clear();
    AddRange(Items);
  }
  void AssignArray(const std::vector<T>& Items) {
    Clear();
    AddRange(Items);
  }
  // Appends N items of Source from its item Index, by one block copy (not range-checked).
  void AddSubRange(const TStructList& Source, int64_t Index, int64_t N) {
    if (N <= 0) return;
    AddArray(Source.FItems + Index, N);
  }
  void AddList(const TStructList& Source) { AddSubRange(Source, 0, Source.FCount); }
  // This list's items become Source's, without a copy: both hold the same storage until either
  // is accessed for writing (which copies the items for that list). Source turns its own items
  // into shared storage first when they are not yet.
  void ShareStorage(TStructList& Source) {
    if (&Source == this || (FItems == Source.FItems && FCount == Source.FCount)) return;
    if (Source.FCount == 0) {
      Clear();
      return;
    }
    Source.MakeStorageShared();
    Clear();
    SharedHeader(Source.FItems)->References.fetch_add(1, std::memory_order_relaxed);
    FItems = Source.FItems;
    FCount = Source.FCount;
    FCapacity = -1;
  }
  // Whether the storage is shared with another list (or may be).
  bool StorageShared() const { return FCapacity < 0; }
  int64_t ItemSize() const override { return static_cast<int64_t>(sizeof(T)); }

  // Sets this list to N items interpolated between V1 from Index1 and V2 from Index2. Item types
  // that can be interpolated override it; this one raises "AssignLerpRange not implemented for "
  // and the class name.
  virtual void AssignLerpRange(float Fraction, const TStructList& V1, const TStructList& V2, int64_t Index1,
                               int64_t Index2, int64_t N) {
    (void)Fraction, (void)V1, (void)V2, (void)Index1, (void)Index2, (void)N;
    RaiseLerpNotImplemented(ClassName());
  }
  // Checks that the lengths agree (EListsDifferentCount), then AssignLerpRange over both lists.
  void AssignLerp(float Fraction, const TStructList& V1, const TStructList& V2) {
    if (V1.FCount != V2.FCount) RaiseListsDifferentCount(V1.FCount, V2.FCount);
    AssignLerpRange(Fraction, V1, V2, 0, 0, V1.FCount);
  }
  // The same Count and byte-identical items.
  bool PerfectlyEquals(const TStructList& Other) const {
    if (FCount != Other.FCount) return false;
    if (FItems == Other.FItems || FCount == 0) return true;
    return std::memcmp(FItems, Other.FItems, static_cast<size_t>(FCount) * sizeof(T)) == 0;
  }

 protected:
  void CheckIndex(int64_t Index) const {
    if (Index < 0 || Index >= FCount) RaiseArgumentOutOfRange();
  }

 private:
  static bool ItemEquals(const T& A, const T& B) {
    if constexpr (std::equality_comparable<T>)
      return A == B;
    else
      return std::memcmp(&A, &B, sizeof(T)) == 0;
  }
  static bool NaturalLess(const T& A, const T& B) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(A)) return false;
      if (std::isnan(B)) return true;
      return A < B;
    } else {
      return A < B;
    }
  }
  // Shared storage: the items follow this header; FCapacity is -1 (the items are FCount).
  struct alignas(16) TSharedHeader {
    std::atomic<int64_t> References;
  };
  static TSharedHeader* SharedHeader(T* Items) {
    return reinterpret_cast<TSharedHeader*>(reinterpret_cast<char*>(Items) - sizeof(TSharedHeader));
  }
  // Before any access that may change the items: a list on shared storage takes a copy.
  void Writable() {
    if (FCapacity < 0) [[unlikely]]
      Unshare();
  }
  [[gnu::noinline]] void Unshare() {
    T* Shared = FItems;
    const int64_t N = FCount;
    void* P = std::malloc(static_cast<size_t>(N) * sizeof(T));
    if (!P) throw std::bad_alloc();
    std::memcpy(P, Shared, static_cast<size_t>(N) * sizeof(T));
    ReleaseStorage();
    FItems = static_cast<T*>(P);
    FCount = N;
    FCapacity = N;
  }
  [[gnu::noinline]] void MakeStorageShared() {
    if (FCapacity < 0) return;
    if (static_cast<uint64_t>(FCount) > (SIZE_MAX - sizeof(TSharedHeader)) / sizeof(T)) throw std::bad_alloc();
    void* P = std::malloc(sizeof(TSharedHeader) + static_cast<size_t>(FCount) * sizeof(T));
    if (!P) throw std::bad_alloc();
    ::new (P) TSharedHeader{1};
    T* Items = reinterpret_cast<T*>(static_cast<char*>(P) + sizeof(TSharedHeader));
    std::memcpy(static_cast<void*>(Items), FItems, static_cast<size_t>(FCount) * sizeof(T));
    std::free(FItems);
    FItems = Items;
    FCapacity = -1;
  }
  // Frees the storage (or drops this list's reference to shared storage); Count 0.
  void ReleaseStorage() {
    if (FCapacity < 0) [[unlikely]]
      ReleaseShared();
    else
      std::free(FItems);
    FItems = nullptr;
    FCount = 0;
    FCapacity = 0;
  }
  // Out of line: inlined, the optimiser follows a list it cannot tell is never shared into here
  // and warns about freeing the header before a null pointer.
  [[gnu::noinline]] void ReleaseShared() {
    TSharedHeader* H = SharedHeader(FItems);
    if (H->References.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      H->~TSharedHeader();
      std::free(H);
    }
  }
  void ZeroRange(int64_t Index, int64_t N) {
    if (N > 0) std::memset(static_cast<void*>(FItems + Index), 0, static_cast<size_t>(N) * sizeof(T));
  }
  void Grow(int64_t Needed) {
    int64_t NewCapacity = FCapacity < 4 ? 4 : FCapacity + FCapacity / 2;
    if (NewCapacity < Needed) NewCapacity = Needed;
    Reallocate(NewCapacity);
  }
  // Out of line: where it is inlined into a caller, the optimiser takes the old storage for a freed
  // pointer in the caller's later steps and warns about uses that never see it.
  [[gnu::noinline]] void Reallocate(int64_t NewCapacity) {
    if (NewCapacity == FCapacity) return;
    if (NewCapacity == 0) {
      std::free(FItems);
      FItems = nullptr;
      FCapacity = 0;
      return;
    }
    if (static_cast<uint64_t>(NewCapacity) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t Bytes = static_cast<size_t>(NewCapacity) * sizeof(T);
    void* P = std::realloc(static_cast<void*>(FItems), Bytes);
    if (!P) throw std::bad_alloc();
    if (Bytes >= LargeBlockBytes) AdviseLargeBlock(P, Bytes);
    FItems = static_cast<T*>(P);
    FCapacity = NewCapacity;
  }
  void Swap(TStructList& Other) noexcept {
    std::swap(FItems, Other.FItems);
    std::swap(FCount, Other.FCount);
    std::swap(FCapacity, Other.FCapacity);
  }

  T* FItems = nullptr;
  int64_t FCapacity = 0;
};

// The constructors and the class name of a list class NAME derived from TStructList<ITEM>
// (the numeric lists below, the vector lists and the lists of other modules' records).
#define TAVREL_STRUCT_LIST_CONSTRUCTORS(NAME, ITEM)                 \
  NAME() = default;                                                 \
  NAME(std::initializer_list<ITEM> Items) : TStructList<ITEM>(Items) {} \
  const char* ClassName() const override { return #NAME; }

class TInt32List;

class TSingleList : public TStructList<float> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TSingleList, float)
  void AssignLerpRange(float Fraction, const TStructList<float>& V1, const TStructList<float>& V2, int64_t Index1,
                       int64_t Index2, int64_t N) override;
  // A list of this class (or derived) with the same Count and approximately equal items.
  bool Equals(const TAbstractStructList& Other) const override;
  void MultiplyAll(float Factor);
  // Sorts ascending and removes repeated values.
  void SortUnique();
};

class TDoubleList : public TStructList<double> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TDoubleList, double)
  // Computed in double precision.
  void AssignLerpRange(float Fraction, const TStructList<double>& V1, const TStructList<double>& V2, int64_t Index1,
                       int64_t Index2, int64_t N) override;
  bool Equals(const TAbstractStructList& Other) const override;
  // A new list with each value rounded to the nearest 32-bit float.
  std::unique_ptr<TSingleList> ToSingle() const;
};

class TInt32List : public TStructList<int32_t> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TInt32List, int32_t)
  // A list of this class (or derived) that PerfectlyEquals this one.
  bool Equals(const TAbstractStructList& Other) const override;
  // The sum in 32-bit arithmetic that wraps on overflow.
  int32_t Sum() const;
  // Appends N copies of Value; N must not be negative.
  void AddRepeated(int32_t Value, int64_t N);
};

class TIntegerList : public TStructList<int32_t> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TIntegerList, int32_t)
};

class TUInt32List : public TStructList<uint32_t> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TUInt32List, uint32_t)
  // The largest item; 0 for an empty list.
  uint32_t Max() const;
  // Copies Source after checking that no item is negative (else raises; the list is unchanged).
  void AssignCheckUnsigned(const TStructList<int32_t>& Source);
};

class TCardinalList : public TStructList<uint32_t> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TCardinalList, uint32_t)
};

class TWordList : public TStructList<uint16_t> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TWordList, uint16_t)
};

class TBooleanList : public TStructList<bool> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TBooleanList, bool)
  bool Equals(const TAbstractStructList& Other) const override;
  // A new list: 1 for true, 0 for false.
  std::unique_ptr<TInt32List> ToInt32() const;
};

}  // namespace tavrel
