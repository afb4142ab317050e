// Rigid bodies, colliders and the fixed step: the step arithmetic and sizes on a recording
// engine, the simulation itself on Bullet.
#include <gtest/gtest.h>

#include <algorithm>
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
  // State that the setters write and a test or the matching getter reads back. Type has no
  // default, so CreateBody must fill it in right after construction.
  struct TBody : TPhysicsEngineBody {
    TPhysicsBodyType Type;
    bool HasShape = false, Active = true, Collides = true;
    TPhysicsShapeDesc Shape;
    TVector3 T{}, Linear{}, Angular{};
    TQuaternion R{};
  };
  // Static because the factory hands the engine over to the world and keeps no pointer to it:
  // tests reach the records through the class. They outlive an engine, so SetUp has to clear them.
  static inline std::vector<float> Steps;
  static inline std::vector<TPhysicsShapeDesc> Shapes;
  // Distance and grab constraints as the joints make them.
  struct TConstraint : TPhysicsEngineConstraint {
    // Set by the Create call that made the constraint. Fields that call has no argument for keep
    // their zeros, so a grab has no ConnectedAnchor and a distance has no MaxForce.
    std::string Kind;
    TVector3 Anchor{}, ConnectedAnchor{}, Target{};
    float FrequencyHz = 0, DampingRatio = 0, MaxForce = 0;
    bool CollideConnected = false;
  };
  // Holds live constraints: the Create methods append and FreeConstraint erases. So size() tells
  // how many exist now and back() is the newest, which is how the tests notice a constraint being
  // replaced.
  static inline std::vector<TConstraint*> Constraints;

  // Deletes the bodies still in FBodies. The cast goes back to the type CreateBody allocated.
  ~TRecordingEngine() override {
    for (TPhysicsEngineBody* B : FBodies) delete static_cast<TBody*>(B);
  }
  void SetGravity(const TVector3&) override {}
  void SetFrequency(float) override {}
  void SetContinuous(bool) override {}
  // Nothing is integrated here. Step only notes the size it was given, so the list shows the
  // arithmetic of the world's update without any simulation.
  void Step(float TimeStep) override { Steps.push_back(TimeStep); }
  TPhysicsEngineBody* CreateBody(TPhysicsBodyType Type) override {
    auto* B = new TBody;
    B->Type = Type;
    FBodies.push_back(B);
    return B;
  }
  void FreeBody(TPhysicsEngineBody* Body) override {
    // Leaves the list before the deletion, otherwise the destructor would delete the same body a
    // second time.
    std::erase(FBodies, Body);
    delete static_cast<TBody*>(Body);
  }
  void SetShape(TPhysicsEngineBody* Body, const TPhysicsShapeDesc& Shape) override {
    B(Body)->HasShape = true;
    B(Body)->Shape = Shape;
    // Each call appends, even for a body that already had a shape, so back() is the shape most
    // recently built and earlier ones stay as history.
    Shapes.push_back(Shape);
  }
  // Only the flag drops; the last description stays readable in Shape.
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
  // The two bodies are not kept, only the numbers. Both anchors are stored as they arrive, each in
  // the local coordinates of its own body.
  TPhysicsEngineConstraint* CreateDistance(TPhysicsEngineBody*, TPhysicsEngineBody*, const TVector3& LocalAnchor,
                                           const TVector3& ConnectedLocalAnchor, float FrequencyHz,
                                           float DampingRatio, bool CollideConnected) override {
    auto* J = new TConstraint;
    J->Kind = "distance";
    J->Anchor = LocalAnchor;
    J->ConnectedAnchor = ConnectedLocalAnchor;
    J->FrequencyHz = FrequencyHz;
    J->DampingRatio = DampingRatio;
    J->CollideConnected = CollideConnected;
    Constraints.push_back(J);
    return J;
  }
  // Unlike the distance anchors, this one arrives in world coordinates. There is no target
  // argument: Target stays zero until SetGrabTarget is called, so whoever makes a grab must send
  // the target afterwards.
  TPhysicsEngineConstraint* CreateGrab(TPhysicsEngineBody*, const TVector3& Anchor, float FrequencyHz,
                                       float DampingRatio, float MaxForce) override {
    auto* J = new TConstraint;
    J->Kind = "grab";
    J->Anchor = Anchor;
    J->FrequencyHz = FrequencyHz;
    J->DampingRatio = DampingRatio;
    J->MaxForce = MaxForce;
    Constraints.push_back(J);
    return J;
  }
  void SetGrabTarget(TPhysicsEngineConstraint* J, const TVector3& Target) override {
    static_cast<TConstraint*>(J)->Target = Target;
  }
  // Changes the existing constraint, so a new force limit needs no new constraint, while frequency
  // and damping can only be given on creation.
  void SetGrabMaxForce(TPhysicsEngineConstraint* J, float MaxForce) override {
    static_cast<TConstraint*>(J)->MaxForce = MaxForce;
  }
  void FreeConstraint(TPhysicsEngineConstraint* J) override {
    // Erased first so that Constraints never holds a freed pointer. A pointer a test took earlier
    // does dangle after this.
    std::erase(Constraints, J);
    delete static_cast<TConstraint*>(J);
  }

 private:
  // The cast holds because CreateBody makes nothing but TBody. The const getters cast for
  // themselves, as this takes a non-const body.
  static TBody* B(TPhysicsEngineBody* Body) { return static_cast<TBody*>(Body); }
};

// Gives each test a world of its own. Without UseRecordingEngine the bodies are simulated by
// Bullet; with it they stay still and the test reads the static records instead.
class PhysicsTest : public ::testing::Test {
 protected:
  // The static lists would otherwise carry entries from the previous test. Clearing Constraints
  // forgets the pointers and frees nothing.
  void SetUp() override {
    RegisterTransform();
    TRecordingEngine::Steps.clear();
    TRecordingEngine::Shapes.clear();
    TRecordingEngine::Constraints.clear();
  }
  // Root has no owner, so it is deleted here, while Owner is still alive. A test that deletes Root
  // itself must set it to null, which makes this delete do nothing. Resetting the factory keeps
  // the recording engine out of the next test, which may need Bullet.
  void TearDown() override {
    delete Root;
    SetPhysicsEngineFactory(nullptr);
  }
  // Tests call this first, before any body or physics world exists, so that the world's engine
  // comes from this factory.
  void UseRecordingEngine() {
    SetPhysicsEngineFactory([] { return std::unique_ptr<TPhysicsEngine>(new TRecordingEngine); });
  }
  // Moves to a new frame before updating, because the root updates at most once per frame id.
  // Passing 1.0 / 60 rounds to the same float as the physics time step, so such a frame makes
  // exactly one step. The root's own removal request is ignored.
  void Frame(double Seconds) {
    NextFrame();
    TRemoveRequest R = rtNone;
    Root->Update(static_cast<float>(Seconds), R);
  }
  // Builds the transform completely before it enters the world: position, then collider, then
  // rigid body, then Root->Add. The body therefore starts at At with its shape known. Settings a
  // test changes on the returned transform reach a body that already exists.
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
  // Side 1, centred on the origin, so a cube resting on a surface at Y 0 has its translation at Y
  // 0.5. Several tests below expect that number.
  static TBox3D Cube() { return Box3D({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}); }
  // A non-dynamic plane with its default settings at the origin, which makes a floor at Y 0.
  TTavrelTransform* Ground() {
    auto* T = new TTavrelTransform(&Owner);
    T->AddBehavior(new TTavrelPlaneCollider(&Owner));
    auto* B = new TTavrelRigidBody(&Owner);
    B->SetDynamic(false);
    T->AddBehavior(B);
    Root->Add(T);
    return T;
  }
  // Owns what the helpers make. As a fixture member it is destroyed after TearDown, so it outlives
  // Root.
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(nullptr);
};

TEST_F(PhysicsTest, FixedStepCounts) {
  UseRecordingEngine();
  const double Step = Root->PhysicsProperties()->PhysicsTimeStep();
  // This is 1/60 rounded to a float and widened to double, slightly more than 1/60. The exact
  // comparison matters, since the tick counts below depend on that excess.
  EXPECT_EQ(Step, 0.01666666753590107);
  Root->CreatePhysicsWorld();
  Frame(0.5);
  EXPECT_EQ(Root->InternalPhysicsTicks(), 0) << "the first frame only starts";
  EXPECT_EQ(Root->InternalPhysicsAccumulator(), 0);
  // Frame narrows its argument to float, which loses nothing here because the step is a float
  // value already. So exactly one step is used up and the accumulator returns to exact zero.
  Frame(Step);
  EXPECT_EQ(Root->InternalPhysicsTicks(), 1);
  EXPECT_EQ(Root->InternalPhysicsAccumulator(), 0);
  // Half a second holds 29 whole steps, but one update makes at most five by default. The other 24
  // are dropped, not postponed: just the remainder stays, 0.5 - 29 * 0.0166666675 = 0.0166666, a
  // hair under one step.
  Frame(0.5);
  EXPECT_EQ(Root->InternalPhysicsTicks(), 5);
  EXPECT_NEAR(Root->InternalPhysicsAccumulator(), 0.0166666, 1e-6);
  EXPECT_LT(Root->InternalPhysicsAccumulator(), Step);
  // Brings the accumulated time to 0.05. Three steps would need 0.0500000026, so only two are
  // made.
  Frame(0.05 - Root->InternalPhysicsAccumulator());
  EXPECT_EQ(Root->InternalPhysicsTicks(), 2);
  // Time is never passed on as a shorter or longer step: whatever the frame length, the engine
  // gets the same value.
  for (float S : TRecordingEngine::Steps) EXPECT_EQ(S, static_cast<float>(Step));

  // Zero lifts the limit on ticks instead of forbidding them.
  Root->PhysicsProperties()->SetMaxPhysicsTicksPerUpdate(0);
  // Adds just what the accumulator lacks for one more step, so that the next count starts from
  // nearly zero.
  Frame(Step - Root->InternalPhysicsAccumulator());
  ASSERT_NEAR(Root->InternalPhysicsAccumulator(), 0, 1e-9);
  Frame(0.5);
  // Thirty steps would need 0.500000026 seconds, so 29 fit.
  EXPECT_EQ(Root->InternalPhysicsTicks(), 29);
}

TEST_F(PhysicsTest, AutoSizes) {
  // A capsule's whole height is Height + 2 * Radius. For 1 x 3 x 1 the radius is half the width,
  // 0.5, leaving 3 - 1 = 2. For the cube nothing is left, so the height becomes 0.001 rather than
  // zero. At height 0.8 a radius of 0.5 does not fit and drops to 0.399, leaving 0.8 - 0.798 =
  // 0.002.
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
    // Sizes the collider computed for itself do not count as set by hand, so it goes on sizing
    // itself.
    EXPECT_TRUE(Capsule->AutoSize());
  }
  // The box has no depth. The collider must still have some: 100 in 2D mode, 0.01 otherwise. Its
  // translation goes to the middle of the box, (2, 1, 0), as the box does not start centred.
  for (bool Mode2D : {false, true}) {
    auto* T = new TTestBox(&Owner, Box3D({0, 0, 0}, {4, 2, 0}));
    auto* Box = new TTavrelBoxCollider(&Owner);
    Box->SetMode2D(Mode2D);
    T->AddBehavior(Box);
    Root->Add(T);
    ExpectVector(Box->Size(), {4, 2, Mode2D ? 100.0f : 0.01f});
    ExpectVector(Box->Translation(), {2, 1, 0});
    EXPECT_TRUE(Box->AutoSize());
    // With no geometry there is no box to measure, so the sphere falls back to radius 1 in 2D mode
    // or 0.01 in 3D, centred on the transform.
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
  // A translation given by hand turns automatic sizing off, so a later recalculation does not
  // overwrite it.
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
  // The body already exists at this point, so the new scale has to reach the engine as a new
  // shape. Its radius is the radius times the size scale times the transform's scale: 1 * 1.5 * 2
  // = 3.
  T->SetScale({2, 2, 2});
  ASSERT_FALSE(TRecordingEngine::Shapes.empty());
  EXPECT_FLOAT_EQ(TRecordingEngine::Shapes.back().Radius, 3);

  TLogCapture Log;
  T->SetScale({1, 2, 1});
  // A second non-uniform scale on the same transform, to show that the warning comes once and not
  // at every change.
  T->SetScale({1, 3, 1});
  EXPECT_EQ(Log.CountContaining("Using non-uniform scale"), 1);
}

TEST_F(PhysicsTest, BadInput) {
  UseRecordingEngine();
  auto* B = new TTavrelRigidBody(&Owner);
  // A rigid body may not sit on the world root itself.
  EXPECT_THROW(Root->AddBehavior(B), EMultipleReferencesInWorld);
  // Taken off again so that the rest of the test runs on a root without it.
  Root->RemoveBehavior(B);

  auto* Box = new TTavrelBoxCollider(&Owner);
  Box->SetAutoSize(false);
  // Automatic sizing is off, so this zero width is what the engine would get. Setting it and
  // adding the collider to the world raise nothing; the error comes when a rigid body needs the
  // shape.
  Box->SetSize({0, 1, 1});
  auto* T = new TTestBox(&Owner, Cube());
  T->AddBehavior(Box);
  Root->Add(T);
  EXPECT_THROW(T->AddBehavior(new TTavrelRigidBody(&Owner)), EPhysicsError);
  // The failed attempt must leave no half-made body in the engine.
  EXPECT_TRUE(Root->PhysicsEngine()->Bodies().empty());

  auto* Nan = new TTavrelBoxCollider(&Owner);
  Nan->SetAutoSize(false);
  // NaN needs its own case: each ordered comparison with it is false, so a test such as size <= 0
  // would let it through.
  Nan->SetSize({NAN, 1, 1});
  auto* U = new TTestBox(&Owner, Cube());
  U->AddBehavior(Nan);
  Root->Add(U);
  EXPECT_THROW(U->AddBehavior(new TTavrelRigidBody(&Owner)), EPhysicsError);

  TLogCapture Log;
  auto* Layered = new TTavrelRigidBody(&Owner);
  // A layer out of range is corrected with a warning, not an exception: 19 is the highest one.
  Layered->SetLayer(25);
  EXPECT_EQ(Layered->Layer(), 19);
  EXPECT_EQ(Log.CountContaining("clamping 25 to 19"), 1);
}

TEST_F(PhysicsTest, SpringParametersReachTheEngine) {
  UseRecordingEngine();
  TTavrelTransform* A = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 0, 0}, false);
  TTavrelTransform* B = Body(Cube(), new TTavrelBoxCollider(&Owner), {3, 0, 0});
  auto* Distance = new TTavrelDistanceJoint(&Owner);
  Distance->SetFrequencyHz(2);
  Distance->SetDampingRatio(0.5f);
  Distance->SetAnchor({0.5f, 0, 0});
  Distance->SetConnectedAnchor({-0.5f, 0, 0});
  Distance->SetConnected(B);
  // The joint is set up completely before it is attached, and both bodies exist by then, so a
  // single constraint is made with the final values.
  A->AddBehavior(Distance);
  ASSERT_EQ(TRecordingEngine::Constraints.size(), 1u);
  TRecordingEngine::TConstraint* Made = TRecordingEngine::Constraints.back();
  EXPECT_EQ(Made->Kind, "distance");
  EXPECT_EQ(Made->FrequencyHz, 2);
  EXPECT_EQ(Made->DampingRatio, 0.5f);
  ExpectVector(Made->Anchor, {0.5f, 0, 0});
  ExpectVector(Made->ConnectedAnchor, {-0.5f, 0, 0});
  // Within the tolerance nothing is made anew; a real change makes the constraint anew.
  Distance->SetFrequencyHz(2.0001f);
  Distance->SetDampingRatio(0.50001f);
  // Comparing pointers shows that the constraint was kept and not replaced by an equal one.
  EXPECT_EQ(Distance->PhysicsJoint(), Made);
  Distance->SetFrequencyHz(3);
  // Still one: the old constraint was freed when its replacement was made. Made dangles from here
  // on, so the checks below go through back().
  ASSERT_EQ(TRecordingEngine::Constraints.size(), 1u);
  EXPECT_EQ(TRecordingEngine::Constraints.back()->FrequencyHz, 3);
  Distance->SetDampingRatio(1);
  EXPECT_EQ(TRecordingEngine::Constraints.back()->DampingRatio, 1);

  TTavrelTransform* G = Body(Cube(), new TTavrelBoxCollider(&Owner), {5, 1, 0});
  auto* Grab = new TTavrelGrabJoint(&Owner);
  Grab->SetAnchor({0, 0.5f, 0});
  Grab->SetTargetWorld({6, 2, 0});
  G->AddBehavior(Grab);
  ASSERT_EQ(TRecordingEngine::Constraints.size(), 2u);
  TRecordingEngine::TConstraint* Grabbing = TRecordingEngine::Constraints.back();
  EXPECT_EQ(Grabbing->Kind, "grab");
  // Neither the frequency nor the damping was set, so 5 and 0.7 are the defaults of a grab joint.
  EXPECT_EQ(Grabbing->FrequencyHz, 5);
  EXPECT_EQ(Grabbing->DampingRatio, 0.7f);
  // The largest finite float, meaning no practical limit on the force.
  EXPECT_EQ(Grabbing->MaxForce, 3.4028235e38f);
  // The local anchor (0, 0.5, 0) on a body at (5, 1, 0) gives (5, 1.5, 0) in the world.
  ExpectVector(Grabbing->Anchor, {5, 1.5f, 0});
  ExpectVector(Grabbing->Target, {6, 2, 0});
  // Setting the values it already has must not replace the constraint.
  Grab->SetFrequencyHz(5);
  Grab->SetDampingRatio(0.7f);
  EXPECT_EQ(Grab->PhysicsJoint(), Grabbing);
  Grab->SetFrequencyHz(1);
  Grab->SetDampingRatio(0.2f);
  // Each of the two changes above made a new constraint, so the pointer has to be fetched again.
  Grabbing = TRecordingEngine::Constraints.back();
  EXPECT_EQ(Grabbing->FrequencyHz, 1);
  EXPECT_EQ(Grabbing->DampingRatio, 0.2f);
  ExpectVector(Grabbing->Target, {6, 2, 0});  // a new constraint gets the target again
  // The force limit goes through SetGrabMaxForce, so the same constraint stays.
  Grab->SetMaxForce(10);
  EXPECT_EQ(Grab->PhysicsJoint(), Grabbing);
  EXPECT_EQ(Grabbing->MaxForce, 10);
}

// --- Bullet

TEST_F(PhysicsTest, BoxDropsOnPlaneAndRests) {
  Ground();
  TTavrelTransform* Box = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 5, 0});
  // The first frame only starts the clock, hence 121 frames for 120 steps, or two seconds. Falling
  // 4.5 takes about 0.96 s, which leaves a second to come to rest.
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  EXPECT_NEAR(Box->Translation().Y, 0.5f, 0.05f);
  EXPECT_LT(Box->FindBehavior<TTavrelRigidBody>()->LinearVelocity().Length(), 0.05f);
}

TEST_F(PhysicsTest, KinematicFollowsAndLocks) {
  TTavrelTransform* K = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 0, 0}, false);
  // Not dynamic but animated: the body is moved by its transform, and the simulation does not move
  // it.
  K->FindBehavior<TTavrelRigidBody>()->SetAnimated(true);
  Frame(1.0 / 60);
  K->SetTranslation({3, 4, 5});
  TVector3 T;
  TQuaternion R;
  TTavrelRigidBody* KB = K->FindBehavior<TTavrelRigidBody>();
  // Read before another frame runs: a new translation reaches the engine body at once and not at
  // the next step.
  Root->PhysicsEngine()->GetTransform(KB->InternalEngineBody(), T, R);
  ExpectVector(T, {3, 4, 5});
  // Stepping must not write an older position back to the transform.
  for (int I = 0; I < 10; ++I) Frame(1.0 / 60);
  ExpectVector(K->Translation(), {3, 4, 5});

  TTavrelTransform* D = Body(Cube(), new TTavrelBoxCollider(&Owner), {10, 0, 0});
  TTavrelRigidBody* DB = D->FindBehavior<TTavrelRigidBody>();
  // Bit 2 is the Z axis. The engine then gets the velocity (1, 2, 3) without its Z part.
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
  // On the ground's own layer, which does collide with itself, so only the trigger flag can
  // explain why it falls through.
  GhostBody->SetLayer(1);
  int GhostContacts = 0;
  GhostBody->OnCollisionEnter = TCollisionEvent::FromCallable(
      this, [&GhostContacts](const TPhysicsCollisionDetails&) { ++GhostContacts; });
  // Events take effect from the next initialization.
  GhostBody->SetDynamic(false);
  // Switching Dynamic off and on initializes the body anew, which is when the handler set above is
  // picked up.
  GhostBody->SetDynamic(true);
  // One second of free fall is about 4.9, so from Y 2 an unhindered box ends near -2.9, well below
  // the -1 checked.
  for (int I = 0; I <= 60; ++I) Frame(1.0 / 60);
  EXPECT_LT(Box->Translation().Y, -1) << "layers 1 and 2 do not collide";
  EXPECT_LT(Ghost->Translation().Y, -1) << "a trigger has no response";
  EXPECT_GE(GhostContacts, 1) << "but reports contacts";
  ExpectVector(Floating->Translation(), {5, 5, 0});

  // The mask for layer 1 has one bit per layer it collides with. Bit 1 keeps it colliding with
  // itself and bit 2 adds the box's layer. Setting the ground's side alone is enough to hold the
  // box.
  Root->PhysicsProperties()->LayerCollisions()->SetCollides(1, (1 << 1) | (1 << 2));
  Box->SetTranslation({0, 2, 0});
  // Drops the speed gained in the fall so far, so that the box starts again from rest.
  Box->FindBehavior<TTavrelRigidBody>()->SetLinearVelocity({0, 0, 0});
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  EXPECT_NEAR(Box->Translation().Y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ContactEventsInStepOrder) {
  TTavrelTransform* G = Ground();
  auto* Box = new TTestBox(&Owner, Cube());
  // The bottom of the cube starts 0.1 above the ground, so the contact begins during the run and
  // not at creation.
  Box->SetTranslation({0, 0.6f, 0});
  auto* B = new TTavrelRigidBody(&Owner);
  std::vector<std::string> Events;
  // Handlers are assigned before the body is attached, because they are picked up when the body is
  // initialized.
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
  // Enter is reported for the first step in contact and Stay for the later ones.
  EXPECT_EQ(Events[1], "Stay");
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "Enter"), 1);
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "Exit"), 0);

  Events.clear();
  // Without gravity the box stays where the next lines put it, so the events come from the moves
  // alone.
  B->SetGravity(false);
  Box->SetTranslation({0, 10, 0});
  B->SetLinearVelocity({0, 0, 0});
  Frame(1.0 / 60);
  // One step after the contact is gone gives a single Exit and no further Stay.
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0], "Exit");

  Events.clear();
  // The cube's bottom is now at -0.05, inside the ground, so one step is enough for a contact.
  // That step reports Enter without a Stay.
  Box->SetTranslation({0, 0.45f, 0});
  Frame(1.0 / 60);
  EXPECT_EQ(Events, std::vector<std::string>{"Enter"});
  Events.clear();
  delete G->FindBehavior<TTavrelCollider>();
  // Exit comes from deleting the collider itself, with no frame in between: a handler can run
  // outside an update.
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
    // The corners run so that the normal points up: the edges (0, 0, 10) and (10, 0, 10) have the
    // cross product (0, 100, 0). The second triangle gives the same.
    E(this, TTriangle3{{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}}});
    E(this, TTriangle3{{{-5, 0, -5}, {5, 0, 5}, {5, 0, -5}}});
  }
};

TEST_F(PhysicsTest, MeshColliderHoldsABoxAndSurvivesItsMeshFreed) {
  auto* Floor = new TFloor(&Owner);
  Root->Add(Floor);
  auto* Mesh = new TTavrelMeshCollider(&Owner);
  // The triangles come from another transform than the one carrying the collider. Floor has no
  // body of its own; Holder has it.
  Mesh->SetMesh(Floor);
  Mesh->SetDoubleSided(true);
  TTavrelTransform* Holder = Body(Cube(), Mesh, {0, 0, 0}, false);
  TTavrelTransform* Box = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 2, 0});
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  EXPECT_NEAR(Box->Translation().Y, 0.5f, 0.05f);
  {
    TLogCapture Log;
    // Freeing the mesh clears the collider's pointer to it. This is no mistake of the user's, so
    // it must not produce the warning about missing triangles.
    delete Floor;
    EXPECT_EQ(Mesh->Mesh(), nullptr);
    EXPECT_EQ(Log.CountContaining("does not define any collidable triangles"), 0);
  }
  // The resting box has to start falling again once its support is gone.
  for (int I = 0; I <= 60; ++I) Frame(1.0 / 60);
  EXPECT_LT(Box->Translation().Y, 0) << "the emptied mesh holds nothing";
  TLogCapture Log;
  // Holder is an ordinary box without a collider mesh. Choosing such a mesh explicitly does give
  // the warning.
  Mesh->SetMesh(Holder);
  EXPECT_EQ(Log.CountContaining("does not define any collidable triangles"), 1);
}

TEST_F(PhysicsTest, HingeFollowsBodies) {
  TTavrelTransform* A = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 5, 0}, false);
  auto* Hinge = new TTavrelHingeJoint(&Owner);
  A->AddBehavior(Hinge);
  // A joint may not connect a transform to itself. The refused value is not kept, as the next line
  // checks.
  EXPECT_THROW(Hinge->SetConnected(A), EConnectedSameAsParent);
  EXPECT_EQ(Hinge->Connected(), nullptr);
  // The connected transform's body comes later: the constraint waits for it.
  auto* B = new TTestBox(&Owner, Cube());
  B->SetTranslation({1, 5, 0});
  Root->Add(B);
  Hinge->SetConnected(B);
  // B has neither collider nor rigid body yet, so there is nothing to constrain.
  EXPECT_EQ(Hinge->PhysicsJoint(), nullptr);
  B->AddBehavior(new TTavrelBoxCollider(&Owner));
  B->AddBehavior(new TTavrelRigidBody(&Owner));
  // Adding the rigid body to the connected side made the constraint, with no further call on the
  // joint.
  TPhysicsEngineConstraint* First = Hinge->PhysicsJoint();
  ASSERT_NE(First, nullptr);
  Hinge->SetAngleLimits(true);
  Hinge->SetMinAngle(-0.5f);
  EXPECT_EQ(Hinge->PhysicsJoint(), First) << "limits change in place";
  // In A's coordinates, so the pivot is at (0.5, 5, 0), midway between the two boxes.
  Hinge->SetAnchor({0.5f, 0, 0});
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  for (int I = 0; I <= 60; ++I) Frame(1.0 / 60);
  // B's centre is 0.5 from the pivot, so it can hang at most 0.5 lower; the rest is slack. In free
  // fall it would be nearly 5 lower.
  EXPECT_NEAR(B->Translation().Y, 5, 0.6f) << "held by the hinge, not falling";
  // De-initializing the connected body frees the constraint; a new one comes with it again.
  B->FindBehavior<TTavrelRigidBody>()->SetDynamic(false);
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  // The joint must let go of its constraint before the body it refers to disappears. Connected
  // still points to B, so a new body brings the constraint back.
  delete B->FindBehavior<TTavrelRigidBody>();
  EXPECT_EQ(Hinge->PhysicsJoint(), nullptr);
  B->AddBehavior(new TTavrelRigidBody(&Owner));
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  // Freeing the whole transform also clears Connected, unlike freeing just its body.
  delete B;
  EXPECT_EQ(Hinge->Connected(), nullptr);
  EXPECT_EQ(Hinge->PhysicsJoint(), nullptr);
}

TEST_F(PhysicsTest, RopeAndGrab) {
  TTavrelTransform* Anchor = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 10, 0}, false);
  TTavrelTransform* Hanging = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 9, 0});
  auto* Rope = new TTavrelRopeJoint(&Owner);
  // The boxes start 1 apart, so the rope is slack at first. A rope limits the length from above
  // only: the box falls until it is 2 away.
  Rope->SetDistance(2);
  Rope->SetConnected(Hanging);
  Anchor->AddBehavior(Rope);
  ASSERT_NE(Rope->PhysicsJoint(), nullptr);
  for (int I = 0; I <= 120; ++I) Frame(1.0 / 60);
  const float Length = (Hanging->Translation() - Anchor->Translation()).Length();
  EXPECT_LE(Length, 2.05f);
  // Shows that the box really dropped from its starting distance of 1.
  EXPECT_GT(Length, 1.5f);

  // Far from the rope and free of gravity, so only the grab moves it.
  TTavrelTransform* Grabbed = Body(Cube(), new TTavrelBoxCollider(&Owner), {20, 0, 0});
  Grabbed->FindBehavior<TTavrelRigidBody>()->SetGravity(false);
  auto* Grab = new TTavrelGrabJoint(&Owner);
  EXPECT_EQ(Grab->EffectiveMaxForce(), 3.4028235e38f);
  Grab->SetTargetWorld({20, 0, 0});
  Grabbed->AddBehavior(Grab);
  ASSERT_NE(Grab->PhysicsJoint(), nullptr);
  TPhysicsEngineConstraint* Made = Grab->PhysicsJoint();
  Grab->SetTargetWorld({22, 1, 0});
  // Moving the target is meant to happen often, so it changes the constraint in place.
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
  // The same value again, which must not replace the constraint.
  Ball->SetAnchor({1, 0, 0});
  EXPECT_EQ(Ball->PhysicsJoint(), Made);
  // Disconnecting frees the constraint at once, though both bodies still exist.
  Ball->SetConnected(nullptr);
  EXPECT_EQ(Ball->PhysicsJoint(), nullptr);
}

TEST_F(PhysicsTest, DistanceJointKeepsTheLength) {
  TTavrelTransform* Fixed = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 10, 0}, false);
  TTavrelTransform* Moving = Body(Cube(), new TTavrelBoxCollider(&Owner), {3, 10, 0});
  // Pushes the box straight at the fixed one, where a rope would give way.
  Moving->FindBehavior<TTavrelRigidBody>()->SetLinearVelocity({-5, 0, 0});
  auto* Distance = new TTavrelDistanceJoint(&Owner);
  // No length is given anywhere: it is the distance between the bodies when the constraint is
  // made, here 3.
  Distance->SetConnected(Moving);
  Fixed->AddBehavior(Distance);
  ASSERT_NE(Distance->PhysicsJoint(), nullptr);
  // Neither pushed closer nor pulled away by gravity: the length stays 3, unlike a rope.
  for (int I = 0; I <= 120; ++I) {
    Frame(1.0 / 60);
    EXPECT_NEAR((Moving->Translation() - Fixed->Translation()).Length(), 3.0f, 0.05f) << I;
  }
  EXPECT_LT(Moving->Translation().Y, 9.9f);  // it swings down on the joint
  // Up to here no frequency was set and the length was rigid. Giving one turns the joint into a
  // spring, and a constraint must still be there afterwards.
  Distance->SetFrequencyHz(2);
  EXPECT_NE(Distance->PhysicsJoint(), nullptr);
  EXPECT_EQ(Distance->FrequencyHz(), 2);
}

TEST_F(PhysicsTest, SoftDistanceJointOscillatesAndSettles) {
  struct TCase {
    float DampingRatio;
    // The pairs are 10 apart in height so that they cannot touch. The first is undamped, the
    // second critically damped.
    TVector3 At;
  } Cases[] = {{0, {0, 10, 0}}, {1, {0, 20, 0}}};
  std::vector<TTavrelTransform*> Moving;
  for (const TCase& C : Cases) {
    TTavrelTransform* Fixed = Body(Cube(), new TTavrelBoxCollider(&Owner), C.At, false);
    TTavrelTransform* M = Body(Cube(), new TTavrelBoxCollider(&Owner), C.At + TVector3{3, 0, 0});
    M->FindBehavior<TTavrelRigidBody>()->SetGravity(false);
    // Starts at the rest length, moving straight outwards, so the motion stays on one line and
    // follows the textbook formulas checked below.
    M->FindBehavior<TTavrelRigidBody>()->SetLinearVelocity({2, 0, 0});
    auto* Spring = new TTavrelDistanceJoint(&Owner);
    Spring->SetFrequencyHz(2);
    Spring->SetDampingRatio(C.DampingRatio);
    Spring->SetConnected(M);
    Fixed->AddBehavior(Spring);
    ASSERT_NE(Spring->PhysicsJoint(), nullptr);
    Moving.push_back(M);
  }
  // Hanging under gravity, it stretches by g / w^2 (the stiffness is m w^2).
  TTavrelTransform* Hook = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 30, 0}, false);
  TTavrelTransform* Hanging = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 27, 0});
  auto* Hanger = new TTavrelDistanceJoint(&Owner);
  Hanger->SetFrequencyHz(2);
  Hanger->SetDampingRatio(1);
  Hanger->SetConnected(Hanging);
  Hook->AddBehavior(Hanger);
  // Distance beyond the rest length of 3; negative when the box is closer than that.
  auto Stretch = [&](int I) { return (Moving[I]->Translation() - Cases[I].At).Length() - 3; };
  std::vector<float> Free, Damped;
  for (int I = 0; I <= 180; ++I) {
    Frame(1.0 / 60);
    Free.push_back(Stretch(0));
    Damped.push_back(Stretch(1));
  }
  // Undamped: it swings through its length (a rope would only stop stretching) about twice a
  // second, at first as far as the speed over the angular frequency, 2 / (2 pi 2).
  const float First = *std::max_element(Free.begin(), Free.begin() + 30);
  EXPECT_NEAR(First, 2 / (2 * 3.14159f * 2), 0.03f);
  // A negative stretch shows that the spring also pushes back when shortened.
  EXPECT_LT(*std::min_element(Free.begin(), Free.begin() + 30), -0.05f);
  std::vector<int> Crossings;
  for (size_t I = 1; I < Free.size(); ++I)
    if (Free[I - 1] < 0 && Free[I] >= 0) Crossings.push_back(static_cast<int>(I));
  // Only upward crossings are counted, one per period. Four are enough to measure over several
  // periods.
  ASSERT_GE(Crossings.size(), 4u);
  // Periods divided by the time they took: four crossings spread over 90 frames are 3 * 60 / 90 =
  // 2 Hz.
  const float Frequency = (Crossings.size() - 1) * 60.0f / (Crossings.back() - Crossings.front());
  EXPECT_NEAR(Frequency, 2, 0.15f);
  // Critically damped: back at its length without swinging through it, and at rest.
  EXPECT_GT(*std::min_element(Damped.begin(), Damped.end()), -0.01f);
  EXPECT_LT(std::fabs(Damped.back()), 0.005f);
  EXPECT_LT(Moving[1]->FindBehavior<TTavrelRigidBody>()->LinearVelocity().Length(), 0.01f);
  // The expected stretch is 9.81 / (2 pi 2)^2, about 0.062. The subtraction takes the rest length
  // off the distance below the hook.
  EXPECT_NEAR(30 - Hanging->Translation().Y - 3, 9.81f / (4 * 3.14159f * 3.14159f * 4), 0.005f);
  // At most the speed over e times the angular frequency, at 1 / (2 pi 2) s: a spring, not a rod.
  EXPECT_NEAR(*std::max_element(Damped.begin(), Damped.begin() + 30), 2 / (2.71828f * 2 * 3.14159f * 2), 0.01f);
}

TEST_F(PhysicsTest, SoftGrabLagsBehindAStiffOne) {
  struct TCase {
    float FrequencyHz, MaxForce;
  } Cases[] = {{1, 0}, {10, 0}, {0, 0}, {10, 0.5f}};
  std::vector<TTavrelTransform*> Grabbed;
  std::vector<TTavrelGrabJoint*> Grabs;
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TVector3 At{10.0f * I, 0, 0};
    TTavrelTransform* T = Body(Cube(), new TTavrelBoxCollider(&Owner), At);
    T->FindBehavior<TTavrelRigidBody>()->SetGravity(false);
    auto* Grab = new TTavrelGrabJoint(&Owner);
    Grab->SetFrequencyHz(Cases[I].FrequencyHz);
    Grab->SetMaxForce(Cases[I].MaxForce);
    // Each target starts at its own box, so nothing moves until all the targets are shifted
    // together.
    Grab->SetTargetWorld(At);
    T->AddBehavior(Grab);
    ASSERT_NE(Grab->PhysicsJoint(), nullptr);
    Grabbed.push_back(T);
    Grabs.push_back(Grab);
  }
  // Uses up the frame that only starts the clock, so the 12 frames below are 12 full steps, or 0.2
  // s.
  Frame(1.0 / 60);
  for (size_t I = 0; I < Grabs.size(); ++I) Grabs[I]->SetTargetWorld({10.0f * I + 2, 0, 0});
  auto Moved = [&](size_t I) { return Grabbed[I]->Translation().X - 10.0f * I; };
  for (int I = 0; I < 12; ++I) Frame(1.0 / 60);
  // After 0.2 s a spring of 1 Hz damped by 0.7 has come 0.42 of the way, one of 10 Hz all of it.
  EXPECT_NEAR(Moved(0), 2 * 0.42f, 0.1f) << "1 Hz lags";
  EXPECT_NEAR(Moved(1), 2, 0.05f) << "10 Hz follows";
  EXPECT_GT(Moved(2), 1.7f) << "rigid";
  // 0.5 N on the box of 1 kg: at most 0.25 a second squared over 0.2 s.
  EXPECT_LE(Moved(3), 0.5f * 0.5f * 0.2f * 0.2f + 0.002f);
  EXPECT_GT(Moved(3), 0);
  for (int I = 0; I < 180; ++I) Frame(1.0 / 60);
  // The fourth is left out, since its force limit keeps it from being as quick as the others.
  for (size_t I = 0; I < 3; ++I) EXPECT_NEAR(Moved(I), 2, 0.02f) << I;
}

TEST_F(PhysicsTest, SpringsBreakAtTheirThreshold) {
  // Holding a box of 1 kg against gravity takes about 9.81 N; a spring allowed 5 N lets go.
  struct TCase {
    float Threshold;
    bool Holds;
  } Cases[] = {{5, false}, {50, true}};
  for (const TCase& C : Cases) {
    // The threshold doubles as the X position, which puts the two setups 45 apart in the same
    // world.
    const float X = C.Threshold;
    TTavrelTransform* Hook = Body(Cube(), new TTavrelBoxCollider(&Owner), {X, 10, 0}, false);
    TTavrelTransform* Hanging = Body(Cube(), new TTavrelBoxCollider(&Owner), {X, 8, 0});
    auto* Spring = new TTavrelDistanceJoint(&Owner);
    Spring->SetFrequencyHz(3);
    Spring->SetDampingRatio(1);
    Spring->SetBreakable(true);
    Spring->SetBreakThresholdForce(C.Threshold);
    Spring->SetConnected(Hanging);
    Hook->AddBehavior(Spring);
    TTavrelTransform* Grabbed = Body(Cube(), new TTavrelBoxCollider(&Owner), {X, 20, 0});
    auto* Grab = new TTavrelGrabJoint(&Owner);
    Grab->SetTargetWorld({X, 20, 0});
    Grab->SetBreakable(true);
    Grab->SetBreakThresholdForce(C.Threshold);
    Grabbed->AddBehavior(Grab);
    for (int I = 0; I < 60; ++I) Frame(1.0 / 60);
    // Held, the box hangs a few hundredths below 8. Let go, it falls almost 5 within the second,
    // so 7 separates the two cases clearly. The grab's limit of 19 works the same way from 20.
    EXPECT_EQ(Hanging->Translation().Y > 7, C.Holds) << C.Threshold;
    EXPECT_EQ(Grabbed->Translation().Y > 19, C.Holds) << C.Threshold;
    // A broken constraint stays its joint's until the joint frees it.
    EXPECT_NE(Spring->PhysicsJoint(), nullptr);
    // Even after breaking, a changed frequency gives the joint a constraint again.
    Spring->SetFrequencyHz(4);
    EXPECT_NE(Spring->PhysicsJoint(), nullptr);
  }
}

TEST_F(PhysicsTest, FreeingRootWithBodiesAndJoints) {
  TTavrelTransform* A = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 10, 0}, false);
  TTavrelTransform* B = Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 9, 0});
  auto* Hinge = new TTavrelHingeJoint(&Owner);
  Hinge->SetConnected(B);
  A->AddBehavior(Hinge);
  auto* Grab = new TTavrelGrabJoint(&Owner);
  // B is now in two constraints at once, the hinge and the grab, and both must be gone before its
  // body is.
  B->AddBehavior(Grab);
  EXPECT_NE(Hinge->PhysicsJoint(), nullptr);
  Ground();
  Body(Cube(), new TTavrelBoxCollider(&Owner), {0, 1, 0});
  Body(Cube(), new TTavrelSphereCollider(&Owner), {0, 3, 0});
  Body(Cube(), new TTavrelCapsuleCollider(&Owner), {0, 5, 0});
  for (int I = 0; I < 10; ++I) Frame(1.0 / 60);
  // Deleted while bodies, shapes and constraints are all still in use. Owner lives on, so whatever
  // it still holds is freed later, without a world.
  delete Root;
  // TearDown deletes Root as well; null makes that do nothing.
  Root = nullptr;
}

}  // namespace
}  // namespace tavrel::testing
