// The representation items of IFC geometry as X3D nodes: curves and their cross-sections, point
// lists, profiles, Boolean results, extruded solids, face sets, bounding boxes, text literals,
// mapped items and the items that only build the items they name.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "ifc/TavrelIfcX3D.h"
#include "ifc/TavrelInternalIfcX3D.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

using internal::IfcClassName;
using internal::TIfcBuildScope;
using internal::TIfcNodeGuard;

namespace {

// A new Shape of Item holding Geometry, with Appearance (shared; null for none), the item's class
// name as metadata and registered with Product.
TShapeNode* IfcItemShape(TTavrelIfcMapping& Mapping, const TIfcRepresentationItem& Item, TIfcProduct* Product,
                         TAbstractGeometryNode* Geometry, TAppearanceNode* Appearance) {
  // The Shape takes the geometry node while that node may still be empty. Callers go on filling it
  // through their own pointer, so they only need to guard the Shape, or the parent they put it in,
  // against an exception.
  auto* Shape = new TShapeNode(std::string(), Mapping.BaseUrl());
  Shape->FdGeometry->SetValue(Geometry);
  if (Appearance) Shape->FdAppearance->SetValue(Appearance);
  SetIfcMetadata(Shape, "IFC_ClassName", IfcClassName(Item));
  Mapping.RegisterShape(Shape, Product);
  return Shape;
}

// Translation and rotation of Transform from Placement (defaults without it).
void IfcPlaceTransform(TTransformNode* Transform, const TIfcPlacement* Placement) {
  // Without a placement both fields keep the values they had, which for a new Transform means no
  // movement at all.
  if (!Placement) return;
  TVector3 Translation;
  TVector4 Rotation;
  Placement->GetTransform(Translation, Rotation);
  Transform->FdTranslation->SetValue(Translation);
  Transform->FdRotation->SetValue(Rotation);
}

// A 1-based IFC index as a 0-based X3D one; the lowest value stays as it is (it has no
// predecessor), negative anyway.
int32_t IfcIndexToX3D(int32_t Index) { return Index > std::numeric_limits<int32_t>::min() ? Index - 1 : Index; }

// Appends the outline of line geometry to CrossSection; false when Geometry is no line geometry.
bool IfcReadLineGeometry(TAbstractGeometryNode* Geometry, TVector2List& CrossSection) {
  // A LineSet is read as one strip: its points are taken in order, without looking at the vertex
  // counts, and Z is dropped. That fits the nodes built here, which hold a single count covering
  // the whole point list.
  if (auto* Lines = dynamic_cast<TLineSetNode*>(Geometry)) {
    if (const auto* Coord = dynamic_cast<const TCoordinateNode*>(Lines->GetCoord())) {
      const TVector3List& Points = Coord->FdPoint->Items();
      CrossSection.Reserve(CrossSection.Count() + Points.Count());
      for (const TVector3& P : Points) CrossSection.Add(P.XY());
    }
    // True even when there was no Coordinate node to read. The geometry kind was recognised, so
    // the caller neither warns nor tries a proxy; the outline just gains no points.
    return true;
  }
  if (auto* Lines = dynamic_cast<TIndexedLineSetNode*>(Geometry)) {
    const auto* Coord = dynamic_cast<const TCoordinateNode*>(Lines->GetCoord());
    const TVector3List* Points = Coord ? &Coord->FdPoint->Items() : nullptr;
    // Joins the runs of an indexed line into one outline, leaving out the point that two runs
    // share. Last is the index added most recently, -1 before the first. Indexes 0 1 2 -1 2 3 -1
    // give points 0, 1, 2, 3: the second 2 only confirms that the runs meet. With 0 1 -1 5 6 the 5
    // is reported and left out, giving 0, 1, 6.
    int32_t Last = -1;
    bool AfterBreak = false;
    for (const int32_t I : Lines->FdCoordIndex->Items()) {
      if (I < 0) {
        AfterBreak = true;
      } else if (AfterBreak && Last != -1) {
        // The first point of a run is where the previous run ended.
        if (I != Last)
          LogWarningNoCategory(
              "Cross-section segments, from IfcIndexedPolyCurve, are not connected. This is either invalid IFC "
              "(disconnected IfcIndexedPolyCurve segments) or a bug in our code.");
        AfterBreak = false;
      } else {
        // Missing coordinates matter only once an index needs them, so a list without indexes
        // still counts as line geometry and adds nothing.
        if (!Points) throw EArgumentOutOfRange("IndexedLineSet without coordinates has an index " + std::to_string(I));
        CrossSection.Add((*Points)[I].XY());
        Last = I;
      }
    }
    return true;
  }
  return false;
}

// Appends the outline of Shape's geometry (or of its proxy) to CrossSection.
void IfcReadShapeOutline(TShapeNode* Shape, TVector2List& CrossSection, bool& Convex) {
  // Convex is written only when an outline was really read. On each path that ends in a warning,
  // or without geometry, it keeps the caller's value.
  TAbstractGeometryNode* Geometry = Shape->GetGeometry();
  if (!Geometry) return;
  if (IfcReadLineGeometry(Geometry, CrossSection)) {
    Convex = false;
    return;
  }
  // Proxy() gets the state by pointer and may put another state in its place. State itself lives
  // on the stack and must not be deleted, so OwnProxyState takes ownership only when the pointer
  // has changed.
  TX3DGraphTraverseState State;
  State.ShapeNode = Shape;
  TX3DGraphTraverseState* ProxyState = &State;
  std::unique_ptr<TAbstractGeometryNode> Proxy(Geometry->Proxy(ProxyState));
  std::unique_ptr<TX3DGraphTraverseState> OwnProxyState(ProxyState != &State ? ProxyState : nullptr);
  // Convexity is decided by the class of the original geometry, because its proxy is just a line
  // and no longer tells. Other geometry that turns into lines counts as not convex.
  const bool IsConvex = dynamic_cast<TCircle2DNode*>(Geometry) || dynamic_cast<TRectangle2DNode*>(Geometry);
  if (!Proxy) {
    LogWarningFormat("IFC", "Unsupported geometry class for TIfcCurve.UpdateCrossSection: %s, no proxy",
                     Geometry->ClassInfo().Name);
  } else if (IfcReadLineGeometry(Proxy.get(), CrossSection)) {
    Convex = IsConvex;
  } else {
    LogWarningFormat("IFC", "Unsupported geometry class for TIfcCurve.UpdateCrossSection: %s, proxy to %s",
                     Geometry->ClassInfo().Name, Proxy->ClassInfo().Name);
  }
}

// Releases a node built for reading when the scope ends, unless something holds it.
class TIfcFreeIfUnused {
 public:
  explicit TIfcFreeIfUnused(TX3DNode* Node) : FNode(Node) {}
  // Running in the destructor covers every return of UpdateCrossSection, and also the exception
  // that IfcReadLineGeometry can throw halfway.
  ~TIfcFreeIfUnused() { FreeIfUnusedAndNil(FNode); }
  // A copy would hold the same pointer, and both destructors would then try to release one node.
  TIfcFreeIfUnused(const TIfcFreeIfUnused&) = delete;
  TIfcFreeIfUnused& operator=(const TIfcFreeIfUnused&) = delete;

 private:
  TX3DNode* FNode;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cross-sections

void TIfcCurve::UpdateCrossSection(TVector2List& CrossSection, bool& Convex) {
  // Gets the outline by building the curve's X3D node and reading the points back, so a curve
  // class that has BuildNode needs no second routine. The throwaway mapping keeps this helper node
  // from being registered with the mapping of the real model. It is declared before Release and so
  // outlives the node.
  TTavrelIfcMapping TemporaryMapping;
  TAbstractChildNode* Node = BuildNode(TemporaryMapping, nullptr, nullptr, nullptr);
  TIfcFreeIfUnused Release(Node);
  // Two results can be read: a bare Shape, or a Transform with a single Shape in it.
  // BuildEllipseNode returns either, depending on the placement. A null node adds no points and
  // gives no warning here.
  if (auto* Shape = dynamic_cast<TShapeNode*>(Node)) {
    IfcReadShapeOutline(Shape, CrossSection, Convex);
    return;
  }
  auto* Transform = dynamic_cast<TTransformNode*>(Node);
  if (Transform && Transform->FdChildren->Count() == 1)
    if (auto* Shape = dynamic_cast<TShapeNode*>(Transform->FdChildren->Items(0))) {
      IfcReadShapeOutline(Shape, CrossSection, Convex);
      // The Shape's points are in its own space, so the Transform has to be applied to them by
      // hand. The loop goes over the entire list, not just the points added above, so CrossSection
      // must be empty on entry or earlier points would be moved too.
      TTransformation Transformation;
      Transformation.Init();
      Transform->TransformFunctionality()->ApplyTransform(Transformation);
      for (int64_t I = 0; I < CrossSection.Count(); ++I)
        CrossSection[I] = Transformation.Transform.MultPoint2D(CrossSection[I]);
      return;
    }
  if (Node)
    LogWarningFormat("IFC", "Unsupported class for TIfcCurve.UpdateCrossSection: %s", Node->ClassInfo().Name);
}

// Reads the points directly instead of going through a node. Unlike the general version it
// replaces what CrossSection held rather than appending. The points may form any polygon, so
// Convex is false.
void TIfcPolyline::UpdateCrossSection(TVector2List& CrossSection, bool& Convex) {
  Convex = false;
  const TIfcCartesianPointList& List = *Points();
  CrossSection.SetCount(List.Count());
  for (int32_t I = 0; I < List.Count(); ++I) CrossSection[I] = List.Items(I)->Coordinates()->Value.XY();
}

// Fallback for a point list class without its own version: the Coordinate is emptied, so no old
// points stay behind.
void TIfcCartesianPointList_Spec::UpdateCoordinate(TCoordinateNode* Coordinate) {
  Coordinate->FdPoint->Items().Clear();
}

// X3D coordinates are 3D, so each 2D point is put on the plane Z = 0. IfcReadLineGeometry drops
// that Z again when the curve serves as a cross-section.
void TIfcCartesianPointList2D::UpdateCoordinate(TCoordinateNode* Coordinate) {
  const TVector2List& List = CoordList()->Items;
  TVector3List& Points = Coordinate->FdPoint->Items();
  Points.SetCount(List.Count());
  for (int64_t I = 0; I < List.Count(); ++I) Points[I] = TVector3(List[I].X, List[I].Y, 0);
}

void TIfcCartesianPointList3D::UpdateCoordinate(TCoordinateNode* Coordinate) {
  Coordinate->FdPoint->Items() = CoordList()->Items;
}

// Fallback for profile classes without an outline of their own. CrossSection stays as it was, so
// TIfcExtrudedAreaSolid, which passes an empty list, ends up with neither walls nor caps.
void TIfcProfileDef::UpdateCrossSection(TVector2List& /*CrossSection*/, bool& /*Convex*/,
                                        const std::string& UsageDescription) {
  LogWarningFormat("IFC", "Unsupported class used for %s: %s", UsageDescription, ClassInfo().Name);
}

// A profile without an outer curve adds nothing. UsageDescription is not needed, as the curve's
// own version reports what it cannot read.
void TIfcArbitraryClosedProfileDef::UpdateCrossSection(TVector2List& CrossSection, bool& Convex,
                                                       const std::string& /*UsageDescription*/) {
  if (OuterCurve()) OuterCurve()->UpdateCrossSection(CrossSection, Convex);
}

void TIfcArbitraryProfileDefWithVoids::UpdateCrossSection(TVector2List& CrossSection, bool& Convex,
                                                          const std::string& UsageDescription) {
  TIfcArbitraryClosedProfileDef::UpdateCrossSection(CrossSection, Convex, UsageDescription);
}

void TIfcRectangleProfileDef::UpdateCrossSection(TVector2List& CrossSection, bool& /*Convex*/,
                                                 const std::string& /*UsageDescription*/) {
  // The rectangle is centred on the origin and repeats its first corner at the end. With XDim 4
  // and YDim 2 the points are (-2,-1), (2,-1), (2,1), (-2,1), (-2,-1). TIfcExtrudedAreaSolid adds
  // caps only if the first and last points are equal, so the fifth point must stay. Convex is left
  // alone; that caller starts it as true.
  const float X = XDim() / 2, Y = YDim() / 2;
  CrossSection.AddRange({TVector2(-X, -Y), TVector2(X, -Y), TVector2(X, Y), TVector2(-X, Y), TVector2(-X, -Y)});
  if (!Position()) return;
  TVector3 Translation;
  TVector4 Rotation;
  Position()->GetTransform(Translation, Rotation);
  // Rotation comes before translation, as in an X3D Transform. First and last corner go through
  // the same arithmetic and stay equal, which the caps depend on. The loop moves the whole list,
  // so this too expects CrossSection to be empty on entry.
  for (int64_t I = 0; I < CrossSection.Count(); ++I) {
    const TVector2 P = CrossSection[I];
    CrossSection[I] = (RotatePointAroundAxis(Rotation, TVector3(P.X, P.Y, 0)) + Translation).XY();
  }
}

// ---------------------------------------------------------------------------------------------
// Curves

TAbstractChildNode* TIfcPolyline::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                            TAppearanceNode* /*SurfaceAppearance*/, TAppearanceNode* CurveAppearance) {
  auto* Lines = new TLineSetNode(std::string(), Mapping.BaseUrl());
  // The guard holds the Shape while its coordinates are filled in, and Release() at the end hands
  // it to the caller. Lines and Coord hang below the Shape as soon as they are set, so they need
  // no guards.
  TIfcNodeGuard<TShapeNode> Shape(IfcItemShape(Mapping, *this, Product, Lines, CurveAppearance));
  auto* Coord = new TCoordinateNode(std::string(), Mapping.BaseUrl());
  Lines->FdCoord->SetValue(Coord);
  const TIfcCartesianPointList& List = *Points();
  TVector3List& Out = Coord->FdPoint->Items();
  Out.SetCount(List.Count());
  for (int32_t I = 0; I < List.Count(); ++I) Out[I] = List.Items(I)->Coordinates()->Value;
  // A single count equal to the number of points makes the whole list one strip.
  Lines->FdVertexCount->Items().Add(List.Count());
  return Shape.Release();
}

TAbstractChildNode* TIfcIndexedPolyCurve::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                    TAppearanceNode* /*SurfaceAppearance*/,
                                                    TAppearanceNode* CurveAppearance) {
  // The null result is fine for the callers here that collect children: they test for it before
  // AddChildren.
  if (!Points()) {
    LogWarning("IFC", "IfcIndexedPolyCurve without Points, ignoring it");
    return nullptr;
  }
  // IfcItemShape is not used because the geometry class depends on the segments. The Shape is
  // therefore put together by hand and registered at the end, when its geometry is in place.
  TIfcNodeGuard<TShapeNode> Shape(new TShapeNode(std::string(), Mapping.BaseUrl()));
  if (CurveAppearance) Shape->FdAppearance->SetValue(CurveAppearance);
  SetIfcMetadata(Shape.Get(), "IFC_ClassName", IfcClassName(*this));
  auto* Coord = new TCoordinateNode(std::string(), Mapping.BaseUrl());
  const auto& SegmentList = *Segments();
  // Without segments the points are joined in list order as one strip, so no indexes are needed.
  if (SegmentList.Count() == 0) {
    auto* Lines = new TLineSetNode(std::string(), Mapping.BaseUrl());
    Shape->FdGeometry->SetValue(Lines);
    Lines->FdCoord->SetValue(Coord);
    Points()->UpdateCoordinate(Coord);
    Lines->FdVertexCount->Items().Add(static_cast<int32_t>(Coord->FdPoint->Items().Count()));
  } else {
    auto* Lines = new TIndexedLineSetNode(std::string(), Mapping.BaseUrl());
    Shape->FdGeometry->SetValue(Lines);
    Lines->FdCoord->SetValue(Coord);
    Points()->UpdateCoordinate(Coord);
    Lines->FdMode->SetValue(Lines->FdMode->EnumNames()[0]);  // "STRIP"
    TInt32List& Indexes = Lines->FdCoordIndex->Items();
    for (int32_t S = 0; S < SegmentList.Count(); ++S) {
      const TIfcSegmentIndexSelect* Segment = SegmentList.Items(S);
      // Line and arc segments are read alike: an arc becomes straight lines through the points it
      // lists.
      const TIntegerListHolder* Value = nullptr;
      if (const auto* Line = dynamic_cast<const TIfcLineIndex*>(Segment))
        Value = Line->Value();
      else if (const auto* Arc = dynamic_cast<const TIfcArcIndex*>(Segment))
        Value = Arc->Value();
      if (!Value) {
        LogWarning("IFC", std::string("Unsupported Segment class: ") + Segment->ClassInfo().Name);
        // Skipping a segment leaves a gap in the curve. If the next run starts at another point,
        // IfcReadLineGeometry reports the two as not connected.
        continue;
      }
      // Each segment becomes one run ended by -1. Segments (1,2,3) and (3,4) turn into 0 1 2 -1 2
      // 3 -1, the form whose shared points IfcReadLineGeometry drops again.
      for (const int32_t N : Value->Items) Indexes.Add(IfcIndexToX3D(N));
      Indexes.Add(-1);
    }
  }
  Mapping.RegisterShape(Shape.Get(), Product);
  return Shape.Release();
}

TAbstractChildNode* TIfcConic::BuildEllipseNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                TAppearanceNode* /*SurfaceAppearance*/,
                                                TAppearanceNode* CurveAppearance, float RadiusX, float RadiusY) {
  // Shared by circles and ellipses; a circle passes 0 as RadiusY. The result is a bare Shape when
  // the placement does nothing, otherwise a Transform around it, and TIfcCurve::UpdateCrossSection
  // relies on these being the only two forms.
  auto* Circle = new TCircle2DNode(std::string(), Mapping.BaseUrl());
  TIfcNodeGuard<TShapeNode> Shape(IfcItemShape(Mapping, *this, Product, Circle, CurveAppearance));
  // The larger radius sets the number of slices, so that a long thin ellipse is not drawn too
  // coarsely.
  const double R = RadiusX > RadiusY ? RadiusX : RadiusY;
  // The two ranges meet at 32 slices for a radius of 1, so there is no jump between them. A radius
  // of 0.625 gives 24 and a radius of 3 gives 48; the clamping keeps small ones at 16 and large
  // ones at 64.
  const double Slices =
      R < 1 ? RemapValueClamped(R, 0.25, 1, 16, 32) : RemapValueClamped(R, 1, 5, 32, 64);
  // A NaN radius has no size to go by: the fewest slices.
  Circle->FdSlices->SetValue(std::isnan(Slices) ? 16 : static_cast<int32_t>(std::nearbyint(Slices)));
  Circle->FdRadius->SetValue(RadiusX);
  Circle->FdRadiusY->SetValue(RadiusY);
  if (!Position()) return Shape.Release();
  TVector3 Translation;
  TVector4 Rotation;
  Position()->GetTransform(Translation, Rotation);
  // A placement this close to identity is dropped to save a Transform. Only the angle of the
  // rotation is tested, as the axis has no effect when the angle is zero.
  constexpr float Epsilon = 1e-4f;
  if (std::abs(Translation.X) <= Epsilon && std::abs(Translation.Y) <= Epsilon &&
      std::abs(Translation.Z) <= Epsilon && std::abs(Rotation.W) <= Epsilon)
    return Shape.Release();
  auto* Transform = new TTransformNode(std::string(), Mapping.BaseUrl());
  Transform->FdTranslation->SetValue(Translation);
  Transform->FdRotation->SetValue(Rotation);
  Transform->AddChildren(Shape.Release(), true);
  return Transform;
}

TAbstractChildNode* TIfcCircle::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                          TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  // The 0 leaves a positive Radius as the larger value, so that it sets the number of slices.
  return BuildEllipseNode(Mapping, Product, SurfaceAppearance, CurveAppearance, Radius(), 0);
}

TAbstractChildNode* TIfcEllipse::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                           TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  return BuildEllipseNode(Mapping, Product, SurfaceAppearance, CurveAppearance, SemiAxis1(), SemiAxis2());
}

TAbstractChildNode* TIfcTrimmedCurve::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  if (!BasisCurve()) return nullptr;
  // Scope is a named local so that it stays open during the nested build below. If it cannot be
  // entered, the item gives no node.
  TIfcBuildScope Scope(Mapping, this);
  if (!Scope.Entered()) return nullptr;
  // This item adds no node of its own, so the class name in the metadata is that of the basis
  // curve.
  return BasisCurve()->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance);
}

TAbstractChildNode* TIfcBooleanResult::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                 TAppearanceNode* SurfaceAppearance,
                                                 TAppearanceNode* CurveAppearance) {
  if (!FirstOperand()) return nullptr;
  TIfcBuildScope Scope(Mapping, this);
  if (!Scope.Entered()) return nullptr;
  // The operands' nodes are placed together in one Group; no combined solid is computed. An
  // operand that builds nothing is passed over, so the Group may be empty.
  TIfcNodeGuard<TGroupNode> Group(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(Group.Get(), "IFC_ClassName", IfcClassName(*this));
  if (TAbstractChildNode* N = FirstOperand()->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance))
    Group->AddChildren(N, true);
  // For a Difference only the first operand is added: the second one is the volume to take away,
  // and showing it would add material instead.
  if (SecondOperand() && Operator() != TIfcBooleanOperator::Difference)
    if (TAbstractChildNode* N = SecondOperand()->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance))
      Group->AddChildren(N, true);
  // Must come after the children are added, since it is handed the Group and can reach only the
  // shapes already in it.
  AdjustShapesAppearance(Group.Get(), TVector3(1, 1, 1), 0.9f, false);
  return Group.Release();
}

// ---------------------------------------------------------------------------------------------
// Solids and surfaces

TAbstractChildNode* TIfcExtrudedAreaSolid::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                     TAppearanceNode* SurfaceAppearance,
                                                     TAppearanceNode* /*CurveAppearance*/) {
  // The solid is two Shapes under one Transform: quads for the walls and polygons for the two
  // caps. Each Shape is added to the guarded Transform at once, so an exception during the steps
  // below leaves no node without an owner.
  TIfcNodeGuard<TTransformNode> Transform(new TTransformNode(std::string(), Mapping.BaseUrl()));
  auto* Walls = new TIndexedQuadSetNode(std::string(), Mapping.BaseUrl());
  Transform->AddChildren(IfcItemShape(Mapping, *this, Product, Walls, SurfaceAppearance), true);
  auto* Caps = new TIndexedFaceSetNode(std::string(), Mapping.BaseUrl());
  Transform->AddChildren(IfcItemShape(Mapping, *this, Product, Caps, SurfaceAppearance), true);
  // Starts as true because TIfcRectangleProfileDef leaves it alone; profiles read from curves set
  // it themselves. The value ends up in the caps, where false tells X3D that the polygon may be
  // concave and needs proper triangulation.
  bool Convex = true;
  if (SweptArea()) {
    // A new, empty list is required here, as several UpdateCrossSection versions move or replace
    // all that it holds.
    TVector2List CrossSection;
    SweptArea()->UpdateCrossSection(CrossSection, Convex, "IfcExtrudedAreaSolid.SweptArea");
    TVector3 Direction(0, 0, 1);
    if (ExtrudedDirection())
      Direction = ExtrudedDirection()->DirectionRatios()->Value;
    else
      LogWarning("IFC", "IfcExtrudedAreaSolid without ExtrudedDirection, extruding along +Z");
    const TVector3 E = Direction * Depth();
    const int64_t N = CrossSection.Count();
    // With an empty outline both Shapes remain, already registered with the product, but have no
    // coordinates.
    if (N > 0) {
      // Walls and caps use the same Coordinate node. X3D refers to a node used again by its name,
      // so it gets one; without a GlobalId a new id is made, to keep the names of different solids
      // apart.
      auto* Coord = new TCoordinateNode(
          "ExtrudedAreaSolid_Coordinate_" + (GlobalId().empty() ? NewIfcGlobalId() : GlobalId()), Mapping.BaseUrl());
      Walls->FdCoord->SetValue(Coord);
      Caps->FdCoord->SetValue(Coord);
      TVector3List& Points = Coord->FdPoint->Items();
      Points.SetCount(2 * N);
      for (int64_t I = 0; I < N; ++I) {
        const TVector2 P = CrossSection[I];
        Points[2 * I] = TVector3(P.X, P.Y, 0);
        Points[2 * I + 1] = TVector3(P.X + E.X, P.Y + E.Y, E.Z);
      }
      TInt32List& Quads = Walls->FdIndex->Items();
      // One quad for each step between neighbouring outline points. Five points make four quads;
      // the first is 0 2 3 1 and the last 6 8 9 7. A single point makes none.
      Quads.SetCount(4 * (N - 1));
      for (int64_t I = 0; I + 1 < N; ++I) {
        const auto B = static_cast<int32_t>(2 * I);
        Quads[4 * I] = B;
        Quads[4 * I + 1] = B + 2;
        Quads[4 * I + 2] = B + 3;
        Quads[4 * I + 3] = B + 1;
      }
      // Caps are made only for a closed outline, one whose last point is exactly equal to its
      // first. An open outline gives walls alone.
      const TVector2 First = CrossSection[0], Last = CrossSection[N - 1];
      if (N > 1 && First.X == Last.X && First.Y == Last.Y) {
        TInt32List& Faces = Caps->FdCoordIndex->Items();
        // Each cap uses N - 1 points, as the repeated closing point is left out, with one -1
        // between the caps. For N = 5 the indexes are 0 2 4 6 -1 1 3 5 7, which is 2 * 5 - 1 = 9
        // entries; X3D needs no -1 after the last face.
        Faces.SetCount(2 * N - 1);
        for (int64_t I = 0; I + 1 < N; ++I) {
          Faces[I] = static_cast<int32_t>(2 * I);
          Faces[N + I] = static_cast<int32_t>(2 * I + 1);
        }
        Faces[N - 1] = -1;
      }
    }
  }
  // Both caps list their points in the same direction, so one of them always faces into the solid.
  // Drawing both sides keeps it visible, whichever way the outline runs.
  Walls->FdSolid->SetValue(false);
  // One normal for each quad gives flat walls with sharp edges between them.
  Walls->FdNormalPerVertex->SetValue(false);
  Caps->FdSolid->SetValue(false);
  Caps->FdCreaseAngle->SetValue(0.0f);
  Caps->FdConvex->SetValue(Convex);
  // The placement sits on the outer Transform and so moves walls and caps together, while the
  // points stay in the profile's own space.
  IfcPlaceTransform(Transform.Get(), Position());
  return Transform.Release();
}

TAbstractChildNode* TIfcPolygonalFaceSet::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                    TAppearanceNode* SurfaceAppearance,
                                                    TAppearanceNode* /*CurveAppearance*/) {
  auto* FaceSet = new TIndexedFaceSetNode(std::string(), Mapping.BaseUrl());
  TIfcNodeGuard<TShapeNode> Shape(IfcItemShape(Mapping, *this, Product, FaceSet, SurfaceAppearance));
  auto* Coord = new TCoordinateNode(std::string(), Mapping.BaseUrl());
  FaceSet->FdCoord->SetValue(Coord);
  // Without Coordinates the Coordinate node stays empty, but the indexes are still written.
  if (Coordinates()) Coord->FdPoint->Items() = Coordinates()->CoordList()->Items;
  // Only a closed set may be drawn one-sided, since the backs of its faces are hidden inside. An
  // open one is seen from both sides.
  FaceSet->FdSolid->SetValue(Closed());
  FaceSet->FdCreaseAngle->SetValue(0.0f);
  const TIntegerList& Pn = PnIndex()->Items;
  const auto& FaceList = *Faces();
  int64_t Total = 0;
  // The extra 1 is for the -1 that ends each face, so the loop below never has to grow the list.
  for (int32_t F = 0; F < FaceList.Count(); ++F) Total += FaceList.Items(F)->CoordIndex()->Items.Count() + 1;
  TInt32List& Indexes = FaceSet->FdCoordIndex->Items();
  Indexes.Reserve(Total);
  for (int32_t F = 0; F < FaceList.Count(); ++F) {
    for (int32_t K : FaceList.Items(F)->CoordIndex()->Items) {
      // PnIndex is an optional step in between: when K is a valid 1-based position in it, the
      // entry found there, itself 1-based, is the real point number. With PnIndex (5,7,9), K = 2
      // becomes 7 and is stored as 6. With an empty PnIndex, K = 2 is stored as 1. K is a copy, so
      // the face's own list does not change.
      if (K >= 1 && K <= Pn.Count()) K = Pn[K - 1];
      Indexes.Add(IfcIndexToX3D(K));
    }
    Indexes.Add(-1);
  }
  return Shape.Release();
}

TAbstractChildNode* TIfcTriangulatedFaceSet::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                       TAppearanceNode* SurfaceAppearance,
                                                       TAppearanceNode* /*CurveAppearance*/) {
  auto* Triangles = new TIndexedTriangleSetNode(std::string(), Mapping.BaseUrl());
  TIfcNodeGuard<TShapeNode> Shape(IfcItemShape(Mapping, *this, Product, Triangles, SurfaceAppearance));
  auto* Coord = new TCoordinateNode(std::string(), Mapping.BaseUrl());
  Triangles->FdCoord->SetValue(Coord);
  if (Coordinates()) Coord->FdPoint->Items() = Coordinates()->CoordList()->Items;
  Triangles->FdSolid->SetValue(Closed());
  Triangles->FdNormalPerVertex->SetValue(false);
  const TIntegerList& Pn = PnIndex()->Items;
  const TVector3IntegerList& Triples = CoordIndex()->Items;
  TInt32List& Indexes = Triangles->FdIndex->Items();
  // Indexes are stored in plain threes without -1 between them, as IndexedTriangleSet expects, so
  // every triple must write exactly three entries.
  Indexes.SetCount(3 * Triples.Count());
  for (int64_t I = 0; I < Triples.Count(); ++I)
    for (int J = 0; J < 3; ++J) {
      int32_t V = Triples[I][J];
      // Same step through PnIndex as in TIfcPolygonalFaceSet.
      if (V >= 1 && V <= Pn.Count()) V = Pn[V - 1];
      // Numbers below 1 become index 0 rather than being left out: omitting one would shift all
      // later triangles, and a negative index has no meaning in this node. So 4 gives 3, and 0
      // gives 0.
      Indexes[3 * I + J] = V >= 1 ? V - 1 : 0;
    }
  return Shape.Release();
}

TAbstractChildNode* TIfcBoundingBox::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                               TAppearanceNode* /*SurfaceAppearance*/,
                                               TAppearanceNode* CurveAppearance) {
  TIfcNodeGuard<TTransformNode> Transform(new TTransformNode(std::string(), Mapping.BaseUrl()));
  auto* Box = new TBoxNode(std::string(), Mapping.BaseUrl());
  // The box is drawn as lines, which is why it takes the curve appearance and not the surface one.
  TShapeNode* Shape = IfcItemShape(Mapping, *this, Product, Box, CurveAppearance);
  Transform->AddChildren(Shape, true);
  Box->FdSize->SetValue(TVector3(XDim(), YDim(), ZDim()));
  // The box is built and registered like other shapes but starts hidden; making the Shape visible
  // shows it as a wireframe.
  Shape->FdVisible->SetValue(false);
  Shape->FdShading->SetValue(Shape->FdShading->EnumNames()[3]);  // "WIREFRAME"
  const TVector3 C = Corner() ? Corner()->Coordinates()->Value : TVector3(0, 0, 0);
  // IFC gives the box by a corner, while an X3D Box is centred on its origin, so it moves by half
  // its size as well. Corner (1,0,0) and size (2,4,6) give the translation (2,2,3). This needs
  // FdSize to be set already.
  Transform->FdTranslation->SetValue(C + Box->FdSize->Value() * 0.5f);
  return Transform.Release();
}

TAbstractChildNode* TIfcManifoldSolidBrep::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                     TAppearanceNode* SurfaceAppearance,
                                                     TAppearanceNode* CurveAppearance) {
  // Passes the build on to the outer shell, so the metadata names the shell's class and not this
  // one.
  return Outer() ? Outer()->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Curve collections

TAbstractChildNode* TIfcCompositeCurveSegment::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                         TAppearanceNode* SurfaceAppearance,
                                                         TAppearanceNode* CurveAppearance) {
  if (!ParentCurve()) return nullptr;
  TIfcBuildScope Scope(Mapping, this);
  if (!Scope.Entered()) return nullptr;
  // The segment itself leaves no trace in the nodes: the caller gets the parent curve's node as it
  // is.
  return ParentCurve()->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance);
}

namespace {

// A Group of Item's class holding the nodes of Members.
template <class TList>
TGroupNode* IfcMembersGroup(TTavrelIfcMapping& Mapping, const TIfcRepresentationItem& Item, const TList& Members,
                            TIfcProduct* Product, TAppearanceNode* SurfaceAppearance,
                            TAppearanceNode* CurveAppearance) {
  // A template because the two callers have lists of different types; it needs only Count() and
  // Items(I). Null comes back just when the scope cannot be entered. Members that build nothing
  // are skipped, so a Group without children is possible.
  TIfcBuildScope Scope(Mapping, &Item);
  if (!Scope.Entered()) return nullptr;
  TIfcNodeGuard<TGroupNode> Group(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(Group.Get(), "IFC_ClassName", IfcClassName(Item));
  for (int32_t I = 0; I < Members.Count(); ++I)
    if (TAbstractChildNode* N = Members.Items(I)->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance))
      Group->AddChildren(N, true);
  return Group.Release();
}

}  // namespace

TAbstractChildNode* TIfcGeometricCurveSet::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                     TAppearanceNode* SurfaceAppearance,
                                                     TAppearanceNode* CurveAppearance) {
  return IfcMembersGroup(Mapping, *this, *Elements(), Product, SurfaceAppearance, CurveAppearance);
}

TAbstractChildNode* TIfcCompositeCurve::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                  TAppearanceNode* SurfaceAppearance,
                                                  TAppearanceNode* CurveAppearance) {
  return IfcMembersGroup(Mapping, *this, *Segments(), Product, SurfaceAppearance, CurveAppearance);
}

// ---------------------------------------------------------------------------------------------
// Mapped items

TAbstractChildNode* TIfcMappedItem::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                              TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  TIfcBuildScope Scope(Mapping, this);
  if (!Scope.Entered()) return nullptr;
  // Two nested Transforms: the inner one undoes the mapping origin, the outer one applies the
  // mapping target. With the origin at (1,0,0) and the target at (5,0,0), a mapped point (1,0,0)
  // goes first to (0,0,0) and then to (5,0,0). Exchanging the two would give wrong results as soon
  // as the target rotates or scales.
  TIfcNodeGuard<TTransformNode> Target(new TTransformNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(Target.Get(), "IFC_ClassName", IfcClassName(*this));
  SetIfcMetadata(Target.Get(), "IFC_MappedItem_Purpose", "MappingTarget");
  if (MappingTarget()) {
    TVector3 Translation, Scale;
    TVector4 Rotation;
    MappingTarget()->GetTransformation(Translation, Rotation, Scale);
    Target->FdTranslation->SetValue(Translation);
    Target->FdRotation->SetValue(Rotation);
    Target->FdScale->SetValue(Scale);
  }
  if (const TIfcRepresentationMap* Map = MappingSource()) {
    // Origin is attached to the guarded Target before anything else is done with it, so it needs
    // no guard while the representation is built.
    auto* Origin = new TTransformNode(std::string(), Mapping.BaseUrl());
    Target->AddChildren(Origin, true);
    SetIfcMetadata(Origin, "IFC_ClassName", IfcClassName(*this));
    SetIfcMetadata(Origin, "IFC_MappedItem_Purpose", "MappingSource.MappingOrigin");
    if (Map->MappingOrigin()) {
      // The inverse of the origin placement p -> R p + T: p -> R^-1 p - R^-1 T.
      TVector3 Translation;
      TVector4 Rotation;
      Map->MappingOrigin()->GetTransform(Translation, Rotation);
      // Negating the angle inverts the rotation. X3D rotates before it translates, so the
      // translation has to be turned as well as negated. For T = (1,0,0) and 90 degrees about Z,
      // the inverse turns T to (0,-1,0) and the translation becomes (0,1,0); the placed origin
      // (1,0,0) then returns to (0,0,0).
      const TVector4 Inverse(Rotation.X, Rotation.Y, Rotation.Z, -Rotation.W);
      Origin->FdTranslation->SetValue(RotatePointAroundAxis(Inverse, Translation) * -1.0f);
      Origin->FdRotation->SetValue(Inverse);
    }
    // The namespace is spelled out because inside this method the plain name BuildNode finds the
    // member function, which hides the free one.
    if (Map->MappedRepresentation())
      Origin->AddChildren(tavrel::BuildNode(*Map->MappedRepresentation()->Items(), Mapping, Product,
                                            SurfaceAppearance, CurveAppearance),
                          true);
  }
  return Target.Release();
}

// ---------------------------------------------------------------------------------------------
// Text

TX3DFontJustify EdgeToJustify(TAlignEdge Edge, bool Forward, TX3DFontJustify Default) {
  // Low is the left or bottom edge, High the right or top one. Forward says that the text runs
  // from Low to High. X3D justification follows the text direction, so for right-to-left text the
  // left edge is where a line ends: Low with Forward false gives fjEnd. Middle is the same either
  // way.
  switch (Edge) {
    case TAlignEdge::None: return Default;
    case TAlignEdge::Low: return Forward ? fjBegin : fjEnd;
    case TAlignEdge::Middle: return fjMiddle;
    case TAlignEdge::High: return Forward ? fjEnd : fjBegin;
  }
  // Reached only with a value outside the enumerators, as each case above returns.
  throw EInternalError("EdgeToJustify: Invalid TAlignEdge value");
}

std::pair<TAlignEdge, TAlignEdge> ParseBoxAlignment(const std::string& BoxAlignment) {
  // The result holds the horizontal edge first and the vertical one second, the reverse of the
  // text: "top-left" gives (Low, High). Blanks around the text and letter case do not matter. The
  // cast to unsigned char stops bytes above 127 from being taken as negative and cut off as
  // blanks.
  size_t Begin = 0, End = BoxAlignment.size();
  while (Begin < End && static_cast<unsigned char>(BoxAlignment[Begin]) <= 32) ++Begin;
  while (End > Begin && static_cast<unsigned char>(BoxAlignment[End - 1]) <= 32) --End;
  std::string S = BoxAlignment.substr(Begin, End - Begin);
  for (char& C : S) C = LowerCaseChar(C);
  std::pair<TAlignEdge, TAlignEdge> Result(TAlignEdge::None, TAlignEdge::None);
  // No alignment given is not an error: both edges stay None, and the caller's defaults apply
  // without a warning.
  if (S.empty()) return Result;
  if (S == "center") return {TAlignEdge::Middle, TAlignEdge::Middle};
  const size_t Dash = S.find('-');
  if (Dash == std::string::npos) {
    LogWarningFormat("IFC",
                     "Invalid IfcBoxAlignment for TIfcTextLiteralWithExtent: \"%s\" (it is neither \"center\" nor "
                     "\"<vertical>-<horizontal>\")",
                     S);
    return Result;
  }
  // Each half is judged on its own, so one bad word does not spoil the other: "top-foo" warns but
  // still gives High for the vertical edge and None for the horizontal one.
  const std::string Vertical = S.substr(0, Dash), Horizontal = S.substr(Dash + 1);
  if (Vertical == "top")
    Result.second = TAlignEdge::High;
  else if (Vertical == "middle")
    Result.second = TAlignEdge::Middle;
  else if (Vertical == "bottom")
    Result.second = TAlignEdge::Low;
  else
    LogWarningFormat("IFC", "Invalid vertical alignment for TIfcTextLiteralWithExtent: %s", Vertical);
  if (Horizontal == "left")
    Result.first = TAlignEdge::Low;
  else if (Horizontal == "middle")
    Result.first = TAlignEdge::Middle;
  else if (Horizontal == "right")
    Result.first = TAlignEdge::High;
  else
    LogWarningFormat("IFC", "Invalid horizontal alignment for TIfcTextLiteralWithExtent: %s", Horizontal);
  return Result;
}

TFontStyleNode* TextLiteralFontStyle(const std::string& BaseUrl, TIfcTextPath Path, const std::string& BoxAlignment) {
  bool Horizontal = true, LeftToRight = true, TopToBottom = true;
  // The path becomes the three X3D direction flags. This comes before the alignment because the
  // flags decide which edge a line begins at.
  switch (Path) {
    case TIfcTextPath::Unknown:
    case TIfcTextPath::Right: break;
    case TIfcTextPath::Down: Horizontal = false; break;
    case TIfcTextPath::Left: LeftToRight = false; break;
    case TIfcTextPath::Up:
      Horizontal = false;
      TopToBottom = false;
      break;
    default: throw EInternalError("TextLiteralFontStyle: Invalid TIfcTextPath value");
  }
  TIfcNodeGuard<TFontStyleNode> Style(new TFontStyleNode(std::string(), BaseUrl));
  Style->FdHorizontal->SetValue(Horizontal);
  Style->FdLeftToRight->SetValue(LeftToRight);
  Style->FdTopToBottom->SetValue(TopToBottom);
  const auto [EdgeH, EdgeV] = ParseBoxAlignment(BoxAlignment);
  // The major justification works along the text and the minor one across it, so the two edges
  // change places for vertical text. Top to bottom runs from High to Low, hence the negated flag.
  // "top-left" with path Right gives fjBegin for both: left is where a line begins, top is where
  // the block of lines begins. Path Down also gives fjBegin twice, with the edges exchanged.
  if (Style->GetHorizontal()) {
    Style->SetJustify(EdgeToJustify(EdgeH, Style->GetLeftToRight(), fjBegin));
    Style->SetJustifyMinor(EdgeToJustify(EdgeV, !Style->GetTopToBottom(), fjFirst));
  } else {
    Style->SetJustify(EdgeToJustify(EdgeV, !Style->GetTopToBottom(), fjBegin));
    Style->SetJustifyMinor(EdgeToJustify(EdgeH, Style->GetLeftToRight(), fjFirst));
  }
  return Style.Release();
}

TAbstractChildNode* TIfcTextLiteral::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                               TAppearanceNode* /*SurfaceAppearance*/,
                                               TAppearanceNode* CurveAppearance) {
  TIfcNodeGuard<TTransformNode> Transform(new TTransformNode(std::string(), Mapping.BaseUrl()));
  auto* Text = new TTextNode(std::string(), Mapping.BaseUrl());
  Transform->AddChildren(IfcItemShape(Mapping, *this, Product, Text, CurveAppearance), true);
  // Lines end at LF, CR or CR LF; a break at the very end starts no line.
  TTavrelStringList& Lines = Text->FdString->Items();
  const std::string& S = Literal();
  size_t Start = 0;
  for (size_t I = 0; I < S.size(); ++I)
    if (S[I] == '\n' || S[I] == '\r') {
      // A break always ends a line, even an empty one: "a", LF, LF, "b" gives three lines with an
      // empty one in the middle, and "a", CR, LF gives just "a".
      Lines.Add(S.substr(Start, I - Start));
      // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
      // an empty line.
      if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n') ++I;
      Start = I + 1;
    }
  // Adds the text after the last break, if there is some. An empty literal gives no lines.
  if (Start < S.size()) Lines.Add(S.substr(Start));
  // The text can be seen from behind too.
  Text->FdSolid->SetValue(false);
  TFontStyleNode* Style = TextLiteralFontStyle(Mapping.BaseUrl(), Path(), GetBoxAlignment());
  Text->FdFontStyle->SetValue(Style);
  float Size = 0;
  // If no size is found, the font style keeps its default. The test is written as Size > 0 so that
  // NaN is turned down together with zero and negative sizes.
  if (FindFontSize(Size)) {
    if (Size > 0)
      Style->FdSize->SetValue(Size);
    else
      LogWarningFormat("IFC", "Invalid (non-positive) font size %f of text \"%s\", ignoring", Size, Literal());
  }
  IfcPlaceTransform(Transform.Get(), Placement());
  return Transform.Release();
}

}  // namespace tavrel
