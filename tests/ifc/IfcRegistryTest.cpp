// The class registry, the IFC list class names and their item classes, and new GlobalIds.
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "ifc/IfcTestUtils.h"
#include "ifc/TavrelIfc.h"

namespace tavrel {
namespace {

// Checks the shared list that IfcClasses() builds on demand and FinalizeIfc() frees, then what
// depends on its name index. FindIfcType maps a type name such as "IfcWall" to its class info, and
// IfcListItemClass cuts the item type out of a list's class name and looks it up the same way. So
// a class left out of the registry also makes its list unresolvable. The class infos are compared
// by address, since each class has one static instance that outlives the registry. The last test
// stands apart and checks generated GlobalIds.
TEST(IfcRegistry, HoldsTheRegisteredClassesOnce) {
  const TIfcPersistentClassList& Classes = IfcClasses();
  EXPECT_EQ(&IfcClasses(), &Classes);
  ASSERT_EQ(Classes.Count(), 871);
  const std::set<std::string> Unregistered{
      "TIfcBoundedCurve", "TIfcBuiltElementType", "TIfcCartesianPointList_Spec",
      "TIfcCartesianTransformationOperator", "TIfcConic", "TIfcConnectionGeometry",
      "TIfcDistributionControlElementType", "TIfcDistributionFlowElementType", "TIfcElementType",
      "TIfcEnergyConversionDeviceType", "TIfcExtendedProperties", "TIfcFile", "TIfcGeometricSet",
      "TIfcMaterialDefinition", "TIfcMaterialProperties", "TIfcMaterialSelect", "TIfcMeasureValue", "TIfcNamedUnit",
      "TIfcParameterizedProfileDef", "TIfcPresentationItem", "TIfcPropertyAbstraction",
      "TIfcPropertyDependencyRelationship", "TIfcPropertyTemplateDefinition", "TIfcRelConnects", "TIfcRelDefines",
      "TIfcRelationship", "TIfcResourceLevelRelationship", "TIfcSimpleProperty", "TIfcTessellatedFaceSet",
      "TIfcTessellatedItem", "TIfcTextureCoordinate", "TIfcValue"};
  ASSERT_EQ(Unregistered.size(), 32u);
  std::unordered_set<std::string> LowerTypes;
  for (int32_t I = 0; I < Classes.Count(); ++I) {
    const TClassInfo& Class = *Classes.Items(I);
    EXPECT_EQ(Unregistered.count(Class.Name), 0u) << Class.Name;
    EXPECT_TRUE(Class.InheritsFrom(TIfcPersistent::StaticClassInfo())) << Class.Name;
    // Type names must differ even when case is ignored, although the lookup itself is
    // case-sensitive.
    EXPECT_TRUE(LowerTypes.insert(LowerCase(TIfcPersistent::IfcType(Class))).second) << Class.Name;
    // The index answers what a scan would.
    EXPECT_EQ(Classes.FindIfcType(TIfcPersistent::IfcType(Class)), &Class);
  }
  // Every other catalogue class is registered.
  size_t Registered = 0;
  // The catalogue has to yield 870 names outside the exclusion set, one fewer than the registry's
  // 871.
  for (const TClassInfo* Class : IfcCatalogueClasses()) Registered += Unregistered.count(Class->Name) == 0;
  EXPECT_EQ(Registered + 1, 871u);
}

// The type name is not always the class name without its T: "IfcReal" finds TIfcReal_Boxed, while
// the _Temp suffix stays part of the name. Unregistered classes and the empty name give null, not
// an exception.
TEST(IfcRegistry, FindsTypeNamesExactly) {
  const struct {
    const char* Type;
    const TClassInfo* Expected;
  } Cases[] = {
      {"IfcWall", &TIfcWall::StaticClassInfo()},
      {"IFCWALL", nullptr},
      {"ifcWall", nullptr},
      {"IfcReal", &TIfcReal_Boxed::StaticClassInfo()},
      {"IfcCartesianPointList", nullptr},
      {"IfcSIUnit", &TIfcSIUnit::StaticClassInfo()},
      {"IfcSIUnit_Temp", &TIfcSIUnit_Temp::StaticClassInfo()},
      {"IfcOrientedEdge_Temp", &TIfcOrientedEdge_Temp::StaticClassInfo()},
      {"IfcFile", nullptr},
      {"IfcRelationship", nullptr},
      {"IfcNamedUnit", nullptr},
      {"IfcRelAggregates", &TIfcRelAggregates::StaticClassInfo()},
      {"IfcPersistent", &TIfcPersistent::StaticClassInfo()},
      {"", nullptr},
  };
  for (const auto& C : Cases) EXPECT_EQ(IfcClasses().FindIfcType(C.Type), C.Expected) << C.Type;
}

TEST(IfcRegistry, FinalizeFreesAndTheNextCallBuildsAgain) {
  IfcClasses();
  // A reference taken from IfcClasses() before this call must not be used after it.
  FinalizeIfc();
  FinalizeIfc();  // nothing to free
  EXPECT_EQ(IfcClasses().Count(), 871);
  EXPECT_EQ(IfcClasses().FindIfcType("IfcProject"), &TIfcProject::StaticClassInfo());
}

// A list object of any class name, for the names no class of the library has.
class TNamedTestList : public TObjectList {
 public:
  // The info names TObjectList as parent and lives inside the object, so the reference from
  // ClassInfo() is valid only as long as the list.
  explicit TNamedTestList(const char* Name) : FInfo{Name, &TObjectList::StaticClassInfo(), nullptr, nullptr, false} {}
  const TClassInfo& ClassInfo() const override { return FInfo; }

 private:
  TClassInfo FInfo;
};

// This is a test of the name's form only: "TIfcList" passes although no item class belongs to it.
// The prefix is case-sensitive, "List" must end the name, and the generic form needs its closing
// bracket.
TEST(IfcRegistry, RecognisesListClassNames) {
  const struct {
    const char* Name;
    bool Expected;
  } Cases[] = {
      {"TIfcProductList", true},
      {"TObjectList<TavrelIfc.TIfcActorRole>", true},
      {"TObjectList<TIfcActorRole>", true},
      {"TIfcList", true},
      {"TObjectList", false},
      {"TIfcMaterialList_Spec", false},
      {"tIfcProductList", false},
      {"TObjectList<TavrelIfc.TIfcActorRole", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(IsIfcListClassName(C.Name), C.Expected) << C.Name;
  // The typed lists report the form with the module name.
  EXPECT_STREQ(TObjectListOf<TIfcActorRole>().ClassName(), "TObjectList<TavrelIfc.TIfcActorRole>");
}

TEST(IfcRegistry, ListItemClassComesFromTheRegistry) {
  EXPECT_EQ(IfcListItemClass(TIfcProductList()), &TIfcProduct::StaticClassInfo());
  EXPECT_EQ(IfcListItemClass(TObjectListOf<TIfcActorRole>()), &TIfcActorRole::StaticClassInfo());
  EXPECT_EQ(IfcListItemClass(TNamedTestList("TObjectList<TIfcActorRole>")), &TIfcActorRole::StaticClassInfo());
  EXPECT_EQ(IfcListItemClass(TIfcPersistentList()), &TIfcPersistent::StaticClassInfo());
  const struct {
    // The temporaries bound to this reference live as long as the array, because it is
    // brace-initialised as an aggregate.
    const TObjectList& List;
    const char* Message;
  } Failures[] = {
      {TObjectList(), "Cannot determine list children class from list class: TObjectList"},
      {TNamedTestList("TIfcList"), "Cannot find IFC class for list children class: Ifc (from list class TIfcList)"},
      {TIfcMaterialPropertiesList(),
       "Cannot find IFC class for list children class: IfcMaterialProperties (from list class "
       "TIfcMaterialPropertiesList)"},
      {TIfcTextureCoordinateList(),
       "Cannot find IFC class for list children class: IfcTextureCoordinate (from list class "
       "TIfcTextureCoordinateList)"},
  };
  // The first row fails on the form of the name. The others have a valid form but an unregistered
  // item type; "TIfcList" without its T and "List" leaves just "Ifc".
  for (const auto& F : Failures) {
    try {
      IfcListItemClass(F.List);
      ADD_FAILURE() << F.Message;
    } catch (const EInvalidIfc& E) {
      EXPECT_STREQ(E.what(), F.Message);
    }
  }
}

TEST(IfcRegistry, GlobalIdsAreDistinctVersion4Guids) {
  constexpr int Count = 100000;
  std::unordered_set<std::string> Seen;
  Seen.reserve(Count);
  for (int I = 0; I < Count; ++I) {
    const std::string Id = NewIfcGlobalId();
    // ASSERT stops at the first bad id, which avoids up to 100000 repeated failures.
    ASSERT_EQ(Id.size(), 36u) << Id;
    for (size_t P = 0; P < Id.size(); ++P) {
      // Positions 9, 14, 19 and 24 counting from 1.
      if (P == 8 || P == 13 || P == 18 || P == 23)
        ASSERT_EQ(Id[P], '-') << Id;
      else
        ASSERT_TRUE((Id[P] >= '0' && Id[P] <= '9') || (Id[P] >= 'a' && Id[P] <= 'f')) << Id;
    }
    // Index 14 follows the second hyphen and holds the version digit.
    ASSERT_EQ(Id[14], '4') << Id;
    // The variant bits are binary 10 at the top of this digit, which leaves 8, 9, a or b.
    ASSERT_NE(std::string_view("89ab").find(Id[19]), std::string_view::npos) << Id;
    ASSERT_TRUE(Seen.insert(Id).second) << Id;
  }
}

}  // namespace
}  // namespace tavrel
