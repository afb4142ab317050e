// The transform's local and world matrices with their caches, the conversions between local
// and world space, direction and up, and setting views.
#include <algorithm>
#include <cmath>

#include "base/TavrelLog.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

namespace {
// The last transformation id handed out; ids are never 0.
uint32_t GNextTransformId = 0;
}  // namespace

uint32_t TTavrelTransform::InternalNextTransformId() { return GNextTransformId; }
void TTavrelTransform::InternalSetNextTransformId(uint32_t Value) { GNextTransformId = Value; }

// ---------------------------------------------------------------------------------------------
// Setters

void TTavrelTransform::SetTranslation(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(Value, FTranslation)) return;
  FTranslation = Value;
  InvalidateTransformation(true);
}

void TTavrelTransform::SetRotation(const TVector4& Value) {
  if (TVector4::PerfectlyEquals(Value, FRotation)) return;
  FRotation = Value;
  FOnlyTranslation = FOnlyTranslation && Value.W == 0;
  InvalidateTransformation(true);
}

void TTavrelTransform::SetScale(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(Value, FScale)) return;
  const bool AbsChanged = !FloatsEqual(std::fabs(Value.X), std::fabs(FScale.X)) ||
                          !FloatsEqual(std::fabs(Value.Y), std::fabs(FScale.Y)) ||
                          !FloatsEqual(std::fabs(Value.Z), std::fabs(FScale.Z));
  FScale = Value;
  FOnlyTranslation = FOnlyTranslation && Value.X == 1 && Value.Y == 1 && Value.Z == 1;
  InvalidateTransformation(AbsChanged);
  if (FWorld) RefreshColliderScales();
}

void TTavrelTransform::SetCenter(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(Value, FCenter)) return;
  FCenter = Value;
  FOnlyTranslation = FOnlyTranslation && Value.IsPerfectlyZero();
  InvalidateTransformation(true);
}

void TTavrelTransform::SetScaleOrientation(const TVector4& Value) {
  if (TVector4::PerfectlyEquals(Value, FScaleOrientation)) return;
  FScaleOrientation = Value;
  FOnlyTranslation = FOnlyTranslation && Value.W == 0;
  InvalidateTransformation(true);
}

void TTavrelTransform::InvalidateTransformation(bool UpdatePhysics) {
  FLocalValid = false;
  FWorldValid = false;
  VisibleChange(TVisibleChanges{vcGeometry});
  if (UpdatePhysics && FWorld && (FRigidBody || FSubtreeHasRigidBody)) SyncRigidBodyTransforms();
  TransformationChanged();
}

// ---------------------------------------------------------------------------------------------
// Local matrices

const TTransformation& TTavrelTransform::LocalTransformation() const {
  if (!FLocalValid) {
    FLocalTransformation.Init();
    FLocalTransformation.MultiplyTransform(FCenter, FRotation, FScale, FScaleOrientation, FTranslation);
    FLocalValid = true;
  }
  return FLocalTransformation;
}

float TTavrelTransform::AverageScale() const { return ApproximateScale3D(FScale); }
float TTavrelTransform::AverageScale2D() const { return ApproximateScale2D(FScale.XY()); }

// ---------------------------------------------------------------------------------------------
// World matrices

void TTavrelTransform::UpdateWorldTransformation() const {
  const bool IsRoot = static_cast<const TTavrelTransform*>(FWorld) == this;
  const TTavrelTransform* P = nullptr;
  if (!IsRoot) {
    P = Parent();
    P->UpdateWorldTransformation();
    if (FCachedParentTransformId != P->FWorldTransformId) {
      FCachedParentTransformId = P->FWorldTransformId;
      FWorldValid = false;
    }
  }
  if (FWorldValid) return;

  if (GNextTransformId == UINT32_MAX) {
    LogWriteNoCategory("Watch out, UpdateWorldTransformation overflows the NextTransformId");
    GNextTransformId = 1;
  } else {
    ++GNextTransformId;
  }
  FWorldTransformId = GNextTransformId;

  const TTransformation& Local = LocalTransformation();
  if (IsRoot) {
    FWorldTransformation = Local;
  } else {
    // The parent is up to date: its matrices are those its id stands for.
    const TTransformation& ParentWorld = P->FWorldTransformation;
    FWorldTransformation.Transform = ParentWorld.Transform * Local.Transform;
    FWorldTransformation.InverseTransform = Local.InverseTransform * ParentWorld.InverseTransform;
    FWorldTransformation.Scale = ParentWorld.Scale * Local.Scale;
    FWorldTransformation.UniformScale = ParentWorld.UniformScale && Local.UniformScale;
    FWorldTransformation.InverseValid = ParentWorld.InverseValid && Local.InverseValid;
  }
  FWorldValid = true;
}

const TTransformation& TTavrelTransform::WorldTransformation() const {
  UpdateWorldTransformation();
  return FWorldTransformation;
}

float TTavrelTransform::LocalToWorldDistance(float D) const { return D * ApproximateScaleOfMatrix(WorldTransform()); }
float TTavrelTransform::WorldToLocalDistance(float D) const { return D / ApproximateScaleOfMatrix(WorldTransform()); }

// ---------------------------------------------------------------------------------------------
// Direction and up

namespace {

// The arc cosine of A . B (clamped to -1 .. 1), computed through the arc tangent of the sine
// and cosine, which stays exact near 0 and pi where the arc cosine of a rounded cosine does not.
float AngleBetweenUnitVectors(const TVector3& A, const TVector3& B) {
  const double Cos = std::clamp(static_cast<double>(TVector3::DotProduct(A, B)), -1.0, 1.0);
  const TVector3 C = TVector3::CrossProduct(A, B);
  const double Sin = std::sqrt(static_cast<double>(C.X) * C.X + static_cast<double>(C.Y) * C.Y +
                               static_cast<double>(C.Z) * C.Z);
  return static_cast<float>(std::atan2(Sin, Cos));
}

}  // namespace

TQuaternion OrientationQuaternionFromDirectionUp(TVector3 Direction, TVector3 Up, const TVector3& DefaultDirection,
                                                 const TVector3& DefaultUp) {
  Direction = Direction.Normalize();
  Up = Up.Normalize();
  TVector3 Axis1 = TVector3::CrossProduct(DefaultDirection, Direction);
  if (Axis1.IsZero())
    Axis1 = DefaultUp;
  else
    Axis1 = Axis1.Normalize();
  const TQuaternion Q1 = QuaternionFromAxisAngle(Axis1, AngleBetweenUnitVectors(DefaultDirection, Direction), false);

  const TVector3 Up1 = Q1.Rotate(DefaultUp);
  const TVector3 Axis2 = TVector3::CrossProduct(Up1, Up);
  const TVector3 Axis2Dir = VectorsSameDirection(Axis2, Direction) ? Direction : -Direction;
  const TQuaternion Q2 = QuaternionFromAxisAngle(Axis2Dir, AngleBetweenUnitVectors(Up1, Up), false);
  return Q2 * Q1;
}

TVector4 OrientationFromDirectionUp(const TVector3& Direction, const TVector3& Up, const TVector3& DefaultDirection,
                                    const TVector3& DefaultUp) {
  return OrientationQuaternionFromDirectionUp(Direction, Up, DefaultDirection, DefaultUp).ToAxisAngleVector4();
}

TVector4 OrientationFromDirectionUp(const TVector3& Direction, const TVector3& Up) {
  return OrientationFromDirectionUp(Direction, Up, TVector3{0, 0, -1}, TVector3{0, 1, 0});
}

TVector3 TTavrelTransform::Direction() const {
  return RotatePointAroundAxis(FRotation, DefaultDirectionOf(FOrientation));
}

TVector3 TTavrelTransform::Up() const { return RotatePointAroundAxis(FRotation, DefaultUpOf(FOrientation)); }

TVector4 TTavrelTransform::RotationFromDirectionUp(const TVector3& D, const TVector3& U) const {
  return OrientationFromDirectionUp(D, U, DefaultDirectionOf(FOrientation), DefaultUpOf(FOrientation));
}

void TTavrelTransform::SetDirection(const TVector3& Value) {
  TVector3 U = Up();
  MakeVectorOrthogonal(U, Value);
  SetRotation(RotationFromDirectionUp(Value, U));
}

void TTavrelTransform::SetUp(const TVector3& Value) {
  TVector3 D = Direction();
  MakeVectorOrthogonal(D, Value);
  SetRotation(RotationFromDirectionUp(D, Value));
}

void TTavrelTransform::SetDirectionAndUp(TVector3 D, TVector3 U, bool AdjustUp) {
  if (AdjustUp)
    MakeVectorOrthogonal(U, D);
  else
    MakeVectorOrthogonal(D, U);
  SetRotation(RotationFromDirectionUp(D, U));
}

void TTavrelTransform::GetView(TVector3& Position, TVector3& ADirection, TVector3& AUp) const {
  Position = FTranslation;
  ADirection = Direction();
  AUp = Up();
}

void TTavrelTransform::SetView(const TVector3& Position, const TVector3& ADirection, const TVector3& AUp,
                               bool AdjustUp) {
  SetTranslation(Position);
  SetDirectionAndUp(ADirection, AUp, AdjustUp);
}

void TTavrelTransform::GetWorldView(TVector3& Position, TVector3& ADirection, TVector3& AUp) const {
  TVector4 Rot;
  TVector3 Scl;
  MatrixDecompose(WorldTransform(), Position, Rot, Scl);
  ADirection = RotatePointAroundAxis(Rot, DefaultDirectionOf(FOrientation));
  AUp = RotatePointAroundAxis(Rot, DefaultUpOf(FOrientation));
}

void TTavrelTransform::SetWorldView(const TVector3& Position, const TVector3& ADirection, const TVector3& AUp,
                                    bool AdjustUp) {
  if (!FParent) {
    SetView(Position, ADirection, AUp, AdjustUp);
    return;
  }
  TVector3 D = ADirection, U = AUp;
  if (AdjustUp)
    MakeVectorOrthogonal(U, D);
  else
    MakeVectorOrthogonal(D, U);
  const TMatrix4 M = TranslationMatrix(Position) * RotationMatrixRadFromVector4(RotationFromDirectionUp(D, U));
  const TMatrix4& P = FParent->WorldTransform();
  TMatrix4 PInverse;
  if (!P.TryInverse(PInverse)) {
    LogWarningNoCategory("Camera under non-reversible world transformation, cannot apply camera vectors reliably.");
    SetView(Position, ADirection, AUp, AdjustUp);
    return;
  }
  TVector3 NewTranslation, NewScale;
  TVector4 NewRotation;
  MatrixDecompose(PInverse * M, NewTranslation, NewRotation, NewScale);
  SetTranslation(NewTranslation);
  SetRotation(NewRotation);
  SetScale(NewScale);
}

// ---------------------------------------------------------------------------------------------
// Whole-scene viewpoint

void CameraViewpointForWholeScene(const TBox3D& Box, int Axis, int UpAxis, bool DirectionPositive, bool UpPositive,
                                  TVector3& Position, TVector3& Direction, TVector3& Up, TVector3& GravityUp) {
  Direction = TVector3{};
  Direction[Axis] = DirectionPositive ? 1.0f : -1.0f;
  Up = TVector3{};
  Up[UpAxis] = UpPositive ? 1.0f : -1.0f;
  GravityUp = Up;
  if (Box.IsEmpty()) {
    Position = TVector3{0, 0, 10};
    return;
  }
  const float S = Box.AverageSize();
  Position = Box.Center();
  Position[Axis] = DirectionPositive ? Box.Data[0][Axis] - 2 * S : Box.Data[1][Axis] + 2 * S;
}

}  // namespace tavrel
