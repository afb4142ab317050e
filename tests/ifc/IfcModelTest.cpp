// Model operations: the project of a file, the top-level instances of a save, decomposition,
// containment, mesh bodies, default units and the model context.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ifc/IfcTestUtils.h"
#include "ifc/TavrelIfc.h"

namespace tavrel {
namespace {

// Builds small models in memory and runs one model operation at a time on them, then compares the
// resulting object graph mostly by pointer identity. Objects are made with a TIfcFile on the stack
// as owner, so the tests hold plain pointers and free nothing themselves. Expected failures pass
// through InvalidIfcMessage, which turns an EInvalidIfc into its text, or a fixed marker when
// nothing is thrown, so one comparison covers both the throw and its wording. Lists are copied
// into vectors by Items, which lets a whole walk be compared in order. Operations that log rather
// than throw run while a TIfcWarnings is alive, and its items are checked afterwards.
std::string InvalidIfcMessage(const std::function<void()>& F) {
  try {
    F();
  } catch (const EInvalidIfc& E) {
    return E.what();
  }
  return "(no EInvalidIfc)";
}

// Accepts the 8-4-4-4-12 layout of a UUID in lowercase hex: 32 digits and 4 dashes give the 36
// characters. An id with uppercase digits or surrounding braces fails.
bool IsGeneratedGlobalId(const std::string& Id) {
  if (Id.size() != 36) return false;
  for (size_t P = 0; P < Id.size(); ++P) {
    const bool Dash = P == 8 || P == 13 || P == 18 || P == 23;
    // Compares both ways at once: a dash outside the four positions fails, and so does another
    // character in one of them.
    if (Dash != (Id[P] == '-')) return false;
    if (!Dash && !((Id[P] >= '0' && Id[P] <= '9') || (Id[P] >= 'a' && Id[P] <= 'f'))) return false;
  }
  return true;
}

// The vector borrows the pointers. Comparing two such vectors therefore tests identity and order,
// not equal contents, and the result may outlive the list but not the objects.
std::vector<TIfcPersistent*> Items(const TIfcPersistentList& List) {
  std::vector<TIfcPersistent*> Result;
  for (int32_t I = 0; I < List.Count(); ++I) Result.push_back(List.Items(I));
  return Result;
}

TEST(IfcModel, NewProjectIsMyProject) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  EXPECT_EQ(Project->IfcName(), "My Project");
  // Also when made by its class (as the reader makes it).
  TComponent* Made = TIfcProject::StaticClassInfo().Create(&File);
  // The cast is sound because the class info of TIfcProject made the object.
  EXPECT_EQ(static_cast<TIfcProject*>(Made)->IfcName(), "My Project");
}

// The same list grows from no project to one and then two. FindProject gets nothing but the list,
// so no project has to be set on the file.
TEST(IfcModel, FindProjectWantsExactlyOne) {
  TIfcFile File(nullptr);
  auto* Wall = new TIfcWall(&File);
  auto* Site = new TIfcSite(&File);
  auto* Project = new TIfcProject(&File);
  auto* Second = new TIfcProject(&File);
  TIfcPersistentList Data;
  Data.Add(Wall);
  EXPECT_EQ(InvalidIfcMessage([&] { TIfcFile::FindProject(Data); }), "IFC file does not contain any TIfcProject");
  Data.Add(Project);
  Data.Add(Site);
  // The project stands between a wall and a site here: its position does not matter, and objects
  // of other classes are passed over.
  EXPECT_EQ(TIfcFile::FindProject(Data), Project);
  Data.Add(Second);
  EXPECT_EQ(InvalidIfcMessage([&] { TIfcFile::FindProject(Data); }), "IFC file contains more than one TIfcProject");
  // An empty list gives the same message as a list that holds only a wall.
  EXPECT_EQ(InvalidIfcMessage([&] { TIfcFile::FindProject(TIfcPersistentList()); }),
            "IFC file does not contain any TIfcProject");
}

TEST(IfcModel, CollectDataInstancesWalksInPreOrder) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  File.SetProject(Project);
  auto* Site = new TIfcSite(&File);
  // Set before the walk to show that an id already present is kept, while listed objects without
  // one receive a generated id.
  Site->SetGlobalId("site-id-as-read");
  auto* Building = new TIfcBuilding(&File);
  // Relationships refer back to both sides: the model is full of cycles.
  Project->AddIsDecomposedBy(Site);
  Site->AddIsDecomposedBy(Building);
  // One placement shared by two products; its point is walked through, not listed.
  auto* Placement = new TIfcLocalPlacement(&File);
  auto* Axes = new TIfcAxis2Placement3D(&File);
  auto* Origin = new TIfcCartesianPoint(&File, TVector3(1, 2, 3));
  Axes->SetLocation(Origin);
  Placement->SetRelativePlacement(Axes);
  Site->SetObjectPlacement(Placement);
  Building->SetObjectPlacement(Placement);
  // The file owns this wall, but no attribute leads to it from the project. Ownership alone must
  // not put an object into the result.
  auto* Unreached = new TIfcWall(&File);

  auto Result = File.CollectDataInstances();
  // AddIsDecomposedBy made these two relationships itself, so they have to be fetched from the
  // lists before they can be expected.
  TIfcRelAggregates* SiteRel = Project->IsDecomposedBy()->Items(0);
  TIfcRelAggregates* BuildingRel = Site->IsDecomposedBy()->Items(0);
  // Attributes in name order: a site reaches IsDecomposedBy before ObjectPlacement.
  const std::vector<TIfcPersistent*> Expected{Project, SiteRel, Site, BuildingRel, Building, Placement};
  // The walk goes down through the site's decomposition to the building first, so the shared
  // placement is met there and stands after Building. When the site's own ObjectPlacement comes
  // up, the placement is already known and is not listed again. If the site took ObjectPlacement
  // first, Placement would precede BuildingRel.
  EXPECT_EQ(Items(*Result), Expected);
  EXPECT_EQ(Site->GlobalId(), "site-id-as-read");
  for (TIfcPersistent* Item : {static_cast<TIfcPersistent*>(Project), static_cast<TIfcPersistent*>(SiteRel),
                               static_cast<TIfcPersistent*>(Building), static_cast<TIfcPersistent*>(Placement)})
    EXPECT_TRUE(IsGeneratedGlobalId(Item->GlobalId())) << Item->GlobalId();
  // The point was reached through the axes but is not listed, and objects that are not listed get
  // no id.
  EXPECT_EQ(Origin->GlobalId(), "");
  EXPECT_EQ(Unreached->GlobalId(), "");

  // A second walk keeps the GlobalIds given by the first.
  const std::string ProjectId = Project->GlobalId();
  // Items copies the pointers while the temporary result is still alive, so the comparison does
  // not touch a freed list.
  EXPECT_EQ(Items(*File.CollectDataInstances()), Expected);
  EXPECT_EQ(Project->GlobalId(), ProjectId);
}

TEST(IfcModel, CollectDataInstancesNeedsAProjectAndSurvivesLongChains) {
  TIfcFile File(nullptr);
  // Without a project on the file there is nowhere to start, and the walk reports it with the same
  // text as FindProject.
  EXPECT_EQ(InvalidIfcMessage([&] { File.CollectDataInstances(); }), "IFC file does not contain any TIfcProject");
  auto* Project = new TIfcProject(&File);
  File.SetProject(Project);
  auto* Site = new TIfcSite(&File);
  Project->AddIsDecomposedBy(Site);
  // Far deeper than a recursive walk could go on the stack.
  constexpr int Chain = 100000;
  TIfcObjectPlacement* Previous = nullptr;
  // The first placement hangs on the site and each later one on its predecessor, so the walk has
  // to follow 100000 links one after another.
  for (int I = 0; I < Chain; ++I) {
    auto* Placement = new TIfcLocalPlacement(&File);
    if (Previous)
      Previous->SetPlacementRelTo(Placement);
    else
      Site->SetObjectPlacement(Placement);
    Previous = Placement;
  }
  auto Result = File.CollectDataInstances();
  // The 3 are the project, its relationship and the site. The chain then fills indexes 3 to
  // 100002, ending with the placement made last.
  ASSERT_EQ(Result->Count(), 3 + Chain);
  EXPECT_EQ(Result->Items(3), Site->ObjectPlacement());
  EXPECT_EQ(Result->Items(3 + Chain - 1), Previous);
}

// The per-object tables of the walks: a walk finds only the objects it met itself (not those of
// an earlier walk, whose notes the objects still carry), and a table made while another is alive
// keeps apart from it, also when both meet the same objects in another order.
TEST(IfcModel, ObjectTablesOfWalksKeepApart) {
  TIfcFile File(nullptr);
  std::vector<TIfcPersistent*> Objects;
  // All five points have equal coordinates, so a table can tell them apart only by identity.
  for (int I = 0; I < 5; ++I) Objects.push_back(new TIfcCartesianPoint(&File, TVector3(0, 0, 0)));
  {
    // This table ends with the block, but leaves its notes on the five objects. Its values 100 to
    // 104 must not turn up in a later table.
    TIfcObjectTable<int> Earlier;
    for (int I = 0; I < 5; ++I) Earlier[*Objects[I]] = 100 + I;
  }
  TIfcObjectTable<int> Outer;
  EXPECT_EQ(Outer.Find(*Objects[0]), nullptr);
  // Objects 3 and 1 enter in this order, so that order of entry and order of creation differ.
  Outer[*Objects[3]] = 3;
  Outer[*Objects[1]] = 1;
  {
    TIfcObjectTable<char> Inner;
    EXPECT_EQ(Inner.Find(*Objects[3]), nullptr);
    // Runs backwards so that the objects get other places than in Outer: object 3 enters second
    // here but was the first there.
    for (int I = 4; I >= 0; --I) Inner[*Objects[I]] = static_cast<char>('a' + I);
    for (int I = 0; I < 5; ++I) {
      ASSERT_NE(Inner.Find(*Objects[I]), nullptr) << I;
      EXPECT_EQ(*Inner.Find(*Objects[I]), 'a' + I) << I;
    }
    // Outer is written again after Inner has overwritten notes on the same objects. Its older rows
    // for 3 and 1 must still be found.
    Outer[*Objects[0]] = 0;
  }
  for (int I : {0, 1, 3}) {
    ASSERT_NE(Outer.Find(*Objects[I]), nullptr) << I;
    EXPECT_EQ(*Outer.Find(*Objects[I]), I) << I;
  }
  // Objects 2 and 4 were entered in the two finished tables but never in Outer.
  EXPECT_EQ(Outer.Find(*Objects[2]), nullptr);
  EXPECT_EQ(Outer.Find(*Objects[4]), nullptr);
  // A row made before many more stays where it was.
  int& First = Outer[*Objects[2]];
  // The reference First is held while 2000 rows are added. Storage that moved its rows on growth
  // would leave First dangling, and the write after the loop would miss the row.
  for (int I = 0; I < 2000; ++I) Outer[*new TIfcCartesianPoint(&File, TVector3(0, 0, 0))] = -1;
  First = 2;
  EXPECT_EQ(*Outer.Find(*Objects[2]), 2);
}

// Two children give two relationships with one child apiece, not one relationship with two.
TEST(IfcModel, EveryDecompositionMakesItsOwnRelationship) {
  TIfcFile File(nullptr);
  auto* Building = new TIfcBuilding(&File);
  auto* Ground = new TIfcBuildingStorey(&File);
  auto* First = new TIfcBuildingStorey(&File);
  Building->AddIsDecomposedBy(Ground);
  Building->AddIsDecomposedBy(First);
  ASSERT_EQ(Building->IsDecomposedBy()->Count(), 2);
  TIfcObjectDefinition* Children[] = {Ground, First};
  // Checks the links from both ends: parent to relationship to child, and back through the child's
  // Decomposes. The walks and the reader's models rely on such inverse lists too.
  for (int32_t I = 0; I < 2; ++I) {
    TIfcRelAggregates* Rel = Building->IsDecomposedBy()->Items(I);
    EXPECT_EQ(Rel->Owner(), &File);
    EXPECT_EQ(Rel->RelatingObject(), Building);
    ASSERT_EQ(Rel->RelatedObjects()->Count(), 1);
    EXPECT_EQ(Rel->RelatedObjects()->Items(0), Children[I]);
    ASSERT_EQ(Children[I]->Decomposes()->Count(), 1);
    EXPECT_EQ(Children[I]->Decomposes()->Items(0), Rel);
  }
  EXPECT_NE(Building->IsDecomposedBy()->Items(0), Building->IsDecomposedBy()->Items(1));
}

// Unlike decomposition, containment gathers its products in one relationship, as long as the
// structure has exactly one and that one relates this structure.
TEST(IfcModel, ContainmentReusesOnlyASingleRelationship) {
  TIfcFile File(nullptr);
  auto* Storey = new TIfcBuildingStorey(&File);
  auto* Wall = new TIfcWall(&File);
  auto* Slab = new TIfcSlab(&File);
  auto* Proxy = new TIfcSpatialZone(&File);  // a product that is no element
  Storey->AddContainedElement(Wall);
  Storey->AddContainedElement(Proxy);
  Storey->AddContainedElement(Slab);
  ASSERT_EQ(Storey->ContainsElements()->Count(), 1);
  TIfcRelContainedInSpatialStructure* Rel = Storey->ContainsElements()->Items(0);
  EXPECT_EQ(Rel->RelatingStructure(), Storey);
  ASSERT_EQ(Rel->RelatedElements()->Count(), 3);
  EXPECT_EQ(Rel->RelatedElements()->Items(1), Proxy);
  ASSERT_EQ(Wall->ContainedInStructure()->Count(), 1);
  EXPECT_EQ(Wall->ContainedInStructure()->Items(0), Rel);
  TObjectListOf<TIfcElement> Elements;
  // The relationship holds three products, but the spatial zone is no TIfcElement and is left out,
  // which gives 2.
  Storey->GetContainedElements(Elements);
  ASSERT_EQ(Elements.Count(), 2);
  EXPECT_EQ(Elements.Items(0), Wall);
  EXPECT_EQ(Elements.Items(1), Slab);

  // A single relationship that relates another structure is not reused.
  auto* Other = new TIfcBuildingStorey(&File);
  // Put into the list by hand, so Rel still names Storey as its structure. The next call finds a
  // single relationship that is not Other's own and makes a new one.
  Other->ContainsElements()->Add(Rel);
  Other->AddContainedElement(Wall);
  ASSERT_EQ(Other->ContainsElements()->Count(), 2);
  // With two relationships every call adds one more.
  Other->AddContainedElement(Slab);
  EXPECT_EQ(Other->ContainsElements()->Count(), 3);
  // The wall is in Rel and in the relationship made for Other. Adding it elsewhere did not take it
  // out of the first storey.
  EXPECT_EQ(Wall->ContainedInStructure()->Count(), 2);
  // The list is not cleared; the elements of every relationship come in order (Rel's three first).
  Other->GetContainedElements(Elements);
  // Two elements were there before, Rel adds Wall and Slab again without the zone, and the two
  // newer relationships add one each: 6. Duplicates are kept.
  EXPECT_EQ(Elements.Count(), 2 + 2 + 1 + 1);
}

// Input indexes count from 0 and stored ones from 1. In the first case the run 0, 1, 2 becomes 1,
// 2, 3, while the run 2, 3 is too short and yields a warning instead of a face. The end of the
// array closes a last run as well, any negative number separates, and empty runs between
// separators are passed over without a warning.
TEST(IfcModel, MeshRepresentationCutsFacesAtNegativeIndexes) {
  const TVector3 Vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}};
  const struct {
    std::vector<int32_t> Indexes;
    std::vector<std::vector<int32_t>> Faces;
    size_t Warnings;
  } Cases[] = {
      {{0, 1, 2, -1, 2, 3, -1}, {{1, 2, 3}}, 1},
      {{0, 1, 2, 3}, {{1, 2, 3, 4}}, 0},
      {{-1, -1, 0, 1, 2, -1, -1, -5, 3, 4, 5, -1}, {{1, 2, 3}, {4, 5, 6}}, 0},
      {{0, -1, 1, 2}, {}, 2},
      {{}, {}, 0},
  };
  for (const auto& C : Cases) {
    TIfcFile File(nullptr);
    auto* Project = new TIfcProject(&File);
    Project->SetupModelContext();
    TIfcGeometricRepresentationContext* Context = Project->FindModelContext();
    auto* Wall = new TIfcWall(&File);
    TIfcWarnings Warnings;
    // The last argument ends up as Closed of the face set.
    Wall->AddMeshRepresentation(Context, Vertices, C.Indexes, true);
    EXPECT_EQ(Warnings.Items.size(), C.Warnings);
    for (const std::string& W : Warnings.Items) EXPECT_EQ(W, "IFC|Degenerate face with less than 3 vertices");

    auto* Product = dynamic_cast<TIfcProductDefinitionShape*>(Wall->Representation());
    ASSERT_NE(Product, nullptr);
    ASSERT_EQ(Product->Representations()->Count(), 1);
    auto* Shape = dynamic_cast<TIfcShapeRepresentation*>(Product->Representations()->Items(0));
    ASSERT_NE(Shape, nullptr);
    EXPECT_EQ(Shape->RepresentationIdentifier(), "Body");
    EXPECT_EQ(Shape->RepresentationType(), "Tessellation");
    EXPECT_EQ(Shape->ContextOfItems(), Context);
    ASSERT_EQ(Context->RepresentationsInContext()->Count(), 1);
    EXPECT_EQ(Context->RepresentationsInContext()->Items(0), Shape);
    ASSERT_EQ(Shape->OfProductRepresentation()->Count(), 1);
    EXPECT_EQ(Shape->OfProductRepresentation()->Items(0), Product);
    // This inverse list is not filled by the call, unlike the ones checked just before.
    EXPECT_EQ(Product->ShapeOfProduct()->Count(), 0);
    ASSERT_EQ(Shape->Items()->Count(), 1);
    auto* FaceSet = dynamic_cast<TIfcPolygonalFaceSet*>(Shape->Items()->Items(0));
    ASSERT_NE(FaceSet, nullptr);
    EXPECT_TRUE(FaceSet->Closed());
    // No second index table is given, so the face indexes refer to the coordinates directly.
    EXPECT_EQ(FaceSet->PnIndex()->Items.Count(), 0);
    ASSERT_NE(FaceSet->Coordinates(), nullptr);
    const TVector3List& Coords = FaceSet->Coordinates()->CoordList()->Items;
    // All six vertices are stored in every case, also when no face uses them. Dropping unused ones
    // would shift the indexes.
    ASSERT_EQ(Coords.Count(), 6);
    EXPECT_EQ(Comps(Coords[5]), Comps(Vertices[5]));
    std::vector<std::vector<int32_t>> Faces;
    for (int32_t I = 0; I < FaceSet->Faces()->Count(); ++I) {
      TIfcIndexedPolygonalFace* Face = FaceSet->Faces()->Items(I);
      ASSERT_EQ(Face->ToFaceSet()->Count(), 1);
      EXPECT_EQ(Face->ToFaceSet()->Items(0), FaceSet);
      const TIntegerList& Index = Face->CoordIndex()->Items;
      Faces.emplace_back(Index.begin(), Index.end());
    }
    EXPECT_EQ(Faces, C.Faces);
  }
}

TEST(IfcModel, SecondMeshJoinsTheSameProductRepresentation) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  Project->SetupModelContext();
  auto* Wall = new TIfcWall(&File);
  const TVector3 Vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const int32_t Indexes[] = {0, 1, 2};
  Wall->AddMeshRepresentation(Project->FindModelContext(), Vertices, Indexes, false);
  TIfcProductRepresentation* Product = Wall->Representation();
  Wall->AddMeshRepresentation(Project->FindModelContext(), Vertices, Indexes, false);
  // The second call adds a shape to the representation the wall already has. Replacing it would
  // lose the first mesh.
  EXPECT_EQ(Wall->Representation(), Product);
  ASSERT_EQ(Product->Representations()->Count(), 2);
  EXPECT_NE(Product->Representations()->Items(0), Product->Representations()->Items(1));
  EXPECT_EQ(Project->FindModelContext()->RepresentationsInContext()->Count(), 2);
}

TEST(IfcModel, DefaultUnitsAreFourSIUnits) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  Project->SetupDefaultUnits();
  TIfcUnitAssignment* First = Project->UnitsInContext();
  ASSERT_NE(First, nullptr);
  const struct {
    TIfcUnitEnum Type;
    TIfcSIUnitName Name;
    int32_t LengthExponent;
  } Expected[] = {
      {TIfcUnitEnum::PlaneAngleUnit, TIfcSIUnitName::Radian, 0},
      {TIfcUnitEnum::LengthUnit, TIfcSIUnitName::Metre, 1},
      {TIfcUnitEnum::AreaUnit, TIfcSIUnitName::Square_Metre, 2},
      {TIfcUnitEnum::VolumeUnit, TIfcSIUnitName::Cubic_Metre, 3},
  };
  ASSERT_EQ(First->Units()->Count(), 4);
  // Remembers the exponents of the previous unit, to catch neighbouring units that share one
  // object.
  TIfcDimensionalExponents* Seen = nullptr;
  for (int32_t I = 0; I < 4; ++I) {
    auto* Unit = dynamic_cast<TIfcSIUnit*>(First->Units()->Items(I));
    ASSERT_NE(Unit, nullptr);
    EXPECT_EQ(Unit->UnitType(), Expected[I].Type);
    EXPECT_EQ(Unit->IfcName(), Expected[I].Name);
    EXPECT_EQ(Unit->Prefix(), TIfcSIPrefix::NotDefined);
    TIfcDimensionalExponents* D = Unit->Dimensions();
    ASSERT_NE(D, nullptr);
    EXPECT_NE(D, Seen);  // each unit has its own
    Seen = D;
    EXPECT_EQ(D->LengthExponent(), Expected[I].LengthExponent);
    EXPECT_EQ(D->MassExponent() + D->TimeExponent() + D->ElectricCurrentExponent() +
                  D->ThermodynamicTemperatureExponent() + D->AmountOfSubstanceExponent() +
                  D->LuminousIntensityExponent(),
              0);
  }
  Project->SetupDefaultUnits();
  // A repeated call makes a new assignment. The old one is not freed but stays with the file, so
  // comparing against its address is meaningful.
  EXPECT_NE(Project->UnitsInContext(), First);
  EXPECT_EQ(First->Owner(), &File);
}

TEST(IfcModel, ModelContextIsMadeOnceAndFoundExactly) {
  TIfcFile File(nullptr);
  auto* Project = new TIfcProject(&File);
  EXPECT_EQ(Project->FindModelContext(), nullptr);
  // Neither a context named in other letter case nor a 2D one counts.
  auto* Lower = new TIfcGeometricRepresentationContext(&File);
  Lower->SetContextType("model");
  Lower->SetCoordinateSpaceDimension(3);
  auto* Plan = new TIfcGeometricRepresentationContext(&File);
  Plan->SetContextType("Model");
  Plan->SetCoordinateSpaceDimension(2);
  Project->RepresentationContexts()->Add(Lower);
  Project->RepresentationContexts()->Add(Plan);
  EXPECT_EQ(Project->FindModelContext(), nullptr);

  Project->SetupModelContext();
  Project->SetupModelContext();
  // Lower, Plan and one new context: the second setup call found the context of the first and
  // added nothing.
  ASSERT_EQ(Project->RepresentationContexts()->Count(), 3);
  TIfcGeometricRepresentationContext* Context = Project->FindModelContext();
  ASSERT_NE(Context, nullptr);
  EXPECT_EQ(Context, Project->RepresentationContexts()->Items(2));
  EXPECT_EQ(Context->ContextType(), "Model");
  EXPECT_EQ(Context->ContextIdentifier(), "");
  EXPECT_EQ(Context->CoordinateSpaceDimension(), 3);
  // The literal needs its f, because the float and the double nearest to 0.0001 are different
  // values.
  EXPECT_EQ(Context->Precision(), 0.0001f);
  EXPECT_EQ(Context->TrueNorth(), nullptr);
  auto* Axes = dynamic_cast<TIfcAxis2Placement3D*>(Context->WorldCoordinateSystem());
  ASSERT_NE(Axes, nullptr);
  auto* Location = dynamic_cast<TIfcCartesianPoint*>(Axes->Location());
  ASSERT_NE(Location, nullptr);
  EXPECT_EQ(Comps(Location->Coordinates()->Value), Comps(TVector3(0, 0, 0)));
  ASSERT_NE(Axes->Axis(), nullptr);
  ASSERT_NE(Axes->RefDirection(), nullptr);
  // Z points up and X is the reference direction, at the origin: the world axes are the identity
  // placement.
  EXPECT_EQ(Comps(Axes->Axis()->DirectionRatios()->Value), Comps(TVector3(0, 0, 1)));
  EXPECT_EQ(Comps(Axes->RefDirection()->DirectionRatios()->Value), Comps(TVector3(1, 0, 0)));
}

}  // namespace
}  // namespace tavrel
