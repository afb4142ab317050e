// Shadow maps of a scene: which lights get a generated shadow map, which shapes receive it, the
// light projections computed from the casters and receivers, and their recomputation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "scene/TavrelSceneTestUtils.h"
#include "scene/TavrelShadowMaps.h"

namespace scenecoretest {
namespace {

using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

// A scene of the given X3D body in a world (the lights measure in world coordinates).
class ShadowMapsTest : public SceneTestBase {
 protected:
  void Load(const std::string& Body) {
    const std::string File = Dir / "shadows.x3dv";
    WriteFile(File, "#X3D V4.0 utf8\nPROFILE Interchange\n" + Body);
    Scene->Load(FilenameToFileUrl(File));
  }
  void SetUp() override {
    Scene = new TTavrelSceneCore(&World);
    World.Add(Scene);
  }
  TShape* ShapeOf(const std::string& ShapeName) {
    auto* Node = NamedNode<TShapeNode>(*Scene, ShapeName);
    for (TShape* S : Scene->Shapes()->TraverseList(false))
      if (S->Node() == Node) return S;
    return nullptr;
  }
  int MapsCount(const std::string& ShapeName) {
    TShape* S = ShapeOf(ShapeName);
    return S && S->OriginalShadowMaps() ? S->OriginalShadowMaps()->Count() : 0;
  }
  template <class T>
  T* Light(const std::string& Name) {
    return NamedNode<T>(*Scene, Name);
  }
  TTempDir Dir;
  TSceneTestWorld World{nullptr};
  TTavrelSceneCore* Scene = nullptr;
};

// A unit box centred at the origin (corners -1 and 1) that casts and receives.
const char* const BoxAtOrigin = "DEF Box Shape { appearance Appearance { } geometry Box { size 2 2 2 } }\n";

TEST_F(ShadowMapsTest, WithoutCastingLightsNothingIsUsedAndNothingLogged) {
  TLogLines Log;
  TWarnings Warnings;
  Load("DEF Sun DirectionalLight { }\nPointLight { shadows FALSE }\n" + std::string(BoxAtOrigin) +
       "DEF Plain Shape { geometry Sphere { } }\n");
  EXPECT_FALSE(Scene->ShadowMapsUsed());
  EXPECT_EQ(Scene->Shapes()->TraverseList(false).Count(), 2);
  EXPECT_EQ(ShapeOf("Box")->OriginalShadowMaps(), nullptr);
  EXPECT_EQ(ShapeOf("Plain")->OriginalShadowMaps(), nullptr);
  EXPECT_EQ(Light<TDirectionalLightNode>("Sun")->FdDefaultShadowMap->Value(), nullptr);
  EXPECT_EQ(Log.CountContaining("Shadow Maps"), 0);
  EXPECT_EQ(Log.CountContaining("is using shadow maps"), 0);
  EXPECT_EQ(Warnings.Count(), 0u) << Warnings.Last();
}

TEST_F(ShadowMapsTest, ALightBothCastingAndListedGivesEachShapeOneNewMap) {
  TLogLines Log;
  Scene->SetShadowMapsDefaultSize(512);
  Load("DEF Sun DirectionalLight { shadows TRUE }\n"
       "DEF Listed Shape { appearance Appearance { receiveShadows USE Sun } geometry Box { } }\n"
       "DEF Other Shape { geometry Sphere { } }\n");
  EXPECT_TRUE(Scene->ShadowMapsUsed());
  auto* Sun = Light<TDirectionalLightNode>("Sun");
  auto* Map = dynamic_cast<TGeneratedShadowMapNode*>(Sun->FdDefaultShadowMap->Value());
  ASSERT_NE(Map, nullptr);
  EXPECT_EQ(Map->X3DName(), "");
  EXPECT_EQ(Map->FdUpdate->Value(), "ALWAYS");
  EXPECT_EQ(Map->GetSize(), 512);
  EXPECT_EQ(Map->FdLight->Value(), Sun);
  for (const char* Name : {"Listed", "Other"}) {
    SCOPED_TRACE(Name);
    ASSERT_EQ(MapsCount(Name), 1);
    EXPECT_EQ(ShapeOf(Name)->OriginalShadowMaps()->Items(0), Map);
  }
  // The new map belongs to the scene, and (once shadow maps have their generated-texture
  // functionality) is one of its generated textures, marked for its first update.
  EXPECT_EQ(Map->Scene(), Scene);
  if (Map->GeneratedTextureFunctionality()) {
    ASSERT_EQ(Scene->GeneratedTextures().Count(), 1);
    EXPECT_EQ(Scene->GeneratedTextures()[0].TextureNode, Map);
    EXPECT_TRUE(Scene->GeneratedTextures()[0].Functionality->UpdateNeeded);
  }
  EXPECT_EQ(Log.CountContaining("is using shadow maps"), 1);

  // A rebuild finds the map in the light and makes no other.
  Scene->ChangedAll();
  EXPECT_EQ(Sun->FdDefaultShadowMap->Value(), Map);
  EXPECT_EQ(MapsCount("Listed"), 1);
}

TEST_F(ShadowMapsTest, AnAuthoredDefaultShadowMapIsKeptWithItsSettings) {
  Load("DEF Spot SpotLight { location 0 0 10 direction 0 0 -1 shadows TRUE\n"
       "  defaultShadowMap DEF Authored GeneratedShadowMap { update \"NEXT_FRAME_ONLY\" size 64 } }\n" +
       std::string(BoxAtOrigin));
  auto* Authored = NamedNode<TGeneratedShadowMapNode>(*Scene, "Authored");
  ASSERT_NE(Authored, nullptr);
  EXPECT_EQ(Light<TSpotLightNode>("Spot")->FdDefaultShadowMap->Value(), Authored);
  EXPECT_EQ(Authored->FdUpdate->Value(), "NEXT_FRAME_ONLY");
  EXPECT_EQ(Authored->GetSize(), 64);
  EXPECT_EQ(Authored->FdLight->Value(), Light<TSpotLightNode>("Spot"));
  ASSERT_EQ(MapsCount("Box"), 1);
  EXPECT_EQ(ShapeOf("Box")->OriginalShadowMaps()->Items(0), Authored);
}

// The computed projections: (near, far) of each case, and for directional lights the
// rectangle and location.
struct TProjectionCase {
  const char* Name;
  const char* Body;
  float Near, Far;
};

void PrintTo(const TProjectionCase& C, std::ostream* Os) { *Os << C.Name; }

class ShadowProjection : public ShadowMapsTest, public ::testing::WithParamInterface<TProjectionCase> {};

// A point light at (0, 0, 10) and the unit box: nearest corner sqrt(83), farthest sqrt(123).
const float PointNear = 0.5f * std::sqrt(83.0f);
const float PointFar = 2 * std::sqrt(123.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, ShadowProjection,
    ::testing::Values(
        // Receivers only: nothing casts.
        TProjectionCase{"ReceiversWithoutCasters",
                        "DEF L PointLight { location 0 0 10 }\n"
                        "DEF Box Shape { appearance Appearance { shadowCaster FALSE receiveShadows USE L }\n"
                        "  geometry Box { } }\n",
                        0.1f, 1},
        // Halved near, doubled far.
        TProjectionCase{"PointLight", "DEF L PointLight { location 0 0 10 shadows TRUE }\n", PointNear, PointFar},
        // Inside the casters the near is 0, lifted to a thousandth of the far.
        TProjectionCase{"NearLiftedToAThousandthOfFar", "DEF L PointLight { location 0 0 0 shadows TRUE }\n",
                        0.002f * std::sqrt(3.0f), 2 * std::sqrt(3.0f)},
        // The receivers' far (11) clips the casters' far (31).
        TProjectionCase{"ReceiversClipFar",
                        "DEF L SpotLight { location 0 0 10 direction 0 0 -1 }\n"
                        "DEF Box Shape { appearance Appearance { receiveShadows USE L } geometry Box { } }\n"
                        "Transform { translation 0 0 -20 children Shape { geometry Box { } } }\n",
                        4.5f, 22},
        // Directional: located as far before the casters as they are deep.
        TProjectionCase{"Directional", "DEF L DirectionalLight { direction 0 0 -1 shadows TRUE }\n", 1, 8},
        // An authored rectangle and location stay; only near and far are computed.
        TProjectionCase{"DirectionalWithRectangle",
                        "DEF L DirectionalLight { direction 0 0 -1 shadows TRUE\n"
                        "  projectionRectangle -5 -5 5 5 projectionLocation 0 0 5 }\n",
                        2, 12},
        // Authored near and far stay as they are.
        TProjectionCase{"Authored", "DEF L PointLight { location 0 0 10 shadows TRUE projectionNear 3 projectionFar 30 }\n",
                        3, 30}),
    [](const ::testing::TestParamInfo<TProjectionCase>& I) { return std::string(I.param.Name); });

TEST_P(ShadowProjection, NearAndFar) {
  const TProjectionCase& C = GetParam();
  const bool WithBox = std::string(C.Body).find("DEF Box") == std::string::npos;
  TLogLines Log;
  Load(std::string(C.Body) + (WithBox ? BoxAtOrigin : ""));
  auto* L = Light<TAbstractPunctualLightNode>("L");
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(Scene->ShadowMapsUsed());
  EXPECT_NEAR(L->FdProjectionNear->Value(), C.Near, 1e-4f * C.Far);
  EXPECT_NEAR(L->FdProjectionFar->Value(), C.Far, 1e-4f * C.Far);
  EXPECT_EQ(Log.CountContaining("Auto-calculated light source \"" + L->DescriptiveName() + "\" projectionNear is "), 1);
  if (auto* D = dynamic_cast<TDirectionalLightNode*>(L)) {
    const bool Authored = std::string(C.Name) == "DirectionalWithRectangle";
    // Casters from -1 to 1, seen along -Z: the location is 2 before the nearest corner, off by
    // the box's size on the view axes as well.
    EXPECT_EQ(D->FdProjectionRectangle->Value().ToString(), Authored ? "-5 -5 5 5" : "2 2 4 4");
    EXPECT_EQ(D->FdProjectionLocation->Value().ToString(), Authored ? "0 0 5" : "-3 -3 3");
    EXPECT_EQ(Log.CountContaining("Auto-calculated directional light source"), Authored ? 0 : 1);
    if (!Authored) {
      const std::string Name = "\"" + L->DescriptiveName() + "\"";
      EXPECT_EQ(Log.CountContaining("Auto-calculated directional light source " + Name +
                                    " projectionLocation as -3 -3 3, projectionRectangle as "
                                    "TFloatRectangle: 2.00x2.00 2.00x2.00"),
                1);
      EXPECT_EQ(Log.CountContaining("Auto-calculated light source " + Name +
                                    " projectionNear is 1.00, projectionFar is 8.00"),
                1);
    }
  }
}

TEST_F(ShadowMapsTest, ComputedProjectionsFollowMovedCastersButAuthoredValuesStay) {
  Load("DEF Sun DirectionalLight { direction 0 0 -1 shadows TRUE }\n"
       "DEF Lamp PointLight { location 0 0 10 shadows TRUE }\n"
       "DEF Mover Transform { children " +
       std::string(BoxAtOrigin) + "}\n");
  auto* Sun = Light<TDirectionalLightNode>("Sun");
  auto* Lamp = Light<TPointLightNode>("Lamp");
  EXPECT_FLOAT_EQ(Lamp->FdProjectionNear->Value(), PointNear);
  EXPECT_EQ(Sun->FdProjectionRectangle->Value().ToString(), "2 2 4 4");

  // The casters move 4 towards the lamp and 10 aside.
  NamedNode<TTransformNode>(*Scene, "Mover")->FdTranslation->Send(TVector3(10, 0, 4));
  Scene->ChangedAll();
  EXPECT_FLOAT_EQ(Lamp->FdProjectionNear->Value(), 0.5f * std::sqrt(81 + 1 + 25.0f));
  EXPECT_FLOAT_EQ(Lamp->FdProjectionFar->Value(), 2 * std::sqrt(121 + 1 + 49.0f));
  EXPECT_EQ(Sun->FdProjectionLocation->Value().ToString(), "7 -3 7");
  EXPECT_EQ(Sun->FdProjectionRectangle->Value().ToString(), "2 2 4 4");
  EXPECT_FLOAT_EQ(Sun->FdProjectionFar->Value(), 8);

  // A far set by someone else is theirs from then on; the near is still computed.
  Lamp->FdProjectionFar->Send(50.0f);
  Sun->FdProjectionRectangle->Send(TVector4(-1, -1, 1, 1));
  NamedNode<TTransformNode>(*Scene, "Mover")->FdTranslation->Send(TVector3(0, 0, 0));
  Scene->ChangedAll();
  EXPECT_FLOAT_EQ(Lamp->FdProjectionNear->Value(), PointNear);
  EXPECT_FLOAT_EQ(Lamp->FdProjectionFar->Value(), 50);
  EXPECT_EQ(Sun->FdProjectionRectangle->Value().ToString(), "-1 -1 1 1");
  EXPECT_EQ(Sun->FdProjectionLocation->Value().ToString(), "7 -3 7");
}

TEST_F(ShadowMapsTest, AMovedSceneMeasuresInTheWorld) {
  Scene->SetTranslation(TVector3(100, 0, 0));
  TWarnings Warnings;
  Load("DEF Lamp PointLight { location 0 0 10 shadows TRUE }\n" + std::string(BoxAtOrigin));
  auto* Lamp = Light<TPointLightNode>("Lamp");
  EXPECT_FLOAT_EQ(Lamp->FdProjectionNear->Value(), PointNear);
  EXPECT_FLOAT_EQ(Lamp->FdProjectionFar->Value(), PointFar);
  EXPECT_EQ(Warnings.Count(), 0u) << Warnings.Last();
}

TEST_F(ShadowMapsTest, SwitchingShadowMapsOffRemovesEveryShapesMaps) {
  Load("DEF Sun DirectionalLight { shadows TRUE }\n" + std::string(BoxAtOrigin) +
       "Switch { whichChoice -1 children DEF Hidden Shape { geometry Sphere { } } }\n");
  EXPECT_EQ(MapsCount("Box"), 1);
  // Inactive shapes receive too.
  EXPECT_EQ(MapsCount("Hidden"), 1);
  Scene->SetShadowMaps(false);
  EXPECT_FALSE(Scene->ShadowMapsUsed());
  EXPECT_EQ(ShapeOf("Box")->OriginalShadowMaps(), nullptr);
  EXPECT_EQ(ShapeOf("Hidden")->OriginalShadowMaps(), nullptr);
  EXPECT_EQ(Scene->GeneratedTextures().Count(), 0);
  Scene->SetShadowMaps(true);
  EXPECT_EQ(MapsCount("Box"), 1);
}

TEST_F(ShadowMapsTest, WithoutRootNodeNothingIsUsed) {
  bool Used = true;
  ProcessShadowMaps(nullptr, Scene->Shapes(), true, 256, Used);
  EXPECT_FALSE(Used);
}

}  // namespace
}  // namespace scenecoretest
