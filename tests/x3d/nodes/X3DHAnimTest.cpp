// H-Anim: joint matrices from traversals, moving centres, linear-blend skinning, the fixes done
// after reading, the container field of motions.
#include "X3DNodesTestUtils.h"
#include "base/TavrelStreamUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesHAnim.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"

namespace x3dtest {
namespace {


std::string Text(const TVector3& V) {
  return TEventLog::Num(V.X) + " " + TEventLog::Num(V.Y) + " " + TEventLog::Num(V.Z);
}
// Rounded to 1e-4, so that tiny float errors print as zeros.
std::string Rounded(const TVector3& V) {
  // Adding 0.0f turns a negative zero into a positive one, so -0.00001 prints as "0" and not as
  // "-0".
  auto R = [](float F) { return std::round(F * 10000) / 10000 + 0.0f; };
  return Text(TVector3(R(V.X), R(V.Y), R(V.Z)));
}

// A humanoid in the fake scene at the identity, with a 4-point skin.
struct HAnimTest : ::testing::Test {
  // The fixture owns Humanoid, which in turn holds Skin. A test that deletes Humanoid itself has
  // to set the pointer to null, or TearDown would delete it again.
  TFakeEventsEngine Engine;
  THAnimHumanoidNode* Humanoid = new THAnimHumanoidNode();
  TCoordinateNode* Skin = new TCoordinateNode();
  void SetUp() override {
    Humanoid->SetX3DName("Body");
    Skin->FdPoint->Items().AssignArray({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)});
    Humanoid->FdSkinCoord->SetValue(Skin);
    // Joints look up the humanoid's transformation in this list, so it needs exactly one entry for
    // the humanoid to avoid a warning.
    Engine.Associations.emplace_back(Humanoid, TTransformation());
  }
  void TearDown() override { delete Humanoid; }
  THAnimJointNode* AddJoint(THAnimJointNode* Parent, const TVector3& Center) {
    auto* J = new THAnimJointNode();
    J->FdCenter->SetValue(Center);
    // AfterParse is called by hand, as no file is read. The centre is set first, as it would be
    // when a reader finishes a node.
    TX3DReaderNames Reader(false, "", TX3DVersion{3, 2});
    J->AfterParse(Reader);
    if (Parent)
      Parent->FdChildren->Add(J);
    else
      Humanoid->FdSkeleton->Add(J);
    // The joint now has two holders, this list and its parent or the skeleton, and is freed when
    // both have let go.
    Humanoid->FdJoints->Add(J);
    return J;
  }
  // Sets the scene on all nodes each time, which covers joints added since the last call. The
  // callback returns nullptr so that the traversal runs to its end; its side effects on joints and
  // skin are what the tests look at.
  void Traverse() {
    Humanoid->EnumerateNodes(TX3DNodeProc::FromCallable(this, [this](TX3DNode* N) { N->SetScene(&Engine); }), false);
    Humanoid->Traverse(TX3DNode::StaticClassInfo(),
                       TTraversingFunc::FromCallable(this, [](TX3DNode*, TX3DGraphTraverseStateStack*,
                                                             const TTraverseParentInfo*, bool&) -> void* { return nullptr; }));
  }
  std::string Point(int I) const { return Rounded(Skin->FdPoint->Items()[I]); }
};

TEST_F(HAnimTest, SkinFollowsWeightedJoints) {
  THAnimJointNode* J = AddJoint(nullptr, TVector3(0, 0, 0));
  // Points 2 and 3 belong to no joint and have to stay at rest.
  J->FdSkinCoordIndex->Items().AssignArray({0, 1});
  J->FdSkinCoordWeight->Items().AssignArray({1, 0.5f});
  J->FdTranslation->SetValue(TVector3(2, 0, 0));
  Humanoid->PrepareSkin();
  ASSERT_NE(Humanoid->VertexJoints(), nullptr);
  Traverse();  // the first traversal records the humanoid
  Traverse();
  EXPECT_EQ(Point(0), "2 0 0");
  EXPECT_EQ(Point(1), "2 0 0");  // half of the move: 1 + 0.5 * 2
  EXPECT_EQ(Point(2), "0 1 0");
  EXPECT_EQ(Point(3), "0 0 1");
  EXPECT_FALSE(Engine.Changes.empty());
  EXPECT_EQ(Engine.Changes.back().first, Skin->FdPoint);
  EXPECT_EQ(Engine.Changes.back().second, chCoordinates);
}

TEST_F(HAnimTest, OutOfRangeSkinIndexWarnsOncePerJoint) {
  THAnimJointNode* J = AddJoint(nullptr, TVector3(0, 0, 0));
  J->SetX3DName("Hip");
  // With four points the valid indices are 0 to 3. Index 5 is dropped, index 0 is kept, and the
  // second PrepareSkin must not repeat the warning.
  J->FdSkinCoordIndex->Items().AssignArray({0, 5});
  TWarnings W;
  Humanoid->PrepareSkin();
  Humanoid->PrepareSkin();
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|\"HAnimJoint(Hip)\": skinCoord refers to not existing coordinate index 5 (while we have only "
                      "4 skin coordinates in HAnimHumanoid.skin)");
  ASSERT_EQ((*Humanoid->VertexJoints())[0].Joints.size(), 1u);
  // The joint has no weight list, so the weight defaults to 1.
  EXPECT_EQ((*Humanoid->VertexJoints())[0].Weights[0], 1);
}

// The weights add up to 0.5, and the missing half goes to the rest position. Each joint alone
// would move the point from 1 to 5.
TEST_F(HAnimTest, WeightsBelowOneKeepPartOfTheRest) {
  for (int I = 0; I < 2; ++I) {
    THAnimJointNode* J = AddJoint(nullptr, TVector3(0, 0, 0));
    J->FdSkinCoordIndex->Items().AssignArray({1});
    J->FdSkinCoordWeight->Items().AssignArray({0.25f});
    J->FdTranslation->SetValue(TVector3(4, 0, 0));
  }
  Humanoid->PrepareSkin();
  Traverse();
  Traverse();
  EXPECT_EQ(Point(1), "3 0 0");  // 0.25 * 5 + 0.25 * 5 + 0.5 * 1
}

TEST_F(HAnimTest, JointsAtRestKeepTheSkin) {
  THAnimJointNode* A = AddJoint(nullptr, TVector3(3, 1, 0));
  THAnimJointNode* B = AddJoint(A, TVector3(0, 7, 2));
  A->FdSkinCoordIndex->Items().AssignArray({0, 1, 2, 3});
  // Points 0 and 1 now have two joints of weight 1 each. The sum of 2 has to be divided out, or
  // point 1 would end at (2, 0, 0).
  B->FdSkinCoordIndex->Items().AssignArray({0, 1});
  Humanoid->PrepareSkin();
  Traverse();
  Traverse();
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Point(I), Rounded(Skin->FdPoint->Items()[I]));
  EXPECT_EQ(Point(1), "1 0 0");
  EXPECT_EQ(Point(3), "0 0 1");
}

TEST_F(HAnimTest, RotatedParentMovesChildCentres) {
  THAnimJointNode* Parent = AddJoint(nullptr, TVector3(0, 0, 0));
  THAnimJointNode* Child = AddJoint(Parent, TVector3(1, 0, 0));
  Child->FdSkinCoordIndex->Items().AssignArray({1});  // the point (1, 0, 0), at the child's centre
  Child->FdSkinCoordIndex->Items().Add(2);            // and (0, 1, 0)
  Humanoid->PrepareSkin();
  // Turned after PrepareSkin, so the skin was prepared in the rest pose.
  Parent->FdRotation->SetValue(TVector4(0, 0, 1, HalfPi));
  TEventLog Log;
  Log.Listen(Child, "center");
  Traverse();
  Traverse();
  // The parent's quarter turn about Z at the origin takes the child's centre from (1, 0, 0) to (0,
  // 1, 0).
  EXPECT_EQ(Rounded(Child->FdCenter->Value()), "0 1 0");
  EXPECT_EQ(Log.Of("center").size(), 1u);  // sent once, when it moved
  // The child then turns about its moved centre: a quarter turn about Z at (0, 1, 0).
  Child->FdRotation->SetValue(TVector4(0, 0, 1, HalfPi));
  Traverse();
  EXPECT_EQ(Point(1), "0 1 0");   // on the centre: stays
  // Rest (0, 1, 0): a quarter turn about the child's rest centre (1, 0, 0) gives (0, -1, 0), the
  // parent's quarter turn then (1, 0, 0).
  EXPECT_EQ(Point(2), "1 0 0");
}

TEST_F(HAnimTest, HumanoidMissingFromTheSceneWarnsOncePerJoint) {
  Engine.Associations.clear();
  THAnimJointNode* J = AddJoint(nullptr, TVector3(0, 0, 0));
  (void)J;
  TWarnings W;
  Traverse();
  Traverse();
  Traverse();
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "HAnimHumanoid Body is not present in the scene, cannot determine transformation");
  // Two entries for one humanoid make its transformation ambiguous. The first joint warns again,
  // as this is a different message from the one it gave before.
  Engine.Associations.emplace_back(Humanoid, TTransformation());
  Engine.Associations.emplace_back(Humanoid, TTransformation());
  AddJoint(nullptr, TVector3(0, 0, 0));
  Traverse();
  Traverse();
  // Once for each joint.
  ASSERT_EQ(W.Count(), 3u);
  for (size_t I : {1, 2})
    EXPECT_EQ(W.Items[I].second, "HAnimHumanoid Body is present in the scene more than once, using random transformation");
}

TEST_F(HAnimTest, HumanoidTransformMovesTheSkinOnlyThroughJoints) {
  // The humanoid's own transformation applies to its subtree; joint matrices stay in humanoid
  // coordinates.
  TTransformation H;
  H.Translate(TVector3(0, 0, 10));
  // The scene entry has to agree with the translation field set next, since the joint matrices are
  // brought back to humanoid coordinates by means of it.
  Engine.Associations[0].second = H;
  Humanoid->FdTranslation->SetValue(TVector3(0, 0, 10));
  THAnimJointNode* J = AddJoint(nullptr, TVector3(0, 0, 0));
  J->FdSkinCoordIndex->Items().AssignArray({1});
  J->FdTranslation->SetValue(TVector3(0, 1, 0));
  Humanoid->PrepareSkin();
  Traverse();
  Traverse();
  // (1, 0, 0) plus the joint's (0, 1, 0); the humanoid's 10 along Z must not show up.
  EXPECT_EQ(Point(1), "1 1 0");
}

TEST_F(HAnimTest, FreedJointLeavesTheSkin) {
  THAnimJointNode* J = AddJoint(nullptr, TVector3(0, 0, 0));
  J->FdSkinCoordIndex->Items().AssignArray({0});
  J->FdTranslation->SetValue(TVector3(1, 0, 0));
  Humanoid->PrepareSkin();
  Traverse();
  Traverse();
  EXPECT_EQ(Point(0), "1 0 0");
  Humanoid->FdJoints->ClearItems();
  Humanoid->FdSkeleton->ClearItems();  // the last holder: the joint is freed
  // The entry for the vertex stays, but no longer refers to the freed joint. Without joints the
  // next traversal puts the point back at rest.
  EXPECT_TRUE((*Humanoid->VertexJoints())[0].Joints.empty());
  Traverse();
  EXPECT_EQ(Point(0), "0 0 0");
}

TEST_F(HAnimTest, JointOutlivingItsHumanoidForgetsIt) {
  THAnimJointNode* J = AddJoint(nullptr, TVector3(0, 0, 0));
  // A second holder, so that the joint survives the deletion of the humanoid.
  auto* Holder = new TTestGroupNode();
  Holder->Children->Add(J);
  Traverse();
  EXPECT_EQ(J->Humanoid(), Humanoid);
  delete Humanoid;
  // Makes the delete in TearDown do nothing.
  Humanoid = nullptr;
  EXPECT_EQ(J->Humanoid(), nullptr);
  TTransformation T;
  J->TransformFunctionality()->ApplyTransform(T);  // no humanoid: nothing applied
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(T.Transform, IdentityMatrix4));
  delete Holder;
}

TEST(X3DHAnim, ReadHumanoidBodyAndFixJoints) {
  RegisterX3DNodes();
  // humanoidBody is read into the skeleton field. The joints list is left out, so it gets filled
  // from the skeleton, parents before children: A, B, C.
  const std::string Text =
      "#X3D V3.2 utf8\nPROFILE Full\n"
      "HAnimHumanoid { humanoidBody [ DEF A HAnimJoint { children [ DEF B HAnimJoint { } DEF C HAnimJoint { } ] } ] }\n";
  auto Stream = MemoryStreamFromString(Text);
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root(ReadX3DClassicStream(*Stream, ""));
  auto* H = Root->FindNode<THAnimHumanoidNode>();
  ASSERT_NE(H, nullptr);
  ASSERT_EQ(H->FdSkeleton->Count(), 1);
  EXPECT_EQ(H->FdSkeleton->Items(0)->X3DName(), "A");
  ASSERT_EQ(H->FdJoints->Count(), 3);
  EXPECT_EQ(H->FdJoints->Items(2)->X3DName(), "C");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "HAnimHumanoid.joints list was empty, fixed to list all 3 joints");
}

// The same node goes into a different field depending on its parent: motions in a humanoid,
// children elsewhere, here in a joint.
TEST(X3DHAnim, MotionContainerField) {
  THAnimMotionNode M;
  THAnimHumanoidNode H;
  THAnimJointNode J;
  EXPECT_EQ(M.ContainerFieldForVersion(TX3DVersion{3, 3}, &H), "motions");
  EXPECT_EQ(M.ContainerFieldForVersion(TX3DVersion{3, 3}, &J), "children");
}

TEST(X3DHAnim, SegmentAndSiteTransforms) {
  THAnimSegmentNode S;
  S.FdTranslation->SetValue(TVector3(1, 0, 0));
  S.FdScale->SetValue(TVector3(2, 2, 2));
  TTransformation T;
  S.TransformFunctionality()->ApplyTransform(T);
  // Scale first, then translation: 1 * 2 + 1 = 3.
  EXPECT_EQ(Text(T.Transform.TransformPoint(TVector3(1, 0, 0))), "3 0 0");
  THAnimSiteNode Site;
  Site.FdCenter->SetValue(TVector3(1, 0, 0));
  Site.FdRotation->SetValue(TVector4(0, 0, 1, HalfPi));
  TTransformation U;
  Site.TransformFunctionality()->ApplyTransform(U);
  // Seen from the centre (1, 0, 0) the origin is at (-1, 0, 0); a quarter turn about Z makes that
  // (0, -1, 0), and adding the centre back gives (1, -1, 0). Rounded, because the cosine of HalfPi
  // is not exactly 0 in floats.
  EXPECT_EQ(Rounded(U.Transform.TransformPoint(TVector3(0, 0, 0))), "1 -1 0");
}

}  // namespace
}  // namespace x3dtest
