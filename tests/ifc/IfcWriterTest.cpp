// Writing IFC models as IFC-JSON: the document's shape, member order and value forms, objects
// written once and referred to elsewhere, and round trips through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>

#include "base/TavrelFormat.h"
#include "ifc/IfcTestUtils.h"

namespace tavrel {
namespace {

// Builds models in code or reads fixtures, writes them, and inspects the result either as a
// TIfcJson tree or as text. The JSON helpers find objects by their "type", and the placement
// helpers and NewBuildingModel supply a model in which two walls share one point. Writing is not a
// read-only step: it can give objects new GlobalIds and log warnings, so the tests create their
// warning recorder before the write and make a fresh model where a first write matters. Round
// trips compare one written text with the next.
std::vector<std::string> MemberNames(const TIfcJson& Object) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < Object.Count(); ++I) Result.push_back(Object.Members(I).Name);
  return Result;
}

// Every JSON object below V (V included) whose "type" is Type, in document order.
void CollectJsonOfType(const TIfcJson& V, const std::string& Type, std::vector<const TIfcJson*>& Result) {
  // Adding V before going into its children is what gives document order. References carry a
  // "type" too, so they are collected along with the full objects.
  if (V.IsObject() && V.GetString("type", "") == Type) Result.push_back(&V);
  if (V.IsObject())
    for (int32_t I = 0; I < V.Count(); ++I) CollectJsonOfType(V.Members(I).Value, Type, Result);
  else if (V.IsArray())
    for (int32_t I = 0; I < V.Count(); ++I) CollectJsonOfType(V.Items(I), Type, Result);
}

// The pointers lead into V, so the tree must outlive the result.
std::vector<const TIfcJson*> JsonOfType(const TIfcJson& V, const std::string& Type) {
  std::vector<const TIfcJson*> Result;
  CollectJsonOfType(V, Type, Result);
  return Result;
}

// The first of them that is written in full.
const TIfcJson& FullJsonOfType(const TIfcJson& V, const std::string& Type) {
  // A reference has a "ref" member and none of the object's data, so it is passed over.
  for (const TIfcJson* J : JsonOfType(V, Type))
    if (!J->Find("ref")) return *J;
  // Throwing makes the calling test fail here instead of going on with a missing object.
  throw Exception("no " + Type + " in full");
}

// Location is passed in, not made here, so that several placements can be given the same point.
// RelTo may be null for a placement without a parent.
TIfcLocalPlacement* NewPlacement(TIfcFile& File, TIfcObjectPlacement* RelTo, TIfcCartesianPoint* Location) {
  auto* Axes = new TIfcAxis2Placement3D(&File);
  Axes->SetLocation(Location);
  auto* Placement = new TIfcLocalPlacement(&File);
  Placement->SetRelativePlacement(Axes);
  if (RelTo) {
    Placement->SetPlacementRelTo(RelTo);
    // Both directions of the relation are set by hand: the link to the parent and the parent's
    // list of the placements that refer to it.
    RelTo->ReferencedByPlacements()->Add(Placement);
  }
  return Placement;
}

// As in NewPlacement, both directions are set. Placement must not be null, since its list of
// products is extended.
void PlaceProduct(TIfcProduct& Product, TIfcObjectPlacement* Placement) {
  Product.SetObjectPlacement(Placement);
  Placement->PlacesObject()->Add(&Product);
}

// A building made with the model operations: units, context, site, building, storey and two
// walls with mesh bodies whose placements share one location point.
std::unique_ptr<TIfcFile> NewBuildingModel() {
  auto File = std::make_unique<TIfcFile>(nullptr);
  TIfcFile& F = *File;
  auto* Project = new TIfcProject(&F);
  F.SetProject(Project);
  Project->SetupDefaultUnits();
  // The walls below fetch this context with FindModelContext, so it has to be set up before them.
  Project->SetupModelContext();
  auto* Site = new TIfcSite(&F);
  Project->AddIsDecomposedBy(Site);
  auto* Building = new TIfcBuilding(&F);
  Building->SetIfcName("House");
  Site->AddIsDecomposedBy(Building);
  auto* Storey = new TIfcBuildingStorey(&F);
  Building->AddIsDecomposedBy(Storey);
  TIfcLocalPlacement* SitePlacement = NewPlacement(F, nullptr, new TIfcCartesianPoint(&F, TVector3(0, 0, 0)));
  PlaceProduct(*Site, SitePlacement);
  TIfcLocalPlacement* StoreyPlacement =
      NewPlacement(F, SitePlacement, new TIfcCartesianPoint(&F, TVector3(0.1f, 0, 3)));
  PlaceProduct(*Storey, StoreyPlacement);
  // One point object goes into the placements of both walls. This is the sharing that the writer
  // has to resolve with a GlobalId and a reference.
  auto* Corner = new TIfcCartesianPoint(&F, TVector3(1, 2, 0));
  const TVector3 Vertices[] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 2.5f}, {0, 0, 2.5f}};
  // The four corners form a face 4 wide and 2.5 high; the closing -1 is not an index of a vertex.
  const int32_t Indexes[] = {0, 1, 2, 3, -1};
  for (int I = 0; I < 2; ++I) {
    auto* Wall = new TIfcWall(&F);
    Wall->SetIfcName(Format("Wall %d", I + 1));
    Storey->AddContainedElement(Wall);
    PlaceProduct(*Wall, NewPlacement(F, StoreyPlacement, Corner));
    // The last argument is true for the first wall and false for the second, so the model covers
    // both ways of calling this.
    Wall->AddMeshRepresentation(Project->FindModelContext(), Vertices, Indexes, I == 0);
  }
  return File;
}

// Goes through the whole JSON tree. IfcToJsonText is the other way to the same text, and a test
// below holds the two together.
std::string WriteIfcText(TIfcFile& File) { return IfcJsonToText(IfcToJson(File)); }

TEST(IfcWriter, ProjectOnlyModel) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  // A fixed GlobalId makes the complete text predictable. The name "My Project" in it is not set
  // here; it is the project's default.
  Project->SetGlobalId("p1");
  File.SetProject(Project);
  EXPECT_EQ(WriteIfcText(File), Format("{\n"
                                       "  \"type\": \"IFC.JSON\",\n"
                                       "  \"encodingType\": \"IFC.JSON\",\n"
                                       "  \"originatingSystem\": \"Tavrel Game Engine %s\",\n"
                                       "  \"schemaIdentifier\": \"IFC4\",\n"
                                       "  \"version\": \"0.0.1\",\n"
                                       "  \"data\": [\n"
                                       "    {\n"
                                       "      \"type\": \"IfcProject\",\n"
                                       "      \"globalId\": \"p1\",\n"
                                       "      \"name\": \"My Project\"\n"
                                       "    }\n"
                                       "  ]\n"
                                       "}",
                                       TavrelEngineVersion));
  // The header's optional members take their places in name order.
  File.SetTimeStamp("now");
  File.SetPreprocessorVersion("pre");
  File.SetTag(3);
  // "type" stays first and "data" last, and the sorted part lies between them:
  // "preprocessorVersion" comes after "originatingSystem" and before "schemaIdentifier".
  EXPECT_EQ(MemberNames(IfcToJson(File)),
            (std::vector<std::string>{"type", "encodingType", "originatingSystem", "preprocessorVersion",
                                      "schemaIdentifier", "tag", "timeStamp", "version", "data"}));

  // A file without a project is refused with an error, not written with empty "data".
  TIfcFile Empty(nullptr);
  EXPECT_EQ(IfcErrorOf([&] { IfcToJson(Empty); }), "IFC file does not contain any TIfcProject");
}

TEST(IfcWriter, TopLevelInstancesAreWrittenOnceAndReferredTo) {
  const auto File = NewBuildingModel();
  TIfcWarnings Warnings;
  const TIfcJson Doc = IfcToJson(*File);
  const TIfcJson& Data = *Doc.Find("data");
  ASSERT_GT(Data.Count(), 1);
  // Read after the write, so that it is the id the document was written with.
  const std::string ProjectId = File->Project()->GlobalId();
  EXPECT_EQ(Data.Items(0).GetString("type", ""), "IfcProject");
  EXPECT_EQ(Data.Items(0).GetString("globalId", ""), ProjectId);
  const std::vector<const TIfcJson*> Projects = JsonOfType(Doc, "IfcProject");
  ASSERT_EQ(Projects.size(), 2u);  // in "data", and as the relatingObject of its aggregation
  // The list is in document order, so the full project from "data" is first and the reference
  // second.
  EXPECT_EQ(MemberNames(*Projects[1]), (std::vector<std::string>{"type", "ref"}));
  EXPECT_EQ(Projects[1]->GetString("ref", ""), ProjectId);
  // Every item of "data" is an object in full, each once.
  for (int32_t I = 0; I < Data.Count(); ++I) EXPECT_EQ(Data.Items(I).Find("ref"), nullptr);

  // The shared location point: in full once, with a new GlobalId in key order, and referred to.
  const std::vector<const TIfcJson*> Points = JsonOfType(Doc, "IfcCartesianPoint");
  // The points of the site and storey placements are used once each and have neither member, so
  // only the walls' corner remains.
  std::vector<const TIfcJson*> Shared;
  for (const TIfcJson* P : Points)
    if (P->Find("globalId") || P->Find("ref")) Shared.push_back(P);
  ASSERT_EQ(Shared.size(), 2u);
  EXPECT_EQ(MemberNames(*Shared[0]), (std::vector<std::string>{"type", "coordinates", "globalId"}));
  EXPECT_EQ(MemberNames(*Shared[1]), (std::vector<std::string>{"type", "ref"}));
  const std::string PointId = Shared[0]->GetString("globalId", "");
  EXPECT_EQ(Shared[1]->GetString("ref", ""), PointId);
  // Comparing the whole list also proves that nothing else was logged and that the sharing was
  // reported once, not once per use.
  EXPECT_EQ(Warnings.Items,
            std::vector<std::string>{Format("IFC|IFC object of class TIfcCartesianPoint is used in more than one "
                                            "place, but has no GlobalId; writing it once with the new GlobalId "
                                            "\"%s\" and referring to it elsewhere",
                                            PointId)});

  // Reading it back gives one shared point.
  const auto Back = JsonToIfc(Doc);
  // The walls are found among all components of the file. A wall with a non-empty UnresolvedRef
  // only stands for a reference, so it is left out.
  std::vector<TIfcAxis2Placement3D*> Axes;
  for (int I = 0; I < Back->ComponentCount(); ++I)
    if (auto* W = dynamic_cast<TIfcWall*>(Back->Components(I)); W && W->UnresolvedRef().empty())
      Axes.push_back(static_cast<TIfcAxis2Placement3D*>(
          static_cast<TIfcLocalPlacement*>(W->ObjectPlacement())->RelativePlacement()));
  ASSERT_EQ(Axes.size(), 2u);
  // The pointers are compared, so two separate points with equal coordinates would not pass.
  EXPECT_EQ(Axes[0]->Location(), Axes[1]->Location());
  EXPECT_EQ(Axes[0]->Location()->GlobalId(), PointId);
}

TEST(IfcWriter, ValueForms) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  File.SetProject(Project);
  Project->SetupDefaultUnits();
  // A conversion-based unit whose factor is a boxed zero.
  auto* Factor = new TIfcMeasureWithUnit(&File);
  // The boxed value is left at its default, which is the case checked further down: "IfcReal" is
  // then written with its "type" alone.
  Factor->SetValueComponent(new TIfcReal_Boxed(&File));
  auto* Foot = new TIfcConversionBasedUnit(&File);
  Foot->SetConversionFactor(Factor);
  Project->UnitsInContext()->Units()->Add(Foot);
  auto* Site = new TIfcSite(&File);
  Project->AddIsDecomposedBy(Site);
  // Neither the door nor the wall gets any enumeration set, so the checks below see how their
  // defaults are written.
  auto* Door = new TIfcDoor(&File);
  auto* Wall = new TIfcWall(&File);
  Site->AddContainedElement(Door);
  Site->AddContainedElement(Wall);
  // A wall body: an extruded rectangle, and a face set with a face without indexes.
  auto* Shape = new TIfcShapeRepresentation(&File);
  auto* Solid = new TIfcExtrudedAreaSolid(&File);
  auto* Rectangle = new TIfcRectangleProfileDef(&File);
  Rectangle->SetXDim(0.1f);
  Solid->SetSweptArea(Rectangle);
  Shape->Items()->Add(Solid);
  auto* FaceSet = new TIfcPolygonalFaceSet(&File);
  // The face is added without indexes to see how an empty list of numbers is written.
  FaceSet->Faces()->Add(new TIfcIndexedPolygonalFace(&File));
  Shape->Items()->Add(FaceSet);
  Wall->SetRepresentation(new TIfcProductDefinitionShape(&File));
  Wall->Representation()->Representations()->Add(Shape);

  const TIfcJson Doc = IfcToJson(File);
  const TIfcJson& DoorJson = FullJsonOfType(Doc, "IfcDoor");
  // The same kind of default is treated differently by class: the door writes NOTDEFINED, while
  // the wall leaves "predefinedType" out.
  EXPECT_EQ(DoorJson.GetString("predefinedType", ""), "NOTDEFINED");
  EXPECT_EQ(DoorJson.GetString("operationType", ""), "NOTDEFINED");
  const TIfcJson& WallJson = FullJsonOfType(Doc, "IfcWall");
  EXPECT_EQ(WallJson.Find("predefinedType"), nullptr);
  EXPECT_EQ(WallJson.Find("hasOpenings"), nullptr);  // an empty list of objects
  std::vector<std::string> UnitNames;
  for (const TIfcJson* Unit : JsonOfType(Doc, "IfcSIUnit")) UnitNames.push_back(Unit->GetString("name", ""));
  // These are the units from SetupDefaultUnits, in the order in which they were added to the
  // project.
  EXPECT_EQ(UnitNames, (std::vector<std::string>{"RADIAN", "METRE", "SQUARE_METRE", "CUBIC_METRE"}));
  const TIfcJson& RectangleJson = FullJsonOfType(Doc, "IfcRectangleProfileDef");
  ASSERT_NE(RectangleJson.Find("xDim"), nullptr);
  // The float is widened, not rounded to a short decimal: the expected number is about
  // 0.10000000149, not 0.1.
  EXPECT_EQ(RectangleJson.Find("xDim")->AsFloat(), static_cast<double>(0.1f));
  const TIfcJson& Face = FullJsonOfType(Doc, "IfcIndexedPolygonalFace");
  ASSERT_NE(Face.GetArray("coordIndex"), nullptr);
  // An empty list of numbers is written as an empty array, unlike the empty list of objects above,
  // which gets no member at all.
  EXPECT_EQ(Face.GetArray("coordIndex")->Count(), 0);
  EXPECT_EQ(MemberNames(FullJsonOfType(Doc, "IfcReal")), std::vector<std::string>{"type"});
  // Members after "type" in byte order of the property names.
  std::vector<std::string> Keys = MemberNames(WallJson);
  ASSERT_EQ(Keys.front(), "type");
  // JSON names start in lower case and property names in upper case, so "xDim" is compared as
  // "XDim". The search begins after "type", which stands outside the order. Names must not be
  // empty, or substr(1) would throw.
  EXPECT_TRUE(std::is_sorted(Keys.begin() + 1, Keys.end(), [](const std::string& A, const std::string& B) {
    return UpperCase(A.substr(0, 1)) + A.substr(1) < UpperCase(B.substr(0, 1)) + B.substr(1);
  }));
}

TEST(IfcWriter, RoundTripsAreByteIdentical) {
  const auto Model = NewBuildingModel();
  TIfcWarnings Warnings;
  const std::string First = WriteIfcText(*Model);
  EXPECT_EQ(Warnings.Items.size(), 1u);  // the shared point
  // A second save keeps the GlobalIds given by the first.
  EXPECT_EQ(WriteIfcText(*Model), First);
  const auto Read = ReadIfcText(First);
  // This holds only because the reader keeps the GlobalIds, including the one that the first save
  // gave to the shared point.
  EXPECT_EQ(WriteIfcText(*Read), First);

  const auto Fixture = ReadIfcText(IfcFixtureText("building.ifcjson"));
  const std::string Written = WriteIfcText(*Fixture);
  // The comparison starts from the written text and not from the fixture, whose layout and member
  // order need not be the writer's.
  EXPECT_EQ(WriteIfcText(*ReadIfcText(Written)), Written);
  // The recorder has been alive throughout, so neither the second save nor the fixture's round
  // trip added a warning.
  EXPECT_EQ(Warnings.Items.size(), 1u);
}

// The fixture files and the built model, each made anew by its function.
std::vector<std::pair<std::string, std::function<std::unique_ptr<TIfcFile>()>>> WriterFixtureModels() {
  // Functions are returned instead of models because a write changes the model. Each call gives
  // one that has not been written yet.
  return {
      {"building.ifcjson", [] { return ReadIfcText(IfcFixtureText("building.ifcjson")); }},
      {"project-form.ifcjson", [] { return ReadIfcText(IfcFixtureText("project-form.ifcjson")); }},
      {"storeys.ifcjson", [] { return ReadIfcText(IfcFixtureText("storeys.ifcjson")); }},
      {"warnings.ifcjson", [] { return ReadIfcText(IfcFixtureText("warnings.ifcjson")); }},
      {"the built model", NewBuildingModel},
  };
}

// The text printed while the model is walked is the tree's text, byte for byte, whichever of the
// two writes a fresh model first (that one gives the objects their GlobalIds), with the same
// warnings.
TEST(IfcWriter, TextWrittenWhileWalkingIsTheTreesText) {
  const auto Models = WriterFixtureModels();
  for (const auto& [Name, Make] : Models) {
    // A is written as text first and B as a tree first. New GlobalIds differ between the two, so
    // each model is compared only with itself, and across models only the number of warnings is.
    const auto A = Make();
    const auto B = Make();
    TIfcWarnings TextFirst;
    const std::string TextOfA = IfcToJsonText(*A);
    // The count is taken now because TextFirst goes on recording during the writes that follow.
    const size_t TextWarnings = TextFirst.Items.size();
    EXPECT_EQ(WriteIfcText(*A), TextOfA) << Name;
    // Created after both models were read and A was written, so it counts the warnings of B's
    // first write alone.
    TIfcWarnings TreeFirst;
    const std::string TreeOfB = WriteIfcText(*B);
    EXPECT_EQ(TreeFirst.Items.size(), TextWarnings) << Name;
    EXPECT_EQ(IfcToJsonText(*B), TreeOfB) << Name;
    // The text is read twice so that each writer again starts from a fresh model.
    EXPECT_EQ(IfcToJsonText(*ReadIfcText(TreeOfB)), WriteIfcText(*ReadIfcText(TreeOfB))) << Name;
  }
}

// "data" holds what TIfcFile::CollectDataInstances finds, in its order, but other projects than
// the file's.
TEST(IfcWriter, DataHoldsTheCollectedInstancesInTheirOrder) {
  const auto Models = WriterFixtureModels();
  TIfcWarnings Warnings;
  for (const auto& [Name, Make] : Models) {
    const auto File = Make();
    // The write comes before the collecting because it may give objects the GlobalIds that are
    // compared below.
    const TIfcJson Json = IfcToJson(*File);
    std::vector<std::string> Expected;
    // The file's own project stays in the expected list and any other project is dropped, while
    // the order is kept.
    const auto Collected = File->CollectDataInstances();
    for (int32_t I = 0; I < Collected->Count(); ++I)
      if (TIfcPersistent* P = Collected->Items(I);
          P == File->Project() || !P->InheritsFrom(TIfcProject::StaticClassInfo()))
        Expected.push_back(P->GlobalId());
    std::vector<std::string> Written;
    const TIfcJson* Data = Json.GetArray("data");
    ASSERT_NE(Data, nullptr) << Name;
    for (int32_t I = 0; I < Data->Count(); ++I) Written.push_back(Data->Items(I).GetString("globalId", ""));
    // Comparing whole lists catches a missing, repeated or misplaced instance. An item without a
    // "globalId" would show up as an empty string.
    EXPECT_EQ(Written, Expected) << Name;
  }
}

// A place that is not stored does not count: a point that one placement holds and the world
// coordinate system of a sub-context (not stored there) too is written in full once, with no
// GlobalId.
TEST(IfcWriter, PlacesThatAreNotStoredDoNotShareAnObject) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  File.SetProject(Project);
  Project->SetupModelContext();
  auto* Point = new TIfcCartesianPoint(&File, TVector3(1, 2, 3));
  auto* Site = new TIfcSite(&File);
  Project->AddIsDecomposedBy(Site);
  // The first use of the point, and the one that is stored.
  PlaceProduct(*Site, NewPlacement(File, nullptr, Point));
  auto* World = new TIfcAxis2Placement3D(&File);
  World->SetLocation(Point);
  auto* Sub = new TIfcGeometricRepresentationSubContext(&File);
  Sub->SetParentContext(Project->FindModelContext());
  Project->FindModelContext()->HasSubContexts()->Add(Sub);
  // The second use of the same point. Were it counted, the writer would give the point a GlobalId
  // and log a warning, as it does for the walls' corner in the building model.
  Sub->SetWorldCoordinateSystem(World);
  TIfcWarnings Warnings;
  const TIfcJson Json = IfcToJson(File);
  EXPECT_EQ(Warnings.Items, std::vector<std::string>());
  // The coordinates single out this point from other points that the document may hold.
  TIfcJson Coordinates = TIfcJson::Array();
  for (double C : {1.0, 2.0, 3.0}) Coordinates.Add(TIfcJson(C));
  int32_t Written = 0;
  for (const TIfcJson* J : JsonOfType(Json, "IfcCartesianPoint")) {
    EXPECT_EQ(J->Find("ref"), nullptr);
    if (const TIfcJson* C = J->Find("coordinates"); C && *C == Coordinates) ++Written;
  }
  EXPECT_EQ(Written, 1);
  // The model itself is unchanged too: no id was given to the point.
  EXPECT_EQ(Point->GlobalId(), "");
}

// Reads Text; when it is taken, writes the model, reads what was written and writes that again:
// the second text must be the first (nothing merged, lost or refused on the way back). The
// message of the error that refused Text, else empty.
std::string ExpectWrittenModelReadsBack(const std::string& Text, const std::string& Name) {
  // Declared outside the try block because the model is still needed after it. Only errors from
  // reading Text are returned to the caller.
  std::unique_ptr<TIfcFile> Model;
  try {
    Model = ReadIfcText(Text);
  } catch (const EInvalidIfc& E) {
    return E.what();
  } catch (const EJsonError& E) {
    return E.what();
  }
  // Not guarded on purpose of the check: a model that was read must also be writable, so an
  // exception here fails the test.
  const std::string Written = WriteIfcText(*Model);
  try {
    const auto Again = ReadIfcText(Written);
    EXPECT_EQ(WriteIfcText(*Again), Written) << Name;
  } catch (const Exception& E) {
    // A refusal of the writer's own output is reported as a failure, not returned.
    ADD_FAILURE() << Name << ": the written model is refused: " << E.what() << "\n" << Written;
  }
  // An empty result therefore says only that Text was accepted; a failed round trip shows up as a
  // test failure.
  return std::string();
}

TEST(IfcWriter, WhatIsWrittenReadsBackToTheSameModel) {
  // A project form holding Related in an aggregation.
  const auto Aggregating = [](const std::string& Related) {
    return R"({"type": "IfcProject", "globalId": "p", "isDecomposedBy": [{"type": "IfcRelAggregates",
        "relatedObjects": [)" + Related + "]}]}";
  };
  const auto Proxy = [](const std::string& GlobalId, const std::string& Name) {
    return R"({"type": "IfcBuildingElementProxy", "globalId": ")" + GlobalId + R"(", "name": ")" + Name + "\"}";
  };
  // The width is inserted as raw JSON text, so a number that no float can hold reaches the reader
  // unchanged.
  const auto BoxOfWidth = [&](const std::string& XDim) {
    return Aggregating(R"({"type": "IfcBuildingElementProxy", "representation": {"type": "IfcProductDefinitionShape",
        "representations": [{"type": "IfcShapeRepresentation", "items": [{"type": "IfcBoundingBox",
        "xDim": )" + XDim + R"(, "yDim": 1, "zDim": 1}]}]}})");
  };
  // Refused is the exact error expected from reading, and an empty one means the text is accepted.
  // The largest finite float is about 3.4028235e38, so 1e39 is refused and 3.4028234e38 is taken.
  const struct {
    std::string Name, Text, Refused;
  } Cases[] = {
      {"float beyond single precision", BoxOfWidth("1e39"),
       "Cannot convert JSON float 1e+39 to a single-precision float (field \"IfcBoundingBox.xDim\")"},
      {"negative float beyond single precision", BoxOfWidth("-1e300"),
       "Cannot convert JSON float -1e+300 to a single-precision float (field \"IfcBoundingBox.xDim\")"},
      {"largest single-precision float", BoxOfWidth("3.4028234e38"), ""},
      {"second project in a relation", Aggregating(R"({"type": "IfcProject", "globalId": "q", "name": "Second"})"), ""},
      {"reference to a project that is not there", Aggregating(R"({"type": "IfcProject", "ref": "nowhere"})"), ""},
      {"two objects with one GlobalId", Aggregating(Proxy("dup", "A") + ", " + Proxy("dup", "B")), ""},
      {"an object with the project's GlobalId", Aggregating(Proxy("p", "A")), ""},
      {"building", IfcFixtureText("building.ifcjson"), ""},
      {"storeys", IfcFixtureText("storeys.ifcjson"), ""},
      {"project form", IfcFixtureText("project-form.ifcjson"), ""},
      {"warnings", IfcFixtureText("warnings.ifcjson"), ""},
  };
  for (const auto& C : Cases) {
    TIfcWarnings Quiet;
    EXPECT_EQ(ExpectWrittenModelReadsBack(C.Text, C.Name), C.Refused) << C.Name;
  }
  // The two objects of one GlobalId both come back.
  TIfcWarnings Warnings;
  // Index 5 is the row with two objects of one GlobalId. A row inserted before it shifts this
  // index.
  const auto Model = ReadIfcText(Cases[5].Text);
  const auto Again = ReadIfcText(WriteIfcText(*Model));
  const auto& Related = *Again->Project()->IsDecomposedBy()->Items(0)->RelatedObjects();
  // ASSERT, because the items at 0 and 1 are used next.
  ASSERT_EQ(Related.Count(), 2);
  EXPECT_EQ(static_cast<TIfcRoot*>(Related.Items(0))->IfcName(), "A");
  EXPECT_EQ(static_cast<TIfcRoot*>(Related.Items(1))->IfcName(), "B");
  EXPECT_NE(Related.Items(0)->GlobalId(), Related.Items(1)->GlobalId());
  // The first object keeps "dup" and only the second is renamed, so there is one warning.
  ASSERT_EQ(Warnings.Items.size(), 1u);
  // rfind with position 0 tests for a prefix. The rest of the message holds a new GlobalId, which
  // differs from run to run.
  EXPECT_EQ(Warnings.Items[0].rfind("IFC|IFC object of class TIfcBuildingElementProxy has the GlobalId \"dup\" of "
                                    "another object; writing it with the new GlobalId",
                                    0),
            0u)
      << Warnings.Items[0];

  // Values that JSON cannot hold are refused when a model made in code is written.
  for (const float Bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    TIfcFile File(nullptr);
    auto* Project = new TIfcProject(&File);
    File.SetProject(Project);
    auto* Proxy = new TIfcBuildingElementProxy(&File);
    Project->AddIsDecomposedBy(Proxy);
    auto* Shape = new TIfcShapeRepresentation(&File);
    Proxy->SetRepresentation(new TIfcProductDefinitionShape(&File));
    Proxy->Representation()->Representations()->Add(Shape);
    auto* Box = new TIfcBoundingBox(&File);
    Box->SetXDim(Bad);
    Shape->Items()->Add(Box);
    // The error names the class and the property in its own spelling, "XDim", whereas the reader's
    // errors above use the JSON name "xDim".
    EXPECT_EQ(IfcErrorOf([&] { IfcToJson(File); }),
              std::string("IFC field \"IfcBoundingBox.XDim\" holds ") + (std::isnan(Bad) ? "NaN" : "infinity") +
                  ", which IFC-JSON cannot hold");
    auto* Point = new TIfcCartesianPoint(&File);
    Point->Coordinates()->Value = TVector3(0, Bad, 0);
    // The width is made finite again so that the point holds the only bad value and the error must
    // come from there.
    Box->SetXDim(1);
    Box->SetCorner(Point);
    EXPECT_EQ(IfcErrorOf([&] { IfcToJson(File); }).rfind("IFC field \"IfcCartesianPoint.Coordinates\" holds ", 0), 0u);
  }

  // Damaged copies of the fixtures, each taken or refused whole.
  std::mt19937 Random(20270105);
  for (const char* Name : {"building.ifcjson", "project-form.ifcjson", "storeys.ifcjson"}) {
    const std::string Text = IfcFixtureText(Name);
    for (int Sample = 0; Sample < 60; ++Sample) {
      std::string Damaged = Text;
      // Samples cycle through one, two and three flips. Each flip inverts one of the low seven
      // bits of a byte, so ASCII text stays ASCII. The text must not be empty, since the upper
      // bound is its size minus one.
      for (int Flip = 0; Flip < 1 + Sample % 3; ++Flip)
        Damaged[std::uniform_int_distribution<size_t>(0, Text.size() - 1)(Random)] ^=
            static_cast<char>(1 << std::uniform_int_distribution<int>(0, 6)(Random));
      TIfcWarnings Quiet;
      // The returned message is ignored because damaged text may be accepted or refused. What
      // counts is that an accepted copy survives its round trip.
      ExpectWrittenModelReadsBack(Damaged, std::string(Name) + " copy " + std::to_string(Sample));
    }
  }
}

TEST(IfcWriter, ModelsNestedTooDeeplyToReadBackAreRefused) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  File.SetProject(Project);
  auto* Wall = new TIfcWall(&File);
  auto* Site = new TIfcSite(&File);
  Project->AddIsDecomposedBy(Site);
  Site->AddContainedElement(Wall);
  auto* Shape = new TIfcShapeRepresentation(&File);
  Wall->SetRepresentation(new TIfcProductDefinitionShape(&File));
  Wall->Representation()->Representations()->Add(Shape);
  // The innermost result gets a null operand, and each later one wraps the one before it.
  TIfcBooleanResult* Inner = nullptr;
  // Each result adds at least one level of JSON. With the objects around them, IfcJsonMaxDepth
  // results are sure to pass the limit.
  for (int I = 0; I < IfcJsonMaxDepth; ++I) {
    auto* Result = new TIfcBooleanResult(&File);
    Result->SetFirstOperand(Inner);
    Inner = Result;
  }
  Shape->Items()->Add(Inner);
  // The tree writer and the direct text writer each have to enforce the limit, and with the same
  // message.
  for (const std::function<void()>& Write : std::vector<std::function<void()>>{[&] { IfcToJson(File); },
                                                                             [&] { IfcToJsonText(File); }})
    EXPECT_EQ(IfcErrorOf(Write),
              Format("IFC model nests objects deeper than %d levels of JSON, cannot write it", IfcJsonMaxDepth));
}

}  // namespace
}  // namespace tavrel
