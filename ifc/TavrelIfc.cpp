/*
 * Implements the non-owning object lists, the naming and lookup of IFC classes, and the published
 * header fields of the file object. Lists copy pointers from one another through Assign, which
 * checks the items against the target's ItemClass before it changes anything. IfcType derives a
 * type name from a class name, and the class list indexes by that name, so a lookup must use the
 * derived form.
 */
#include "ifc/TavrelIfc.h"

#include <unordered_map>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TObjectList

void TObjectList::SetItems(int32_t Index, TObject* Item) {
  if (Index < 0 || Index >= Count()) RaiseArgumentOutOfRange();
  // Item is not compared with ItemClass here, nor in Add. On a typed list the caller must pass an
  // object of that class, because TObjectListOf::Items casts without a check.
  FItems[static_cast<size_t>(Index)] = Item;
}

int32_t TObjectList::IndexOf(const TObject* Item) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I] == Item) return static_cast<int32_t>(I);
  return -1;
}

int32_t TObjectList::Remove(const TObject* Item) {
  const int32_t Index = IndexOf(Item);
  if (Index >= 0) FItems.erase(FItems.begin() + Index);
  return Index;
}

void TObjectList::Assign(const TObject* Source) {
  if (!Source) {
    FItems.clear();
    return;
  }
  // Any object list is accepted, whatever its own item type: an untyped list can be assigned to a
  // typed one as long as its items fit.
  const auto* List = dynamic_cast<const TObjectList*>(Source);
  if (!List) RaiseIfcAssignClass(Source, ClassInfo());
  if (List == this) return;
  // All items are checked before the copy below, so an exception leaves the old content in place.
  // Null items pass, and a list without an ItemClass skips the check.
  if (const TClassInfo* Class = ItemClass())
    for (const TObject* Item : List->FItems)
      if (Item && !Item->InheritsFrom(*Class))
        throw EInvalidIfc(Format("Cannot add an object of class %s to a list of class %s", Item->ClassName(),
                                 ClassName()));
  FItems = List->FItems;
}

// Source must not be null, since its class name goes into the message; the Assign methods deal
// with null before they get here.
void RaiseIfcAssignClass(const TObject* Source, const TClassInfo& Target) {
  throw EInvalidIfc(Format("Cannot assign an object of class %s to a list of class %s", Source->ClassName(),
                           Target.Name));
}

const char* TypedObjectListClassName(const char* ItemClassName) {
  // One name per item class, kept for the class information that points at it.
  static std::unordered_map<std::string, std::string> Names;
  // Entries are not erased, and the map's nodes stay put when it grows, so the returned pointer
  // remains valid. "TIfcProduct" yields "TObjectList<TavrelIfc.TIfcProduct>", and a repeated call
  // returns the same pointer.
  auto [It, Inserted] = Names.try_emplace(ItemClassName);
  if (Inserted) It->second = std::string("TObjectList<TavrelIfc.") + ItemClassName + ">";
  return It->second.c_str();
}

// ---------------------------------------------------------------------------------------------
// TIfcPersistent and class references

void TIfcPersistent::Publish(TPropertyTable& T) {
  T.String("GlobalId", &TIfcPersistent::GlobalId, &TIfcPersistent::SetGlobalId);
}

std::string TIfcPersistent::IfcType(const TClassInfo& Class) {
  std::string_view S = Class.Name;
  if (!S.empty() && (S[0] == 'T' || S[0] == 't')) S.remove_prefix(1);
  // The order of the two steps counts: "TIfcX_Spec_Boxed" becomes "IfcX", but "TIfcX_Boxed_Spec"
  // loses just its last suffix and becomes "IfcX_Boxed".
  std::string Result = StripSuffix("_Boxed", S, true);
  return StripSuffix("_Spec", Result, true);
}

// Class must not be null. A later class with an already known type name is still counted and
// reachable by index, but FindIfcType does not return it.
void TIfcPersistentClassList::Add(TIfcPersistentClass Class) {
  FItems.push_back(Class);
  // The first class of a type name keeps it, as a scan from the start would find it.
  FByIfcType.try_emplace(TIfcPersistent::IfcType(*Class), Class);
}

TIfcPersistentClass TIfcPersistentClassList::FindIfcType(std::string_view IfcType) const {
  const auto It = FByIfcType.find(IfcType);
  return It == FByIfcType.end() ? nullptr : It->second;
}

// ---------------------------------------------------------------------------------------------
// TIfcFile

TIfcFile::TIfcFile(TComponent* Owner)
    : TIfcPersistent(Owner),
      FEncodingType("IFC.JSON"),
      FVersion("0.0.1"),
      FSchemaIdentifier("IFC4"),
      FOriginatingSystem(std::string("Tavrel Game Engine ") + TavrelEngineVersion) {}

// The project and the Data list have accessors but are not published here, so code that goes
// through these properties meets just the header strings.
void TIfcFile::Publish(TPropertyTable& T) {
  T.String("EncodingType", &TIfcFile::EncodingType, &TIfcFile::SetEncodingType);
  T.String("Version", &TIfcFile::Version, &TIfcFile::SetVersion);
  T.String("SchemaIdentifier", &TIfcFile::SchemaIdentifier, &TIfcFile::SetSchemaIdentifier);
  T.String("OriginatingSystem", &TIfcFile::OriginatingSystem, &TIfcFile::SetOriginatingSystem);
  T.String("PreprocessorVersion", &TIfcFile::PreprocessorVersion, &TIfcFile::SetPreprocessorVersion);
  T.String("TimeStamp", &TIfcFile::TimeStamp, &TIfcFile::SetTimeStamp);
}

}  // namespace tavrel
