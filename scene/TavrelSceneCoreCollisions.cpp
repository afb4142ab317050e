// The scene's collision queries, its box and its octrees: the scene's own geometry answers
// precisely through the octree of its collidable shapes (PreciseCollisions) or roughly by its
// box, and the child transforms are asked as each query says.
#include <limits>
#include <memory>
#include <utility>

#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"

namespace tavrel {

namespace {

// The transform's ignore function in the octree's form: the scene is the sender.
class TSceneTrianglesToIgnore {
 public:
  // The scene is held as a pointer and Func as a reference, and the function made by Func() points
  // back at this object. All of them must therefore outlive the octree call, which is why each
  // query keeps its Ignore object as a local in the block of that call.
  TSceneTrianglesToIgnore(TTavrelSceneCore* Scene, const TTriangleIgnoreFunc& Func) : FScene(Scene), FFunc(Func) {}
  TTrianglesToIgnoreFunc Func() const {
    // An empty FFunc becomes an empty octree function, so Ignore is bound just when there is an
    // FFunc for it to call.
    return FFunc ? TTrianglesToIgnoreFunc(this, &TSceneTrianglesToIgnore::Ignore) : TTrianglesToIgnoreFunc();
  }

 private:
  bool Ignore(TBaseTrianglesOctree* Sender, const TTriangle* Triangle) const {
    (void)Sender;
    return FFunc(FScene, Triangle);
  }
  TTavrelSceneCore* FScene;
  const TTriangleIgnoreFunc& FFunc;
};

// Stands for "no ground found". Being the largest finite float, it loses the Height < AboveHeight
// comparison to any ordinary height, so the first real hit replaces it.
constexpr float SceneNoHeight = std::numeric_limits<float>::max();

// A segment meets a box when an end lies in it or it crosses a face.
bool SegmentMeetsBox(const TBox3D& Box, const TVector3& Pos1, const TVector3& Pos2) {
  // The two end tests are needed for a segment that lies wholly inside: in a box from 0 to 10 on
  // each axis, one from (2, 2, 2) to (3, 3, 3) crosses no face and still meets the box.
  return Box.Contains(Pos1) || Box.Contains(Pos2) || Box.SegmentCollision(Pos1, Pos2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Spatial structures and octrees

void TTavrelSceneCore::UpdateSpatial() {
  // Both structures are switched together. With the empty set CollisionsOctree gives null, and the
  // queries fall back to the box of the shapes.
  SetSpatial(FPreciseCollisions ? TSceneSpatialStructures{ssRendering, ssDynamicCollisions}
                                : TSceneSpatialStructures{});
}

// Moves the scene from one set of structures to another. Structures that leave the set are freed
// here; the scene's own octrees that enter it are left for OctreeRendering and
// OctreeDynamicCollisions to build when first asked.
void TTavrelSceneCore::SetSpatial(TSceneSpatialStructures Value) {
  if (Value == FSpatial) return;
  const bool OldRendering = FSpatial.Contains(ssRendering);
  const bool OldCollisions = FSpatial.Contains(ssDynamicCollisions);
  if (OldRendering && !Value.Contains(ssRendering)) FOctreeRendering.reset();
  // The collision octree works together with the triangle octrees of the shapes, so both levels
  // are dropped at once and the shapes hold no triangles for queries that no longer come.
  if (OldCollisions && !Value.Contains(ssDynamicCollisions)) {
    FOctreeDynamicCollisions.reset();
    for (TShape* Shape : FShapes->TraverseList(false)) Shape->SetSpatial({});
  }
  // The triangle octrees of the collidable shapes are made now, under the profiler, while the
  // octree over the shapes waits for its first use.
  if (!OldCollisions && Value.Contains(ssDynamicCollisions)) {
    const TTavrelProfilerTime Measure = Profiler().Start("Creating ssTriangles octrees for all shapes");
    for (TShape* Shape : FShapes->TraverseList(false, false, true))
      Shape->SetSpatial(TShapeSpatialStructures{ssTriangles});
    Profiler().Stop(Measure, true, true);
  }
  // Stored last, because the steps above compare the old set with the new one.
  FSpatial = Value;
}

std::unique_ptr<TShapeOctree> TTavrelSceneCore::CreateShapeOctree(const TOctreeLimits& Limits, bool ForCollisions) {
  // The count stays raised for the whole build. TEnd lowers it when the function is left, by the
  // return or by an exception, so it cannot stay raised after a failed build.
  ++FInsideChangedAllCount;
  struct TEnd {
    int32_t& Count;
    ~TEnd() { --Count; }
  } End{FInsideChangedAllCount};
  // The rendering octree holds the invisible shapes too: the render walk tests each shape's
  // visibility as its node stands, so that a shape made visible by an untold write is there.
  const TShapeList& Shapes = FShapes->TraverseList(true, false, ForCollisions);
  // The root box is the box of the scene's shapes, and the octree gets the list that the indices
  // below refer to.
  auto Octree = std::make_unique<TShapeOctree>(Limits, ShapesLocalBoundingBox(), Shapes);
  // The tree stores positions in ShapesList, not shapes. A shape with an empty box has no place in
  // space and is not added, but it stays in the list, so the indices of the others still fit: with
  // shapes 0, 1, 2 and an empty box at 1, the items are 0 and 2.
  for (int32_t I = 0; I < Octree->ShapesList().Count(); ++I)
    if (!Octree->ShapesList()[I]->BoundingBox().IsEmpty()) Octree->TreeRoot()->AddItem(I);
  return Octree;
}

// Builds the octree on the first call after it was dropped and returns the same one afterwards.
// The scene keeps ownership, so the pointer must not be held across a SetSpatial that removes
// ssRendering, which frees it.
TShapeOctree* TTavrelSceneCore::OctreeRendering() {
  if (FSpatial.Contains(ssRendering) && !FOctreeRendering) {
    FOctreeRendering = CreateShapeOctree(FShapeOctreeLimits, false);
    if (LogChanges) LogWrite("X3D changes (octree)", "OctreeRendering updated");
  }
  return FOctreeRendering.get();
}

// Works like OctreeRendering but takes the collidable shapes alone. The first collision query
// after a drop pays for the build.
TShapeOctree* TTavrelSceneCore::OctreeDynamicCollisions() {
  if (FSpatial.Contains(ssDynamicCollisions) && !FOctreeDynamicCollisions) {
    FOctreeDynamicCollisions = CreateShapeOctree(FShapeOctreeLimits, true);
    if (LogChanges) LogWrite("X3D changes (octree)", "OctreeDynamicCollisions updated");
  }
  return FOctreeDynamicCollisions.get();
}

// Null tells the query to use the box. The set is tested here, so a wanted octree that is not
// built yet gets built instead of being taken for a missing one.
TShapeOctree* TTavrelSceneCore::CollisionsOctree() {
  return FSpatial.Contains(ssDynamicCollisions) ? OctreeDynamicCollisions() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The box rules

bool TTavrelSceneCore::BoxMoveAllowed(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                                      const TBox3D& OldBox, const TBox3D& NewBox) const {
  // The move is judged by whether the mover touches the box at its old and its new place, as a
  // sphere when IsRadius is set and by its own boxes otherwise. This gives four cases, handled in
  // turn below.
  const TBox3D Box = ShapesLocalBoundingBox();
  const bool OldCollides = IsRadius ? Box.SphereCollision(OldPos, Radius) : Box.Collision(OldBox);
  const bool NewCollides = IsRadius ? Box.SphereCollision(NewPos, Radius) : Box.Collision(NewBox);
  // For a box from 0 to 10 on each axis and a sphere of radius 1 in the middle of a side, a move
  // from X = 12 to X = 10.5 goes from a gap of 2 to a gap of 0.5 and is refused.
  if (NewCollides && !OldCollides) return false;  // entering the box
  if (NewCollides && OldCollides) {
    // Inside: only away from the middle point (taken into the coordinates of the query).
    const TVector3 Middle = LocalInverseTransform().TransformPoint(MiddlePoint());
    // Equality is allowed, so a mover caught inside may stand still. With the middle at X = 5,
    // going from 3 to 2 compares 9 >= 4 and passes, while 3 to 4 compares 1 >= 4 and is refused.
    // Squares order the distances just as well without a root.
    return PointsDistanceSqr(NewPos, Middle) >= PointsDistanceSqr(OldPos, Middle);
  }
  if (OldCollides) return true;  // leaving the box
  // Neither end touches the box, but a long step could jump through it: from X = -5 to X = 15 past
  // a box from 0 to 10. The path itself is tested for that.
  return !Box.SegmentCollision(OldPos, NewPos);
}

// ---------------------------------------------------------------------------------------------
// The local queries

bool TTavrelSceneCore::HeightCollisionLocal(const TVector3& Position, const TVector3& GravityUp,
                                            const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, float& AboveHeight,
                                            const TTriangle*& AboveGround) {
  // The outputs are set before the first return, so a caller of a scene that does not collide
  // reads "no ground" and not old values.
  AboveHeight = SceneNoHeight;
  AboveGround = nullptr;
  if (!EffectiveCollides()) return false;
  // The child transforms answer first, straight into the outputs. The scene's own answer goes into
  // separate variables, so that the nearer of the two can be chosen below.
  bool Result = TX3DEventsEngine::HeightCollisionLocal(Position, GravityUp, TrianglesToIgnoreFunc, AboveHeight,
                                                       AboveGround);
  float Height = SceneNoHeight;
  const TTriangle* Ground = nullptr;
  bool Hit;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Hit = Octree->HeightCollision(Position, GravityUp, Height, Ground, nullptr, Ignore.Func());
  } else {
    TVector3 Entrance;
    // The box is met by a ray going down, against GravityUp. No triangle is involved, so Ground
    // stays null and a successful result may come with a null AboveGround.
    Hit = ShapesLocalBoundingBox().TryRayEntranceDistance(Entrance, Height, Position,
                                                          TVector3{-GravityUp.X, -GravityUp.Y, -GravityUp.Z});
  }
  // The smaller height wins: children at 3 and the scene at 2 give 2 with the scene's ground. On a
  // tie the children's ground is kept.
  if (Hit && Height < AboveHeight) {
    AboveHeight = Height;
    AboveGround = Ground;
    Result = true;
  }
  return Result;
}

bool TTavrelSceneCore::MoveCollisionLocal(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos,
                                          bool IsRadius, float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                          const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  // Set before anything can return: a scene that does not collide allows the proposed move as it
  // is, and the box branch below, which does not write NewPos, leaves it there.
  NewPos = ProposedNewPos;
  if (!EffectiveCollides()) return true;
  bool Allowed;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Allowed = Octree->MoveCollision(OldPos, ProposedNewPos, NewPos, IsRadius, Radius, OldBox, NewBox, nullptr,
                                    Ignore.Func());
  } else {
    // The box either allows the proposed place or refuses it. Sliding along a surface is possible
    // in the octree branch alone, where NewPos is passed as an output.
    Allowed = BoxMoveAllowed(OldPos, ProposedNewPos, IsRadius, Radius, OldBox, NewBox);
  }
  if (!Allowed) return false;
  // The children check the move the scene allowed (and may slide it further).
  const TVector3 SceneNewPos = NewPos;
  return TX3DEventsEngine::MoveCollisionLocal(OldPos, SceneNewPos, NewPos, IsRadius, Radius, OldBox, NewBox,
                                              TrianglesToIgnoreFunc);
}

// The yes-or-no form of MoveCollisionLocal: it has no position to give back, so a move that would
// need sliding has no way to report it. The scene and the children must both allow the move.
bool TTavrelSceneCore::MoveAllowedLocal(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                                        const TBox3D& OldBox, const TBox3D& NewBox,
                                        const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return true;
  bool Allowed;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Allowed = Octree->MoveAllowedSimple(OldPos, NewPos, IsRadius, Radius, OldBox, NewBox, nullptr, Ignore.Func());
  } else {
    Allowed = BoxMoveAllowed(OldPos, NewPos, IsRadius, Radius, OldBox, NewBox);
  }
  return Allowed &&
         TX3DEventsEngine::MoveAllowedLocal(OldPos, NewPos, IsRadius, Radius, OldBox, NewBox, TrianglesToIgnoreFunc);
}

bool TTavrelSceneCore::SegmentCollisionLocal(const TVector3& Pos1, const TVector3& Pos2,
                                             const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, bool ALineOfSight) {
  // A line of sight is blocked by a scene that exists, colliding or not.
  if (!(EffectiveCollides() || (ALineOfSight && Exists()))) return false;
  bool Hit;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Hit = Octree->IsSegmentCollision(Pos1, Pos2, nullptr, false, Ignore.Func());
  } else {
    Hit = SegmentMeetsBox(ShapesLocalBoundingBox(), Pos1, Pos2);
  }
  // The children are asked just when the scene's own geometry was missed. ALineOfSight goes along,
  // so that they can apply their own rule for it.
  return Hit || TX3DEventsEngine::SegmentCollisionLocal(Pos1, Pos2, TrianglesToIgnoreFunc, ALineOfSight);
}

bool TTavrelSceneCore::SphereCollisionLocal(const TVector3& Pos, float Radius,
                                            const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  // A scene that does not collide answers for its children as well: they are not asked.
  if (!EffectiveCollides()) return false;
  bool Hit;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Hit = Octree->IsSphereCollision(Pos, Radius, nullptr, Ignore.Func());
  } else {
    Hit = ShapesLocalBoundingBox().SphereCollision(Pos, Radius);
  }
  return Hit || TX3DEventsEngine::SphereCollisionLocal(Pos, Radius, TrianglesToIgnoreFunc);
}

bool TTavrelSceneCore::SphereCollision2DLocal(const TVector2& Pos, float Radius,
                                              const TTriangleIgnoreFunc& TrianglesToIgnoreFunc,
                                              TCollisionDetails* Details) {
  if (!EffectiveCollides()) return false;
  bool Hit;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Hit = Octree->IsSphereCollision2D(Pos, Radius, nullptr, Ignore.Func());
  } else {
    Hit = ShapesLocalBoundingBox().Sphere2DCollision(Pos, Radius);
  }
  // On a hit the scene names itself alone in Details and the children are not asked. On a miss
  // Details is passed on to them, and when the scene does not collide it is left untouched.
  if (Hit) {
    if (Details) {
      Details->Clear();
      Details->Add(this);
    }
    return true;
  }
  return TX3DEventsEngine::SphereCollision2DLocal(Pos, Radius, TrianglesToIgnoreFunc, Details);
}

bool TTavrelSceneCore::PointCollision2DLocal(const TVector2& Point, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return false;
  bool Hit;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Hit = Octree->IsPointCollision2D(Point, nullptr, Ignore.Func());
  } else {
    // Without an octree the whole rectangle of the box counts as hit, including places where no
    // shape lies.
    Hit = ShapesLocalBoundingBox().Contains2D(Point);
  }
  return Hit || TX3DEventsEngine::PointCollision2DLocal(Point, TrianglesToIgnoreFunc);
}

bool TTavrelSceneCore::BoxCollisionLocal(const TBox3D& Box, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return false;
  bool Hit;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Hit = Octree->IsBoxCollision(Box, nullptr, Ignore.Func());
  } else {
    Hit = ShapesLocalBoundingBox().Collision(Box);
  }
  return Hit || TX3DEventsEngine::BoxCollisionLocal(Box, TrianglesToIgnoreFunc);
}

// Unlike the yes-or-no queries, this one needs the nearest hit, so the children are asked even
// when the scene was hit.
std::unique_ptr<TRayCollision> TTavrelSceneCore::RayCollisionLocal(const TVector3& RayOrigin,
                                                                   const TVector3& RayDirection,
                                                                   const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  // Picking has its own switch: a scene that does not collide can still be picked, and one that is
  // not pickable hides its children from the ray too.
  if (!EffectivePickable()) return nullptr;
  TVector3 Point;
  float Distance = 0;
  const TTriangle* Triangle = nullptr;
  bool Hit;
  if (TShapeOctree* Octree = CollisionsOctree()) {
    const TSceneTrianglesToIgnore Ignore(this, TrianglesToIgnoreFunc);
    Triangle = Octree->RayCollision(Point, Distance, RayOrigin, RayDirection, true, nullptr, false, Ignore.Func());
    Hit = Triangle != nullptr;
  } else {
    // A hit on the box has no triangle. Hit is therefore kept apart from Triangle, which stays
    // null in the result.
    Hit = ShapesLocalBoundingBox().TryRayEntranceDistance(Point, Distance, RayOrigin, RayDirection);
  }
  std::unique_ptr<TRayCollision> Children =
      TX3DEventsEngine::RayCollisionLocal(RayOrigin, RayDirection, TrianglesToIgnoreFunc);
  if (!Hit) return Children;
  // The children win when strictly nearer: 3 against 4 returns theirs, while 4 against 4 goes on
  // to report the scene.
  if (Children && Children->Distance < Distance) return Children;
  auto Result = std::make_unique<TRayCollision>();
  TRayCollisionNode* Node = Result->AddNode();
  Node->Item = this;
  Node->Point = Point;
  Node->Triangle = Triangle;
  Node->RayOrigin = RayOrigin;
  Node->RayDirection = RayDirection;
  Result->Distance = Distance;
  return Result;
}

}  // namespace tavrel
