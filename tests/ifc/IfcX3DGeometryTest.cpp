// Representation items of IFC geometry as X3D nodes: curves, cross-sections, profiles, Boolean
// results, extruded solids, face sets, boxes, texts, mapped items and curve collections.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "ifc/TavrelIfcX3D.h"
#include "math/TavrelTransformMatrices.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "tests/ifc/IfcTestUtils.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

using namespace tavrel;

namespace {

using TGeoNode = std::unique_ptr<TX3DNode>;
// BuildNode hands back a raw pointer that the caller must free. This wrapper deletes the node when
// the test scope ends, also after a failed ASSERT, and it accepts null for items that build
// nothing.
TGeoNode GeoOwn(TX3DNode* N) { return TGeoNode(N); }

// Entities are made with the file as constructor argument and are not deleted by the tests, unlike
// the X3D nodes, which TGeoNode holds.
TIfcCartesianPoint* GeoPoint(TIfcFile& F, const TVector3& V) {
  auto* P = new TIfcCartesianPoint(&F);
  P->Coordinates()->Value = V;
  return P;
}

TIfcDirection* GeoDirection(TIfcFile& F, const TVector3& V) { return new TIfcDirection(&F, V); }

// The cast is unchecked, so Node must be a non-null TAbstractNode. A node without this metadata
// yields an empty string, which the tests use to tell a plain wrapping Transform from the item's
// own Shape.
std::string GeoMeta(TX3DNode* Node) { return static_cast<TAbstractNode*>(Node)->MetadataString("IFC_ClassName"); }

template <class TList>
std::vector<int32_t> GeoInts(const TList& L) {
  // A std::vector can be compared with a braced list in one EXPECT_EQ, which then prints both
  // sequences when they differ.
  return std::vector<int32_t>(L.begin(), L.end());
}

std::vector<std::vector<float>> GeoPoints2D(const TVector2List& L) {
  std::vector<std::vector<float>> R;
  for (const TVector2& P : L) R.push_back(Comps(P));
  return R;
}

// Unchecked cast: pass a node already known to be a Shape. Tests that care about the geometry
// class apply dynamic_cast to the result.
TAbstractGeometryNode* GeoGeometry(TX3DNode* ShapeNode) { return static_cast<TShapeNode*>(ShapeNode)->GetGeometry(); }

// The field may hold null, as for a solid without an outline. Those tests compare Field->Value()
// with nullptr directly instead of reading through this helper.
TCoordinateNode* GeoCoord(TSFNode* Field) { return static_cast<TCoordinateNode*>(Field->Value()); }

// Children are taken by position, so the tests also pin their order, for example walls before caps
// in an extruded solid.
TX3DNode* GeoChild(TX3DNode* Grouping, int32_t I) {
  return static_cast<TAbstractGroupingNode*>(Grouping)->FdChildren->Items(I);
}

int32_t GeoChildCount(TX3DNode* Grouping) {
  return static_cast<int32_t>(static_cast<TAbstractGroupingNode*>(Grouping)->FdChildren->Count());
}

// A 2D placement at At whose X axis is turned by Angle radians.
TIfcAxis2Placement2D* GeoPlacement2D(TIfcFile& F, const TVector3& At, float Angle) {
  auto* P = new TIfcAxis2Placement2D(&F);
  P->SetLocation(GeoPoint(F, At));
  // The X axis is given as the unit vector (cos, sin, 0): Angle 0 gives (1, 0, 0) and a quarter
  // turn gives (0, 1, 0) up to rounding.
  P->SetRefDirection(GeoDirection(F, TVector3(std::cos(Angle), std::sin(Angle), 0)));
  return P;
}

// A 3D placement at At turned by Angle radians about +Z.
TIfcAxis2Placement3D* GeoPlacement3D(TIfcFile& F, const TVector3& At, float Angle) {
  auto* P = new TIfcAxis2Placement3D(&F);
  P->SetLocation(GeoPoint(F, At));
  P->SetAxis(GeoDirection(F, TVector3(0, 0, 1)));
  P->SetRefDirection(GeoDirection(F, TVector3(std::cos(Angle), std::sin(Angle), 0)));
  return P;
}

// An empty list gives a polyline with no points, which still builds a node.
TIfcPolyline* GeoPolyline(TIfcFile& F, const std::vector<TVector3>& Points) {
  auto* L = new TIfcPolyline(&F);
  for (const TVector3& V : Points) L->Points()->Add(GeoPoint(F, V));
  return L;
}

TIfcCircle* GeoCircle(TIfcFile& F, float Radius) {
  auto* C = new TIfcCircle(&F);
  C->SetRadius(Radius);
  return C;
}

// No position is set, so the outline is centred on the origin: sizes 2 and 1 run from (-1, -0.5)
// to (1, 0.5).
TIfcRectangleProfileDef* GeoRectangle(TIfcFile& F, float X, float Y) {
  auto* R = new TIfcRectangleProfileDef(&F);
  R->SetXDim(X);
  R->SetYDim(Y);
  return R;
}

// Direction goes in as given, without normalizing. Its length therefore counts: (0, 0, 2) with
// Depth 3 extrudes by 6.
TIfcExtrudedAreaSolid* GeoSolid(TIfcFile& F, TIfcProfileDef* Profile, const TVector3& Direction, float Depth) {
  auto* S = new TIfcExtrudedAreaSolid(&F);
  S->SetSweptArea(Profile);
  S->SetExtrudedDirection(GeoDirection(F, Direction));
  S->SetDepth(Depth);
  return S;
}

// Faces hold point numbers counted from 1, as IFC does, while the X3D indexes the tests expect
// count from 0. Empty Points still attach a coordinate list, just one without entries.
TIfcPolygonalFaceSet* GeoFaceSet(TIfcFile& F, const std::vector<TVector3>& Points,
                                 const std::vector<std::vector<int32_t>>& Faces) {
  auto* Coords = new TIfcCartesianPointList3D(&F);
  for (const TVector3& V : Points) Coords->CoordList()->Items.Add(V);
  auto* S = new TIfcPolygonalFaceSet(&F);
  S->SetCoordinates(Coords);
  for (const auto& Face : Faces) {
    auto* P = new TIfcIndexedPolygonalFace(&F);
    for (int32_t K : Face) P->CoordIndex()->Items.Add(K);
    S->Faces()->Add(P);
  }
  return S;
}

// Each segment is a pair: true for an arc, false for a line, followed by its point numbers counted
// from 1.
TIfcIndexedPolyCurve* GeoPolyCurve(TIfcFile& F, int32_t PointCount,
                                   const std::vector<std::pair<bool, std::vector<int32_t>>>& Segments) {
  auto* Points = new TIfcCartesianPointList2D(&F);
  // Point number N lies at (N-1, (N-1)²), so all points differ and an outline point reveals which
  // index it came from: (3, 9) can only be index 3.
  for (int32_t I = 0; I < PointCount; ++I) Points->CoordList()->Items.Add(TVector2(float(I), float(I * I)));
  auto* C = new TIfcIndexedPolyCurve(&F);
  C->SetPoints(Points);
  for (const auto& [IsArc, Numbers] : Segments) {
    // Arc and line indexes are separate classes that both expose an integer list, so the branch
    // only picks that list and the numbers are added in one place below.
    TIntegerListHolder* Value;
    if (IsArc) {
      auto* A = new TIfcArcIndex(&F);
      C->Segments()->Add(A);
      Value = A->Value();
    } else {
      auto* L = new TIfcLineIndex(&F);
      C->Segments()->Add(L);
      Value = L->Value();
    }
    for (int32_t N : Numbers) Value->Items.Add(N);
  }
  return C;
}

// Keeps a node that shapes share (an appearance) while it lives, then frees it unless held.
struct TGeoKept {
  // Declare the guard before the nodes that use the appearance. Locals are destroyed in reverse
  // order, so the shapes let go first and the appearance is then unused and can be freed here.
  TAppearanceNode* N;
  explicit TGeoKept(TAppearanceNode* Node) : N(Node) { N->KeepExistingBegin(); }
  ~TGeoKept() {
    N->KeepExistingEnd();
    FreeIfUnusedAndNil(N);
  }
  // A copy would end the same keep twice and try to free the same appearance twice, so copying is
  // disabled.
  TGeoKept(const TGeoKept&) = delete;
  TGeoKept& operator=(const TGeoKept&) = delete;
};

TAppearanceNode* GeoAppearance() {
  auto* A = new TAppearanceNode;
  A->FdMaterial->SetValue(new TMaterialNode);
  return A;
}

// Every step is dereferenced unchecked: the shape must have an appearance and the appearance a
// material, as GeoAppearance provides.
float GeoOpacity(TX3DNode* ShapeNode) {
  return static_cast<TShapeNode*>(ShapeNode)->GetAppearance()->GetMaterial()->MaterialInfo()->Opacity();
}

}  // namespace

TEST(IfcX3DCurves, ConicSlicesAndPosition) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  // RadiusY 0 marks a circle; any other value makes an ellipse. The built node keeps the same
  // convention, so a circle is also expected to report 0 as its second radius.
  struct TCase {
    float RadiusX, RadiusY;
    int32_t Slices;
  };
  // 0.2734375 and 1.0625 fall on 16.5 and 32.5 slices exactly: halves go to even.
  for (const TCase& C : {TCase{0.1f, 0, 16}, TCase{0.25f, 0, 16}, TCase{0.2734375f, 0, 16}, TCase{0.5f, 0, 21},
                         TCase{1, 0, 32}, TCase{1.0625f, 0, 32}, TCase{2, 0, 40}, TCase{5, 0, 64}, TCase{9, 0, 64},
                         TCase{0.5f, 3, 48}}) {
    TIfcConic* Conic;
    if (C.RadiusY == 0) {
      Conic = GeoCircle(F, C.RadiusX);
    } else {
      auto* E = new TIfcEllipse(&F);
      E->SetSemiAxis1(C.RadiusX);
      E->SetSemiAxis2(C.RadiusY);
      Conic = E;
    }
    // The arguments after the mapping are the product the shapes belong to, then the appearance
    // for surfaces and the one for curves. Null is accepted for all three.
    auto Node = GeoOwn(Conic->BuildNode(Mapping, nullptr, nullptr, nullptr));
    auto* Circle = dynamic_cast<TCircle2DNode*>(GeoGeometry(Node.get()));
    ASSERT_TRUE(Circle) << C.RadiusX;
    EXPECT_EQ(Circle->FdSlices->Value(), C.Slices) << C.RadiusX << " " << C.RadiusY;
    EXPECT_EQ(Circle->GetRadius(), C.RadiusX);
    EXPECT_EQ(Circle->GetRadiusY(), C.RadiusY);
  }

  // Within 1e-4 of the identity the Shape comes bare; otherwise under a Transform without
  // metadata, the Shape keeping its own.
  auto* Near = GeoCircle(F, 1);
  // Both the shift along Z and the turn are half the tolerance, so neither alone nor together do
  // they call for a Transform.
  Near->SetPosition(GeoPlacement2D(F, TVector3(0, 0, 0.00005f), 0.00005f));
  auto Bare = GeoOwn(Near->BuildNode(Mapping, nullptr, nullptr, nullptr));
  ASSERT_TRUE(dynamic_cast<TShapeNode*>(Bare.get()));
  EXPECT_EQ(GeoMeta(Bare.get()), "TIfcCircle");
  auto* Far = GeoCircle(F, 1);
  // The shift is along Z only, although the placement is 2D: the third coordinate of the location
  // counts as well.
  Far->SetPosition(GeoPlacement2D(F, TVector3(0, 0, 1), 0));
  auto Moved = GeoOwn(Far->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto* T = dynamic_cast<TTransformNode*>(Moved.get());
  ASSERT_TRUE(T);
  EXPECT_EQ(Comps(T->FdTranslation->Value()), Comps(TVector3(0, 0, 1)));
  EXPECT_EQ(GeoMeta(T), "");
  ASSERT_EQ(GeoChildCount(T), 1);
  EXPECT_EQ(GeoMeta(GeoChild(T, 0)), "TIfcCircle");

  // The outline of a positioned circle: 33 points from (0, r) clockwise, moved, convex.
  auto* Placed = GeoCircle(F, 2);
  Placed->SetPosition(GeoPlacement2D(F, TVector3(10, 0, 0), 0));
  TVector2List Outline;
  bool Convex = false;
  Placed->UpdateCrossSection(Outline, Convex);
  // Radius 2 has 40 slices by the table above, and the outline repeats its first point at the end,
  // which makes 41 points with the closing one at index 40.
  ASSERT_EQ(Outline.Count(), 41);
  EXPECT_TRUE(Convex);
  EXPECT_NEAR(Outline[0].X, 10, 1e-5f);
  EXPECT_NEAR(Outline[0].Y, 2, 1e-5f);
  // The start is the topmost point (10, 2). A second point to the right of it shows that the
  // outline runs clockwise.
  EXPECT_GT(Outline[1].X, 10);
  // The closing point must equal the first exactly, not just nearly, so that the outline counts as
  // closed.
  EXPECT_EQ(Comps(Outline[40]), Comps(Outline[0]));
}

TEST(IfcX3DCurves, IndexedPolyCurveRunsAndCrossSections) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  struct TCase {
    // Arc holds point numbers counted from 1. CoordIndex and Outline hold the expected indexes
    // counted from 0, with -1 ending each run.
    std::vector<int32_t> Arc, CoordIndex, Outline;
    size_t Warnings;
  };
  // In the first case the arc starts at point 3, where the line ended, so the outline holds index
  // 2 once. In the second the arc starts at point 4 and does not join: the first point of a later
  // run is dropped all the same, so index 3 is lost, and a warning tells of it. The line set keeps
  // both runs whole either way.
  for (const TCase& C : {TCase{{3, 4, 5}, {0, 1, 2, -1, 2, 3, 4, -1}, {0, 1, 2, 3, 4}, 0},
                         TCase{{4, 5}, {0, 1, 2, -1, 3, 4, -1}, {0, 1, 2, 4}, 1}}) {
    auto* Curve = GeoPolyCurve(F, 5, {{false, {1, 2, 3}}, {true, C.Arc}});
    // Declared before both calls, so the count covers the node and the outline together. Only the
    // outline needs joined runs, hence a single warning for the second case.
    TIfcWarnings W;
    auto Node = GeoOwn(Curve->BuildNode(Mapping, nullptr, nullptr, nullptr));
    auto* Lines = dynamic_cast<TIndexedLineSetNode*>(GeoGeometry(Node.get()));
    ASSERT_TRUE(Lines);
    EXPECT_EQ(GeoInts(Lines->FdCoordIndex->Items()), C.CoordIndex);
    EXPECT_EQ(Lines->FdMode->Value(), "STRIP");
    EXPECT_EQ(GeoCoord(Lines->FdCoord)->FdPoint->Items().Count(), 5);
    TVector2List Outline;
    // Starts as true so that the check below proves the call wrote false instead of leaving the
    // flag alone.
    bool Convex = true;
    Curve->UpdateCrossSection(Outline, Convex);
    EXPECT_FALSE(Convex);
    std::vector<std::vector<float>> Expected;
    for (int32_t I : C.Outline) Expected.push_back({float(I), float(I * I)});
    EXPECT_EQ(GeoPoints2D(Outline), Expected);
    ASSERT_EQ(W.Items.size(), C.Warnings);
    if (C.Warnings) {
      // rfind with start 0 can match only at the beginning, which makes it a prefix test; the rest
      // of the message is left open.
      EXPECT_EQ(W.Items[0].rfind("|Cross-section segments, from IfcIndexedPolyCurve, are not", 0), 0u);
    }
  }

  // A segment of another class is skipped with a warning.
  auto* Odd = GeoPolyCurve(F, 3, {{false, {1, 2}}});
  // The base class is neither an arc nor a line index, so it stands in for any segment kind the
  // builder does not know. The valid line before it must survive.
  Odd->Segments()->Add(new TIfcSegmentIndexSelect(&F));
  {
    TIfcWarnings W;
    auto Node = GeoOwn(Odd->BuildNode(Mapping, nullptr, nullptr, nullptr));
    EXPECT_EQ(GeoInts(static_cast<TIndexedLineSetNode*>(GeoGeometry(Node.get()))->FdCoordIndex->Items()),
              (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(W.Items, std::vector<std::string>{"IFC|Unsupported Segment class: TIfcSegmentIndexSelect"});
  }

  // Without segments one LineSet through all points; without points a warning and nothing.
  auto Plain = GeoOwn(GeoPolyCurve(F, 4, {})->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto* Set = dynamic_cast<TLineSetNode*>(GeoGeometry(Plain.get()));
  ASSERT_TRUE(Set);
  EXPECT_EQ(GeoInts(Set->FdVertexCount->Items()), std::vector<int32_t>{4});
  auto* NoPoints = GeoPolyCurve(F, 0, {{false, {1, 2}}});
  // A missing point list is a different case from an empty one, so the empty list made by the
  // helper is taken away again.
  NoPoints->SetPoints(nullptr);
  TIfcWarnings W;
  EXPECT_EQ(NoPoints->BuildNode(Mapping, nullptr, nullptr, nullptr), nullptr);
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].rfind("IFC|", 0), 0u);

  // A run naming a point that is not there raises when the outline is read, freeing what it built.
  auto* Beyond = GeoPolyCurve(F, 2, {{false, {1, 7}}});
  TVector2List Outline;
  bool Convex = true;
  EXPECT_THROW(Beyond->UpdateCrossSection(Outline, Convex), Exception);
}

TEST(IfcX3DCurves, PolylinesTrimmedCurvesAndPointLists) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Product = new TIfcWall(&F);
  TGeoKept Appearance(GeoAppearance());
  TAppearanceNode* CurveAppearance = Appearance.N;

  // No points still make a complete Shape: one line of zero vertices and a Coordinate with no
  // entries, not null.
  auto Empty = GeoOwn(GeoPolyline(F, {})->BuildNode(Mapping, Product, nullptr, CurveAppearance));
  auto* Set = dynamic_cast<TLineSetNode*>(GeoGeometry(Empty.get()));
  ASSERT_TRUE(Set);
  EXPECT_EQ(GeoInts(Set->FdVertexCount->Items()), std::vector<int32_t>{0});
  EXPECT_EQ(GeoCoord(Set->FdCoord)->FdPoint->Items().Count(), 0);
  EXPECT_EQ(static_cast<TShapeNode*>(Empty.get())->GetAppearance(), CurveAppearance);
  // The builder records which product each shape came from. at() throws when the shape is not
  // registered, so a missing entry fails the test too.
  EXPECT_EQ(Mapping.ShapeToProduct().at(static_cast<TShapeNode*>(Empty.get())), Product);
  EXPECT_EQ(GeoMeta(Empty.get()), "TIfcPolyline");

  // A polyline's outline replaces what the list held.
  TVector2List Outline;
  Outline.Add(TVector2(9, 9));
  bool Convex = true;
  // The outline is flat: the height 5 of both points is dropped.
  GeoPolyline(F, {TVector3(0, 0, 5), TVector3(1, 0, 5)})->UpdateCrossSection(Outline, Convex);
  EXPECT_EQ(GeoPoints2D(Outline), (std::vector<std::vector<float>>{{0, 0}, {1, 0}}));
  EXPECT_FALSE(Convex);

  // A trimmed circle is drawn whole.
  auto* Trimmed = new TIfcTrimmedCurve(&F);
  // No trimming ends are set. Both the node and the outline come from the basis curve, which is
  // why the metadata below names TIfcCircle and not the trimmed curve.
  Trimmed->SetBasisCurve(GeoCircle(F, 1));
  auto Whole = GeoOwn(Trimmed->BuildNode(Mapping, nullptr, nullptr, nullptr));
  EXPECT_EQ(GeoMeta(Whole.get()), "TIfcCircle");
  Outline.Clear();
  Trimmed->UpdateCrossSection(Outline, Convex);
  // Radius 1 gives 32 slices plus the repeated first point. Convex was left false by the polyline
  // above, so the true below is written by this call.
  EXPECT_EQ(Outline.Count(), 33);
  EXPECT_TRUE(Convex);
  // Without a basis curve there is nothing to delegate to, and the result is null.
  EXPECT_EQ((new TIfcTrimmedCurve(&F))->BuildNode(Mapping, nullptr, nullptr, nullptr), nullptr);

  // Point lists fill a Coordinate with exactly their points.
  auto* List2 = new TIfcCartesianPointList2D(&F);
  List2->CoordList()->Items.AddRange({TVector2(1, 2), TVector2(3, 4)});
  TGeoNode Coord(new TCoordinateNode);
  auto* C = static_cast<TCoordinateNode*>(Coord.get());
  // A leftover point shows that the update replaces the list instead of appending to it. The
  // second update, from two points to one, shows the same when the list shrinks.
  C->FdPoint->Items().Add(TVector3(7, 7, 7));
  List2->UpdateCoordinate(C);
  ASSERT_EQ(C->FdPoint->Items().Count(), 2);
  EXPECT_EQ(Comps(C->FdPoint->Items()[0]), Comps(TVector3(1, 2, 0)));
  EXPECT_EQ(Comps(C->FdPoint->Items()[1]), Comps(TVector3(3, 4, 0)));
  auto* List3 = new TIfcCartesianPointList3D(&F);
  List3->CoordList()->Items.Add(TVector3(5, 6, 7));
  List3->UpdateCoordinate(C);
  ASSERT_EQ(C->FdPoint->Items().Count(), 1);
  EXPECT_EQ(Comps(C->FdPoint->Items()[0]), Comps(TVector3(5, 6, 7)));
}

TEST(IfcX3DBooleans, OperandsShownAndFaded) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  TGeoKept Appearance(GeoAppearance());
  TAppearanceNode* Surface = Appearance.N;
  struct TCase {
    TIfcBooleanOperator Operator;
    int32_t Children;
  };
  // No real Boolean is computed. A difference shows its first operand alone, while union and
  // intersection show both.
  for (const TCase& C : {TCase{TIfcBooleanOperator::Difference, 1}, TCase{TIfcBooleanOperator::Union, 2},
                         TCase{TIfcBooleanOperator::Intersection, 2}}) {
    auto* B = new TIfcBooleanClippingResult(&F);
    B->SetOperator(C.Operator);
    B->SetFirstOperand(GeoFaceSet(F, {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)}, {{1, 2, 3}}));
    // The second operand is set for the difference too, so the single child there means it was
    // left out on purpose and was not simply absent.
    B->SetSecondOperand(GeoFaceSet(F, {TVector3(0, 0, 1), TVector3(1, 0, 1), TVector3(0, 1, 1)}, {{1, 2, 3}}));
    auto Node = GeoOwn(B->BuildNode(Mapping, nullptr, Surface, nullptr));
    ASSERT_TRUE(dynamic_cast<TGroupNode*>(Node.get()));
    EXPECT_EQ(GeoMeta(Node.get()), "TIfcBooleanClippingResult");
    ASSERT_EQ(GeoChildCount(Node.get()), C.Children);
    for (int32_t I = 0; I < C.Children; ++I) {
      EXPECT_EQ(GeoMeta(GeoChild(Node.get(), I)), "TIfcPolygonalFaceSet");
      // All three results share one appearance and it still reads 0.9 after the last. The fade is
      // thus a ceiling and not a factor, which would have given 0.81 on the second use.
      EXPECT_FLOAT_EQ(GeoOpacity(GeoChild(Node.get(), I)), 0.9f);
    }
  }
  // The shared appearance took the limit for every shape that uses it.
  EXPECT_FLOAT_EQ(Surface->GetMaterial()->MaterialInfo()->Opacity(), 0.9f);

  // A missing first operand yields null even though a second operand is there to show.
  auto* NoFirst = new TIfcBooleanResult(&F);
  NoFirst->SetOperator(TIfcBooleanOperator::Union);
  NoFirst->SetSecondOperand(GeoFaceSet(F, {}, {}));
  EXPECT_EQ(NoFirst->BuildNode(Mapping, nullptr, nullptr, nullptr), nullptr);
}

TEST(IfcX3DProfiles, RectanglesArbitraryAndUnsupported) {
  TIfcFile F(nullptr);
  TVector2List Outline;
  bool Convex = true;
  auto* R = GeoRectangle(F, 2, 1);
  // The corners run counter-clockwise from the lower left, and the first is repeated to close the
  // outline.
  R->UpdateCrossSection(Outline, Convex, "Test");
  EXPECT_EQ(GeoPoints2D(Outline),
            (std::vector<std::vector<float>>{{-1, -0.5f}, {1, -0.5f}, {1, 0.5f}, {-1, 0.5f}, {-1, -0.5f}}));
  EXPECT_TRUE(Convex);
  R->SetPosition(GeoPlacement2D(F, TVector3(10, 0, 0), static_cast<float>(M_PI / 2)));
  Outline.Clear();
  R->UpdateCrossSection(Outline, Convex, "Test");
  ASSERT_EQ(Outline.Count(), 5);
  // A quarter turn takes (-1, -0.5) to (0.5, -1), and the shift by 10 then gives (10.5, -1).
  // Turning must come before moving; the other order would put the point near (0.5, 9).
  EXPECT_NEAR(Outline[0].X, 10.5f, 1e-5f);
  EXPECT_NEAR(Outline[0].Y, -1, 1e-5f);

  // The cast gives both list entries one type, which a braced list in a range-for needs. The
  // profile with voids must give the same outline from its outer curve.
  for (TIfcArbitraryClosedProfileDef* P : {new TIfcArbitraryClosedProfileDef(&F), static_cast<TIfcArbitraryClosedProfileDef*>(
                                                                                     new TIfcArbitraryProfileDefWithVoids(&F))}) {
    P->SetOuterCurve(GeoPolyline(F, {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 0, 0)}));
    Outline.Clear();
    Convex = true;
    P->UpdateCrossSection(Outline, Convex, "Test");
    EXPECT_EQ(GeoPoints2D(Outline), (std::vector<std::vector<float>>{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
    // A triangle is convex, but an outline from a polyline is reported as not convex without
    // testing its shape.
    EXPECT_FALSE(Convex);
  }
  Outline.Clear();
  Convex = true;
  (new TIfcArbitraryClosedProfileDef(&F))->UpdateCrossSection(Outline, Convex, "Test");
  // Without an outer curve the call adds no points and leaves the flag as the caller set it, here
  // true.
  EXPECT_EQ(Outline.Count(), 0);
  EXPECT_TRUE(Convex);

  // A profile class without an outline of its own warns once and leaves the solid empty.
  TTavrelIfcMapping Mapping;
  TIfcWarnings W;
  auto Node = GeoOwn(GeoSolid(F, new TIfcIShapeProfileDef(&F), TVector3(0, 0, 1), 1)->BuildNode(Mapping, nullptr,
                                                                                               nullptr, nullptr));
  EXPECT_EQ(W.Items,
            std::vector<std::string>{"IFC|Unsupported class used for IfcExtrudedAreaSolid.SweptArea: TIfcIShapeProfileDef"});
  // The two shapes are built even so; only their coordinates are missing.
  ASSERT_EQ(GeoChildCount(Node.get()), 2);
  EXPECT_EQ(static_cast<TIndexedQuadSetNode*>(GeoGeometry(GeoChild(Node.get(), 0)))->FdCoord->Value(), nullptr);
}

TEST(IfcX3DSolids, ExtrudedRectangleOutlineAndDirection) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Product = new TIfcWall(&F);
  // The direction has length 2 and is not normalized, so the top lies at 2 * 3 = 6 and not at 3.
  auto* Solid = GeoSolid(F, GeoRectangle(F, 2, 1), TVector3(0, 0, 2), 3);
  Solid->SetGlobalId("abc");
  Solid->SetPosition(GeoPlacement3D(F, TVector3(5, 0, 0), 0));
  auto Node = GeoOwn(Solid->BuildNode(Mapping, Product, nullptr, nullptr));
  auto* T = dynamic_cast<TTransformNode*>(Node.get());
  ASSERT_TRUE(T);
  EXPECT_EQ(Comps(T->FdTranslation->Value()), Comps(TVector3(5, 0, 0)));
  ASSERT_EQ(GeoChildCount(T), 2);
  auto* Walls = dynamic_cast<TIndexedQuadSetNode*>(GeoGeometry(GeoChild(T, 0)));
  auto* Caps = dynamic_cast<TIndexedFaceSetNode*>(GeoGeometry(GeoChild(T, 1)));
  ASSERT_TRUE(Walls && Caps);
  // Walls and caps use the very same Coordinate node, so one change of points moves both.
  EXPECT_EQ(Walls->FdCoord->Value(), Caps->FdCoord->Value());
  TCoordinateNode* Coord = GeoCoord(Walls->FdCoord);
  EXPECT_EQ(Coord->X3DName(), "ExtrudedAreaSolid_Coordinate_abc");
  const TVector3List& Points = Coord->FdPoint->Items();
  ASSERT_EQ(Points.Count(), 10);
  EXPECT_EQ(Comps(Points[0]), Comps(TVector3(-1, -0.5f, 0)));
  EXPECT_EQ(Comps(Points[1]), Comps(TVector3(-1, -0.5f, 6)));
  EXPECT_EQ(GeoInts(Walls->FdIndex->Items()),
            (std::vector<int32_t>{0, 2, 3, 1, 2, 4, 5, 3, 4, 6, 7, 5, 6, 8, 9, 7}));
  // The caps leave out the repeated closing point, so indexes 8 and 9 do not appear. A -1
  // separates bottom from top, with none after the last cap.
  EXPECT_EQ(GeoInts(Caps->FdCoordIndex->Items()), (std::vector<int32_t>{0, 2, 4, 6, -1, 1, 3, 5, 7}));
  EXPECT_FALSE(Walls->FdSolid->Value());
  // One normal per face keeps the walls flat and their edges sharp.
  EXPECT_FALSE(Walls->FdNormalPerVertex->Value());
  EXPECT_FALSE(Caps->FdSolid->Value());
  // The flag is passed on from the outline: true for the rectangle, false for the polyline profile
  // further down.
  EXPECT_TRUE(Caps->FdConvex->Value());
  EXPECT_EQ(Caps->FdCreaseAngle->Value(), 0);
  EXPECT_EQ(GeoMeta(GeoChild(T, 0)), "TIfcExtrudedAreaSolid");
  // Walls and caps are registered separately, two entries for one solid.
  EXPECT_EQ(Mapping.ShapeToProduct().size(), 2u);

  // An open outline gives walls only; without a GlobalId each coordinate gets a name of its own.
  auto* Open = GeoSolid(F, new TIfcArbitraryClosedProfileDef(&F), TVector3(0, 0, 1), 1);
  // The last point (1, 1) differs from the first, which leaves the outline open: two sides give
  // two quads, and there is no closed area to cap.
  static_cast<TIfcArbitraryClosedProfileDef*>(Open->SweptArea())
      ->SetOuterCurve(GeoPolyline(F, {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0)}));
  // The same solid is built twice while both results are alive, to show that the name belongs to a
  // build and not to the entity.
  auto A = GeoOwn(Open->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto B = GeoOwn(Open->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto* OpenWalls = static_cast<TIndexedQuadSetNode*>(GeoGeometry(GeoChild(A.get(), 0)));
  auto* OpenCaps = static_cast<TIndexedFaceSetNode*>(GeoGeometry(GeoChild(A.get(), 1)));
  EXPECT_EQ(GeoInts(OpenWalls->FdIndex->Items()), (std::vector<int32_t>{0, 2, 3, 1, 2, 4, 5, 3}));
  EXPECT_TRUE(OpenCaps->FdCoordIndex->Items().Empty());
  EXPECT_FALSE(OpenCaps->FdConvex->Value());
  const std::string NameA = GeoCoord(OpenWalls->FdCoord)->X3DName();
  const std::string NameB =
      GeoCoord(static_cast<TIndexedQuadSetNode*>(GeoGeometry(GeoChild(B.get(), 0)))->FdCoord)->X3DName();
  EXPECT_EQ(NameA.rfind("ExtrudedAreaSolid_Coordinate_", 0), 0u);
  EXPECT_EQ(NameA.size(), std::string("ExtrudedAreaSolid_Coordinate_").size() + 36);
  EXPECT_NE(NameA, NameB);

  // Without a direction: a warning, and the extrusion goes along +Z.
  auto* Undirected = GeoSolid(F, GeoRectangle(F, 1, 1), TVector3(), 2);
  // Null means the direction is absent, which is not the same as the zero vector the helper was
  // given.
  Undirected->SetExtrudedDirection(nullptr);
  TIfcWarnings W;
  auto U = GeoOwn(Undirected->BuildNode(Mapping, nullptr, nullptr, nullptr));
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].rfind("IFC|", 0), 0u);
  const TVector3List& UP = GeoCoord(static_cast<TIndexedQuadSetNode*>(GeoGeometry(GeoChild(U.get(), 0)))->FdCoord)
                               ->FdPoint->Items();
  // Point 1 is the top copy of the first corner (-0.5, -0.5), raised by the full depth of 2.
  EXPECT_EQ(Comps(UP[1]), Comps(TVector3(-0.5f, -0.5f, 2)));

  // Without a swept area: two shapes without coordinates.
  auto None = GeoOwn((new TIfcExtrudedAreaSolid(&F))->BuildNode(Mapping, nullptr, nullptr, nullptr));
  ASSERT_EQ(GeoChildCount(None.get()), 2);
  EXPECT_EQ(static_cast<TIndexedFaceSetNode*>(GeoGeometry(GeoChild(None.get(), 1)))->FdCoord->Value(), nullptr);
}

TEST(IfcX3DFaceSets, IndexesThroughPnIndexAndBoxes) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Poly = GeoFaceSet(F, {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0)},
                          {{1, 2, 3}, {3, 4, 1}});
  // Closed carries over to the solid flag of the face set.
  Poly->SetClosed(true);
  auto P = GeoOwn(Poly->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto* Faces = dynamic_cast<TIndexedFaceSetNode*>(GeoGeometry(P.get()));
  ASSERT_TRUE(Faces);
  // Each face ends with -1, the last one included, unlike the caps of an extruded solid.
  EXPECT_EQ(GeoInts(Faces->FdCoordIndex->Items()), (std::vector<int32_t>{0, 1, 2, -1, 2, 3, 0, -1}));
  EXPECT_EQ(GeoCoord(Faces->FdCoord)->FdPoint->Items().Count(), 4);
  EXPECT_TRUE(Faces->FdSolid->Value());
  EXPECT_EQ(GeoMeta(P.get()), "TIfcPolygonalFaceSet");

  auto* Mapped = GeoFaceSet(F, {}, {{1, 3}, {4}});
  // PnIndex adds a step: face number N picks its Nth entry, and that entry is the point number. 1
  // gives 10 and so index 9, 3 gives 30 and so 29. 4 is past the three entries, so it is used
  // directly and gives 3. The face of a single vertex is kept.
  Mapped->PnIndex()->Items.AddRange({10, 20, 30});
  auto M = GeoOwn(Mapped->BuildNode(Mapping, nullptr, nullptr, nullptr));
  EXPECT_EQ(GeoInts(static_cast<TIndexedFaceSetNode*>(GeoGeometry(M.get()))->FdCoordIndex->Items()),
            (std::vector<int32_t>{9, 29, -1, 3, -1}));

  auto* Tri = new TIfcTriangulatedFaceSet(&F);
  Tri->CoordIndex()->Items.Add(TVector3Integer{1, 2, 3});
  // Numbers PnIndex cannot resolve: 9 is past its end and is used directly, giving index 8, while
  // 0 and -4 end at index 0 instead of going negative. A negative index would mean something else
  // in X3D.
  Tri->CoordIndex()->Items.Add(TVector3Integer{0, 9, -4});
  Tri->PnIndex()->Items.AddRange({5, 6, 7});
  auto T = GeoOwn(Tri->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto* Triangles = dynamic_cast<TIndexedTriangleSetNode*>(GeoGeometry(T.get()));
  ASSERT_TRUE(Triangles);
  EXPECT_EQ(GeoInts(Triangles->FdIndex->Items()), (std::vector<int32_t>{4, 5, 6, 0, 8, 0}));
  EXPECT_FALSE(Triangles->FdNormalPerVertex->Value());
  EXPECT_FALSE(Triangles->FdSolid->Value());
  // No coordinates were set, yet an empty Coordinate node is there.
  EXPECT_EQ(GeoCoord(Triangles->FdCoord)->FdPoint->Items().Count(), 0);

  auto* Box = new TIfcBoundingBox(&F);
  Box->SetCorner(GeoPoint(F, TVector3(1, 2, 3)));
  Box->SetXDim(2);
  Box->SetYDim(4);
  Box->SetZDim(6);
  auto B = GeoOwn(Box->BuildNode(Mapping, nullptr, nullptr, nullptr));
  auto* BT = dynamic_cast<TTransformNode*>(B.get());
  ASSERT_TRUE(BT);
  // X3D boxes are centred, so the shift is the corner plus half the size: (1, 2, 3) + (1, 2, 3).
  // That it equals the size is a chance of these numbers.
  EXPECT_EQ(Comps(BT->FdTranslation->Value()), Comps(TVector3(2, 4, 6)));
  ASSERT_EQ(GeoChildCount(BT), 1);
  auto* Shape = static_cast<TShapeNode*>(GeoChild(BT, 0));
  EXPECT_EQ(Comps(static_cast<TBoxNode*>(Shape->GetGeometry())->FdSize->Value()), Comps(TVector3(2, 4, 6)));
  // The box is built but hidden, and would appear as wireframe if made visible.
  EXPECT_FALSE(Shape->GetVisible());
  EXPECT_EQ(Shape->FdShading->Value(), "WIREFRAME");
}

TEST(IfcX3DText, JustificationFromPathAndAlignment) {
  struct TCase {
    // Major is the justification along the writing direction and Minor the one across it, so which
    // half of the alignment feeds which depends on Path.
    TIfcTextPath Path;
    std::string Alignment;
    TX3DFontJustify Major, Minor;
    std::vector<std::string> Warnings;
  };
  const std::string Prefix = "IFC|Invalid ";
  // Spaces and case around the alignment are ignored, and Unknown acts as Right. A bad half falls
  // back by itself: Begin for major, First for minor. Text running left ends at its left edge, so
  // "left" gives End there, and text running up ends at the top. An empty alignment takes the
  // defaults without a warning.
  for (const TCase& C : std::vector<TCase>{
           {TIfcTextPath::Right, "center", fjMiddle, fjMiddle, {}},
           {TIfcTextPath::Right, " TOP-Left\t", fjBegin, fjBegin, {}},
           {TIfcTextPath::Right, "bottom-right", fjEnd, fjEnd, {}},
           {TIfcTextPath::Unknown, "middle-middle", fjMiddle, fjMiddle, {}},
           {TIfcTextPath::Right, "top-center", fjBegin, fjBegin,
            {Prefix + "horizontal alignment for TIfcTextLiteralWithExtent: center"}},
           {TIfcTextPath::Right, "upper-left", fjBegin, fjFirst,
            {Prefix + "vertical alignment for TIfcTextLiteralWithExtent: upper"}},
           {TIfcTextPath::Right, "Middle", fjBegin, fjFirst,
            {Prefix + "IfcBoxAlignment for TIfcTextLiteralWithExtent: \"middle\" (it is neither \"center\" nor "
                      "\"<vertical>-<horizontal>\")"}},
           {TIfcTextPath::Left, "middle-left", fjEnd, fjMiddle, {}},
           {TIfcTextPath::Up, "top-left", fjEnd, fjBegin, {}},
           {TIfcTextPath::Down, "top-left", fjBegin, fjBegin, {}},
           {TIfcTextPath::Right, "", fjBegin, fjFirst, {}},
       }) {
    TIfcWarnings W;
    std::unique_ptr<TFontStyleNode> Style(TextLiteralFontStyle("file:///t/", C.Path, C.Alignment));
    EXPECT_EQ(Style->GetJustify(), C.Major) << C.Alignment;
    EXPECT_EQ(Style->GetJustifyMinor(), C.Minor) << C.Alignment;
    EXPECT_EQ(W.Items, C.Warnings) << C.Alignment;
    EXPECT_EQ(Style->BaseUrl(), "file:///t/");
    // Up and Down are the vertical paths. Left and Up each reverse one direction flag and leave
    // the other at true.
    const bool Vertical = C.Path == TIfcTextPath::Up || C.Path == TIfcTextPath::Down;
    EXPECT_EQ(Style->GetHorizontal(), !Vertical);
    EXPECT_EQ(Style->GetLeftToRight(), C.Path != TIfcTextPath::Left);
    EXPECT_EQ(Style->GetTopToBottom(), C.Path != TIfcTextPath::Up);
  }
  // Values outside the enumerations are refused with an error instead of falling back to a
  // default.
  EXPECT_THROW(TextLiteralFontStyle("", static_cast<TIfcTextPath>(9), ""), EInternalError);
  EXPECT_THROW(EdgeToJustify(static_cast<TAlignEdge>(7), true, fjBegin), EInternalError);
}

TEST(IfcX3DText, LinesPlacementAndFontSize) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Text = new TIfcTextLiteralWithExtent(&F);
  // The pair \r\n is one line break, and the break at the end opens no further line, so exactly
  // two lines are expected.
  Text->SetLiteral("First\r\nSecond\n");
  Text->SetBoxAlignment("bottom-right");
  Text->SetPlacement(GeoPlacement3D(F, TVector3(1, 2, 3), 0));
  // The size is reached from the text through its styled item, the text style and the font model.
  // The loop changes this one object, and each BuildNode reads the value anew.
  auto* Size = new TIfcPositiveLengthMeasure_Boxed(&F);
  auto* Font = new TIfcTextStyleFontModel(&F);
  Font->SetFontSize(Size);
  auto* Style = new TIfcTextStyle(&F);
  Style->SetTextFontStyle(Font);
  auto* Styled = new TIfcStyledItem(&F);
  Styled->Styles()->Add(Style);
  Text->SetStyledByItem(Styled);

  struct TCase {
    float Size, Expected;
    size_t Warnings;
  };
  // Zero and negative sizes are replaced by 1, with a warning for each build.
  for (const TCase& C : {TCase{2.5f, 2.5f, 0}, TCase{0, 1, 1}, TCase{-1, 1, 1}}) {
    Size->SetValue(C.Size);
    TIfcWarnings W;
    auto Node = GeoOwn(Text->BuildNode(Mapping, nullptr, nullptr, nullptr));
    auto* T = dynamic_cast<TTransformNode*>(Node.get());
    ASSERT_TRUE(T);
    EXPECT_EQ(Comps(T->FdTranslation->Value()), Comps(TVector3(1, 2, 3)));
    auto* X3DText = static_cast<TTextNode*>(GeoGeometry(GeoChild(T, 0)));
    const TTavrelStringList& Lines = X3DText->FdString->Items();
    ASSERT_EQ(Lines.Count(), 2);
    EXPECT_EQ(Lines[0], "First");
    EXPECT_EQ(Lines[1], "Second");
    EXPECT_FALSE(X3DText->FdSolid->Value());
    auto* FontStyle = static_cast<TFontStyleNode*>(X3DText->FdFontStyle->Value());
    EXPECT_EQ(FontStyle->FdSize->Value(), C.Expected);
    EXPECT_EQ(FontStyle->GetJustify(), fjEnd);
    EXPECT_EQ(GeoMeta(GeoChild(T, 0)), "TIfcTextLiteralWithExtent");
    ASSERT_EQ(W.Items.size(), C.Warnings);
    if (C.Warnings) {
      EXPECT_EQ(W.Items[0].rfind("IFC|Invalid (non-positive) font size ", 0), 0u) << W.Items[0];
    }
  }

  struct TLines {
    std::string Literal;
    std::vector<std::string> Lines;
  };
  // A literal is cut at each break: "\n" closes one empty line, while the empty literal has none.
  // Two \r in a row are two breaks, and \n followed by \r\n is also two, so both leave an empty
  // line in the middle.
  for (const TLines& C : std::vector<TLines>{{"", {}}, {"\n", {""}}, {"a\r\rb", {"a", "", "b"}}, {"a\n\r\nb", {"a", "", "b"}}}) {
    auto* Plain = new TIfcTextLiteral(&F);
    Plain->SetLiteral(C.Literal);
    auto Node = GeoOwn(Plain->BuildNode(Mapping, nullptr, nullptr, nullptr));
    // The text is reached as child 0 though no placement was set: text shapes get a grouping node
    // around them in any case, unlike curves, which may come bare.
    auto* X3DText = static_cast<TTextNode*>(GeoGeometry(GeoChild(Node.get(), 0)));
    const TTavrelStringList& Lines = X3DText->FdString->Items();
    EXPECT_EQ(std::vector<std::string>(Lines.begin(), Lines.end()), C.Lines) << C.Literal;
    auto* FontStyle = static_cast<TFontStyleNode*>(X3DText->FdFontStyle->Value());
    EXPECT_EQ(FontStyle->GetJustify(), fjBegin);
    EXPECT_EQ(FontStyle->GetJustifyMinor(), fjFirst);
  }
}

TEST(IfcX3DMappedItems, OriginInvertedTargetAppliedAndCopies) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Product = new TIfcWall(&F);
  auto* Rep = new TIfcShapeRepresentation(&F);
  Rep->Items()->Add(GeoFaceSet(F, {TVector3(1, 0, 0), TVector3(2, 0, 0), TVector3(1, 1, 0)}, {{1, 2, 3}}));
  auto* Map = new TIfcRepresentationMap(&F);
  // The origin is both moved and turned, so the test notices an inverse that handles only one of
  // them or takes them in the wrong order.
  Map->SetMappingOrigin(GeoPlacement3D(F, TVector3(1, 0, 0), 0.5f));
  Map->SetMappedRepresentation(Rep);
  auto* Operator = new TIfcCartesianTransformationOperator3D(&F);
  Operator->SetLocalOrigin(GeoPoint(F, TVector3(0, 0, 7)));
  Operator->SetScale(2);
  auto* Item = new TIfcMappedItem(&F);
  Item->SetMappingSource(Map);
  Item->SetMappingTarget(Operator);

  auto Node = GeoOwn(Item->BuildNode(Mapping, Product, nullptr, nullptr));
  // The target is the outer Transform and the inverted origin sits inside it, so the mapped
  // geometry first leaves the origin placement and is then put in place by the target.
  auto* Target = dynamic_cast<TTransformNode*>(Node.get());
  ASSERT_TRUE(Target);
  EXPECT_EQ(Target->MetadataString("IFC_MappedItem_Purpose"), "MappingTarget");
  EXPECT_EQ(GeoMeta(Target), "TIfcMappedItem");
  EXPECT_EQ(Comps(Target->FdTranslation->Value()), Comps(TVector3(0, 0, 7)));
  EXPECT_EQ(Comps(Target->FdScale->Value()), Comps(TVector3(2, 2, 2)));
  ASSERT_EQ(GeoChildCount(Target), 1);
  auto* Origin = static_cast<TTransformNode*>(GeoChild(Target, 0));
  EXPECT_EQ(Origin->MetadataString("IFC_MappedItem_Purpose"), "MappingSource.MappingOrigin");
  EXPECT_EQ(GeoMeta(Origin), "TIfcMappedItem");
  const TVector4 R = Origin->FdRotation->Value();
  EXPECT_NEAR(R.Z, 1, 1e-5f);
  // The inverse turns the other way about the same axis.
  EXPECT_NEAR(R.W, -0.5f, 1e-5f);
  const TVector3 Tr = Origin->FdTranslation->Value();
  // The inverse shift is the origin location turned back and negated: -(cos 0.5, -sin 0.5) =
  // (-0.8776, 0.4794). Negating the location alone would give (-1, 0).
  EXPECT_NEAR(Tr.X, -0.8776f, 1e-3f);
  EXPECT_NEAR(Tr.Y, 0.4794f, 1e-3f);
  EXPECT_NEAR(Tr.Z, 0, 1e-5f);
  // A point at the origin placement lands on the target's origin.
  TTransformation Transformation;
  // The outer transform is applied first and the inner one second, following the path from root to
  // shape. A point then passes the inner one first: (1, 0, 0) goes to (0, 0, 0), the scale by 2
  // leaves it there and the target lifts it to 7.
  Transformation.Init();
  Target->TransformFunctionality()->ApplyTransform(Transformation);
  Origin->TransformFunctionality()->ApplyTransform(Transformation);
  const TVector3 Landed = Transformation.Transform.TransformPoint(TVector3(1, 0, 0));
  EXPECT_NEAR(Landed.X, 0, 1e-5f);
  EXPECT_NEAR(Landed.Y, 0, 1e-5f);
  EXPECT_NEAR(Landed.Z, 7, 1e-5f);
  ASSERT_EQ(GeoChildCount(Origin), 1);

  // A second use of the map builds a subtree of its own.
  auto* Second = new TIfcMappedItem(&F);
  Second->SetMappingSource(Map);
  auto Other = GeoOwn(Second->BuildNode(Mapping, Product, nullptr, nullptr));
  // Both trees are alive here, so differing pointers prove that no shape is shared between them.
  EXPECT_NE(GeoChild(GeoChild(Other.get(), 0), 0), GeoChild(Origin, 0));
  // One shape for each use of the map, both registered for the product.
  EXPECT_EQ(Mapping.ShapeToProduct().size(), 2u);
  // Without a target operator the outer Transform stays, with its scale at 1.
  EXPECT_EQ(Comps(static_cast<TTransformNode*>(Other.get())->FdScale->Value()), Comps(TVector3(1, 1, 1)));

  // Without a source the target has no children.
  auto Lone = GeoOwn((new TIfcMappedItem(&F))->BuildNode(Mapping, Product, nullptr, nullptr));
  EXPECT_EQ(GeoChildCount(Lone.get()), 0);
}

TEST(IfcX3DCurveSets, MembersDelegatesAndBreps) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Set = new TIfcGeometricCurveSet(&F);
  Set->Elements()->Add(GeoPolyline(F, {TVector3(0, 0, 0), TVector3(1, 0, 0)}));
  // This element adds a warning and no child, so the circle after it moves up to index 1 and no
  // null child remains between the two.
  Set->Elements()->Add(new TIfcLine(&F));  // no node of its own
  Set->Elements()->Add(GeoCircle(F, 1));
  TIfcWarnings W;
  auto S = GeoOwn(Set->BuildNode(Mapping, nullptr, nullptr, nullptr));
  EXPECT_EQ(GeoMeta(S.get()), "TIfcGeometricCurveSet");
  ASSERT_EQ(GeoChildCount(S.get()), 2);
  EXPECT_EQ(GeoMeta(GeoChild(S.get(), 1)), "TIfcCircle");
  EXPECT_EQ(W.Items.size(), 1u);

  auto* Composite = new TIfcCompositeCurve(&F);
  auto* Segment = new TIfcCompositeCurveSegment(&F);
  Segment->SetParentCurve(GeoPolyline(F, {TVector3(0, 0, 0), TVector3(0, 1, 0)}));
  Composite->Segments()->Add(Segment);
  Composite->Segments()->Add(new TIfcCompositeCurveSegment(&F));  // no parent curve: nothing
  auto C = GeoOwn(Composite->BuildNode(Mapping, nullptr, nullptr, nullptr));
  ASSERT_EQ(GeoChildCount(C.get()), 1);
  EXPECT_EQ(GeoMeta(GeoChild(C.get(), 0)), "TIfcPolyline");
  // A composite curve is no outline.
  auto* Profile = new TIfcArbitraryClosedProfileDef(&F);
  Profile->SetOuterCurve(Composite);
  TVector2List Outline;
  bool Convex = true;
  // Drops the warnings of the builds above, so the exact comparison below sees only those of the
  // outline.
  W.Clear();
  Profile->UpdateCrossSection(Outline, Convex, "Test");
  // The class named is that of the built X3D node and not of the curve. The composite builds a
  // group, which offers no single geometry to read points from.
  EXPECT_EQ(W.Items, std::vector<std::string>{"IFC|Unsupported class for TIfcCurve.UpdateCrossSection: TGroupNode"});
  EXPECT_EQ(Outline.Count(), 0);

  auto* Brep = new TIfcFacetedBrep(&F);
  // Without an outer shell the result is null. With one, even an empty one, the node comes from
  // the shell and bears its class name.
  EXPECT_EQ(Brep->BuildNode(Mapping, nullptr, nullptr, nullptr), nullptr);
  Brep->SetOuter(new TIfcClosedShell(&F));
  auto B = GeoOwn(Brep->BuildNode(Mapping, nullptr, nullptr, nullptr));
  EXPECT_EQ(GeoMeta(B.get()), "TIfcClosedShell");
}

TEST(IfcX3DGeometryBadInput, ItemsInsideThemselvesEnd) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  auto* Boolean = new TIfcBooleanResult(&F);
  Boolean->SetOperator(TIfcBooleanOperator::Difference);
  Boolean->SetFirstOperand(Boolean);
  auto* Trimmed = new TIfcTrimmedCurve(&F);
  Trimmed->SetBasisCurve(Trimmed);
  auto* Rep = new TIfcShapeRepresentation(&F);
  auto* Map = new TIfcRepresentationMap(&F);
  Map->SetMappedRepresentation(Rep);
  auto* Mapped = new TIfcMappedItem(&F);
  Mapped->SetMappingSource(Map);
  // The loop runs through three objects here: the mapped item uses the map, the map its
  // representation, and the representation lists the mapped item again. The other items hold
  // themselves directly, except the composite curve, which does so through its segment.
  Rep->Items()->Add(Mapped);
  auto* Set = new TIfcGeometricCurveSet(&F);
  Set->Elements()->Add(Set);
  auto* Composite = new TIfcCompositeCurve(&F);
  auto* Segment = new TIfcCompositeCurveSegment(&F);
  Segment->SetParentCurve(Composite);
  Composite->Segments()->Add(Segment);
  for (TIfcRepresentationItem* Item : std::vector<TIfcRepresentationItem*>{Boolean, Trimmed, Mapped, Set, Composite}) {
    // A fresh collector for each item. Exactly one warning means the repetition is noticed at the
    // first inner occurrence, after which building goes on to an end. The node itself may be null,
    // which GeoOwn allows.
    TIfcWarnings W;
    auto Node = GeoOwn(Item->BuildNode(Mapping, nullptr, nullptr, nullptr));
    ASSERT_EQ(W.Items.size(), 1u) << Item->ClassName();
    EXPECT_EQ(W.Items[0], std::string("IFC|IFC representation item ") + Item->ClassName() +
                              " contains itself, ignoring the inner occurrence");
  }
  // A chain of Boolean results too deep ends with an error, freeing what it built.
  TIfcRepresentationItem* Deep = GeoFaceSet(F, {}, {});
  // All results in the chain are different objects, so the check for items inside themselves does
  // not stop it; the nesting limit has to.
  for (int I = 0; I < TTavrelIfcMapping::MaxNesting + 5; ++I) {
    auto* B = new TIfcBooleanResult(&F);
    B->SetFirstOperand(static_cast<TIfcGeometricRepresentationItem*>(Deep));
    Deep = B;
  }
  // If nothing is raised, delete frees the returned node and the message lacks the expected words,
  // so the test fails without a leak.
  EXPECT_NE(IfcErrorOf([&] { delete Deep->BuildNode(Mapping, nullptr, nullptr, nullptr); }).find("nested deeper"),
            std::string::npos);
}

TEST(IfcX3DGeometryBadInput, FaceSetIndexesBeyondThePointsTriangulateSafely) {
  TIfcFile F(nullptr);
  TTavrelIfcMapping Mapping;
  // Point 9 does not exist among three points, but the first face is valid. That lets the test
  // tell whether a geometry is dropped whole or face by face.
  auto* Poly = GeoFaceSet(F, {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)}, {{1, 2, 3}, {1, 9, 3, 2}});
  auto* Tri = new TIfcTriangulatedFaceSet(&F);
  // Both face sets read the same coordinate list, so 40 is out of range here as well, next to a
  // valid first triangle.
  Tri->SetCoordinates(static_cast<TIfcCartesianPointList3D*>(Poly->Coordinates()));
  Tri->CoordIndex()->Items.Add(TVector3Integer{1, 2, 3});
  Tri->CoordIndex()->Items.Add(TVector3Integer{2, 3, 40});
  auto* Root = new TX3DRootNode;
  Root->AddChildren(Poly->BuildNode(Mapping, nullptr, nullptr, nullptr), true);
  Root->AddChildren(Tri->BuildNode(Mapping, nullptr, nullptr, nullptr), true);
  // A sound geometry beside the two others shows that refusing those does not stop the rest of the
  // scene.
  auto* Valid = GeoFaceSet(F, {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)}, {{1, 2, 3}});
  Root->AddChildren(Valid->BuildNode(Mapping, nullptr, nullptr, nullptr), true);
  TTavrelSceneCore Scene(nullptr);
  Scene.LoadFromNode(Root, true);
  int32_t Triangles = 0;
  // Collecting starts after the nodes are built and the scene is loaded, so only warnings from
  // listing and triangulating the shapes are counted.
  TIfcWarnings W;
  // The shapes with bad indexes remain in the list; they are turned down only later, when their
  // triangles are made.
  ASSERT_EQ(Scene.Shapes()->TraverseList(true).Count(), 3);
  for (TShape* Shape : Scene.Shapes()->TraverseList(true))
    Shape->Triangulate(TTriangleEvent::FromCallable(&Triangles, [&](TShape*, const TTriangle3&, const TTriangle3&,
                                                                   const TTriangle4&, const TFaceIndex&) { ++Triangles; }),
                       false);
  // The geometries naming points that are not there are refused as a whole, with a warning each.
  EXPECT_EQ(Triangles, 1);
  ASSERT_EQ(W.Items.size(), 2u);
  for (const std::string& Warning : W.Items) EXPECT_EQ(Warning.rfind("X3D|Wrong vertex index", 0), 0u) << Warning;
}
