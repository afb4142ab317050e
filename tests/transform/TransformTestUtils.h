// Test doubles of the transform tests: a concrete world root, a leaf with a box of its own that
// answers the queries, a press listener, a recording behaviour, the update-frame driver and a
// primitive styler.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"
#include "math/TavrelTriangles.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelPhysicsEngine.h"
#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransform.h"

namespace tavrel::testing {

// Each component is compared on its own with an absolute tolerance, and a failed one does not stop
// the others from being checked, so a wrong vector can report up to three failures.
inline void ExpectVector(const TVector3& Actual, const TVector3& Expected, float Tolerance = 1e-4f) {
  EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
  EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
  EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// Starts the next update frame.
inline void NextFrame() {
  // A static in an inline function is one object for the whole executable, so the frames run on
  // from test to test instead of starting again in each.
  static TFramesPerSecond Fps;
  Fps.UpdateBegin();
}

class TTestRoot : public TTavrelAbstractRootTransform {
  TAVREL_COMPONENT(TTestRoot, TTavrelAbstractRootTransform)

 public:
  using TTavrelAbstractRootTransform::TTavrelAbstractRootTransform;
  // Answering false keeps every triangle in the collision queries as far as the root is concerned.
  bool IgnoreTriangleForCollision(TTavrelTransform*, const TTriangle*) override { return false; }
};

// A transform with a box of its own (in local coordinates) that it answers the queries with,
// besides its children.
class TTestBox : public TTavrelTransform {
  TAVREL_COMPONENT(TTestBox, TTavrelTransform)

 public:
  // The default box is a cube of side 2 around the local origin, so by default a point at distance
  // 1 along an axis lies on its surface.
  explicit TTestBox(TComponent* Owner, const TBox3D& ABox = Box3D({-1, -1, -1}, {1, 1, 1}))
      : TTavrelTransform(Owner), Box(ABox) {}
  TBox3D Box;
  // Stands for the box wherever a query has to name the triangle it hit. Its corners are not
  // filled in here; tests can compare its address, which is valid only while the box lives.
  TTriangle Triangle{};

  // The Exists check has to come first: without it Box would be added even for a transform that
  // does not exist, and the result would not be empty.
  TBox3D LocalBoundingBox() const override {
    if (!Exists()) return TBox3D::Empty();
    TBox3D Result = TTavrelTransform::LocalBoundingBox();
    Result.Add(Box);
    return Result;
  }
  // The box is tried first, and a hit ends the query without visiting the children. F is passed on
  // to the base but not asked about the box, so an ignore function cannot hide the box. The
  // sphere, point and box queries below work in the same way.
  bool SegmentCollisionLocal(const TVector3& P1, const TVector3& P2, const TTriangleIgnoreFunc& F,
                             bool LineOfSight) override {
    return Box.SegmentCollision(P1, P2) || TTavrelTransform::SegmentCollisionLocal(P1, P2, F, LineOfSight);
  }
  bool SphereCollisionLocal(const TVector3& Pos, float Radius, const TTriangleIgnoreFunc& F) override {
    return Box.SphereCollision(Pos, Radius) || TTavrelTransform::SphereCollisionLocal(Pos, Radius, F);
  }
  bool SphereCollision2DLocal(const TVector2& Pos, float Radius, const TTriangleIgnoreFunc& F,
                              TCollisionDetails* Details) override {
    if (Box.Sphere2DCollision(Pos, Radius)) {
      // On a hit of the box the children are not asked, so this call adds just this transform to
      // Details. Callers that need no details pass null.
      if (Details) Details->Add(this);
      return true;
    }
    return TTavrelTransform::SphereCollision2DLocal(Pos, Radius, F, Details);
  }
  bool PointCollision2DLocal(const TVector2& Point, const TTriangleIgnoreFunc& F) override {
    return Box.Contains2D(Point) || TTavrelTransform::PointCollision2DLocal(Point, F);
  }
  bool BoxCollisionLocal(const TBox3D& B, const TTriangleIgnoreFunc& F) override {
    return Box.Collision(B) || TTavrelTransform::BoxCollisionLocal(B, F);
  }
  // The box and the base must both agree. The box looks at the end point alone, not at the path,
  // radius or boxes: with the default box, a move from (-3, 0, 0) to (3, 0, 0) passes its check,
  // while one ending at (0, 0, 0) is refused.
  bool MoveAllowedLocal(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                        const TBox3D& OldBox, const TBox3D& NewBox, const TTriangleIgnoreFunc& F) override {
    return !Box.Contains(NewPos) &&
           TTavrelTransform::MoveAllowedLocal(OldPos, NewPos, IsRadius, Radius, OldBox, NewBox, F);
  }
  bool MoveCollisionLocal(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos, bool IsRadius,
                          float Radius, const TBox3D& OldBox, const TBox3D& NewBox, const TTriangleIgnoreFunc& F) override {
    // There is no sliding along the box: NewPos is the proposed position even when the move is
    // refused, so the return value decides whether it may be used.
    NewPos = ProposedNewPos;
    return MoveAllowedLocal(OldPos, ProposedNewPos, IsRadius, Radius, OldBox, NewBox, F);
  }
  bool HeightCollisionLocal(const TVector3& Position, const TVector3& GravityUp, const TTriangleIgnoreFunc& F,
                            float& AboveHeight, const TTriangle*& AboveGround) override {
    // Runs first because it leaves the children's answer in AboveHeight and AboveGround, with
    // which the box is then compared. Its return value is dropped; the final result follows from
    // AboveGround.
    TTavrelTransform::HeightCollisionLocal(Position, GravityUp, F, AboveHeight, AboveGround);
    TVector3 Entrance;
    float Distance;
    // The ray goes down, against GravityUp, and is normalized so that the length of GravityUp does
    // not affect Distance. From (0, 5, 0) with up (0, 1, 0) the default box is entered at Y = 1,
    // giving a distance of 4.
    if (Box.TryRayEntranceDistance(Entrance, Distance, Position, (-GravityUp).Normalize()) && Distance < AboveHeight) {
      AboveHeight = Distance;
      AboveGround = &Triangle;
      return true;
    }
    return AboveGround != nullptr;
  }
  std::unique_ptr<TRayCollision> RayCollisionLocal(const TVector3& RayOrigin, const TVector3& RayDirection,
                                                   const TTriangleIgnoreFunc& F) override {
    TVector3 Entrance;
    float Distance;
    if (Box.TryRayEntranceDistance(Entrance, Distance, RayOrigin, RayDirection)) {
      // A hit on the box gives a result with a single node, and the children are asked only when
      // the ray misses. The node points to this transform and its Triangle, so those pointers must
      // not be used after the box is gone.
      auto Result = std::make_unique<TRayCollision>();
      Result->Distance = Distance;
      TRayCollisionNode* Node = Result->AddNode();
      Node->Item = this;
      Node->Point = Entrance;
      Node->Triangle = &Triangle;
      Node->RayOrigin = RayOrigin;
      Node->RayDirection = RayDirection;
      return Result;
    }
    return TTavrelTransform::RayCollisionLocal(RayOrigin, RayDirection, F);
  }
};

// Listens to the presses and releases of its world from construction on.
class TListeningTransform : public TTavrelTransform {
 public:
  explicit TListeningTransform(TComponent* Owner) : TTavrelTransform(Owner) { SetListenPressRelease(true); }
};

// Records its notifications (and those of every instance) in one shared list.
class TRecordingBehavior : public TTavrelBehavior {
  TAVREL_COMPONENT(TRecordingBehavior, TTavrelBehavior)

 public:
  explicit TRecordingBehavior(TComponent* Owner) : TTavrelBehavior(Owner) {}
  // Nothing here empties the list, so entries of an earlier test remain until a test clears it.
  // Being static, it can also be written from the const CanAttachToParent.
  static inline std::vector<std::string> Log;
  // Read at the moment of logging. Giving instances different tags shows the order of calls
  // between them, as in "B.Update".
  std::string Tag = "B";
  // Handed back by each Update, so a test can change it between frames to have the behaviour ask
  // for its removal.
  TRemoveRequest Answer = rtNone;
  int Updates = 0;
  // An empty text lets the behaviour attach; any other text refuses the parent and is given as the
  // reason.
  std::string Refusal;

  void Update(float, TRemoveRequest& RemoveMe) override {
    ++Updates;
    Log.push_back(Tag + ".Update");
    RemoveMe = Answer;
  }
  void ParentChanged() override { Log.push_back(Tag + ".ParentChanged"); }
  void AttachedToParent() override { Log.push_back(Tag + ".AttachedToParent"); }
  void DetachingFromParent() override { Log.push_back(Tag + ".DetachingFromParent"); }
  void AttachedToWorld() override { Log.push_back(Tag + ".AttachedToWorld"); }
  void DetachingFromWorld() override { Log.push_back(Tag + ".DetachingFromWorld"); }
  bool CanAttachToParent(TTavrelTransform* NewParent, std::string& Reason) const override {
    Log.push_back(Tag + ".CanAttachToParent");
    Reason = Refusal;
    return Refusal.empty();
  }
};

// Turns its parent toward nothing, but counts the BeforeRender calls.
class TBeforeRenderBehavior : public TTavrelBehavior {
  TAVREL_COMPONENT(TBeforeRenderBehavior, TTavrelBehavior)

 public:
  explicit TBeforeRenderBehavior(TComponent* Owner) : TTavrelBehavior(Owner) {}
  int Calls = 0;
  // Holds the matrix of the latest call alone, so it means something only once Calls is above 0.
  TMatrix4 LastParentTransform;
  void BeforeRender(const TViewVectors&, const TTransformation& ParentTransformation) override {
    ++Calls;
    LastParentTransform = ParentTransformation.Transform;
  }
};

class TTestRigidBody : public TTavrelRigidBody {
  TAVREL_COMPONENT(TTestRigidBody, TTavrelRigidBody)

 public:
  explicit TTestRigidBody(TComponent* Owner) : TTavrelRigidBody(Owner) {}
  int TransformChanges = 0;
  TMatrix4 LastTransform;
  // Counts and stores without calling the base method, so a test sees how often a change was
  // reported and with which world matrix.
  void InternalTransformChanged(const TMatrix4& WorldTransform) override {
    ++TransformChanges;
    LastTransform = WorldTransform;
  }
};

class TTestCollider : public TTavrelCollider {
  TAVREL_COMPONENT(TTestCollider, TTavrelCollider)

 public:
  explicit TTestCollider(TComponent* Owner) : TTavrelCollider(Owner) {}
  int ScaleRefreshes = 0;
  void InternalRefreshScale() override { ++ScaleRefreshes; }

 protected:
  // Leaves Shape and Static as the caller set them: the collider describes no geometry of its own.
  void CreatePhysicsShape(TPhysicsShapeDesc& Shape, bool& Static) override {}
};

}  // namespace tavrel::testing
