// The bindable base: the transformation of its last traversal, its isBound state, SetBound.
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace x3dtest {
namespace {

struct TCount {
  int Received = 0;
  // Counts deliveries only; the value and time sent are ignored.
  void Receive(TX3DEvent*, TX3DField*, const TX3DTime&) { ++Received; }
};

TEST(X3DBindableNode, TransformOfTheLastTraversal) {
  TAbstractBackgroundNode Node;
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Node.Transform, IdentityMatrix4));
  EXPECT_EQ(Node.TransformScale, 1.0f);
  TTransformation T;
  // A fresh transformation equals what a new node holds, so nothing changes and the answer is
  // false. True means that the stored matrix or scale was replaced, so repeating the same call
  // gives false again.
  EXPECT_FALSE(Node.UpdateTransform(T));
  T.Transform = TranslationMatrix(TVector3(1, 2, 3));
  T.Scale = 2;
  EXPECT_TRUE(Node.UpdateTransform(T));
  EXPECT_FALSE(Node.UpdateTransform(T));
  EXPECT_EQ(Node.TransformScale, 2.0f);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Node.Transform, T.Transform));
}

TEST(X3DBindableNode, IsBoundFollowsItsEvent) {
  TAbstractBindableNode Node;
  TSFBool Value(nullptr, false, "", true);
  // The node follows its own event: sending true through it is enough to set IsBound, without a
  // call to SetBound.
  Node.EventIsBound->Send(&Value, TX3DTime{1.0, 0});
  EXPECT_TRUE(Node.IsBound);
}

TEST(X3DBindableNode, SetBoundOutsideASceneSendsNothing) {
  TAbstractBindableNode Node;
  TCount Count;
  Node.EventSet_bind->AddReceiver(TX3DEventReceive(&Count, &TCount::Receive));
  // The node belongs to no scene, so the request neither reaches the receiver nor changes the
  // state.
  Node.SetBound(true);
  EXPECT_EQ(Count.Received, 0);
  EXPECT_FALSE(Node.IsBound);
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

TEST(X3DMetadataNode, ContainerFieldByVersion) {
  TAbstractMetadataNode Node;
  // The default name depends on the version: "value" at 4.0, "metadata" at 3.3 and 2.0. No parent
  // is given here.
  EXPECT_EQ(Node.ContainerFieldForVersion({4, 0}, nullptr), "value");
  EXPECT_EQ(Node.ContainerFieldForVersion({3, 3}, nullptr), "metadata");
  EXPECT_EQ(Node.ContainerFieldForVersion({2, 0}, nullptr), "metadata");
}

}  // namespace
}  // namespace x3dtest
