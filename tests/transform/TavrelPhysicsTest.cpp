// Rigid bodies, colliders and the fixed step: the step arithmetic and sizes on a recording
// engine, the simulation itself on Bullet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "transform/TavrelPhysics.h"
#include "transform/TavrelPhysicsEngine.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Records steps and shapes; bodies stay where they are put.
class TRecordingEngine : public TPhysicsEngine {
 public:
  struct TBody : TPhysicsEngineBody {
    TPhysicsBodyType Type;
    bool HasShape = false, Active = true, Collides = true;
    TPhysicsShapeDesc Shape;
    TVector3 T{}, Linear{}, Angular{};
    TQuaternion R{};
  };
  static inline std::vector<float> Steps;
  static inline std::vector<TPhysicsShapeDesc> Shapes;

  ~TRecordingEngine() override {
    for (TPhysicsEngineBody* B : FBodies) delete static_cast<TBody*>(B);
  }
  void SetGravity(const TVector3&) override {}
  void SetFrequency(float) override {}
  void SetContinuous(bool) override {}
  void Step(float TimeStep) override { Steps.push_back(TimeStep); }
  TPhysicsEngineBody* CreateBody(TPhysicsBodyType Type) override {
    auto* B = new TBody;
    B->Type = Type;
    FBodies.push_back(B);
    return B;
  }
  void FreeBody(TPhysicsEngineBody* Body) override {
    std::erase(FBodies, Body);
    delete static_cast<TBody*>(Body);
  }
  void SetShape(TPhysicsEngineBody* Body, const TPhysicsShapeDesc& Shape) override {
    B(Body)->HasShape = true;
    B(Body)->Shape = Shape;
    Shapes.push_back(Shape);
  }
  void FreeShape(TPhysicsEngineBody* Body) override { B(Body)->HasShape = false; }
  bool HasShape(const TPhysicsEngineBody* Body) const override { return static_cast<const TBody*>(Body)->HasShape; }
  void SetShapeLocal(TPhysicsEngineBody*, const TVector3&, const TQuaternion&) override {}
  void SetMaterial(TPhysicsEngineBody*, float, float, float) override {}
  void SetShapeCollides(TPhysicsEngineBody* Body, bool Value) override { B(Body)->Collides = Value; }
  void SetActive(TPhysicsEngineBody* Body, bool Value) override { B(Body)->Active = Value; }
  void SetSensor(TPhysicsEngineBody*, bool) override {}
  void SetGravityScale(TPhysicsEngineBody*, float) override {}
  void SetLocks(TPhysicsEngineBody*, uint8_t, uint8_t) override {}
  void SetFilter(TPhysicsEngineBody*, uint32_t, uint32_t) override {}
  void SetContinuousBody(TPhysicsEngineBody*, bool) override {}
  void SetForcedMass(TPhysicsEngineBody*, float) override {}
  void FinishMass(TPhysicsEngineBody*) override {}
  void SetVelocities(TPhysicsEngineBody* Body, const TVector3& L, const TVector3& A) override {
    B(Body)->Linear = L;
    B(Body)->Angular = A;
  }
  void GetVelocities(const TPhysicsEngineBody* Body, TVector3& L, TVector3& A) const override {
    L = static_cast<const TBody*>(Body)->Linear;
    A = static_cast<const TBody*>(Body)->Angular;
  }
  void SetDamping(TPhysicsEngineBody*, float, float) override {}
  void SetMaxVelocities(TPhysicsEngineBody*, float, float) override {}
  void WakeUp(TPhysicsEngineBody*) override {}
  void SetTransform(TPhysicsEngineBody* Body, const TVector3& T, const TQuaternion& R) override {
    B(Body)->T = T;
    B(Body)->R = R;
  }
  void GetTransform(const TPhysicsEngineBody* Body, TVector3& T, TQuaternion& R) const override {
    T = static_cast<const TBody*>(Body)->T;
    R = static_cast<const TBody*>(Body)->R;
  }

 private:
  static TBody* B(TPhysicsEngineBody* Body) { return static_cast<TBody*>(Body); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTransform();
    TRecordingEngine::Steps.clear();
    TRecordingEngine::Shapes.clear();
  }
  void TearDown() override {
    delete Root;
    SetPhysicsEngineFactory(nullptr);
  }
  void UseRecordingEngine() {
    SetPhysicsEngineFactory([] { return std::unique_ptr<TPhysicsEngine>(new TRecordingEngine); });
  }
  void Frame(double Seconds) {
    NextFrame();
    TRemoveRequest R = rtNone;
    Root->Update(static_cast<float>(Seconds), R);
  }
  TTavrelTransform* Body(const TBox3D& Box, TTavrelCollider* Collider, const TVector3& At, bool Dynamic = true) {
    auto* T = new TTestBox(&Owner, Box);
    T->SetTranslation(At);
    auto* B = new TTavrelRigidBody(&Owner);
    B->SetDynamic(Dynamic);
    T->AddBehavior(Collider);
    T->AddBehavior(B);
    Root->Add(T);
    return T;
  }
  static TBox3D Cube() { return Box3D({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}); }
  TTavrelTransform* Ground() {
    auto* T = new TTavrelTransform(&Owner);
    T->AddBehavior(new TTavrelPlaneCollider(&Owner));
    auto* B = new TTavrelRigidBody(&Owner);
    B->SetDynamic(false);
    T->AddBehavior(B);
    Root->Add(T);
    return T;
  }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(nullptr);
};

TEST_F(PhysicsTest, FixedStepCounts) {
  UseRecordingEngine();
  const double Step = Root->PhysicsProperties()->PhysicsTimeStep();
  EXPECT_EQ(Step, 0.01666666753590107);
  Root->CreatePhysicsWorld();
  Frame(0.5);
  EXPECT_EQ(Root->InternalPhysicsTicks(), 0) << "the first frame only starts";
  EXPECT_EQ(Root->InternalPhysicsAccumulator(), 0);
  Frame(Step);
  EXPECT_EQ(Root->InternalPhysicsTicks(), 1);
  EXPECT_EQ(Root->InternalPhysicsAccumulator(), 0);
  Frame(0.5);
  EXPECT_EQ(Root->InternalPhysicsTicks(), 5);
  EXPECT_NEAR(Root->InternalPhysicsAccumulator(), 0.0166666, 1e-6);
  EXPECT_LT(Root->InternalPhysicsAccumulator(), Step);
  Frame(0.05 - Root->InternalPhysicsAccumulator());
  EXPECT_EQ(Root->InternalPhysicsTicks(), 2);
  for (float S : TRecordingEngine::Steps) EXPECT_EQ(S, static_cast<float>(Step));

  Root->PhysicsProperties()->SetMaxPhysicsTicksPerUpdate(0);
  Frame(Step - Root->InternalPhysicsAccumulator());
  ASSERT_NEAR(Root->InternalPhysicsAccumulator(), 0, 1e-9);
  Frame(0.5);
  EXPECT_EQ(Root->InternalPhysicsTicks(), 29);
}

TEST_F(PhysicsTest, AutoSizes) {
  struct TCase {
    TBox3D Box;
    float Radius, Height;
  } Cases[] = {
      {Box3D({0, 0, 0}, {1, 3, 1}), 0.5f, 2},
      {Box3D({0, 0, 0}, {1, 1, 1}), 0.5f, 0.001f},
      {Box3D({0, 0, 0}, {1, 0.8f, 1}), 0.399f, 0.002f},
  };
  for (const TCase& C : Cases) {
    auto* T = new TTestBox(&Owner, C.Box);
    auto* Capsule = new TTavrelCapsuleCollider(&Owner);
    T->AddBehavior(Capsule);
    Root->Add(T);
    EXPECT_NEAR(Capsule->Radius(), C.Radius, 1e-5f);
    EXPECT_NEAR(Capsule->Height(), C.Height, 1e-5f);
    EXPECT_TRUE(Capsule->AutoSize());
  }
  for (bool Mode2D : {false, true}) {
    auto* T = new TTestBox(&Owner, Box3D({0, 0, 0}, {4, 2, 0}));
    auto* Box = new TTavrelBoxCollider(&Owner);
    Box->SetMode2D(Mode2D);
    T->AddBehavior(Box);
    Root->Add(T);
    ExpectVector(Box->Size(), {4, 2, Mode2D ? 100.0f : 0.01f});
    ExpectVector(Box->Translation(), {2, 1, 0});
    EXPECT_TRUE(Box->AutoSize());
    auto* Empty = new TTavrelTransform(&Owner);
    auto* Sphere = new TTavrelSphereCollider(&Owner);
    Sphere->SetMode2D(Mode2D);
    Empty->AddBehavior(Sphere);
    Root->Add(Empty);
    EXPECT_FLOAT_EQ(Sphere->Radius(), Mode2D ? 1.0f : 0.01f);
    ExpectVector(Sphere->Translation(), {0, 0, 0});
  }
  auto* T = new TTestBox(&Owner, Cube());
  auto* Box = new TTavrelBoxCollider(&Owner);
  T->AddBehavior(Box);
  Box->SetTranslation({1, 0, 0});
  EXPECT_FALSE(Box->AutoSize());
}

TEST_F(PhysicsTest, ScaledParentAndWarnings) {
  UseRecordingEngine();
  auto* Sphere = new TTavrelSphereCollider(&Owner);
  Sphere->SetAutoSize(false);
  Sphere->SetRadius(1);
  Sphere->SetSizeScale(1.5f);
  TTavrelTransform* T = Body(Cube(), Sphere, {0, 0, 0});
  T->SetScale({2, 2, 2});
  ASSERT_FALSE(TRecordingEngine::Shapes.empty());
  EXPECT_FLOAT_EQ(TRecordingEngine::Shapes.back().Radius, 3);

  TLogCapture Log;
  T->SetScale({1, 2, 1});
  T->SetScale({1, 3, 1});
  EXPECT_EQ(Log.CountContaining("Using non-uniform scale"), 1);
}

TEST_F(PhysicsTest, BadInput) {
  UseRecordingEngine();
  auto* B = new TTavrelRigidBody(&Owner);
  EXPECT_THROW(Root->AddBehavior(B), EMultipleReferencesInWorld);
  Root->RemoveBehavior(B);

  auto* Box = new TTavrelBoxCollider(&Owner);
  Box->SetAutoSize(false);
  Box->SetSize({0, 1, 1});
  auto* T = new TTestBox(&Owner, Cube());
  T->AddBehavior(Box);
  Root->Add(T);
  EXPECT_THROW(T->AddBehavior(new TTavrelRigidBody(&Owner)), EPhysicsError);
  EXPECT_TRUE(Root->PhysicsEngine()->Bodies().empty());

  auto* Nan = new TTavrelBoxCollider(&Owner);
  Nan->SetAutoSize(false);
  Nan->SetSize({NAN, 1, 1});
  auto* U = new TTestBox(&Owner, Cube());
  U->AddBehavior(Nan);
  Root->Add(U);
  EXPECT_THROW(U->AddBehavior(new TTavrelRigidBody(&Owner)), EPhysicsError);

  TLogCapture Log;
  auto* Layered = new TTavrelRigidBody(&Owner);
  Layered->SetLayer(25);
  EXPECT_EQ(Layered->Layer(), 19);
  EXPECT_EQ(Log.CountContaining("clamping 25 to 19"), 1);
}

// --- Bullet

TEST_F(PhysicsTest, BoxDropsOnPlaneAndRests) {
  Ground();
  TTavrelTransform* Box = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 5, 0});
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  EXPECT_NEAR(Box->Translation().Y, 0.5f, 0.05f);
  EXPECT_LT(Box->FindBehavior<TTavrelRigidBody>()->LinearVelocity().Length(), 0.05f);
}

TEST_F(PhysicsTest, KinematicFollowsAndLocks) {
  TTavrelTransform* K = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 0, 0}, false);
  K->FindBehavior<TTavrelRigidBody>()->SetAnimated(true);
  Frame(1.0 / 60);
  K->SetTranslation({3, 4, 5});
  TVector3 T;
  TQuaternion R;
  TTavrelRigidBody* KB = K->FindBehavior<TTavrelRigidBody>();
  Root->PhysicsEngine()->GetTransform(KB->InternalEngineBody(), T, R);
  ExpectVector(T, {3, 4, 5});
  for (int I = 0; I < 10; ++I) Frame(1.0 / 60);
  ExpectVector(K->Translation(), {3, 4, 5});

  TTavrelTransform* D = Body(Cube(), new TTavrelBoxCollider(&Owner), {10, 0, 0});
  TTavrelRigidBody* DB = D->FindBehavior<TTavrelRigidBody>();
  DB->SetLockTranslation(1 << 2);
  DB->SetLinearVelocity({1, 2, 3});
  TVector3 L, A;
  Root->PhysicsEngine()->GetVelocities(DB->InternalEngineBody(), L, A);
  ExpectVector(L, {1, 2, 0});
}

TEST_F(PhysicsTest, LayersTriggersAndGravity) {
  TTavrelTransform* G = Ground();
  G->FindBehavior<TTavrelRigidBody>()->SetLayer(1);
  TTavrelTransform* Box = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 2, 0});
  Box->FindBehavior<TTavrelRigidBody>()->SetLayer(2);
  TTavrelTransform* Floating = Body(Cube(), new TTavrelBoxCollider(&Owner), {5, 5, 0});
  Floating->FindBehavior<TTavrelRigidBody>()->SetGravity(false);
  TTavrelTransform* Ghost = Body(Cube(), new TTavrelBoxCollider(&Owner), {-5, 2, 0});
  TTavrelRigidBody* GhostBody = Ghost->FindBehavior<TTavrelRigidBody>();
  GhostBody->SetTrigger(true);
  GhostBody->SetLayer(1);
  int GhostContacts = 0;
  GhostBody->OnCollisionEnter = TCollisionEvent::FromCallable(
      this, [&GhostContacts](const TPhysicsCollisionDetails&) { ++GhostContacts; });
  // Events take effect from the next initialization.
  GhostBody->SetDynamic(false);
  GhostBody->SetDynamic(true);
  for (int I = 0; I <= 60; ++I) Frame(1.0 / 60);
  EXPECT_LT(Box->Translation().Y, -1) << "layers 1 and 2 do not collide";
  EXPECT_LT(Ghost->Translation().Y, -1) << "a trigger has no response";
  EXPECT_GE(GhostContacts, 1) << "but reports contacts";
  ExpectVector(Floating->Translation(), {5, 5, 0});

  Root->PhysicsProperties()->LayerCollisions()->SetCollides(1, (1 << 1) | (1 << 2));
  Box->SetTranslation({0, 2, 0});
  Box->FindBehavior<TTavrelRigidBody>()->SetLinearVelocity({0, 0, 0});
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  EXPECT_NEAR(Box->Translation().Y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ContactEventsInStepOrder) {
  TTavrelTransform* G = Ground();
  auto* Box = new TTestBox(&Owner, Cube());
  Box->SetTranslation({0, 0.6f, 0});
  auto* B = new TTavrelRigidBody(&Owner);
  std::vector<std::string> Events;
  B->OnCollisionEnter = TCollisionEvent::FromCallable(this, [&](const TPhysicsCollisionDetails& D) {
    EXPECT_EQ(D.Transform, Box);
    EXPECT_EQ(D.OtherTransform, G);
    Events.push_back("Enter");
  });
  B->OnCollisionStay =
      TCollisionEvent::FromCallable(this, [&](const TPhysicsCollisionDetails&) { Events.push_back("Stay"); });
  B->OnCollisionExit =
      TCollisionEvent::FromCallable(this, [&](const TPhysicsCollisionDetails&) { Events.push_back("Exit"); });
  Box->AddBehavior(new TTavrelBoxCollider(&Owner));
  Box->AddBehavior(B);
  Root->Add(Box);
  for (int I = 0; I <= 30; ++I) Frame(1.0 / 60);
  ASSERT_GE(Events.size(), 2u);
  EXPECT_EQ(Events[0], "Enter");
  EXPECT_EQ(Events[1], "Stay");
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "Enter"), 1);
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "Exit"), 0);

  Events.clear();
  B->SetGravity(false);
  Box->SetTranslation({0, 10, 0});
  B->SetLinearVelocity({0, 0, 0});
  Frame(1.0 / 60);
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0], "Exit");

  Events.clear();
  Box->SetTranslation({0, 0.45f, 0});
  Frame(1.0 / 60);
  EXPECT_EQ(Events, std::vector<std::string>{"Enter"});
  Events.clear();
  delete G->FindBehavior<TTavrelCollider>();
  EXPECT_EQ(Events, std::vector<std::string>{"Exit"});
  Frame(1.0 / 60);
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "Enter"), 0);
}

// Two triangles making the square (-5, 0, -5) .. (5, 0, 5), facing up.
class TFloor : public TTavrelTransform {
  TAVREL_COMPONENT(TFloor, TTavrelTransform)

 public:
  using TTavrelTransform::TTavrelTransform;
  bool HasColliderMesh() const override { return true; }
  void EnumerateColliderMesh(const TEnumerateTriangleFunc& E) override {
    E(this, TTriangle3{{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}}});
    E(this, TTriangle3{{{-5, 0, -5}, {5, 0, 5}, {5, 0, -5}}});
  }
};

TEST_F(PhysicsTest, MeshColliderHoldsABoxAndSurvivesItsMeshFreed) {
  auto* Floor = new TFloor(&Owner);
  Root->Add(Floor);
  auto* Mesh = new TTavrelMeshCollider(&Owner);
  Mesh->SetMesh(Floor);
  Mesh->SetDoubleSided(true);
  TTavrelTransform* Holder = Body(Cube(), Mesh, {0, 0, 0}, false);
  TTavrelTransform* Box = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 2, 0});
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  EXPECT_NEAR(Box->Translation().Y, 0.5f, 0.05f);
  {
    TLogCapture Log;
    delete Floor;
    EXPECT_EQ(Mesh->Mesh(), nullptr);
    EXPECT_EQ(Log.CountContaining("does not define any collidable triangles"), 0);
  }
  for (int I = 0; I <= 60; ++I) Frame(1.0 / 60);
  EXPECT_LT(Box->Translation().Y, 0) << "the emptied mesh holds nothing";
  TLogCapture Log;
  Mesh->SetMesh(Holder);
  EXPECT_EQ(Log.CountContaining("does not define any collidable triangles"), 1);
}

TEST_F(PhysicsTest, HingeFollowsBodies) {
  TTavrelTransform* A = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 5, 0}, false);
  auto* Hinge = new TTavrelHingeJoint(&Owner);
  A->AddBehavior(Hinge);
  EXPECT_THROW(Hinge->SetConnected(A), EConnectedSameAsParent);
  EXPECT_EQ(Hinge->Connected(), nullptr);
  // The connected transform's body comes later: the constraint waits for it.
  auto* B = new TTestBox(&Owner, Cube());
  B->SetTranslation({1, 5, 0});
  Root->Add(B);
  Hinge->SetConnected(B);
  EXPECT_EQ(Hinge->PhysicsJoint(), nullptr);
  B->AddBehavior(new TTavrelBoxCollider(&Owner));
  B->AddBehavior(new TTavrelRigidBody(&Owner));
  TPhysicsEngineConstraint* First = Hinge->PhysicsJoint();
  ASSERT_NE(First, nullptr);
  Hinge->SetAngleLimits(true);
  Hinge->SetMinAngle(-0.5f);
  EXPECT_EQ(Hinge->PhysicsJoint(), First) << "limits change in place";
  Hinge->SetAnchor({0.5f, 0, 0});
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  for (int I = 0; I <= 60; ++I) Frame(1.0 / 60);
  EXPECT_NEAR(B->Translation().Y, 5, 0.6f) << "held by the hinge, not falling";
  // De-initializing the connected body frees the constraint; a new one comes with it again.
  B->FindBehavior<TTavrelRigidBody>()->SetDynamic(false);
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  delete B->FindBehavior<TTavrelRigidBody>();
  EXPECT_EQ(Hinge->PhysicsJoint(), nullptr);
  B->AddBehavior(new TTavrelRigidBody(&Owner));
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  delete B;
  EXPECT_EQ(Hinge->Connected(), nullptr);
  EXPECT_EQ(Hinge->PhysicsJoint(), nullptr);
}

TEST_F(PhysicsTest, RopeAndGrab) {
  TTavrelTransform* Anchor = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 10, 0}, false);
  TTavrelTransform* Hanging = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 9, 0});
  auto* Rope = new TTavrelRopeJoint(&Owner);
  Rope->SetDistance(2);
  Rope->SetConnected(Hanging);
  Anchor->AddBehavior(Rope);
  ASSERT_NE(Rope->PhysicsJoint(), nullptr);
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  const float Length = (Hanging->Translation() - Anchor->Translation()).Length();
  EXPECT_LE(Length, 2.05f);
  EXPECT_GT(Length, 1.5f);

  TTavrelTransform* Grabbed = Body(Cube(), new TTavrelBoxCollider(&Owner), {20, 0, 0});
  Grabbed->FindBehavior<TTavrelRigidBody>()->SetGravity(false);
  auto* Grab = new TTavrelGrabJoint(&Owner);
  EXPECT_EQ(Grab->EffectiveMaxForce(), 3.4028235e38f);
  Grab->SetTargetWorld({20, 0, 0});
  Grabbed->AddBehavior(Grab);
  ASSERT_NE(Grab->PhysicsJoint(), nullptr);
  TPhysicsEngineConstraint* Made = Grab->PhysicsJoint();
  Grab->SetTargetWorld({22, 1, 0});
  EXPECT_EQ(Grab->PhysicsJoint(), Made);
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  ExpectVector(Grabbed->Translation(), {22, 1, 0}, 0.1f);
}

TEST_F(PhysicsTest, BallJointHoldsTheAnchorPoint) {
  TTavrelTransform* Fixed = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 10, 0}, false);
  TTavrelTransform* Hanging = Body(Cube(), new TTavrelBoxCollider(&Owner), {2, 10, 0});
  auto* Ball = new TTavrelBallJoint(&Owner);
  Ball->SetAnchor({1, 0, 0});  // the fixed box's local coordinates: between the boxes
  Ball->SetConnected(Hanging);
  Fixed->AddBehavior(Ball);
  ASSERT_NE(Ball->PhysicsJoint(), nullptr);
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  // The hanging box swings down around (1, 10, 0), keeping its centre 1 away from it.
  EXPECT_NEAR((Hanging->Translation() - TVector3{1, 10, 0}).Length(), 1.0f, 0.05f);
  EXPECT_LT(Hanging->Translation().Y, 9.8f);
  TPhysicsEngineConstraint* Made = Ball->PhysicsJoint();
  Ball->SetAnchor({1, 0, 0});
  EXPECT_EQ(Ball->PhysicsJoint(), Made);
  Ball->SetConnected(nullptr);
  EXPECT_EQ(Ball->PhysicsJoint(), nullptr);
}

TEST_F(PhysicsTest, DistanceJointKeepsTheLength) {
  TTavrelTransform* Fixed = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 10, 0}, false);
  TTavrelTransform* Moving = Body(Cube(), new TTavrelBoxCollider(&Owner), {3, 10, 0});
  Moving->FindBehavior<TTavrelRigidBody>()->SetLinearVelocity({-5, 0, 0});
  auto* Distance = new TTavrelDistanceJoint(&Owner);
  Distance->SetConnected(Moving);
  Fixed->AddBehavior(Distance);
  ASSERT_NE(Distance->PhysicsJoint(), nullptr);
  // Neither pushed closer nor pulled away by gravity: the length stays 3, unlike a rope.
  for (int I = 0; I <= 120; ++I) {
    Frame(1.0 / 60);
    EXPECT_NEAR((Moving->Translation() - Fixed->Translation()).Length(), 3.0f, 0.05f) << I;
  }
  EXPECT_LT(Moving->Translation().Y, 9.9f);  // it swings down on the joint
  Distance->SetFrequencyHz(2);
  EXPECT_NE(Distance->PhysicsJoint(), nullptr);
  EXPECT_EQ(Distance->FrequencyHz(), 2);
}

TEST_F(PhysicsTest, FreeingRootWithBodiesAndJoints) {
  TTavrelTransform* A = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 10, 0}, false);
  TTavrelTransform* B = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 9, 0});
  auto* Hinge = new TTavrelHingeJoint(&Owner);
  Hinge->SetConnected(B);
  A->AddBehavior(Hinge);
  auto* Grab = new TTavrelGrabJoint(&Owner);
  B->AddBehavior(Grab);
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  Ground();
  Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 1, 0});
  Body(Cube(), new TTavrelSphereCollider(&Owner), {0, 3, 0});
  Body(Cube(), new TTavrelCapsuleCollider(&Owner), {0, 5, 0});
  for (int I = 0; I < 10; ++I) Frame(1.0 / 60);
  delete Root;
  Root = nullptr;
}

}  // namespace
}  // namespace tavrel::testing
