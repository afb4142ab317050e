// X3D fields: the file items (anything a file writer saves), their lists and the common base of
// fields and events. Included through X3DFields.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "x3d/fields/X3DBlockPool.h"
#include "x3d/fields/X3DFieldsBase.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// File items

// Anything that a file writer saves: fields, events, nodes, routes, prototypes, imports,
// exports, interface declarations.
static_assert(sizeof(uintptr_t) == 8, "file items keep positions in the top bits of their words");

class TX3DFileItem : public TObject {
  TAVREL_CLASS(TX3DFileItem, TObject)
 public:
  TX3DFileItem() = default;
  ~TX3DFileItem() override {
    if (!(FItemWord & FieldLayoutBit) && static_cast<uint32_t>(FItemWord) == LargeListWord) ForgetLargePositionOnList();
  }

  // Position among the items of the parent in the file; -1 = unknown.
  int32_t PositionInParent() const {
    if (!(FItemWord & FieldLayoutBit)) return static_cast<int32_t>(FItemWord >> 32);
    const uint32_t P = static_cast<uint32_t>(FItemWord >> 48);
    return P != FieldLarge && !(FItemWord & FieldOwnNameBit) ? static_cast<int32_t>(P) - 1 : FieldLargePosition(false);
  }
  void SetPositionInParent(int32_t Value) {
    if (!(FItemWord & FieldLayoutBit)) {
      FItemWord = (FItemWord & 0xFFFFFFFFu) | (static_cast<uint64_t>(static_cast<uint32_t>(Value)) << 32);
      return;
    }
    const uint64_t P = static_cast<uint64_t>(static_cast<int64_t>(Value) + 1);
    if (P < FieldLarge && !(FItemWord & FieldOwnNameBit))
      FItemWord = (FItemWord & FieldLowMask) | (P << 48);
    else
      SetFieldLargePosition(false, Value);
  }
  // Index on the TX3DFileItemList it was added to last.
  int32_t PositionOnList() const {
    if (FItemWord & FieldLayoutBit) return FieldPositionOnList();
    const uint32_t W = static_cast<uint32_t>(FItemWord);
    return W != LargeListWord ? static_cast<int32_t>(W) >> 1 : LargePositionOnList();
  }
  void SetPositionOnList(int32_t Value);

  virtual void SaveToStream(TX3DWriter& Writer) = 0;
  virtual TX3DXmlSaveMode XmlSaveMode() const { return xsmChildElement; }
  // Copies Source into this item; the base raises EConvertError "Cannot assign a ... to a ...".
  virtual void Assign(const TX3DFileItem& Source);

 protected:
  // The word of the two positions. Most items keep PositionInParent in its high half and
  // PositionOnList in the 31 bits above bit 0 (a value outside them, LargeListWord, in a table
  // aside). Fields and events (FieldLayoutBit set) share it with their name: positions are
  // rarely large there, so PositionInParent + 1 takes the top 16 bits (FieldLarge: in the
  // rare record) and PositionOnList the top bits of the parent node's word. A name of the
  // item's own (FieldOwnNameBit) is the only thing its word keeps alive, so that word stays a
  // plain address for leak checkers: the position is in the rare record then.
  static constexpr uint64_t FieldLayoutBit = 1;
  static constexpr uint64_t FieldOwnNameBit = 2;
  static constexpr uint64_t FieldLowMask = (uint64_t{1} << 48) - 1;
  static constexpr uint32_t FieldLarge = 0xFFFF;
  static constexpr uint32_t LargeListWord = 0x80000000u;
  uint64_t FItemWord = static_cast<uint64_t>(0xFFFFFFFFu) << 32;

 private:
  int32_t FieldLargePosition(bool OnList) const;
  void SetFieldLargePosition(bool OnList, int32_t Value);
  int32_t FieldPositionOnList() const;
  int32_t LargePositionOnList() const;
  void ForgetLargePositionOnList() noexcept;
};

// The storage of a list of pointers that may start in a buffer it does not own (room a node
// keeps for its field and event lists at the end of its own allocation); it moves to a heap
// array of its own when it outgrows that buffer. A list that grows from nothing keeps its first
// entry inside itself (a node's list of parent fields mostly holds one). The part of std::vector
// TX3DObjectList uses.
template <class P>
class TX3DPointerArray {
 public:
  TX3DPointerArray() = default;
  ~TX3DPointerArray() {
    if (!FExternal && !FInline) internal::X3DObjectFree(FData);
  }
  TX3DPointerArray(const TX3DPointerArray&) = delete;
  TX3DPointerArray& operator=(const TX3DPointerArray&) = delete;

  // Takes Buffer (Capacity entries, outliving the array) as the storage; only while it has no
  // storage yet.
  void UseBuffer(P* Buffer, uint32_t Capacity) {
    if (FCapacity || Capacity == 0) return;
    FData = Buffer;
    FCapacity = Capacity;
    FExternal = true;
  }
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  P& operator[](size_t I) { return Data()[I]; }
  const P& operator[](size_t I) const { return Data()[I]; }
  P* begin() { return Data(); }
  P* end() { return Data() + FCount; }
  const P* begin() const { return Data(); }
  const P* end() const { return Data() + FCount; }
  void reserve(size_t N) {
    if (N > FCapacity) Grow(N);
  }
  void push_back(P Item) {
    if (FCount == FCapacity) Grow(NextCapacity());
    Data()[FCount++] = Item;
  }
  void resize(size_t N, P Value) {
    reserve(N);
    P* D = Data();
    for (size_t I = FCount; I < N; ++I) D[I] = Value;
    FCount = static_cast<uint32_t>(N);
  }
  void insert(P* Position, P Item) {
    const size_t At = static_cast<size_t>(Position - Data());
    if (FCount == FCapacity) Grow(NextCapacity());
    P* D = Data();
    for (size_t I = FCount; I > At; --I) D[I] = D[I - 1];
    D[At] = Item;
    ++FCount;
  }
  void erase(P* Position) {
    P* D = Data();
    const size_t At = static_cast<size_t>(Position - D);
    for (size_t I = At + 1; I < FCount; ++I) D[I - 1] = D[I];
    --FCount;
  }
  void swap(TX3DPointerArray& Other) noexcept {
    std::swap(FData, Other.FData);
    std::swap(FCount, Other.FCount);
    std::swap(FCapacity, Other.FCapacity);
    std::swap(FExternal, Other.FExternal);
    std::swap(FInline, Other.FInline);
  }

 private:
  P* Data() { return FInline ? &FOne : FData; }
  const P* Data() const { return FInline ? &FOne : FData; }
  size_t NextCapacity() const { return FCapacity == 0 ? 1 : FCapacity == 1 ? 4 : size_t{FCapacity} * 2; }
  void Grow(size_t N) {
    if (N > UINT32_MAX) throw std::bad_alloc();
    if (FCapacity == 0 && N == 1) {
      FOne = nullptr;
      FInline = true;
      FCapacity = 1;
      return;
    }
    P* NewData = static_cast<P*>(internal::X3DObjectAllocate(N * sizeof(P)));
    const P* Old = Data();
    for (size_t I = 0; I < FCount; ++I) NewData[I] = Old[I];
    if (!FExternal && !FInline) internal::X3DObjectFree(FData);
    FData = NewData;
    FCapacity = static_cast<uint32_t>(N);
    FExternal = false;
    FInline = false;
  }
  static_assert(sizeof(P) == sizeof(P*) && std::is_pointer_v<P>);
  union {
    // The heap or external storage.
    P* FData = nullptr;
    // FInline: the one entry itself.
    P FOne;
  };
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;
  bool FExternal = false;
  bool FInline = false;
};

// A list of objects, owning them (deleting them when removed or with the list) or not.
template <class T, class TStorage = std::vector<T*>>
class TX3DObjectList {
 public:
  explicit TX3DObjectList(bool OwnsObjects = true) : FOwnsObjects(OwnsObjects) {}
  ~TX3DObjectList() { Clear(); }
  TX3DObjectList(const TX3DObjectList&) = delete;
  TX3DObjectList& operator=(const TX3DObjectList&) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Appends nullptr entries or drops (deletes, when owning) entries from the end.
  void SetCount(int32_t N) {
    if (N < 0) RaiseArgumentOutOfRange();
    while (Count() > N) Delete(Count() - 1);
    FItems.resize(static_cast<size_t>(N), nullptr);
  }
  // EArgumentOutOfRange outside 0 .. Count - 1.
  T* operator[](int32_t Index) const { return Items(Index); }
  T* Items(int32_t Index) const {
    Check(Index);
    return FItems[static_cast<size_t>(Index)];
  }
  void SetItems(int32_t Index, T* Item) {
    Check(Index);
    T*& Slot = FItems[static_cast<size_t>(Index)];
    if (FOwnsObjects && Slot != Item) delete Slot;
    Slot = Item;
  }
  void Add(T* Item) { FItems.push_back(Item); }
  // Room for N entries without reallocating.
  void Reserve(int32_t N) {
    if (N > 0) FItems.reserve(static_cast<size_t>(N));
  }
  void Insert(int32_t Index, T* Item) {
    if (Index < 0 || Index > Count()) RaiseArgumentOutOfRange();
    FItems.insert(FItems.begin() + Index, Item);
  }
  int32_t IndexOf(const T* Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I] == Item) return static_cast<int32_t>(I);
    return -1;
  }
  // Removes the first entry of Item (deleting it when owning); its former index or -1.
  int32_t Remove(T* Item) {
    const int32_t I = IndexOf(Item);
    if (I >= 0) Delete(I);
    return I;
  }
  // Removes the first entry of Item without deleting it; its former index or -1.
  int32_t Extract(T* Item) {
    const int32_t I = IndexOf(Item);
    if (I >= 0) FItems.erase(FItems.begin() + I);
    return I;
  }
  // The same for the last entry of Item (found from the end).
  int32_t ExtractLast(T* Item) {
    for (size_t I = FItems.size(); I-- > 0;)
      if (FItems[I] == Item) {
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(I));
        return static_cast<int32_t>(I);
      }
    return -1;
  }
  void Delete(int32_t Index) {
    Check(Index);
    T* Item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects) delete Item;
  }
  void Clear() {
    TStorage Old;
    Old.swap(FItems);
    if (FOwnsObjects)
      for (size_t I = Old.size(); I-- > 0;) delete Old[I];
  }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 protected:
  void Check(int32_t Index) const {
    if (Index < 0 || Index >= Count()) RaiseArgumentOutOfRange();
  }
  TStorage FItems;
  bool FOwnsObjects;
};

class TX3DFileItemList : public TX3DObjectList<TX3DFileItem> {
 public:
  using TX3DObjectList::TX3DObjectList;
  // Sets Item's PositionOnList to the count before adding, then appends.
  void Add(TX3DFileItem* Item);
  // By PositionInParent ascending, ties by PositionOnList ascending.
  void SortPositionInParent();
  // The same, except that the items for which InOrder answers true keep the order of the list
  // among themselves: each goes after the other items whose positions are below the largest
  // position of the kept items up to it. So child nodes stay in the graph's order, also one
  // that stands in several places of a file (with the position of the first) or that was added
  // without position.
  // A kept item without a position (made in code, or given in a new list) goes after the others
  // up to the position UnplacedAfter (the root's prototypes: it may be an instance of any).
  void SortPositionInParentKeepingOrder(bool (*InOrder)(const TX3DFileItem*), int32_t UnplacedAfter = -1);
  // Sorts, then saves each item in order.
  void SaveToStream(TX3DWriter& Writer);
};

namespace internal {
// Marks Names (Count strings in static storage, the names of a node class's fields and events)
// as the array fields and events made on this thread next refer to instead of copying; answers
// Names.
const std::string* StaticNames(const std::string* Names, size_t Count);
template <size_t N>
const std::string* StaticNames(const std::string (&Names)[N]) {
  return StaticNames(Names, N);
}
}  // namespace internal

// What fields and events share: the X3D name, the owning node, alternative names for files of
// older versions and the names of IS clauses.
class TX3DFieldOrEvent : public TX3DFileItem {
  TAVREL_CLASS(TX3DFieldOrEvent, TX3DFileItem)
 public:
  // A Name inside the names of a node class (internal::StaticNames) is referred to, any other
  // is copied.
  TX3DFieldOrEvent(TX3DNodeInterface* ParentNode, const std::string& Name)
      : FParentWord(reinterpret_cast<uintptr_t>(ParentNode)) {
    FItemWord = ItemWordOfName(NameFor(Name));
  }
  ~TX3DFieldOrEvent() override { FreeOwnName(); }
  TX3DFieldOrEvent(const TX3DFieldOrEvent&) = delete;
  TX3DFieldOrEvent& operator=(const TX3DFieldOrEvent&) = delete;

  // Not owned; nullptr for fields of interface declarations, temporary and blending fields.
  TX3DNodeInterface* ParentNode() const {
    return reinterpret_cast<TX3DNodeInterface*>(FParentWord & static_cast<uintptr_t>(FieldLowMask));
  }
  void SetParentNode(TX3DNodeInterface* Value) {
    if (Value != ParentNode()) ParentNodeChanging(Value);
    FParentWord = (FParentWord & ~static_cast<uintptr_t>(FieldLowMask)) | reinterpret_cast<uintptr_t>(Value);
  }
  const std::string& X3DName() const {
    const uintptr_t N = NameWord();
    return N & 2 ? reinterpret_cast<const TSharedNames*>(N & ~uintptr_t{3})->Name
                 : *reinterpret_cast<const std::string*>(N & ~uintptr_t{3});
  }
  void SetX3DName(const std::string& Value);
  // Whether X3DName is text kept unchanged for the program's life (the names node classes give
  // their fields), not this item's own copy: items whose X3DName is that same object share it.
  bool X3DNameShared() const { return !(NameWord() & 1); }
  // The interface declaration that made this field or event (not owned); nullptr for those of
  // node types.
  TX3DFileItem* ParentInterfaceDeclaration() const { return FRare ? FRare->ParentInterfaceDeclaration : nullptr; }
  void SetParentInterfaceDeclaration(TX3DFileItem* Value) {
    if (Value || FRare) Rare().ParentInterfaceDeclaration = Value;
  }

  // Entry i, when not empty, is the name used in files of major version i.
  const std::vector<std::string>& AlternativeNames() const {
    static const std::vector<std::string> None;
    if (NameWord() & 2) return reinterpret_cast<const TSharedNames*>(NameWord() & ~uintptr_t{3})->AlternativeNames;
    return FRare ? FRare->AlternativeNames : None;
  }
  virtual void SetAlternativeName(const std::string& Name, int32_t Major);
  void ClearAlternativeName(int32_t Major);
  // Name is not empty and equals X3DName or one of the alternative names.
  bool IsName(std::string_view Name) const;
  std::string NameForVersion(int32_t Major) const;
  std::string NameForVersion(const TX3DWriter& Writer) const { return NameForVersion(Writer.Version().Major); }
  // The parent node's descriptive name and ".", then X3DName or "<not named field>".
  std::string DescriptiveName() const;

  int32_t IsClauseNamesCount() const { return IsClauseNames() ? IsClauseNames()->Count() : 0; }
  std::string IsClauseName(int32_t Index) const;
  void AddIsClauseName(const std::string& Name);
  // Copies List's strings; frees the list for nullptr or an empty List.
  void IsClauseNamesAssign(const TTavrelStringList* List);
  const TTavrelStringList* IsClauseNames() const { return FRare ? FRare->IsClauseNames.get() : nullptr; }
  // At the keyword IS: reads it and the following name into the IS names, answers true.
  bool ParseIsClause(TX3DLexer& Lexer);
  // Each IS name on its own line, after this item's name for the writer's version.
  void SaveIsClauses(TX3DWriter& Writer);

  // The base calls Assign; the node-valued fields copy the nodes through the state.
  virtual void AssignWithCopyState(const TX3DFieldOrEvent& Source, TX3DNodeDeepCopyState* CopyState);
  // Copies X3DName, the IS names, PositionInParent and the alternative names.
  void AssignFieldOrEvent(const TX3DFieldOrEvent& Source);

 protected:
  // What few fields and events have, made on first use (keeps the common case small). Fields
  // and events extend it with their own rarely used state: MakeRare makes the record of the
  // item's class, so Rare() of a field is always a field's record.
  struct TRare {
    TAVREL_X3D_POOLED_RECORD
    virtual ~TRare();
    TX3DFileItem* ParentInterfaceDeclaration = nullptr;
    std::vector<std::string> AlternativeNames;
    std::unique_ptr<TTavrelStringList> IsClauseNames;
    // The positions too large for the words of the item (TX3DFileItem::FItemWord).
    int32_t LargePositionInParent = -1;
    int32_t LargePositionOnList = 0;
  };
  TRare& Rare();
  TRare* RareOrNull() const { return FRare.get(); }
  virtual std::unique_ptr<TRare> MakeRare() const;
  // For byte copies (TX3DField::HeapPartAt): whether byte Offset lies in the rare state's
  // pointer; forgetting the copied pointer without freeing what it points to.
  bool RarePointerAt(size_t Offset) const;
  void ForgetCopiedRare() { ::new (&FRare) std::unique_ptr<TRare>(); }
  // Before SetParentNode changes the parent node (state bound to the old parent moves out).
  virtual void ParentNodeChanging(TX3DNodeInterface* NewValue) {}

 private:
  // A name with its alternative names, kept once for the program's life for every field and
  // event with these names (the alternative names node types give their fields).
  struct TSharedNames {
    std::string Name;
    std::vector<std::string> AlternativeNames;
  };
  // The names record of Name with Alternatives (made on first use).
  static const TSharedNames* SharedNames(const std::string& Name, const std::vector<std::string>& Alternatives);
  // The name's text in static storage; (bit 0 set) a heap copy of its own; (bit 1 set) a
  // TSharedNames record giving the name and the alternative names (the rare record then has none).
  static uintptr_t NameFor(const std::string& Name);
  void FreeOwnName() {
    if (NameWord() & 1) delete reinterpret_cast<std::string*>(NameWord() & ~uintptr_t{3});
  }
  // The name word (as NameFor gives it: an address of 8-byte aligned text or record and its two
  // tag bits), kept in the low bits of FItemWord with its tags moved above the layout bit.
  uintptr_t NameWord() const {
    const uint64_t W = FItemWord & FieldLowMask;
    return static_cast<uintptr_t>((W & ~uint64_t{7}) | ((W >> 1) & 3));
  }
  static uint64_t ItemWordOfName(uintptr_t Name) {
    static_assert(alignof(std::string) >= 8);
    return (static_cast<uint64_t>(Name) & ~uint64_t{3}) | ((static_cast<uint64_t>(Name) & 3) << 1) | FieldLayoutBit;
  }
  // Keeps PositionInParent (which moves when the name becomes or stops being one of its own).
  void SetNameWord(uintptr_t Value) {
    const int32_t Position = PositionInParent();
    FItemWord = ItemWordOfName(Value);
    SetPositionInParent(Position);
  }
  friend class TX3DFileItem;
  // Alternative names of a shared record become the rare record's own (before they change).
  void OwnAlternativeNames();

  // The parent node in the low 48 bits (user-space addresses of the platforms built for need no
  // more), PositionOnList in the top 16 (FieldLarge: in the rare record).
  uintptr_t FParentWord;
  std::unique_ptr<TRare> FRare;
};

}  // namespace tavrel
