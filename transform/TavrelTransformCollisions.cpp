// Collision and ray queries: the public queries in the parent's coordinates convert the
// question into local coordinates (subtracting the translation while the transform is only
// translated) and the base local queries ask the children in order.
#include <limits>
#include <utility>

#include "transform/TavrelTransform.h"

namespace tavrel {

namespace {
// MaxSingle stands for "no ground found": a height query that hits nothing returns it together
// with a null triangle, and since no finite height exceeds it, the first real hit replaces it.
constexpr float MaxSingle = std::numeric_limits<float>::max();
}

// ---------------------------------------------------------------------------------------------
// Public queries

bool TTavrelTransform::HeightCollision(const TVector3& Position, const TVector3& GravityUp,
                                       const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, float& AboveHeight,
                                       const TTriangle*& AboveGround) {
  // A transform that does not collide still fills both outputs, because HeightCollisionLocal() of
  // the parent compares ChildHeight without looking at the returned bool first.
  if (!EffectiveCollides()) {
    AboveHeight = MaxSingle;
    AboveGround = nullptr;
    return false;
  }
  // With only a translation, one subtraction replaces the matrix: Position (5, 0, 0) under
  // translation (3, 0, 0) becomes (2, 0, 0). GravityUp passes unchanged, since moving the origin
  // does not turn a direction.
  if (FOnlyTranslation)
    return HeightCollisionLocal(Position - FTranslation, GravityUp, TrianglesToIgnoreFunc, AboveHeight, AboveGround);
  // Rotation or scale needs the full inverse. Position goes through it as a point, so the
  // translation counts, while GravityUp goes through as a direction, so it does not.
  const TMatrix4& Inverse = LocalInverseTransform();
  return HeightCollisionLocal(Inverse.TransformPoint(Position), Inverse.TransformDirection(GravityUp),
                              TrianglesToIgnoreFunc, AboveHeight, AboveGround);
}

// Asks whether a move may happen and where it ends. The question goes down in local coordinates
// and the answer NewPos comes back up in the parent's, so at each level of the tree the caller
// sees positions only in its own space.
bool TTavrelTransform::MoveCollision(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos,
                                     bool IsRadius, float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                     const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  // What does not collide cannot hinder a move, so the proposed position is accepted whole. NewPos
  // has to be set here too, as callers read it after a true result.
  if (!EffectiveCollides()) {
    NewPos = ProposedNewPos;
    return true;
  }
  // The local answer gets its own variable, because NewPos must hold a position in the parent's
  // coordinates once this method returns.
  TVector3 LocalNewPos;
  if (FOnlyTranslation) {
    const TVector3 T = FTranslation;
    const bool Result = MoveCollisionLocal(OldPos - T, ProposedNewPos - T, LocalNewPos, IsRadius, Radius,
                                           OldBox.AntiTranslate(T), NewBox.AntiTranslate(T), TrianglesToIgnoreFunc);
    // Undoes the subtraction. With T = (3, 0, 0), a proposal of (5, 0, 0) is asked as (2, 0, 0),
    // and if that is accepted unchanged it returns as (5, 0, 0).
    NewPos = LocalNewPos + T;
    return Result;
  }
  const TMatrix4& Inverse = LocalInverseTransform();
  // A length cannot go through the matrix, so the radius is divided by one averaged scale: if
  // AverageScale() gives 2, a radius of 1 is tested as 0.5. Both boxes are transformed whole, to
  // stay in the same space as the positions.
  const bool Result = MoveCollisionLocal(Inverse.TransformPoint(OldPos), Inverse.TransformPoint(ProposedNewPos),
                                         LocalNewPos, IsRadius, Radius / AverageScale(), OldBox.Transform(Inverse),
                                         NewBox.Transform(Inverse), TrianglesToIgnoreFunc);
  // The forward matrix brings the answer back, also when the result is false, so NewPos is in the
  // parent's coordinates either way.
  NewPos = LocalTransform().TransformPoint(LocalNewPos);
  return Result;
}

// The yes or no form of MoveCollision(): NewPos is an input here and is never adjusted.
// MoveCollisionLocal() uses it to check the position chosen by its first child against the
// remaining children.
bool TTavrelTransform::MoveAllowed(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                                   const TBox3D& OldBox, const TBox3D& NewBox,
                                   const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  // Here true means "nothing in the way", the reverse of the segment, sphere, point and box
  // queries, which answer false for a transform that does not collide.
  if (!EffectiveCollides()) return true;
  if (FOnlyTranslation) {
    const TVector3 T = FTranslation;
    return MoveAllowedLocal(OldPos - T, NewPos - T, IsRadius, Radius, OldBox.AntiTranslate(T), NewBox.AntiTranslate(T),
                            TrianglesToIgnoreFunc);
  }
  const TMatrix4& Inverse = LocalInverseTransform();
  return MoveAllowedLocal(Inverse.TransformPoint(OldPos), Inverse.TransformPoint(NewPos), IsRadius,
                          Radius / AverageScale(), OldBox.Transform(Inverse), NewBox.Transform(Inverse),
                          TrianglesToIgnoreFunc);
}

bool TTavrelTransform::SegmentCollision(const TVector3& Pos1, const TVector3& Pos2,
                                        const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, bool ALineOfSight) {
  // A line of sight asks what exists, not what collides, so something visible that does not
  // collide can still block the view. The flag is passed down so that each descendant applies the
  // same test.
  if (!(ALineOfSight ? FExists : EffectiveCollides())) return false;
  if (FOnlyTranslation)
    return SegmentCollisionLocal(Pos1 - FTranslation, Pos2 - FTranslation, TrianglesToIgnoreFunc, ALineOfSight);
  const TMatrix4& Inverse = LocalInverseTransform();
  // Both ends are transformed as points. A segment stays a segment under the matrix, so nothing
  // has to be converted back for a yes or no answer.
  return SegmentCollisionLocal(Inverse.TransformPoint(Pos1), Inverse.TransformPoint(Pos2), TrianglesToIgnoreFunc,
                               ALineOfSight);
}

bool TTavrelTransform::SphereCollision(const TVector3& Pos, float Radius,
                                       const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  // The local query repeats this test, but leaving here saves the conversion, which may have to
  // compute the inverse.
  if (!EffectiveCollides()) return false;
  if (FOnlyTranslation) return SphereCollisionLocal(Pos - FTranslation, Radius, TrianglesToIgnoreFunc);
  // The sphere stays a sphere: only its center goes through the matrix, and the radius is divided
  // by the average of the three scales. Under an uneven scale this is an approximation.
  return SphereCollisionLocal(LocalInverseTransform().TransformPoint(Pos), Radius / AverageScale(),
                              TrianglesToIgnoreFunc);
}

// The 2D form works in the XY plane: only the X and Y of the translation are subtracted. Details
// may be null when the caller does not want the chain of transforms that were hit.
bool TTavrelTransform::SphereCollision2D(const TVector2& Pos, float Radius,
                                         const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, TCollisionDetails* Details) {
  if (!EffectiveCollides()) return false;
  if (FOnlyTranslation)
    return SphereCollision2DLocal(Pos - TranslationXY(), Radius, TrianglesToIgnoreFunc, Details);
  // The radius is divided by the average of the X and Y scales alone, so that a Z scale has no
  // influence on a 2D query.
  return SphereCollision2DLocal(LocalInverseTransform().MultPoint2D(Pos), Radius / AverageScale2D(),
                                TrianglesToIgnoreFunc, Details);
}

bool TTavrelTransform::PointCollision2D(const TVector2& Point, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return false;
  if (FOnlyTranslation) return PointCollision2DLocal(Point - TranslationXY(), TrianglesToIgnoreFunc);
  return PointCollision2DLocal(LocalInverseTransform().MultPoint2D(Point), TrianglesToIgnoreFunc);
}

bool TTavrelTransform::BoxCollision(const TBox3D& Box, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return false;
  if (FOnlyTranslation) return BoxCollisionLocal(Box.AntiTranslate(FTranslation), TrianglesToIgnoreFunc);
  // Under a rotation the box is transformed into another axis-aligned box, which has to enclose
  // the turned corners and can therefore be larger than the original.
  return BoxCollisionLocal(Box.Transform(LocalInverseTransform()), TrianglesToIgnoreFunc);
}

// Returns the nearest hit as a path of nodes running from the innermost item outwards, or null.
// Ownership passes to the caller. The test is EffectivePickable(), so an object can be hit by rays
// without taking part in the collision queries, and the reverse.
std::unique_ptr<TRayCollision> TTavrelTransform::RayCollision(const TVector3& RayOrigin, const TVector3& RayDirection,
                                                              const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectivePickable()) return nullptr;
  std::unique_ptr<TRayCollision> Result;
  if (FOnlyTranslation) {
    Result = RayCollisionLocal(RayOrigin - FTranslation, RayDirection, TrianglesToIgnoreFunc);
    if (Result && Result->Count() > 0) {
      // Only the last node is converted. It is the one RayCollisionLocal() added for this
      // transform; the nodes before it belong to descendants and keep the coordinates of their own
      // parents.
      TRayCollisionNode& Node = (*Result)[Result->Count() - 1];
      Node.Point = Node.Point + FTranslation;
      // The caller's own ray is stored instead of one converted forth and back, so no rounding
      // creeps into it.
      Node.RayOrigin = RayOrigin;
      Node.RayDirection = RayDirection;
    }
  } else {
    const TMatrix4& Inverse = LocalInverseTransform();
    Result = RayCollisionLocal(Inverse.TransformPoint(RayOrigin), Inverse.TransformDirection(RayDirection),
                               TrianglesToIgnoreFunc);
    if (Result && Result->Count() > 0) {
      TRayCollisionNode& Node = (*Result)[Result->Count() - 1];
      // The parent's RayCollisionLocal() copies this point for its own node, so it must be in the
      // parent's coordinates before returning.
      Node.Point = LocalTransform().TransformPoint(Node.Point);
      Node.RayOrigin = RayOrigin;
      Node.RayDirection = RayDirection;
    }
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Base local queries: the children in order

bool TTavrelTransform::HeightCollisionLocal(const TVector3& Position, const TVector3& GravityUp,
                                            const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, float& AboveHeight,
                                            const TTriangle*& AboveGround) {
  // The outputs are set before the test below, so they are defined on each way out, also for an
  // empty list.
  AboveHeight = MaxSingle;
  AboveGround = nullptr;
  bool Result = false;
  if (!EffectiveCollides()) return false;
  for (int I = 0; I < FList->Count(); ++I) {
    TTavrelTransform* Child = FList->Items(I);
    if (!Child) continue;
    float ChildHeight;
    const TTriangle* ChildGround;
    const bool ChildResult = Child->HeightCollision(Position, GravityUp, TrianglesToIgnoreFunc, ChildHeight, ChildGround);
    // The smallest height wins, and the triangle and the result are taken from the same child.
    // Children at heights 7, 3 and 3 give the second one, as an equal height does not replace an
    // earlier one. A child that found nothing reports MaxSingle and never passes.
    if (ChildHeight < AboveHeight) {
      AboveHeight = ChildHeight;
      AboveGround = ChildGround;
      Result = ChildResult;
    }
  }
  return Result;
}

// The first child that is not null proposes the final position, and all later children can only
// accept or refuse it. The order of the list therefore matters: only the first child's adjustment,
// such as sliding along a wall, reaches NewPos.
bool TTavrelTransform::MoveCollisionLocal(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos,
                                          bool IsRadius, float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                          const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  NewPos = ProposedNewPos;
  if (!EffectiveCollides() || FList->Count() == 0) return true;
  bool Result = true;
  int I = 0;
  for (; I < FList->Count(); ++I)
    if (TTavrelTransform* First = FList->Items(I)) {
      Result = First->MoveCollision(OldPos, ProposedNewPos, NewPos, IsRadius, Radius, OldBox, NewBox,
                                    TrianglesToIgnoreFunc);
      // Steps past the child that has just answered, so the next loop does not ask it again. When
      // all items are null, the loop ends at Count and the result stays true.
      ++I;
      break;
    }
  // Stops at the first refusal. NewPos keeps the first child's answer even then, so a caller must
  // look at the result before using it.
  for (; Result && I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I))
      Result = Child->MoveAllowed(OldPos, NewPos, IsRadius, Radius, OldBox, NewBox, TrianglesToIgnoreFunc);
  return Result;
}

bool TTavrelTransform::MoveAllowedLocal(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                                        const TBox3D& OldBox, const TBox3D& NewBox,
                                        const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return true;
  // One refusal decides, so later children are not asked. An empty list, or one with only null
  // items, allows the move.
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I);
        Child && !Child->MoveAllowed(OldPos, NewPos, IsRadius, Radius, OldBox, NewBox, TrianglesToIgnoreFunc))
      return false;
  return true;
}

bool TTavrelTransform::SegmentCollisionLocal(const TVector3& Pos1, const TVector3& Pos2,
                                             const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, bool ALineOfSight) {
  if (!(ALineOfSight ? FExists : EffectiveCollides())) return false;
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I);
        Child && Child->SegmentCollision(Pos1, Pos2, TrianglesToIgnoreFunc, ALineOfSight))
      return true;
  return false;
}

bool TTavrelTransform::SphereCollisionLocal(const TVector3& Pos, float Radius,
                                            const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return false;
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I); Child && Child->SphereCollision(Pos, Radius, TrianglesToIgnoreFunc))
      return true;
  return false;
}

bool TTavrelTransform::SphereCollision2DLocal(const TVector2& Pos, float Radius,
                                              const TTriangleIgnoreFunc& TrianglesToIgnoreFunc,
                                              TCollisionDetails* Details) {
  if (!EffectiveCollides()) return false;
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I);
        Child && Child->SphereCollision2D(Pos, Radius, TrianglesToIgnoreFunc, Details)) {
      // Each level adds itself after its child has answered, so the list runs from the innermost
      // transform outwards, and a miss adds nothing at this level.
      if (Details) Details->Add(this);
      return true;
    }
  return false;
}

bool TTavrelTransform::PointCollision2DLocal(const TVector2& Point, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return false;
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I); Child && Child->PointCollision2D(Point, TrianglesToIgnoreFunc))
      return true;
  return false;
}

bool TTavrelTransform::BoxCollisionLocal(const TBox3D& Box, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectiveCollides()) return false;
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I); Child && Child->BoxCollision(Box, TrianglesToIgnoreFunc))
      return true;
  return false;
}

std::unique_ptr<TRayCollision> TTavrelTransform::RayCollisionLocal(const TVector3& RayOrigin,
                                                                   const TVector3& RayDirection,
                                                                   const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!EffectivePickable()) return nullptr;
  std::unique_ptr<TRayCollision> Result;
  for (int I = 0; I < FList->Count(); ++I) {
    TTavrelTransform* Child = FList->Items(I);
    if (!Child) continue;
    std::unique_ptr<TRayCollision> ChildResult = Child->RayCollision(RayOrigin, RayDirection, TrianglesToIgnoreFunc);
    // Keeps the nearest hit. With an equal distance the earlier child stays, because the
    // comparison is strict. Moving the pointer frees the result it replaces.
    if (ChildResult && (!Result || ChildResult->Distance < Result->Distance)) Result = std::move(ChildResult);
  }
  if (Result && Result->Count() > 0) {
    // The child's RayCollision() has already brought its last point into this transform's local
    // coordinates. It is copied before AddNode(), since adding a node may move the nodes in
    // memory.
    const TVector3 HitPoint = Result->Last().Point;
    TRayCollisionNode* Node = Result->AddNode();
    Node->Item = this;
    Node->Point = HitPoint;
    // The triangle belongs to the innermost node. This one only says that the hit lies somewhere
    // under this transform.
    Node->Triangle = nullptr;
    Node->RayOrigin = RayOrigin;
    Node->RayDirection = RayDirection;
  }
  return Result;
}

}  // namespace tavrel
