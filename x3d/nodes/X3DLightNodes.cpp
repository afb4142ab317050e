// Lights: instances for the traverse state, world placement, light frames and projections.
#include <algorithm>
#include <cmath>

#include "base/TavrelLog.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelProjection.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// Adds light instances to the traverse state and derives world frames, projections and shadow
// ranges from the light nodes. In a traversal, TraverseBegin stores the transformation in the
// node, and RegisterInTraverseState or TraverseApplyState, chosen by LightScope, adds an instance
// that the virtual TransformLightInstance completes for the kind of light. The world queries start
// from the stored transformation, so they describe the last traversal, and they include the
// scene's world transform when it has one. Both modelview matrices take their axes from
// LightFrame.
TAVREL_X3D_HAND_NODE_DEFINE(TAbstractLightNode, "X3DLightNode")
TAVREL_X3D_HAND_NODE_DEFINE(TAbstractDirectionalLightNode, "X3DDirectionalLightNode")
TAVREL_X3D_HAND_NODE_DEFINE(TSpotLightNode, "SpotLight")

// --- TAbstractLightNode

TAbstractLightNode::TAbstractLightNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractLightNodeGen(Name, BaseUrl) {
  // UpdateTraverseCopy mirrors this field, so writes to it have to be noticed for the mirror to
  // keep up.
  FdGlobal->SetNotifiesValueWrites(true);
}

void TAbstractLightNode::UpdateTraverseCopy(TTraverseCopy& Copy) const {
  Copy.Global = FStoreFdGlobal.Value();
  // Overrides call this method first and add their own values after it, so Known is already true
  // while those are still being written.
  Copy.Known = true;
}

void TAbstractLightNode::CreateLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const {
  // Field by field: the record lies in a list's storage, building a default record first and
  // copying it over costs more than the light itself.
  Instance.Node = const_cast<TAbstractLightNode*>(this);
  // These are the values of a light without place or reach. As no default record is built, a field
  // that is not set here would keep whatever the storage held.
  Instance.Positional = false;
  Instance.Location = TVector3();
  Instance.Direction = TVector3();
  Instance.Transform = Transformation.Transform;
  Instance.TransformScale = Transformation.Scale;
  Instance.Radius = 0;
  Instance.WorldCoordinates = false;
  // Has to come last, because each kind of light overwrites some of the defaults above: a
  // directional light only Direction, a positional one Positional, Location and Radius.
  TransformLightInstance(Instance, Transformation);
}

void TAbstractLightNode::RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) {
  TAbstractLightNodeGen::RegisterInTraverseState(State, SensorsReplaced);
  // Scope 1 adds the light here and scope 2 in TraverseApplyState, so one scope value never adds
  // it in both places.
  if (LightScope() != 1) return;
  AddInstanceTo(State);
}

void TAbstractLightNode::AddInstanceTo(TX3DGraphTraverseState* State) const {
  // Read before the add, because afterwards the state has a light list in either case and the undo
  // could not tell whether it had one before.
  const bool HadLights = State->Lights() != nullptr;
  TLightInstance& Instance = State->AddLightToFill();
  try {
    // Takes the transformation of the state it adds to, not the one stored in the node.
    CreateLightInstance(Instance, State->Transformation);
  } catch (...) {
    // Only finished instances are added.
    State->CancelLightToFill(HadLights);
    // The state is restored first, then the error goes on to the caller.
    throw;
  }
}

void TAbstractLightNode::PrefetchTraverseData(bool WithChildren) const {
  TAbstractLightNodeGen::PrefetchTraverseData(WithChildren);
  // Written at every traversal (three lines), with the traversal copy of the fields after it.
  const char* T = reinterpret_cast<const char*>(&Transformation);
  // One prefetch per 64 bytes, the second argument announcing a write: a 132-byte record gives
  // offsets 0, 64 and 128.
  for (size_t Offset = 0; Offset < sizeof(Transformation); Offset += 64) __builtin_prefetch(T + Offset, 1);
  __builtin_prefetch(&FTraverseCopy, 1);
}

void TAbstractLightNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TAbstractLightNodeGen::TraverseBegin(StateStack);
  // A copy, so it outlives the stack entry. When the node is reached more than once, the last
  // visit wins.
  Transformation = StateStack->Top()->Transformation;
}

void TAbstractLightNode::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TAbstractLightNodeGen::TraverseApplyState(StateStack);
  if (LightScope() != 2) return;
  AddInstanceTo(StateStack->Top());
}

// Fills whichever matrices are asked for; a null pointer skips that product. Returns false when
// the world transform is unknown and the results stop at the scene's own space.
bool TAbstractLightNode::WorldMatrices(TMatrix4* Transform, TMatrix4* Inverse) const {
  TX3DEventsEngine* S = Scene();
  if (S && S->HasWorldTransform()) {
    if (Transform) *Transform = S->WorldTransform() * Transformation.Transform;
    // The inverse of a product reverses the order: the world transform is undone first, then the
    // light's own.
    if (Inverse) *Inverse = Transformation.InverseTransform * S->WorldInverseTransform();
    return true;
  }
  LogWarningOnce(FWorldTransformWarningDone,
                 DescriptiveName() + " does not know the world transformation, results (like shadow maps) may be incorrect");
  if (Transform) *Transform = Transformation.Transform;
  if (Inverse) *Inverse = Transformation.InverseTransform;
  return false;
}

TMatrix4 TAbstractLightNode::WorldTransform() const {
  TMatrix4 M;
  // The returned flag is not passed on, so without a world transform the caller simply gets the
  // light's own matrix.
  WorldMatrices(&M, nullptr);
  return M;
}

TMatrix4 TAbstractLightNode::WorldInverseTransform() const {
  TMatrix4 M;
  WorldMatrices(nullptr, &M);
  return M;
}

TVector3 TAbstractLightNode::WorldLocation() const { return WorldTransform().TransformPoint(GetProjectionLocationLocal()); }

TVector3 TAbstractLightNode::WorldDirection() const {
  return WorldTransform().TransformDirection(GetProjectionDirectionLocal());
}

TMatrix4 TAbstractLightNode::LightFrameModelview(const TVector3& UpLocal) const {
  TVector3 Pos, Dir, Side, Up;
  LightFrame(UpLocal, Pos, Dir, Side, Up);
  return LookDirMatrixFromAxes(Pos, Dir, Side, Up);
}

TMatrix4 TAbstractLightNode::LightFrameModelviewRotation(const TVector3& UpLocal) const {
  TVector3 Pos, Dir, Side, Up;
  LightFrame(UpLocal, Pos, Dir, Side, Up);
  // Needs only two of the axes and no position; it relies on LightFrame returning them as
  // perpendicular unit vectors.
  return OrthonormalLookDirMatrix(Dir, Up);
}

// Builds the light's position and three perpendicular unit axes in world space. For direction (0,
// 0, -1) and up (0, 1, -1), Side becomes (1, 0, 0) and Up is straightened to (0, 1, 0).
void TAbstractLightNode::LightFrame(const TVector3& UpLocal, TVector3& Position, TVector3& Direction, TVector3& Side,
                                    TVector3& Up) const {
  const TMatrix4 World = WorldTransform();
  Position = World.TransformPoint(GetProjectionLocationLocal());
  Direction = World.TransformDirection(GetProjectionDirectionLocal());
  // The fallback is chosen before the transformation, so it means the light's local Y axis, not
  // the world's.
  Up = UpLocal.IsPerfectlyZero() ? TVector3(0, 1, 0) : UpLocal;
  Up = World.TransformDirection(Up);
  // A parallel up vector would make the cross product below zero, leaving no side axis to
  // normalize.
  if (VectorsParallel(Up, Direction)) Up = AnyOrthogonalVector(Direction);
  Side = TVector3::CrossProduct(Direction, Up).Normalize();
  Direction = Direction.Normalize();
  // Recomputed because the given up vector need not be perpendicular to the direction; Side and
  // Direction are unit vectors by now, so the result is one too.
  Up = TVector3::CrossProduct(Side, Direction);
}

namespace {

TVector3 InstanceDirection(const TTransformation& Transformation, const TVector3& Direction) {
  // Normalized after the transformation, since a scale of 2 would otherwise double the length.
  return Transformation.Transform.TransformDirection(Direction).Normalize();
}

// The signed distances of the box's corners along Dir from Point.
void DirectionRange(const TBox3D& Box, const TVector3& Point, const TVector3& Dir, float& Near, float& Far) {
  Box.DirectionDistances(Point, Dir, Near, Far);
}

}  // namespace

// --- Directional

void TAbstractDirectionalLightNode::TransformLightInstance(TLightInstance& Instance,
                                                           const TTransformation& Transformation) const {
  // Reads the traversal copy instead of the field, which is why the constructor turns on write
  // notices for the direction.
  Instance.Direction = InstanceDirection(Transformation, TraverseCopy().Direction);
}

TAbstractDirectionalLightNode::TAbstractDirectionalLightNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractDirectionalLightNodeGen(Name, BaseUrl) {
  FdDirection->SetNotifiesValueWrites(true);
}

void TAbstractDirectionalLightNode::UpdateTraverseCopy(TTraverseCopy& Copy) const {
  TAbstractDirectionalLightNodeGen::UpdateTraverseCopy(Copy);
  Copy.Direction = FStoreFdDirection.Value();
}

TMatrix4 TAbstractDirectionalLightNode::ProjectionMatrix() const {
  TVector4 R = FdProjectionRectangle->Value();
  // All zeros mean that no rectangle is set. The components are left, bottom, right and top, so
  // the default gives a width of 10 - (-10) = 20 and the same height.
  if (R.IsPerfectlyZero()) R = TVector4(-10, -10, 10, 10);
  TFloatRectangle Rect;
  Rect.Left = R.X;
  Rect.Bottom = R.Y;
  Rect.Width = R.Z - R.X;
  Rect.Height = R.W - R.Y;
  return OrthoProjectionMatrix(Rect, ProjectionNearOr(FdProjectionNear->Value()), ProjectionFarOr(FdProjectionFar->Value()));
}

TMatrix4 TAbstractDirectionalLightNode::ModelviewMatrix() const {
  return LightFrameModelview(FdUp->Value());
}

TMatrix4 TAbstractDirectionalLightNode::ModelviewRotationMatrix() const {
  return LightFrameModelviewRotation(FdUp->Value());
}

void TAbstractDirectionalLightNode::ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const {
  DirectionRange(Box, WorldLocation(), WorldDirection(), Near, Far);
}

TVector4 TAbstractDirectionalLightNode::HomogeneousPositionLocal() const {
  const TVector3 D = FdDirection->Value();
  // The fourth component 0 marks a direction instead of a point. It is negated to point towards
  // the light: light shining along (0, 0, -1) gives (0, 0, 1, 0).
  return {-D.X, -D.Y, -D.Z, 0};
}

// --- Positional

void TAbstractPositionalLightNode::TransformLightInstance(TLightInstance& Instance,
                                                          const TTransformation& Transformation) const {
  Instance.Positional = true;
  Instance.Location = Transformation.Transform.TransformPoint(FdLocation->Value());
  // The radius follows the scale of the transformation: 100 under a scale of 2 reaches 200.
  Instance.Radius = FdRadius->Value() * Transformation.Scale;
}

void TAbstractPositionalLightNode::ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const {
  // Light spreads from a point, so the range is the nearest and farthest distance from that point,
  // not a depth along an axis.
  Box.PointMinMaxDistances(WorldLocation(), Near, Far);
}

TVector4 TAbstractPositionalLightNode::HomogeneousPositionLocal() const {
  const TVector3 L = FdLocation->Value();
  return {L.X, L.Y, L.Z, 1};
}

bool TAbstractPositionalLightNode::HasAttenuation() const {
  const TVector3 A = FdAttenuation->Value();
  // Both (0, 0, 0) and (1, 0, 0) leave the light at full strength at every distance under the X3D
  // attenuation formula, so the attenuation can be skipped for them. The comparison is exact.
  return !(A.IsPerfectlyZero() || TVector3::PerfectlyEquals(A, TVector3(1, 0, 0)));
}

// --- Spot

void TSpotLightNode::TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const {
  TSpotLightNodeGen::TransformLightInstance(Instance, Transformation);
  // The inherited call covers the positional part; a spot light needs a direction as well.
  Instance.Direction = InstanceDirection(Transformation, FdDirection->Value());
}

float TSpotLightNode::ProjectionAngle() const {
  const float A = FdProjectionAngle->Value();
  // Zero or a negative angle means it is derived from the cone. NaN is tested on its own because A
  // > 0 is false for it, and it is passed on unchanged.
  if (A > 0 || std::isnan(A)) return A;
  // The cut-off is measured from the axis to the edge of the cone, so the full opening is twice
  // that: 0.5 gives 1.
  return 2 * FdCutOffAngle->Value();
}

float TSpotLightNode::CutOffAngleDegrees() const {
  // Converts radians to degrees and caps the result: 1.6 radians is about 91.7 degrees and becomes
  // 90.
  return std::min(90.0f, static_cast<float>(FdCutOffAngle->Value() * 57.29577951308232));
}

float TSpotLightNode::CosCutOffAngle() const { return std::cos(FdCutOffAngle->Value()); }

float TSpotLightNode::SpotExponent() const {
  const float Beam = FdBeamWidth->Value();
  // A beam as wide as the cone has no falloff inside it, which is exponent 0.
  if (Beam >= FdCutOffAngle->Value()) return 0;
  // A narrower beam gives a steeper falloff: width 0.25 gives 2, and 0.001 would give 500 but is
  // capped at 128. The lower bound on the width avoids a division by zero.
  return std::min(128.0f, 0.5f / std::max(Beam, 0.0001f));
}

TMatrix4 TSpotLightNode::ProjectionMatrix() const {
  // The aspect is 1, so the same angle holds in both directions.
  return PerspectiveProjectionMatrixRad(ProjectionAngle(), 1, ProjectionNearOr(FdProjectionNear->Value()),
                                        ProjectionFarOr(FdProjectionFar->Value()));
}

TMatrix4 TSpotLightNode::ModelviewMatrix() const {
  return LightFrameModelview(FdUp->Value());
}

TMatrix4 TSpotLightNode::ModelviewRotationMatrix() const {
  return LightFrameModelviewRotation(FdUp->Value());
}

void TSpotLightNode::ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const {
  // Goes back to depths along the axis, as for a directional light, because the spot projects
  // through a single frustum.
  DirectionRange(Box, WorldLocation(), WorldDirection(), Near, Far);
}

}  // namespace tavrel
