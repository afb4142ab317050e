// The generated classes against ifc/IfcClasses.json, read at run time: every class's parent and
// the properties it declares itself.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "ifc/TavrelIfc.h"

namespace tavrel {
namespace {

// Compares the run-time class information of the generated IFC classes with the JSON catalogue,
// then makes an object of each class through its factory. The first test indexes both sides by
// name and walks the catalogue's classes and attributes. ExpectedKind turns a JSON attribute into
// an expected kind and class, and KindName puts the actual kind into the same words. Equal counts
// together with a lookup of each catalogue name make an extra class or property fail just as a
// missing one does.
const char* KindName(TTypeKind K) {
  switch (K) {
    case tkInteger: return "integer";
    case tkInt64: return "int64";
    case tkFloat: return "float";
    case tkString: return "string";
    case tkBool: return "boolean";
    case tkEnumeration: return "enumeration";
    case tkClass: return "object";
    default: return "other";
  }
}

// The property kind and declared class that an attribute of the catalogue has.
void ExpectedKind(const nlohmann::json& A, std::string& Kind, std::string& Class) {
  // These kinds are published as objects of a fixed class: "vector3" expects "object" with
  // TTavrelVector3PersistentSimple. A kind that neither this map nor a branch below handles passes
  // through unchanged and must equal a word of KindName.
  static const std::map<std::string, std::string> Holders{
      {"stringlist", "TStringListHolder"},   {"integerlist", "TIntegerListHolder"},
      {"vector2list", "TVector2ListHolder"}, {"vector3list", "TVector3ListHolder"},
      {"vector3integerlist", "TVector3IntegerListHolder"}, {"objectlist", "TObjectList"},
      {"vector3", "TTavrelVector3PersistentSimple"}};
  const std::string K = A["kind"];
  // An empty Class tells the caller that there is no class to compare.
  Class.clear();
  if (K == "dimension") {
    Kind = "integer";
  } else if (K == "reference") {
    Kind = "object";
    Class = A["class"];
  } else if (K == "list") {
    Kind = "object";
    // A null "list" means no list class of its own, so the generic name is built from the item
    // class: TIfcWall gives TObjectList<TavrelIfc.TIfcWall>.
    Class = A["list"].is_null() ? "TObjectList<TavrelIfc." + A["class"].get<std::string>() + ">"
                                : A["list"].get<std::string>();
  } else if (Holders.count(K)) {
    Kind = "object";
    Class = Holders.at(K);
  } else {
    Kind = K;
  }
}

TEST(IfcCatalogue, ClassesAndPropertiesMatchTheirData) {
  std::ifstream In(std::string(TAVREL_SOURCE_DIR) + "/ifc/IfcClasses.json");
  ASSERT_TRUE(In) << "ifc/IfcClasses.json not found";
  const nlohmann::json Data = nlohmann::json::parse(In);
  // The map points into Data, so Data must stay unchanged while the map is in use.
  std::map<std::string, const nlohmann::json*> Enums;
  for (const auto& E : Data["enumerations"]) Enums[E["name"]] = &E;

  std::map<std::string, const TClassInfo*> Infos;
  for (const TClassInfo* C : IfcCatalogueClasses()) Infos[C->Name] = C;
  ASSERT_EQ(Infos.size(), Data["classes"].size());

  int32_t Attributes = 0;
  for (const auto& C : Data["classes"]) {
    const std::string Name = C["name"];
    SCOPED_TRACE(Name);
    ASSERT_TRUE(Infos.count(Name));
    const TClassInfo& Info = *Infos[Name];
    ASSERT_NE(Info.Parent, nullptr);
    EXPECT_EQ(std::string(Info.Parent->Name), C["base"].get<std::string>());
    EXPECT_TRUE(Info.InheritsFrom(TIfcPersistent::StaticClassInfo()));
    ASSERT_NE(Info.Create, nullptr);

    // The properties that this class publishes itself.
    std::map<std::string, const TPropInfo*> Own;
    // Inherited properties are left out by comparing the address of the declaring class with this
    // one.
    for (const TPropInfo& P : Info.Properties())
      if (P.DeclaringClass() == &Info) Own[P.Name()] = &P;
    EXPECT_EQ(Own.size(), C["attributes"].size());
    for (const auto& A : C["attributes"]) {
      const std::string AName = A["name"];
      SCOPED_TRACE(AName);
      ASSERT_TRUE(Own.count(AName));
      const TPropInfo& P = *Own[AName];
      ++Attributes;
      std::string Kind, Class;
      ExpectedKind(A, Kind, Class);
      EXPECT_EQ(KindName(P.Kind()), Kind);
      if (!Class.empty()) {
        ASSERT_NE(P.ClassType(), nullptr);
        EXPECT_EQ(std::string(P.ClassType()->Name), Class);
      }
      EXPECT_EQ(P.Storage() != psNever, A["stored"].get<bool>());
      EXPECT_EQ(P.CanWrite(), A["writable"].get<bool>());
      EXPECT_TRUE(P.CanRead());
      if (A["kind"] == "enumeration") {
        ASSERT_NE(P.EnumType(), nullptr);
        const auto& Values = (*Enums.at(A["class"]))["values"];
        EXPECT_EQ(P.EnumType()->TypeName(), A["class"].get<std::string>());
        ASSERT_EQ(P.EnumType()->Count(), static_cast<int32_t>(Values.size()));
        for (int32_t I = 0; I < P.EnumType()->Count(); ++I)
          EXPECT_EQ(P.EnumType()->Names(I), Values[static_cast<size_t>(I)].get<std::string>());
      }
      // There are three cases: without the key nothing is checked, null demands that no default is
      // declared, and a value must match the declared one.
      if (A.contains("default")) {
        const auto& D = A["default"];
        if (D.is_null()) {
          EXPECT_FALSE(P.HasDefault());
        } else {
          ASSERT_TRUE(P.HasDefault());
          // Float is asked before is_number, which is true for floats too and would compare the
          // integer default instead. An enumeration's default is a name in the JSON, so the
          // ordinal is turned into its name first.
          if (D.is_boolean())
            EXPECT_EQ(P.Default(), D.get<bool>() ? 1 : 0);
          else if (A["kind"] == "float")
            EXPECT_EQ(P.DefaultFloat(), D.get<float>());
          else if (A["kind"] == "enumeration")
            EXPECT_EQ(P.EnumType()->Names(P.Default()), D.get<std::string>());
          else if (D.is_number())
            EXPECT_EQ(P.Default(), D.get<int32_t>());
          else
            EXPECT_EQ(P.Default(), 0);  // strings: at the default when empty
        }
      }
    }
  }
  // The checks above would still agree if the catalogue and the classes lost the same entry; the
  // fixed totals notice that.
  EXPECT_EQ(Attributes, 523);
  EXPECT_EQ(Data["enumerations"].size(), 43u);
  EXPECT_EQ(Data["lists"].size(), 47u);
}

// Every class is made through its factory, with a new object's values, and goes with its owner.
TEST(IfcCatalogue, EveryClassIsCreatedThroughItsFactory) {
  auto File = std::make_unique<TIfcFile>(nullptr);
  for (const TClassInfo* C : IfcCatalogueClasses()) {
    TComponent* Object = C->Create(File.get());
    ASSERT_EQ(&Object->ClassInfo(), C);
    EXPECT_EQ(Object->Owner(), File.get());
  }
  // One component per class: an object that added further components to the file would raise the
  // count.
  EXPECT_EQ(File->ComponentCount(), 901);
}

}  // namespace
}  // namespace tavrel
