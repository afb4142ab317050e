// The navigation component's nodes: binding of viewpoints and navigation infos on the scene's
// stacks, Billboard's rotation, Collision's rules and proxy boxes, LOD's first level and
// ViewpointGroup.
#include <cmath>

#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// Gives the navigation component's nodes their part in binding and traversal. Viewpoints and
// navigation infos only choose which of the scene's stacks they bind on. The grouping nodes choose
// which children a walk meets and, for Collision, what the traverse state says meanwhile.
// Billboard depends on a camera handed over before its transformation is applied, and Collision on
// the state stack it remembers between TraverseBegin and TraverseEnd.
TAVREL_X3D_HAND_NODE_DEFINE(TBillboardNode, "Billboard")
TAVREL_X3D_HAND_NODE_DEFINE(TCollisionNode, "Collision")
TAVREL_X3D_HAND_NODE_DEFINE(TLODNode, "LOD")
TAVREL_X3D_HAND_NODE_DEFINE(TNavigationInfoNode, "NavigationInfo")
TAVREL_X3D_HAND_NODE_DEFINE(TViewpointGroupNode, "ViewpointGroup")

// ---------------------------------------------------------------------------------------------
// Binding

TX3DBindableStackBasic* TAbstractViewpointNode::BindableStack(TX3DEventsEngine* Scene) const {
  return Scene->GetViewpointStack();
}

TX3DBindableStackBasic* TNavigationInfoNode::BindableStack(TX3DEventsEngine* Scene) const {
  return Scene->GetNavigationInfoStack();
}

// ---------------------------------------------------------------------------------------------
// Billboard

TBillboardNode::TBillboardNode(const std::string& Name, const std::string& BaseUrl) : TBillboardNodeGen(Name, BaseUrl) {
  // ApplyTransform casts the functionality's parent back to TBillboardNode, so this functionality
  // may only be attached to a Billboard.
  AddFunctionality(new TBillboardNodeTransformFunctionality(this));
}

// Only stores the view. A transformation already computed keeps its old rotation until
// ApplyTransform runs again; before the first call ApplyTransform changes nothing.
void TBillboardNode::SetCameraViewVectors(const TViewVectors& View) {
  FCameraView = View;
  FCameraViewKnown = true;
}

void* TBillboardNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

namespace {

bool NearlyZero(const TVector3& V) {
  return std::fabs(V.X) < 0.0001f && std::fabs(V.Y) < 0.0001f && std::fabs(V.Z) < 0.0001f;
}

// Transform := Transform * Rotation, InverseTransform := Rotation^-1 * InverseTransform, for a
// pure rotation (its inverse is its transpose).
void MultiplyRotation(TTransformation& Transformation, const TMatrix4& Rotation) {
  Transformation.Transform = Transformation.Transform * Rotation;
  // With scale or translation in Rotation the transpose would not be its inverse, and the two
  // matrices would no longer undo each other.
  Transformation.InverseTransform = Rotation.Transpose() * Transformation.InverseTransform;
}

}  // namespace

// Works in the billboard's own coordinates, reached through the inverse of the transformation
// collected so far. A zero axis copies the camera's orientation; any other axis allows a turn
// about that axis only.
void TBillboardNode::TBillboardNodeTransformFunctionality::ApplyTransform(TTransformation& Transformation) const {
  auto* N = static_cast<TBillboardNode*>(Parent());
  if (!N->FCameraViewKnown) return;
  const TMatrix4& Inverse = Transformation.InverseTransform;
  const TVector3 Axis = N->FdAxisOfRotation->Value();
  if (Axis.IsPerfectlyZero()) {
    // Normalized because the transformation may scale, while the columns built below must have
    // unit length.
    TVector3 Direction = Inverse.TransformDirection(N->FCameraView.Direction).Normalize();
    TVector3 Up = Inverse.TransformDirection(N->FCameraView.Up).Normalize();
    if (Direction.IsPerfectlyZero()) return;
    // Scaling can leave the two vectors no longer perpendicular, and Up may even be parallel to
    // Direction; the fallback then supplies some perpendicular vector.
    MakeVectorOrthogonalWithFallback(Up, Direction, AnyOrthogonalVector(Direction));
    Up = Up.Normalize();
    // With Direction (0, 0, -1) and Up (0, 1, 0), Side is (1, 0, 0) and the third column (0, 0,
    // 1): the identity, so a camera looking along local -Z causes no turn.
    const TVector3 Side = TVector3::CrossProduct(Direction, Up);
    TMatrix4 Rotation = IdentityMatrix4;
    Rotation.SetColumn(0, TVector4{Side.X, Side.Y, Side.Z, 0});
    Rotation.SetColumn(1, TVector4{Up.X, Up.Y, Up.Z, 0});
    Rotation.SetColumn(2, TVector4{-Direction.X, -Direction.Y, -Direction.Z, 0});
    MultiplyRotation(Transformation, Rotation);
    return;
  }
  // Uses the camera's position, not its direction: looking around from one spot does not turn the
  // billboard.
  const TVector3 Camera = Inverse.TransformPoint(N->FCameraView.Position);
  // The plane passes through the origin, perpendicular to the axis, so projecting onto it drops
  // the part along the axis. With axis (0, 1, 0) and the camera at (5, 3, 0), From is (0, 0, 1)
  // and To is (5, 0, 0): a quarter turn.
  const TVector4 Plane{Axis.X, Axis.Y, Axis.Z, 0};
  const TVector3 From = PointOnPlaneClosestToPoint(Plane, TVector3(0, 0, 1));
  const TVector3 To = PointOnPlaneClosestToPoint(Plane, Camera);
  // The camera on the axis (or the axis along +Z): no direction to turn to.
  if (NearlyZero(From) || NearlyZero(To)) return;
  const float Angle = RotationAngleRadBetweenVectors(From, To, Axis);
  MultiplyRotation(Transformation, RotationMatrixRad(Angle, Axis));
}

// ---------------------------------------------------------------------------------------------
// Collision

void TCollisionNode::SetProxyBox(const TBox3D& Box) {
  auto* Transform = new TTransformNode("", BaseUrl());
  if (!Box.IsEmpty()) {
    auto* Shape = new TShapeNode("", BaseUrl());
    auto* BoxNode = new TBoxNode("", BaseUrl());
    BoxNode->FdSize->SetValue(Box.Size());
    Shape->FdGeometry->SetValue(BoxNode);
    Transform->FdChildren->Add(Shape);
    Transform->FdTranslation->SetValue(Box.Center());
  }
  // Set even for an empty box. A Transform without children still counts as a proxy, so the
  // children are ignored for collisions; a null proxy would make them collide themselves.
  SetProxy(Transform);
}

void TCollisionNode::SetChildWithProxyBox(TX3DNode* Node, const TBox3D& Box) {
  SetProxyBox(Box);
  FdChildren->ClearItems();
  FdChildren->Add(Node);
}

// Reports the proxy and the children alike, whatever "enabled" says; the distinction between them
// is made in EnumerateTraversedChildren.
void* TCollisionNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (TX3DNode* Proxy = FdProxy->Value())
    if (void* R = Func(this, Proxy)) return R;
  return FdChildren->EnumerateItems(Func);
}

void TCollisionNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TCollisionNodeGen::TraverseBegin(StateStack);
  // EnumerateTraversedChildren receives only a callback, so this is how it finds the state. A list
  // allows a traversal to begin inside another.
  FTraverseStacks.push_back(StateStack);
}

void TCollisionNode::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  if (!FTraverseStacks.empty()) FTraverseStacks.pop_back();
  TCollisionNodeGen::TraverseEnd(StateStack);
}

namespace {

// Raises one counter of the traversal's current state for its lifetime.
class TRaisedCounter {
 public:
  explicit TRaisedCounter(int32_t& Counter) : FCounter(Counter) { ++FCounter; }
  ~TRaisedCounter() { --FCounter; }
  // A copy would lower the counter a second time.
  TRaisedCounter(const TRaisedCounter&) = delete;
  TRaisedCounter& operator=(const TRaisedCounter&) = delete;

 private:
  int32_t& FCounter;
};

}  // namespace

void* TCollisionNode::EnumerateTraversedChildren(const TEnumerateChildrenFunction& Func) {
  if (FTraverseStacks.empty()) return EnumerateActiveChildren(Func);
  TX3DGraphTraverseState* State = FTraverseStacks.back()->Top();
  if (!FdEnabled->Value()) {
    // A disabled Collision does not visit its proxy at all.
    TRaisedCounter Ignore(State->InsideIgnoreCollision);
    return FdChildren->EnumerateItems(Func);
  }
  TX3DNode* Proxy = FdProxy->Value();
  if (!Proxy) return FdChildren->EnumerateItems(Func);
  {
    // The inner block ends this counter before the children are visited; otherwise they would be
    // invisible too.
    TRaisedCounter Invisible(State->InsideInvisible);
    if (void* R = Func(this, Proxy)) return R;
  }
  TRaisedCounter Ignore(State->InsideIgnoreCollision);
  return FdChildren->EnumerateItems(Func);
}

// ---------------------------------------------------------------------------------------------
// LOD, ViewpointGroup

void* TLODNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  // Always the first level, with no regard to distance; an empty list or a null first item gives
  // nullptr.
  if (FdChildren->Count() > 0)
    if (TX3DNode* First = FdChildren->Items(0)) return Func(this, First);
  return nullptr;
}

void* TViewpointGroupNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TX3DNode::EnumerateActiveChildren(Func)) return R;
  return FdChildren->EnumerateItems(Func);
}

}  // namespace tavrel
