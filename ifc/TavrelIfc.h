// IFC building models in memory: the base of every IFC class, class references, the lists that
// attributes hold, the file object that heads and owns a model, and the class catalogue
// (ifc/generated/, made by tools/ifc-classes from ifc/IfcClasses.json).
//
// Every IFC object of a model is a component owned by the model's TIfcFile; destroying the file
// destroys the whole model. References between IFC objects are plain pointers, and the lists of
// IFC objects that attributes hold never own their items. Attributes are reached only through the
// published properties of the classes (base/TavrelPropertyAccess.h); in C++ an attribute X has
// X() and SetX(), except that an IFC Name or Tag is IfcName() / IfcTag() (the component's own
// Name and Tag keep theirs, while the published "Name" or "Tag" is the IFC attribute). List and
// vector attributes are objects that their class makes and frees; a writable one takes a copy of
// the list it is given.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"
#include "math/TavrelVectorsPersistent.h"

namespace tavrel {

// Invalid IFC input, or a broken rule of the IFC lists.
TAVREL_EXCEPTION(EInvalidIfc, Exception);

// ---------------------------------------------------------------------------------------------
// Lists of objects that attributes hold

// A list of object references that does not own its items (class name "TObjectList"); the
// untyped list of TIfcPresentationLayerAssignment.AssignedItems, and the base of the typed ones.
class TObjectList : public TObject {
  TAVREL_CLASS(TObjectList, TObject)

 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // EArgumentOutOfRange outside 0 .. Count - 1.
  TObject* Items(int32_t Index) const {
    if (Index < 0 || Index >= Count()) RaiseArgumentOutOfRange();
    return FItems[static_cast<size_t>(Index)];
  }
  // Replaces the item at Index; EArgumentOutOfRange outside 0 .. Count - 1.
  void SetItems(int32_t Index, TObject* Item);
  void Add(TObject* Item) { FItems.push_back(Item); }
  // The first index of Item, -1 when absent.
  int32_t IndexOf(const TObject* Item) const;
  // Removes the first occurrence of Item; returns its former index or -1.
  int32_t Remove(const TObject* Item);
  void Clear() { FItems.clear(); }
  // The class that every item has (or descends from); null for the untyped list.
  virtual const TClassInfo* ItemClass() const { return nullptr; }
  // Makes this list hold the items of Source in order (none for null). EInvalidIfc, leaving the
  // list unchanged, when Source is no object list or holds an item of another class than
  // ItemClass.
  void Assign(const TObject* Source);

 private:
  std::vector<TObject*> FItems;
};

// The class name of the typed list of items of class ItemClassName.
const char* TypedObjectListClassName(const char* ItemClassName);

// A list of objects of class T (or descendants), not owning them; its class name is
// "TObjectList<TavrelIfc.T>". The named list classes (TIfcProductList ...) derive from it.
template <class T>
class TObjectListOf : public TObjectList {
 public:
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo Info{TypedObjectListClassName(T::StaticClassInfo().Name), &TObjectList::StaticClassInfo(),
                                 nullptr, nullptr, false};
    return Info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  const TClassInfo* ItemClass() const override { return &T::StaticClassInfo(); }

  using TObjectList::Add;
  void Add(T* Item) { TObjectList::Add(Item); }
  T* Items(int32_t Index) const { return static_cast<T*>(TObjectList::Items(Index)); }
};

// Raises EInvalidIfc for assigning Source to a list attribute of class Target.
[[noreturn]] void RaiseIfcAssignClass(const TObject* Source, const TClassInfo& Target);

// The holders through which the lists of plain values are published (the value lists themselves
// are no objects). Their class names are no IFC list names.
#define TAVREL_IFC_VALUE_LIST_HOLDER(HolderT, ListT)                  \
  class HolderT : public TObject {                                   \
    TAVREL_CLASS(HolderT, TObject)                                   \
                                                                     \
   public:                                                           \
    ListT Items;                                                     \
    /* A copy of Source's items (none for null); EInvalidIfc for */  \
    /* an object of another class. */                                \
    void Assign(const TObject* Source) {                             \
      if (!Source) {                                                 \
        Items.Clear();                                               \
        return;                                                      \
      }                                                              \
      const auto* Holder = dynamic_cast<const HolderT*>(Source);     \
      if (!Holder) RaiseIfcAssignClass(Source, StaticClassInfo());   \
      if (Holder != this) Items = Holder->Items;                     \
    }                                                                \
  };
TAVREL_IFC_VALUE_LIST_HOLDER(TIntegerListHolder, TIntegerList)
TAVREL_IFC_VALUE_LIST_HOLDER(TVector2ListHolder, TVector2List)
TAVREL_IFC_VALUE_LIST_HOLDER(TVector3ListHolder, TVector3List)
TAVREL_IFC_VALUE_LIST_HOLDER(TVector3IntegerListHolder, TVector3IntegerList)
TAVREL_IFC_VALUE_LIST_HOLDER(TStringListHolder, TTavrelStringList)
#undef TAVREL_IFC_VALUE_LIST_HOLDER

// ---------------------------------------------------------------------------------------------
// The base of the IFC classes

class TIfcPersistent : public TComponent {
  TAVREL_COMPONENT(TIfcPersistent, TComponent)

 public:
  // Owner: the model's TIfcFile, which deletes the object.
  explicit TIfcPersistent(TComponent* Owner) : TComponent(Owner) {}
  static void Publish(TPropertyTable& T);

  // The IFC GlobalId; empty until read or given at saving.
  const std::string& GlobalId() const { return FGlobalId; }
  void SetGlobalId(const std::string& Value) { FGlobalId = Value; }
  // Set only on a placeholder for a reference the reader has not resolved yet: the GlobalId it
  // stands for. Not published.
  const std::string& UnresolvedRef() const { return FUnresolvedRef; }
  void SetUnresolvedRef(const std::string& Value) { FUnresolvedRef = Value; }

  // Whether the object is a top-level instance of a file (gets a GlobalId, is listed in "data",
  // is referred to by GlobalId elsewhere).
  virtual bool WantsGlobalId() const { return false; }
  // The IFC type name of a class: its name without the leading "T" (or "t") and then without a
  // "_Boxed" and a "_Spec" suffix (each compared ignoring case).
  static std::string IfcType(const TClassInfo& Class);

 private:
  template <class T>
  friend class TIfcObjectTable;
  std::string FUnresolvedRef;
  std::string FGlobalId;
  // Where the object stands in the TIfcObjectTable of the walk that met it last.
  uint64_t FTableStamp = 0;
  uint32_t FTableIndex = 0;
};

// The tables alive on this thread; a new stamp, never given before.
inline int& IfcObjectTablesAlive() {
  thread_local int Count = 0;
  return Count;
}
inline uint64_t NewIfcObjectTableStamp() {
  static std::atomic<uint64_t> Last{0};
  return ++Last;
}

// What one walk over a model (collecting the top-level instances, writing, reading) keeps per
// object it meets, in a flat table: each object notes the walk's stamp and its row, so that
// finding an object's row takes no hashing and no allocation of its own. The walks of a thread
// come one after another; a table made while another of its thread is alive keeps its rows by
// object in a map instead (the objects' notes belong to the first). Rows stay where they are
// while the table grows.
template <class T>
class TIfcObjectTable {
 public:
  TIfcObjectTable() : FOwnsNotes(IfcObjectTablesAlive()++ == 0), FStamp(NewIfcObjectTableStamp()) {}
  ~TIfcObjectTable() { --IfcObjectTablesAlive(); }
  TIfcObjectTable(const TIfcObjectTable&) = delete;
  TIfcObjectTable& operator=(const TIfcObjectTable&) = delete;

  // The row of Obj, value-initialised when the walk meets Obj first.
  T& operator[](TIfcPersistent& Obj) {
    if (T* Row = Find(Obj)) return *Row;
    const uint32_t Index = static_cast<uint32_t>(FRows.size());
    FRows.emplace_back();
    if (FOwnsNotes) {
      Obj.FTableStamp = FStamp;
      Obj.FTableIndex = Index;
    } else {
      FIndexes.emplace(&Obj, Index);
    }
    return FRows.back();
  }
  // The number of objects met.
  size_t Count() const { return FRows.size(); }
  // The row of Obj, nullptr when the walk has not met it.
  T* Find(const TIfcPersistent& Obj) {
    if (FOwnsNotes) return Obj.FTableStamp == FStamp ? &FRows[Obj.FTableIndex] : nullptr;
    const auto It = FIndexes.find(&Obj);
    return It == FIndexes.end() ? nullptr : &FRows[It->second];
  }

 private:
  bool FOwnsNotes;
  uint64_t FStamp;
  std::deque<T> FRows;
  std::unordered_map<const TIfcPersistent*, uint32_t> FIndexes;
};

// A reference to TIfcPersistent or a descendant; Create(Owner) makes an object of that class.
using TIfcPersistentClass = const TClassInfo*;

// A list of IFC class references.
class TIfcPersistentClassList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TIfcPersistentClass Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void Add(TIfcPersistentClass Class);
  // The first class whose IfcType equals IfcType exactly (case matters), or null. Answered from
  // an index by type name that Add keeps, so it costs one hash lookup.
  TIfcPersistentClass FindIfcType(std::string_view IfcType) const;

 private:
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const noexcept { return std::hash<std::string_view>{}(S); }
  };
  std::vector<TIfcPersistentClass> FItems;
  std::unordered_map<std::string, TIfcPersistentClass, TNameHash, std::equal_to<>> FByIfcType;
};

// A list of IFC objects that does not own them.
class TIfcPersistentList : public TObjectListOf<TIfcPersistent> {
  TAVREL_CLASS(TIfcPersistentList, TObjectListOf<TIfcPersistent>)
};

// The rotation (axis in X, Y, Z, angle in radians in W) that turns the X, Y and Z axes into
// Axes[0], Axes[1] and Axes[2]; exactly (0, 0, 1, 0) for the standard axes (within tolerance).
TVector4 AxesToRotation(const TVector3 (&Axes)[3]);

// Every class of the catalogue, in catalogue order (bases before descendants is not implied).
const std::vector<const TClassInfo*>& IfcCatalogueClasses();

// ---------------------------------------------------------------------------------------------
// The class registry

// The registry of IFC classes: TIfcPersistent and every catalogue class that a file may name,
// made on the first call (RegisterIfcClasses) and kept until FinalizeIfc. Callers never free it.
const TIfcPersistentClassList& IfcClasses();
// Makes and fills the registry; only IfcClasses calls it.
void RegisterIfcClasses();
// Frees the registry (nothing when it was never made); the next IfcClasses makes it again.
void FinalizeIfc();

// Whether ClassName is the class name of a list of IFC objects: "TIfc" X "List",
// "TObjectList<TIfc" X ">" or "TObjectList<TavrelIfc.TIfc" X ">" (case matters).
bool IsIfcListClassName(std::string_view ClassName);
// The registered class of the items of an IFC list object (the class that the type name
// "Ifc" X selects). EInvalidIfc when the class name is of no list form or names no registered
// class.
TIfcPersistentClass IfcListItemClass(const TObject& List);

// What an object-valued attribute holds, as the walks over a model tell the values apart: the
// holders of plain lists, the vector wrappers, IFC objects, IFC lists (IsIfcListClassName), or
// anything else.
enum TIfcValueClass : uint8_t {
  vcStringList,
  vcIntegerList,
  vcVector2List,
  vcVector3List,
  vcVector3IntegerList,
  vcVector3,
  vcVector4,
  vcIfcObject,
  vcIfcList,
  vcOther
};
// The first of those that Class is or descends from, in that order.
TIfcValueClass IfcValueClassOf(const TClassInfo& Class);

// The object-valued properties of classes, for the code that walks a model: each class's in name
// order, made at its first use, with the value class of the declared class.
class TIfcObjectProperties {
 public:
  struct TItem {
    const TPropInfo* Prop;
    TIfcValueClass Declared;  // vcOther: known only from the value
  };
  const std::vector<TItem>& Of(const TClassInfo& Class);
  // The value class of Value, held by Item's property.
  TIfcValueClass ValueClass(const TItem& Item, const TObject& Value) {
    return Item.Declared != vcOther ? Item.Declared : ValueClassOf(Value);
  }
  TIfcValueClass ValueClassOf(const TObject& Value) {
    // The items of a list are mostly of one class: the last answer is asked again.
    const TClassInfo* Class = &Value.ClassInfo();
    if (Class != FLastClass) {
      FLastValueClass = LookUpValueClass(*Class);
      FLastClass = Class;
    }
    return FLastValueClass;
  }

 private:
  TIfcValueClass LookUpValueClass(const TClassInfo& Class);

  std::unordered_map<const TClassInfo*, std::vector<TItem>> FClasses;
  std::unordered_map<const TClassInfo*, TIfcValueClass> FValueClasses;
  const TClassInfo* FLastClass = nullptr;
  TIfcValueClass FLastValueClass = vcOther;
};

// A new random GlobalId: a version-4 GUID as 36 lower-case characters, groups of 8, 4, 4, 4 and
// 12 hexadecimal digits joined by "-".
std::string NewIfcGlobalId();

}  // namespace tavrel

#include "ifc/generated/IfcClassesRoot.h"
#include "ifc/generated/IfcClassesGeometry.h"
#include "ifc/generated/IfcClassesResources.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The file object

// The header of an IFC-JSON file and the root of a model; it owns every IFC object of the model.
class TIfcFile : public TIfcPersistent {
  TAVREL_COMPONENT(TIfcFile, TIfcPersistent)

 public:
  // Owner: null in every use (the code that loads or saves a model destroys it).
  explicit TIfcFile(TComponent* Owner);
  static void Publish(TPropertyTable& T);

  // The single project of Data. EInvalidIfc "IFC file contains more than one TIfcProject" at the
  // second project, "IFC file does not contain any TIfcProject" when there is none.
  static TIfcProject* FindProject(const TIfcPersistentList& Data);
  // The top-level instances reachable from Project, each once, depth-first in pre-order (the
  // project first; attributes in name order, list items in order); a listed instance without a
  // GlobalId gets a new one. Other objects are walked through, not listed. EInvalidIfc when
  // Project is null. The caller owns the list, not its items.
  std::unique_ptr<TIfcPersistentList> CollectDataInstances();

  // The model's single project (not owned: it is a component of this file like the rest).
  TIfcProject* Project() const { return FProject; }
  void SetProject(TIfcProject* Value) { FProject = Value; }

  const std::string& EncodingType() const { return FEncodingType; }
  void SetEncodingType(const std::string& Value) { FEncodingType = Value; }
  const std::string& Version() const { return FVersion; }
  void SetVersion(const std::string& Value) { FVersion = Value; }
  const std::string& SchemaIdentifier() const { return FSchemaIdentifier; }
  void SetSchemaIdentifier(const std::string& Value) { FSchemaIdentifier = Value; }
  const std::string& OriginatingSystem() const { return FOriginatingSystem; }
  void SetOriginatingSystem(const std::string& Value) { FOriginatingSystem = Value; }
  const std::string& PreprocessorVersion() const { return FPreprocessorVersion; }
  void SetPreprocessorVersion(const std::string& Value) { FPreprocessorVersion = Value; }
  const std::string& TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(const std::string& Value) { FTimeStamp = Value; }

  // The top-level instances while a file is read; null otherwise. The list owns none of them; a
  // list still set when the file is destroyed (a read that failed) goes with the file.
  TIfcPersistentList* Data() const { return FData.get(); }
  void SetData(std::unique_ptr<TIfcPersistentList> Value) { FData = std::move(Value); }

 private:
  TIfcProject* FProject = nullptr;
  std::string FEncodingType;
  std::string FVersion;
  std::string FSchemaIdentifier;
  std::string FOriginatingSystem;
  std::string FPreprocessorVersion;
  std::string FTimeStamp;
  std::unique_ptr<TIfcPersistentList> FData;
};

}  // namespace tavrel
