// Physics properties and collision layers: defaults, the symmetric matrix, design files.
#include <gtest/gtest.h>

#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelPhysicsProperties.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Covers the physics settings that belong to a root: step frequency, gravity, layer names and the
// matrix of layers that collide. Root supplies the properties object, and the tests change it
// directly or load a design that contains one. The matrix holds one bit mask per layer and must
// stay symmetric, whether a mask comes from a file or from a call. Changes to it also have to
// reach the rigid bodies in that world.
class PhysicsPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTransform();
    static bool Registered = false;
    if (!Registered) RegisterSerializableComponent(TTestRoot::StaticClassInfo(), std::vector<std::string>{"Root"});
    Registered = true;
  }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
};

TEST_F(PhysicsPropertiesTest, NewWorldDefaults) {
  TPhysicsProperties* P = Root->PhysicsProperties();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Name(), "PhysicsProperties");
  EXPECT_EQ(P->Root(), Root);
  EXPECT_EQ(P->Frequency(), 60);
  // The step is 1 / 60 in single precision, widened to double. The comparison is exact, so the
  // same division in double, 0.016666666666666666, would not match.
  EXPECT_EQ(P->PhysicsTimeStep(), 0.01666666753590107);
  EXPECT_FLOAT_EQ(P->GravityStrength(), 9.81f);
  EXPECT_EQ(P->MaxPhysicsTicksPerUpdate(), 5u);
  EXPECT_TRUE(P->ContinuousCollisionDetection());
  EXPECT_FALSE(P->AngularVelocityRK4Integration());
  EXPECT_FALSE(P->LinearVelocityRK4Integration());
  // By default a layer collides only with itself: layer 3, for example, has the mask 8.
  for (int I = 0; I < PhysicsLayersCount; ++I) EXPECT_EQ(P->LayerCollisions()->Collides(I), 1u << I);
  // An index past the last layer must raise an error, not read beyond the table.
  EXPECT_THROW(P->LayerCollisions()->Collides(20), EArgumentOutOfRange);
  EXPECT_EQ(P->LayerCollisions()->Name(), "LayerCollisions");
  EXPECT_EQ(P->LayerNames()->Name(), "LayerNames");
}

TEST_F(PhysicsPropertiesTest, FrequencyMustBePositiveAndFinite) {
  TPhysicsProperties* P = Root->PhysicsProperties();
  P->SetFrequency(100);
  // Division in float first and widening second, in the same order as for the default value.
  EXPECT_EQ(P->PhysicsTimeStep(), static_cast<double>(1.0f / 100));
  TLogCapture Log;
  // Four refused values, each logged, with 100 left in place. NaN needs care in such a check: a
  // plain comparison with 0 is false for it.
  P->SetFrequency(0);
  P->SetFrequency(-5);
  P->SetFrequency(std::numeric_limits<float>::infinity());
  P->SetFrequency(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(P->Frequency(), 100);
  EXPECT_EQ(Log.CountContaining("TPhysicsProperties.Frequency must be positive and finite"), 4);
}

TEST_F(PhysicsPropertiesTest, MatrixIsSymmetrisedAndReachesBodies) {
  auto* T = new TTavrelTransform(&Owner);
  Root->Add(T);
  // Counts the calls that tell a body to rebuild its collision filter; the body is otherwise an
  // ordinary test body.
  struct TFilterBody : TTestRigidBody {
    using TTestRigidBody::TTestRigidBody;
    int Refreshes = 0;
    void InternalRefreshCollisionFilter() override { ++Refreshes; }
  };
  auto* Body = new TFilterBody(&Owner);
  T->AddBehavior(Body);
  TComponent LoadOwner(nullptr);
  // The file names only layer 2, with 36 = 4 + 32, which is layers 2 and 5. Loading must add the
  // mirrored bit, so layer 5 ends with 32 + 4 as well. This root is a separate world, so Body is
  // not refreshed by it.
  auto* Loaded = dynamic_cast<TTestRoot*>(LoadDesignFromString(R"({ "$$ClassName" : "TTestRoot",
    "PhysicsProperties" : { "$$ClassName" : "TPhysicsProperties", "Frequency" : 30,
      "LayerCollisions" : { "$$ClassName" : "TTavrelLayerCollisions", "Collides2" : 36 },
      "LayerNames" : { "$$ClassName" : "TTavrelLayerNames", "Name3" : "Walls", "Description3" : "Static" } } })",
                                                               &LoadOwner));
  ASSERT_NE(Loaded, nullptr);
  TTavrelLayerCollisions* L = Loaded->PhysicsProperties()->LayerCollisions();
  EXPECT_EQ(L->Collides(2), (1u << 2) | (1u << 5));
  EXPECT_EQ(L->Collides(5), (1u << 5) | (1u << 2));
  EXPECT_EQ(Loaded->PhysicsProperties()->Frequency(), 30);
  EXPECT_EQ(Loaded->PhysicsProperties()->LayerNames()->Names(3), "Walls");
  EXPECT_EQ(Loaded->PhysicsProperties()->LayerNames()->Descriptions(3), "Static");
  // A change of the matrix in a world reaches its rigid bodies.
  Root->PhysicsProperties()->LayerCollisions()->SetCollides(1, 0x3);
  // Setting the same mask again must not refresh the bodies a second time, as the next two lines
  // check.
  EXPECT_EQ(Body->Refreshes, 1);
  Root->PhysicsProperties()->LayerCollisions()->SetCollides(1, 0x3);
  EXPECT_EQ(Body->Refreshes, 1);
}

TEST_F(PhysicsPropertiesTest, DefaultsWriteNothing) {
  const std::string Text = ComponentToDesignText(Root);
  EXPECT_EQ(Text.find("Collides"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Name0"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Frequency"), std::string::npos) << Text;
  // Layer 4 gets 16 + 1 = 17. The mirrored bit gives layer 0 its own 1 plus 16, again 17, so the
  // mask checked further down is reached from the other side.
  Root->PhysicsProperties()->LayerCollisions()->SetCollides(4, (1u << 4) | 1u);
  Root->PhysicsProperties()->LayerNames()->SetNames(7, "Ghosts");
  Root->PhysicsProperties()->SetGravityStrength(3);
  const std::string Changed = ComponentToDesignText(Root);
  EXPECT_NE(Changed.find("\"Collides4\" : 17"), std::string::npos) << Changed;
  // Written as set, made symmetric in memory by the same pass.
  EXPECT_EQ(Root->PhysicsProperties()->LayerCollisions()->Collides(0), 17u);
  EXPECT_NE(Changed.find("\"Name7\" : \"Ghosts\""), std::string::npos) << Changed;
  EXPECT_NE(Changed.find("\"GravityStrength\""), std::string::npos) << Changed;
  // The settings belong to the basic property group and to no other.
  EXPECT_EQ(Root->PropertyGroups("PhysicsProperties"), TPropertyGroups{pgBasic});
}

}  // namespace
}  // namespace tavrel::testing
