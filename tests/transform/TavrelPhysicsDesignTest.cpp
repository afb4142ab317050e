// Physics behaviours in design files: vectors, enumerations, sets and references written and
// read back, and the older scale keys of colliders.
#include <gtest/gtest.h>

#include <string>

#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelPhysics.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Saves physics behaviours to design text, loads them back and compares, so that a property lost
// on either way is noticed. Each test builds its scene under Root, turns it into text with
// ComponentToDesignText and, where it loads, gives the loaded objects an owner of their own. One
// test checks what must be absent from the text, and another edits saved text to imitate older
// keys. TTestRoot has to be registered before a design naming it can be loaded, which SetUp takes
// care of.
class PhysicsDesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTransform();
    // SetUp runs for each test, but the class is to be registered once per process, so the flag is
    // static.
    static bool Registered = false;
    if (!Registered) RegisterSerializableComponent(TTestRoot::StaticClassInfo(), std::vector<std::string>{"Root"});
    Registered = true;
  }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
};

// Gives null both when the name is missing and when the component has another type, so callers
// check the result before using it.
template <class T>
T* Find(TComponent* Owner, const std::string& Name) {
  return dynamic_cast<T*>(Owner->FindComponent(Name));
}

TEST_F(PhysicsDesignTest, RoundTrip) {
  auto* A = new TTavrelTransform(&Owner);
  A->SetName("A");
  Root->Add(A);
  auto* B = new TTavrelTransform(&Owner);
  B->SetName("B");
  Root->Add(B);
  auto* Body = new TTavrelRigidBody(&Owner);
  Body->SetName("BodyA");
  Body->SetCollisionDetection(cdContinuous);
  Body->SetLayer(3);
  // Locks are sets kept as bits: 1 << 2 is 4 here, and bits 0 and 1 together make the 3 expected
  // after loading.
  Body->SetLockTranslation(1 << 2);
  Body->SetLockRotation((1 << 0) | (1 << 1));
  Body->SetLinearVelocity({1, 2, 3});
  Body->SetAngularVelocity({0, 0.5f, 0});
  A->AddBehavior(Body);
  auto* Box = new TTavrelBoxCollider(&Owner);
  Box->SetName("BoxA");
  Box->SetSize({1, 2, 3});
  Box->SetTranslation({0, 1, 0});
  Box->SetRotation({0, 1, 0, 0.5f});
  A->AddBehavior(Box);
  auto* Plane = new TTavrelPlaneCollider(&Owner);
  Plane->SetName("PlaneB");
  Plane->SetNormal({0, 0, 1});
  B->AddBehavior(Plane);
  // Left without a name, so it cannot be looked up below; the comparison of the two texts at the
  // end is what covers it.
  auto* BodyB = new TTavrelRigidBody(&Owner);
  BodyB->SetDynamic(false);
  B->AddBehavior(BodyB);
  auto* Hinge = new TTavrelHingeJoint(&Owner);
  Hinge->SetName("HingeA");
  // A reference to another component. After loading it must point to the loaded B, not to this
  // one.
  Hinge->SetConnected(B);
  Hinge->SetAnchor({1, 0, 0});
  Hinge->SetAxis({0, 0, 1});
  A->AddBehavior(Hinge);
  auto* Rope = new TTavrelRopeJoint(&Owner);
  Rope->SetName("RopeA");
  // The rope gets a connected anchor but no connected transform, to show that the vector is stored
  // on its own and the reference stays null.
  Rope->SetConnectedAnchor({0, 4, 0});
  A->AddBehavior(Rope);

  const std::string Text = ComponentToDesignText(Root);
  // With a separate owner the lookups by name find the loaded copies and never the originals,
  // which bear the same names.
  TComponent LoadOwner(nullptr);
  auto* Loaded = dynamic_cast<TTestRoot*>(LoadDesignFromString(Text, &LoadOwner));
  ASSERT_NE(Loaded, nullptr) << Text;
  auto* LBody = Find<TTavrelRigidBody>(&LoadOwner, "BodyA");
  ASSERT_NE(LBody, nullptr) << Text;
  EXPECT_EQ(LBody->CollisionDetection(), cdContinuous);
  EXPECT_EQ(LBody->Layer(), 3);
  EXPECT_EQ(LBody->LockTranslation(), 1 << 2);
  EXPECT_EQ(LBody->LockRotation(), 3);
  EXPECT_TRUE(TVector3::PerfectlyEquals(LBody->LinearVelocity(), TVector3{1, 2, 3}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(LBody->AngularVelocity(), TVector3{0, 0.5f, 0}));
  auto* LBox = Find<TTavrelBoxCollider>(&LoadOwner, "BoxA");
  ASSERT_NE(LBox, nullptr);
  // Nothing here turned automatic sizing off directly: giving a size did, and that has to survive
  // loading, or the stored size would be replaced.
  EXPECT_FALSE(LBox->AutoSize());
  EXPECT_TRUE(TVector3::PerfectlyEquals(LBox->Size(), TVector3{1, 2, 3}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(LBox->Translation(), TVector3{0, 1, 0}));
  EXPECT_FLOAT_EQ(LBox->Rotation().W, 0.5f);
  auto* LPlane = Find<TTavrelPlaneCollider>(&LoadOwner, "PlaneB");
  ASSERT_NE(LPlane, nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(LPlane->Normal(), TVector3{0, 0, 1}));
  auto* LHinge = Find<TTavrelHingeJoint>(&LoadOwner, "HingeA");
  ASSERT_NE(LHinge, nullptr);
  EXPECT_EQ(LHinge->Connected(), Find<TTavrelTransform>(&LoadOwner, "B"));
  EXPECT_TRUE(TVector3::PerfectlyEquals(LHinge->Anchor(), TVector3{1, 0, 0}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(LHinge->Axis(), TVector3{0, 0, 1}));
  auto* LRope = Find<TTavrelRopeJoint>(&LoadOwner, "RopeA");
  ASSERT_NE(LRope, nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(LRope->ConnectedAnchor(), TVector3{0, 4, 0}));
  EXPECT_EQ(LRope->Connected(), nullptr);
  // Saving again gives the same text.
  EXPECT_EQ(ComponentToDesignText(Loaded), Text);
  // Deleted while LoadOwner is still alive, since that goes out of scope only after this line.
  delete Loaded;
}

TEST_F(PhysicsDesignTest, AutoSizedCollidersStoreNoSizes) {
  auto* T = new TTavrelTransform(&Owner);
  Root->Add(T);
  // No size is given, so the collider keeps sizing itself. Its size and offset are derived values;
  // storing them would freeze what should follow the parent.
  T->AddBehavior(new TTavrelBoxCollider(&Owner));
  auto* Body = new TTavrelRigidBody(&Owner);
  T->AddBehavior(Body);
  const std::string Text = ComponentToDesignText(Root);
  EXPECT_EQ(Text.find("SizePersistent"), std::string::npos) << Text;
  // Looks for a stored vector with an X entry instead of the key alone, so an entry without
  // coordinates would be accepted.
  EXPECT_EQ(Text.find("TranslationPersistent\" : { \"$$ClassName\" : \"TTavrelVector3Persistent\", \"X\""),
            std::string::npos)
      << Text;
  EXPECT_EQ(Text.find("LinearVelocityPersistent"), std::string::npos) << Text;
}

// Older designs hold a vector where a single SizeScale is kept now. In 3D the three parts are
// averaged, (3 + 3 + 2) / 3 = 2.67; with Mode2D only X and Y count, (3 + 3) / 2 = 3. The differing
// Z is what tells the two cases apart.
TEST_F(PhysicsDesignTest, OlderScaleKeys) {
  struct TCase {
    const char* Key;
    // Kept as text because it is pasted into the design as a JSON literal.
    const char* Mode2D;
    float Expected;
  };
  auto* T = new TTavrelTransform(&Owner);
  Root->Add(T);
  auto* Sphere = new TTavrelSphereCollider(&Owner);
  Sphere->SetName("S");
  T->AddBehavior(Sphere);
  const std::string Saved = ComponentToDesignText(Root);
  const std::string Marker = "\"$$ClassName\" : \"TTavrelSphereCollider\"";
  // The insertion below adds to the result of find, so the marker must be known to exist.
  ASSERT_NE(Saved.find(Marker), std::string::npos) << Saved;
  for (const TCase& C : {TCase{"ScalePersistent", "false", 8.0f / 3.0f}, TCase{"SizeScalePersistent", "true", 3.0f}}) {
    std::string Text = Saved;
    // Begins with a comma because it continues an object just after its class name entry.
    const std::string Old = std::string(", \"") + C.Key +
                            "\" : { \"$$ClassName\" : \"TTavrelVector3Persistent\", \"X\" : 3, \"Y\" : 3, \"Z\" : 2 }"
                            ", \"Mode2D\" : " + C.Mode2D;
    Text.insert(Text.find(Marker) + Marker.size(), Old);
    // Created inside the loop, so the count of 1 holds for each key separately.
    TLogCapture Log;
    TComponent LoadOwner(nullptr);
    TComponent* Loaded = LoadDesignFromString(Text, &LoadOwner);
    ASSERT_NE(Loaded, nullptr);
    auto* S = Find<TTavrelSphereCollider>(&LoadOwner, "S");
    ASSERT_NE(S, nullptr) << C.Key;
    EXPECT_NEAR(S->SizeScale(), C.Expected, 0.01f) << C.Key;
    EXPECT_EQ(Log.CountContaining(std::string("Design refers to TTavrelCollider.") + C.Key +
                                  " which is renamed now to SizeScale"),
              1)
        << C.Key;
    delete Loaded;
  }
}

}  // namespace
}  // namespace tavrel::testing
