// Viewpoints: camera vectors, projections and the orthographic rectangle.
#include <cmath>

#include "base/TavrelLog.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelCamera.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"

namespace tavrel {

// Turns the fields of a viewpoint into camera vectors, a view matrix and a projection matrix.
// GetView reads position, direction, up and gravity from the fields and carries them through the
// node's Transform; ViewMatrix builds on its result. The perspective and orthographic viewpoints
// differ in ProjectionMatrix, and the orthographic one first turns its fieldOfView list into a
// rectangle.
TAVREL_X3D_HAND_NODE_DEFINE(TViewpointNode, "Viewpoint")
TAVREL_X3D_HAND_NODE_DEFINE(TOrthoViewpointNode, "OrthoViewpoint")

std::string TAbstractViewpointNode::DisplayName() const {
  if (!FdDescription->Value().empty()) return FdDescription->Value();
  if (!X3DName().empty()) return X3DName();
  return X3DType();
}

TVector3 TAbstractViewpointNode::GetPosition() const {
  TSFVec3f* F = PositionField();
  return F ? F->Value() : TVector3();
}

// Does nothing on a viewpoint without a position field, just as GetPosition then gives the zero
// vector.
void TAbstractViewpointNode::SetPosition(const TVector3& Value) {
  if (TSFVec3f* F = PositionField()) F->Send(Value);
}

namespace {

// The first item of Field, or Default rotated by Orientation when empty or zero (with the warning).
TVector3 ViewVector(const TMFVec3f* Field, const TVector4& Orientation, const TVector3& Default, const char* Name) {
  // Orientation turns only the default vector: an explicit non-zero item is returned below as it
  // stands, unrotated.
  const TVector3 Rotated = RotatePointAroundAxis(Orientation, Default);
  if (Field->Count() == 0) return Rotated;
  const TVector3 V = Field->Items()[0];
  // Each component is tested on its own, so (0, 0, 0.00005) counts as zero while (0, 0, 0.001) is
  // used.
  if (std::fabs(V.X) < 0.0001f && std::fabs(V.Y) < 0.0001f && std::fabs(V.Z) < 0.0001f) {
    LogWarning("VRML/X3D", std::string("Viewpoint \"") + Name + "\" must not be zero, assuming defaults");
    return Rotated;
  }
  return V;
}

}  // namespace

void TAbstractViewpointNode::GetView(TVector3& Position, TVector3& Direction, TVector3& Up, TVector3& GravityUp) const {
  const TVector4 Orientation = FdOrientation->Value();
  Position = Transform.TransformPoint(GetPosition());
  // Normalized after the transformation, because a scale in Transform changes the length.
  Direction = Transform.TransformDirection(ViewVector(FdDirection, Orientation, TVector3(0, 0, -1), "direction")).Normalize();
  Up = Transform.TransformDirection(ViewVector(FdUp, Orientation, TVector3(0, 1, 0), "up")).Normalize();
  GravityUp = FdGravityUp->Value();
  if (GravityUp.IsPerfectlyZero()) GravityUp = TVector3(0, 1, 0);
  // Without gravityTransform the gravity vector skips Transform, so moving or rotating the parent
  // does not tilt it.
  if (FdGravityTransform->Value()) GravityUp = Transform.TransformDirection(GravityUp);
  GravityUp = GravityUp.Normalize();
}

void TAbstractViewpointNode::GetView(TViewVectors& View) const {
  TVector3 GravityUp;
  GetView(View.Position, View.Direction, View.Up, GravityUp);
}

TMatrix4 TAbstractViewpointNode::ViewMatrix() const {
  TViewVectors V;
  GetView(V);
  return LookDirMatrixFromViewVectors(V);
}

TMatrix4 TViewpointNode::ProjectionMatrix() const {
  return PerspectiveProjectionMatrixRad(FdFieldOfView->Value(), 1, 1, 100);
}

TVector2 TViewpointNode::ViewpointAngleOfView(float FieldOfView, TFieldOfViewAxis Axis, float Width, float Height) {
  // The leading :: picks the function of the namespace; the bare name would find this member again
  // and recurse without end.
  return ::tavrel::ViewpointAngleOfView(FieldOfView, Axis, Width, Height);
}

// The list holds left, bottom, right, top: [-2, -1, 4, 3] gives Left -2, Bottom -1, Width 4 - (-2)
// = 6 and Height 3 - (-1) = 4.
TFloatRectangle TOrthoViewpointNode::OrthoFieldOfView() const {
  TFloatRectangle R;
  R.Left = -1;
  R.Bottom = -1;
  R.Width = 2;
  R.Height = 2;
  const auto& F = FdFieldOfView->Items();
  if (F.Count() >= 1) R.Left = F[0];
  if (F.Count() >= 2) R.Bottom = F[1];
  if (F.Count() >= 3) R.Width = F[2] - R.Left;
  if (F.Count() >= 4) R.Height = F[3] - R.Bottom;
  return R;
}

TMatrix4 TOrthoViewpointNode::ProjectionMatrix() const { return OrthoProjectionMatrix(OrthoFieldOfView(), 1, 100); }

TFloatRectangle TOrthoViewpointNode::AdjustFieldOfViewToAspect(const TFloatRectangle& Rectangle, float Width,
                                                               float Height) {
  return ::tavrel::AdjustFieldOfViewToAspect(Rectangle, Width, Height);
}

}  // namespace tavrel
