// The small containers of the glTF document model: an owning list of objects, a growable array
// of plain values and a hash map from UTF-8 strings to values (primitive attributes and morph
// targets). All three grow by doubling and keep insertion order, which the glTF writer relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TavrelExceptions.h"

namespace tavrel {

[[noreturn]] void RaiseGltfListIndexError();

// The storage of a list or array of Count items holds Allocated slots; a Count beyond it makes
// Allocated twice the new Count (2 slots for the first item, 6 for the third, 14 for the seventh).
inline int64_t GltfGrownAllocation(int64_t NewCount, int64_t Allocated) {
  return NewCount > Allocated ? NewCount * 2 : Allocated;
}

// A list of objects, freed by the list (the last first) while OwnsObjects is set.
template <class T>
class TGltfObjectList {
 public:
  TGltfObjectList() = default;
  ~TGltfObjectList() { Clear(); }
  TGltfObjectList(const TGltfObjectList&) = delete;
  TGltfObjectList& operator=(const TGltfObjectList&) = delete;

  bool OwnsObjects = true;

  int64_t Count() const { return FCount; }
  int64_t Allocated() const { return static_cast<int64_t>(FItems.size()); }

  // Frees the items when owning, releases the storage.
  void Clear() {
    if (OwnsObjects)
      for (int64_t I = FCount - 1; I >= 0; --I) {
        T* Item = FItems[static_cast<size_t>(I)];
        FItems[static_cast<size_t>(I)] = nullptr;
        delete Item;
      }
    std::vector<T*>().swap(FItems);
    FCount = 0;
  }
  // Appends Item (the list owns it while OwnsObjects) and returns its index.
  int64_t Add(T* Item) {
    const int64_t NewAllocated = GltfGrownAllocation(FCount + 1, Allocated());
    if (NewAllocated != Allocated()) FItems.resize(static_cast<size_t>(NewAllocated), nullptr);
    FItems[static_cast<size_t>(FCount)] = Item;
    return FCount++;
  }
  int64_t Add(std::unique_ptr<T> Item) {
    // Room first, so that a failing allocation leaves Item with its owner.
    const int64_t NewAllocated = GltfGrownAllocation(FCount + 1, Allocated());
    if (NewAllocated != Allocated()) FItems.resize(static_cast<size_t>(NewAllocated), nullptr);
    return Add(Item.release());
  }
  // ERangeError "Out of index range" outside 0 .. Count - 1.
  T* GetItem(int64_t Index) const {
    if (Index < 0 || Index >= FCount) RaiseGltfListIndexError();
    return FItems[static_cast<size_t>(Index)];
  }
  T* operator[](int64_t Index) const { return GetItem(Index); }

  T* const* begin() const { return FItems.data(); }
  T* const* end() const { return FItems.data() + FCount; }

 private:
  std::vector<T*> FItems;
  int64_t FCount = 0;
};

// A growable array of plain values (float, int64_t, uint64_t). Indexing is not checked: readers
// stay below Count.
template <class T>
class TGltfDynamicArray {
 public:
  int64_t Count() const { return FCount; }
  int64_t Allocated() const { return static_cast<int64_t>(FItems.size()); }
  bool Empty() const { return FCount == 0; }

  int64_t Add(const T& Value) {
    const int64_t NewAllocated = GltfGrownAllocation(FCount + 1, Allocated());
    if (NewAllocated != Allocated()) FItems.resize(static_cast<size_t>(NewAllocated));
    FItems[static_cast<size_t>(FCount)] = Value;
    return FCount++;
  }
  // Appends Values in order; the index of the first (the old Count). Nothing changes for none.
  int64_t AddRange(std::span<const T> Values) {
    const int64_t First = FCount;
    if (Values.empty()) return First;
    const int64_t NewCount = FCount + static_cast<int64_t>(Values.size());
    const int64_t NewAllocated = GltfGrownAllocation(NewCount, Allocated());
    if (NewAllocated != Allocated()) FItems.resize(static_cast<size_t>(NewAllocated));
    std::copy(Values.begin(), Values.end(), FItems.begin() + First);
    FCount = NewCount;
    return First;
  }
  void Clear() {
    std::vector<T>().swap(FItems);
    FCount = 0;
  }

  T& operator[](int64_t Index) { return FItems[static_cast<size_t>(Index)]; }
  const T& operator[](int64_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  T* Data() { return FItems.data(); }
  const T* Data() const { return FItems.data(); }
  const T* begin() const { return FItems.data(); }
  const T* end() const { return FItems.data() + FCount; }
  std::span<const T> Items() const { return {FItems.data(), static_cast<size_t>(FCount)}; }

 private:
  std::vector<T> FItems;
  int64_t FCount = 0;
};

// xxHash32 of Key's bytes with seed 0x1337C0D3; 0 becomes 0xFFFFFFFF.
uint32_t GltfHashKey(std::string_view Key);

// A hash map from UTF-8 strings (exact, case-sensitive) to values with open addressing: the table
// of 2 * 2^LogSize cells is never more than half full, and entries enumerate in insertion order.
template <class TValue>
class TGltfUTF8StringHashMap {
 public:
  struct TEntity {
    std::string Key;
    TValue Value;
  };

  explicit TGltfUTF8StringHashMap(TValue ADefaultValue) : DefaultValue(std::move(ADefaultValue)) { Reset(); }

  // Returned for absent keys.
  TValue DefaultValue;

  static uint32_t HashKey(std::string_view Key) { return GltfHashKey(Key); }

  int32_t Size() const { return FSize; }
  int32_t LogSize() const { return FLogSize; }
  int32_t RealSize() const { return FRealSize; }
  int32_t CellCount() const { return static_cast<int32_t>(FCellToEntityIndex.size()); }
  bool Empty() const { return FSize == 0; }

  // Inserts Key, or replaces the key and value of an equal key; the entry.
  TEntity& Add(std::string_view Key, TValue Value) {
    while ((int64_t(1) << FLogSize) <= FSize) Resize();
    const int32_t Cell = FindCell(Key);
    int32_t Entity = FCellToEntityIndex[static_cast<size_t>(Cell)];
    if (Entity < 0) {
      Entity = FRealSize++;
      FEntityToCellIndex[static_cast<size_t>(Entity)] = Cell;
      FCellToEntityIndex[static_cast<size_t>(Cell)] = Entity;
      ++FSize;
    }
    TEntity& E = FEntities[static_cast<size_t>(Entity)];
    E.Key.assign(Key);
    E.Value = std::move(Value);
    return E;
  }
  // The value of an equal key, else DefaultValue.
  const TValue& GetValue(std::string_view Key) const {
    const int32_t Entity = FCellToEntityIndex[static_cast<size_t>(FindCell(Key))];
    return Entity >= 0 ? FEntities[static_cast<size_t>(Entity)].Value : DefaultValue;
  }
  const TValue& operator[](std::string_view Key) const { return GetValue(Key); }
  bool Contains(std::string_view Key) const { return FCellToEntityIndex[static_cast<size_t>(FindCell(Key))] >= 0; }
  // Forgets every key: the state after construction.
  void Clear() { Reset(); }

  // The entries in insertion order (keys and values: Entry.Key, Entry.Value).
  template <class TResult, class TFrom>
  class TView {
   public:
    class TIterator {
     public:
      using iterator_category = std::input_iterator_tag;
      using value_type = std::remove_cv_t<std::remove_reference_t<TResult>>;
      using difference_type = std::ptrdiff_t;
      using pointer = const value_type*;
      using reference = TResult;
      TIterator(const TGltfUTF8StringHashMap* Map, int32_t Slot) : FMap(Map), FSlot(Slot) { Skip(); }
      TResult operator*() const { return TFrom()(FMap->FEntities[static_cast<size_t>(FSlot)]); }
      TIterator& operator++() {
        ++FSlot;
        Skip();
        return *this;
      }
      bool operator==(const TIterator& Other) const { return FSlot == Other.FSlot; }
      bool operator!=(const TIterator& Other) const { return FSlot != Other.FSlot; }

     private:
      void Skip() {
        while (FSlot < FMap->FRealSize && FMap->FEntityToCellIndex[static_cast<size_t>(FSlot)] < 0) ++FSlot;
      }
      const TGltfUTF8StringHashMap* FMap;
      int32_t FSlot;
    };
    explicit TView(const TGltfUTF8StringHashMap* Map) : FMap(Map) {}
    TIterator begin() const { return TIterator(FMap, 0); }
    TIterator end() const { return TIterator(FMap, FMap->FRealSize); }

   private:
    const TGltfUTF8StringHashMap* FMap;
  };
  struct TEntityOf {
    const TEntity& operator()(const TEntity& E) const { return E; }
  };
  struct TKeyOf {
    const std::string& operator()(const TEntity& E) const { return E.Key; }
  };
  struct TValueOf {
    const TValue& operator()(const TEntity& E) const { return E.Value; }
  };
  TView<const TEntity&, TEntityOf> Entries() const { return TView<const TEntity&, TEntityOf>(this); }
  TView<const std::string&, TKeyOf> Keys() const { return TView<const std::string&, TKeyOf>(this); }
  TView<const TValue&, TValueOf> Values() const { return TView<const TValue&, TValueOf>(this); }
  auto begin() const { return Entries().begin(); }
  auto end() const { return Entries().end(); }

 private:
  void Allocate(int32_t ALogSize) {
    FLogSize = ALogSize;
    const size_t Cells = size_t(2) << ALogSize;
    FEntities = std::vector<TEntity>(Cells, TEntity{std::string(), DefaultValue});
    FEntityToCellIndex.assign(Cells, -1);
    FCellToEntityIndex.assign(Cells, -1);
    FSize = 0;
    FRealSize = 0;
  }
  void Reset() { Allocate(1); }

  // The cell of Key, or the empty cell where it belongs. The probe step is odd, so the sequence
  // visits every cell of the power-of-two table.
  int32_t FindCell(std::string_view Key) const {
    const uint32_t H = HashKey(Key);
    const uint32_t Mask = (uint32_t(2) << FLogSize) - 1;
    const uint32_t Step = ((H << 1) | 1) & Mask;
    uint32_t Cell = H >> (32 - FLogSize);
    for (;;) {
      const int32_t Entity = FCellToEntityIndex[Cell];
      if (Entity < 0 || FEntities[static_cast<size_t>(Entity)].Key == Key) return static_cast<int32_t>(Cell);
      Cell = (Cell + Step) & Mask;
    }
  }
  void Resize() {
    int32_t NewLogSize = 0;
    for (uint32_t S = static_cast<uint32_t>(FSize); S != 0; S >>= 1) ++NewLogSize;
    if (NewLogSize < 1) NewLogSize = 1;
    std::vector<TEntity> OldEntities = std::move(FEntities);
    std::vector<int32_t> OldEntityToCell = std::move(FEntityToCellIndex);
    std::vector<int32_t> OldCellToEntity = std::move(FCellToEntityIndex);
    const int32_t OldRealSize = FRealSize;
    Allocate(NewLogSize);
    for (int32_t Slot = 0; Slot < OldRealSize; ++Slot) {
      const int32_t Cell = OldEntityToCell[static_cast<size_t>(Slot)];
      if (Cell >= 0 && OldCellToEntity[static_cast<size_t>(Cell)] >= 0) {
        TEntity& E = OldEntities[static_cast<size_t>(Slot)];
        Add(E.Key, std::move(E.Value));
      }
    }
  }

  int32_t FSize = 0;
  int32_t FLogSize = 1;
  int32_t FRealSize = 0;
  std::vector<TEntity> FEntities;
  std::vector<int32_t> FEntityToCellIndex;
  std::vector<int32_t> FCellToEntityIndex;
};

}  // namespace tavrel
