// Shape, Appearance and the materials: change kinds, active children, the traverse state's shape
// and material information, moving associations when the appearance changes, the material
// information of each material, the TwoSidedMaterial warning, line types and tangent generation.
#include <cmath>
#include <memory>

#include "X3DReaderTestUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesShaders.h"

namespace x3dtest {
namespace {

// The tolerance is absolute, 1e-6 per component, which suits the colour and box values near 1 used
// here. A mismatch is reported at the lines in this helper, and the calling test goes on to its
// next check.
void ExpectVec(const TVector3& V, float X, float Y, float Z) {
  EXPECT_NEAR(V.X, X, 1e-6f);
  EXPECT_NEAR(V.Y, Y, 1e-6f);
  EXPECT_NEAR(V.Z, Z, 1e-6f);
}

// Records every reassociation the shape asks for.
class TReassociatingEngine : public TFakeEventsEngine {
 public:
  // The pointers serve as identities only. They are compared by address and not followed, because
  // a replaced node may already be gone when the test looks at the call.
  struct TCall {
    TX3DNode* OldNode;
    TX3DNode* NewNode;
    void* Associations;
  };
  // Calls pile up in the order they arrive until a test clears the list, so each phase of a test
  // has to clear it before counting.
  std::vector<TCall> Calls;
  // Recording replaces the reassociation itself: nothing is moved here, so a test sees just what
  // the shape asked for.
  void ReassociateNode(TX3DNode* OldNode, TX3DNode* NewNode, void* Associations) override {
    Calls.push_back({OldNode, NewNode, Associations});
  }
};

// The children an enumeration of active children visits, in order.
std::vector<TX3DNode*> ActiveChildren(TX3DNode* Node) {
  // Returning nullptr from the visitor lets the enumeration go on to the next child; the lists of
  // several children expected below depend on that.
  struct TCollect {
    std::vector<TX3DNode*> Out;
    void* Visit(TX3DNode*, TX3DNode* Child) {
      Out.push_back(Child);
      return nullptr;
    }
  } C;
  Node->EnumerateActiveChildren(TEnumerateChildrenFunction(&C, &TCollect::Visit));
  return C.Out;
}

TEST(X3DShapeNodes, ShapeChangeKindsAndRender) {
  std::unique_ptr<TShapeNode> S(new TShapeNode());
  // The box fields carry a change kind of their own, so a new bounding box can be told apart from
  // a new appearance or geometry, which both ask for a full rebuild.
  EXPECT_EQ(S->FdBboxCenter->ChangeKind(), chShapeBoundingBox);
  EXPECT_EQ(S->FdBboxSize->ChangeKind(), chShapeBoundingBox);
  EXPECT_EQ(S->FdAppearance->ChangeKind(), chRebuildAll);
  EXPECT_EQ(S->FdGeometry->ChangeKind(), chRebuildAll);
  EXPECT_TRUE(S->BBox().IsEmpty());
  // The corners are turned into centre and size: from (0, 0, 0) to (2, 4, 6) the centre is the
  // midpoint (1, 2, 3) and the size is the difference (2, 4, 6). The untouched fields above stand
  // for an empty box.
  S->SetBBox(TBox3D{{{0, 0, 0}, {2, 4, 6}}});
  ExpectVec(S->FdBboxCenter->Value(), 1, 2, 3);
  ExpectVec(S->FdBboxSize->Value(), 2, 4, 6);

  // The reader accepts "render" as another name of the visibility field. Writing the node back
  // uses the name "visible", so a file read and saved again changes its spelling but keeps the
  // value.
  std::unique_ptr<TX3DRootNode> Root(ReadText("#X3D V3.2 utf8\nPROFILE Interchange\nShape { render FALSE }\n"));
  ASSERT_TRUE(Root);
  auto* Shape = dynamic_cast<TShapeNode*>(Root->FdChildren->Items(0));
  ASSERT_TRUE(Shape);
  EXPECT_FALSE(Shape->GetVisible());
  TMemoryStream Out;
  WriteX3DClassicStream(Root.get(), Out);
  // The string is built with an explicit length, since the bytes in the stream need not end in a
  // zero.
  const std::string Text(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size()));
  EXPECT_NE(Text.find("visible FALSE"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("render"), std::string::npos) << Text;
}

TEST(X3DShapeNodes, ActiveChildrenNeedGeometry) {
  std::unique_ptr<TShapeNode> S(new TShapeNode());
  // Child nodes are bare pointers without a delete in the tests. The field that receives one keeps
  // it alive, and just the topmost node sits in a unique_ptr.
  auto* A = new TAppearanceNode();
  S->SetAppearance(A);
  // Without geometry nothing is active, not even the appearance.
  EXPECT_TRUE(ActiveChildren(S.get()).empty());
  auto* Box = new TBoxNode();
  S->SetGeometry(Box);
  EXPECT_EQ(ActiveChildren(S.get()), (std::vector<TX3DNode*>{A, Box}));

  // Appearance: fill, line, material, shaders, texture, texture transform; not the others.
  auto* Fill = new TFillPropertiesNode();
  auto* Line = new TLinePropertiesNode();
  auto* M = new TMaterialNode();
  auto* Css = new TCommonSurfaceShaderNode();
  auto* Tex = new TImageTextureNode();
  auto* TT = new TTextureTransformNode();
  // The fields are filled in the reverse of the expected order. The check below therefore proves
  // that the enumeration has a fixed order of its own, rather than following the order of
  // assignment.
  A->FdTextureTransform->SetValue(TT);
  A->FdTexture->SetValue(Tex);
  A->FdShaders->Add(Css);
  A->FdMaterial->SetValue(M);
  A->FdLineProperties->SetValue(Line);
  A->FdFillProperties->SetValue(Fill);
  // Point properties and back material are set to real nodes, so their absence from the list shows
  // that they are skipped and not merely empty.
  A->FdPointProperties->SetValue(new TPointPropertiesNode());
  A->FdBackMaterial->SetValue(new TMaterialNode());
  EXPECT_EQ(ActiveChildren(A), (std::vector<TX3DNode*>{Fill, Line, M, Css, Tex, TT}));
  EXPECT_EQ(A->FindCommonSurfaceShader(), Css);
}

TEST(X3DShapeNodes, TraverseStateShapeAndMaterialInfo) {
  // The three shapes cover the three cases of the traverse state: an appearance with a material,
  // an appearance without one, and no appearance at all.
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "DEF S Shape { appearance DEF A Appearance { material DEF M Material { } } geometry Box { } }\n"
      "DEF S2 Shape { appearance DEF A2 Appearance { } geometry Box { } }\n"
      "DEF S3 Shape { geometry Box { } }\n"));
  ASSERT_TRUE(Root);
  // The pointers are copied out during each visit, because the top of the stack describes the node
  // being visited and does not stay the same for the next one.
  struct TSeen {
    std::vector<TX3DNode*> Shapes, Appearances;
    std::vector<TMaterialInfo*> Infos;
    void* Visit(TX3DNode*, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      TX3DGraphTraverseState* T = Stack->Top();
      Shapes.push_back(T->ShapeNode);
      Appearances.push_back(T->Appearance);
      Infos.push_back(T->MaterialInfo());
      return nullptr;
    }
  } Seen;
  GlobalTraverseStateStack();
  // Asking for box nodes gives one visit per shape in file order, so indexes 0, 1 and 2 below
  // stand for S, S2 and S3.
  Root->Traverse(TBoxNode::StaticClassInfo(), TTraversingFunc(&Seen, &TSeen::Visit));
  // The count has to be fatal when wrong, since the checks below index into the vectors and follow
  // the pointers.
  ASSERT_EQ(Seen.Shapes.size(), 3u);
  auto* M = dynamic_cast<TMaterialNode*>(Root->FindNodeByName(TMaterialNode::StaticClassInfo(), "M", {}));
  auto* A2 = dynamic_cast<TAppearanceNode*>(Root->FindNodeByName(TAppearanceNode::StaticClassInfo(), "A2", {}));
  ASSERT_TRUE(M && A2);
  EXPECT_EQ(Seen.Shapes[0]->X3DName(), "S");
  EXPECT_EQ(Seen.Appearances[0]->X3DName(), "A");
  EXPECT_EQ(Seen.Infos[0], M->MaterialInfo());
  // An appearance without a material still yields information, namely its own fallback object.
  // Only the shape without an appearance gives null, so users of the traverse state must be ready
  // for that.
  EXPECT_EQ(Seen.Infos[1], A2->FallbackMaterialInfo());
  EXPECT_EQ(Seen.Appearances[2], nullptr);
  EXPECT_EQ(Seen.Infos[2], nullptr);
}

TEST(X3DShapeNodes, AppearanceChangeReassociates) {
  // The engine is declared before the shape and so is destroyed after it; the shape holds a plain
  // pointer to it while attached.
  TReassociatingEngine Engine;
  std::unique_ptr<TShapeNode> S(new TShapeNode());
  auto* A1 = new TAppearanceNode();
  auto* M1 = new TMaterialNode();
  A1->SetMaterial(M1);
  S->SetAppearance(A1);
  // Only the address of this variable matters. It gives the association a value that can be
  // recognised in the recorded calls.
  int Marker = 0;
  S->ShapeTreeAssociation = &Marker;
  // The scene is attached after the first appearance is in place, so that assignment asks for
  // nothing and the list starts empty for the swap below.
  S->SetScene(&Engine);

  auto* A2 = new TAppearanceNode();
  auto* M2 = new TPhysicalMaterialNode();
  A2->SetMaterial(M2);
  S->FdAppearance->SetValue(A2);
  // One assignment leads to two requests, first for the appearance and then for its material. The
  // materials are paired by their place in the appearance, so a Material may be followed by a
  // PhysicalMaterial.
  ASSERT_EQ(Engine.Calls.size(), 2u);
  EXPECT_EQ(Engine.Calls[0].OldNode, A1);
  EXPECT_EQ(Engine.Calls[0].NewNode, A2);
  EXPECT_EQ(Engine.Calls[0].Associations, &Marker);
  EXPECT_EQ(Engine.Calls[1].OldNode, M1);
  EXPECT_EQ(Engine.Calls[1].NewNode, M2);

  // The same material in both appearances: only the appearance moves.
  Engine.Calls.clear();
  auto* A3 = new TAppearanceNode();
  // M2 is now shared by A2 and A3, so it survives when the shape lets go of A2.
  A3->SetMaterial(M2);
  S->FdAppearance->SetValue(A3);
  ASSERT_EQ(Engine.Calls.size(), 1u);
  EXPECT_EQ(Engine.Calls[0].NewNode, A3);

  // To nothing: appearance and material go to nil.
  Engine.Calls.clear();
  S->FdAppearance->SetValue(nullptr);
  // The first of the two requests is for A3 and the second for M2. Both are needed, or the
  // associations would go on pointing from nodes the shape no longer uses.
  ASSERT_EQ(Engine.Calls.size(), 2u);
  EXPECT_EQ(Engine.Calls[1].OldNode, M2);
  EXPECT_EQ(Engine.Calls[1].NewNode, nullptr);

  // Without a scene nothing is asked.
  S->SetScene(nullptr);
  Engine.Calls.clear();
  S->FdAppearance->SetValue(new TAppearanceNode());
  EXPECT_TRUE(Engine.Calls.empty());
}

TEST(X3DShapeNodes, MaterialInformation) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "DEF M Material { diffuseColor 0.8 0.8 0.8 ambientIntensity 0.2 mirror 0.25 transparency 0.5\n"
      "  specularColor 0.1 0.2 0.3 emissiveColor 0.4 0.5 0.6 shininess 0.7 }\n"
      "DEF R Material { reflSpecular [0.1 0.2 0.3, 0.5 0.5 0.5] transDiffuse 0.9 0.8 0.7 reflSpecularExp 20 }\n"));
  ASSERT_TRUE(Root);
  auto* M = dynamic_cast<TMaterialNode*>(Root->FindNodeByName(TMaterialNode::StaticClassInfo(), "M", {}));
  auto* R = dynamic_cast<TMaterialNode*>(Root->FindNodeByName(TMaterialNode::StaticClassInfo(), "R", {}));
  ASSERT_TRUE(M && R);
  auto* I = dynamic_cast<TMaterialNode::TMyMaterialInfo*>(M->MaterialInfo());
  ASSERT_TRUE(I);
  EXPECT_EQ(M->MaterialInfo(), I);
  EXPECT_EQ(I->Node(), M);
  // Ambient is the product of ambientIntensity and the diffuse colour: 0.2 * 0.8 = 0.16 in each
  // component.
  ExpectVec(I->AmbientColor(), 0.16f, 0.16f, 0.16f);
  ExpectVec(I->MainColor(), 0.8f, 0.8f, 0.8f);
  ExpectVec(I->SpecularLikeColor(), 0.1f, 0.2f, 0.3f);
  ExpectVec(I->EmissiveLikeColor(), 0.4f, 0.5f, 0.6f);
  EXPECT_FLOAT_EQ(I->Shininess(), 0.7f);
  EXPECT_FLOAT_EQ(I->Transparency(), 0.5f);
  // The single number mirror 0.25 becomes a grey of that strength.
  ExpectVec(I->ReflectionColor(), 0.25f, 0.25f, 0.25f);
  // Empty engine fields: the Phong defaults.
  ExpectVec(I->ReflSpecular(), 0.25f, 0.25f, 0.25f);
  // The fallbacks are derived from the ordinary fields: diffuse reflection is the diffuse colour
  // 0.8, specular transmission is the transparency 0.5 as a grey, and diffuse transmission comes
  // to 0.5 * 0.8 = 0.4.
  ExpectVec(I->ReflDiffuse(), 0.8f, 0.8f, 0.8f);
  ExpectVec(I->TransSpecular(), 0.5f, 0.5f, 0.5f);
  ExpectVec(I->TransDiffuse(), 0.4f, 0.4f, 0.4f);
  // Both exponents fall back to this constant; the shininess of 0.7 in the file plays no part in
  // them.
  EXPECT_FLOAT_EQ(I->ReflSpecularExp(), 1000000);
  EXPECT_FLOAT_EQ(I->TransSpecularExp(), 1000000);

  auto* J = static_cast<TPhongMaterialInfo*>(R->MaterialInfo());
  // The field lists two colours, and the information takes the first one. The second, 0.5 0.5 0.5,
  // has no effect here.
  ExpectVec(J->ReflSpecular(), 0.1f, 0.2f, 0.3f);
  ExpectVec(J->TransDiffuse(), 0.9f, 0.8f, 0.7f);
  EXPECT_FLOAT_EQ(J->ReflSpecularExp(), 20);

  // Nothing is cached, and setting goes to the fields.
  M->SetDiffuseColor(TVector3(1, 0, 0));
  // The information object obtained before the change already gives the new product, 0.2 * 1 = 0.2
  // in red and 0 elsewhere.
  ExpectVec(I->AmbientColor(), 0.2f, 0, 0);
  I->SetMainColor(TVector3(0, 1, 0));
  ExpectVec(M->GetDiffuseColor(), 0, 1, 0);
  // Opacity is stored as its complement: 1 - 0.75 = 0.25 goes into the transparency field.
  I->SetOpacity(0.75f);
  EXPECT_FLOAT_EQ(M->GetTransparency(), 0.25f);
  I->SetEmissiveLikeColor(TVector3(1, 1, 1));
  ExpectVec(M->GetEmissiveColor(), 1, 1, 1);

  // The pair is major and minor version. This node class refuses VRML 1.0 and accepts 2.0 onwards
  // as far as tested here.
  EXPECT_FALSE(M->SuitsVersion(TX3DVersion{1, 0}));
  EXPECT_TRUE(M->SuitsVersion(TX3DVersion{2, 0}));
}

TEST(X3DShapeNodes, PhysicalAndUnlitInformation) {
  std::unique_ptr<TPhysicalMaterialNode> P(new TPhysicalMaterialNode());
  P->SetBaseColor(TVector3(0.1f, 0.2f, 0.3f));
  P->SetMetallic(0.4f);
  P->SetRoughness(0.6f);
  P->SetTransparency(0.1f);
  // The cast proves that the node creates its own kind of information, which is needed to reach
  // the metallic and roughness values missing from the general interface.
  auto* PI = dynamic_cast<TPhysicalMaterialNode::TMyPhysicalMaterialInfo*>(P->MaterialInfo());
  ASSERT_TRUE(PI);
  ExpectVec(PI->MainColor(), 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(PI->Metallic(), 0.4f);
  EXPECT_FLOAT_EQ(PI->Roughness(), 0.6f);
  EXPECT_FLOAT_EQ(PI->Transparency(), 0.1f);
  // The main colour of a physical material is its base colour in both directions: reading gives
  // the field and setting writes to it.
  PI->SetMainColor(TVector3(1, 1, 0));
  ExpectVec(P->GetBaseColor(), 1, 1, 0);

  std::unique_ptr<TUnlitMaterialNode> U(new TUnlitMaterialNode());
  auto* UI = dynamic_cast<TUnlitMaterialNode::TMyUnlitMaterialInfo*>(U->MaterialInfo());
  ASSERT_TRUE(UI);
  // The main colour of an unlit material is its emissive colour. A node made in code starts out
  // white, and that white counts as the default value, just as it does for nodes read from a file
  // below.
  ExpectVec(UI->MainColor(), 1, 1, 1);
  EXPECT_TRUE(U->FdEmissiveColor->IsDefaultValue());
  UI->SetMainColor(TVector3(0.5f, 0.5f, 0.5f));
  ExpectVec(U->GetEmissiveColor(), 0.5f, 0.5f, 0.5f);
  EXPECT_FALSE(U->FdEmissiveColor->IsDefaultValue());

  // Read from a file: no emissiveColor means white, 1 1 1 is the default value.
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V4.0 utf8\nPROFILE Interchange\nDEF A UnlitMaterial { } DEF B UnlitMaterial { emissiveColor 1 1 1 }\n"));
  ASSERT_TRUE(Root);
  for (const char* Name : {"A", "B"}) {
    auto* N = dynamic_cast<TUnlitMaterialNode*>(Root->FindNodeByName(TUnlitMaterialNode::StaticClassInfo(), Name, {}));
    ASSERT_TRUE(N);
    ExpectVec(N->MaterialInfo()->EmissiveLikeColor(), 1, 1, 1);
    // The name is added to the message because both nodes run through the same lines, and a
    // failure would not otherwise tell which one it was.
    EXPECT_TRUE(N->FdEmissiveColor->IsDefaultValue()) << Name;
  }
}

TEST(X3DShapeNodes, AppearanceWithoutMaterialIsEmissiveWhite) {
  std::unique_ptr<TAppearanceNode> A(new TAppearanceNode());
  auto* Tex = new TImageTextureNode();
  A->SetTexture(Tex);
  TMaterialInfo* F = A->ShapeMaterialInfo();
  // Fatal when wrong, since everything below works on F as the fallback object.
  ASSERT_EQ(F, A->FallbackMaterialInfo());
  EXPECT_TRUE(dynamic_cast<TUnlitMaterialInfo*>(F));
  ExpectVec(F->EmissiveLikeColor(), 1, 1, 1);
  ExpectVec(F->MainColor(), 1, 1, 1);
  EXPECT_FLOAT_EQ(F->Transparency(), 0);
  // Setters on the fallback are accepted but have no effect, because there is no material field to
  // store into. The colour stays white and the transparency 0.
  F->SetEmissiveLikeColor(TVector3(0, 0, 0));
  F->SetTransparency(0.5f);
  ExpectVec(F->EmissiveLikeColor(), 1, 1, 1);
  EXPECT_FLOAT_EQ(F->Transparency(), 0);
  // The start value 7 is one the call would not give, so finding -1 afterwards proves that the
  // index was written.
  int32_t Index = 7;
  // State and geometry may be null here, since a texture taken from the appearance needs no
  // texture coordinates looked up by name. The index -1 says that no particular coordinate node
  // was chosen.
  EXPECT_EQ(F->MainTextureMapping(A.get(), nullptr, nullptr, Index), Tex);
  EXPECT_EQ(Index, -1);
  EXPECT_EQ(F->MainTexture(A.get(), nullptr), Tex);

  // A material later: the appearance uses it and keeps its fallback object.
  auto* M = new TUnlitMaterialNode();
  A->SetMaterial(M);
  EXPECT_EQ(A->ShapeMaterialInfo(), M->MaterialInfo());
  // The fallback is the same object as before the material arrived, so a pointer taken earlier
  // stays usable.
  EXPECT_EQ(A->FallbackMaterialInfo(), F);
}

TEST(X3DShapeNodes, MainTextureOfMaterials) {
  // A triangle set with two named texture coordinate nodes.
  std::unique_ptr<TIndexedTriangleSetNode> G(new TIndexedTriangleSetNode());
  // The position in this list is what a mapping resolves to: "first" gives 0 and "second" gives 1.
  auto* Multi = new TMultiTextureCoordinateNode();
  auto* T0 = new TTextureCoordinateNode();
  T0->FdMapping->SetValue("first");
  auto* T1 = new TTextureCoordinateNode();
  T1->FdMapping->SetValue("second");
  Multi->FdTexCoord->Add(T0);
  Multi->FdTexCoord->Add(T1);
  G->FdTexCoord->SetValue(Multi);

  std::unique_ptr<TAppearanceNode> A(new TAppearanceNode());
  auto* AppTex = new TImageTextureNode();
  A->SetTexture(AppTex);
  auto* M = new TMaterialNode();
  A->SetMaterial(M);
  TMaterialInfo* I = M->MaterialInfo();
  int32_t Index = 5;
  // A material without a diffuse texture falls back to the texture of the appearance, and the
  // index then becomes -1 even though the geometry has named coordinates.
  EXPECT_EQ(I->MainTextureMapping(A.get(), nullptr, G.get(), Index), AppTex);
  EXPECT_EQ(Index, -1);

  auto* Diffuse = new TImageTextureNode();
  M->SetDiffuseTexture(Diffuse);
  // The name is compared with the mapping of each coordinate node. It matches T1, the second in
  // the list, which gives index 1 below.
  M->SetDiffuseTextureMapping("second");
  EXPECT_EQ(I->MainTexture(A.get(), nullptr), Diffuse);
  EXPECT_EQ(I->MainTextureMapping(A.get(), nullptr, G.get(), Index), Diffuse);
  EXPECT_EQ(Index, 1);

  // A MultiTexture in the material's field counts as empty; the appearance's MultiTexture is used.
  auto* AppMulti = new TMultiTextureNode();
  A->SetTexture(AppMulti);
  M->FdDiffuseTexture->SetValue(new TMultiTextureNode());
  // The mapping "second" is still set on the material, yet the index is -1: a mapping counts only
  // together with the material's own texture.
  EXPECT_EQ(I->MainTextureMapping(A.get(), nullptr, G.get(), Index), AppMulti);
  EXPECT_EQ(Index, -1);

  // PhysicalMaterial and UnlitMaterial use their base and emissive textures.
  auto* P = new TPhysicalMaterialNode();
  auto* Base = new TImageTextureNode();
  P->SetBaseTexture(Base);
  P->SetBaseTextureMapping("first");
  A->SetMaterial(P);
  EXPECT_EQ(P->MaterialInfo()->MainTextureMapping(A.get(), nullptr, G.get(), Index), Base);
  // Index 0 is a real match with the first coordinate node and must not be confused with -1.
  EXPECT_EQ(Index, 0);
  auto* U = new TUnlitMaterialNode();
  A->SetMaterial(U);
  // No emissive texture is set yet, so the unlit material also falls back to the appearance.
  // Setting one below takes precedence at once, without assigning the material again.
  EXPECT_EQ(U->MaterialInfo()->MainTexture(A.get(), nullptr), AppMulti);
  auto* Emissive = new TImageTextureNode();
  U->SetEmissiveTexture(Emissive);
  EXPECT_EQ(U->MaterialInfo()->MainTexture(A.get(), nullptr), Emissive);

  // TwoSidedMaterial: always the appearance's texture.
  auto* Two = new TTwoSidedMaterialNode();
  A->SetMaterial(Two);
  EXPECT_EQ(Two->MaterialInfo()->MainTextureMapping(A.get(), nullptr, G.get(), Index), AppMulti);
  EXPECT_EQ(Index, -1);
}

TEST(X3DShapeNodes, CommonSurfaceShaderInformationComesFirst) {
  std::unique_ptr<TAppearanceNode> A(new TAppearanceNode());
  auto* M = new TMaterialNode();
  A->SetMaterial(M);
  // Another kind of shader comes first in the list, so the search has to pass over it to find the
  // common surface shader.
  A->FdShaders->Add(new TComposedShaderNode());
  auto* Css = new TCommonSurfaceShaderNode();
  A->FdShaders->Add(Css);
  EXPECT_EQ(A->FindCommonSurfaceShader(), Css);
  // Without the shader module's answer the material's information serves.
  auto* Saved = TAppearanceNode::CommonSurfaceShaderInfo;
  // The hook is a static function pointer shared by all appearances. With it null, the presence of
  // the shader alone does not change which information is used.
  TAppearanceNode::CommonSurfaceShaderInfo = nullptr;
  EXPECT_EQ(A->ShapeMaterialInfo(), M->MaterialInfo());
  // A lambda that converts to a plain function pointer cannot capture anything, so the address of
  // the local Info reaches it through a static variable.
  static TTestPhongInfo* ShaderInfo = nullptr;
  TTestPhongInfo Info(Css);
  ShaderInfo = &Info;
  TAppearanceNode::CommonSurfaceShaderInfo = [](TX3DNode*) -> TMaterialInfo* { return ShaderInfo; };
  EXPECT_EQ(A->ShapeMaterialInfo(), &Info);
  // The hook has to be restored before Info goes out of scope, or later tests would get a pointer
  // to a dead object. The checks above are non-fatal so that this line is reached even when one
  // fails.
  TAppearanceNode::CommonSurfaceShaderInfo = Saved;
}

TEST(X3DShapeNodes, TwoSidedMaterialWarnsOnce) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "DEF T TwoSidedMaterial { separateBackColor TRUE diffuseColor 0.1 0.2 0.3 ambientIntensity 0.5\n"
      "  backDiffuseColor 1 0 0 }\n"
      "DEF F TwoSidedMaterial { }\n"));
  ASSERT_TRUE(Root);
  auto* T = dynamic_cast<TTwoSidedMaterialNode*>(Root->FindNodeByName(TTwoSidedMaterialNode::StaticClassInfo(), "T", {}));
  auto* F = dynamic_cast<TTwoSidedMaterialNode*>(Root->FindNodeByName(TTwoSidedMaterialNode::StaticClassInfo(), "F", {}));
  ASSERT_TRUE(T && F);
  // Warnings are collected from here on, after reading, so the counts below concern the material
  // information alone.
  TWarnings W;
  auto* I = dynamic_cast<TTwoSidedMaterialNode::TTwoSidedMaterialInfo*>(T->MaterialInfo());
  ASSERT_TRUE(I);
  ExpectVec(I->DiffuseLikeColor(), 0.1f, 0.2f, 0.3f);
  ExpectVec(I->MainColor(), 0.1f, 0.2f, 0.3f);
  ExpectVec(I->DiffuseLikeColor(), 0.1f, 0.2f, 0.3f);
  // Three colour reads through two different getters led to a single warning, because the
  // information object remembers that it has warned.
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "TwoSidedMaterial X3D node (" + T->DescriptiveName() +
                                   ") with SeparateBackColor = true is not supported yet");
  EXPECT_TRUE(I->Warned());
  // The front values are used: 0.5 * (0.1, 0.2, 0.3) = (0.05, 0.1, 0.15). The red backDiffuseColor
  // from the file shows up in none of the results.
  ExpectVec(I->AmbientColor(), 0.05f, 0.1f, 0.15f);
  ExpectVec(I->ReflectionColor(), 0, 0, 0);
  EXPECT_FLOAT_EQ(I->ReflSpecularExp(), 1000000);

  // The colour itself is of no interest; reading it is what could warn. This node does not ask for
  // separate back colours, so the count stays at 1.
  F->MaterialInfo()->MainColor();
  EXPECT_EQ(W.Count(), 1u);
}

TEST(X3DShapeNodes, LineTypes) {
  TLinePropertiesNode L;
  // Values 2 to 5 have patterns of their own. The neighbours outside the known range, -1 and 6,
  // check that an unknown number falls back to a solid line.
  const std::pair<int32_t, TLineType> Cases[] = {{0, ltSolid},  {1, ltSolid},   {2, ltDashed},      {3, ltDotted},
                                                 {4, ltDashDot}, {5, ltDashDotDot}, {6, ltSolid}, {-1, ltSolid}};
  for (const auto& [Value, Expected] : Cases) {
    L.FdLinetype->SetValue(Value);
    EXPECT_EQ(L.LineType(), Expected) << Value;
  }
}

// A Shape with an IndexedTriangleSet of Points, one normal and texture point per coordinate, and a
// material with a normal texture.
struct TTangentFixture {
  // The shape keeps the whole graph alive. The other members are plain pointers into it, for tests
  // that change or inspect a single node.
  std::unique_ptr<TShapeNode> Shape{new TShapeNode()};
  TAbstractComposedGeometryNode* Geometry = nullptr;
  // Stays null when the fixture is built with Indexed false.
  TIndexedTriangleSetNode* Triangles = nullptr;
  TNormalNode* Normal = new TNormalNode();

  // Points may be at most 5, the length of the two tables below. Normals has no such limit, as the
  // same vector is added each time. The index list is used only when Indexed is true.
  explicit TTangentFixture(const std::vector<int32_t>& Index, int Points = 3, int Normals = 3, bool Indexed = true) {
    if (Indexed) {
      Triangles = new TIndexedTriangleSetNode();
      Triangles->FdIndex->Send(Index);
      Geometry = Triangles;
    } else {
      Geometry = new TIndexedFaceSetNode();
    }
    auto* Coord = new TCoordinateNode();
    auto* Tex = new TTextureCoordinateNode();
    // Each texture point is half of the position's X and Y, for example (2, 2, 0) and (1, 1). The
    // first texture coordinate thus grows along +X, which fixes the tangent direction the tests
    // expect.
    const TVector3 P[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {4, 4, 0}};
    const TVector2 T[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}};
    for (int I = 0; I < Points; ++I) {
      Coord->FdPoint->Items().Add(P[I]);
      Tex->FdPoint->Items().Add(T[I]);
    }
    // The vector has length 1, since 0.36 + 0.64 = 1, and is at right angles to +X.
    for (int I = 0; I < Normals; ++I) Normal->FdVector->Items().Add(TVector3(0, 0.6f, 0.8f));
    Geometry->FdCoord->SetValue(Coord);
    Geometry->FdTexCoord->SetValue(Tex);
    Geometry->FdNormal->SetValue(Normal);
    Shape->SetGeometry(Geometry);
    auto* A = new TAppearanceNode();
    auto* M = new TPhysicalMaterialNode();
    // An empty texture node is enough, because tangent generation depends on a normal texture
    // being present and not on its image.
    M->FdNormalTexture->SetValue(new TImageTextureNode());
    A->SetMaterial(M);
    Shape->SetAppearance(A);
  }
};

TEST(X3DShapeNodes, TangentsOnATriangleSet) {
  // The incomplete last triple is ignored.
  TTangentFixture F({0, 1, 2, 3}, 3);
  // The list holds one full triangle and a leftover index 3. That index is beyond the three points
  // but causes no error, as it belongs to no complete triple.
  F.Shape->GenerateTangents();
  auto* T = dynamic_cast<TTangentNode*>(F.Geometry->FdTangent->Value());
  ASSERT_TRUE(T);
  // There is one tangent per coordinate, not per index, so 3 rather than 4.
  ASSERT_EQ(T->FdVector->Count(), 3);
  for (int I = 0; I < 3; ++I) {
    const TVector4 V = T->FdVector->Items()[I];
    EXPECT_FLOAT_EQ(V.W, 1);
    // Along +X (s grows with X), already orthogonal to the normal (0, 0.6, 0.8).
    EXPECT_NEAR(V.X, 1, 1e-5f);
    EXPECT_NEAR(V.Y, 0, 1e-5f);
    EXPECT_NEAR(V.Z, 0, 1e-5f);
  }
  // Already has one: nothing changes.
  F.Shape->GenerateTangents();
  // The same node is still in the field, so calling again is harmless and tangents supplied
  // earlier are kept.
  EXPECT_EQ(F.Geometry->FdTangent->Value(), T);
}

TEST(X3DShapeNodes, TangentsOrthogonalToTheNormal) {
  TTangentFixture F({0, 1, 2});
  // This normal leans towards +X, with a dot product of 0.6. Taking that part away from (1, 0, 0)
  // leaves (0.64, 0, -0.48), which has length 0.8 and becomes (0.8, 0, -0.6).
  for (int I = 0; I < 3; ++I) F.Normal->FdVector->Items()[I] = TVector3(0.6f, 0, 0.8f);
  F.Shape->GenerateTangents();
  auto* T = dynamic_cast<TTangentNode*>(F.Geometry->FdTangent->Value());
  ASSERT_TRUE(T);
  const TVector4 V = T->FdVector->Items()[0];
  // The dot product with the normal leaves out Y because the normal's Y is 0. The next line checks
  // that the length was restored after the correction.
  EXPECT_NEAR(V.X * 0.6f + V.Z * 0.8f, 0, 1e-5f);
  EXPECT_NEAR(V.X * V.X + V.Y * V.Y + V.Z * V.Z, 1, 1e-5f);
}

TEST(X3DShapeNodes, TangentIndexErrorLeavesGeometryUnchanged) {
  TTangentFixture F({0, 1, 3}, 3);
  // Created after the fixture, so it counts only nodes destroyed from here on.
  TNodeDeaths Deaths;
  try {
    F.Shape->GenerateTangents();
    // Reached only if nothing was thrown. It ends the test by returning, so the handler below does
    // not take it for the expected exception.
    FAIL() << "no exception";
  } catch (const EInvalidGeometryIndex& E) {
    // The message names the whole triple and the number of points. Index 3 is the first invalid
    // one when there are 3 points.
    EXPECT_STREQ(E.what(), "Invalid index in geometry: 0, 1, 3, but count is 3");
  }
  EXPECT_EQ(F.Geometry->FdTangent->Value(), nullptr);
  // The partly filled node is gone.
  EXPECT_EQ(Deaths.Dead.size(), 1u);
}

TEST(X3DShapeNodes, TangentsNeedEveryCondition) {
  {
    // Each block builds a fresh fixture that would get tangents and breaks one condition, so an
    // empty tangent field can be traced to that condition.
    TTangentFixture F({}, 3, 3, false);  // IndexedFaceSet
    F.Shape->GenerateTangents();
    EXPECT_EQ(F.Geometry->FdTangent->Value(), nullptr);
  }
  {
    // The indexes themselves are valid here; the mismatch in counts alone is enough to leave the
    // geometry without tangents.
    TTangentFixture F({0, 1, 2}, 5, 4);  // 4 normals for 5 points
    F.Shape->GenerateTangents();
    EXPECT_EQ(F.Geometry->FdTangent->Value(), nullptr);
  }
  {
    TTangentFixture F({0, 1, 2});
    F.Geometry->FdNormalPerVertex->SetValue(false);
    F.Shape->GenerateTangents();
    EXPECT_EQ(F.Geometry->FdTangent->Value(), nullptr);
  }
  {
    TTangentFixture F({0, 1, 2});
    // The cast is valid because the fixture always uses a PhysicalMaterial, which is a one-sided
    // material.
    static_cast<TAbstractOneSidedMaterialNode*>(F.Shape->GetAppearance()->GetMaterial())->FdNormalTexture->SetValue(nullptr);
    F.Shape->GenerateTangents();
    EXPECT_EQ(F.Geometry->FdTangent->Value(), nullptr);
  }
  {
    // A mapping naming no texture coordinate node.
    TTangentFixture F({0, 1, 2});
    // The fixture's single coordinate node has no mapping name, so "other" finds no match.
    static_cast<TAbstractOneSidedMaterialNode*>(F.Shape->GetAppearance()->GetMaterial())
        ->FdNormalTextureMapping->SetValue("other");
    F.Shape->GenerateTangents();
    EXPECT_EQ(F.Geometry->FdTangent->Value(), nullptr);
  }
  {
    // A TwoSidedMaterial has no normal texture.
    TTangentFixture F({0, 1, 2});
    F.Shape->GetAppearance()->SetMaterial(new TTwoSidedMaterialNode());
    F.Shape->GenerateTangents();
    EXPECT_EQ(F.Geometry->FdTangent->Value(), nullptr);
  }
}

TEST(X3DShapeNodes, TangentSendGoesThroughTheScene) {
  TFakeEventsEngine Engine;
  TTangentFixture F({0, 1, 2});
  // The scene is given to the geometry and not to the shape, so the report checked below comes
  // through the geometry's own field.
  F.Geometry->SetScene(&Engine);
  F.Shape->GenerateTangents();
  EXPECT_TRUE(dynamic_cast<TTangentNode*>(F.Geometry->FdTangent->Value()));
  bool Reported = false;
  // Other changes may be reported as well. The test only requires that the tangent field is among
  // them.
  for (const auto& C : Engine.Changes) Reported = Reported || C.first == F.Geometry->FdTangent;
  EXPECT_TRUE(Reported);
  // Detaches the geometry from the engine before the fixture is taken down.
  F.Geometry->SetScene(nullptr);
}

}  // namespace
}  // namespace x3dtest
