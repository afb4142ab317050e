// Design gizmos of colliders and joints, over a recording primitive factory and styler.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "glbase/TavrelRenderOptions.h"
#include "transform/TavrelDesignGizmos.h"
#include "transform/TavrelPhysics.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Checks the helper shapes that colliders and joints show in a design, with test doubles in place
// of real rendering. CreateVisualization asks the registered factory for primitives and the styler
// for their look; TTestFactory plays both parts and records kind, colour, material and options on
// TTestPrimitive, where the tests read them back. Gizmos are children of the transforms they
// describe, so the tests also look at child counts, at scales and at what disappears when a
// collider, a joint or a transform goes away. SetUp has to install the factory before a gizmo is
// created, and TearDown removes it again.
class TTestPrimitive : public TTavrelTransform {
  TAVREL_COMPONENT(TTestPrimitive, TTavrelTransform)

 public:
  TTestPrimitive(TComponent* Owner, TDesignPrimitive AKind) : TTavrelTransform(Owner), Kind(AKind) {}
  TDesignPrimitive Kind;
  TTavrelColor Color{};
  bool Unlit = false;
  TTavrelRenderOptions Options{nullptr};
};

// One object serves both interfaces, so the styler methods can rely on getting transforms that
// CreatePrimitive made.
class TTestFactory : public TDesignPrimitiveFactory, public TPrimitiveStyler {
 public:
  TTavrelTransform* CreatePrimitive(TComponent* Owner, TDesignPrimitive Kind) override {
    return new TTestPrimitive(Owner, Kind);
  }
  bool IsPrimitive(TTavrelTransform* T) const override { return dynamic_cast<TTestPrimitive*>(T) != nullptr; }
  void SetColor(TTavrelTransform* T, const TTavrelColor& C) override { P(T)->Color = C; }
  void SetMaterial(TTavrelTransform* T, TPrimitiveMaterial M) override { P(T)->Unlit = M == pmUnlit; }
  // Points into the primitive itself, so the options are valid only as long as that primitive
  // lives.
  TTavrelRenderOptions* RenderOptions(TTavrelTransform* T) override { return &P(T)->Options; }
  // The cast is unchecked: T must be a TTestPrimitive. IsPrimitive is the test to use when that is
  // not known.
  static TTestPrimitive* P(TTavrelTransform* T) { return static_cast<TTestPrimitive*>(T); }
};

class GizmosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTransform();
    SetDesignPrimitiveFactory(&Factory);
    SetPrimitiveStyler(&Factory);
  }
  void TearDown() override {
    // Root has no owner and must be deleted by hand. It goes while the factory and styler are
    // still registered; both are cleared afterwards because they point at a member of this
    // fixture. A test that has already deleted Root sets it to null, which delete accepts.
    delete Root;
    SetDesignPrimitiveFactory(nullptr);
    SetPrimitiveStyler(nullptr);
  }
  // A unit cube centred on its own origin, so an automatically sized collider on it measures 1 x 1
  // x 1. It belongs to Owner and is a child of Root.
  TTestBox* Box(const TVector3& At = {}) {
    auto* T = new TTestBox(&Owner, Box3D({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    T->SetTranslation(At);
    Root->Add(T);
    return T;
  }
  // Gives null when the child is some other kind of transform; the index itself must exist.
  static TTestPrimitive* Primitive(TTavrelTransform* Gizmo, int Index) {
    return dynamic_cast<TTestPrimitive*>(Gizmo->Items(Index));
  }
  TTestFactory Factory;
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(nullptr);
};

TEST_F(GizmosTest, ColliderShowsItsScaledShape) {
  TTestBox* T = Box();
  // Parent scale, collider size and size scale are all different from 1, so leaving one of them
  // out would show up in the expected sizes.
  T->SetScale({2, 2, 2});
  auto* Collider = new TTavrelBoxCollider(&Owner);
  Collider->SetSize({1, 2, 3});
  Collider->SetSizeScale(1.5f);
  Collider->SetTranslation({1, 0, 0});
  T->AddBehavior(Collider);
  EXPECT_EQ(T->Count(), 0);
  Collider->CreateVisualization();
  TTavrelTransform* Gizmo = Collider->Visualization();
  ASSERT_NE(Gizmo, nullptr);
  ASSERT_EQ(T->Count(), 1);
  EXPECT_EQ(T->Items(0), Gizmo);
  EXPECT_TRUE(Gizmo->ComponentStyle().Contains(csTransient));
  EXPECT_FALSE(Gizmo->Collides());
  EXPECT_FALSE(Gizmo->Pickable());
  // Kept out of the parent's bounds, the gizmo cannot influence a collider that takes its size
  // from them.
  EXPECT_TRUE(Gizmo->ExcludeFromParentBoundingVolume());
  // The gizmo cancels the parent's scale: inside it sizes are the engine's.
  ExpectVector(Gizmo->Translation(), {1, 0, 0});
  // 1 / 2 per axis, so the parent's scale of 2 does not apply a second time to the primitive
  // below.
  ExpectVector(Gizmo->Scale(), {0.5f, 0.5f, 0.5f});
  ASSERT_EQ(Gizmo->Count(), 1);
  TTestPrimitive* P = Primitive(Gizmo, 0);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Kind, dpBox);
  // Size times size scale times parent scale: 1 * 1.5 * 2 = 3, then 6 and 9.
  ExpectVector(P->Scale(), {3, 6, 9});
  EXPECT_NEAR(P->Color.X, 0xFC / 255.0f, 1e-5);
  EXPECT_FLOAT_EQ(P->Color.W, 0.8f);
  EXPECT_TRUE(P->Unlit);
  EXPECT_EQ(P->Options.WireframeEffect(), weWireframeOnly);
  // It follows the shape.
  Collider->SetSize({1, 1, 1});
  // The same primitive pointer is read again: the gizmo is updated in place, to 1 * 1.5 * 2 = 3.
  ExpectVector(P->Scale(), {3, 3, 3});
  Collider->SetRotation({0, 1, 0, 0.5f});
  EXPECT_FLOAT_EQ(Gizmo->Rotation().W, 0.5f);
  T->SetScale({4, 4, 4});
  // A new parent scale changes both levels: the gizmo turns to 1 / 4, while the primitive grows to
  // 1 * 1.5 * 4 = 6.
  ExpectVector(Gizmo->Scale(), {0.25f, 0.25f, 0.25f});
  ExpectVector(P->Scale(), {6, 6, 6});
  Collider->CreateVisualization();
  EXPECT_EQ(Collider->Visualization(), Gizmo) << "one gizmo";
  // Freed when the collider leaves its parent.
  T->RemoveBehavior(Collider);
  // Only the gizmo is freed here. The collider survives its removal, so the test deletes it
  // itself.
  EXPECT_EQ(Collider->Visualization(), nullptr);
  EXPECT_EQ(T->Count(), 0);
  delete Collider;
}

TEST_F(GizmosTest, ColliderKinds) {
  TTestBox* S = Box();
  auto* Sphere = new TTavrelSphereCollider(&Owner);
  Sphere->SetRadius(0.7f);
  S->AddBehavior(Sphere);
  Sphere->CreateVisualization();
  ASSERT_EQ(Sphere->Visualization()->Count(), 1);
  EXPECT_EQ(Primitive(Sphere->Visualization(), 0)->Kind, dpSphere);
  // The scale equals the radius, not the diameter, whereas a box primitive is scaled by its full
  // size.
  ExpectVector(Primitive(Sphere->Visualization(), 0)->Scale(), {0.7f, 0.7f, 0.7f});

  TTestBox* C = Box();
  auto* Capsule = new TTavrelCapsuleCollider(&Owner);
  Capsule->SetRadius(0.5f);
  Capsule->SetHeight(2);
  C->AddBehavior(Capsule);
  Capsule->CreateVisualization();
  TTavrelTransform* G = Capsule->Visualization();
  ASSERT_EQ(G->Count(), 3);
  EXPECT_EQ(Primitive(G, 0)->Kind, dpCylinder);
  // The capsule is put together from a cylinder and two spheres. Height 2 is that of the cylinder
  // alone: the sphere centres sit at plus and minus 2 / 2 = 1, and the caps reach 0.5 further.
  ExpectVector(Primitive(G, 0)->Scale(), {0.5f, 2, 0.5f});
  EXPECT_EQ(Primitive(G, 1)->Kind, dpSphere);
  ExpectVector(Primitive(G, 1)->Translation(), {0, 1, 0});
  ExpectVector(Primitive(G, 2)->Translation(), {0, -1, 0});
  ExpectVector(Primitive(G, 2)->Scale(), {0.5f, 0.5f, 0.5f});

  TTestBox* Pl = Box();
  auto* Plane = new TTavrelPlaneCollider(&Owner);
  Plane->SetNormal({1, 0, 0});
  Plane->SetDistance(2);
  Pl->AddBehavior(Plane);
  Plane->CreateVisualization();
  TTestPrimitive* P = Primitive(Plane->Visualization(), 0);
  EXPECT_EQ(P->Kind, dpPlane);
  // The plane is shown at normal times distance: {1, 0, 0} * 2.
  ExpectVector(P->Translation(), {2, 0, 0});
  ExpectVector(P->Scale(), {2, 1, 2});
  // Its +Y turned to the normal.
  ExpectVector(P->LocalTransform().TransformDirection(TVector3{0, 1, 0}), {1, 0, 0});

  // A mesh shows nothing; an automatic size ignores the gizmo.
  TTestBox* M = Box();
  auto* Mesh = new TTavrelMeshCollider(&Owner);
  M->AddBehavior(Mesh);
  Mesh->CreateVisualization();
  // The gizmo object exists even for a mesh; it just has no children.
  EXPECT_EQ(Mesh->Visualization()->Count(), 0);
  TTestBox* A = Box();
  auto* Auto = new TTavrelBoxCollider(&Owner);
  A->AddBehavior(Auto);
  Auto->CreateVisualization();
  Auto->SetAutoSize(false);
  // Switching automatic sizing off and on has the size worked out again, now with the gizmo
  // already among the children of A.
  Auto->SetAutoSize(true);
  ExpectVector(Auto->Size(), {1, 1, 1});
}

TEST_F(GizmosTest, WithoutAFactoryGizmosAreEmpty) {
  // Only the factory is taken away; the styler stays registered. Code that builds gizmos must cope
  // with having no primitive to style.
  SetDesignPrimitiveFactory(nullptr);
  TTestBox* T = Box();
  auto* Collider = new TTavrelSphereCollider(&Owner);
  T->AddBehavior(Collider);
  Collider->CreateVisualization();
  ASSERT_NE(Collider->Visualization(), nullptr);
  EXPECT_EQ(Collider->Visualization()->Count(), 0);
  auto* Tool = new TTavrelJointTool(&Owner);
  EXPECT_EQ(Tool->Sphere(), nullptr);
  // Setting a colour has to work while the tool has no sphere to paint.
  Tool->SetColor({0, 1, 0, 1});
  delete Tool;
}

TEST_F(GizmosTest, JointToolsFollowAndSetTheirAnchors) {
  TTestBox* A = Box({0, 5, 0});
  TTestBox* B = Box({3, 5, 0});
  auto* Rope = new TTavrelRopeJoint(&Owner);
  Rope->SetName("Rope");
  // A and B are unscaled, so a tool's translation can be compared directly with its anchor.
  Rope->SetAnchor({0.5f, 0, 0});
  Rope->SetConnected(B);
  A->AddBehavior(Rope);
  Rope->CreateVisualization();
  TTavrelJointTool* Anchor = Rope->Tool(TTavrelAbstractJoint::tkAnchor);
  TTavrelJointTool* Connected = Rope->Tool(TTavrelAbstractJoint::tkConnectedAnchor);
  ASSERT_NE(Anchor, nullptr);
  ASSERT_NE(Connected, nullptr);
  // A rope has no target in the world, so asking for that tool gives null.
  EXPECT_EQ(Rope->Tool(TTavrelAbstractJoint::tkTargetWorld), nullptr);
  EXPECT_EQ(Anchor->Name(), "Rope_Anchor");
  EXPECT_EQ(Connected->Name(), "Rope_ConnectedAnchor");
  EXPECT_EQ(Anchor->Joint(), Rope);
  // Each tool is a child of the transform whose local space its anchor is given in: the anchor
  // under A, the connected anchor under B.
  EXPECT_EQ(A->Items(0), Anchor);
  EXPECT_EQ(B->Items(0), Connected);
  EXPECT_TRUE(Anchor->ComponentStyle().Contains(csTransient));
  EXPECT_FALSE(Anchor->Collides());
  EXPECT_FALSE(Anchor->CastShadows());
  // The anchor's sphere: unlit, drawn in front of the world.
  ASSERT_NE(Primitive(Anchor, 0), nullptr);
  EXPECT_TRUE(Primitive(Anchor, 0)->Unlit);
  // Drawn in front, the marker stays visible even when it sits inside the body it belongs to.
  EXPECT_EQ(Primitive(Anchor, 0)->RenderLayer(), rlFront);
  ASSERT_NE(Anchor->Sphere(), nullptr);
  ExpectVector(Anchor->Sphere()->Scale(), {0.1f, 0.1f, 0.1f});
  EXPECT_TRUE(TVector4::PerfectlyEquals(static_cast<TTestPrimitive*>(Anchor->Sphere())->Color, TTavrelColor{1, 0, 0, 1}));
  EXPECT_TRUE(TVector4::PerfectlyEquals(static_cast<TTestPrimitive*>(Connected->Sphere())->Color, TTavrelColor{0, 1, 0, 1}));
  ExpectVector(Anchor->Translation(), {0.5f, 0, 0});

  // The anchor moves the tool; dragging the tool, or MoveTo, moves the anchor.
  Rope->SetAnchor({0, 1, 0});
  // The link works both ways, so a change coming from one side must settle without being sent back
  // and forth.
  ExpectVector(Anchor->Translation(), {0, 1, 0});
  Connected->SetTranslation({-0.5f, 0, 0});
  ExpectVector(Rope->ConnectedAnchor(), {-0.5f, 0, 0});
  // MoveTo has to update both sides: the anchor and the tool's own position.
  Anchor->MoveTo({0, 0, 0.5f});
  ExpectVector(Rope->Anchor(), {0, 0, 0.5f});
  ExpectVector(Anchor->Translation(), {0, 0, 0.5f});

  Rope->SetName("Tether");
  EXPECT_EQ(Anchor->Name(), "Tether_Anchor");
  EXPECT_EQ(Connected->Name(), "Tether_ConnectedAnchor");

  // The connected anchor's tool goes with Connected, and with it when it is freed.
  TTestBox* C = Box({-3, 5, 0});
  // Changing the connected transform must leave nothing behind under B.
  Rope->SetConnected(C);
  EXPECT_EQ(B->Count(), 0);
  // Asked for anew, because the pointer taken before the change need not be valid any more.
  TTavrelJointTool* Moved = Rope->Tool(TTavrelAbstractJoint::tkConnectedAnchor);
  ASSERT_NE(Moved, nullptr);
  EXPECT_EQ(C->Items(0), Moved);
  delete C;
  // The joint must notice that C is gone; otherwise it would hold a dangling pointer to it and to
  // the tool that was its child.
  EXPECT_EQ(Rope->Connected(), nullptr);
  EXPECT_EQ(Rope->Tool(TTavrelAbstractJoint::tkConnectedAnchor), nullptr);
  // Leaving the world frees them.
  Root->Remove(A);
  // Removing A only takes it out of the world: A and the joint still exist, and just the tool is
  // gone.
  EXPECT_EQ(Rope->Tool(TTavrelAbstractJoint::tkAnchor), nullptr);
  EXPECT_EQ(A->Count(), 0);
}

TEST_F(GizmosTest, GrabTargetToolOnTheRoot) {
  TTestBox* A = Box({0, 5, 0});
  auto* Grab = new TTavrelGrabJoint(&Owner);
  Grab->SetTargetWorld({1, 2, 3});
  A->AddBehavior(Grab);
  Grab->CreateVisualization();
  TTavrelJointTool* Target = Grab->Tool(TTavrelAbstractJoint::tkTargetWorld);
  ASSERT_NE(Target, nullptr);
  // The joint was never given a name, so only the suffix remains.
  EXPECT_EQ(Target->Name(), "_TargetWorld");
  // The target is a world position, so its tool hangs on the root and not on A. That makes its
  // translation equal to TargetWorld.
  EXPECT_EQ(Root->Items(Root->Count() - 1), Target);
  EXPECT_TRUE(TVector4::PerfectlyEquals(static_cast<TTestPrimitive*>(Target->Sphere())->Color, TTavrelColor{0, 0, 1, 1}));
  ExpectVector(Target->Translation(), {1, 2, 3});
  Target->SetTranslation({4, 5, 6});
  ExpectVector(Grab->TargetWorld(), {4, 5, 6});
  ASSERT_NE(Grab->Tool(TTavrelAbstractJoint::tkAnchor), nullptr);
  EXPECT_EQ(A->Items(0), Grab->Tool(TTavrelAbstractJoint::tkAnchor));
  // Freeing the joint frees its tools.
  const int Before = Root->Count();
  // The joint has tools in two places, one under Root and one under A, and its destructor must
  // clear both.
  delete Grab;
  EXPECT_EQ(Root->Count(), Before - 1);
  EXPECT_EQ(A->Count(), 0);
}

// There are no expectations: the test passes if destruction runs to its end. Joints link A, B and
// the root across the tree, so each object meets partners that may already be gone.
TEST_F(GizmosTest, FreeingEverythingWithGizmos) {
  TTestBox* A = Box({0, 5, 0});
  TTestBox* B = Box({3, 5, 0});
  auto* Collider = new TTavrelBoxCollider(&Owner);
  A->AddBehavior(Collider);
  Collider->CreateVisualization();
  auto* Distance = new TTavrelDistanceJoint(&Owner);
  Distance->SetConnected(B);
  A->AddBehavior(Distance);
  Distance->CreateVisualization();
  auto* Grab = new TTavrelGrabJoint(&Owner);
  B->AddBehavior(Grab);
  Grab->CreateVisualization();
  delete Root;
  // Keeps TearDown from deleting the root a second time. Whatever Owner still holds is left for
  // its destructor.
  Root = nullptr;
}

}  // namespace
}  // namespace tavrel::testing
