// The NURBS nodes: geometry rendered through proxies, interpolators evaluating on set_fraction.
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "transform/TavrelTransform.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/TavrelInternalNurbs.h"
#include "x3d/nodes/X3DInternalGeometry.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesNURBS.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"

namespace tavrel {

namespace {

// The points of a "controlPoint" holding a Coordinate; any other node gives none.
TMFVec3f* NurbsControlPoints(TSFNode* Field) {
  // The cast of a null value is null too, so an empty field and a node of another class give the
  // same answer, and callers need one test. The result is the Coordinate's own field, not a copy.
  if (auto* Coord = dynamic_cast<TCoordinateNode*>(Field->Value())) return Coord->FdPoint;
  return nullptr;
}

// Calls Func for the nodes in Fields in the order listed, then for the items of Also, skipping
// empty entries. The first non-null result ends the walk and is handed back; nullptr means that
// every child was visited.
void* NurbsEnumerateFields(TX3DNode* Parent, const TEnumerateChildrenFunction& Func,
                           std::initializer_list<TSFNode*> Fields, TMFNode* Also = nullptr) {
  for (TSFNode* Field : Fields)
    if (TX3DNode* Node = Field->Value())
      if (void* R = Func(Parent, Node)) return R;
  if (Also)
    for (int32_t I = 0; I < Also->Count(); ++I)
      if (TX3DNode* Node = Also->Items(I))
        if (void* R = Func(Parent, Node)) return R;
  return nullptr;
}

// The interpolators complete the knot before evaluating. Working on a copy keeps that computed
// knot out of the node's own "knot" field.
TDoubleList NurbsKnotCopy(const TMFDouble* Knot) {
  TDoubleList K;
  K.AssignArray(std::vector<double>(Knot->Items().begin(), Knot->Items().end()));
  return K;
}

}  // namespace

TAVREL_X3D_HAND_NODE_DEFINE(TContour2DNode, "Contour2D")
TAVREL_X3D_HAND_NODE_DEFINE(TCoordinateDoubleNode, "CoordinateDouble")
TAVREL_X3D_HAND_NODE_DEFINE(TNurbsCurveNode, "NurbsCurve")
TAVREL_X3D_HAND_NODE_DEFINE(TNurbsTrimmedSurfaceNode, "NurbsTrimmedSurface")
TAVREL_X3D_HAND_NODE_DEFINE(TNurbsSweptSurfaceNode, "NurbsSweptSurface")
TAVREL_X3D_HAND_NODE_DEFINE(TNurbsSwungSurfaceNode, "NurbsSwungSurface")
TAVREL_X3D_HAND_NODE_DEFINE(TNurbsPositionInterpolatorNode, "NurbsPositionInterpolator")
TAVREL_X3D_HAND_NODE_DEFINE(TNurbsOrientationInterpolatorNode, "NurbsOrientationInterpolator")
TAVREL_X3D_HAND_NODE_DEFINE(TNurbsSurfaceInterpolatorNode, "NurbsSurfaceInterpolator")

const TX3DNodeClassInfo& TAbstractNurbsSurfaceGeometryNode::StaticClassInfo() {
  // Built on the first call and kept from then on. The parent's information is also fetched
  // through a function, so the result does not depend on the order in which source files
  // initialise their statics.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractNurbsSurfaceGeometryNode", &TAbstractNurbsSurfaceGeometryNodeGen::StaticClassInfo(), nullptr,
      "X3DNurbsSurfaceGeometryNode");
  return Info;
}

int32_t TCoordinateDoubleNode::PointCount() const { return int32_t(FdPoint->Count()); }

// NurbsCurve ---------------------------------------------------------------------------------

TAbstractGeometryNode* TNurbsCurveNode::Proxy(TX3DGraphTraverseState*&) {
  // Without usable control points the new LineSet is returned as it is, so the result is never
  // null. The traverse state is left unchanged.
  auto* L = new TLineSetNode(X3DName(), BaseUrl());
  if (TMFVec3f* Points = NurbsControlPoints(FdControlPoint))
    NurbsCurveProxy(L, Points->Items(), FdTessellation->Value(), FdOrder->Value(), FdKnot->Items(),
                    FdWeight->Items());
  return L;
}

// The result is true even when there is no Coordinate; Coord is then nullptr, so callers must test
// the pointer as well.
bool TNurbsCurveNode::CoordPoints(const TX3DGraphTraverseState&, TMFVec3f*& Coord) {
  Coord = NurbsControlPoints(FdControlPoint);
  return true;
}

// Uses the control points, not the sampled line, so tessellation has no influence and the box may
// be larger than the curve. With equal weights, order 3 and points (0,0,0), (1,2,0), (2,0,0), the
// curve rises to y = 1 while the control points reach y = 2.
TBox3D TNurbsCurveNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                         const TX3DGraphTraverseState*) {
  TMFVec3f* Points = NurbsControlPoints(FdControlPoint);
  return Points ? NurbsBoundingBox(Points->Items(), FdWeight->Items()) : TBox3D::Empty();
}

// The transformation is passed into the box computation together with the points, instead of being
// applied to a finished local box.
TBox3D TNurbsCurveNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                    const TX3DGraphTraverseState*) {
  TMFVec3f* Points = NurbsControlPoints(FdControlPoint);
  return Points ? NurbsBoundingBox(Points->Items(), FdWeight->Items(), State.Transformation.Transform)
                : TBox3D::Empty();
}

// The curve is drawn as lines, so it adds no triangles whatever its tessellation.
uint32_t TNurbsCurveNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                         const TX3DGraphTraverseState*) {
  return 0;
}

void* TContour2DNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return NurbsEnumerateFields(this, Func, {}, FdChildren);
}

void* TNurbsCurveNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return NurbsEnumerateFields(this, Func, {FdControlPoint});
}

void TNurbsCurveNode::PiecewiseBezier() {
  // Emptied first so that an earlier knot cannot be kept as still usable. The old values are
  // therefore gone even when there is no Coordinate or when the count does not fit the order and
  // an exception leaves this method.
  FdKnot->Items().Clear();
  if (TMFVec3f* Points = NurbsControlPoints(FdControlPoint))
    NurbsKnotIfNeeded(FdKnot->Items(), int32_t(std::min<int64_t>(Points->Count(), INT32_MAX)), FdOrder->Value(),
                      nkPiecewiseBezier);
}

// Surfaces -----------------------------------------------------------------------------------

TAbstractGeometryNode* TAbstractNurbsSurfaceGeometryNode::Proxy(TX3DGraphTraverseState*&) {
  // As with the curve, missing control points give an empty node and not nullptr.
  // NurbsTrimmedSurface relies on this method for its drawing too.
  auto* Q = new TIndexedQuadSetNode(X3DName(), BaseUrl());
  if (TMFVec3f* Points = NurbsControlPoints(FdControlPoint))
    NurbsPatchSurfaceProxy(Q, Points->Items(), FdUTessellation->Value(), FdVTessellation->Value(),
                           FdUDimension->Value(), FdVDimension->Value(), FdUOrder->Value(), FdVOrder->Value(),
                           FdUKnot->Items(), FdVKnot->Items(), FdWeight->Items(), FdUClosed->Value(),
                           FdVClosed->Value(), FdSolid->Value(), true, FdTexCoord->Value());
  return Q;
}

bool TAbstractNurbsSurfaceGeometryNode::CoordPoints(const TX3DGraphTraverseState&, TMFVec3f*& Coord) {
  Coord = NurbsControlPoints(FdControlPoint);
  return true;
}

TBox3D TAbstractNurbsSurfaceGeometryNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                                           const TX3DGraphTraverseState*) {
  TMFVec3f* Points = NurbsControlPoints(FdControlPoint);
  return Points ? NurbsBoundingBox(Points->Items(), FdWeight->Items()) : TBox3D::Empty();
}

TBox3D TAbstractNurbsSurfaceGeometryNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                                      const TX3DGraphTraverseState*) {
  TMFVec3f* Points = NurbsControlPoints(FdControlPoint);
  return Points ? NurbsBoundingBox(Points->Items(), FdWeight->Items(), State.Transformation.Transform)
                : TBox3D::Empty();
}

// Estimates the count from dimensions and tessellation alone, without building the proxy or
// looking at the control points. A grid of A by B samples has (A - 1) * (B - 1) quads of two
// triangles each: 5 by 4 samples give 2 * 4 * 3 = 24.
uint32_t TAbstractNurbsSurfaceGeometryNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                                           const TX3DGraphTraverseState*) {
  const int32_t UD = FdUDimension->Value(), VD = FdVDimension->Value();
  if (UD <= 0 || VD <= 0) return 0;
  const int64_t T = 2 * (int64_t(ActualTessellation(FdUTessellation->Value(), UD)) - 1) *
                    (int64_t(ActualTessellation(FdVTessellation->Value(), VD)) - 1);
  // The 64-bit product is limited to the range of the result. 50001 samples each way give
  // 5,000,000,000, which becomes 4,294,967,295; a negative product becomes 0.
  return uint32_t(std::clamp<int64_t>(T, 0, UINT32_MAX));
}

void* TAbstractNurbsSurfaceGeometryNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return NurbsEnumerateFields(this, Func, {FdControlPoint, FdTexCoord});
}

TAbstractGeometryNode* TNurbsTrimmedSurfaceNode::Proxy(TX3DGraphTraverseState*& State) {
  // The message is logged on each call for a node that has contours, and the untrimmed surface is
  // built all the same.
  if (FdTrimmingContour->Count() > 0)
    LogWarning("VRML/X3D",
               "NurbsTrimmedSurface.trimmingContour is not implemented yet (that is, NurbsTrimmedSurface is rendered "
               "just like NurbsPatchSurface)");
  return TAbstractNurbsSurfaceGeometryNode::Proxy(State);
}

// Replaces the inherited enumeration, so it has to list the control points and texture coordinates
// again. The contours are included although they are not drawn, which lets traversals reach the
// nodes in them.
void* TNurbsTrimmedSurfaceNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return NurbsEnumerateFields(this, Func, {FdControlPoint, FdTexCoord}, FdTrimmingContour);
}

// Defines the methods of a surface that has no drawing. FirstCurve is pasted into a member
// function, so it must name a field of ClassT, and ClassT must also have FdTrajectoryCurve. Both
// curves are still enumerated as children, FirstCurve first.
#define TAVREL_NURBS_NOT_RENDERED(ClassT, FirstCurve)                                                       \
  TAVREL_X3D_EMPTY_GEOMETRY(ClassT)                                                                           \
  TBox3D ClassT::BoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,                           \
                             const TX3DGraphTraverseState*) {                                                 \
    return TBox3D::Empty();                                                                                   \
  }                                                                                                           \
  void* ClassT::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {                             \
    return NurbsEnumerateFields(this, Func, {FirstCurve, FdTrajectoryCurve});                                 \
  }

TAVREL_NURBS_NOT_RENDERED(TNurbsSweptSurfaceNode, FdCrossSectionCurve)
TAVREL_NURBS_NOT_RENDERED(TNurbsSwungSurfaceNode, FdProfileCurve)

// Interpolators ------------------------------------------------------------------------------

TNurbsPositionInterpolatorNode::TNurbsPositionInterpolatorNode(const std::string& Name, const std::string& BaseUrl)
    : TNurbsPositionInterpolatorNodeGen(Name, BaseUrl) {
  // Connects the input event to this instance. Without this receiver a set_fraction would produce
  // no value_changed, which is why the class has its own constructor.
  EventSet_fraction->AddReceiver(TX3DEventReceive(this, &TNurbsPositionInterpolatorNode::SetFractionReceive));
}

void* TNurbsPositionInterpolatorNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return NurbsEnumerateFields(this, Func, {FdControlPoint});
}

namespace {

// The control points and knot of an interpolator's curve, or nullptr after a warning (or
// silently, without points).
const TVector3List* NurbsCurveInput(TSFNode* ControlPoint, int32_t Order, const TMFDouble* Knot, TDoubleList& K) {
  // The checks run from missing data to inconsistent data, and K is filled only after all of them
  // pass. The returned list belongs to the Coordinate node, so it is for immediate use and not for
  // keeping.
  TMFVec3f* Points = NurbsControlPoints(ControlPoint);
  if (!Points || Points->Count() == 0) return nullptr;
  // Order is the degree plus one, so 2 (straight segments) is the lowest that gives a connected
  // curve.
  if (Order < 2) {
    LogWarning("VRML/X3D", "NURBS order must be >= 2");
    return nullptr;
  }
  const int32_t Count = int32_t(std::min<int64_t>(Points->Count(), INT32_MAX));
  if (!internal::NurbsDimensionFitsOrder(Count, Order)) return nullptr;
  K = NurbsKnotCopy(Knot);
  // A full knot has Count + Order values, for example 7 for 4 points of order 3. Evaluation needs
  // a complete one, so this step must come before NurbsCurvePoint is called with K.
  NurbsKnotIfNeeded(K, Count, Order, nkEndpointUniform);
  return &Points->Items();
}

}  // namespace

// Evaluates the curve only when something listens to the output. The cast of Value to a single
// float relies on this handler being attached to set_fraction alone. Time and the partial-send
// state of the input are passed on, so the output belongs to the same event.
void TNurbsPositionInterpolatorNode::SetFractionReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  if (!EventValue_changed->HasReceivers()) return;
  TDoubleList K;
  const TVector3List* Points = NurbsCurveInput(FdControlPoint, FdOrder->Value(), FdKnot, K);
  if (!Points) return;
  const float U = static_cast<const TSFFloat*>(Value)->Value();
  EventValue_changed->Send(NurbsCurvePoint(*Points, U, FdOrder->Value(), K, FdWeight->Items()), Time, Value->PartialSend());
}

TNurbsOrientationInterpolatorNode::TNurbsOrientationInterpolatorNode(const std::string& Name,
                                                                     const std::string& BaseUrl)
    : TNurbsOrientationInterpolatorNodeGen(Name, BaseUrl) {
  EventSet_fraction->AddReceiver(TX3DEventReceive(this, &TNurbsOrientationInterpolatorNode::SetFractionReceive));
}

void* TNurbsOrientationInterpolatorNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return NurbsEnumerateFields(this, Func, {FdControlPoint});
}

void TNurbsOrientationInterpolatorNode::SetFractionReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  if (!EventValue_changed->HasReceivers()) return;
  TDoubleList K;
  const TVector3List* Points = NurbsCurveInput(FdControlPoint, FdOrder->Value(), FdKnot, K);
  if (!Points) return;
  const float U = static_cast<const TSFFloat*>(Value)->Value();
  TVector3 Tangent;
  // The point itself is discarded; the call is made for the tangent it writes.
  NurbsCurvePoint(*Points, U, FdOrder->Value(), K, FdWeight->Items(), &Tangent);
  // A tangent fixes a direction but not the roll around it, so any perpendicular vector serves as
  // the up vector. The roll of the result should not be relied on.
  EventValue_changed->Send(OrientationFromDirectionUp(Tangent, AnyOrthogonalVector(Tangent)), Time, Value->PartialSend());
}

TNurbsSurfaceInterpolatorNode::TNurbsSurfaceInterpolatorNode(const std::string& Name, const std::string& BaseUrl)
    : TNurbsSurfaceInterpolatorNodeGen(Name, BaseUrl) {
  EventSet_fraction->AddReceiver(TX3DEventReceive(this, &TNurbsSurfaceInterpolatorNode::SetFractionReceive));
}

void* TNurbsSurfaceInterpolatorNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return NurbsEnumerateFields(this, Func, {FdControlPoint});
}

void TNurbsSurfaceInterpolatorNode::SetFractionReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  // Both outputs come from one evaluation, so the work is skipped only when neither has receivers.
  // With one listener, both are still computed and sent.
  if (!EventPosition_changed->HasReceivers() && !EventNormal_changed->HasReceivers()) return;
  TMFVec3f* Points = NurbsControlPoints(FdControlPoint);
  if (!Points || Points->Count() == 0) return;
  const int32_t UD = FdUDimension->Value(), VD = FdVDimension->Value();
  const int32_t UO = FdUOrder->Value(), VO = FdVOrder->Value();
  // Multiplied in 64 bits: 65536 * 65536 would not fit in 32 bits and could pass for a small
  // count.
  const int64_t Product = int64_t(UD) * VD;
  if (Product != Points->Count()) {
    LogWarning("VRML/X3D", Format("Number of coordinates in NurbsSurfaceInterpolator.controlPoint (%d) doesn't match "
                                  "uDimension * vDimension (%d * %d = %d)",
                                  Points->Count(), UD, VD, Product));
    return;
  }
  // Still needed after the product test, because two negative dimensions multiply to a positive
  // number: -2 * -3 matches 6 points. A zero dimension has already been turned away, since the
  // point count is not zero here.
  if (UD < 0 || VD < 0) {
    LogWarning("VRML/X3D", "NurbsSurfaceInterpolator.u/vDimension must be >= 0");
    return;
  }
  if (UO < 2 || VO < 2) {
    LogWarning("VRML/X3D", "NURBS order must be >= 2");
    return;
  }
  // Each direction must have enough points for its own order; U is tested first, and V is not
  // tested if U fails.
  if (!internal::NurbsDimensionFitsOrder(UD, UO) || !internal::NurbsDimensionFitsOrder(VD, VO)) return;
  TDoubleList UK = NurbsKnotCopy(FdUKnot), VK = NurbsKnotCopy(FdVKnot);
  NurbsKnotIfNeeded(UK, UD, UO, nkEndpointUniform);
  NurbsKnotIfNeeded(VK, VD, VO, nkEndpointUniform);
  // The incoming fraction is a pair: X runs along U and Y along V.
  const TVector2 F = static_cast<const TSFVec2f*>(Value)->Value();
  TVector3 Normal;
  const TVector3 P =
      NurbsSurfacePoint(Points->Items(), UD, VD, F.X, F.Y, UO, VO, UK, VK, FdWeight->Items(), &Normal);
  // Position and normal are both ready before the first send, so a receiver that changes the
  // control points on position_changed does not affect the normal sent next.
  EventPosition_changed->Send(P, Time, Value->PartialSend());
  EventNormal_changed->Send(Normal, Time, Value->PartialSend());
}

}  // namespace tavrel
