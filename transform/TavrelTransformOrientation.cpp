// The transform's local and world matrices with their caches, the conversions between local
// and world space, direction and up, and setting views.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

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

// One counter for all transforms, raised on each change of any of them. A world matrix stamped
// with the current value is known to be up to date without looking at its ancestors.
uint64_t TTavrelTransform::InternalGeneration = 1;

uint32_t TTavrelTransform::InternalNextTransformId() { return GNextTransformId; }
// Setting the counter makes the wrap reachable at once: after UINT32_MAX, the next recomputed
// world matrix gets id 1.
void TTavrelTransform::InternalSetNextTransformId(uint32_t Value) { GNextTransformId = Value; }

// ---------------------------------------------------------------------------------------------
// Setters

void TTavrelTransform::SetTranslation(const TVector3& Value) {
  // An exact comparison: the smallest difference counts as a change, while writing the same value
  // again costs no invalidation and sends no notice.
  if (TVector3::PerfectlyEquals(Value, FTranslation)) return;
  FTranslation = Value;
  InvalidateTransformation(true);
}

void TTavrelTransform::SetRotation(const TVector4& Value) {
  if (TVector4::PerfectlyEquals(Value, FRotation)) return;
  FRotation = Value;
  // W is the angle, so W == 0 means no rotation whatever the axis. The flag can only be lost here:
  // turning back to angle 0 does not restore it, and the collision queries then go on using the
  // full inverse, with the same meaning but more work.
  FOnlyTranslation = FOnlyTranslation && Value.W == 0;
  InvalidateTransformation(true);
}

void TTavrelTransform::SetScale(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(Value, FScale)) return;
  // Tells whether any size really changed. Going from (1, 1, 1) to (-1, 1, 1) only mirrors, so the
  // rigid bodies are not synchronized, though the matrices are still invalidated. The fields must
  // be compared before FScale is overwritten below.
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

// Marks this transform alone and does not walk the subtree. Descendants notice later: the raised
// generation makes them look at their parent, and the parent's new id tells them that their own
// matrix is old. A change therefore costs the same for a leaf and for a large tree.
void TTavrelTransform::InvalidateTransformation(bool UpdatePhysics) {
  FHot->LocalValid = false;
  FHot->WorldValid = false;
  ++InternalGeneration;
  // The notices come after the flags and the counter, so that anyone who reads a matrix in
  // response gets the new one.
  VisibleChange(TVisibleChanges{vcGeometry});
  if (UpdatePhysics && FWorld && (FRigidBody || FSubtreeHasRigidBody)) SyncRigidBodyTransforms();
  TransformationChanged();
}

// ---------------------------------------------------------------------------------------------
// Local matrices

void TTavrelTransform::UpdateLocalTransformation() const {
  TTransformation T;
  T.MultiplyTransform(FCenter, FRotation, FScale, FScaleOrientation, FTranslation);
  FHot->LocalTransform = T.Transform;
  FHot->LocalScale = T.Scale;
  FHot->LocalUniformScale = T.UniformScale;
  // The inverse comes out of the same computation, but it is stored only for transforms that have
  // been asked for one. The others never allocate the room.
  if (FInverses) {
    FInverses->Local = T.InverseTransform;
    FInverses->LocalValid = T.InverseValid;
  }
  FHot->LocalValid = true;
}

// Allocating first is what makes the update below keep the inverse. The forward matrix is computed
// again along with it, even if it was valid.
void TTavrelTransform::UpdateLocalInverse() const {
  if (!FInverses) FInverses = std::make_unique<TInverses>();
  UpdateLocalTransformation();
}

TTransformation TTavrelTransform::LocalTransformation() const {
  if (!FHot->LocalValid) UpdateLocalTransformation();
  TTransformation Result;
  Result.Transform = FHot->LocalTransform;
  // This call allocates FInverses when needed, so InverseValid below can be read only after it.
  Result.InverseTransform = LocalInverseTransform();
  Result.Scale = FHot->LocalScale;
  Result.UniformScale = FHot->LocalUniformScale;
  Result.InverseValid = FInverses->LocalValid;
  return Result;
}

TTransformation TTavrelTransform::WorldTransformation() const {
  TTransformation Result;
  // Has to come first: asking for the inverse brings the world matrix up to date as well and
  // allocates FInverses, and the lines below read both directly.
  Result.InverseTransform = WorldInverseTransform();
  Result.Transform = FHot->WorldTransform;
  Result.Scale = FHot->WorldScale;
  Result.UniformScale = FHot->WorldUniformScale;
  Result.InverseValid = FInverses->WorldValid;
  return Result;
}

// Only this transform's own scale counts, not that of its ancestors, which suits queries that go
// down one level at a time and divide the radius again at each.
float TTavrelTransform::AverageScale() const { return ApproximateScale3D(FScale); }
float TTavrelTransform::AverageScale2D() const { return ApproximateScale2D(FScale.XY()); }

// ---------------------------------------------------------------------------------------------
// World matrices

void TTavrelTransform::UpdateWorldTransformation() const {
  // Brings the world matrix up to date, ancestors first. It is recomputed only when this transform
  // or one above it changed; after a change elsewhere in the scene, the ids still match and only
  // the generation stamp is renewed.
  internal::TTransformHot& H = *FHot;
  // Blocks lie in creation order, and trees are mostly read in that order (parents first):
  // bring in the blocks a few places on, and the objects of the blocks nearer on, while this
  // one is computed. Each chunk ends in spare blocks, so these reads stay inside it.
  {
    const char* Ahead = reinterpret_cast<const char*>(&H + internal::HotPrefetchDistance);
    __builtin_prefetch(Ahead, 1);
    __builtin_prefetch(Ahead + 64, 1);
    __builtin_prefetch(Ahead + 128, 1);
    if (internal::TTransformHot* const* Slot = (&H + internal::HotPrefetchDistance / 2)->OwnerSlot)
      __builtin_prefetch(Slot);
  }
  const internal::TTransformHot* PH = nullptr;
  if (!H.IsRoot) {
    PH = H.ParentHot;
    // Parent() throws when there is none, so PH is not null from here on.
    if (!PH) Parent();  // raises
    // The recursion climbs until it meets an ancestor already stamped with this generation, or the
    // root. Siblings visited later find their parent stamped and stop here at once.
    if (!(PH->WorldValid && PH->WorldGeneration == InternalGeneration)) H.Parent->UpdateWorldTransformation();
    // A different id means the parent's matrix was recomputed since this one was built from it.
    // Comparing ids instead of 16 floats keeps the check cheap.
    if (H.CachedParentTransformId != PH->WorldTransformId) {
      H.CachedParentTransformId = PH->WorldTransformId;
      H.WorldValid = false;
    }
  }
  // Nothing relevant changed, so the matrix and its id stay, and children that remember this id
  // stay valid as well.
  if (H.WorldValid) {
    H.WorldGeneration = InternalGeneration;
    return;
  }

  // The counter wraps to 1 and not to 0, which is never used as an id.
  if (GNextTransformId == UINT32_MAX) {
    LogWriteNoCategory("Watch out, UpdateWorldTransformation overflows the NextTransformId");
    GNextTransformId = 1;
  } else {
    ++GNextTransformId;
  }
  // Each recomputation takes a fresh id, and this is what makes the children, and the inverse
  // stamped with the old id, notice the change.
  H.WorldTransformId = GNextTransformId;

  if (!H.LocalValid) UpdateLocalTransformation();
  if (!PH) {
    H.WorldTransform = H.LocalTransform;
    H.WorldScale = H.LocalScale;
    H.WorldUniformScale = H.LocalUniformScale;
  } else {
    // The parent is up to date: its matrix is the one its id stands for.
    H.WorldTransform = PH->WorldTransform * H.LocalTransform;
    // Scales multiply down the tree: a parent's 2 and an own 3 give 6. The result counts as
    // uniform only when both parts are.
    H.WorldScale = PH->WorldScale * H.LocalScale;
    H.WorldUniformScale = PH->WorldUniformScale && H.LocalUniformScale;
  }
  H.WorldValid = true;
  H.WorldGeneration = InternalGeneration;
}

void TTavrelTransform::UpdateWorldInverseTransformation() const {
  // Called with this transform's world matrix up to date, so its parent's is up to date too.
  const TMatrix4& LocalInverse = LocalInverseTransform();
  // FInverses can be dereferenced only because LocalInverseTransform() was called just before.
  TInverses& I = *FInverses;
  // The root has no parent, so its world inverse is its local inverse.
  if (static_cast<const TTavrelTransform*>(FWorld) == this) {
    I.World = LocalInverse;
    I.WorldValid = I.LocalValid;
  } else {
    const TTavrelTransform* P = FParent;
    const TMatrix4& ParentInverse = P->WorldInverseTransform();
    // The world matrix is parent times local, and inverting a product reverses the order: local
    // inverse times parent inverse.
    I.World = LocalInverse * ParentInverse;
    // One matrix in the chain that cannot be inverted spoils everything below it. The parent's
    // FInverses exists because its world inverse was asked for above.
    I.WorldValid = P->FInverses->WorldValid && I.LocalValid;
  }
  // Ties the inverse to the world matrix it was made from; once that matrix gets another id, the
  // two no longer match.
  I.WorldId = FHot->WorldTransformId;
}

// ---------------------------------------------------------------------------------------------
// The blocks of hot fields

namespace internal {

namespace {
// Chunks are kept for the whole run (reachable from here); freed blocks are reused.
struct TTransformHotChunk {
  static constexpr int Count = 1024;
  // The extra places at the end keep the reads ahead in bounds: from the last usable block, number
  // 1023, a step of HotPrefetchDistance lands on the last element of the array. Blocks never move,
  // so the ParentHot pointers between them stay valid.
  TTransformHot Blocks[Count + HotPrefetchDistance];  // the last ones are never handed out
  TTransformHotChunk* Next = nullptr;
};
TTransformHotChunk* GHotChunks = nullptr;
// Starts as if a chunk were full, so the first request allocates one without a special case.
int GHotChunkUsed = TTransformHotChunk::Count;
// A plain pointer made on first use and never deleted, so transforms freed late in the shutdown
// still find the list alive.
std::vector<TTransformHot*>* GHotFree = nullptr;
// Transforms are also made and freed outside the main thread (nodes loaded on a loading thread
// own them), so the chunks and the free list are shared under one lock.
std::mutex GHotLock;
}  // namespace

TTransformHot* NewTransformHot(TTransformHot* const* OwnerSlot) {
  std::lock_guard<std::mutex> Guard(GHotLock);
  TTransformHot* Hot;
  // The block freed last is reused first. It is reset to its initial state, because it still holds
  // the matrices and flags of its former owner.
  if (GHotFree && !GHotFree->empty()) {
    Hot = GHotFree->back();
    GHotFree->pop_back();
    *Hot = TTransformHot{};
    Hot->OwnerSlot = OwnerSlot;
    return Hot;
  }
  if (GHotChunkUsed == TTransformHotChunk::Count) {
    auto* Chunk = new TTransformHotChunk;
    Chunk->Next = GHotChunks;
    GHotChunks = Chunk;
    GHotChunkUsed = 0;
  }
  Hot = &GHotChunks->Blocks[GHotChunkUsed++];
  Hot->OwnerSlot = OwnerSlot;
  return Hot;
}

// Hot must not be null and must not be freed twice, or two transforms would later be given the
// same block.
void FreeTransformHot(TTransformHot* Hot) {
  std::lock_guard<std::mutex> Guard(GHotLock);
  if (!GHotFree) GHotFree = new std::vector<TTransformHot*>();
  // UpdateWorldTransformation() of a nearby block reads this field ahead of time, and null tells
  // it that there is no object to bring in.
  Hot->OwnerSlot = nullptr;
  GHotFree->push_back(Hot);
}

}  // namespace internal

// A single averaged factor taken from the world matrix: under a world scale of 2, a local distance
// of 3 becomes 6, and WorldToLocalDistance() turns it back into 3. With an uneven scale both are
// approximate.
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
  // Sin is never negative, so the angle lies between 0 and pi. The side to turn to is left to the
  // axis that the caller chooses.
  return static_cast<float>(std::atan2(Sin, Cos));
}

}  // namespace

// Builds the orientation from two turns: the first takes DefaultDirection to Direction, the second
// spins around Direction until the up vectors meet. Up must be orthogonal to Direction, as must
// the two defaults; the setters below see to that with MakeVectorOrthogonal().
TQuaternion OrientationQuaternionFromDirectionUp(TVector3 Direction, TVector3 Up, const TVector3& DefaultDirection,
                                                 const TVector3& DefaultUp) {
  Direction = Direction.Normalize();
  Up = Up.Normalize();
  TVector3 Axis1 = TVector3::CrossProduct(DefaultDirection, Direction);
  // The cross product vanishes when the directions are equal or opposite. Around DefaultUp an
  // angle of 0 changes nothing, and pi gives a half turn: from (0, 0, -1) to (0, 0, 1) around (0,
  // 1, 0).
  if (Axis1.IsZero())
    Axis1 = DefaultUp;
  else
    Axis1 = Axis1.Normalize();
  const TQuaternion Q1 = QuaternionFromAxisAngle(Axis1, AngleBetweenUnitVectors(DefaultDirection, Direction), false);

  const TVector3 Up1 = Q1.Rotate(DefaultUp);
  const TVector3 Axis2 = TVector3::CrossProduct(Up1, Up);
  // Both up vectors are orthogonal to Direction, so their cross product lies along it and only its
  // sign matters. Using Direction itself avoids normalizing a product that can be near zero.
  const TVector3 Axis2Dir = VectorsSameDirection(Axis2, Direction) ? Direction : -Direction;
  const TQuaternion Q2 = QuaternionFromAxisAngle(Axis2Dir, AngleBetweenUnitVectors(Up1, Up), false);
  // The right factor acts first, so the spin is applied after the direction has been reached.
  return Q2 * Q1;
}

TVector4 OrientationFromDirectionUp(const TVector3& Direction, const TVector3& Up, const TVector3& DefaultDirection,
                                    const TVector3& DefaultUp) {
  return OrientationQuaternionFromDirectionUp(Direction, Up, DefaultDirection, DefaultUp).ToAxisAngleVector4();
}

TVector4 OrientationFromDirectionUp(const TVector3& Direction, const TVector3& Up) {
  // The defaults here are looking along -Z with +Y up.
  return OrientationFromDirectionUp(Direction, Up, TVector3{0, 0, -1}, TVector3{0, 1, 0});
}

// Direction and up are not stored but derived from FRotation, so they always agree with it. They
// are in the parent's coordinates and ignore the scale.
TVector3 TTavrelTransform::Direction() const {
  return RotatePointAroundAxis(FRotation, DefaultDirectionOf(FOrientation));
}

TVector3 TTavrelTransform::Up() const { return RotatePointAroundAxis(FRotation, DefaultUpOf(FOrientation)); }

TVector4 TTavrelTransform::RotationFromDirectionUp(const TVector3& D, const TVector3& U) const {
  return OrientationFromDirectionUp(D, U, DefaultDirectionOf(FOrientation), DefaultUpOf(FOrientation));
}

void TTavrelTransform::SetDirection(const TVector3& Value) {
  TVector3 U = Up();
  // The new direction is kept as given and the old up gives way. SetUp() does the reverse.
  MakeVectorOrthogonal(U, Value);
  SetRotation(RotationFromDirectionUp(Value, U));
}

void TTavrelTransform::SetUp(const TVector3& Value) {
  TVector3 D = Direction();
  MakeVectorOrthogonal(D, Value);
  SetRotation(RotationFromDirectionUp(D, Value));
}

void TTavrelTransform::SetDirectionAndUp(TVector3 D, TVector3 U, bool AdjustUp) {
  // AdjustUp chooses which vector is corrected. With D = (0, 0, -1) and U = (0, 1, -1), true
  // leaves D alone and turns U to point along (0, 1, 0), while false keeps U and tilts D.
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
  // The world matrix is split so that the scales of the ancestors do not change the length of the
  // two vectors; the scale part itself is not used.
  MatrixDecompose(WorldTransform(), Position, Rot, Scl);
  ADirection = RotatePointAroundAxis(Rot, DefaultDirectionOf(FOrientation));
  AUp = RotatePointAroundAxis(Rot, DefaultUpOf(FOrientation));
}

void TTavrelTransform::SetWorldView(const TVector3& Position, const TVector3& ADirection, const TVector3& AUp,
                                    bool AdjustUp) {
  // Without a parent, world coordinates and the parent's coordinates are the same.
  if (!FParent) {
    SetView(Position, ADirection, AUp, AdjustUp);
    return;
  }
  TVector3 D = ADirection, U = AUp;
  if (AdjustUp)
    MakeVectorOrthogonal(U, D);
  else
    MakeVectorOrthogonal(D, U);
  // The wanted world matrix, with no scale in it. Since world is parent times local, the local
  // matrix must be the parent's inverse times M.
  const TMatrix4 M = TranslationMatrix(Position) * RotationMatrixRadFromVector4(RotationFromDirectionUp(D, U));
  const TMatrix4& P = FParent->WorldTransform();
  TMatrix4 PInverse;
  // A parent scaled to zero along an axis has no inverse, so no local values could give the wanted
  // view. The vectors are then applied as if they were local, with a warning.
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
  // The scale is replaced too: under a parent scaled by 2, the product carries a scale of 0.5,
  // which cancels it so that the view is unscaled in the world.
  SetScale(NewScale);
}

// ---------------------------------------------------------------------------------------------
// Whole-scene viewpoint

void CameraViewpointForWholeScene(const TBox3D& Box, int Axis, int UpAxis, bool DirectionPositive, bool UpPositive,
                                  TVector3& Position, TVector3& Direction, TVector3& Up, TVector3& GravityUp) {
  // Axis and UpAxis are indices from 0 to 2 and must differ, or the view would look along its own
  // up vector.
  Direction = TVector3{};
  Direction[Axis] = DirectionPositive ? 1.0f : -1.0f;
  Up = TVector3{};
  Up[UpAxis] = UpPositive ? 1.0f : -1.0f;
  GravityUp = Up;
  // An empty box has no center or size to work from, so a fixed position is used, whatever the
  // axis.
  if (Box.IsEmpty()) {
    Position = TVector3{0, 0, 10};
    return;
  }
  const float S = Box.AverageSize();
  Position = Box.Center();
  // Steps back from the near side of the box by twice its average size, against the viewing
  // direction. For a cube from -1 to 1 viewed along -Z, S is 2 and the position is z = 1 + 4 = 5;
  // viewed along +Z it is -5.
  Position[Axis] = DirectionPositive ? Box.Data[0][Axis] - 2 * S : Box.Data[1][Axis] + 2 * S;
}

}  // namespace tavrel
