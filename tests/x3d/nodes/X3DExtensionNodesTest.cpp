// Engine extension nodes: skinning (modes from the GPU capabilities, joint matrices, CPU
// deformation, bad input), the Teapot meshes, VemriInline replacement and the Logger.
#include <map>
#include <utility>

#include "X3DReaderTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/X3DGeneratedShadowMapNode.h"

namespace x3dtest {
namespace {

// The capabilities of a test, put back afterwards.
struct TSkinCapabilitiesScope {
  // The member initializer copies the global capabilities before the constructor body overwrites
  // them. Scopes can be nested, since each one restores what it found.
  TX3DSkinningCapabilities Saved = X3DSkinningCapabilities();
  explicit TSkinCapabilitiesScope(const TX3DSkinningCapabilities& C) { X3DSkinningCapabilities() = C; }
  ~TSkinCapabilitiesScope() { X3DSkinningCapabilities() = Saved; }
};

// A skin in the fake scene: joints are Transforms placed at the identity, one IndexedFaceSet
// shape with the given points, weights and joint indices.
struct SkinTest : ::testing::Test {
  // Skin is the one node deleted by hand, in TearDown, which runs before the members are
  // destroyed, so the engine still exists at that point. Geometry and Coord go with the skin once
  // SetUp has linked them to it.
  TFakeEventsEngine Engine;
  TSkinNode* Skin = new TSkinNode();
  TIndexedFaceSetNode* Geometry = new TIndexedFaceSetNode();
  TCoordinateNode* Coord = new TCoordinateNode();
  // Default capabilities select skinning on the CPU, whatever the machine or an earlier test has
  // set. GPU tests put their own scope on top of this one.
  TSkinCapabilitiesScope Cpu{TX3DSkinningCapabilities{}};
  void SetUp() override {
    Skin->SetScene(&Engine);
    auto* Shape = new TShapeNode();
    Shape->FdGeometry->SetValue(Geometry);
    Geometry->FdCoord->SetValue(Coord);
    Skin->FdShapes->Add(Shape);
  }
  void TearDown() override { delete Skin; }
  // A placed joint gets an identity transformation in the fake engine, so its own translation is
  // all that moves the points. Placed = false leaves the joint out of the scene's associations,
  // which is the case the skin has to warn about.
  TTransformNode* AddJoint(const std::string& Name, const TVector3& Translation, bool Placed = true) {
    auto* J = new TTransformNode(Name);
    J->FdTranslation->SetValue(Translation);
    Skin->FdJoints->Add(J);
    if (Placed) Engine.Associations.emplace_back(J, TTransformation());
    return J;
  }
  // Each point takes one weight vector and four consecutive entries of the flat joint list; entry
  // 4 * V + K goes with weight K of vertex V.
  void SetMesh(std::initializer_list<TVector3> Points, std::initializer_list<TVector4> Weights,
               std::initializer_list<int32_t> Joints) {
    Coord->FdPoint->Items().AssignArray(Points);
    Geometry->FdSkinWeights0->Items().AssignArray(Weights);
    Geometry->FdSkinJoints0->Items().AssignArray(Joints);
  }
  // Skinning on the CPU writes into this same list, so it shows the deformed points after an
  // update, not the ones given to SetMesh.
  const TVector3List& Points() const { return Coord->FdPoint->Items(); }
};

void ExpectPoint(const TVector3& Actual, const TVector3& Expected) {
  EXPECT_NEAR(Actual.X, Expected.X, 1e-5f);
  EXPECT_NEAR(Actual.Y, Expected.Y, 1e-5f);
  EXPECT_NEAR(Actual.Z, Expected.Z, 1e-5f);
}

TEST(X3DSkin, ModeFollowsTheGpuCapabilities) {
  struct TCase {
    TX3DSkinningCapabilities Gpu;
    int Joints;
    TSkinNode::TSkinningMode Mode;
    size_t Warnings;
  };
  // Texture is preferred when it can hold the joints, even where uniforms could too, as in the
  // second case. With a texture limit of 64 and 70 joints, uniforms take over. In the fourth case
  // (1024 - 80) / 16 = 59, so exactly 59 joints still fit. The first case has the GPU switched
  // off, which is an ordinary choice and gives no warning.
  const TCase Cases[] = {
      {{false, 4096, 8192, true}, 2, TSkinNode::smCpu, 0},
      {{true, 4096, 8192, true}, 70, TSkinNode::smGpuTexture, 0},
      {{true, 4096, 64, true}, 70, TSkinNode::smGpuUniforms, 0},  // (4096 - 80) / 16 caps at 128
      {{true, 1024, 8192, false}, 59, TSkinNode::smGpuUniforms, 0},
      {{true, 79, 8192, false}, 1, TSkinNode::smCpu, 1},  // no joints fit below 80 components
  };
  for (const TCase& C : Cases) {
    // The scope ends with each iteration, so no case inherits the capabilities of the one before.
    TSkinCapabilitiesScope Scope(C.Gpu);
    TSkinNode Skin;
    for (int I = 0; I < C.Joints; ++I) Skin.FdJoints->Add(new TTransformNode());
    TWarnings W;
    EXPECT_EQ(Skin.InternalSkinningMode(), C.Mode) << C.Joints << " joints";
    EXPECT_EQ(W.Count(), C.Warnings);
  }
}

// With 1024 uniform components 59 joints fit, and the last capability rules out the texture, so 70
// joints fall back to the CPU. The mode is asked for twice because it may be queried repeatedly
// while the warning must appear once.
TEST(X3DSkin, TooManyJointsSkinOnTheCpuWarningOnce) {
  TSkinCapabilitiesScope Scope(TX3DSkinningCapabilities{true, 1024, 2048, false});
  TSkinNode Skin;
  for (int I = 0; I < 70; ++I) Skin.FdJoints->Add(new TTransformNode());
  TWarnings W;
  EXPECT_EQ(Skin.InternalSkinningMode(), TSkinNode::smCpu);
  EXPECT_EQ(Skin.InternalSkinningMode(), TSkinNode::smCpu);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "Too many joints (70) to perform skinning on GPU using shaders. The current GPU capabilities allow only 59 "
            "joints in uniforms, and 2048 joints in texture. Consider adjusting your animation to use less joints. ");
}

// Joint 0 moves by (1, 0, 0). Joint 1 moves by (0, 2, 0) after its inverse bind has taken off (0,
// 1, 0), so by (0, 1, 0) in all. Point (2, 0, 0) with half of each becomes the mean of (3, 0, 0)
// and (2, 1, 0), which is (2.5, 0.5, 0).
TEST_F(SkinTest, TwoJointsDeformExactlyAndZeroWeightsFollowJointZero) {
  AddJoint("A", TVector3(1, 0, 0));
  AddJoint("B", TVector3(0, 2, 0));
  // The second joint's bind pose is at (0, 1, 0): its inverse bind matrix takes that away.
  TMatrix4 Bind0 = TMatrix4::Identity(), Bind1 = TMatrix4::Identity();
  // Matrices are indexed by column and then row, so Data[3] is the translation column and [1] its
  // Y.
  Bind1.Data[3][1] = -1;
  Skin->FdInverseBindMatrices->Items().AssignArray({Bind0, Bind1});
  // The last vertex has no weight and names joint 1 in all four slots. Its result (6, 5, 5)
  // therefore shows that joint 0 is used, not the joint it lists.
  SetMesh({TVector3(0, 0, 0), TVector3(1, 1, 1), TVector3(2, 0, 0), TVector3(5, 5, 5)},
          {TVector4(1, 0, 0, 0), TVector4(0, 1, 0, 0), TVector4(0.5f, 0.5f, 0, 0), TVector4(0, 0, 0, 0)},
          {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1});
  TWarnings W;
  // If the second pass started from points already deformed, the first point would move on to x =
  // 2.
  for (int Frame = 0; Frame < 2; ++Frame) {
    Skin->InternalUpdateSkin();
    // The same result each time: points come from the rest copy.
    ExpectPoint(Points()[0], TVector3(1, 0, 0));
    ExpectPoint(Points()[1], TVector3(1, 2, 1));
    ExpectPoint(Points()[2], TVector3(2.5f, 0.5f, 0));
    ExpectPoint(Points()[3], TVector3(6, 5, 5));
  }
  ASSERT_EQ(W.Count(), 1u);
  // Calling rfind with position 0 can match just at the start, so this compares a prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(W.Items[0].second.rfind("Encountered a vertex with zero weights, transforming it with weight 1 by the "
                                    "joint number 0.", 0),
            0u);
  // The rest copy is kept on the geometry: it still holds (1, 1, 1) where the coordinate node now
  // has (1, 2, 1).
  ASSERT_TRUE(Geometry->InternalSkinRestCoords);
  ExpectPoint((*Geometry->InternalSkinRestCoords)[1], TVector3(1, 1, 1));
}

// The joint is missing from the engine's associations, so its own translation alone is applied,
// (1, 0, 0) + (0, 0, 3), and the update is not given up.
TEST_F(SkinTest, UnplacedJointWarnsOnceAndStaysAtItsOwnTransform) {
  AddJoint("J", TVector3(0, 0, 3), false);
  SetMesh({TVector3(1, 0, 0)}, {TVector4(1, 0, 0, 0)}, {0, 0, 0, 0});
  TWarnings W;
  Skin->InternalUpdateSkin();
  Skin->InternalUpdateSkin();
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "Joint J is not present in the scene, cannot determine transformation");
  ExpectPoint(Points()[0], TVector3(1, 0, 3));
}

TEST_F(SkinTest, GpuSkinningPutsTheRestPointsBack) {
  AddJoint("A", TVector3(1, 0, 0));
  SetMesh({TVector3(0, 0, 0)}, {TVector4(1, 0, 0, 0)}, {0, 0, 0, 0});
  // This first update on the CPU is what creates the rest copy and leaves the coordinates
  // deformed, the state that the switch to the GPU has to undo.
  Skin->InternalUpdateSkin();
  ExpectPoint(Points()[0], TVector3(1, 0, 0));
  TSkinCapabilitiesScope Gpu(TX3DSkinningCapabilities{true, 4096, 4096, true});
  // The shaders deform the points themselves. Were the coordinates left at (1, 0, 0), the joint
  // would be applied twice, so the rest points go back and the copy is dropped.
  Skin->InternalUpdateSkin();
  ExpectPoint(Points()[0], TVector3(0, 0, 0));
  EXPECT_FALSE(Geometry->InternalSkinRestCoords);
  // The texture holds one row of 4 texels per joint: the translation in the last texel.
  auto* Image = static_cast<TRGBAlphaFloatImage*>(Skin->JointMatricesTexture()->FdImage->Value());
  ASSERT_EQ(Image->Width(), 4u);
  ASSERT_EQ(Image->Height(), 1u);
  // Each texel has four floats, so float 12 starts the fourth texel, the translation column, and
  // is its X.
  EXPECT_EQ(static_cast<const float*>(Image->RawPixels())[12], 1.0f);
}

// Bad input: each problem warns once (however many updates) and leaves the points as they were,
// or, for a joint index past the joints, uses joint 0 on the CPU and in the data the shaders read.
TEST_F(SkinTest, BadInputWarnsOnceAndReadsNothingOutOfBounds) {
  struct TCase {
    const char* What;
    std::vector<TVector4> Weights;
    std::vector<int32_t> Joints;
    bool NoCoordinates;
    // The point starts at (1, 3, 4). Joint 0 adds 1 and joint 1 adds 5 to X, so x = 2 means joint
    // 0 was used, x = 6 would mean joint 1, and x = 1 means the mesh was left alone.
    TVector3 Expected;
    std::string Warning;
  };
  // In the negative case the weight is on the second slot, the one with the bad index, so the
  // replacement really takes part in the result.
  const TCase Cases[] = {
      {"joint index past the joints", {TVector4(1, 0, 0, 0)}, {7, 0, 0, 0}, false, TVector3(2, 3, 4),
       "Skin geometry IndexedFaceSet refers to joint 7, but the skin has 2 joints: using joint 0 instead"},
      {"negative joint index", {TVector4(0, 1, 0, 0)}, {0, -3, 0, 0}, false, TVector3(2, 3, 4),
       "Skin geometry IndexedFaceSet refers to joint -3, but the skin has 2 joints: using joint 0 instead"},
      {"too few weights", {}, {0, 0, 0, 0}, false, TVector3(1, 3, 4),
       "Cannot animate using skin geometry IndexedFaceSet, JOINTS_0 and WEIGHTS_0 information for the mesh not "
       "provided or has invalid size"},
      {"too few joint indices", {TVector4(1, 0, 0, 0)}, {0, 0}, false, TVector3(1, 3, 4),
       "Cannot animate using skin geometry IndexedFaceSet, JOINTS_0 and WEIGHTS_0 information for the mesh not "
       "provided or has invalid size"},
      {"no coordinates", {TVector4(1, 0, 0, 0)}, {0, 0, 0, 0}, true, TVector3(1, 3, 4),
       "Cannot animate using skin geometry IndexedFaceSet, it does not have coordinates"},
  };
  for (const TCase& C : Cases) {
    // Joints of the cases before are gone (their memory may come back for these).
    Engine.Associations.clear();
    // This local Skin hides the fixture's member of the same name. Each case needs a new skin and
    // geometry, because warnings are given once and would otherwise be used up by the case before.
    TSkinNode* Skin = new TSkinNode();
    Skin->SetScene(&Engine);
    auto* Shape = new TShapeNode();
    auto* G = new TIndexedFaceSetNode();
    auto* Coord = new TCoordinateNode();
    Coord->FdPoint->Items().AssignArray({TVector3(1, 3, 4)});
    if (!C.NoCoordinates) G->FdCoord->SetValue(Coord);
    G->FdSkinWeights0->Items().AssignArray(C.Weights);
    G->FdSkinJoints0->Items().AssignArray(C.Joints);
    Shape->FdGeometry->SetValue(G);
    Skin->FdShapes->Add(Shape);
    for (float X : {1.0f, 5.0f}) {
      auto* J = new TTransformNode();
      J->FdTranslation->SetValue(TVector3(X, 0, 0));
      Skin->FdJoints->Add(J);
      Engine.Associations.emplace_back(J, TTransformation());
    }
    TWarnings W;
    // Three updates are run, so a warning repeated on every frame would be counted.
    for (int Frame = 0; Frame < 3; ++Frame) Skin->InternalUpdateSkin();
    EXPECT_EQ(W.Count(), 1u) << C.What;
    // The count is tested without ending the function, so a failing case still reaches the deletes
    // below and the remaining cases run; the if guards the access to Items[0].
    if (W.Count() > 0) {
      EXPECT_EQ(W.Items[0].second, C.Warning) << C.What;
    }
    ExpectPoint(Coord->FdPoint->Items()[0], C.Expected);
    // The indices are corrected in the field itself, so a later reader of the field sees values in
    // range too.
    for (int32_t J : G->FdSkinJoints0->Items()) EXPECT_TRUE(J >= 0 && J < 2) << C.What;
    // In this case the coordinate node was not put into the geometry, so nothing else frees it. In
    // the others it goes with the skin.
    if (C.NoCoordinates) delete Coord;
    delete Skin;
  }
}

TEST_F(SkinTest, BadJointIndexOnTheGpuPathBecomesJointZero) {
  // The last capability is off, which leaves uniforms as the GPU path, and a single joint fits
  // there easily.
  TSkinCapabilitiesScope Gpu(TX3DSkinningCapabilities{true, 4096, 4096, false});
  AddJoint("A", TVector3(1, 0, 0));
  SetMesh({TVector3(0, 0, 0)}, {TVector4(0.5f, 0.5f, 0, 0)}, {0, 9, 0, 0});
  TWarnings W;
  Skin->InternalUpdateSkin();
  Skin->InternalUpdateSkin();
  ASSERT_EQ(W.Count(), 1u);
  // On this path the points are not deformed here, so the corrected index in the field is the
  // visible result: 9 with one joint becomes 0.
  EXPECT_EQ(Geometry->FdSkinJoints0->Items()[1], 0);
}

TEST(X3DSkin, ShapesOfTheSkinAreSkinned) {
  TSkinNode Skin;
  auto* Inside = new TShapeNode();
  Skin.FdShapes->Add(Inside);
  TShapeNode Outside;
  EXPECT_TRUE(SkinContainsShape(&Skin, Inside));
  EXPECT_FALSE(SkinContainsShape(&Skin, &Outside));
  // The material code calls this function through a hook. Comparing the pointers shows that the
  // hook has been installed; if it were not, the two results above would prove nothing about
  // materials.
  EXPECT_EQ(X3DMaterialInfoHooks().SkinContainsShape, &SkinContainsShape);
}

// ---------------------------------------------------------------------------------------------

TEST(X3DTeapot, BuiltInMeshesHaveTheirCountsAndExtents) {
  struct TCase {
    bool Manifold;
    int64_t Points, Indexes, Quads, Triangles;
  };
  // The counts agree with each other: a quad takes five indexes and a triangle four, with the
  // closing -1. The first mesh has 1498 * 5 + 56 * 4 = 7714 and the second 1787 * 5 + 132 * 4 =
  // 9463.
  for (const TCase& C : {TCase{false, 1584, 7714, 1498, 56}, TCase{true, 1895, 9463, 1787, 132}}) {
    TTeapotNode Teapot;
    Teapot.FdManifold->SetValue(C.Manifold);
    // The caller owns the proxy geometry; F and the lists below are views into it and must not
    // outlive it.
    std::unique_ptr<TAbstractGeometryNode> Proxy(ProxyOf(&Teapot));
    auto* F = dynamic_cast<TIndexedFaceSetNode*>(Proxy.get());
    ASSERT_TRUE(F);
    const TVector3List& P = ProxyPoints(F);
    const TInt32List& I = F->FdCoordIndex->Items();
    EXPECT_EQ(P.Count(), C.Points);
    ASSERT_EQ(I.Count(), C.Indexes);
    EXPECT_EQ(F->FdCreaseAngle->Value(), 4.0f);
    // Faces of 3 or 4 distinct points, each ended by -1; every point used.
    int64_t Quads = 0, Triangles = 0;
    std::vector<int32_t> Face;
    std::vector<bool> Used(static_cast<size_t>(P.Count()), false);
    // Edges counts each edge regardless of direction, Directed counts it in the direction a face
    // runs through it. The first shows how many faces meet at an edge, the second whether their
    // winding agrees.
    std::map<std::pair<int32_t, int32_t>, int> Edges, Directed;
    for (int32_t Index : I) {
      // Indexes are gathered until a negative one closes the face; the code below the if handles
      // the finished face and then empties it.
      if (Index >= 0) {
        ASSERT_LT(Index, P.Count());
        Face.push_back(Index);
        Used[static_cast<size_t>(Index)] = true;
        continue;
      }
      (Face.size() == 4 ? Quads : Triangles) += 1;
      // Anything that is not a quad was just counted as a triangle, so this assertion is what
      // makes the triangle count true.
      ASSERT_TRUE(Face.size() == 3 || Face.size() == 4);
      for (size_t K = 0; K < Face.size(); ++K) {
        // The modulo joins the last corner to the first, so the closing edge is counted too.
        const int32_t A = Face[K], B = Face[(K + 1) % Face.size()];
        EXPECT_NE(A, B);
        // Sorting the ends makes 3-7 and 7-3 the same edge.
        ++Edges[{std::min(A, B), std::max(A, B)}];
        ++Directed[{A, B}];
      }
      Face.clear();
    }
    EXPECT_EQ(Quads, C.Quads);
    EXPECT_EQ(Triangles, C.Triangles);
    EXPECT_EQ(std::count(Used.begin(), Used.end(), false), 0);
    // In a manifold mesh at most two faces share an edge. One is accepted as well, so an open
    // border does not fail.
    if (C.Manifold) {
      for (const auto& E : Edges) ASSERT_LE(E.second, 2) << E.first.first << "-" << E.first.second;
    }
    int Twice = 0;
    // Two neighbouring faces with the same orientation run through their shared edge in opposite
    // directions. The same direction twice means that one is flipped, or that a face is doubled.
    for (const auto& E : Directed) Twice += E.second > 1;
    EXPECT_EQ(Twice, 0) << "directed edges used twice";
    TBox3D Box;
    for (const TVector3& V : P) Box.IncludePoint(V);
    // The X extent is 3, the default size; Y and Z are smaller because the teapot is not as high
    // or as deep as it is wide.
    EXPECT_FLOAT_EQ(Box.Data[0].X, -1.5f);
    EXPECT_FLOAT_EQ(Box.Data[1].X, 1.5f);
    EXPECT_NEAR(Box.Data[1].Y, 0.736f, 0.005f);
    EXPECT_NEAR(Box.Data[0].Y, -0.736f, 0.005f);
    EXPECT_NEAR(Box.Data[1].Z, 0.934f, 0.005f);
    EXPECT_NEAR(Box.Data[0].Z, -0.934f, 0.005f);
  }
}

TEST(X3DTeapot, SizeScalesOnlyWhenNotDefault) {
  TTeapotNode Default, Wide;
  // The default size is 3 on each axis, so 6 3 3 gives factors of 6 / 3 = 2 for X and 1 for the
  // others.
  Wide.FdSize->SetValue(TVector3(6, 3, 3));
  Wide.FdSolid->SetValue(false);
  std::unique_ptr<TAbstractGeometryNode> A(ProxyOf(&Default)), B(ProxyOf(&Wide));
  const TVector3List &PA = ProxyPoints(A.get()), &PB = ProxyPoints(B.get());
  ASSERT_EQ(PA.Count(), PB.Count());
  for (int64_t I = 0; I < PA.Count(); ++I) {
    // Compared exactly, unlike the lines below: at the default size the built-in coordinates must
    // arrive without any rounding from a multiplication.
    EXPECT_EQ(PA[I].X, TeapotCoords()[I].X);
    EXPECT_FLOAT_EQ(PB[I].X, 2 * PA[I].X);
    EXPECT_FLOAT_EQ(PB[I].Y, PA[I].Y);
    EXPECT_FLOAT_EQ(PB[I].Z, PA[I].Z);
  }
  EXPECT_TRUE(static_cast<TIndexedFaceSetNode*>(A.get())->FdSolid->Value());
  EXPECT_FALSE(static_cast<TIndexedFaceSetNode*>(B.get())->FdSolid->Value());
  EXPECT_TRUE(Default.AutoGeneratesTexCoords());
  // The proxy is built from these fields, so a change to one of them must be reported as a
  // geometry change, or the shape would keep its old mesh.
  for (TX3DField* F : std::initializer_list<TX3DField*>{Default.FdSize, Default.FdSolid, Default.FdManifold, Default.FdTexCoord})
    EXPECT_EQ(F->ChangeKind(), chGeometry) << F->X3DName();
}

// ---------------------------------------------------------------------------------------------

struct TVemriCase {
  std::vector<std::string> Names;
  int Nodes;
  // True where the number of names differs from the number of nodes.
  bool Warns;
  std::string Result;  // the names of the content's root and of its children after loading
};

// Stands in for loading a file: it gives the inline a ready tree, tells it that loading is
// finished, and returns the resulting names as one string, for example "Root: A B C" when nothing
// is replaced.
std::string VemriLoad(const TVemriCase& C) {
  TVemriInlineNode Inline;
  for (const std::string& N : C.Names) Inline.FdReplaceNames->Items().Add(N);
  for (int I = 0; I < C.Nodes; ++I) Inline.FdReplaceNodes->Add(new TGroupNode("New" + std::to_string(I)));
  auto* Root = new TGroupNode("Root");
  for (const char* N : {"A", "B", "C"}) Root->FdChildren->Add(new TGroupNode(N));
  // The content must be in place before the notification, since the replacement works on the
  // children present at that moment.
  Inline.AddVrml1Child(Root);
  Inline.NotifyChildrenLoaded();
  // The root is read back from the inline and the Root pointer is not used again, because the root
  // itself may be replaced, and its old node may then be gone.
  auto* Content = static_cast<TGroupNode*>(Inline.Vrml1Child(0));
  std::string R = Content->X3DName() + ":";
  for (int32_t I = 0; I < Content->FdChildren->Count(); ++I) R += " " + Content->FdChildren->Items(I)->X3DName();
  return R;
}

TEST(X3DVemriInline, ReplacesNamedNodesOfTheLoadedContent) {
  // Names and nodes pair up by position. In the first case A gets New0 and C gets New1, while B,
  // third in the list, has no partner and stays. In the third, Z matches nothing and the root
  // gives way to New1, which has no children. The last has no nodes at all, so it warns and
  // changes nothing.
  const TVemriCase Cases[] = {
      {{"A", "C", "B"}, 2, true, "Root: New0 B New1"},
      {{"", "B"}, 2, false, "Root: A New1 C"},
      {{"Z", "Root"}, 2, false, "New1:"},
      {{"A"}, 0, true, "Root: A B C"},
  };
  for (const TVemriCase& C : Cases) {
    TWarnings W;
    EXPECT_EQ(VemriLoad(C), C.Result);
    // An assertion, because Last() below needs a warning to exist.
    ASSERT_EQ(W.Count(), C.Warns ? 1u : 0u);
    if (C.Warns) {
      EXPECT_EQ(W.Last(), "VRML/X3D|replaceNames and replaceNodes for VemriInline node should have the same number of items");
    }
  }
}

TEST(X3DVemriInline, ReplacesInAFileAsItLoads) {
  RegisterX3DNodes();
  RegisterX3DModelFormats();  // the file loads through the classic format
  // The second argument is the base URL, so the relative "x3d.x3dv" is looked up in the test data
  // directory.
  TVemriInlineNode Inline("", std::string(TAVREL_TEST_DATA) + "/x3d/");
  Inline.FdUrl->Items().Add("x3d.x3dv");
  Inline.FdReplaceNames->Items().Add("S");
  Inline.FdReplaceNodes->Add(new TGroupNode("New"));
  Inline.LoadInlined(false);
  // Stops the test if loading failed, since both lines below dereference the result.
  ASSERT_TRUE(Inline.Inlined());
  EXPECT_FALSE(Inline.Inlined()->SearchNodeByName(TShapeNode::StaticClassInfo(), "S", false));
  EXPECT_TRUE(Inline.Inlined()->SearchNodeByName(TGroupNode::StaticClassInfo(), "New", false));
}

// ---------------------------------------------------------------------------------------------

TEST(X3DLogger, WritesReceivedValuesByLevel) {
  struct TCase {
    int32_t Level;
    bool Enabled;
    std::string Line;  // empty: nothing written
  };
  // Level 1 is too low for received values, level 2 writes the field, time and value, and level 3
  // adds the sending node. The disabled case uses level 2, which would otherwise write.
  const TCase Cases[] = {
      {1, true, ""},
      {2, false, ""},
      {2, true, "Logger \"L\": received field \"fraction\" (SFFloat). Time: 1.50. Value: 0.25"},
      {3, true,
       "Logger \"L\": received field \"fraction\" (SFFloat). Time: 1.50. Sending node: \"S\" (Group). Value: 0.25"},
  };
  for (const TCase& C : Cases) {
    TLoggerNode Logger("L");
    Logger.FdLevel->SetValue(C.Level);
    Logger.FdEnabled->SetValue(C.Enabled);
    TGroupNode Sender("S");
    // The sender is the field's parent node, which is where the name and type of the sending node
    // in the level 3 line come from.
    TSFFloat Value(&Sender, false, "fraction", 0.25f);
    // Capturing has to begin before the event is sent, as the line is written during the send.
    TLogLines Log;
    Logger.EventWrite->Send(&Value, TX3DTime{1.5, 0});
    std::vector<std::string> Found;
    // Other code may log as well, so only lines that name this logger are kept. The expected text
    // is then searched for inside the line, which allows for a prefix.
    for (const std::string& L : Log.Lines())
      if (L.find("Logger \"L\"") != std::string::npos) Found.push_back(L);
    if (C.Line.empty()) {
      EXPECT_TRUE(Found.empty()) << C.Level;
    } else {
      ASSERT_EQ(Found.size(), 1u) << C.Level;
      EXPECT_NE(Found[0].find(C.Line), std::string::npos) << Found[0];
    }
  }
}

// A node received that names itself back (a light and its shadow map) is written into the log
// line once, its repeat as NULL (it has no name), not without end.
TEST(X3DLogger, WritesANodeThatNamesItselfBackOnce) {
  TLoggerNode Logger("L");
  Logger.FdLevel->SetValue(3);
  auto* Light = new TDirectionalLightNode();
  auto* Map = new TGeneratedShadowMapNode();
  // Closes the loop: the light holds the map as its default shadow map and the map holds the
  // light. Writing the light without remembering what is already being written would recurse
  // forever.
  Light->FdDefaultShadowMap->SetValue(Map);
  Map->FdLight->SetValue(Light);
  TGroupNode Sender("S");
  TSFNode Value(&Sender, false, "light");
  Value.SetValue(Light);
  TLogLines Log;
  Logger.EventWrite->Send(&Value, TX3DTime{1.5, 0});
  std::string Line;
  // If no line is found, Line stays empty and both expectations below fail, so a missing line
  // cannot pass.
  for (const std::string& L : Log.Lines())
    if (L.find("Logger \"L\"") != std::string::npos) Line = L;
  EXPECT_NE(Line.find("DirectionalLight {"), std::string::npos) << Line;
  EXPECT_NE(Line.find("light NULL"), std::string::npos) << Line;
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

TEST(X3DCommonSurfaceShader, AppearanceReadsTheShaderFactors) {
  std::unique_ptr<TAppearanceNode> A(new TAppearanceNode());
  // The appearance has an ordinary material too, so getting the shader's info below shows that the
  // shader takes precedence over it.
  A->SetMaterial(new TMaterialNode());
  auto* Css = new TCommonSurfaceShaderNode();
  A->FdShaders->Add(Css);
  Css->FdAlphaFactor->SetValue(0.25f);
  Css->FdDiffuseFactor->SetValue(TVector3(0.1f, 0.2f, 0.3f));
  auto* Info = dynamic_cast<TPhongMaterialInfo*>(A->ShapeMaterialInfo());
  ASSERT_TRUE(Info);
  EXPECT_EQ(Info, Css->MaterialInfo());
  // Transparency is the complement of the alpha factor, 1 - 0.25 = 0.75. Setting it writes the
  // complement back into the shader node's field, so the info works on the node and not on a copy.
  EXPECT_FLOAT_EQ(Info->Transparency(), 0.75f);
  EXPECT_FLOAT_EQ(Info->DiffuseLikeColor().Y, 0.2f);
  Info->SetTransparency(0.5f);
  EXPECT_FLOAT_EQ(Css->FdAlphaFactor->Value(), 0.5f);
  // The main texture: "multiDiffuseAlphaTexture" before "diffuseTexture", none without either.
  int32_t CoordIndex = 7;
  // CoordIndex starts at 7, so the -1 afterwards shows that the call writes it even when there is
  // no texture, and no stale index is left.
  EXPECT_EQ(Info->MainTextureMapping(A.get(), nullptr, nullptr, CoordIndex), nullptr);
  EXPECT_EQ(CoordIndex, -1);
  auto* Diffuse = new TImageTextureNode();
  auto* Multi = new TImageTextureNode();
  Css->FdDiffuseTexture->SetValue(Diffuse);
  Css->FdDiffuseTextureCoordinatesId->SetValue(2);
  EXPECT_EQ(Info->MainTextureMapping(A.get(), nullptr, nullptr, CoordIndex), Diffuse);
  EXPECT_EQ(CoordIndex, 2);
  // The diffuse texture is still set at this point, so the result is a matter of precedence and
  // not of the one texture left.
  Css->FdMultiDiffuseAlphaTexture->SetValue(Multi);
  EXPECT_EQ(Info->MainTexture(A.get(), nullptr), Multi);
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

// The names of the Toggler's outputs in the order sent, with the status after each action.
struct TTogglerRecord {
  // The receivers capture this, so a record must stay where it was built; copying or moving one
  // would leave them pointing at the old object.
  TTogglerNode Toggler;
  std::string Sent;
  TTogglerRecord() {
    for (TSFBoolEvent* E : {Toggler.EventChanged, Toggler.EventOn, Toggler.EventOff})
      E->AddReceiver(TX3DEventReceive::FromCallable(this, [this](TX3DEvent* Event, TX3DField*, const TX3DTime& Time) {
        Sent += " " + Event->X3DName() + "@" + TEventLog::Num(static_cast<float>(Time.Seconds));
      }));
  }
};

TEST(X3DToggler, ActionsSwitchTheStatusWhileEnabled) {
  struct TCase {
    const char* Action;
    bool Enabled;
    bool Status;  // after the action, from FALSE
    std::string Sent;
  };
  // An output is sent when the status really changes. "reset" and a TRUE for "notStatus" both ask
  // for FALSE, which is already the status, and so send nothing. While disabled, even a direct
  // write to "status" is ignored.
  const TCase Cases[] = {
      {"toggle", true, true, " changed@2 on@2"},
      {"set", true, true, " changed@2 on@2"},
      {"reset", true, false, ""},
      {"status", true, true, " changed@2 on@2"},
      {"notStatus", true, false, ""},
      {"toggle", false, false, ""},
      {"status", false, false, ""},
  };
  for (const TCase& C : Cases) {
    TTogglerRecord R;
    R.Toggler.FdEnabled->SetValue(C.Enabled);
    TSFBool True(nullptr, false, "v", true);
    const std::string Action = C.Action;
    // "status" and "notStatus" are fields with an input event of their own; the other actions are
    // plain events and are looked up by name.
    if (Action == "status")
      R.Toggler.FdStatus->EventIn()->Send(&True, TX3DTime{2, 0});
    else if (Action == "notStatus")
      R.Toggler.FdNotStatus->EventIn()->Send(&True, TX3DTime{2, 0});
    else
      R.Toggler.AnyEvent(Action)->Send(&True, TX3DTime{2, 0});
    EXPECT_EQ(R.Toggler.FdStatus->Value(), C.Status) << C.Action << " " << C.Enabled;
    // The two fields must stay opposite after each action, including those that were ignored.
    EXPECT_EQ(R.Toggler.FdNotStatus->Value(), !C.Status) << C.Action << " " << C.Enabled;
    EXPECT_EQ(R.Sent, C.Sent) << C.Action << " " << C.Enabled;
  }
  // From TRUE, reset reports "off".
  TTogglerRecord R;
  // The value is FALSE on purpose: set and reset act on the arrival of an event, whatever it
  // carries.
  TSFBool Any(nullptr, false, "v", false);
  R.Toggler.EventSet->Send(&Any, TX3DTime{1, 0});
  // Drops what the set above has sent, so that just the reset is compared.
  R.Sent.clear();
  R.Toggler.EventReset->Send(&Any, TX3DTime{3, 0});
  EXPECT_EQ(R.Sent, " changed@3 off@3");
}

TEST(X3DConverter, ForwardsTheSameValueWhileEnabled) {
  for (bool Enabled : {true, false}) {
    TConverterNode Converter;
    Converter.FdEnabled->SetValue(Enabled);
    // Each received value is kept with its time, so a converter that sent a new time in place of
    // the original 4 would fail.
    std::vector<std::pair<float, double>> Out;
    Converter.EventOut->AddReceiver(TX3DEventReceive::FromCallable(&Out, [&Out](TX3DEvent*, TX3DField* V, const TX3DTime& T) {
      Out.emplace_back(static_cast<TSFFloat*>(V)->Value(), T.Seconds);
    }));
    TSFFloat Value(nullptr, false, "v", 0.75f);
    Converter.EventIn->Send(&Value, TX3DTime{4, 0});
    if (Enabled) {
      ASSERT_EQ(Out.size(), 1u);
      EXPECT_EQ(Out[0], std::make_pair(0.75f, 4.0));
    } else {
      EXPECT_TRUE(Out.empty());
    }
  }
}

TEST(X3DPlane, ProxyIsARectangleOfItsSize) {
  TPlaneNode Plane;
  Plane.FdSize->SetValue(TVector2(4, 2));
  Plane.FdSolid->SetValue(false);
  std::unique_ptr<TAbstractGeometryNode> Proxy(ProxyOf(&Plane));
  auto* Q = dynamic_cast<TQuadSetNode*>(Proxy.get());
  ASSERT_TRUE(Q);
  const TVector3List& P = ProxyPoints(Q);
  ASSERT_EQ(P.Count(), 4);
  // The rectangle is centred on the origin in the XY plane, so a size of 4 by 2 gives corners at
  // half of that, (-2, -1, 0) and the opposite (2, 1, 0).
  ExpectPoint(P[0], TVector3(-2, -1, 0));
  ExpectPoint(P[2], TVector3(2, 1, 0));
  EXPECT_FALSE(Q->FdSolid->Value());
}

TEST(X3DMatrixTransform, AppliesItsMatrix) {
  TMatrixTransformNode M;
  TMatrix4 Matrix = TMatrix4::Identity();
  // Doubles X, and the next line adds 5 to Y, so (1, 1, 1) becomes (2, 6, 1).
  Matrix.Data[0][0] = 2;
  Matrix.Data[3][1] = 5;
  M.FdMatrix->SetValue(Matrix);
  TTransformation T;
  ASSERT_TRUE(M.TransformFunctionality());
  // Starting from an identity, the call must update the transform and its inverse together.
  // Mapping (2, 6, 1) back to (1, 1, 1) would fail if the inverse were left behind.
  M.TransformFunctionality()->ApplyTransform(T);
  ExpectPoint(T.Transform.TransformPoint(TVector3(1, 1, 1)), TVector3(2, 6, 1));
  ExpectPoint(T.InverseTransform.TransformPoint(TVector3(2, 6, 1)), TVector3(1, 1, 1));
  EXPECT_EQ(M.FdMatrix->ChangeKind(), chTransform);
}

}  // namespace
}  // namespace x3dtest
