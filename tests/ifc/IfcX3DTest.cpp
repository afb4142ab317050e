// Converting IFC models into X3D node graphs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "base/TavrelStreams.h"
#include "ifc/TavrelIfcX3D.h"
#include "tests/base/LogTestUtils.h"
#include "tests/ifc/IfcTestUtils.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

using namespace tavrel;

namespace {

// Stands in for the axis curves: a Shape with an empty LineSet and the curve appearance.
class TTestAxisCurve : public TIfcCurve {
 public:
  using TIfcCurve::TIfcCurve;
  // SurfaceAppearance is ignored because a LineSet is drawn as lines. The curve appearance may be
  // null, and the shape then keeps an empty appearance field.
  TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                                TAppearanceNode* CurveAppearance) override {
    auto* Shape = new TShapeNode(std::string(), Mapping.BaseUrl());
    Shape->FdGeometry->SetValue(new TLineSetNode(std::string(), Mapping.BaseUrl()));
    if (CurveAppearance) Shape->FdAppearance->SetValue(CurveAppearance);
    // Registering the shape under the product it was built for lets the grid test look each axis
    // shape up and find the grid.
    Mapping.RegisterShape(Shape, Product);
    return Shape;
  }
};

// Writes the graph in X3D classic encoding to memory. The size is passed to the string explicitly,
// so the buffer needs no terminating zero.
std::string ClassicText(TX3DNode* Node) {
  TMemoryStream S;
  WriteX3DClassicStream(Node, S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// The cast is unchecked, so Node must really be a TAbstractNode. A test for a missing key calls
// FindMetadata instead, which gives null when there is no entry.
std::string Meta(TX3DNode* Node, const std::string& Key) {
  return static_cast<TAbstractNode*>(Node)->MetadataString(Key);
}

// Like the other builders here, this passes the file to the entity's constructor and returns a raw
// pointer, which the tests never delete.
TIfcCartesianPoint* Point(TIfcFile& F, const TVector3& V) {
  auto* P = new TIfcCartesianPoint(&F);
  P->Coordinates()->Value = V;
  return P;
}

// A closed shell of one square face.
TIfcClosedShell* SquareShell(TIfcFile& F) {
  auto* Loop = new TIfcPolyLoop(&F);
  // The corners run counterclockwise seen from +Z, and the first is not repeated at the end. The
  // face test relies on this order for its indexes 0 to 3.
  for (const TVector3& V : {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0)})
    Loop->Polygon()->Add(Point(F, V));
  auto* Bound = new TIfcFaceOuterBound(&F);
  Bound->SetBound(Loop);
  auto* Face = new TIfcFace(&F);
  Face->Bounds()->Add(Bound);
  auto* Shell = new TIfcClosedShell(&F);
  Shell->CfsFaces()->Add(Face);
  return Shell;
}

// Wraps one item in one representation, so a build gives a group for the shape, in it a list of
// representations, and in that a list of items.
TIfcProductDefinitionShape* ShapeOf(TIfcFile& F, TIfcRepresentationItem* Item) {
  auto* Rep = new TIfcShapeRepresentation(&F);
  Rep->Items()->Add(Item);
  auto* Pds = new TIfcProductDefinitionShape(&F);
  Pds->Representations()->Add(Rep);
  return Pds;
}

// Takes over a node that no parent holds, so a failed ASSERT, which returns early from the test,
// still frees the graph.
std::unique_ptr<TX3DNode> Own(TX3DNode* N) { return std::unique_ptr<TX3DNode>(N); }

// Searches depth first in child order and returns null when there is no shape. The callers use the
// result without a null check, so they pass only graphs expected to contain one.
TShapeNode* FirstShape(TX3DNode* Node) {
  if (auto* S = dynamic_cast<TShapeNode*>(Node)) return S;
  if (auto* G = dynamic_cast<TAbstractGroupingNode*>(Node))
    for (int32_t I = 0; I < static_cast<int32_t>(G->FdChildren->Count()); ++I)
      if (TShapeNode* S = FirstShape(G->FdChildren->Items(I))) return S;
  return nullptr;
}

}  // namespace

// Covers both orders of destruction: a shape that dies before the mapping must take its entry with
// it, and a mapping that dies first must leave the remaining shape deletable.
TEST(IfcX3DMapping, ShapeToProductFollowsTheShapesAndOutlivesNothing) {
  TIfcFile F(nullptr);
  auto* Wall = new TIfcWall(&F);
  // Held by pointer so that the test can destroy the mapping while Late is still alive.
  auto Mapping = std::make_unique<TTavrelIfcMapping>();
  auto* Early = new TShapeNode;
  auto* Late = new TShapeNode;
  Mapping->RegisterShape(Early, Wall);
  Mapping->RegisterShape(Late, Wall);
  auto Unrecorded = Own(new TShapeNode);
  Mapping->RegisterShape(static_cast<TShapeNode*>(Unrecorded.get()), nullptr);
  // Three shapes were registered but only two count, since a shape registered with a null product
  // gets no entry.
  EXPECT_EQ(Mapping->ShapeToProduct().size(), 2u);
  // Deleting the shape has to remove its entry, or the map would keep a dangling key.
  delete Early;
  EXPECT_EQ(Mapping->ShapeToProduct().size(), 1u);
  EXPECT_EQ(Mapping->ShapeToProduct().at(Late), Wall);
  Mapping.reset();
  delete Late;  // must not call into the freed mapping (ASan)
}

TEST(IfcX3DGroups, MetadataAndItemGroups) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Wall = new TIfcWall(&F);
  auto Node = Own(Wall->BuildNode(Mapping));
  EXPECT_EQ(Meta(Node.get(), "IFC_ClassName"), "TIfcWall");
  // Attributes never set on the wall must leave no metadata at all, which differs from an entry
  // holding an empty text.
  EXPECT_EQ(static_cast<TAbstractNode*>(Node.get())->FindMetadata("IFC_Name"), nullptr);
  EXPECT_EQ(static_cast<TAbstractNode*>(Node.get())->FindMetadata("IFC_Description"), nullptr);
  EXPECT_EQ(static_cast<TAbstractNode*>(Node.get())->FindMetadata("IFC_Tag"), nullptr);

  // An item without geometry: warned each build, skipped, its group stays.
  auto* Pds = ShapeOf(F, new TIfcLine(&F));
  // Declared outside the loop so that it gathers the warnings of both builds.
  TIfcWarnings W;
  for (int Build = 0; Build < 2; ++Build) {
    auto G = Own(BuildNode(*Pds, Mapping, nullptr, nullptr, nullptr));
    // Goes down two levels: the first child of the built group lists the representations, and the
    // first child of that lists the items.
    auto* List = static_cast<TGroupNode*>(static_cast<TGroupNode*>(G.get())->FdChildren->Items(0));
    EXPECT_EQ(Meta(List, "IFC_ListOfChildren"), "TIfcRepresentation");
    ASSERT_EQ(List->FdChildren->Count(), 1);
    auto* Items = static_cast<TGroupNode*>(List->FdChildren->Items(0));
    EXPECT_EQ(Meta(Items, "IFC_ListOfChildren"), "TIfcRepresentationItem");
    EXPECT_EQ(Items->FdChildren->Count(), 0);
  }
  // Two equal entries, one for each build, show that the warning is not suppressed after its first
  // appearance.
  EXPECT_EQ(W.Items, std::vector<std::string>(2, "|TODO: TIfcRepresentationItem.BuildNode not implemented for TIfcLine"));

  auto* Voids = new TIfcRelVoidsElement(&F);
  // The name is set on purpose: for this relation only the class name reaches the metadata, so
  // IFC_Name must still be missing below.
  Voids->SetIfcName("Ignored");
  auto V = Own(BuildNode(*Voids, Mapping));
  EXPECT_EQ(Meta(V.get(), "IFC_ClassName"), "TIfcRelVoidsElement");
  EXPECT_EQ(static_cast<TAbstractNode*>(V.get())->FindMetadata("IFC_Name"), nullptr);
  // The relation names no opening element, so its group is built but stays empty.
  EXPECT_EQ(static_cast<TGroupNode*>(V.get())->FdChildren->Count(), 0);
}

TEST(IfcX3DAppearance, NewMaterialAndSharedAppearanceChangedOnce) {
  auto Shape = Own(new TShapeNode);
  // The shape starts without an appearance, so the call has to create one with an unlit material.
  // The colour is taken as given, and the opacity of 1.5 ends up as 1.
  AdjustShapesAppearance(Shape.get(), TVector3(0.5f, 0.25f, 1), 1.5f, false);
  auto* Unlit = dynamic_cast<TUnlitMaterialNode*>(static_cast<TShapeNode*>(Shape.get())->GetAppearance()->GetMaterial());
  ASSERT_NE(Unlit, nullptr);
  EXPECT_EQ(Comps(Unlit->MaterialInfo()->MainColor()), Comps(TVector3(0.5f, 0.25f, 1)));
  EXPECT_FLOAT_EQ(Unlit->MaterialInfo()->Opacity(), 1);

  auto Group = Own(new TGroupNode);
  auto* Appearance = new TAppearanceNode;
  auto* Material = new TMaterialNode;
  Appearance->FdMaterial->SetValue(Material);
  // Both shapes hold the same appearance, so a walk over the shapes reaches it twice.
  for (int I = 0; I < 2; ++I) {
    auto* S = new TShapeNode;
    S->FdAppearance->SetValue(Appearance);
    static_cast<TGroupNode*>(Group.get())->AddChildren(S, true);
  }
  // Must be read before the call, which changes this same material in place.
  const TVector3 Before = Material->MaterialInfo()->MainColor();
  AdjustShapesAppearance(Group.get(), TVector3(0.5f, 0.5f, 0.5f), 0.3f, true);
  // For an existing material the given colour is a factor, applied once per appearance and not
  // once per shape. A component of 0.8 becomes 0.4; applying it twice would give 0.2.
  EXPECT_EQ(Comps(Material->MaterialInfo()->MainColor()), Comps(Before * 0.5f));
  EXPECT_FLOAT_EQ(Material->MaterialInfo()->Opacity(), 0.3f);
  // With true as the last argument the emissive colour also takes the scaled main colour, and the
  // shapes' shading is set, as the next check shows on the second shape.
  EXPECT_EQ(Comps(Material->FdEmissiveColor->Value()), Comps(Before * 0.5f));
  EXPECT_EQ(static_cast<TShapeNode*>(static_cast<TGroupNode*>(Group.get())->FdChildren->Items(1))->GetShading(), 3);
}

TEST(IfcX3DProducts, AppearancesOpeningsAndGrids) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  // No representation: no group, no appearance.
  auto Bare = Own((new TIfcWall(&F))->BuildNode(Mapping));
  EXPECT_EQ(static_cast<TTransformNode*>(Bare.get())->FdChildren->Count(), 0);

  auto* Wall = new TIfcWall(&F);
  Wall->SetRepresentation(ShapeOf(F, SquareShell(F)));
  auto Plain = Own(Wall->BuildNode(Mapping));
  // This wall has geometry but no openings yet, so it is opaque. It is the baseline for the second
  // build of the same wall below.
  EXPECT_FLOAT_EQ(FirstShape(Plain.get())->GetAppearance()->GetMaterial()->MaterialInfo()->Opacity(), 1);

  auto* Opening = new TIfcOpeningElement(&F);
  Opening->SetRepresentation(ShapeOf(F, SquareShell(F)));
  auto* Voids = new TIfcRelVoidsElement(&F);
  Voids->SetRelatedOpeningElement(Opening);
  // Only this link differs from the first build, so the changes in opacity and child count come
  // from the opening.
  Wall->HasOpenings()->Add(Voids);
  auto Faded = Own(Wall->BuildNode(Mapping));
  auto* T = static_cast<TTransformNode*>(Faded.get());
  ASSERT_EQ(T->FdChildren->Count(), 2);
  // A wall with openings is made see-through, at opacity 0.2, so that the opening shapes inside it
  // can be seen. The wall's own geometry comes first, the opening second.
  EXPECT_FLOAT_EQ(FirstShape(T->FdChildren->Items(0))->GetAppearance()->GetMaterial()->MaterialInfo()->Opacity(), 0.2f);
  TShapeNode* Hole = FirstShape(T->FdChildren->Items(1));
  EXPECT_EQ(Hole->GetShading(), 3);
  EXPECT_FLOAT_EQ(Hole->GetAppearance()->GetMaterial()->MaterialInfo()->Opacity(), 1);
  // The opening's shape belongs to the opening element, not to the wall whose graph contains it.
  EXPECT_EQ(Mapping.ShapeToProduct().at(Hole), Opening);

  auto* Grid = new TIfcGrid(&F);
  // UAxes is listed twice to get two U axes, followed by one W axis. With the V axis added below
  // the grid has four axes.
  for (TIfcGridAxisList* List : {Grid->UAxes(), Grid->UAxes(), Grid->WAxes()}) {
    auto* Axis = new TIfcGridAxis(&F);
    Axis->SetAxisCurve(new TTestAxisCurve(&F));
    List->Add(Axis);
  }
  Grid->VAxes()->Add(new TIfcGridAxis(&F));  // no curve: skipped
  auto G = Own(Grid->BuildNode(Mapping));
  auto* GT = static_cast<TTransformNode*>(G.get());
  // Four axes give three shapes, because the V axis has no curve to build from.
  ASSERT_EQ(GT->FdChildren->Count(), 3);
  // The two U axes are red and the W axis is blue, in the order of the grid's children. The V
  // colour is not covered here.
  const TVector3 Colors[3] = {TVector3(1, 0, 0), TVector3(1, 0, 0), TVector3(0, 0, 1)};
  for (int I = 0; I < 3; ++I) {
    auto* S = static_cast<TShapeNode*>(GT->FdChildren->Items(I));
    // The casts are unchecked: they rely on the axis curve returning a bare Shape and on the curve
    // appearance having an unlit material, whose colour is the emissive one.
    EXPECT_EQ(Comps(static_cast<TUnlitMaterialNode*>(S->GetAppearance()->GetMaterial())->FdEmissiveColor->Value()),
              Comps(Colors[I]));
    EXPECT_EQ(Mapping.ShapeToProduct().at(S), Grid);
  }
}

// Checks how placements turn directions into an axis and angle, and what comes out when directions
// or a usable location are missing.
TEST(IfcX3DPlacements, Rotations) {
  TIfcFile F(nullptr);
  auto Dir = [&](const TVector3& V) {
    auto* D = new TIfcDirection(&F);
    D->DirectionRatios()->Value = V;
    return D;
  };
  // Rotation holds the axis in its first three components and the angle in radians in W. LogLines
  // and Warnings are the counts expected from a single GetTransform call.
  struct TCase {
    TVector3 Ref;
    TVector4 Rotation;
    int LogLines;
    size_t Warnings;
  };
  const float Pi = static_cast<float>(M_PI);
  // The angle is that of the reference direction in the XY plane, from the X axis: (0, 1) gives a
  // quarter turn and (0, -1) gives minus a quarter turn, not three quarters. The last direction
  // has no XY part, so it gives angle 0 and a warning instead of the log line.
  for (const TCase& C : {TCase{TVector3(0, 1, 0), TVector4(0, 0, 1, Pi / 2), 1, 0},
                         TCase{TVector3(-1, 0, 0), TVector4(0, 0, 1, Pi), 1, 0},
                         TCase{TVector3(0, -1, 0), TVector4(0, 0, 1, -Pi / 2), 1, 0},
                         TCase{TVector3(0, 0, 1), TVector4(0, 0, 1, 0), 0, 1}}) {
    auto* P = new TIfcAxis2Placement2D(&F);
    P->SetLocation(Point(F, TVector3(1, 2, 0)));
    P->SetRefDirection(Dir(C.Ref));
    // The log and warning collectors are made anew for each case, so that the counts below don't
    // add up over the loop.
    tavrel::testing::TLogLines Log;
    TIfcWarnings W;
    TVector3 T;
    TVector4 R;
    P->GetTransform(T, R);
    EXPECT_EQ(Comps(T), Comps(TVector3(1, 2, 0)));
    // The angle is computed in floating point and gets a tolerance; the axis does not depend on
    // the direction and is compared without one.
    EXPECT_NEAR(R.W, C.Rotation.W, 1e-5f);
    EXPECT_EQ(Comps(R.XYZ()), Comps(C.Rotation.XYZ()));
    EXPECT_EQ(Log.CountContaining("Axis2Placement2D.GetTransform with P(0) not X axis"), C.LogLines);
    EXPECT_EQ(W.Items.size(), C.Warnings);
  }
  TVector3 T;
  TVector4 R;
  auto* P3 = new TIfcAxis2Placement3D(&F);
  // Nothing is set on this placement, so the rotation falls back to angle 0 about Z. Setting the
  // default Z axis and X direction explicitly must give the same.
  P3->GetTransform(T, R);
  EXPECT_EQ(Comps(R), Comps(TVector4(0, 0, 1, 0)));
  P3->SetAxis(Dir(TVector3(0, 0, 1)));
  P3->SetRefDirection(Dir(TVector3(1, 0, 0)));
  P3->GetTransform(T, R);
  EXPECT_EQ(Comps(R), Comps(TVector4(0, 0, 1, 0)));

  auto* A1 = new TIfcAxis1Placement(&F);
  A1->SetLocation(new TIfcPointOnCurve(&F));  // a point that is no cartesian point
  A1->GetTransform(T, R);
  EXPECT_EQ(Comps(T), Comps(TVector3(0, 0, 0)));
  // R still held (0, 0, 1, 0) from the placement before, so the zeros show that this call writes R
  // and doesn't leave it alone.
  EXPECT_EQ(Comps(R), Comps(TVector4(0, 0, 0, 0)));
}

TEST(IfcX3DFaces, OrientationBoundsAndEmptyLoops) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Shell = SquareShell(F);
  // The shell's only face already has the square as its outer bound; the two bounds added below
  // join it in the same face.
  auto* Face = Shell->CfsFaces()->Items(0);
  auto* Inner = new TIfcFaceBound(&F);
  auto* Loop = new TIfcPolyLoop(&F);
  for (const TVector3& V : {TVector3(0.2f, 0.2f, 0), TVector3(0.4f, 0.2f, 0), TVector3(0.4f, 0.4f, 0)})
    Loop->Polygon()->Add(Point(F, V));
  Inner->SetBound(Loop);
  // A false orientation means the loop is to be read backwards, so its last point comes out first.
  Inner->SetOrientation(false);
  Face->Bounds()->Add(Inner);
  auto* Empty = new TIfcFaceBound(&F);
  Empty->SetBound(new TIfcPolyLoop(&F));
  Face->Bounds()->Add(Empty);
  auto Node = Own(Shell->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto* Faces = static_cast<TIndexedFaceSetNode*>(static_cast<TShapeNode*>(Node.get())->FdGeometry->Value());
  const TInt32List& Ix = Faces->FdCoordIndex->Items();
  // Each bound adds its point indexes and a closing -1. The square gives 0 to 3, the triangle 4 to
  // 6, and the empty loop just the final -1.
  EXPECT_EQ(std::vector<int32_t>(Ix.begin(), Ix.end()), (std::vector<int32_t>{0, 1, 2, 3, -1, 4, 5, 6, -1, -1}));
  const TVector3List& Points = static_cast<TCoordinateNode*>(Faces->FdCoord->Value())->FdPoint->Items();
  // Reversal changes the order in which points are stored, not the indexes, which still run
  // upwards: index 4 is the loop's last point and index 6 its first.
  EXPECT_EQ(Comps(Points[4]), Comps(TVector3(0.4f, 0.4f, 0)));
  EXPECT_EQ(Comps(Points[6]), Comps(TVector3(0.2f, 0.2f, 0)));
  EXPECT_EQ(Meta(Node.get(), "IFC_ClassName"), "TIfcClosedShell");
  // The shell was built with a null product, so its shape is not recorded.
  EXPECT_TRUE(Mapping.ShapeToProduct().empty());
}

namespace {

// A null RelTo makes a placement relative to nothing, the end of a chain. At is the offset from
// RelTo and not an absolute position.
TIfcLocalPlacement* LocalPlacement(TIfcFile& F, const TVector3& At, TIfcObjectPlacement* RelTo) {
  auto* P = new TIfcLocalPlacement(&F);
  auto* A = new TIfcAxis2Placement3D(&F);
  A->SetLocation(Point(F, At));
  P->SetRelativePlacement(A);
  P->SetPlacementRelTo(RelTo);
  return P;
}

}  // namespace

// The graph is first nested by aggregation and containment, but a transform must sit under the
// placement its own is relative to. The test has products where the two agree and others where
// they don't.
TEST(IfcX3DReparenting, FollowsPlacementRelTo) {
  TIfcFile F(nullptr);
  auto* Project = new TIfcProject(&F);
  F.SetProject(Project);
  auto* Site = new TIfcSite(&F);
  auto* Building = new TIfcBuilding(&F);
  auto* Storey = new TIfcBuildingStorey(&F);
  auto* Wall = new TIfcWall(&F);
  auto* Mast = new TIfcWall(&F);
  Project->AddIsDecomposedBy(Site);
  Site->AddIsDecomposedBy(Building);
  Building->AddIsDecomposedBy(Storey);
  Storey->AddContainedElement(Wall);
  Storey->AddContainedElement(Mast);
  // Site relative to a placement no product has, itself relative to another such one.
  auto* Far = LocalPlacement(F, TVector3(100, 0, 0), nullptr);
  auto* Near = LocalPlacement(F, TVector3(10, 0, 0), Far);
  // Nested transforms add up, so the site lies at x = 100 + 10 + 1 = 111. That holds only if both
  // placements without a product get transforms of their own.
  Site->SetObjectPlacement(LocalPlacement(F, TVector3(1, 0, 0), Near));
  Building->SetObjectPlacement(LocalPlacement(F, TVector3(0, 0, 0), Site->ObjectPlacement()));
  Storey->SetObjectPlacement(LocalPlacement(F, TVector3(0, 0, 3), Building->ObjectPlacement()));
  Wall->SetObjectPlacement(LocalPlacement(F, TVector3(0, 1, 0), Storey->ObjectPlacement()));
  // The mast is contained in the storey but placed relative to the site. Left under the storey it
  // would wrongly get the storey's height of 3 as well.
  Mast->SetObjectPlacement(LocalPlacement(F, TVector3(0, 2, 0), Site->ObjectPlacement()));

  TTavrelIfcMapping Mapping;
  TIfcWarnings W;
  Mapping.Load(F, "file:///house/");
  // The streamed message is evaluated only when the check fails, that is when there is a first
  // item, so front() is never called on an empty list.
  EXPECT_TRUE(W.Items.empty()) << W.Items.front();
  // The lookup from placements to nodes is gone once Load has returned.
  EXPECT_EQ(Mapping.PlacementToNode(), nullptr);
  // Taking the root passes its ownership to the caller, hence the unique_ptr.
  std::unique_ptr<TX3DRootNode> Root(Mapping.TakeRootNode());
  ASSERT_TRUE(Root);
  // Root: project transform, then Far (made first), with Near inside it and the site inside that.
  ASSERT_EQ(Root->FdChildren->Count(), 2);
  auto* FarT = static_cast<TTransformNode*>(Root->FdChildren->Items(1));
  EXPECT_EQ(Meta(FarT, "IFC_ClassName"), "TIfcLocalPlacement");
  EXPECT_EQ(Comps(FarT->FdTranslation->Value()), Comps(TVector3(100, 0, 0)));
  ASSERT_EQ(FarT->FdChildren->Count(), 1);
  auto* NearT = static_cast<TTransformNode*>(FarT->FdChildren->Items(0));
  ASSERT_EQ(NearT->FdChildren->Count(), 1);
  auto* SiteT = static_cast<TTransformNode*>(NearT->FdChildren->Items(0));
  EXPECT_EQ(Meta(SiteT, "IFC_ClassName"), "TIfcSite");
  EXPECT_EQ(SiteT->BaseUrl(), "file:///house/");
  // The mast moved from the storey's containment group to the site; the wall and the storey stay.
  auto* Aggregation = static_cast<TGroupNode*>(SiteT->FdChildren->Items(0));
  auto* BuildingT = static_cast<TTransformNode*>(Aggregation->FdChildren->Items(0));
  auto* StoreyT = static_cast<TTransformNode*>(
      static_cast<TGroupNode*>(BuildingT->FdChildren->Items(0))->FdChildren->Items(0));
  EXPECT_EQ(Meta(StoreyT, "IFC_ClassName"), "TIfcBuildingStorey");
  auto* Contained = static_cast<TGroupNode*>(StoreyT->FdChildren->Items(0));
  // One child is left, and its translation identifies it as the wall.
  ASSERT_EQ(Contained->FdChildren->Count(), 1);
  EXPECT_EQ(Comps(static_cast<TTransformNode*>(Contained->FdChildren->Items(0))->FdTranslation->Value()),
            Comps(TVector3(0, 1, 0)));
  // The site now holds its aggregation group and, after it, the mast with its translation
  // unchanged.
  ASSERT_EQ(SiteT->FdChildren->Count(), 2);
  EXPECT_EQ(Comps(static_cast<TTransformNode*>(SiteT->FdChildren->Items(1))->FdTranslation->Value()),
            Comps(TVector3(0, 2, 0)));
}

// A wall whose transform the next such wall's transform also holds.
class TTwiceHeldWall : public TIfcWall {
 public:
  using TIfcWall::TIfcWall;
  // Points to a variable in the test that both walls share; it must be set before Load, since
  // BuildNode dereferences it.
  TTransformNode** Shared = nullptr;
  TTransformNode* BuildNode(TTavrelIfcMapping& Mapping) override {
    TTransformNode* T = TIfcWall::BuildNode(Mapping);
    // The first wall built finds the variable null and stores its transform there. The second adds
    // that transform to its own children, which gives it a second parent besides the project's
    // group.
    if (*Shared)
      T->AddChildren(*Shared, true);
    else
      *Shared = T;
    return T;
  }
};

TEST(IfcX3DReparenting, TransformInTwoGroupsStays) {
  TIfcFile F(nullptr);
  auto* Project = new TIfcProject(&F);
  F.SetProject(Project);
  TTransformNode* Shared = nullptr;
  auto* First = new TTwiceHeldWall(&F);
  auto* Second = new TTwiceHeldWall(&F);
  First->Shared = Second->Shared = &Shared;
  Project->AddIsDecomposedBy(First);
  Project->AddIsDecomposedBy(Second);
  // The outer placement belongs to no product, so the first wall's transform would have to move
  // under a new one. Having two parents, it cannot.
  First->SetObjectPlacement(LocalPlacement(F, TVector3(0, 0, 0), LocalPlacement(F, TVector3(5, 0, 0), nullptr)));
  TTavrelIfcMapping Mapping;
  TIfcWarnings W;
  Mapping.Load(F, "");
  std::unique_ptr<TX3DRootNode> Root(Mapping.TakeRootNode());
  ASSERT_EQ(W.Items.size(), 2u);
  EXPECT_EQ(W.Items[0], "IFC|Corresponding X3D node has more than one parent field, cannot fix parents to follow "
                        "placementRelTo");
  // Only the start is compared, because the rest of the message names the node.
  EXPECT_EQ(W.Items[1].rfind("IFC|Cannot find parent of \"", 0), 0u);
  EXPECT_EQ(Shared->ParentFieldsCount(), 2);
  // The transform for the outer placement was still created, but nothing was moved into it.
  EXPECT_EQ(static_cast<TTransformNode*>(Root->FdChildren->Items(1))->FdChildren->Count(), 0);
}

// All cases share one mapping, so they also show that it can be loaded again after an error.
TEST(IfcX3DLoad, BadInput) {
  TTavrelIfcMapping Mapping;
  {
    TIfcFile F(nullptr);
    EXPECT_EQ(IfcErrorOf([&] { Mapping.Load(F, ""); }), "IFC file does not contain any TIfcProject");
    EXPECT_EQ(Mapping.RootNode(), nullptr);
  }
  {
    // An aggregation naming an ancestor, and placements relative to each other in a ring.
    TIfcFile F(nullptr);
    auto* Project = new TIfcProject(&F);
    F.SetProject(Project);
    auto* Site = new TIfcSite(&F);
    auto* Building = new TIfcBuilding(&F);
    Project->AddIsDecomposedBy(Site);
    Site->AddIsDecomposedBy(Building);
    Building->AddIsDecomposedBy(Site);
    auto* A = LocalPlacement(F, TVector3(), nullptr);
    auto* B = LocalPlacement(F, TVector3(), A);
    // The ring can only be closed afterwards, as B has to exist before A can refer to it.
    A->SetPlacementRelTo(B);
    Site->SetObjectPlacement(A);
    Building->SetObjectPlacement(B);
    TIfcWarnings W;
    Mapping.Load(F, "");
    // The aggregation loop is reported first and the placement ring last. Neither stops the load.
    ASSERT_GE(W.Items.size(), 2u);
    EXPECT_EQ(W.Items[0].rfind("IFC|", 0), 0u);
    EXPECT_NE(W.Items.back().find("relative to a placement inside it"), std::string::npos);
    EXPECT_FALSE(ClassicText(Mapping.RootNode()).empty());  // finite: the writer walks it all
    Mapping.Load(F, "");  // the untaken root of the first load is freed (ASan)
  }
  {
    // Nesting too deep ends with an error, freeing what was built.
    TIfcFile F(nullptr);
    auto* Project = new TIfcProject(&F);
    F.SetProject(Project);
    TIfcObjectDefinition* Parent = Project;
    // Each proxy is the child of the one before, so the chain runs past MaxNesting.
    for (int I = 0; I < TTavrelIfcMapping::MaxNesting + 5; ++I) {
      auto* Child = new TIfcBuildingElementProxy(&F);
      Parent->AddIsDecomposedBy(Child);
      Parent = Child;
    }
    TX3DRootNode* Before = Mapping.RootNode();
    EXPECT_NE(IfcErrorOf([&] { Mapping.Load(F, ""); }).find("nested deeper"), std::string::npos);
    // A failed load leaves the root of the previous successful load in place.
    EXPECT_EQ(Mapping.RootNode(), Before);
  }
  // Walls each placed relative to the next one's placement: as many transforms nested in each
  // other, up to the limit; one more ends with an error, freeing what was built.
  for (const int32_t Walls : {TTavrelIfcMapping::MaxPlacementNesting, TTavrelIfcMapping::MaxPlacementNesting + 1}) {
    TIfcFile F(nullptr);
    auto* Project = new TIfcProject(&F);
    F.SetProject(Project);
    TIfcObjectPlacement* RelTo = nullptr;
    for (int32_t I = 0; I < Walls; ++I) {
      auto* Wall = new TIfcWall(&F);
      Project->AddIsDecomposedBy(Wall);
      // Each wall's placement is relative to that of the wall made before it, and the first is
      // relative to nothing, so the chain is as deep as there are walls.
      RelTo = LocalPlacement(F, TVector3(1, 0, 0), RelTo);
      Wall->SetObjectPlacement(RelTo);
    }
    const std::string Error = IfcErrorOf([&] { Mapping.Load(F, ""); });
    if (Walls > TTavrelIfcMapping::MaxPlacementNesting) {
      EXPECT_EQ(Error, "IFC placements nested deeper than 1000 levels");
      continue;
    }
    // This text is what IfcErrorOf returns when nothing was thrown.
    ASSERT_EQ(Error, "(no EInvalidIfc)");
    // Down through the first group to the transforms, each in the one before.
    int32_t Transforms = 0;
    // Takes one step down per round, preferring a transform to a group, and ends at a node that
    // has neither. A loop rather than recursion keeps the stack flat at this depth.
    for (TX3DNode* N = Mapping.RootNode(); N;) {
      TX3DNode *Transform = nullptr, *Group = nullptr;
      N->EnumerateChildren(TEnumerateChildrenFunction::FromCallable(&Transform,
                                                                    [&](TX3DNode*, TX3DNode* C) -> void* {
                                                                      if (!Transform && dynamic_cast<TTransformNode*>(C))
                                                                        Transform = C;
                                                                      else if (!Group && dynamic_cast<TGroupNode*>(C))
                                                                        Group = C;
                                                                      return nullptr;
                                                                    }),
                           false);
      Transforms += Transform ? 1 : 0;
      N = Transform ? Transform : Group;
    }
    // At the limit of 1000 walls the walk must count 1001 transforms; fewer would mean that some
    // wall was not nested in the one before.
    EXPECT_EQ(Transforms, Walls + 1);  // and the project's
  }
}

// Compares the whole written graph with a stored text, so any change in node order, fields or
// metadata shows up here.
TEST(IfcX3DLoad, FixtureMatchesItsGoldenGraph) {
  const auto File = ReadIfcText(IfcFixtureText("storeys.ifcjson"));
  TTavrelIfcMapping Mapping;
  TIfcWarnings W;
  Mapping.Load(*File, "");
  EXPECT_TRUE(W.Items.empty());
  std::unique_ptr<TX3DRootNode> Root(Mapping.TakeRootNode());
  EXPECT_EQ(Mapping.ShapeToProduct().size(), 13u);
  const std::string Text = ClassicText(Root.get());
  const std::string GoldenPath = std::string(TAVREL_TEST_DATA) + "/ifc/storeys.x3dv";
  // Setting the variable, even to an empty value, rewrites the stored text. The temporary stream
  // closes at the end of the statement, so the file is complete before the next line reads it.
  // Binary mode prevents newline translation.
  if (std::getenv("TAVREL_UPDATE_REFERENCES")) std::ofstream(GoldenPath, std::ios::binary) << Text;
  EXPECT_EQ(Text, IfcFixtureText("storeys.x3dv"));
  // Freeing the taken root destroys its shapes, and each must remove its own entry from the
  // mapping, which is still alive.
  Root.reset();
  EXPECT_TRUE(Mapping.ShapeToProduct().empty());
}
