// The class registry, the recognition of IFC list classes and new GlobalIds.
#include <algorithm>
#include <array>
#include <random>

#include "base/TavrelFormat.h"
#include "ifc/TavrelIfc.h"

namespace tavrel {

namespace {

// Catalogue classes that no file names: abstract groupings and the file object.
constexpr std::array<std::string_view, 32> UnregisteredIfcClasses{
    "TIfcBoundedCurve",
    "TIfcBuiltElementType",
    "TIfcCartesianPointList_Spec",
    "TIfcCartesianTransformationOperator",
    "TIfcConic",
    "TIfcConnectionGeometry",
    "TIfcDistributionControlElementType",
    "TIfcDistributionFlowElementType",
    "TIfcElementType",
    "TIfcEnergyConversionDeviceType",
    "TIfcExtendedProperties",
    "TIfcFile",
    "TIfcGeometricSet",
    "TIfcMaterialDefinition",
    "TIfcMaterialProperties",
    "TIfcMaterialSelect",
    "TIfcMeasureValue",
    "TIfcNamedUnit",
    "TIfcParameterizedProfileDef",
    "TIfcPresentationItem",
    "TIfcPropertyAbstraction",
    "TIfcPropertyDependencyRelationship",
    "TIfcPropertyTemplateDefinition",
    "TIfcRelConnects",
    "TIfcRelDefines",
    "TIfcRelationship",
    "TIfcResourceLevelRelationship",
    "TIfcSimpleProperty",
    "TIfcTessellatedFaceSet",
    "TIfcTessellatedItem",
    "TIfcTextureCoordinate",
    "TIfcValue",
};

// Null until RegisterIfcClasses runs and again after FinalizeIfc. It owns the list, while the
// entries point to static class infos that outlive it.
std::unique_ptr<TIfcPersistentClassList> IfcClassRegistry;

// The list class name forms, as (prefix, suffix), in the order they are tried.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> IfcListNameForms{{
    {"TIfc", "List"},
    {"TObjectList<TIfc", ">"},
    {"TObjectList<TavrelIfc.TIfc", ">"},
}};

// The length test comes first so that IfcListItemClass can subtract both lengths without wrapping
// below zero. A name with nothing between the two parts, such as "TIfcList" (4 + 4 characters),
// still matches.
bool MatchesIfcListForm(std::string_view Name, std::string_view Prefix, std::string_view Suffix) {
  return Name.size() >= Prefix.size() + Suffix.size() && Name.starts_with(Prefix) && Name.ends_with(Suffix);
}

}  // namespace

// Builds the registry on first use. The reference dangles once RegisterIfcClasses or FinalizeIfc
// runs, since both destroy the list behind it.
const TIfcPersistentClassList& IfcClasses() {
  if (!IfcClassRegistry) RegisterIfcClasses();
  return *IfcClassRegistry;
}

void RegisterIfcClasses() {
  // A repeated call starts from an empty list, so classes are not entered twice.
  IfcClassRegistry = std::make_unique<TIfcPersistentClassList>();
  TIfcPersistentClassList& List = *IfcClassRegistry;
  List.Add(&TIfcPersistent::StaticClassInfo());
  const TClassInfo& Persistent = TIfcPersistent::StaticClassInfo();
  for (const TClassInfo* Class : IfcCatalogueClasses()) {
    const std::string_view Name = Class->Name;
    // The match is on the exact name, not on ancestry: descendants of an excluded class are still
    // registered.
    if (std::find(UnregisteredIfcClasses.begin(), UnregisteredIfcClasses.end(), Name) !=
        UnregisteredIfcClasses.end())
      continue;
    if (Class->InheritsFrom(Persistent)) List.Add(Class);
  }
}

void FinalizeIfc() { IfcClassRegistry.reset(); }

// Judges the spelling alone; whether the item class exists shows only in IfcListItemClass.
bool IsIfcListClassName(std::string_view ClassName) {
  for (const auto& [Prefix, Suffix] : IfcListNameForms)
    if (MatchesIfcListForm(ClassName, Prefix, Suffix)) return true;
  return false;
}

TIfcPersistentClass IfcListItemClass(const TObject& List) {
  const std::string_view ClassName = List.ClassName();
  // No name can fit two of the forms, because their prefixes exclude each other. A failed lookup
  // can therefore throw at once instead of trying the next form.
  for (const auto& [Prefix, Suffix] : IfcListNameForms) {
    if (!MatchesIfcListForm(ClassName, Prefix, Suffix)) continue;
    std::string ItemType = "Ifc";
    // "TObjectList<TavrelIfc.TIfcWall>" has 31 characters; less the prefix of 26 and the suffix of
    // 1, the 4 of "Wall" remain, giving "IfcWall".
    ItemType += ClassName.substr(Prefix.size(), ClassName.size() - Prefix.size() - Suffix.size());
    if (TIfcPersistentClass Class = IfcClasses().FindIfcType(ItemType)) return Class;
    throw EInvalidIfc(
        Format("Cannot find IFC class for list children class: %s (from list class %s)", ItemType, ClassName));
  }
  throw EInvalidIfc(Format("Cannot determine list children class from list class: %s", ClassName));
}

// Uniqueness rests on randomness alone, as no ids in use are consulted here. The writer, when it
// replaces a repeated GlobalId, calls this again until the result is not taken.
std::string NewIfcGlobalId() {
  // A generator seeded once from the system's random device: a save gives thousands of objects
  // their GlobalIds, and the device costs a system call per number.
  static std::mt19937_64 Source = [] {
    std::random_device Device;
    // Eight device numbers are mixed over the generator's large state; a single 32-bit seed would
    // allow only 2^32 different id sequences.
    std::seed_seq Seed{Device(), Device(), Device(), Device(), Device(), Device(), Device(), Device()};
    return std::mt19937_64(Seed);
  }();
  std::array<uint8_t, 16> Bytes;
  // Two 64-bit draws fill the 16 bytes, lowest byte first; shifting keeps this independent of the
  // machine's byte order.
  for (size_t I = 0; I < Bytes.size(); I += 8) {
    const uint64_t R = Source();
    for (size_t J = 0; J < 8; ++J) Bytes[I + J] = static_cast<uint8_t>(R >> (8 * J));
  }
  // Version 4 (random) in the high nibble of byte 6, the variant 10xx in the top bits of byte 8.
  Bytes[6] = static_cast<uint8_t>((Bytes[6] & 0x0F) | 0x40);
  // For example 0xFF becomes 0xBF and 0x00 becomes 0x80, so the digit printed here is 8, 9, a or
  // b.
  Bytes[8] = static_cast<uint8_t>((Bytes[8] & 0x3F) | 0x80);
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Result;
  Result.reserve(36);
  for (size_t I = 0; I < Bytes.size(); ++I) {
    // Hyphens before these bytes group the digits 8-4-4-4-12: 32 digits and 4 hyphens make the 36
    // characters reserved.
    if (I == 4 || I == 6 || I == 8 || I == 10) Result += '-';
    Result += Digits[Bytes[I] >> 4];
    Result += Digits[Bytes[I] & 0x0F];
  }
  return Result;
}

}  // namespace tavrel

namespace tavrel {

// The first match wins. The writer casts values statically by this result, so each answer but
// vcOther must guarantee the class it stands for.
TIfcValueClass IfcValueClassOf(const TClassInfo& Class) {
  if (Class.InheritsFrom(TStringListHolder::StaticClassInfo())) return vcStringList;
  if (Class.InheritsFrom(TIntegerListHolder::StaticClassInfo())) return vcIntegerList;
  if (Class.InheritsFrom(TVector2ListHolder::StaticClassInfo())) return vcVector2List;
  if (Class.InheritsFrom(TVector3ListHolder::StaticClassInfo())) return vcVector3List;
  if (Class.InheritsFrom(TVector3IntegerListHolder::StaticClassInfo())) return vcVector3IntegerList;
  if (Class.InheritsFrom(TTavrelVector3Persistent::StaticClassInfo())) return vcVector3;
  if (Class.InheritsFrom(TTavrelVector4Persistent::StaticClassInfo())) return vcVector4;
  // Tested before the list names, so an IFC object class whose own name ends in "List" counts as
  // an object.
  if (Class.InheritsFrom(TIfcPersistent::StaticClassInfo())) return vcIfcObject;
  // The name alone is not enough: the writer casts such values to TObjectList.
  if (IsIfcListClassName(Class.Name) && Class.InheritsFrom(TObjectList::StaticClassInfo())) return vcIfcList;
  return vcOther;
}

}  // namespace tavrel

namespace tavrel {

const std::vector<TIfcObjectProperties::TItem>& TIfcObjectProperties::Of(const TClassInfo& Class) {
  const auto [It, Inserted] = FClasses.try_emplace(&Class);
  // A class without object-valued properties keeps its empty entry, so it is not scanned again.
  if (Inserted)
    for (const TPropInfo& Prop : Class.Properties())
      if (Prop.Kind() == tkClass && Prop.GetObject) {
        // The holders, vectors and lists are owned objects of their declared class, and a
        // reference holds objects of its declared class or descendants.
        const TIfcValueClass Declared = Prop.ClassType() ? IfcValueClassOf(*Prop.ClassType()) : vcOther;
        It->second.push_back({&Prop, Declared});
      }
  return It->second;
}

TIfcValueClass TIfcObjectProperties::LookUpValueClass(const TClassInfo& Class) {
  // vcOther is only a placeholder until the next line, so a cached vcOther is a real answer.
  const auto [It, Inserted] = FValueClasses.try_emplace(&Class, vcOther);
  if (Inserted) It->second = IfcValueClassOf(Class);
  return It->second;
}

}  // namespace tavrel
