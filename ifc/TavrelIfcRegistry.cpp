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

std::unique_ptr<TIfcPersistentClassList> IfcClassRegistry;

// The list class name forms, as (prefix, suffix), in the order they are tried.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> IfcListNameForms{{
    {"TIfc", "List"},
    {"TObjectList<TIfc", ">"},
    {"TObjectList<TavrelIfc.TIfc", ">"},
}};

bool MatchesIfcListForm(std::string_view Name, std::string_view Prefix, std::string_view Suffix) {
  return Name.size() >= Prefix.size() + Suffix.size() && Name.starts_with(Prefix) && Name.ends_with(Suffix);
}

}  // namespace

const TIfcPersistentClassList& IfcClasses() {
  if (!IfcClassRegistry) RegisterIfcClasses();
  return *IfcClassRegistry;
}

void RegisterIfcClasses() {
  IfcClassRegistry = std::make_unique<TIfcPersistentClassList>();
  TIfcPersistentClassList& List = *IfcClassRegistry;
  List.Add(&TIfcPersistent::StaticClassInfo());
  const TClassInfo& Persistent = TIfcPersistent::StaticClassInfo();
  for (const TClassInfo* Class : IfcCatalogueClasses()) {
    const std::string_view Name = Class->Name;
    if (std::find(UnregisteredIfcClasses.begin(), UnregisteredIfcClasses.end(), Name) !=
        UnregisteredIfcClasses.end())
      continue;
    if (Class->InheritsFrom(Persistent)) List.Add(Class);
  }
}

void FinalizeIfc() { IfcClassRegistry.reset(); }

bool IsIfcListClassName(std::string_view ClassName) {
  for (const auto& [Prefix, Suffix] : IfcListNameForms)
    if (MatchesIfcListForm(ClassName, Prefix, Suffix)) return true;
  return false;
}

TIfcPersistentClass IfcListItemClass(const TObject& List) {
  const std::string_view ClassName = List.ClassName();
  for (const auto& [Prefix, Suffix] : IfcListNameForms) {
    if (!MatchesIfcListForm(ClassName, Prefix, Suffix)) continue;
    std::string ItemType = "Ifc";
    ItemType += ClassName.substr(Prefix.size(), ClassName.size() - Prefix.size() - Suffix.size());
    if (TIfcPersistentClass Class = IfcClasses().FindIfcType(ItemType)) return Class;
    throw EInvalidIfc(
        Format("Cannot find IFC class for list children class: %s (from list class %s)", ItemType, ClassName));
  }
  throw EInvalidIfc(Format("Cannot determine list children class from list class: %s", ClassName));
}

std::string NewIfcGlobalId() {
  static std::random_device Source;
  std::array<uint8_t, 16> Bytes;
  for (size_t I = 0; I < Bytes.size(); I += 4) {
    const uint32_t R = Source();
    for (size_t J = 0; J < 4; ++J) Bytes[I + J] = static_cast<uint8_t>(R >> (8 * J));
  }
  // Version 4 (random) in the high nibble of byte 6, the variant 10xx in the top bits of byte 8.
  Bytes[6] = static_cast<uint8_t>((Bytes[6] & 0x0F) | 0x40);
  Bytes[8] = static_cast<uint8_t>((Bytes[8] & 0x3F) | 0x80);
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Result;
  Result.reserve(36);
  for (size_t I = 0; I < Bytes.size(); ++I) {
    if (I == 4 || I == 6 || I == 8 || I == 10) Result += '-';
    Result += Digits[Bytes[I] >> 4];
    Result += Digits[Bytes[I] & 0x0F];
  }
  return Result;
}

}  // namespace tavrel
