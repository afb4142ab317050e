// 1,000 unit boxes falling into a pile on a plane, 120 steps at 60 Hz: the transform tree with
// rigid bodies and colliders against a bare Bullet loop with the same world, reading every
// transform into a flat array.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/TavrelTimeUtils.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelPhysicsEngine.h"
#include "transform/TavrelRootTransform.h"

using namespace tavrel;

namespace {

constexpr int Side = 10;  // Side^3 boxes
constexpr int Frames = 120;

// The concrete root the benchmark needs; its one override lets no triangle be skipped in
// collisions.
class TBenchRoot : public TTavrelAbstractRootTransform {
  TAVREL_COMPONENT(TBenchRoot, TTavrelAbstractRootTransform)
 public:
  using TTavrelAbstractRootTransform::TTavrelAbstractRootTransform;
  bool IgnoreTriangleForCollision(TTavrelTransform*, const TTriangle*) override { return false; }
};

// A unit box centred on its origin, matching the half extents of 0.5 given to btBoxShape in the
// bare world.
class TBenchBox : public TTavrelTransform {
  TAVREL_COMPONENT(TBenchBox, TTavrelTransform)
 public:
  using TTavrelTransform::TTavrelTransform;
  TBox3D LocalBoundingBox() const override { return Box3D({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}); }
};

// X runs fastest, then Z, then the layer Y. Box 123 has X = 3, Z = 2, Y = 1 and starts at (3.6,
// 2.2, 2.5). Neighbours start 0.1 apart sideways and 0.2 vertically, and odd layers are shifted by
// 0.3 so that the boxes do not fall as straight columns.
TVector3 Start(int I) {
  const int X = I % Side, Y = I / (Side * Side), Z = (I / Side) % Side;
  return {X * 1.1f + (Y % 2) * 0.3f, 1 + Y * 1.2f, Z * 1.1f + (Y % 2) * 0.3f};
}

// Pairs of bodies touching after the last step.
int ContactCount(btDispatcher* D) {
  int N = 0;
  for (int I = 0; I < D->getNumManifolds(); ++I) {
    const btPersistentManifold* M = D->getManifoldByIndexInternal(I);
    // A manifold can keep points that are still slightly apart, so only a distance of zero or less
    // counts; leaving at the first such point counts pairs and not points.
    for (int P = 0; P < M->getNumContacts(); ++P)
      if (M->getContactPoint(P).getDistance() <= 0) {
        ++N;
        break;
      }
  }
  return N;
}

void BM_Tavrel(benchmark::State& State) {
  RegisterTransform();
  TFramesPerSecond Fps;
  int Steps = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TComponent Owner(nullptr);
    // Root has no owner and is deleted by hand at the end of the iteration, while Owner, given to
    // the other components, is still alive.
    auto* Root = new TBenchRoot(nullptr);
    auto* Ground = new TTavrelTransform(&Owner);
    Ground->AddBehavior(new TTavrelPlaneCollider(&Owner));
    auto* GroundBody = new TTavrelRigidBody(&Owner);
    GroundBody->SetDynamic(false);
    Ground->AddBehavior(GroundBody);
    Root->Add(Ground);
    std::vector<TTavrelTransform*> Boxes;
    for (int I = 0; I < Side * Side * Side; ++I) {
      auto* T = new TBenchBox(&Owner);
      T->SetTranslation(Start(I));
      T->AddBehavior(new TTavrelBoxCollider(&Owner));
      T->AddBehavior(new TTavrelRigidBody(&Owner));
      Root->Add(T);
      Boxes.push_back(T);
    }
    // Each frame lasts one time step of the engine's own. The ticks really made are summed in
    // Steps, to be compared with the 120 of the bare loop.
    const float Step = static_cast<float>(Root->PhysicsProperties()->PhysicsTimeStep());
    TRemoveRequest R = rtNone;
    Fps.UpdateBegin();
    Root->Update(Step, R);  // the first frame only starts the stepping
    State.ResumeTiming();
    Steps = 0;
    for (int F = 0; F < Frames; ++F) {
      Fps.UpdateBegin();
      Root->Update(Step, R);
      Steps += Root->InternalPhysicsTicks();
    }
    benchmark::DoNotOptimize(Boxes.back()->Translation());
    State.PauseTiming();
    State.counters["steps"] = Steps;
    State.counters["contacts"] = Root->PhysicsEngine()->TouchingPairs();
    // The last box, number 999, starts in a corner of the top layer at a height of 11.8. The
    // values must be read before Root is deleted.
    State.counters["top_y"] = Boxes.back()->Translation().Y;
    delete Root;
    State.ResumeTiming();
  }
}

void BM_BareBullet(benchmark::State& State) {
  int Contacts = 0;
  for (auto _ : State) {
    State.PauseTiming();
    btDefaultCollisionConfiguration Config;
    btCollisionDispatcher Dispatcher(&Config);
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    // The world uses the four objects above by pointer, so they are declared first and destroyed
    // after it.
    btDiscreteDynamicsWorld World(&Dispatcher, &Broadphase, &Solver, &Config);
    World.setGravity(btVector3(0, -9.81f, 0));
    btStaticPlaneShape Plane(btVector3(0, 1, 0), 0);
    btBoxShape Box(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btRigidBody>> Bodies;
    {
      // Mass 0 makes the body static in Bullet. Without a motion state, a body's pose comes from
      // the construction info and is read back from its world transform.
      btRigidBody::btRigidBodyConstructionInfo Info(0, nullptr, &Plane);
      Info.m_friction = 0.5f;
      Bodies.push_back(std::make_unique<btRigidBody>(Info));
      World.addRigidBody(Bodies.back().get(), 1, 1);
    }
    btVector3 Inertia;
    // All boxes share one shape and mass, so the inertia is computed once: 1/6 about each axis for
    // a unit cube of mass 1.
    Box.calculateLocalInertia(1, Inertia);
    for (int I = 0; I < Side * Side * Side; ++I) {
      btRigidBody::btRigidBodyConstructionInfo Info(1, nullptr, &Box, Inertia);
      Info.m_friction = 0.5f;
      Info.m_linearDamping = 0.1f;
      Info.m_angularDamping = 0.1f;
      const TVector3 P = Start(I);
      Info.m_startWorldTransform.setOrigin(btVector3(P.X, P.Y, P.Z));
      Bodies.push_back(std::make_unique<btRigidBody>(Info));
      World.addRigidBody(Bodies.back().get(), 1, 1);
    }
    // Seven floats per body, three for the position and four for the quaternion; with the plane
    // that is 1001 * 7 = 7007.
    std::vector<float> Flat(Bodies.size() * 7);
    const float Step = 1.0f / 60;
    State.ResumeTiming();
    for (int F = 0; F < Frames; ++F) {
      // With zero substeps allowed, Bullet advances by exactly the given time in a single step,
      // without accumulating or interpolating, so 120 frames are 120 steps.
      World.stepSimulation(Step, 0);
      for (size_t I = 0; I < Bodies.size(); ++I) {
        const btTransform& T = Bodies[I]->getWorldTransform();
        const btQuaternion Q = T.getRotation();
        float* O = &Flat[I * 7];
        O[0] = T.getOrigin().x(), O[1] = T.getOrigin().y(), O[2] = T.getOrigin().z();
        O[3] = Q.x(), O[4] = Q.y(), O[5] = Q.z(), O[6] = Q.w();
      }
    }
    benchmark::DoNotOptimize(Flat.data());
    State.PauseTiming();
    Contacts = ContactCount(&Dispatcher);
    State.counters["steps"] = Frames;
    State.counters["contacts"] = Contacts;
    // The plane is body 0, so the last box is body 1000 and its height sits at 1000 * 7 + 1 =
    // 7001.
    State.counters["top_y"] = Flat[(Bodies.size() - 1) * 7 + 1];
    // Bodies is declared after World and so is destroyed first; the bodies must leave the world
    // before that, or it would hold dangling pointers.
    for (auto& B : Bodies) World.removeRigidBody(B.get());
    State.ResumeTiming();
  }
}

}  // namespace

// The counters are assigned, not summed, so they show the last of the three iterations.
BENCHMARK(BM_Tavrel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
