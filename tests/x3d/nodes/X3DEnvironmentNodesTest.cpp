// Backgrounds and fog: side textures, the sky's rotation, the fog functionality, LocalFog in
// the traverse state.
#include <cmath>

#include "X3DNodesTestUtils.h"
#include "X3DReaderTestUtils.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"
#include "x3d/nodes/generated/X3DNodesShaders.h"

namespace x3dtest {
namespace {

// Traverses everything below Root; Visit sees each node with the top state.
template <class F>
void TraverseAll(TX3DNode* Root, F Visit) {
  // The traversal callback is an object pointer plus a member function, so a lambda cannot be
  // passed directly. TWalk carries a pointer to Visit and forwards to it. Both live on this stack
  // frame, which is enough because the callback is used only during the Traverse call below.
  struct TWalk {
    F* Visit;
    // The unused parameters are part of the callback's signature. Returning nullptr reports no
    // result, so the walk goes on to later nodes; the LocalFog test needs it to reach both of its
    // shapes.
    void* Step(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      (*Visit)(Node, Stack->Top());
      return nullptr;
    }
  } Walk{&Visit};
  // Filtering by the base class TX3DNode lets nodes of every class through to Step.
  Root->Traverse(TX3DNode::StaticClassInfo(), TTraversingFunc(&Walk, &TWalk::Step));
}

TEST(X3DBackgrounds, OneFrontUrlGivesANewImageTextureForSideTwoOnly) {
  auto Bg = std::make_unique<TBackgroundNode>("", "file:///scenes/sky/world.x3dv");
  Bg->FdFrontUrl->Items().Add("front.png");
  for (int32_t Side = 0; Side < BackgroundSideCount; ++Side) {
    // This background builds its texture node on request and the caller must free it, hence the
    // unique_ptr. TextureBackground further down works differently: it hands out a node that the
    // graph owns.
    std::unique_ptr<TAbstractTextureNode> T(Bg->Texture(Side));
    if (Side != bsFront) {
      EXPECT_EQ(T, nullptr) << Side;
      continue;
    }
    auto* Image = dynamic_cast<TImageTextureNode*>(T.get());
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->X3DName(), "");
    // The background's base URL has to travel with the new node, because "front.png" is relative
    // and would otherwise not resolve next to world.x3dv.
    EXPECT_EQ(Image->BaseUrl(), "file:///scenes/sky/world.x3dv");
    ASSERT_EQ(Image->FdUrl->Count(), 1);
    EXPECT_EQ(Image->FdUrl->Items()[0], "front.png");
  }
  // Every call makes a new node, with all the side's strings.
  Bg->FdFrontUrl->Items().Add("front.jpg");
  // Both results are kept alive together, so different addresses prove two separate nodes. If the
  // first were freed before the second call, the allocator could give out the same address again.
  std::unique_ptr<TAbstractTextureNode> A(Bg->Texture(bsFront)), B(Bg->Texture(bsFront));
  EXPECT_NE(A.get(), B.get());
  EXPECT_EQ(static_cast<TImageTextureNode*>(A.get())->FdUrl->Count(), 2);
  // A side outside the range throws, on both ends. Null is kept for a valid side that has no
  // texture, so callers can tell the two apart.
  EXPECT_THROW(Bg->Texture(6), EInternalError);
  EXPECT_THROW(Bg->Texture(-1), EInternalError);
}

TEST(X3DBackgrounds, TextureBackgroundGivesItsTextureNodesOnly) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "DEF TB TextureBackground { topTexture Group { } backTexture DEF P PixelTexture { } }\n"));
  ASSERT_TRUE(Root);
  // Root owns the node; TB is a borrowed pointer that is valid while Root lives. The static_cast
  // relies on the class filter given to the search.
  auto* TB = static_cast<TTextureBackgroundNode*>(Root->FindNodeByName(TTextureBackgroundNode::StaticClassInfo(), "TB", {}));
  // A non-texture node on the top gives nil; the back gives its own node, not a copy.
  EXPECT_EQ(TB->Texture(bsTop), nullptr);
  // The result is compared as a plain pointer and not put in a unique_ptr: P belongs to Root, and
  // freeing it here would delete it twice.
  EXPECT_EQ(TB->Texture(bsBack), Root->FindNodeByName(TPixelTextureNode::StaticClassInfo(), "P", {}));
  EXPECT_EQ(TB->Texture(bsFront), nullptr);
  EXPECT_THROW(TB->Texture(6), EInternalError);
}

// The transform mixes a rotation of 1 radian about Y with a scale of 3 and a translation. The
// rotation must come back as axis (0, 1, 0) and angle 1, which requires the scale to be divided
// out of the matrix first.
TEST(X3DBackgrounds, RotationComesOutOfAScaledTransform) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Transform { rotation 0 1 0 1 scale 3 3 3 translation 5 6 7 children DEF B Background { } }\n"));
  ASSERT_TRUE(Root);
  auto* B = static_cast<TBackgroundNode*>(Root->FindNodeByName(TBackgroundNode::StaticClassInfo(), "B", {}));
  // Never traversed: no rotation.
  EXPECT_FLOAT_EQ(B->TransformRotation().W, 0);
  // The visitor does nothing; the traversal is run for its side effect, in which the background
  // records the transform it sits under.
  TraverseAll(Root.get(), [](TX3DNode*, TX3DGraphTraverseState*) {});
  const TVector4 R = B->TransformRotation();
  EXPECT_NEAR(R.X, 0, 1e-5);
  // The sign matters here: axis (0, -1, 0) with angle -1 is the same rotation but would fail, so
  // the test fixes the form as well as the meaning.
  EXPECT_NEAR(R.Y, 1, 1e-5);
  EXPECT_NEAR(R.Z, 0, 1e-5);
  EXPECT_NEAR(R.W, 1, 1e-5);
  EXPECT_FLOAT_EQ(B->TransformScale, 3);
}

// The active children of Node, in order.
std::vector<TX3DNode*> EnvActiveChildren(TX3DNode* Node) {
  // The list holds borrowed pointers, good for comparing with expected nodes while the parent
  // lives.
  std::vector<TX3DNode*> Seen;
  struct TCollect {
    std::vector<TX3DNode*>* Seen;
    void* Step(TX3DNode*, TX3DNode* Child) {
      Seen->push_back(Child);
      return nullptr;
    }
  } Collect{&Seen};
  Node->EnumerateActiveChildren(TEnumerateChildrenFunction(&Collect, &TCollect::Step));
  return Seen;
}

TEST(X3DBackgrounds, EffectsAndShadersAreActiveChildren) {
  auto Bg = std::make_unique<TBackgroundNode>();
  // Nodes made with plain new in this test are handed over to the parent when they are put into
  // one of its fields, so they are not deleted here.
  auto* Effect = new TEffectNode();
  auto* Shader = new TComposedShaderNode();
  // The shader is added before the effect on purpose: the expected order, effect first, can then
  // come only from the enumeration and not from the order of insertion.
  Bg->FdShaders->Add(Shader);
  Bg->FdEffects->Add(Effect);
  EXPECT_EQ(EnvActiveChildren(Bg.get()), (std::vector<TX3DNode*>{Effect, Shader}));

  // ImageBackground adds its texture after the base's; a screen effect has only its shaders.
  auto Image = std::make_unique<TImageBackgroundNode>();
  auto* Texture = new TImageTextureNode();
  Image->FdTexture->SetValue(Texture);
  // The pointers are reused for new nodes; the earlier effect and shader still belong to Bg.
  Effect = new TEffectNode();
  Shader = new TComposedShaderNode();
  Image->FdShaders->Add(Shader);
  Image->FdEffects->Add(Effect);
  EXPECT_EQ(EnvActiveChildren(Image.get()), (std::vector<TX3DNode*>{Effect, Shader, Texture}));
  auto ScreenEffect = std::make_unique<TScreenEffectNode>();
  EXPECT_TRUE(EnvActiveChildren(ScreenEffect.get()).empty());
  auto* First = new TComposedShaderNode();
  auto* Second = new TComposedShaderNode();
  ScreenEffect->FdShaders->Add(First);
  ScreenEffect->FdShaders->Add(Second);
  EXPECT_EQ(EnvActiveChildren(ScreenEffect.get()), (std::vector<TX3DNode*>{First, Second}));
}

TEST(X3DFog, FunctionalityOfFogUnderAScale) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Transform { scale 2 2 2 children DEF F Fog { color 1 0 0 fogType \"EXPONENTIAL\" visibilityRange 40 "
      "volumetric TRUE volumetricDirection 0 0 1 volumetricVisibilityStart 3 } }\n"));
  ASSERT_TRUE(Root);
  TX3DNode* F = Root->FindNodeByName(TFogNode::StaticClassInfo(), "F", {});
  // The functionality is fetched once, before the traversal, and read again after it. It must
  // therefore reflect the node's current state: the scale goes from 1 to 2 through the same
  // pointer.
  auto* Fog = F->Functionality<TFogFunctionality>();
  ASSERT_NE(Fog, nullptr);
  EXPECT_FLOAT_EQ(Fog->TransformScale(), 1);
  TraverseAll(Root.get(), [](TX3DNode*, TX3DGraphTraverseState*) {});
  EXPECT_FLOAT_EQ(Fog->TransformScale(), 2);
  // The range is the field's value; scaling is the renderer's.
  EXPECT_FLOAT_EQ(Fog->VisibilityRange(), 40);
  EXPECT_EQ(Fog->FogType(), ftExponential);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Fog->Color(), TVector3(1, 0, 0)));
  EXPECT_TRUE(Fog->Volumetric());
  EXPECT_TRUE(TVector3::PerfectlyEquals(Fog->VolumetricDirection(), TVector3(0, 0, 1)));
  EXPECT_FLOAT_EQ(Fog->VolumetricVisibilityStart(), 3);
  // The default fog type is linear.
  TFogNode Default;
  EXPECT_EQ(Default.FogFunctionality()->FogType(), ftLinear);
}

// Fog B stands after the shape in the group and still applies to it, so the group's fogs have to
// be found before its other children are visited. The shape outside the group must see no fog, so
// the state has to be restored on leaving.
TEST(X3DFog, OfTwoLocalFogsTheSecondFogsTheGroup) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Transform { scale 4 4 4 children Group { children [ DEF A LocalFog { visibilityRange 5 } "
      "Transform { children DEF S Shape { } } DEF B LocalFog { fogType \"EXPONENTIAL\" } ] } }\n"
      "DEF Outside Shape { }\n"));
  ASSERT_TRUE(Root);
  TX3DNode* A = Root->FindNodeByName(TLocalFogNode::StaticClassInfo(), "A", {});
  TX3DNode* B = Root->FindNodeByName(TLocalFogNode::StaticClassInfo(), "B", {});
  TX3DNode* S = Root->FindNodeByName(TShapeNode::StaticClassInfo(), "S", {});
  TX3DNode* Outside = Root->FindNodeByName(TShapeNode::StaticClassInfo(), "Outside", {});
  std::vector<std::pair<TX3DNode*, TLocalFogNode*>> Fogs;
  TraverseAll(Root.get(), [&](TX3DNode* N, TX3DGraphTraverseState* State) {
    // The fog pointer is copied during the visit because the traverse state changes as the walk
    // moves on.
    if (N == S || N == Outside) Fogs.emplace_back(N, State->LocalFog);
  });
  // The entries are in traversal order, S and then Outside, and this assertion guards the indexing
  // below.
  ASSERT_EQ(Fogs.size(), 2u);
  EXPECT_EQ(Fogs[0].second, B);
  EXPECT_EQ(Fogs[1].second, nullptr);
  EXPECT_NE(A, B);
  auto* Fog = B->Functionality<TFogFunctionality>();
  ASSERT_NE(Fog, nullptr);
  EXPECT_EQ(Fog->FogType(), ftExponential);
  // The scale comes from the Transform around the group, so a LocalFog records its transform like
  // a Fog does.
  EXPECT_FLOAT_EQ(Fog->TransformScale(), 4);
  EXPECT_FLOAT_EQ(A->Functionality<TFogFunctionality>()->VisibilityRange(), 5);
}

TEST(X3DFog, BindingAFogMakesOneVisibleChange) {
  TFakeEventsEngine Engine;
  auto Fog = std::make_unique<TFogNode>();
  // Outside a scene nothing happens.
  Fog->SetBound(true);
  Fog->EventSet_bind->Send(true, TX3DTime{1, 1});
  EXPECT_TRUE(Engine.FogStack.Calls.empty());
  Fog->SetScene(&Engine);
  // With a scene set, binding passes through the engine's fog stack, which logs the node with its
  // flag, and the scene is told of the change.
  Fog->SetBound(true);
  ASSERT_EQ(Engine.FogStack.Calls.size(), 1u);
  EXPECT_EQ(Engine.FogStack.Calls[0].first, Fog.get());
  EXPECT_TRUE(Engine.FogStack.Calls[0].second);
  EXPECT_TRUE(Engine.BackgroundStack.Calls.empty());
  EXPECT_EQ(Engine.FogStack.Top(), Fog.get());
  EXPECT_TRUE(Fog->IsBound);
  ASSERT_EQ(Engine.VisibleChanges.size(), 1u);
  EXPECT_EQ(Engine.VisibleChanges[0], TVisibleChanges{vcNonGeometry});
  // Detaches the fog while the engine still exists, so the node is destroyed without a scene.
  Fog->SetScene(nullptr);
}

// Both kinds of background share one stack. Binding Bg, then Tb, puts Tb on top and unbinds Bg;
// unbinding Tb brings Bg back by itself.
TEST(X3DBackgrounds, BindingGoesToTheBackgroundStack) {
  TFakeEventsEngine Engine;
  auto Bg = std::make_unique<TBackgroundNode>();
  auto Tb = std::make_unique<TTextureBackgroundNode>();
  Bg->SetScene(&Engine);
  Tb->SetScene(&Engine);
  Bg->SetBound(true);
  Tb->SetBound(true);
  EXPECT_EQ(Engine.BackgroundStack.Top(), Tb.get());
  EXPECT_FALSE(Bg->IsBound);
  Tb->SetBound(false);
  EXPECT_EQ(Engine.BackgroundStack.Top(), Bg.get());
  EXPECT_TRUE(Bg->IsBound);
  // Three calls for three SetBound calls: the return of Bg to the top is the stack's own work and
  // adds no fourth.
  EXPECT_EQ(Engine.BackgroundStack.Calls.size(), 3u);
  EXPECT_TRUE(Engine.FogStack.Calls.empty());
  ASSERT_EQ(Engine.VisibleChanges.size(), 3u);
  for (const TVisibleChanges& C : Engine.VisibleChanges) EXPECT_EQ(C, TVisibleChanges{vcNonGeometry});
  Bg->SetScene(nullptr);
  Tb->SetScene(nullptr);
}

}  // namespace
}  // namespace x3dtest
