// Lights: scopes in the traverse state, instances under transforms, attenuation, projections,
// the light frame's fallback up vector, the spot values and the world-transformation warning.
#include <cmath>

#include "X3DReaderTestUtils.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelProjection.h"
#include "math/TavrelRectangles.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace x3dtest {
namespace {

// The light instances the first Shape below Root is traversed with.
std::vector<TLightInstance> LightsOfShape(TX3DNode* Root) {
  std::vector<TLightInstance> Out;
  struct TFind {
    std::vector<TLightInstance>* Out;
    void* Visit(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      if (TLightInstancesList* L = Stack->Top()->Lights())
        for (int32_t I = 0; I < L->Count(); ++I) Out->push_back((*L)[I]);
      return Node;
    }
  } Find{&Out};
  Root->Traverse(TShapeNode::StaticClassInfo(), TTraversingFunc(&Find, &TFind::Visit));
  return Out;
}

TEST(X3DLights, ScopesInTheTraverseState) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [ Shape { } DEF D DirectionalLight { } DEF P PointLight { } ] }\n"
      "Group { children [ DEF S2 Shape { } ] }\n"));
  ASSERT_TRUE(Root);
  // The directional light lights the Shape before it; the point light is global.
  std::vector<TLightInstance> L = LightsOfShape(Root.get());
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0].Node->X3DName(), "D");
  EXPECT_FALSE(L[0].WorldCoordinates);
  auto* D = dynamic_cast<TAbstractLightNode*>(L[0].Node);
  ASSERT_TRUE(D);
  EXPECT_EQ(D->LightScope(), 1);
  EXPECT_EQ(dynamic_cast<TAbstractLightNode*>(Root->FindNodeByName(TPointLightNode::StaticClassInfo(), "P", {}))
                ->LightScope(),
            0);
  // The other group is not lit by the directional light.
  std::unique_ptr<TX3DRootNode> Other(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\nGroup { children [ DirectionalLight { global TRUE } Shape { } ] }\n"));
  EXPECT_TRUE(LightsOfShape(Other.get()).empty());
}

TEST(X3DLights, InstancesUnderTransforms) {
  auto* T = new TTransformNode();
  T->FdScale->SetValue(TVector3(3, 3, 3));
  T->FdTranslation->SetValue(TVector3(1, 0, 0));
  auto* P = new TPointLightNode();
  P->FdRadius->SetValue(10);
  P->FdLocation->SetValue(TVector3(0, 1, 0));
  P->FdGlobal->SetValue(false);
  auto* S = new TSpotLightNode();
  S->FdGlobal->SetValue(false);
  S->FdDirection->SetValue(TVector3(0, 0, -5));
  T->FdChildren->Add(P);
  T->FdChildren->Add(S);
  T->FdChildren->Add(new TShapeNode());
  std::vector<TLightInstance> L = LightsOfShape(T);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_FLOAT_EQ(L[0].Radius, 30);
  EXPECT_FLOAT_EQ(L[0].TransformScale, 3);
  EXPECT_TRUE(L[0].Positional);
  EXPECT_TRUE(TVector3::Equals(L[0].Location, TVector3(1, 3, 0))) << L[0].Location.ToString();
  EXPECT_TRUE(TVector3::Equals(L[1].Direction, TVector3(0, 0, -1))) << L[1].Direction.ToString();
  EXPECT_TRUE(P->HasRadius());
  P->FdRadius->SetValue(-1);
  EXPECT_FALSE(P->HasRadius());
  // The traversal recorded the transformation.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(P->Transformation.Transform, L[0].Transform));
  delete T;
}

TEST(X3DLights, Attenuation) {
  TPointLightNode P;
  const struct {
    TVector3 A;
    bool Has;
  } Cases[] = {{{1, 0, 0}, false}, {{0, 0, 0}, false}, {{0, 1, 0}, true}, {{1, 0, 0.5f}, true}};
  for (const auto& C : Cases) {
    P.FdAttenuation->SetValue(C.A);
    EXPECT_EQ(P.HasAttenuation(), C.Has) << C.A.ToString();
  }
}

TEST(X3DLights, DirectionalProjectionFallbacks) {
  TLogLines Log;
  TDirectionalLightNode D;
  D.FdProjectionRectangle->SetValue(TVector4(0, 0, 0, 0));
  D.FdProjectionNear->SetValue(0);
  D.FdProjectionFar->SetValue(0);
  TFloatRectangle R;
  R.Left = -10;
  R.Bottom = -10;
  R.Width = 20;
  R.Height = 20;
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(D.ProjectionMatrix(), OrthoProjectionMatrix(R, 1, 100)));
  EXPECT_TRUE(TVector4::PerfectlyEquals(D.HomogeneousPositionLocal(), TVector4(0, 0, 1, 0)));
  // Outside a scene: local matrices, with the warning once.
  D.ModelviewMatrix();
  D.WorldTransform();
  EXPECT_EQ(Log.Containing("does not know the world transformation, results (like shadow maps) may be incorrect"), 1);
  float Near, Far;
  D.ShadowProjectionRange(TBox3D::FromCenterSize(TVector3(0, 0, -3.5f), TVector3(2, 2, 3)), Near, Far);
  EXPECT_FLOAT_EQ(Near, 2);
  EXPECT_FLOAT_EQ(Far, 5);
}

TEST(X3DLights, SpotValues) {
  TSpotLightNode S;
  S.FdProjectionAngle->SetValue(0);
  S.FdCutOffAngle->SetValue(0.5f);
  EXPECT_FLOAT_EQ(S.ProjectionAngle(), 1.0f);
  S.FdProjectionAngle->SetValue(0.3f);
  EXPECT_FLOAT_EQ(S.ProjectionAngle(), 0.3f);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(S.ProjectionMatrix(), PerspectiveProjectionMatrixRad(0.3f, 1, 1, 100)));
  const struct {
    float Beam, CutOff, Exponent;
  } Cases[] = {{0.001f, 1, 128}, {0.01f, 1, 50}, {1, 1, 0}, {2, 1, 0}, {0, 1, 128}};
  for (const auto& C : Cases) {
    S.FdBeamWidth->SetValue(C.Beam);
    S.FdCutOffAngle->SetValue(C.CutOff);
    EXPECT_FLOAT_EQ(S.SpotExponent(), C.Exponent) << C.Beam;
  }
  S.FdCutOffAngle->SetValue(3);
  EXPECT_FLOAT_EQ(S.CutOffAngleDegrees(), 90);
  S.FdCutOffAngle->SetValue(0.5f);
  EXPECT_NEAR(S.CutOffAngleDegrees(), 28.6479f, 1e-3);
  EXPECT_FLOAT_EQ(S.CosCutOffAngle(), std::cos(0.5f));
}

TEST(X3DLights, SpotUpParallelToDirection) {
  TLogLines Log;
  TSpotLightNode S;
  S.FdUp->SetValue(TVector3(0, 1, 0));
  S.FdDirection->SetValue(TVector3(0, -1, 0));
  const TMatrix4 M = S.ModelviewRotationMatrix();
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) EXPECT_FALSE(std::isnan(M.Data[I][J]));
  // The light looks down: its direction maps onto -Z of the eye space.
  const TVector3 D = M.TransformDirection(TVector3(0, -1, 0));
  EXPECT_TRUE(TVector3::Equals(D, TVector3(0, 0, -1))) << D.ToString();
}

}  // namespace
}  // namespace x3dtest
