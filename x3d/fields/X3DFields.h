// X3D fields and events: the typed values that every node of the scene graph keeps, that read
// and write themselves in the classic and the XML encodings and that send events.
//
// - TX3DFileItem: anything a file writer saves; TX3DFieldOrEvent: names, parent node, IS
//   clauses; TX3DField: the abstract field; TX3DEvent: an event with its receivers.
// - TX3DReader and TX3DWriter: the state of reading one file and the output side.
// - The single-valued fields TSFBool .. TSFRotation, the string, enumeration, bit-mask and
//   image fields, and the multi-valued fields TMFBool .. TMFString.
//
// Field classes are referred to by their TX3DFieldClassInfo (a TX3DFieldClass): its X3D type
// name, the virtual constructor CreateWithoutDefault and the class operation MakeEvent.
//
// Fields reach the node that owns them and its scene only through TX3DNodeInterface and
// TX3DEventsEngineInterface, which the node graph implements.
//
// Changing a value directly notifies nobody: code that needs the scene to react calls Changed or
// uses Send.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelLists.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"
#include "x3d/fields/X3DBlockPool.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/fields/X3DTime.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TStream;
class TTavrelImage;
class TX3DField;
class TX3DEvent;
class TX3DNode;
class TX3DReader;
class TX3DWriter;
class TPartialSend;
// The state of a deep copy of nodes (the node graph's).
class TX3DNodeDeepCopyState;

// How an item is written in the XML encoding.
enum TX3DXmlSaveMode : uint8_t {
  xsmNone,                // not written
  xsmAttribute,           // an attribute; the writer puts the value between double quotes
  xsmAttributeOwnQuotes,  // an attribute whose value text brings its own quotes
  xsmChildElement         // child elements
};

enum TX3DEncoding : uint8_t { encClassic, encXml };

// What a change of a field affects; node type definitions assign one kind to each field, the
// field passes it to the scene when it changes.
enum TX3DChangeKind : uint8_t {
  chNone,
  chRedrawGeometry,
  chRedrawNonGeometry,
  chRedrawOnly,
  chTransform,
  chCoordinates,
  chNormals,
  chTangents,
  chVrml1State,
  chVrml1FontStyle,
  chLightInstance,
  chLightPlacement,
  chShadowVolumeLight,
  chSwitchChoice,
  chColors,
  chTexCoords,
  chTextureTransform,
  chGeometry,
  chGeometryFont,
  chSensorRegion,
  chTimeControl,
  chViewpointPlacement,
  chViewpointProjection,
  chTextureData,
  chTextureSettings,
  chTextureProperties,
  chShadowCaster,
  chGeneratedTexture,
  chFontLayout,
  chFontFace,
  chHeadlight,
  chClipPlane,
  chDragSensorEnabled,
  chNavigationInfo,
  chScreenEffect,
  chBackground,
  chRebuildAll,
  chShadowMaps,
  chShapeLocalGeometry,
  chChildren,
  chChildrenAdded,
  chShapeBoundingBox,
  chVisibility
};

// ---------------------------------------------------------------------------------------------
// What fields need of the node graph

// The scene that runs events, as fields and events see it; the node graph's TX3DEventsEngine
// implements it.
class TX3DEventsEngineInterface {
 public:
  // A time stamp for a new event: the current time with a tick count that grows at every call.
  virtual TX3DTime NextEventTime() = 0;
  // The scene's reaction to a changed field.
  virtual void InternalChangedField(TX3DField* Field, TX3DChangeKind ChangeKind) = 0;
  // InternalChangedField with the field's own ChangeKind.
  void ChangedField(TX3DField* Field);

 protected:
  virtual ~TX3DEventsEngineInterface() = default;
};

// The node that owns fields and events, as they see it; the node graph's TX3DNode implements it.
class TX3DNodeInterface {
 public:
  // The node graph's node behind this interface (nullptr for other implementations).
  virtual TX3DNode* AsX3DNode() { return nullptr; }
  // The scene the node belongs to, nullptr outside a scene.
  virtual TX3DEventsEngineInterface* EventsEngine() const = 0;
  // Names the node in messages.
  virtual std::string DescriptiveName() const = 0;
  // A field of this node that notifies value writes (TX3DField::SetNotifiesValueWrites) was
  // written to. The base does nothing.
  virtual void FieldValueWritten(TX3DField& Field) {}

 protected:
  virtual ~TX3DNodeInterface() = default;
};

// ---------------------------------------------------------------------------------------------
// Reading state and writer

// The state of reading one file that field parsers need besides the lexer.
class TX3DReader {
 public:
  TX3DReader(const std::string& BaseUrl, const TX3DVersion& Version) : FVersion(Version), FBaseUrl(BaseUrl) {}
  // A copy of Source's base URL, version and conversion factors (nested scopes).
  TX3DReader(const TX3DReader& Source) = default;
  virtual ~TX3DReader() = default;
  TX3DReader& operator=(const TX3DReader&) = delete;

  const TX3DVersion& Version() const { return FVersion; }
  void SetVersion(const TX3DVersion& Value) { FVersion = Value; }
  const std::string& BaseUrl() const { return FBaseUrl; }
  void SetBaseUrl(const std::string& Value) { FBaseUrl = Value; }
  // Angles read from the file are multiplied by it (1 unless a UNIT statement changed it).
  double AngleConversionFactor() const { return FAngleConversionFactor; }
  // Applied by the node reader to the root node.
  double LengthConversionFactor() const { return FLengthConversionFactor; }

  // A UNIT statement: "angle" and "length" set their factor, "force" and "mass" are ignored,
  // other categories warn; a file older than X3D 3.3 warns first.
  void UnitConversion(const std::string& Category, const std::string& Name, double ConversionFactor);

 private:
  TX3DVersion FVersion;
  std::string FBaseUrl;
  double FAngleConversionFactor = 1.0;
  double FLengthConversionFactor = 1.0;
};

// The output side: the stream (not owned), the encoding, the version written and the
// indentation (one TAB per level). Lines end with CR LF. Output is buffered: Flush (or Stream,
// or the destructor) hands it to the stream; call Flush at the end to see write errors.
class TX3DWriter {
 public:
  TX3DWriter(TStream* Stream, const TX3DVersion& Version, TX3DEncoding Encoding);
  virtual ~TX3DWriter();
  TX3DWriter(const TX3DWriter&) = delete;
  TX3DWriter& operator=(const TX3DWriter&) = delete;

  // The stream, with everything written so far handed to it.
  TStream* Stream() {
    Flush();
    return FStream;
  }
  const TX3DVersion& Version() const { return FVersion; }
  TX3DEncoding Encoding() const { return FEncoding; }
  const std::string& Indent() const { return FIndent; }

  void Write(std::string_view S) {
    FBuffer.append(S);
    if (FBuffer.size() >= FlushSize) Flush();
  }
  void Writeln(std::string_view S) {
    FBuffer.append(S);
    WriteLineBreak();
  }
  void WriteLineBreak() {
    FBuffer.append("\r\n", 2);
    if (FBuffer.size() >= FlushSize) Flush();
  }
  // The indentation (unless SkipNextIndent asked to skip it once), then S.
  void WriteIndent(std::string_view S) {
    if (FSkipIndentOnce)
      FSkipIndentOnce = false;
    else
      FBuffer.append(FIndent);
    Write(S);
  }
  void WritelnIndent(std::string_view S) {
    WriteIndent(S);
    WriteLineBreak();
  }
  void IncIndent() { FIndent.push_back('\t'); }
  void DecIndent() {
    if (!FIndent.empty()) FIndent.pop_back();
  }
  void SkipNextIndent() { FSkipIndentOnce = true; }
  bool SkipIndentOnce() const { return FSkipIndentOnce; }

  // A number in the text form of all float fields ("%g": at most 15 significant digits, "."
  // as separator; see X3DAppendFloat). Single-precision values are written by the overload of
  // their own type, so that what replaces an infinity reads back in that precision.
  void WriteFloat(double Value);
  void WriteFloat(float Value);
  // An integer in decimal.
  void WriteInteger(int64_t Value);
  // Hands the buffered text to the stream.
  void Flush();

 private:
  static constexpr size_t FlushSize = 65536;
  TStream* FStream;
  TX3DVersion FVersion;
  TX3DEncoding FEncoding;
  std::string FIndent;
  bool FSkipIndentOnce = false;
  std::string FBuffer;
};

// The text of a float field's number ("%g" with '.', whatever the locale). The readers take no
// infinity or NaN: an infinity is written as the largest finite number of the value's precision
// (of its sign), a NaN as 0, each with a warning.
std::string X3DFloatToStr(double Value);
std::string X3DFloatToStr(float Value);
// Appends the same text to Out.
void X3DAppendFloat(std::string& Out, double Value);
void X3DAppendFloat(std::string& Out, float Value);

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
  void SortPositionInParentKeepingOrder(bool (*InOrder)(const TX3DFileItem*));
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

// ---------------------------------------------------------------------------------------------
// Field classes

// What the engine knows of a field class: its X3D type name, its virtual constructor, the
// class operation that makes its events and the class of the values its events carry.
struct TX3DFieldClassInfo : TClassInfo {
  const char* X3DTypeName;
  TX3DField* (*CreateWithoutDefaultFn)(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  TX3DEvent* (*MakeEventFn)(const TX3DFieldClassInfo& Self, TX3DNodeInterface* ParentNode, const std::string& Name,
                            bool InEvent);
  const TX3DFieldClassInfo& (*EventFieldClassFn)();  // nullptr: the class itself

  std::string X3DType() const { return X3DTypeName; }
  // nullptr for the abstract classes.
  std::unique_ptr<TX3DField> CreateWithoutDefault(TX3DNodeInterface* ParentNode, bool Exposed,
                                                  const std::string& Name) const;
  std::unique_ptr<TX3DEvent> MakeEvent(TX3DNodeInterface* ParentNode, const std::string& Name, bool InEvent) const;
  const TX3DFieldClassInfo& EventFieldClass() const { return EventFieldClassFn ? EventFieldClassFn() : *this; }
};
using TX3DFieldClass = const TX3DFieldClassInfo*;

namespace internal {
template <class TFieldT>
TX3DField* CreateX3DField(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name) {
  return new TFieldT(ParentNode, Exposed, Name);
}
template <class TEventT>
TX3DEvent* MakeX3DEvent(const TX3DFieldClassInfo&, TX3DNodeInterface* ParentNode, const std::string& Name,
                        bool InEvent) {
  return new TEventT(ParentNode, Name, InEvent);
}
// A plain TX3DEvent carrying the class's EventFieldClass.
TX3DEvent* MakePlainX3DEvent(const TX3DFieldClassInfo& Self, TX3DNodeInterface* ParentNode, const std::string& Name,
                             bool InEvent);
}  // namespace internal

// Put first in the body of every field class; the source defines its class information with
// TAVREL_X3D_FIELD_DEFINE. Leaves the access at private.
#define TAVREL_X3D_FIELD_DECLARE(ClassT)                                                          \
 public:                                                                                          \
  static const ::tavrel::TX3DFieldClassInfo& StaticClassInfo();                                   \
  const ::tavrel::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }            \
  const ::tavrel::TX3DFieldClassInfo& FieldClass() const override { return StaticClassInfo(); }   \
                                                                                                  \
 private:

// The class information of a field class: CreateFn and MakeEventFn as in TX3DFieldClassInfo
// (internal::CreateX3DField<ClassT>, internal::MakeX3DEvent<TEvent> or
// internal::MakePlainX3DEvent).
#define TAVREL_X3D_FIELD_DEFINE(ClassT, ParentT, X3DTypeText, CreateFn, MakeEventFn, EventFieldClassFn) \
  const ::tavrel::TX3DFieldClassInfo& ClassT::StaticClassInfo() {                                     \
    static const ::tavrel::TX3DFieldClassInfo Info{                                                   \
        {#ClassT, &ParentT::StaticClassInfo(), nullptr, nullptr, false}, X3DTypeText, CreateFn, MakeEventFn, \
        EventFieldClassFn};                                                                           \
    return Info;                                                                                      \
  }

// The same inline, for the abstract generic bases (X3D type "XFAny", plain events, no
// constructor).
#define TAVREL_X3D_ABSTRACT_FIELD(ClassT, ParentT)                                                 \
 public:                                                                                          \
  static const ::tavrel::TX3DFieldClassInfo& StaticClassInfo() {                                  \
    static const ::tavrel::TX3DFieldClassInfo Info{                                               \
        {#ClassT, &ParentT::StaticClassInfo(), nullptr, nullptr, false}, "XFAny", nullptr,        \
        &::tavrel::internal::MakePlainX3DEvent, nullptr};                                         \
    return Info;                                                                                  \
  }                                                                                               \
  const ::tavrel::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }            \
  const ::tavrel::TX3DFieldClassInfo& FieldClass() const override { return StaticClassInfo(); }   \
                                                                                                  \
 private:

// The constructors every field class has: without default (the virtual constructor
// CreateWithoutDefault), and the one its descendants build on.
#define TAVREL_X3D_FIELD_CONSTRUCTORS(ClassT, ParentT)                                             \
 public:                                                                                          \
  ClassT(::tavrel::TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)          \
      : ClassT(StaticClassInfo(), ParentNode, Exposed, Name) {}                                   \
                                                                                                  \
 protected:                                                                                       \
  ClassT(const ::tavrel::TX3DFieldClassInfo& Class, ::tavrel::TX3DNodeInterface* ParentNode, bool Exposed, \
         const std::string& Name)                                                                 \
      : ParentT(Class, ParentNode, Exposed, Name) {}                                              \
                                                                                                  \
 private:

// A delegate member that most objects leave empty: one pointer, the delegate itself made when
// assigned. Assign a delegate or nullptr, test it, call it.
template <class TDelegateT>
class TX3DOptionalDelegate {
 public:
  TX3DOptionalDelegate() = default;
  TX3DOptionalDelegate(const TX3DOptionalDelegate& Source) { *this = Source; }
  TX3DOptionalDelegate& operator=(const TX3DOptionalDelegate& Source) {
    if (this != &Source) {
      if (Source.FDelegate)
        *this = *Source.FDelegate;
      else
        FDelegate.reset();
    }
    return *this;
  }
  TX3DOptionalDelegate& operator=(const TDelegateT& Value) {
    if (!Value)
      FDelegate.reset();
    else if (FDelegate)
      *FDelegate = Value;
    else
      FDelegate = std::make_unique<TDelegateT>(Value);
    return *this;
  }
  TX3DOptionalDelegate& operator=(std::nullptr_t) {
    FDelegate.reset();
    return *this;
  }
  explicit operator bool() const { return FDelegate && *FDelegate; }
  bool Assigned() const { return static_cast<bool>(*this); }
  bool operator==(std::nullptr_t) const { return !*this; }
  template <class... TArgs>
  decltype(auto) operator()(TArgs&&... Args) const {
    return (*FDelegate)(std::forward<TArgs>(Args)...);
  }
  // The delegate, or nullptr when none is assigned.
  const TDelegateT* Delegate() const { return FDelegate.get(); }

 private:
  std::unique_ptr<TDelegateT> FDelegate;
};

using TX3DEventReceive = TDelegate<void(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time)>;
// Answers true to make an exposed field ignore a value arriving at its input event.
using TX3DFieldInputIgnore = TDelegate<bool(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time)>;

TAVREL_EXCEPTION(EX3DFieldAssign, EX3DError);
TAVREL_EXCEPTION(EX3DFieldAssignInvalidClass, EX3DFieldAssign);
// A field, event or node was not found by name.
TAVREL_EXCEPTION(EX3DNotFound, EX3DError);

// The input-ignore hook of a field. It takes no room in the field: the delegate lives in the
// field's rarely used state, made when a delegate is first assigned. Assign a delegate or
// nullptr, test it, call it.
class TX3DFieldInputIgnoreSlot {
 public:
  TX3DFieldInputIgnoreSlot() = default;
  TX3DFieldInputIgnoreSlot(const TX3DFieldInputIgnoreSlot&) = delete;
  // Copies the other field's hook.
  TX3DFieldInputIgnoreSlot& operator=(const TX3DFieldInputIgnoreSlot& Source);
  TX3DFieldInputIgnoreSlot& operator=(const TX3DFieldInputIgnore& Value);
  TX3DFieldInputIgnoreSlot& operator=(std::nullptr_t);
  explicit operator bool() const { return Delegate() != nullptr; }
  bool Assigned() const { return static_cast<bool>(*this); }
  bool operator==(std::nullptr_t) const { return !*this; }
  bool operator()(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) const {
    return (*Delegate())(Event, Value, Time);
  }
  // The delegate, or nullptr when none is assigned.
  const TX3DFieldInputIgnore* Delegate() const;

 private:
  TX3DField& Owner() const;
};

namespace internal {
template <class T>
class TX3DDefaultIndex;
}  // namespace internal

// The abstract field: exposed state with its two events, parsing, saving, defaults, comparison,
// assignment, sending values and the change notification. The value lives in the subclasses.
class TX3DField : public TX3DFieldOrEvent {
 public:
  static const TX3DFieldClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The class of this field (its X3D type, virtual constructor, events).
  virtual const TX3DFieldClassInfo& FieldClass() const { return StaticClassInfo(); }

  ~TX3DField() override;

  // The value being blended in by cross-faded animations.
  class TPartialReceived {
   public:
    float PartialsSum = 0;
    std::unique_ptr<TX3DField> Accumulated;
  };

  // -- exposed state

  bool Exposed() const { return FExposed; }
  // An exposed field has the events "set_" + name (input) and name + "_changed" (output),
  // made on first use (most fields of a loaded file never route); ceasing to be exposed frees them.
  void SetExposed(bool Value);
  TX3DEvent* EventIn() const { return FExposed ? ExposedEvents()->EventIn.get() : nullptr; }
  TX3DEvent* EventOut() const { return FExposed ? ExposedEvents()->EventOut.get() : nullptr; }
  TX3DEvent* ExposedEvent(bool InEvent) const { return InEvent ? EventIn() : EventOut(); }
  // While true (the default), a value arriving at EventIn sets the field.
  bool ExposedEventsLinked() const { return FExposedEventsLinked; }
  void SetExposedEventsLinked(bool Value);
  void SetAlternativeName(const std::string& Name, int32_t Major) override;
  // Registers Receiver on EventOut (of an exposed field).
  void AddChangedReceiver(const TX3DEventReceive& Receiver);

  // The value came from an IS clause of a prototype; such a field is not saved.
  bool ValueFromIsClause() const { return FValueFromIsClause; }
  void SetValueFromIsClause(bool Value) { FValueFromIsClause = Value; }
  virtual TX3DChangeKind ChangeKind() const { return FChangeKind; }
  void SetChangeKind(TX3DChangeKind Value) { FChangeKind = Value; }
  [[no_unique_address]] TX3DFieldInputIgnoreSlot OnInputIgnore;
  // For nodes copied from their class's image: whether Word (an address in this field) is the
  // pointer of a rare record holding nothing but the input-ignore hook (which the node sets again
  // on each copy); forgetting a copied record without freeing it (it is the image's).
  bool RareHoldsOnlyInputIgnoreAt(const void* Word) const;
  void ForgetCopiedInputIgnore() noexcept { ForgetCopiedRare(); }
  // While true (false by default), every write of the value of a vector, rotation or Boolean
  // field (SetValue, Send and events, reading, Assign, CopyValueFrom, blending) calls the parent
  // node's FieldValueWritten afterwards, so the node can keep what it derives from the value
  // until it changes. Not copied by Assign.
  bool NotifiesValueWrites() const { return FNotifiesValueWrites; }
  void SetNotifiesValueWrites(bool Value) { FNotifiesValueWrites = Value; }

  // -- the type-dependent operations

  std::string X3DType() const { return FieldClass().X3DType(); }
  // The class of the values the exposed events carry.
  const TX3DFieldClassInfo& EventFieldClass() const { return FieldClass().EventFieldClass(); }
  // The value alone, in the writer's encoding.
  virtual void SaveToStreamValue(TX3DWriter& Writer) = 0;
  virtual TX3DXmlSaveMode XmlValueSaveMode() const { return xsmAttribute; }
  // The classic value from the lexer.
  virtual void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) = 0;
  virtual void ReadXmlAttributeValue(TX3DLexer& Lexer, TX3DReader& Reader) { ReadValue(Lexer, Reader); }
  // The value of an XML attribute: plain numbers read in place (ReadXmlAttributePlain), any
  // other text through the classic parser (ReadXmlAttributeClassic).
  virtual void ReadXmlAttribute(std::string_view Value, TX3DReader& Reader);
  // The value of an XML attribute parsed by the classic parser; parse errors become warnings.
  void ReadXmlAttributeClassic(std::string_view Value, TX3DReader& Reader);
  // Reads Value when it is in a plain form (numbers, Boolean words) that the classic parser
  // reads to the same value with no message; false, the field unchanged, otherwise.
  virtual bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) { return false; }
  // A value given as child elements: only node-valued fields accept them.
  virtual void ReadXmlElement(const pugi::xml_node& Element, TX3DReader& Reader);
  // The value equals the stored default exactly (false without a default).
  virtual bool IsDefaultValue() const { return false; }
  // Name, class family and value (floats within the default tolerance).
  virtual bool EqualsField(const TX3DField& Other) const { return Other.X3DName() == X3DName(); }
  // Values only, exactly.
  virtual bool SameValue(const TX3DField& Other) const { return false; }
  // The value only, from a field of the class family (else EX3DFieldAssignInvalidClass).
  virtual void CopyValueFrom(const TX3DField& Source);
  virtual void StoreValueAsDefault() {}
  virtual void ClearDefault() {}
  // Nodes made by copying the bytes of their class's ready-made image (x3d/nodes): whether byte
  // Offset of this field lies in a part owning heap memory that the two calls below renew (here:
  // the rare state holding nothing but alternative names).
  virtual bool HeapPartAt(size_t Offset) const;
  // This field being a byte copy of another: makes those parts empty without freeing what the
  // copied bytes refer to (the other field's). Never fails.
  virtual void ClearCopiedHeapParts();
  // Then gives them copies of Source's (the field the bytes came from).
  virtual void CopyHeapPartsFrom(const TX3DField& Source);
  // Value := Value1 + A * (Value2 - Value1), for the classes that CanAssignLerp.
  virtual void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {}
  virtual bool CanAssignLerp() const { return false; }

  void SaveToStream(TX3DWriter& Writer) override { FieldSaveToStream(Writer, false, false); }
  TX3DXmlSaveMode XmlSaveMode() const override;

  // -- parsing and saving

  // At the keyword IS (when allowed) the IS clause, else the value.
  void Parse(TX3DLexer& Lexer, TX3DReader& Reader, bool IsClauseAllowed);
  // Classic: indentation, name, space, value, CR LF. XML: a new line, indentation, name=, and
  // the value (in double quotes for xsmAttribute). ValueOnly: the caller wrote the name.
  void FieldSaveToStream(TX3DWriter& Writer, bool SaveWhenDefault, bool ValueOnly);

  // -- events and changes

  // Sets the value as an event would: through EventIn at the scene's next event time when the
  // field sends through its scene, else copied with Changed when it changed.
  void Send(TX3DField& Value);
  bool SendsThroughScene() const;
  // Tells the parent node's scene that this field changed; nothing outside a scene.
  void Changed();

  // -- assignment helpers of the subclasses

  void AssignCommonState(const TX3DField& Source);
  // Called by the subclasses after every write of the value.
  void ValueWritten() {
    if (FNotifiesValueWrites) NotifyValueWritten();
  }
  [[noreturn]] void RaiseAssignInvalidClass(const TX3DField& Source) const;

  // -- blending of animated values

  TPartialSend* PartialSend() const {
    const TFieldRare* R = FieldRare();
    return R ? R->PartialSend : nullptr;
  }
  void SetPartialSend(TPartialSend* Value) {
    if (Value || RareOrNull()) MakeFieldRare().PartialSend = Value;
  }
  const TPartialReceived* PartialReceived() const {
    const TFieldRare* R = FieldRare();
    return R ? R->PartialReceived.get() : nullptr;
  }
  TX3DField* ResetValue() const {
    const TFieldRare* R = FieldRare();
    return R ? R->ResetValue.get() : nullptr;
  }
  // Value carries a partial value of an animation fading out and this field cannot blend.
  bool IgnoresPartial(const TX3DField& Value) const;
  // Remembers the current value as the value at the start of an animation.
  void SaveResetValue();
  // Back to the remembered value, with Changed; nothing without one.
  void RestoreResetValue();
  // Applies the blended value of one animation step.
  void ApplyPartials();
  void ClearPartials();

 protected:
  // The field of class Class (the class being built), with no default.
  TX3DField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  // Words of rarely used state that a subclass keeps in the field's rare record (nullptr until
  // set; setting nullptr makes no record). The subclass frees what they point to.
  static constexpr int RareWordsCount = 3;
  void* RareWord(int Slot) const {
    const TFieldRare* R = FieldRare();
    return R ? R->Words[Slot] : nullptr;
  }
  void SetRareWord(int Slot, const void* Value) {
    if (Value || RareOrNull()) MakeFieldRare().Words[Slot] = const_cast<void*>(Value);
  }
  // Whether the default exists, for the subclasses that keep this flag here (it takes no room
  // of their own).
  bool DefaultExistsFlag() const { return FDefaultExists; }
  void SetDefaultExistsFlag(bool Value) { FDefaultExists = Value; }

 private:
  void ExposedEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  struct TFieldRare;
  TFieldRare* MakeExposedEvents() const;
  void FreeExposedEvents();
  void AccumulatePartial(const TX3DField& Source);
  void NotifyValueWritten();

  friend class TX3DFieldInputIgnoreSlot;
  template <class T>
  friend class internal::TX3DDefaultIndex;
  // The field's rarely used state: the exposed events, the blending state and the input-ignore
  // hook (made on first use, with the names' record of TX3DFieldOrEvent).
  struct TFieldRare : TRare {
    ~TFieldRare() override;
    std::unique_ptr<TX3DEvent> EventIn;
    std::unique_ptr<TX3DEvent> EventOut;
    TPartialSend* PartialSend = nullptr;
    // Animation blending, made when the field first takes part in it.
    std::unique_ptr<TX3DField> ResetValue;
    std::unique_ptr<TPartialReceived> PartialReceived;
    TX3DFieldInputIgnore InputIgnore;
    // Rarely used state of the subclasses (RareWord).
    void* Words[RareWordsCount] = {};
  };
  std::unique_ptr<TRare> MakeRare() const override;
  TFieldRare& MakeFieldRare() { return static_cast<TFieldRare&>(Rare()); }
  // nullptr while the field has no rare state.
  TFieldRare* FieldRare() const { return static_cast<TFieldRare*>(RareOrNull()); }
  // The rare state with the exposed events made (of an exposed field).
  TFieldRare* ExposedEvents() const {
    TFieldRare* R = FieldRare();
    if (!R || !R->EventIn) R = MakeExposedEvents();
    return R;
  }

  // One byte of flags, so that the members of the field classes start in the padding after them.
  bool FExposed : 1 = false;
  bool FExposedEventsLinked : 1 = true;
  bool FValueFromIsClause : 1 = false;
  bool FNotifiesValueWrites : 1 = false;
  bool FDefaultExists : 1 = false;
  TX3DChangeKind FChangeKind = chNone;
};

// The common base of the single-valued fields.
namespace internal {
// Whether byte Offset of Object lies within Member.
template <class TObjectT, class TMemberT>
bool MemberAt(const TObjectT* Object, const TMemberT& Member, size_t Offset) {
  const size_t Begin = static_cast<size_t>(reinterpret_cast<const char*>(&Member) - reinterpret_cast<const char*>(Object));
  return Offset >= Begin && Offset < Begin + sizeof(TMemberT);
}

// Default values kept once for the program's life and shared by every field whose default has
// exactly these bytes (most fields of a node class start with the same default), by a small
// index: SharedDefaultIndex answers the index of Value's shared copy (from 1 on), 0 when the
// store of T is full (or Value is too long to share); SharedDefaultAt the copy of an index.
// Thread safe; a shared copy never changes and is never freed.
template <class T>
uint16_t SharedDefaultIndex(const T& Value);
template <class T>
const T& SharedDefaultAt(uint16_t Index);
// The types whose defaults are shared (instantiated in X3DFields.cpp).
#define TAVREL_X3D_SHARED_DEFAULT_TYPES(X) \
  X(double) \
  X(TVector2) \
  X(TVector3) \
  X(TVector4) \
  X(TVector2Double) \
  X(TVector3Double) \
  X(TVector4Double) \
  X(TMatrix3) \
  X(TMatrix4) \
  X(TMatrix3Double) \
  X(TMatrix4Double) \
  X(std::string)
#define TAVREL_X3D_SHARED_DEFAULT(T)                          \
  extern template uint16_t SharedDefaultIndex(const T&); \
  extern template const T& SharedDefaultAt<T>(uint16_t);
TAVREL_X3D_SHARED_DEFAULT_TYPES(TAVREL_X3D_SHARED_DEFAULT)
#undef TAVREL_X3D_SHARED_DEFAULT

// The default value of a field, kept outside the field in two bytes: nothing for the
// value-initialised T{} (its bytes all zero, or the empty string), the index of a shared copy
// otherwise, and a copy owned by the field, in its rare record, only when the shared store cannot
// take the value. The field passes itself to every call and calls Free in its destructor.
template <class T>
class TX3DDefaultIndex {
 public:
  TX3DDefaultIndex() = default;
  TX3DDefaultIndex(const TX3DDefaultIndex&) = delete;
  TX3DDefaultIndex& operator=(const TX3DDefaultIndex&) = delete;

  const T& Get(const TX3DField& Owner) const {
    if (FIndex == 0) return Zero();
    if (FIndex == Own) return *static_cast<const T*>(Owner.RareWord(OwnSlot));
    return SharedDefaultAt<T>(FIndex);
  }
  // Value may be the current default.
  void Set(TX3DField& Owner, const T& Value) {
    if (FIndex != 0 && Same(Get(Owner), Value)) return;
    if (IsZero(Value)) {
      Free(Owner);
    } else if (const uint16_t Index = SharedDefaultIndex(Value)) {
      Free(Owner);
      FIndex = Index;
    } else if (FIndex == Own) {
      *static_cast<T*>(Owner.RareWord(OwnSlot)) = Value;
    } else {
      auto Copy = std::make_unique<T>(Value);
      Owner.SetRareWord(OwnSlot, Copy.get());
      Copy.release();
      FIndex = Own;
    }
  }
  void CopyFrom(TX3DField& Owner, const TX3DDefaultIndex& Source, const TX3DField& SourceOwner) {
    if (Source.FIndex == Own) {
      Set(Owner, Source.Get(SourceOwner));
    } else {
      const uint16_t Index = Source.FIndex;
      Free(Owner);
      FIndex = Index;
    }
  }
  void Free(TX3DField& Owner) {
    if (FIndex == Own) {
      delete static_cast<T*>(Owner.RareWord(OwnSlot));
      Owner.SetRareWord(OwnSlot, nullptr);
    }
    FIndex = 0;
  }

 private:
  static constexpr uint16_t Own = 0xFFFF;
  // The rare record's word holding an owned copy.
  static constexpr int OwnSlot = 0;
  static const T& Zero() {
    static const T Value{};
    return Value;
  }
  static bool IsZero(const T& Value) {
    if constexpr (std::is_same_v<T, std::string>)
      return Value.empty();
    else
      return Same(Value, Zero());
  }
  static bool Same(const T& A, const T& B) {
    if constexpr (std::is_same_v<T, std::string>)
      return A == B;
    else
      return std::memcmp(&A, &B, sizeof(T)) == 0;
  }
  uint16_t FIndex = 0;
};

// A default small enough to keep in the field itself (the same calls).
template <class T>
class TX3DInlineDefault {
 public:
  const T& Get(const TX3DField&) const { return FValue; }
  void Set(TX3DField&, const T& Value) { FValue = Value; }
  void CopyFrom(TX3DField&, const TX3DInlineDefault& Source, const TX3DField&) { FValue = Source.FValue; }
  void Free(TX3DField&) {}

 private:
  T FValue{};
};

// How a field keeps a default of type T: in itself when it is not larger than its index would be
// with its alignment.
template <class T>
using TX3DDefaultOf = std::conditional_t<(sizeof(T) > 4), TX3DDefaultIndex<T>, TX3DInlineDefault<T>>;
}  // namespace internal

class TX3DSingleField : public TX3DField {
  TAVREL_X3D_ABSTRACT_FIELD(TX3DSingleField, TX3DField)
 protected:
  TX3DSingleField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                  const std::string& Name)
      : TX3DField(Class, ParentNode, Exposed, Name) {}
};

class TX3DFieldList : public TX3DObjectList<TX3DField, TX3DPointerArray<TX3DField*>> {
 public:
  using TX3DObjectList::TX3DObjectList;
  // Starts the list in Buffer (see TX3DPointerArray::UseBuffer).
  void UseBuffer(TX3DField** Buffer, uint32_t Capacity) { FItems.UseBuffer(Buffer, Capacity); }
  // The first field whose IsName(Name) holds, -1.
  int32_t IndexOfName(std::string_view Name) const;
  // "set_" + name or name + "_changed" of an exposed field: its index, and Event its input or
  // output event; -1 (Event untouched) otherwise.
  int32_t IndexOfExposedEvent(std::string_view EventName, TX3DEvent*& Event) const;
};

class TX3DEventList : public TX3DObjectList<TX3DEvent, TX3DPointerArray<TX3DEvent*>> {
 public:
  using TX3DObjectList::TX3DObjectList;
  void UseBuffer(TX3DEvent** Buffer, uint32_t Capacity) { FItems.UseBuffer(Buffer, Capacity); }
  int32_t IndexOfName(std::string_view Name) const;
};

// The weight of the values sent by one animation in one step of a cross-fade.
class TPartialSend {
 public:
  TPartialSend() : AffectedFields(false) {}
  // 0 .. 1.
  float Partial = 0;
  // The values of the animation being faded out.
  bool FadingOut = false;
  // Every field that accumulated a value sent with this marker, once per value (not owned).
  TX3DFieldList AffectedFields;
};

// ---------------------------------------------------------------------------------------------
// Events

namespace internal {
// Field classes by a small index, given on first use (thread safe): the index of Class (0 for
// nullptr), 0xFFFF when the table is full; the class of an index.
uint16_t X3DFieldClassIndex(TX3DFieldClass Class);
TX3DFieldClass X3DFieldClassAt(uint16_t Index);
}  // namespace internal

// One value, as a field object, from the sender to every receiver, with a time stamp.
// Receivers may add and remove receivers while the event sends: a receiver added during a send
// is called from the next send on; a removal waits until the outermost send has finished.
class TX3DEvent : public TX3DFieldOrEvent {
  TAVREL_CLASS(TX3DEvent, TX3DFieldOrEvent)
 public:
  TX3DEvent(TX3DNodeInterface* ParentNode, const std::string& Name, TX3DFieldClass FieldClass, bool InEvent);
  ~TX3DEvent() override;

  // The class of the fields the event carries.
  TX3DFieldClass FieldClass() const {
    return FFieldClassIndex == FieldClassInRare ? EventRare()->FieldClass : internal::X3DFieldClassAt(FFieldClassIndex);
  }
  bool InEvent() const { return FInEvent; }
  // The exposed field whose event this is (not owned), nullptr for other events.
  TX3DField* ParentExposedField() const {
    const TEventRare* R = EventRare();
    return R ? R->ParentExposedField : nullptr;
  }
  void SetParentExposedField(TX3DField* Value) {
    if (Value || RareOrNull()) MakeEventRare().ParentExposedField = Value;
  }
  // Routes count themselves here.
  int32_t RoutesCount() const {
    const TEventRare* R = EventRare();
    return R ? R->RoutesCount : 0;
  }
  void SetRoutesCount(int32_t Value) {
    if (Value || RareOrNull()) MakeEventRare().RoutesCount = Value;
  }
  int32_t SendLevel() const { return static_cast<int32_t>(FSendLevel); }
  bool TempFieldInUse() const { return FTempFieldInUse; }
  TX3DField* TempField() const {
    const TEventRare* R = EventRare();
    return R ? R->TempField.get() : nullptr;
  }

  // Delivers Value (of FieldClass or a descendant) to the receivers, the first slot first, then
  // the others in order of addition.
  void Send(TX3DField* Value, const TX3DTime& Time);
  // Send with the next event time of the parent node's scene; nothing outside a scene.
  void SendAtSceneTime(TX3DField* Value);
  void SendWithSceneTime(TX3DField* Value) { SendAtSceneTime(Value); }
  bool HasReceivers() const;
  // The same receiver added twice is called twice.
  void AddReceiver(const TX3DEventReceive& Receiver);
  // Removes the first registration of Receiver (after the running sends); nothing when absent.
  void RemoveReceiver(const TX3DEventReceive& Receiver);

  // From another event: names, IS names, FieldClass and InEvent; anything else is ignored.
  void Assign(const TX3DFileItem& Source) override;
  // Events appear in files only through IS clauses and routes, written by their owners.
  void SaveToStream(TX3DWriter& Writer) override {}
  TX3DXmlSaveMode XmlSaveMode() const override { return xsmNone; }

 protected:
  // The typed sends: the event's reusable temporary field (a new one inside a nested typed
  // send) gets the partial marker and the value from SetValue, then is sent.
  template <class TFieldT, class TSetter>
  void SendTyped(TSetter&& SetValue, const TX3DTime& Time, TPartialSend* PartialSend);
  // Whether the parent node belongs to a scene; Time its next event time then.
  bool SceneTime(TX3DTime& Time) const;

 private:
  void RemoveNow(const TX3DEventReceive& Receiver);
  TX3DField* AcquireTempField(std::unique_ptr<TX3DField>& Own);

  // The event's receivers and its reusable temporary field, made on first use with the names'
  // record of TX3DFieldOrEvent (most events of a loaded file never send).
  struct TEventRare : TRare {
    ~TEventRare() override;
    TX3DEventReceive FirstReceiver;
    std::unique_ptr<std::vector<TX3DEventReceive>> Receivers;
    std::unique_ptr<std::vector<TX3DEventReceive>> PendingRemovals;
    std::unique_ptr<TX3DField> TempField;
    // The exposed field whose event this is (not owned).
    TX3DField* ParentExposedField = nullptr;
    int32_t RoutesCount = 0;
    // The field class when it has no index (FieldClassInRare).
    TX3DFieldClass FieldClass = nullptr;
  };
  std::unique_ptr<TRare> MakeRare() const override;
  TEventRare& MakeEventRare() { return static_cast<TEventRare&>(Rare()); }
  // nullptr while the event has no rare state.
  TEventRare* EventRare() const { return static_cast<TEventRare*>(RareOrNull()); }

  // The object of a receiver bound to the parent node (the node itself), nullptr without one.
  void* ParentObject() const;
  // The receiver of the first slot, when one is set.
  bool HasFirstReceiver(const TEventRare* R) const { return FFirstMethod || (R && R->FirstReceiver); }
  void ParentNodeChanging(TX3DNodeInterface* NewValue) override;

  void SetFieldClass(TX3DFieldClass Value);

  static constexpr uint16_t FieldClassInRare = 0xFFFF;
  // The field class as internal::X3DFieldClassIndex gives it; FieldClassInRare: in the rare record.
  uint16_t FFieldClassIndex = 0;
  // The first slot's receiver when it is a method of the parent node (most receivers: nodes
  // forward their input events), stored once per method (internal::TX3DNodeMethods); 0: the slot
  // is in the rare record.
  uint16_t FFirstMethod = 0;
  // One word for the nesting of sends (far below the bits it has: each level takes stack) and the
  // flags.
  uint32_t FSendLevel : 30 = 0;
  bool FInEvent : 1 = false;
  bool FTempFieldInUse : 1 = false;
};

template <class TFieldT, class TSetter>
void TX3DEvent::SendTyped(TSetter&& SetValue, const TX3DTime& Time, TPartialSend* PartialSend) {
  std::unique_ptr<TX3DField> Own;
  TX3DField* F = AcquireTempField(Own);
  struct TRelease {
    TX3DEvent* Event;
    TX3DField* Field;
    ~TRelease() {
      if (Field == Event->TempField()) Event->FTempFieldInUse = false;
    }
  } Release{this, F};
  F->SetPartialSend(PartialSend);
  SetValue(static_cast<TFieldT&>(*F));
  Send(F, Time);
}

// ---------------------------------------------------------------------------------------------
// Single-valued fields

// Comparison and interpolation of the value types of the single-valued fields.
namespace x3dvalues {
inline bool Exact(bool A, bool B) { return A == B; }
inline bool Exact(int32_t A, int32_t B) { return A == B; }
inline bool Exact(float A, float B) { return A == B; }
inline bool Exact(double A, double B) { return A == B; }
template <class T>
bool Exact(const T& A, const T& B) {
  return std::memcmp(&A, &B, sizeof(T)) == 0;
}
inline bool Exact(const TVector2& A, const TVector2& B) { return TVector2::PerfectlyEquals(A, B); }
inline bool Exact(const TVector3& A, const TVector3& B) { return TVector3::PerfectlyEquals(A, B); }
inline bool Exact(const TVector4& A, const TVector4& B) { return TVector4::PerfectlyEquals(A, B); }
inline bool Exact(const TVector2Double& A, const TVector2Double& B) { return A.X == B.X && A.Y == B.Y; }
inline bool Exact(const TVector3Double& A, const TVector3Double& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
inline bool Exact(const TVector4Double& A, const TVector4Double& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
}

inline bool Tolerant(bool A, bool B) { return A == B; }
inline bool Tolerant(int32_t A, int32_t B) { return A == B; }
inline bool Tolerant(float A, float B) { return FloatsEqual(A, B); }
inline bool Tolerant(double A, double B) { return FloatsEqual(A, B); }
template <class T>
bool Tolerant(const T& A, const T& B) {
  return T::Equals(A, B);
}

template <class T>
inline constexpr bool CanLerp = !std::is_same_v<T, bool> && !std::is_same_v<T, int32_t>;
inline float Lerp(double A, float V1, float V2) { return V1 + (V2 - V1) * static_cast<float>(A); }
inline double Lerp(double A, double V1, double V2) { return V1 + (V2 - V1) * A; }
// Single-precision types interpolate with A as a single.
inline TVector2 Lerp(double A, const TVector2& V1, const TVector2& V2) { return TVector2::Lerp(float(A), V1, V2); }
inline TVector3 Lerp(double A, const TVector3& V1, const TVector3& V2) { return TVector3::Lerp(float(A), V1, V2); }
inline TVector4 Lerp(double A, const TVector4& V1, const TVector4& V2) { return TVector4::Lerp(float(A), V1, V2); }
inline TMatrix3 Lerp(double A, const TMatrix3& V1, const TMatrix3& V2) { return TMatrix3::Lerp(float(A), V1, V2); }
inline TMatrix4 Lerp(double A, const TMatrix4& V1, const TMatrix4& V2) { return TMatrix4::Lerp(float(A), V1, V2); }
template <class T>
T Lerp(double A, const T& V1, const T& V2) {
  return T::Lerp(A, V1, V2);
}
inline bool Lerp(double, bool V1, bool) { return V1; }
inline int32_t Lerp(double, int32_t V1, int32_t) { return V1; }
}  // namespace x3dvalues

// The pattern of the single-valued fields: a value of type T stored inline, its default, and
// the comparison, assignment and interpolation of values. The class family (what Assign,
// CopyValueFrom, EqualsField and SameValue accept) is this class and its descendants.
// AssignCopiesDefault: whether Assign copies the default too.
template <class T, bool AssignCopiesDefault = true>
class TSFGenericValue : public TX3DSingleField {
  TAVREL_X3D_ABSTRACT_FIELD(TSFGenericValue, TX3DSingleField)
 public:
  using TValue = T;

  const T& Value() const { return FValue; }
  virtual void SetValue(const T& Value) {
    FValue = Value;
    this->ValueWritten();
  }
  const T& DefaultValue() const { return FDefault.Get(*this); }
  bool DefaultValueExists() const { return DefaultExistsFlag(); }

  void Assign(const TX3DFileItem& Source) override;
  bool IsDefaultValue() const override { return DefaultExistsFlag() && x3dvalues::Exact(FDefault.Get(*this), FValue); }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    FDefault.Set(*this, FValue);
    SetDefaultExistsFlag(true);
  }
  void ClearDefault() override { SetDefaultExistsFlag(false); }
  void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) override;
  bool CanAssignLerp() const override { return x3dvalues::CanLerp<T>; }

 protected:
  TSFGenericValue(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                  const std::string& Name)
      : TX3DSingleField(Class, ParentNode, Exposed, Name) {}
  ~TSFGenericValue() override { FDefault.Free(*this); }
  // Stores Default as value (unchanged) and as default: the constructors with a default.
  void InitDefault(const T& Default) {
    FValue = Default;
    StoreValueAsDefault();
  }
  // Extra state that Assign copies and EqualsField compares.
  virtual void AssignExtra(const TSFGenericValue& Source) {}
  virtual bool EqualsExtra(const TSFGenericValue& Other) const { return true; }
  // The family member Source, or RaiseAssignInvalidClass / nullptr.
  const TSFGenericValue* Family(const TX3DField& Source) const { return dynamic_cast<const TSFGenericValue*>(&Source); }

  // First: it fills the room the field base leaves at its end.
  internal::TX3DDefaultOf<T> FDefault;
  T FValue{};
};

class TSFBool : public TSFGenericValue<bool> {
  TAVREL_X3D_FIELD_DECLARE(TSFBool)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFBool, TSFGenericValue<bool>)
 public:
  TSFBool(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, bool DefaultValue)
      : TSFBool(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  void Send(bool Value, TPartialSend* PartialSend = nullptr);
};

class TSFFloat : public TSFGenericValue<float> {
  TAVREL_X3D_FIELD_DECLARE(TSFFloat)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFFloat, TSFGenericValue<float>)
 public:
  TSFFloat(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, float DefaultValue)
      : TSFFloat(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  // With MustBeNonnegative, a negative value warns and is stored negated.
  void SetValue(const float& Value) override;
  bool MustBeNonnegative() const { return FMustBeNonnegative; }
  void SetMustBeNonnegative(bool Value);
  // Values read from files are multiplied by the reader's angle factor.
  bool Angle() const { return FAngle; }
  void SetAngle(bool Value) { FAngle = Value; }
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  void Send(float Value);

 protected:
  void AssignExtra(const TSFGenericValue& Source) override;
  bool EqualsExtra(const TSFGenericValue& Other) const override;

 private:
  bool FMustBeNonnegative = false;
  bool FAngle = false;
};

class TSFDouble : public TSFGenericValue<double> {
  TAVREL_X3D_FIELD_DECLARE(TSFDouble)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFDouble, TSFGenericValue<double>)
 public:
  TSFDouble(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, double DefaultValue)
      : TSFDouble(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  bool Angle() const { return FAngle; }
  void SetAngle(bool Value) { FAngle = Value; }
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  void Send(double Value);

 protected:
  TSFDouble(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
            double DefaultValue)
      : TSFDouble(Class, ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }

 private:
  bool FAngle = false;
};

class TSFTime : public TSFDouble {
  TAVREL_X3D_FIELD_DECLARE(TSFTime)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFTime, TSFDouble)
 public:
  TSFTime(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, double DefaultValue)
      : TSFDouble(StaticClassInfo(), ParentNode, Exposed, Name, DefaultValue) {}
  using TX3DField::Send;
  void Send(double Value);
};

class TSFLong : public TSFGenericValue<int32_t> {
  TAVREL_X3D_FIELD_DECLARE(TSFLong)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFLong, TSFGenericValue<int32_t>)
 public:
  TSFLong(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, int32_t DefaultValue)
      : TSFLong(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  // With MustBeNonnegative, a negative value warns and is stored negated.
  void SetValue(const int32_t& Value) override;
  bool MustBeNonnegative() const { return FMustBeNonnegative; }
  void SetMustBeNonnegative(bool Value);
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  virtual void Send(int32_t Value);
  void SendValue(int32_t Value) { Send(Value); }

 protected:
  TSFLong(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
          int32_t DefaultValue)
      : TSFLong(Class, ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  void AssignExtra(const TSFGenericValue& Source) override;
  bool EqualsExtra(const TSFGenericValue& Other) const override;

 private:
  bool FMustBeNonnegative = false;
};

class TSFInt32 : public TSFLong {
  TAVREL_X3D_FIELD_DECLARE(TSFInt32)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFInt32, TSFLong)
 public:
  TSFInt32(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, int32_t DefaultValue)
      : TSFLong(StaticClassInfo(), ParentNode, Exposed, Name, DefaultValue) {}
  using TSFLong::Send;
  void Send(int32_t Value) override;
};

// The vector fields: 2, 3 or 4 components read and written in order, "%g" separated by spaces.
template <class TVec>
class TSFGenericVector : public TSFGenericValue<TVec> {
  TAVREL_X3D_ABSTRACT_FIELD(TSFGenericVector, TSFGenericValue<TVec>)
 public:
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;

 protected:
  TSFGenericVector(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                   const std::string& Name)
      : TSFGenericValue<TVec>(Class, ParentNode, Exposed, Name) {}
};

// The matrix fields: N x N numbers, column after column.
template <class TMat>
class TSFGenericMatrix : public TSFGenericValue<TMat, false> {
  using TInherited = TSFGenericValue<TMat, false>;
  TAVREL_X3D_ABSTRACT_FIELD(TSFGenericMatrix, TInherited)
 public:
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;

 protected:
  TSFGenericMatrix(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                   const std::string& Name)
      : TSFGenericValue<TMat, false>(Class, ParentNode, Exposed, Name) {}
};

// Declares a vector or matrix field class NAME on BASE with a constructor taking the default.
#define TAVREL_X3D_VALUE_FIELD(NAME, BASE, VALUE)                                                     \
  class NAME : public BASE {                                                                          \
    TAVREL_X3D_FIELD_DECLARE(NAME)                                                                    \
    TAVREL_X3D_FIELD_CONSTRUCTORS(NAME, BASE)                                                         \
   public:                                                                                            \
    NAME(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const VALUE& DefaultValue) \
        : NAME(ParentNode, Exposed, Name) {                                                           \
      this->InitDefault(DefaultValue);                                                                \
    }

class TSFVec2f;
TAVREL_X3D_VALUE_FIELD(TSFVec2f, TSFGenericVector<TVector2>, TVector2)
 public:
  using TX3DField::Send;
  void Send(const TVector2& Value);
};
TAVREL_X3D_VALUE_FIELD(TSFVec3f, TSFGenericVector<TVector3>, TVector3)
 public:
  using TX3DField::Send;
  void Send(const TVector3& Value);
};
TAVREL_X3D_VALUE_FIELD(TSFVec4f, TSFGenericVector<TVector4>, TVector4)
 public:
  using TX3DField::Send;
  void Send(const TVector4& Value);
};
TAVREL_X3D_VALUE_FIELD(TSFColor, TSFVec3f, TVector3)
};
TAVREL_X3D_VALUE_FIELD(TSFColorRGBA, TSFVec4f, TVector4)
};
TAVREL_X3D_VALUE_FIELD(TSFVec2d, TSFGenericVector<TVector2Double>, TVector2Double)
};
TAVREL_X3D_VALUE_FIELD(TSFVec3d, TSFGenericVector<TVector3Double>, TVector3Double)
};
TAVREL_X3D_VALUE_FIELD(TSFVec4d, TSFGenericVector<TVector4Double>, TVector4Double)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix3f, TSFGenericMatrix<TMatrix3>, TMatrix3)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix3d, TSFGenericMatrix<TMatrix3Double>, TMatrix3Double)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix4f, TSFGenericMatrix<TMatrix4>, TMatrix4)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix4d, TSFGenericMatrix<TMatrix4Double>, TMatrix4Double)
};
// The VRML 1.0 name of the 4x4 matrix type.
TAVREL_X3D_VALUE_FIELD(TSFMatrix, TSFMatrix4f, TMatrix4)
};

#undef TAVREL_X3D_VALUE_FIELD

// A rotation: an axis (not normalised by the field) and an angle in radians.
class TSFRotation : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFRotation)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFRotation, TX3DSingleField)
 public:
  TSFRotation(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const TVector3& DefaultAxis,
              float DefaultAngle);
  // The angle in W.
  TSFRotation(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const TVector4& DefaultValue)
      : TSFRotation(ParentNode, Exposed, Name, DefaultValue.XYZ(), DefaultValue.W) {}

  TVector3 Axis;
  float Angle = 0;
  TVector3 DefaultAxis;
  float DefaultAngle = 0;
  bool DefaultValueExists() const { return FDefaultValueExists; }

  // Axis x, y, z and the angle.
  TVector4 GetValue() const { return Vector4FromVector3(Axis, Angle); }
  TVector4 Value() const { return GetValue(); }
  void SetValue(const TVector4& Value) {
    Axis = Value.XYZ();
    Angle = Value.W;
    ValueWritten();
  }
  // The angle given in degrees.
  void SetValueDegrees(const TVector4& Value);
  // Point rotated; a zero axis warns and gives Point.
  TVector3 RotatedPoint(const TVector3& Point) const;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  bool IsDefaultValue() const override;
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override;
  void ClearDefault() override { FDefaultValueExists = false; }
  void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) override;
  bool CanAssignLerp() const override { return true; }
  using TX3DField::Send;
  void Send(const TVector4& Value);

 private:
  bool FDefaultValueExists = false;
};

// ---------------------------------------------------------------------------------------------
// Typed events

// An event class NAME carrying values of FIELD.
#define TAVREL_X3D_EVENT(NAME, FIELD)                                                     \
  class NAME : public TX3DEvent {                                                         \
    TAVREL_CLASS(NAME, TX3DEvent)                                                         \
   public:                                                                                \
    NAME(TX3DNodeInterface* ParentNode, const std::string& Name, bool InEvent)            \
        : TX3DEvent(ParentNode, Name, &FIELD::StaticClassInfo(), InEvent) {}

// Adds the typed send of VALUE through the field's value setter (or direct store).
#define TAVREL_X3D_EVENT_SEND(FIELD, VALUE, STORE)                                                    \
 public:                                                                                              \
  using TX3DEvent::Send;                                                                              \
  void Send(const VALUE& Value, const TX3DTime& Time, TPartialSend* PartialSend = nullptr) {          \
    SendTyped<FIELD>([&](FIELD& F) { STORE; }, Time, PartialSend);                                    \
  }

#define TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(VALUE)        \
 public:                                                  \
  void SendAtSceneTime(const VALUE& Value) {              \
    TX3DTime Time;                                        \
    if (SceneTime(Time)) Send(Value, Time);               \
  }                                                       \
  using TX3DEvent::SendAtSceneTime;

TAVREL_X3D_EVENT(TSFBoolEvent, TSFBool)
  TAVREL_X3D_EVENT_SEND(TSFBool, bool, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(bool)
};
TAVREL_X3D_EVENT(TSFDoubleEvent, TSFDouble)
};
TAVREL_X3D_EVENT(TSFTimeEvent, TSFTime)
  TAVREL_X3D_EVENT_SEND(TSFTime, double, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(double)
};
TAVREL_X3D_EVENT(TSFFloatEvent, TSFFloat)
  TAVREL_X3D_EVENT_SEND(TSFFloat, float, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFLongEvent, TSFLong)
};
TAVREL_X3D_EVENT(TSFInt32Event, TSFInt32)
  TAVREL_X3D_EVENT_SEND(TSFInt32, int32_t, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(int32_t)
};
TAVREL_X3D_EVENT(TSFMatrix3dEvent, TSFMatrix3d)
};
TAVREL_X3D_EVENT(TSFMatrix3fEvent, TSFMatrix3f)
  TAVREL_X3D_EVENT_SEND(TSFMatrix3f, TMatrix3, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFMatrix4dEvent, TSFMatrix4d)
};
TAVREL_X3D_EVENT(TSFMatrix4fEvent, TSFMatrix4f)
  TAVREL_X3D_EVENT_SEND(TSFMatrix4f, TMatrix4, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(TMatrix4)
};
TAVREL_X3D_EVENT(TSFRotationEvent, TSFRotation)
  TAVREL_X3D_EVENT_SEND(TSFRotation, TVector4, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFVec2dEvent, TSFVec2d)
};
TAVREL_X3D_EVENT(TSFVec2fEvent, TSFVec2f)
  TAVREL_X3D_EVENT_SEND(TSFVec2f, TVector2, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFVec3dEvent, TSFVec3d)
};
TAVREL_X3D_EVENT(TSFVec3fEvent, TSFVec3f)
  TAVREL_X3D_EVENT_SEND(TSFVec3f, TVector3, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFVec4dEvent, TSFVec4d)
};
TAVREL_X3D_EVENT(TSFVec4fEvent, TSFVec4f)
};
TAVREL_X3D_EVENT(TSFColorEvent, TSFColor)
};
TAVREL_X3D_EVENT(TSFColorRGBAEvent, TSFColorRGBA)
};
// Carries values of any field class.
TAVREL_X3D_EVENT(TXFAnyEvent, TX3DField)
};

// ---------------------------------------------------------------------------------------------
// String, enumeration, bit-mask and image fields

// A UTF-8 string. Every change of Value or DefaultValue made by the class goes through SetValue
// and SetDefaultValue, so that TSFStringEnum can follow.
class TSFString : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFString)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFString, TX3DSingleField)
 public:
  TSFString(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const std::string& DefaultValue)
      : TSFString(ParentNode, Exposed, Name) {
    SetValue(DefaultValue);
    StoreValueAsDefault();
  }
  ~TSFString() override { FDefault.Free(*this); }

  const std::string& Value() const { return FValue; }
  virtual void SetValue(const std::string& Value) { FValue = Value; }
  const std::string& DefaultValue() const { return FDefault.Get(*this); }
  virtual void SetDefaultValue(const std::string& Value) { FDefault.Set(*this, Value); }
  bool DefaultValueExists() const { return DefaultExistsFlag(); }

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  TX3DXmlSaveMode XmlValueSaveMode() const override { return xsmAttributeOwnQuotes; }
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  // The attribute's text is the value; extra double quotes around it warn and are stripped.
  void ReadXmlAttribute(std::string_view Value, TX3DReader& Reader) override;
  bool IsDefaultValue() const override { return DefaultExistsFlag() && FDefault.Get(*this) == FValue; }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    SetDefaultValue(FValue);
    SetDefaultExistsFlag(true);
  }
  void ClearDefault() override { SetDefaultExistsFlag(false); }
  bool HeapPartAt(size_t Offset) const override {
    return internal::MemberAt(this, FValue, Offset) || TX3DSingleField::HeapPartAt(Offset);
  }
  void ClearCopiedHeapParts() override {
    TX3DSingleField::ClearCopiedHeapParts();
    ::new (&FValue) std::string();
  }
  void CopyHeapPartsFrom(const TX3DField& Source) override {
    TX3DSingleField::CopyHeapPartsFrom(Source);
    FValue = static_cast<const TSFString&>(Source).FValue;
  }
  using TX3DField::Send;
  void Send(const std::string& Value);

 protected:
  // First: it fills the room the field base leaves at its end.
  internal::TX3DDefaultIndex<std::string> FDefault;
  std::string FValue;
};

// A string limited to a fixed list of names (X3D mode fields). EnumValue is the index of Value
// among the names; an unknown value warns, keeps its text and takes the default's index. Its
// events carry plain TSFString values; it saves itself as SFString.
class TSFStringEnum : public TSFString {
  TAVREL_X3D_FIELD_DECLARE(TSFStringEnum)
 public:
  // EnumNames (Count names) stay owned by the caller and must outlive the field.
  TSFStringEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const std::string* EnumNames,
                int32_t EnumCount, int32_t DefaultIndex);
  // The virtual constructor: no names until the caller gives them with SetEnumNames.
  TSFStringEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)
      : TSFString(StaticClassInfo(), ParentNode, Exposed, Name) {}

  void SetEnumNames(const std::string* EnumNames, int32_t EnumCount);
  const std::string* EnumNames() const { return FEnumNames; }
  int32_t EnumCount() const { return FEnumCount; }
  int32_t EnumValue() const { return FEnumValue; }
  int32_t DefaultEnumValue() const { return FDefaultEnumValue; }
  bool AllUppercase() const { return FAllUppercase; }
  void SetValue(const std::string& Value) override;
  void SetDefaultValue(const std::string& Value) override;
  // Sends EnumNames[Index] as the string value.
  void SendEnumValue(int32_t Index);

 private:
  int32_t IndexOfValue(const std::string& Value) const;
  // Some character of S differs in upper case.
  static bool ChangesInUpperCase(const std::string& S);
  const std::string* FEnumNames = nullptr;
  int32_t FEnumCount = 0;
  int32_t FEnumValue = 0;
  int32_t FDefaultEnumValue = 0;
  bool FAllUppercase = false;
};

// The VRML 1.0 enumeration: an index into a fixed list of names, written as the name.
class TSFEnum : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFEnum)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFEnum, TX3DSingleField)
 public:
  // EnumNames (Count names) stay owned by the caller and must outlive the field.
  TSFEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const std::string* EnumNames,
          int32_t EnumCount, int32_t DefaultValue);

  void SetEnumNames(const std::string* EnumNames, int32_t EnumCount) {
    FEnumNames = EnumNames;
    FEnumCount = EnumCount;
  }
  int32_t EnumCount() const { return FEnumCount; }
  std::string EnumName(int32_t Index) const;
  int32_t Value() const { return FValue; }
  void SetValue(int32_t Value) { FValue = Value; }
  int32_t DefaultValue() const { return FDefaultValue; }
  bool DefaultValueExists() const { return FDefaultValueExists; }

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool IsDefaultValue() const override { return FDefaultValueExists && FDefaultValue == FValue; }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    FDefaultValue = FValue;
    FDefaultValueExists = true;
  }
  void ClearDefault() override { FDefaultValueExists = false; }

 private:
  const std::string* FEnumNames = nullptr;
  int32_t FEnumCount = 0;
  int32_t FValue = 0;
  int32_t FDefaultValue = 0;
  bool FDefaultValueExists = false;
};

// The VRML 1.0 bit mask: up to 32 named flags, written as one word or as (A|B|C). It has no
// default and is always saved.
class TSFBitMask : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFBitMask)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFBitMask, TX3DSingleField)
 public:
  // Flag i is Flags[i] (Flags has at least as many entries as FlagNames).
  TSFBitMask(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
             const std::vector<std::string>& FlagNames, const std::string& NoneString, const std::string& AllString,
             const std::vector<bool>& Flags);

  const TTavrelStringList& FlagNames() const { return FFlagNames; }
  const std::string& NoneString() const { return FNoneString; }
  const std::string& AllString() const { return FAllString; }
  // False for Index 32 and above.
  bool GetFlag(int32_t Index) const { return Index >= 0 && Index < 32 && ((FFlags >> Index) & 1u); }
  bool Flags(int32_t Index) const { return GetFlag(Index); }
  // For Index below the number of names.
  void SetFlag(int32_t Index, bool Value);
  uint32_t FlagBits() const { return FFlags; }
  // Every flag below the number of names equals Value.
  bool AreAllFlags(bool Value) const;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool EqualsField(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;

 private:
  void ReadFlagWord(TX3DLexer& Lexer);
  TTavrelStringList FFlagNames;
  uint32_t FFlags = 0;
  std::string FNoneString;
  std::string FAllString;
};

// A small uncompressed image written as numbers (pixel textures): width, height, components
// (1 gray, 2 gray and alpha, 3 RGB, 4 RGBA), then one number per pixel in memory order, the
// first component in the most significant used byte. Never without an image; no default.
class TSFImage : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFImage)
 public:
  // Holds an empty TRGBImage.
  TSFImage(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  // Takes Value (may be nullptr: the empty image).
  TSFImage(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, std::unique_ptr<TTavrelImage> Value);
  ~TSFImage() override;

  TTavrelImage* Value() const { return FValue.get(); }
  // Takes ownership of Image (the old image is freed); nullptr gives an empty TRGBImage.
  void SetValue(std::unique_ptr<TTavrelImage> Image);

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool EqualsField(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;

 private:
  std::unique_ptr<TTavrelImage> FValue;
};

// The low 1, 2, 3 or 4 bytes of Value at Dest, most significant first (SFImage pixels).
inline void StoreBigEndian8(uint32_t Value, uint8_t* Dest) { Dest[0] = static_cast<uint8_t>(Value); }
inline void StoreBigEndian16(uint32_t Value, uint8_t* Dest) {
  Dest[0] = static_cast<uint8_t>(Value >> 8);
  Dest[1] = static_cast<uint8_t>(Value);
}
inline void StoreBigEndian24(uint32_t Value, uint8_t* Dest) {
  Dest[0] = static_cast<uint8_t>(Value >> 16);
  Dest[1] = static_cast<uint8_t>(Value >> 8);
  Dest[2] = static_cast<uint8_t>(Value);
}
inline void StoreBigEndian32(uint32_t Value, uint8_t* Dest) {
  Dest[0] = static_cast<uint8_t>(Value >> 24);
  Dest[1] = static_cast<uint8_t>(Value >> 16);
  Dest[2] = static_cast<uint8_t>(Value >> 8);
  Dest[3] = static_cast<uint8_t>(Value);
}

TAVREL_X3D_EVENT(TSFStringEvent, TSFString)
  TAVREL_X3D_EVENT_SEND(TSFString, std::string, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFImageEvent, TSFImage)
};

// ---------------------------------------------------------------------------------------------
// Multi-valued fields

// The common base of the multi-valued fields.
class TX3DMultField : public TX3DField {
  TAVREL_X3D_ABSTRACT_FIELD(TX3DMultField, TX3DField)
 public:
  virtual int64_t Count() const = 0;
  // Appends zero items or drops items from the end.
  virtual void SetCount(int64_t N) = 0;

 protected:
  TX3DMultField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)
      : TX3DField(Class, ParentNode, Exposed, Name) {}
};

// The multi-valued fields of items of type T stored contiguously in a TList, parsed one by one
// with a TSF item field. Items is the list itself: node code reads, fills and changes it in
// place and calls Changed on its own. A default of zero or one item is remembered
// (DefaultValuesCount 0 or 1); with more the field has none (-1).
template <class T, class TSF, class TList>
class TX3DSimpleMultField : public TX3DMultField {
  TAVREL_X3D_ABSTRACT_FIELD(TX3DSimpleMultField, TX3DMultField)
 protected:
  // First: they fill the room the field base leaves at its end.
  int8_t FDefaultValuesCount = -1;
  bool FInvalidIndexWarned : 1 = false;
  // Flags and a small counter of the subclasses, kept in the same byte (TMFLong, TMFFloat).
  bool FSubclassFlag : 1 = false;
  uint8_t FSubclassCounter : 6 = 0;
  // The remembered item of a one-item default.
  internal::TX3DDefaultOf<T> FDefault;

 public:
  using TItem = T;
  using TItemField = TSF;
  using TItemList = TList;

  TList& Items() { return FItems; }
  const TList& Items() const { return FItems; }
  // Copies the contents of Value (no change notification).
  void SetItems(const TList& Value) { FItems.Assign(Value); }
  int64_t Count() const override { return FItems.Count(); }
  void SetCount(int64_t N) override { FItems.SetCount(N); }
  // Item Index, or the zero value outside the list (warning once per field).
  T ItemsSafe(int64_t Index);
  int32_t DefaultValuesCount() const { return FDefaultValuesCount; }
  const T& DefaultValue() const { return FDefault.Get(*this); }

  // Sets the value as an event would: through the input event when the field sends through its
  // scene, else the items are replaced and Changed is called (also for equal values).
  void Send(std::initializer_list<T> Values) { Send(std::vector<T>(Values)); }
  void Send(const std::vector<T>& Values);
  void Send(const TList& Values);
  using TX3DField::Send;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  void ReadXmlAttributeValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool IsDefaultValue() const override;
  bool EqualsField(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override;
  void ClearDefault() override { FDefaultValuesCount = -1; }
  bool HeapPartAt(size_t Offset) const override {
    return internal::MemberAt(this, FItems, Offset) || TX3DMultField::HeapPartAt(Offset);
  }
  void ClearCopiedHeapParts() override {
    TX3DMultField::ClearCopiedHeapParts();
    ::new (&FItems) TList();
  }
  void CopyHeapPartsFrom(const TX3DField& Source) override {
    TX3DMultField::CopyHeapPartsFrom(Source);
    FItems.Assign(static_cast<const TX3DSimpleMultField&>(Source).FItems);
  }

  // A new item field (not exposed, no name, this field's parent node) that parses one item.
  virtual std::unique_ptr<TSF> CreateItemField() const {
    return std::make_unique<TSF>(ParentNode(), false, std::string());
  }
  // Appends the item field's value.
  virtual void AddItemFromField(const TSF& ItemField) { FItems.Add(ItemField.Value()); }
  // The text of item Index in Encoding.
  virtual std::string RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const = 0;
  // Whether the classic writer ends the line after item Index.
  virtual bool BreakLineAfterItem(int64_t Index) const { return true; }

 protected:
  TX3DSimpleMultField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                      const std::string& Name)
      : TX3DMultField(Class, ParentNode, Exposed, Name) {}
  ~TX3DSimpleMultField() override { FDefault.Free(*this); }
  // The items as value and default: the constructors with defaults.
  void InitDefault(const std::vector<T>& Values) {
    FItems.AddRange(Values);
    StoreValueAsDefault();
  }
  // Writes item Index (RawItemToString; the number lists write straight into the writer).
  virtual void WriteItem(TX3DWriter& Writer, int64_t Index) const {
    Writer.Write(RawItemToString(Index, Writer.Encoding(), Writer.Version()));
  }
  // Parses items up to "]" (Bracketed) or to the end of the lexer's text.
  void ReadItems(TX3DLexer& Lexer, TX3DReader& Reader, bool Bracketed);
  // Reads one item into the list through ItemField, made on first use; the number lists read
  // their numbers directly.
  virtual void ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TSF>& ItemField) {
    if (!ItemField) ItemField = CreateItemField();
    ItemField->ReadValue(Lexer, Reader);
    AddItemFromField(*ItemField);
  }
  // The number lists: reads the items whose tokens follow from the current one on as ReadItem
  // would one by one, up to the first token no item can start with, which stays current (a
  // partial item raises ReadItem's error). Nothing in the others.
  virtual void ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {}

  TList FItems;
};

// Declares a multi-valued class NAME on BASE (holding items of VALUE). Leaves the access public.
#define TAVREL_X3D_MULT_FIELD(NAME, BASE, VALUE)                                                      \
  class NAME : public BASE {                                                                          \
    TAVREL_X3D_FIELD_DECLARE(NAME)                                                                    \
    TAVREL_X3D_FIELD_CONSTRUCTORS(NAME, BASE)                                                         \
   public:                                                                                            \
    NAME(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,                        \
         const std::vector<VALUE>& DefaultValues)                                                     \
        : NAME(ParentNode, Exposed, Name) {                                                           \
      this->InitDefault(DefaultValues);                                                               \
    }

// The float-based classes interpolate item by item.
#define TAVREL_X3D_MULT_FIELD_LERP                                                                    \
  void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) override;               \
  bool CanAssignLerp() const override { return true; }

// The number-based classes write and read their items straight through the writer and lexer.
#define TAVREL_X3D_MULT_FIELD_NUMBERS                                                                 \
  std::string RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const override; \
                                                                                                      \
 protected:                                                                                           \
  void WriteItem(TX3DWriter& Writer, int64_t Index) const override;                                   \
  void ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TItemField>& ItemField) override; \
  void ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) override;                                    \
                                                                                                      \
 public:                                                                                              \
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;

using TMFBoolBase = TX3DSimpleMultField<bool, TSFBool, TBooleanList>;
TAVREL_X3D_MULT_FIELD(TMFBool, TMFBoolBase, bool)
  std::string RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const override;
};

using TMFLongBase = TX3DSimpleMultField<int32_t, TSFLong, TInt32List>;
TAVREL_X3D_MULT_FIELD(TMFLong, TMFLongBase, int32_t)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  bool BreakLineAfterItem(int64_t Index) const override;
  // A line break after every negative item (polygon index lists).
  bool LineBreakAfterNegative() const { return FSubclassFlag; }
  void SetLineBreakAfterNegative(bool Value) { FSubclassFlag = Value; }
  int32_t WrongVertexIndexWarnings() const {
    return FSubclassCounter < WarningsCounted ? FSubclassCounter
                                              : static_cast<int32_t>(reinterpret_cast<intptr_t>(RareWord(1)));
  }
  // Reports an index past the coordinates, at most ten times per field.
  void WarnWrongVertexIndex(const std::string& NodeName, int32_t VertexIndex, int32_t CoordCount);

 private:
  // The warnings are counted in the field up to this many, from then on in its rare record.
  static constexpr uint8_t WarningsCounted = 63;
};
TAVREL_X3D_MULT_FIELD(TMFInt32, TMFLong, int32_t)
};

using TMFFloatBase = TX3DSimpleMultField<float, TSFFloat, TSingleList>;
TAVREL_X3D_MULT_FIELD(TMFFloat, TMFFloatBase, float)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  TAVREL_X3D_MULT_FIELD_LERP
  bool BreakLineAfterItem(int64_t Index) const override { return false; }
  std::unique_ptr<TSFFloat> CreateItemField() const override;
  // Every value read is multiplied by the reader's angle factor.
  bool Angle() const { return FSubclassFlag; }
  void SetAngle(bool Value) { FSubclassFlag = Value; }
};

using TMFDoubleBase = TX3DSimpleMultField<double, TSFDouble, TDoubleList>;
TAVREL_X3D_MULT_FIELD(TMFDouble, TMFDoubleBase, double)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  TAVREL_X3D_MULT_FIELD_LERP
  bool BreakLineAfterItem(int64_t Index) const override { return false; }
};
TAVREL_X3D_MULT_FIELD(TMFTime, TMFDouble, double)
};

#define TAVREL_X3D_MULT_VECTOR_FIELD(NAME, VALUE, ITEM_FIELD, LIST)                                   \
  using NAME##Base = TX3DSimpleMultField<VALUE, ITEM_FIELD, LIST>;                                    \
  TAVREL_X3D_MULT_FIELD(NAME, NAME##Base, VALUE)                                                      \
    TAVREL_X3D_MULT_FIELD_NUMBERS                                                                     \
    TAVREL_X3D_MULT_FIELD_LERP                                                                        \
  };

TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec2f, TVector2, TSFVec2f, TVector2List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec3f, TVector3, TSFVec3f, TVector3List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec4f, TVector4, TSFVec4f, TVector4List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec2d, TVector2Double, TSFVec2d, TVector2DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec3d, TVector3Double, TSFVec3d, TVector3DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec4d, TVector4Double, TSFVec4d, TVector4DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix3f, TMatrix3, TSFMatrix3f, TMatrix3List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix3d, TMatrix3Double, TSFMatrix3d, TMatrix3DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix4f, TMatrix4, TSFMatrix4f, TMatrix4List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix4d, TMatrix4Double, TSFMatrix4d, TMatrix4DoubleList)
#undef TAVREL_X3D_MULT_VECTOR_FIELD

TAVREL_X3D_MULT_FIELD(TMFColor, TMFVec3f, TVector3)
};
TAVREL_X3D_MULT_FIELD(TMFColorRGBA, TMFVec4f, TVector4)
};

// Rotations as 4-vectors (axis x, y, z, angle in radians), interpolated as plain vectors.
using TMFRotationBase = TX3DSimpleMultField<TVector4, TSFRotation, TVector4List>;
TAVREL_X3D_MULT_FIELD(TMFRotation, TMFRotationBase, TVector4)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  TAVREL_X3D_MULT_FIELD_LERP
  void AddItemFromField(const TSFRotation& ItemField) override { FItems.Add(ItemField.GetValue()); }
};

#undef TAVREL_X3D_MULT_FIELD_NUMBERS
#undef TAVREL_X3D_MULT_FIELD_LERP

// A list of strings, with the algorithms of the simple multi-valued fields over a string list.
class TMFString : public TX3DMultField {
  TAVREL_X3D_FIELD_DECLARE(TMFString)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TMFString, TX3DMultField)
  // First: they fill the room the field base leaves at its end.
  int8_t FDefaultValuesCount = -1;
  // The remembered string of a one-item default.
  internal::TX3DDefaultIndex<std::string> FDefault;
  // FList is the list of the image this field was copied from (a node made from its class's
  // image, which lives as long as the program): the field makes a list of its own before it
  // changes the strings, and never frees the image's.
  bool FSharedItems = false;

 public:
  TMFString(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
            const std::vector<std::string>& DefaultValues);
  ~TMFString() override {
    FDefault.Free(*this);
    ForgetSharedItems();
    delete FList;
  }

  // The list is made on first change (most string lists of a node stay empty); until then the
  // constant Items is an empty list shared by all.
  TTavrelStringList& Items() { return WritableItems(); }
  const TTavrelStringList& Items() const { return FList ? *FList : NoItems(); }
  // Copies the strings (no notification; ValueFromIsClause untouched).
  void AssignStrings(const TTavrelStringList& Strings);
  int64_t Count() const override { return FList ? FList->Count() : 0; }
  void SetCount(int64_t N) override {
    if (N != 0 || FList) WritableItems().SetCount(static_cast<int32_t>(N));
  }
  int32_t DefaultValuesCount() const { return FDefaultValuesCount; }
  const std::string& DefaultValue() const { return FDefault.Get(*this); }
  void Send(std::initializer_list<std::string> Values) { Send(std::vector<std::string>(Values)); }
  void Send(const std::vector<std::string>& Values);
  void Send(const TTavrelStringList& Values);
  using TX3DField::Send;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  TX3DXmlSaveMode XmlValueSaveMode() const override { return xsmAttributeOwnQuotes; }
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  // Strings until the end of the text; any error warns and makes the whole text one string.
  void ReadXmlAttribute(std::string_view Value, TX3DReader& Reader) override;
  bool IsDefaultValue() const override;
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override;
  void ClearDefault() override { FDefaultValuesCount = -1; }
  bool HeapPartAt(size_t Offset) const override {
    return internal::MemberAt(this, FList, Offset) || TX3DMultField::HeapPartAt(Offset);
  }
  // The copied strings stay a view of the image's until they change (only images are copied
  // this way: they are never changed or freed).
  void ClearCopiedHeapParts() override {
    TX3DMultField::ClearCopiedHeapParts();
    FSharedItems = FList != nullptr;
  }
  void CopyHeapPartsFrom(const TX3DField& Source) override {
    TX3DMultField::CopyHeapPartsFrom(Source);
    if (FSharedItems) return;
    const TTavrelStringList* L = static_cast<const TMFString&>(Source).FList;
    FList = L ? new TTavrelStringList(*L) : nullptr;
  }
  std::string RawItemToString(int64_t Index, TX3DEncoding Encoding) const;
  // Whether the strings are still the image's (for tests).
  bool SharesImageItems() const { return FSharedItems; }

 private:
  TTavrelStringList& WritableItems() {
    if (FSharedItems) OwnSharedItems();
    if (!FList) FList = new TTavrelStringList();
    return *FList;
  }
  // FList becomes a list of its own with the same strings.
  void OwnSharedItems();
  // The image's list is let go of (the strings are to be replaced).
  void ForgetSharedItems() noexcept {
    if (!FSharedItems) return;
    FList = nullptr;
    FSharedItems = false;
  }
  static const TTavrelStringList& NoItems();

  TTavrelStringList* FList = nullptr;
};

TAVREL_X3D_EVENT(TMFBoolEvent, TMFBool)
};
TAVREL_X3D_EVENT(TMFDoubleEvent, TMFDouble)
};
TAVREL_X3D_EVENT(TMFTimeEvent, TMFTime)
};
TAVREL_X3D_EVENT(TMFFloatEvent, TMFFloat)
};
TAVREL_X3D_EVENT(TMFLongEvent, TMFLong)
};
TAVREL_X3D_EVENT(TMFInt32Event, TMFInt32)
};
TAVREL_X3D_EVENT(TMFMatrix3dEvent, TMFMatrix3d)
};
TAVREL_X3D_EVENT(TMFMatrix3fEvent, TMFMatrix3f)
};
TAVREL_X3D_EVENT(TMFMatrix4dEvent, TMFMatrix4d)
};
TAVREL_X3D_EVENT(TMFMatrix4fEvent, TMFMatrix4f)
};
TAVREL_X3D_EVENT(TMFRotationEvent, TMFRotation)
};
TAVREL_X3D_EVENT(TMFStringEvent, TMFString)
};
TAVREL_X3D_EVENT(TMFVec2dEvent, TMFVec2d)
};
TAVREL_X3D_EVENT(TMFVec2fEvent, TMFVec2f)
};
TAVREL_X3D_EVENT(TMFVec3dEvent, TMFVec3d)
};
TAVREL_X3D_EVENT(TMFVec3fEvent, TMFVec3f)
};
TAVREL_X3D_EVENT(TMFVec4dEvent, TMFVec4d)
};
TAVREL_X3D_EVENT(TMFVec4fEvent, TMFVec4f)
};
TAVREL_X3D_EVENT(TMFColorEvent, TMFColor)
};
TAVREL_X3D_EVENT(TMFColorRGBAEvent, TMFColorRGBA)
};

// ---------------------------------------------------------------------------------------------
// Field registry

// The field classes by X3D type name, for files that name a field type in text (interface
// declarations, VRML 1.0 field declarations). Lookups are exact and find the first entry of a
// name registered twice.
class TX3DFieldsManager {
 public:
  // Registers the 44 field classes of this module.
  TX3DFieldsManager();
  void RegisterFieldClass(TX3DFieldClass FieldClass);
  void RegisterFieldClasses(std::initializer_list<TX3DFieldClass> FieldClasses);
  // nullptr for an unregistered name.
  TX3DFieldClass FieldClassByType(std::string_view Name) const;
  int32_t Count() const { return static_cast<int32_t>(FClasses.size()); }

 private:
  std::vector<std::pair<std::string, TX3DFieldClass>> FClasses;
};

// The global registry, made on first use.
TX3DFieldsManager& X3DFieldsManager();
// Frees the global registry (program end).
void FinalizeX3DFieldsManager();

}  // namespace tavrel
