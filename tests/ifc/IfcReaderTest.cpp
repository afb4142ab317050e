// Reading IFC models from IFC-JSON: the document forms, members, the shapes of attribute values,
// references by GlobalId, and bad input.
#include <gtest/gtest.h>

#include <random>

#include "base/TavrelFormat.h"
#include "ifc/IfcTestUtils.h"

namespace tavrel {
namespace {

// A file-form document whose "data" holds the project and then the given items.
std::string IfcDataText(const std::string& Items) {
  // The comma is written only when items follow, since a trailing comma is not valid JSON. The
  // project comes first, so the items under test can be read after it without supplying one of
  // their own.
  return R"({"type": "IFC.JSON", "data": [{"type": "IfcProject", "globalId": "proj"})" +
         (Items.empty() ? std::string() : ", " + Items) + "]}";
}

// The objects of exactly class T that the file owns, placeholders left out, in reading order.
template <class T>
std::vector<T*> ComponentsOf(const TIfcFile& File) {
  // Comparing the class info keeps subclasses out, which dynamic_cast alone would let in.
  // Placeholders are recognised by a reference that is still set.
  std::vector<T*> Result;
  for (int I = 0; I < File.ComponentCount(); ++I)
    if (auto* C = dynamic_cast<T*>(File.Components(I));
        C && C->UnresolvedRef().empty() && &C->ClassInfo() == &T::StaticClassInfo())
      Result.push_back(C);
  return Result;
}

// Gives the first match, or null when there is none. T has to be the exact class of the object, as
// a base class finds nothing. Many tests dereference the result at once, so the id they ask for
// must occur in their document.
template <class T>
T* ByGlobalId(const TIfcFile& File, const std::string& GlobalId) {
  for (T* W : ComponentsOf<T>(File))
    if (W->GlobalId() == GlobalId) return W;
  return nullptr;
}

// A document must be a JSON object, otherwise reading throws. An object with an odd or absent
// "type" is only warned about and then read as a file.
TEST(IfcReader, TopLevelForms) {
  for (const char* Text : {"[]", "\"IFC.JSON\"", "5"})
    EXPECT_EQ(IfcErrorOf([&] { ReadIfcText(Text); }), "Top-level JSON object expected") << Text;

  // A null Type leaves the member out of the document altogether. The warning then quotes an empty
  // string.
  struct TCase {
    const char* Type;
    bool Warns;
  };
  // "ifcjson" warns and "ifcJSON" does not: the value of "type" is compared with its letter case,
  // unlike the names of members.
  for (const TCase& C : {TCase{nullptr, true}, TCase{"ifc", true}, TCase{"ifcjson", true}, TCase{"ifcJSON", false},
                         TCase{"IFC.JSON", false}}) {
    // Made anew for each case, so that the items compared below come from one document.
    TIfcWarnings Warnings;
    const std::string TypeMember = C.Type ? Format("\"type\": \"%s\", ", C.Type) : std::string();
    const auto File = ReadIfcText("{" + TypeMember + R"("schemaIdentifier": "IFC2X3", "Version": "9"})");
    // A file without "data" is no error. It has no project, yet its header values are read.
    EXPECT_EQ(File->Project(), nullptr);
    EXPECT_EQ(File->SchemaIdentifier(), "IFC2X3");
    // Given as "Version" with a capital letter, and still taken as the header value.
    EXPECT_EQ(File->Version(), "9");
    // Not in the document, so this value is the default.
    EXPECT_EQ(File->EncodingType(), "IFC.JSON");
    EXPECT_EQ(File->Data(), nullptr);
    const std::vector<std::string> Expected =
        C.Warns ? std::vector<std::string>{Format("IFC|Top-level JSON object should have \"type\" = \"IfcProject\", "
                                                  "\"IFC.JSON\", \"ifcJSON\", but is \"%s\"",
                                                  C.Type ? C.Type : "")}
                : std::vector<std::string>{};
    EXPECT_EQ(Warnings.Items, Expected) << (C.Type ? C.Type : "(none)");
  }
}

TEST(IfcReader, ProjectFormResolvesItsReferences) {
  // In this form the top-level object is the project itself, and no "data" array is needed.
  const auto Named = ReadIfcText(R"({"type": "IfcProject", "name": "Barn"})");
  ASSERT_NE(Named->Project(), nullptr);
  EXPECT_EQ(Named->Project()->IfcName(), "Barn");
  // The version a file has when the document gives none.
  EXPECT_EQ(Named->Version(), "0.0.1");
  EXPECT_EQ(ReadIfcText(R"({"type": "IfcProject"})")->Project()->IfcName(), "My Project");

  // The relationship refers to the project that contains it, and the site's placement to one
  // that comes later and to one that does not exist.
  TIfcWarnings Warnings;
  // Covers three references: "P" to an object that is still being read, "L" to one that follows in
  // the next site, and "missing" to nothing. The last is a bare string, so its class is taken from
  // the attribute.
  const auto File = ReadIfcText(R"({"type": "IfcProject", "globalId": "P", "isDecomposedBy": [{
      "type": "IfcRelAggregates", "relatingObject": {"type": "IfcProject", "ref": "P"},
      "relatedObjects": [{"type": "IfcSite", "globalId": "S",
        "objectPlacement": {"type": "IfcLocalPlacement", "ref": "L"}},
        {"type": "IfcSite", "objectPlacement": {"type": "IfcLocalPlacement", "globalId": "L"}},
        {"type": "IfcSite", "objectPlacement": "missing"}]}]})");
  TIfcProject* Project = File->Project();
  ASSERT_EQ(Project->IsDecomposedBy()->Count(), 1);
  TIfcRelAggregates* Rel = Project->IsDecomposedBy()->Items(0);
  EXPECT_EQ(Rel->RelatingObject(), Project);
  ASSERT_EQ(Rel->RelatedObjects()->Count(), 3);
  auto* Site = static_cast<TIfcSite*>(Rel->RelatedObjects()->Items(0));
  auto* Second = static_cast<TIfcSite*>(Rel->RelatedObjects()->Items(1));
  auto* Third = static_cast<TIfcSite*>(Rel->RelatedObjects()->Items(2));
  // The same object, not an equal copy: the placeholder of the first site was replaced once "L"
  // had been read.
  EXPECT_EQ(Site->ObjectPlacement(), Second->ObjectPlacement());
  EXPECT_EQ(Site->ObjectPlacement()->GlobalId(), "L");
  // An unresolved reference leaves an object in the attribute, not null, but its reference text is
  // cleared. Code that walks the model meets an ordinary empty placement.
  ASSERT_NE(Third->ObjectPlacement(), nullptr);
  EXPECT_EQ(Third->ObjectPlacement()->UnresolvedRef(), "");
  EXPECT_EQ(Warnings.Items, std::vector<std::string>{"IFC|IFC reference \"missing\" (class \"TIfcObjectPlacement\") "
                                                     "not found, leaving unresolved"});
}

TEST(IfcReader, DataArrayErrors) {
  // The empty first array already fails for want of a project, before the repeated member is
  // complained about. The next case has a project in the first array and so gets as far as the
  // duplicate.
  EXPECT_EQ(IfcErrorOf([] { ReadIfcText(R"({"type": "IFC.JSON", "data": [], "data": []})"); }),
            "IFC file does not contain any TIfcProject");
  EXPECT_EQ(IfcErrorOf([] {
              ReadIfcText(R"({"type": "IFC.JSON", "data": [{"type": "IfcProject"}], "data": []})");
            }),
            "Duplicate \"data\" field in IFC file");
  // IfcDataText puts one project in front, so this item makes the second.
  EXPECT_EQ(IfcErrorOf([] { ReadIfcText(IfcDataText(R"({"type": "IfcProject"})")); }),
            "IFC file contains more than one TIfcProject");
  // "Data" is no header member; "data" that is no array neither.
  const auto File = ReadIfcText(
      R"({"type": "IFC.JSON", "data": [{"type": "IfcProject"}], "Data": [{"type": "IfcProject"}]})");
  // The header member is "data" in exactly this case. The capitalised array is not read at all,
  // otherwise a second project would be counted.
  EXPECT_EQ(ComponentsOf<TIfcProject>(*File).size(), 1u);
  // A number under "data" is passed over without an error, and the file has no project as if the
  // member were absent.
  EXPECT_EQ(ReadIfcText(R"({"type": "IFC.JSON", "data": 7})")->Project(), nullptr);
}

// Names of members and enumeration identifiers are matched in any letter case. Members no
// attribute takes, like "unknown", go by without a warning.
TEST(IfcReader, MembersMatchWithoutCase) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcDataText(
      R"({"type": "IfcWall", "GLOBALID": "w1", "NaMe": "Wall A", "Type": "IfcDoor", "ref": 5, "unknown": [1],
          "predefinedType": "elementedwall"},
         {"type": "IfcWall", "GlobalId": "w2", "predefinedType": "ELEMENTEDWALL", "tag": "T2"},
         {"type": "IfcWall", "globalId": "w3", "predefinedType": "CURVEDWALL"},
         {"type": "IfcSIUnit", "name": "parsec", "unitType": "lengthunit"})"));
  TIfcWall* W1 = ByGlobalId<TIfcWall>(*File, "w1");
  // Found as a wall, so the later "Type" with a capital letter did not change its class, and the
  // numeric "ref" did not turn it into a reference.
  ASSERT_NE(W1, nullptr);
  EXPECT_EQ(W1->IfcName(), "Wall A");
  EXPECT_EQ(W1->PredefinedType(), TIfcWallTypeEnum::ElementedWall);
  TIfcWall* W2 = ByGlobalId<TIfcWall>(*File, "w2");
  ASSERT_NE(W2, nullptr);
  EXPECT_EQ(W2->PredefinedType(), TIfcWallTypeEnum::ElementedWall);
  // A wall has a tag attribute of its own, which receives the text. On classes without one, "tag"
  // means the component's integer Tag.
  EXPECT_EQ(W2->IfcTag(), "T2");
  // An identifier the enumeration lacks: its "not defined" value, else its first.
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "w3")->PredefinedType(), TIfcWallTypeEnum::NotDefined);
  // The unit has no id in the document, so it is looked up by class.
  const std::vector<TIfcSIUnit*> Units = ComponentsOf<TIfcSIUnit>(*File);
  ASSERT_EQ(Units.size(), 1u);
  // This enumeration has no "not defined" value to fall back on, so the first one is used.
  EXPECT_EQ(Units[0]->IfcName(), TIfcSIUnitName::Ampere);
  EXPECT_EQ(Units[0]->UnitType(), TIfcUnitEnum::LengthUnit);
  // The complete list is compared: it also proves that the odd members above caused no warnings.
  EXPECT_EQ(Warnings.Items,
            (std::vector<std::string>{
                "IFC|IFC field \"IfcWall.predefinedType\" has the value \"CURVEDWALL\" that the enumeration "
                "TIfcWallTypeEnum does not have, using NotDefined",
                "IFC|IFC field \"IfcSIUnit.name\" has the value \"parsec\" that the enumeration TIfcSIUnitName does "
                "not have, using Ampere"}));
}

// IfcLocalPlacement has no name attribute of its own, so "name" goes to the component name. There
// the rules of components hold: an identifier, and unique within the owner.
TEST(IfcReader, ComponentNamesThatTheBaseRefusesAreSkipped) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcDataText(
      R"({"type": "IfcLocalPlacement", "globalId": "a", "name": "Origin", "tag": 7},
         {"type": "IfcLocalPlacement", "globalId": "b", "name": "Origin"},
         {"type": "IfcLocalPlacement", "globalId": "c", "name": "not a name", "tag": 8})"));
  const std::vector<TIfcLocalPlacement*> P = ComponentsOf<TIfcLocalPlacement>(*File);
  ASSERT_EQ(P.size(), 3u);
  EXPECT_EQ(P[0]->Name(), "Origin");
  EXPECT_EQ(P[0]->Tag(), 7);
  // The name is taken by the first placement already. The second one stays in the model, only
  // without a name.
  EXPECT_EQ(P[1]->Name(), "");
  EXPECT_EQ(P[2]->Name(), "");
  // The tag follows the refused name in the document, so this shows that reading of the same
  // object goes on.
  EXPECT_EQ(P[2]->Tag(), 8);
  ASSERT_EQ(Warnings.Items.size(), 2u);
  EXPECT_EQ(Warnings.Items[0],
            "IFC|IFC field \"IfcLocalPlacement.name\" cannot be the component name: Duplicate name: A component "
            "named \"Origin\" already exists, ignoring");
  EXPECT_EQ(Warnings.Items[1],
            "IFC|IFC field \"IfcLocalPlacement.name\" cannot be the component name: \"not a name\" is not a valid "
            "component name, ignoring");
}

// Values that cannot be converted stop the reading with an error, in contrast to shapes that are
// merely skipped. The message must name the field where the conversion failed, not the fields
// around it.
TEST(IfcReader, ConversionErrorsNameTheInnermostField) {
  struct TCase {
    const char* Items;
    const char* Ending;
  };
  // Four kinds of mismatch: null for a text, an array for an integer, a word for a boolean, an
  // object for an enumeration. In the second case the bad tag lies three objects below the wall,
  // yet the message ends with the point's field.
  const TCase Cases[] = {
      {R"({"type": "IfcWall", "name": null})", " (field \"IfcWall.name\")"},
      {R"({"type": "IfcWall", "objectPlacement": {"type": "IfcLocalPlacement", "relativePlacement":
           {"type": "IfcAxis2Placement3D", "location": {"type": "IfcCartesianPoint", "tag": [1]}}}})",
       " (field \"IfcCartesianPoint.tag\")"},
      {R"({"type": "IfcPolygonalFaceSet", "closed": "perhaps"})", " (field \"IfcPolygonalFaceSet.closed\")"},
      {R"({"type": "IfcWall", "predefinedType": {}})", " (field \"IfcWall.predefinedType\")"},
  };
  for (const TCase& C : Cases) {
    const std::string Message = IfcErrorOf([&] { ReadIfcText(IfcDataText(C.Items)); });
    EXPECT_TRUE(Message.ends_with(C.Ending)) << Message;
    // The first and the last occurrence are the same, so the suffix was added once. Adding it
    // again at each enclosing object would give the second case several.
    EXPECT_EQ(Message.find("(field"), Message.rfind("(field")) << Message;
  }
}

// An attribute for one object accepts an object, a string with an id, or an array of at most one
// of these. Other shapes and wrong classes leave it null with a warning, and the rest is read.
TEST(IfcReader, SingleObjectAttributeShapes) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcDataText(
      R"({"type": "IfcWall", "globalId": "empty", "objectPlacement": {"type": "IfcLocalPlacement"},
          "objectPlacement": []},
         {"type": "IfcWall", "globalId": "one", "objectPlacement": [{"type": "IfcLocalPlacement", "globalId": "L1"}]},
         {"type": "IfcWall", "globalId": "two", "objectPlacement": [{"type": "IfcLocalPlacement"}, "L1"]},
         {"type": "IfcWall", "globalId": "five", "objectPlacement": 5},
         {"type": "IfcWall", "globalId": "guess", "objectPlacement": {"ref": "L1"}},
         {"type": "IfcWall", "globalId": "wrong", "objectPlacement": {"type": "IfcWall", "ref": "one"}},
         {"type": "IfcWall", "globalId": "wrongid", "objectPlacement": "one"})"));
  // The attribute is given twice: the first value sets a placement and the empty array then clears
  // it. Neither step warns.
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "empty")->ObjectPlacement(), nullptr);
  // An array with a single object counts as that object.
  TIfcObjectPlacement* L1 = ByGlobalId<TIfcWall>(*File, "one")->ObjectPlacement();
  ASSERT_NE(L1, nullptr);
  EXPECT_EQ(L1->GlobalId(), "L1");
  // With two items there is no rule which to take, so neither is used, although the second is a
  // valid id.
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "two")->ObjectPlacement(), nullptr);
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "five")->ObjectPlacement(), nullptr);
  // Without a "type" the class comes from the attribute, so a bare "ref" is enough.
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "guess")->ObjectPlacement(), L1);
  // Rejected for its stated type. In the next line the string states none, so the mismatch shows
  // only once "one" turns out to be a wall, hence the different wording of the two warnings.
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "wrong")->ObjectPlacement(), nullptr);
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "wrongid")->ObjectPlacement(), nullptr);
  EXPECT_EQ(Warnings.Items,
            (std::vector<std::string>{
                "IFC|IFC field \"IfcWall.objectPlacement\" is a JSON array with more than 1 item, ignoring",
                "IFC|IFC type \"IfcWall.objectPlacement\" expected to be a JSON object or array (because the property "
                "holds an object of class TIfcObjectPlacement), ignoring",
                "IFC|IFC field \"IfcWall.objectPlacement\" holds an object of class TIfcWall, but expects class "
                "TIfcObjectPlacement, ignoring",
                "IFC|IFC reference \"one\" to class TIfcObjectPlacement is not of the expected class, ignoring"}));
}

// A list attribute accepts a single object in place of an array. Unusable items are dropped one by
// one, without giving up the list.
TEST(IfcReader, ListAttributeShapes) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcDataText(
      R"({"type": "IfcLocalPlacement", "globalId": "single", "placesObject": {"type": "IfcWall", "globalId": "w"}},
         {"type": "IfcLocalPlacement", "globalId": "mixed", "placesObject": [{"type": "IfcWall", "ref": "w"}, 3,
           {"type": "IfcLocalPlacement"}, {"type": "IfcRelationship"}, "w", {"globalId": "x"}]},
         {"type": "IfcLocalPlacement", "globalId": "wrongsingle", "placesObject": {"type": "IfcDirection"}})"));
  const auto Placement = [&](const char* Id) { return ByGlobalId<TIfcLocalPlacement>(*File, Id); };
  ASSERT_EQ(Placement("single")->PlacesObject()->Count(), 1);
  TIfcProduct* Wall = Placement("single")->PlacesObject()->Items(0);
  EXPECT_EQ(Wall->GlobalId(), "w");
  const TIfcProductList& Mixed = *Placement("mixed")->PlacesObject();
  // Of six items the first and the fifth remain: a reference object and a bare id, both for "w".
  // The others are a number, a placement, a class that is not registered, and an object with no
  // type to guess.
  ASSERT_EQ(Mixed.Count(), 2);
  EXPECT_EQ(Mixed.Items(0), Wall);
  // The same wall is in the list twice. Reading does not remove duplicates.
  EXPECT_EQ(Mixed.Items(1), Wall);
  EXPECT_EQ(Placement("wrongsingle")->PlacesObject()->Count(), 0);
  // Item numbers in the messages count from 0 over the JSON array, dropped items included.
  // Mismatches of class are logged with nothing before the bar, the others with "IFC".
  EXPECT_EQ(
      Warnings.Items,
      (std::vector<std::string>{
          "IFC|IFC array item 1 (inside IFC field \"IfcLocalPlacement.placesObject\") not a JSON object or string, "
          "ignoring",
          "|IFC array item of class TIfcLocalPlacement (index 2, inside IFC field \"IfcLocalPlacement.placesObject\") "
          "is not of the expected class (TIfcProduct), ignoring",
          "IFC|IFC type \"IfcRelationship\" (inside IFC field \"IfcLocalPlacement.placesObject\") not implemented as a "
          "registered IFC class, ignoring",
          "IFC|IFC class (inside IFC field \"IfcLocalPlacement.placesObject\") does not have \"type\" specified and "
          "none could be guessed, ignoring",
          "|IFC array item of class TIfcDirection (inside IFC field \"IfcLocalPlacement.placesObject\") is not of the "
          "expected class (TIfcProduct), ignoring"}));

  // Arrays that reach the list rule for a single object or for the untyped list; any item of a
  // list whose item class is not registered.
  EXPECT_EQ(IfcErrorOf([] { ReadIfcText(IfcDataText(R"({"type": "IfcWall", "objectPlacement": [[1]]})")); }),
            "TIfcWall.ObjectPlacement is supposed to be a list, but it is nil");
  // The first value puts a placement into the attribute, so the nested array finds an object that
  // is there but is no list. In the case before, the attribute was still empty and the message
  // says nil.
  EXPECT_EQ(IfcErrorOf([] {
              ReadIfcText(IfcDataText(
                  R"({"type": "IfcWall", "objectPlacement": {"type": "IfcLocalPlacement"}, "objectPlacement": [[]]})"));
            }),
            "TIfcWall.ObjectPlacement is supposed to be a list, but the class name does not end with \"List\": "
            "TIfcLocalPlacement");
  EXPECT_EQ(IfcErrorOf([] {
              ReadIfcText(IfcDataText(R"({"type": "IfcPresentationLayerAssignment", "assignedItems": [["a"]]})"));
            }),
            "TIfcPresentationLayerAssignment.AssignedItems is supposed to be a list, but the class name does not end "
            "with \"List\": TObjectList");
  // The item class is derived from the name of the list class, without its T and its List. As no
  // such class is registered, even a plain id or an object of a known class ends in the error.
  for (const char* Item : {R"("gid")", R"({"type": "IfcWall"})"})
    EXPECT_EQ(IfcErrorOf([&] {
                ReadIfcText(IfcDataText(Format(R"({"type": "IfcMaterial", "hasProperties": [%s]})", Item)));
              }),
              "Cannot find IFC class for list children class: IfcMaterialProperties (from list class "
              "TIfcMaterialPropertiesList)");
  // Here the item itself names the unregistered class. It is skipped for that reason with one
  // warning, before the item class of the list is needed.
  TIfcWarnings Skipped;
  ReadIfcText(IfcDataText(R"({"type": "IfcMaterial", "hasProperties": [{"type": "IfcMaterialProperties"}]})"));
  EXPECT_EQ(Skipped.Items.size(), 1u);
}

// Vectors come as arrays, as objects that contain the array, or with typed values inside. Missing
// components become 0 and surplus ones are dropped, both without a warning.
TEST(IfcReader, VectorsAnglesAndTypedValues) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcDataText(
      R"({"type": "IfcLocalPlacement", "globalId": "a", "relativePlacement": {"type": "IfcAxis2Placement3D",
           "location": {"type": "IfcCartesianPoint", "coordinates": [1, 2]},
           "axis": {"type": "IfcDirection", "directionRatios": {"type": "IfcCartesianPoint", "coordinates": [0, 1, 0, 9]}},
           "refDirection": {"type": "IfcDirection", "directionRatios": {"parameterValues": [{"type": "IfcReal", "value": 0.5}]}}}},
         {"type": "IfcCartesianPointList3D", "globalId": "l", "coordList": [[1, 2, 3],
           {"type": "IfcCartesianPoint", "coordinates": [4, 5, 6]}, [{"type": "IfcLengthMeasure", "value": 7}]]},
         {"type": "IfcSite", "globalId": "s1", "refLatitude": [52, 30, 15, 500000], "refLongitude": [52]},
         {"type": "IfcSite", "globalId": "s2", "refLatitude": {"type": "IfcCompoundPlaneAngleMeasure", "degrees": 14,
           "minutes": {"type": "IfcInteger", "value": 25}}},
         {"type": "IfcPropertySingleValue", "globalId": "v", "nominalValue": {"type": "IfcReal", "value": "2.5"}},
         {"type": "IfcPropertyEnumeratedValue", "globalId": "e", "name": {"type": "IfcReal", "value": "x"}},
         {"type": "IfcIndexedPolygonalFace", "globalId": "f", "coordIndex": [1, {"type": "IfcPositiveInteger", "value": 3}]})"));
  const auto* A = static_cast<const TIfcAxis2Placement3D*>(
      ByGlobalId<TIfcLocalPlacement>(*File, "a")->RelativePlacement());
  ASSERT_NE(A, nullptr);
  // The location is cast only after its class is checked. Any other class yields the zero vector,
  // which cannot equal (1, 2, 0), so the test fails instead of reading a wrong type.
  EXPECT_EQ(Comps(A->Location()->InheritsFrom(TIfcCartesianPoint::StaticClassInfo())
                      ? static_cast<TIfcCartesianPoint*>(A->Location())->Coordinates()->Value
                      : TVector3()),
            Comps(TVector3(1, 2, 0)));
  // Given as a point with four coordinates 0, 1, 0, 9 where a direction's ratios are expected. The
  // array inside is what counts, and the 9 is left out.
  EXPECT_EQ(Comps(A->Axis()->DirectionRatios()->Value), Comps(TVector3(0, 1, 0)));
  // One typed number in "parameterValues" fills X, and the other two stay 0.
  EXPECT_EQ(Comps(A->RefDirection()->DirectionRatios()->Value), Comps(TVector3(0.5f, 0, 0)));
  const TVector3List& Coords = ByGlobalId<TIfcCartesianPointList3D>(*File, "l")->CoordList()->Items;
  // The three entries use three notations: an array, a point object, and an array holding one
  // typed measure.
  ASSERT_EQ(Coords.Count(), 3);
  EXPECT_EQ(Comps(Coords[1]), Comps(TVector3(4, 5, 6)));
  EXPECT_EQ(Comps(Coords[2]), Comps(TVector3(7, 0, 0)));
  const TIfcSite* S1 = ByGlobalId<TIfcSite>(*File, "s1");
  ASSERT_NE(S1->RefLatitude(), nullptr);
  // Degrees, minutes, seconds and microseconds, in the order of the array.
  EXPECT_EQ((std::vector<int32_t>{S1->RefLatitude()->Degrees(), S1->RefLatitude()->Minutes(),
                                  S1->RefLatitude()->Seconds(), S1->RefLatitude()->MicroSeconds()}),
            (std::vector<int32_t>{52, 30, 15, 500000}));
  // An array with one number sets the degrees and leaves the minutes at 0.
  EXPECT_EQ((std::vector<int32_t>{S1->RefLongitude()->Degrees(), S1->RefLongitude()->Minutes()}),
            (std::vector<int32_t>{52, 0}));
  const TIfcSite* S2 = ByGlobalId<TIfcSite>(*File, "s2");
  // The same measure written as an object with named parts, of which the minutes are again a typed
  // value.
  EXPECT_EQ(S2->RefLatitude()->Degrees(), 14);
  EXPECT_EQ(S2->RefLatitude()->Minutes(), 25);
  // The value is kept as text, so "2.5" is compared as a string.
  EXPECT_EQ(ByGlobalId<TIfcPropertySingleValue>(*File, "v")->NominalValue(), "2.5");
  // For a name, a typed value must be of a text type. IfcReal is none, so the name stays empty and
  // a warning follows, whereas the nominal value above accepted the same type.
  EXPECT_EQ(ByGlobalId<TIfcPropertyEnumeratedValue>(*File, "e")->IfcName(), "");
  const TIntegerList& Index = ByGlobalId<TIfcIndexedPolygonalFace>(*File, "f")->CoordIndex()->Items;
  ASSERT_EQ(Index.Count(), 2);
  EXPECT_EQ(Index[1], 3);
  // One warning for the whole document: the short and long arrays above were taken silently.
  EXPECT_EQ(Warnings.Items, std::vector<std::string>{"IFC|IFC field \"IfcPropertyEnumeratedValue.name\" is a JSON "
                                                     "object, but not of a type we recognize as a string (like "
                                                     "\"IfcLabel\" or \"IfcText\"), ignoring"});
}

// References go forwards, backwards, to the object itself, to nothing, to an id used twice and to
// an object of the wrong class. A bare string may also stand in the "data" array.
TEST(IfcReader, References) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcDataText(
      R"({"type": "IfcWall", "globalId": "fwd", "objectPlacement": {"type": "IfcLocalPlacement", "ref": "P"}},
         {"type": "IfcLocalPlacement", "globalId": "P"},
         {"type": "IfcWall", "globalId": "back", "objectPlacement": {"type": "IfcLocalPlacement", "ref": "P"}},
         {"type": "IfcLocalPlacement", "globalId": "self", "referencedByPlacements": ["self"],
           "placementRelTo": {"type": "IfcLocalPlacement", "ref": "self"}},
         {"type": "IfcWall", "globalId": "lost", "objectPlacement": {"type": "IfcLocalPlacement", "ref": "nowhere"}},
         {"type": "IfcWall", "globalId": "twice", "objectPlacement": {"type": "IfcLocalPlacement", "globalId": "D",
           "placementRelTo": {"type": "IfcLocalPlacement", "globalId": "D", "tag": 2}}},
         {"type": "IfcWall", "globalId": "dup", "objectPlacement": {"ref": "D"}},
         "P",
         {"type": "IfcWall", "globalId": "cls", "objectPlacement": {"type": "IfcLocalPlacement", "ref": "back"}})"));
  TIfcObjectPlacement* P = ByGlobalId<TIfcWall>(*File, "fwd")->ObjectPlacement();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->GlobalId(), "P");
  EXPECT_EQ(P->UnresolvedRef(), "");
  // One reference was met before "P" was read and one after it. Both must end at the same object.
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "back")->ObjectPlacement(), P);
  TIfcLocalPlacement* Self = ByGlobalId<TIfcLocalPlacement>(*File, "self");
  // The placement refers to itself while it is still being read, once through an attribute and
  // once through a list. Its id counts only when it is finished, and both places are then filled.
  EXPECT_EQ(Self->PlacementRelTo(), Self);
  ASSERT_EQ(Self->ReferencedByPlacements()->Count(), 1);
  EXPECT_EQ(Self->ReferencedByPlacements()->Items(0), Self);
  // The placeholder remains as an empty placement: no id, no reference text and no parent. Since
  // ComponentsOf leaves out only objects whose reference text is set, it would now count as a
  // normal object.
  TIfcObjectPlacement* Lost = ByGlobalId<TIfcWall>(*File, "lost")->ObjectPlacement();
  ASSERT_NE(Lost, nullptr);
  EXPECT_EQ(Lost->GlobalId(), "");
  EXPECT_EQ(Lost->UnresolvedRef(), "");
  EXPECT_EQ(Lost->PlacementRelTo(), nullptr);
  // The nested placement finishes first, so it is the one that "D" names.
  TIfcObjectPlacement* Twice = ByGlobalId<TIfcWall>(*File, "twice")->ObjectPlacement();
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "dup")->ObjectPlacement(), Twice->PlacementRelTo());
  // Tag 2 marks the inner placement. The outer one has the same id but does not take it over from
  // the object that had it first.
  EXPECT_EQ(Twice->PlacementRelTo()->Tag(), 2);
  // "back" is the id of a wall, while the reference states a placement. The attribute becomes
  // null, not a placeholder as for an unknown id.
  EXPECT_EQ(ByGlobalId<TIfcWall>(*File, "cls")->ObjectPlacement(), nullptr);
  // "nowhere" stands earlier in the document but is reported last. An unknown id could still
  // follow, so it is given up only after everything is read, while "back" is already known when
  // "cls" refers to it.
  EXPECT_EQ(Warnings.Items,
            (std::vector<std::string>{
                "IFC|IFC reference \"back\" to class TIfcLocalPlacement is not of the expected class, ignoring",
                "IFC|IFC reference \"nowhere\" (class \"TIfcLocalPlacement\") not found, leaving unresolved"}));
}

TEST(IfcReader, SmallBuildingFixture) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcFixtureText("building.ifcjson"));
  // The fixture has to be read without a single warning. One that appears here points to a change
  // in the reader or to a slip in the fixture.
  EXPECT_EQ(Warnings.Items, std::vector<std::string>{});
  EXPECT_EQ(File->OriginatingSystem(), "hand-written");
  EXPECT_EQ(File->TimeStamp(), "2026-12-17T08:00:00");
  TIfcProject* Project = File->Project();
  ASSERT_NE(Project, nullptr);
  EXPECT_EQ(Project->IfcName(), "Small house");
  EXPECT_EQ(Project->LongName(), "A house with two walls");
  ASSERT_NE(Project->FindModelContext(), nullptr);
  EXPECT_EQ(Project->FindModelContext()->Precision(), 0.0001f);
  // The fixture brings its own units. SetupDefaultUnits would have made four.
  ASSERT_EQ(Project->UnitsInContext()->Units()->Count(), 3);

  ASSERT_EQ(Project->IsDecomposedBy()->Count(), 1);
  TIfcRelAggregates* ToSite = Project->IsDecomposedBy()->Items(0);
  EXPECT_EQ(ToSite->RelatingObject(), Project);
  auto* Site = static_cast<TIfcSite*>(ToSite->RelatedObjects()->Items(0));
  // The inverse list of the site leads back to the very relationship it was reached by. The
  // document supplies this link, as the reader copies what is written.
  ASSERT_EQ(Site->Decomposes()->Count(), 1);
  EXPECT_EQ(Site->Decomposes()->Items(0), ToSite);
  auto* Building = static_cast<TIfcBuilding*>(Site->IsDecomposedBy()->Items(0)->RelatedObjects()->Items(0));
  EXPECT_EQ(Site->IsDecomposedBy()->Items(0)->RelatingObject(), Site);
  TIfcRelAggregates* ToStorey = Building->IsDecomposedBy()->Items(0);
  EXPECT_EQ(ToStorey->RelatingObject(), Building);
  auto* Storey = static_cast<TIfcBuildingStorey*>(ToStorey->RelatedObjects()->Items(0));
  EXPECT_EQ(Storey->IfcName(), "Ground floor");
  // The walls hang on the storey by containment, not decomposition, so they are collected by a
  // different call than the levels above.
  TObjectListOf<TIfcElement> Walls;
  Storey->GetContainedElements(Walls);
  ASSERT_EQ(Walls.Count(), 2);
  auto* North = static_cast<TIfcWall*>(Walls.Items(0));
  auto* East = static_cast<TIfcWall*>(Walls.Items(1));
  EXPECT_EQ(North->PredefinedType(), TIfcWallTypeEnum::SolidWall);
  // The placements chain up to the site's.
  EXPECT_EQ(North->ObjectPlacement()->PlacementRelTo(), Storey->ObjectPlacement());
  EXPECT_EQ(East->ObjectPlacement()->PlacementRelTo(), Storey->ObjectPlacement());
  EXPECT_EQ(Storey->ObjectPlacement()->PlacementRelTo(), Building->ObjectPlacement());
  EXPECT_EQ(Building->ObjectPlacement()->PlacementRelTo(), Site->ObjectPlacement());
  auto* Body = static_cast<TIfcShapeRepresentation*>(North->Representation()->Representations()->Items(0));
  // The same object that FindModelContext gives, so the shape refers to the project's context and
  // not to a copy.
  EXPECT_EQ(Body->ContextOfItems(), Project->FindModelContext());
  auto* FaceSet = static_cast<TIfcPolygonalFaceSet*>(Body->Items()->Items(0));
  EXPECT_TRUE(FaceSet->Closed());
  EXPECT_EQ(FaceSet->Coordinates()->CoordList()->Items.Count(), 8);
  ASSERT_EQ(FaceSet->Faces()->Count(), 6);
  // A box has 8 corners and 6 faces. Stored indexes count from 1, so the last face may name corner
  // 8, which is the last of the list.
  EXPECT_EQ(FaceSet->Faces()->Items(5)->CoordIndex()->Items[3], 8);
}

TEST(IfcReader, ProjectFormFixture) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcFixtureText("project-form.ifcjson"));
  EXPECT_EQ(Warnings.Items, std::vector<std::string>{});
  TIfcProject* Project = File->Project();
  EXPECT_EQ(Project->IfcName(), "Shed");
  TIfcRelAggregates* Rel = Project->IsDecomposedBy()->Items(0);
  EXPECT_EQ(Rel->RelatingObject(), Project);
  auto* Site = static_cast<TIfcSite*>(Rel->RelatedObjects()->Items(0));
  TObjectListOf<TIfcElement> Walls;
  // The wall is contained in the site directly, without a building or storey between them.
  Site->GetContainedElements(Walls);
  ASSERT_EQ(Walls.Count(), 1);
  EXPECT_EQ(Site->ContainsElements()->Items(0)->RelatingStructure(), Site);
  // The site's placement is given later, nested in the wall.
  EXPECT_EQ(Site->ObjectPlacement(), Walls.Items(0)->ObjectPlacement());
}

// The fixture holds one of each recoverable problem: all are logged, in document order, and the
// rest of the model is read.
TEST(IfcReader, WarningsFixture) {
  TIfcWarnings Warnings;
  const auto File = ReadIfcText(IfcFixtureText("warnings.ifcjson"));
  ASSERT_NE(File->Project(), nullptr);
  EXPECT_EQ(File->Project()->IfcName(), "Warnings");
  // The whole list is compared, so a missing, additional or displaced message fails the test. The
  // unknown id "nowhere" closes the list because such references are settled at the end, while
  // "w-wall" was known when it was met and is reported in its place.
  const std::vector<std::string> Expected = {
      "IFC|Top-level JSON object should have \"type\" = \"IfcProject\", \"IFC.JSON\", \"ifcJSON\", but is \"ifc\"",
      "IFC|IFC field \"IfcProject.phase\" is a JSON object, but not of a type we recognize as a string (like \"IfcLabel\" or \"IfcText\"), ignoring",
      "IFC|IFC field \"IfcWall.predefinedType\" has the value \"CURVEDWALL\" that the enumeration TIfcWallTypeEnum does not have, using NotDefined",
      "IFC|IFC field \"IfcWall.objectPlacement\" is a JSON array with more than 1 item, ignoring",
      "IFC|IFC type \"IfcWall.representation\" expected to be a JSON object or array (because the property holds an object of class TIfcProductRepresentation), ignoring",
      "IFC|IFC array item 0 (inside IFC field \"IfcWall.hasOpenings\") not a JSON object or string, ignoring",
      "|IFC array item of class TIfcWall (index 1, inside IFC field \"IfcWall.hasOpenings\") is not of the expected class (TIfcRelVoidsElement), ignoring",
      "IFC|IFC type \"IfcNoSuchThing\" (inside IFC field \"IfcWall.hasOpenings\") not implemented as a registered IFC class, ignoring",
      "IFC|IFC class (inside IFC field \"IfcWall.hasOpenings\") does not have \"type\" specified and none could be guessed, ignoring",
      "|IFC array item of class TIfcWall (inside IFC field \"IfcWall.fillsVoids\") is not of the expected class (TIfcRelFillsElement), ignoring",
      "|IFC array item of class TIfcDirection (inside IFC field \"IfcWall.connectedTo\") is not of the expected class (TIfcRelConnectsElements), ignoring",
      "IFC|IFC reference \"w-wall\" to class TIfcObjectPlacement is not of the expected class, ignoring",
      "IFC|IFC type \"IfcCartesianPoint.coordinates\" expected to be a JSON object or array (because the property holds an object of class TTavrelVector3PersistentSimple), ignoring",
      "IFC|IFC field \"IfcLocalPlacement.name\" cannot be the component name: \"bad name\" is not a valid component name, ignoring",
      "IFC|IFC field \"IfcSIUnit.name\" has the value \"PARSEC\" that the enumeration TIfcSIUnitName does not have, using Ampere",
      "IFC|IFC field \"IfcDimensionalExponents.lengthExponent\" is a JSON object, but not of type \"IfcTimeStamp\" or \"IfcDimensionCount\", ignoring",
      "IFC|IFC reference \"nowhere\" (class \"TIfcProduct\") not found, leaving unresolved",
  };
  EXPECT_EQ(Warnings.Items, Expected);
}

// Truncations and byte flips of every fixture end in a JSON error, an IFC error or warnings.
TEST(IfcReader, DamagedFixturesFailCleanly) {
  // The fixed seed repeats the same damage in each run with the same standard library. The
  // distributions may give other numbers in another library, so a failing sample is tied to the
  // platform.
  std::mt19937 Random(20261217);
  for (const char* Name : {"building.ifcjson", "project-form.ifcjson", "warnings.ifcjson"}) {
    const std::string Text = IfcFixtureText(Name);
    // An empty text would make size() - 1 wrap around to the largest value, and the positions
    // drawn below would lie outside the string.
    ASSERT_FALSE(Text.empty()) << Name;
    for (int Sample = 0; Sample < 150; ++Sample) {
      std::string Damaged = Text;
      // Every third sample is cut, to a length from 0 up to one less than the whole. That makes 50
      // cuts and 100 samples with flipped bits for each fixture.
      if (Sample % 3 == 0) {
        Damaged.resize(std::uniform_int_distribution<size_t>(0, Text.size() - 1)(Random));
      } else {
        // Between one and four flips: sample 5, for instance, gets 1 + 5 % 4 = 2. Bits 0 to 6 are
        // drawn, so the top bit stays and ASCII text remains ASCII.
        for (int Flip = 0; Flip < 1 + Sample % 4; ++Flip)
          Damaged[std::uniform_int_distribution<size_t>(0, Text.size() - 1)(Random)] ^=
              static_cast<char>(1 << std::uniform_int_distribution<int>(0, 6)(Random));
      }
      // Takes up the warnings of this sample. Their number and wording are not checked, as damage
      // may cause any of them.
      TIfcWarnings Quiet;
      try {
        // Reading may also succeed. An exception of another type is not caught here and fails the
        // test.
        ReadIfcText(Damaged);
      } catch (const EJsonError&) {
      } catch (const EInvalidIfc&) {
      }
    }
  }
}

TEST(IfcLongChains, ReadAndWriteWithoutDeepRecursion) {
  constexpr int N = 100000;
  std::string Text = R"({"type": "IFC.JSON", "data": [{"type": "IfcProject", "globalId": "proj", "isDecomposedBy": [
      {"type": "IfcRelAggregates", "relatedObjects": [{"type": "IfcSite", "objectPlacement": "p0"}]}]})";
  // Reserves room for the entries in one go, so that the appending below copies the long text less
  // often. The string still grows if the estimate is too small.
  Text.reserve(static_cast<size_t>(N) * 110);
  // Each placement is placed relative to the next one (a reference forwards) and lists the one
  // before it (a reference backwards).
  for (int I = 0; I < N; ++I) {
    Text += Format(R"(, {"type": "IfcLocalPlacement", "globalId": "p%d")", I);
    // The last placement has no next one and the first no previous one, so the ends leave out one
    // member each. Placement 1 names "p2" as its parent and lists "p0".
    if (I + 1 < N) Text += Format(R"(, "placementRelTo": "p%d")", I + 1);
    if (I > 0) Text += Format(R"(, "referencedByPlacements": ["p%d"])", I - 1);
    Text += "}";
  }
  Text += "]}";
  const auto File = ReadIfcText(Text);
  auto* Site = static_cast<TIfcSite*>(File->Project()->IsDecomposedBy()->Items(0)->RelatedObjects()->Items(0));
  int Length = 0;
  // Follows the chain in a loop, since recursion here would itself run out of stack. An empty
  // reference text at each step shows that a resolved placement was put there.
  for (TIfcObjectPlacement* P = Site->ObjectPlacement(); P; P = P->PlacementRelTo()) {
    ASSERT_EQ(P->UnresolvedRef(), "");
    ++Length;
  }
  // Reaching exactly N proves that no link was lost or skipped on the way from "p0" to the end.
  EXPECT_EQ(Length, N);
  const TIfcJson Written = IfcToJson(*File);
  // The project, the relationship, the site and N placements are written side by side: 100003
  // entries. Placements nested in one another would give fewer, and a text far too deep to read
  // back.
  EXPECT_EQ(Written.Find("data")->Count(), 3 + N);
}

}  // namespace
}  // namespace tavrel
