// A viewport drawing a scene of many kinds of nodes while a field write frees one node of its
// graph (an SF node field given NULL or a copy of its node, an MF item deleted or replaced by a
// copy), told by the field's Changed after a frame or at once: no frame, no rebuild and no
// closing reads a freed node (ASan), and the frames after the rebuild are those of a fresh
// scene of the same graph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestWatchdog.h"
#include "render/RenderTestUtils.h"
#include "viewport/ViewportTestUtils.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::MakeScene;
using testing::TTestViewport;

const char* const EveryKindScene = R"(#X3D V4.0 utf8
PROFILE Full
DEF NI NavigationInfo { headlight FALSE }
DEF VP Viewpoint { position 0 0 10 }
DEF BG Background { skyColor 0 0 0.3 }
DEF FOG Fog { visibilityRange 60 color 0.3 0.3 0.3 }
DEF PL PointLight { location 0 3 3 }
DEF TS TimeSensor { loop FALSE cycleInterval 4 }
DEF PI PositionInterpolator { key [ 0 1 ] keyValue [ -1 -2 0, 1 -2 0 ] }
DEF ROOT Group { children [
  DEF DL DirectionalLight { direction 0 0 -1 }
  DEF SW Switch { whichChoice 0 children [
    Transform { translation -3 3 0 children Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }
      geometry Box { size 1 1 1 } } }
    Shape { geometry Sphere { } } ] }
  DEF LOD1 LOD { range [ 100 ] level [
    Transform { translation -3 0 0 children Shape { appearance Appearance { material Material { } } geometry Cone { } } }
    Shape { geometry Box { } } ] }
  DEF BB Billboard { children Transform { translation 3 2 0 children Shape {
    appearance Appearance { material Material { diffuseColor 1 1 0 } }
    geometry Text { string "A" fontStyle FontStyle { size 1 } } } } }
  DEF MOV Transform { translation 0 -2 0 children [
    DEF TOUCH TouchSensor { }
    DEF PROX ProximitySensor { size 100 100 100 }
    DEF SL SpotLight { location 0 0 3 direction 0 0 -1 global FALSE }
    Shape { appearance Appearance { material Material { emissiveColor 0 0.3 0 }
        texture ImageTexture { url "../render/red-blue-2x2.png" } textureTransform TextureTransform { } }
      geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 -1 ]
        texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } normal Normal { vector [ 0 0 1 ] } normalPerVertex FALSE
        color Color { color [ 1 1 1 ] } colorPerVertex FALSE } } ] }
  Collision { children Transform { translation 3 -3 0 children Shape { geometry ElevationGrid { xDimension 2 zDimension 2
      height [ 0 0 0 1 ] } } }
    proxy Shape { geometry Box { } } }
  Anchor { children Transform { translation -3 -3 0 children Shape { geometry Extrusion { } } } }
  Transform { translation 0 3 0 children [
    Shape { appearance Appearance { material UnlitMaterial { emissiveColor 1 1 0 } }
      geometry IndexedLineSet { coord Coordinate { point [ -1 0 0, 1 0 0 ] } coordIndex [ 0 1 ] } }
    Shape { geometry PointSet { coord Coordinate { point [ 0 0.5 0 ] } color Color { color [ 1 0 1 ] } } } ] }
  Transform { translation 0 -4 0 children [ ClipPlane { plane 1 0 0 0 } Shape { geometry Cylinder { } } ] }
  DEF LF LocalFog { color 1 0 0 visibilityRange 100 }
  Transform { translation 3 0 0 children Shape { appearance Appearance { material Material { }
      texture GeneratedCubeMapTexture { update "ALWAYS" size 16 } } geometry Sphere { radius 0.5 } } }
  VisibilitySensor { size 2 2 2 }
  DEF HIDDEN Group { visible FALSE children Shape { geometry Box { size 0.3 0.3 0.3 } } }
  Transform { translation -1 1.5 -2 scale 0.3 0.3 0.3 children Inline { url "../scene/inline-content.x3dv" } }
  Transform { translation 1.5 -1 0 children DEF SHARED Shape { appearance Appearance { material Material {
      diffuseColor 0 1 1 } } geometry Sphere { radius 0.3 } } }
  Transform { translation 1.5 1 0 children USE SHARED }
  Transform { translation -1.5 1 0 children [ PlaneSensor { } KeySensor { }
    Shape { geometry Box { size 0.4 0.4 0.4 } } ] }
  DEF SHADOWS SpotLight { shadows TRUE location 0 0 8 direction 0 0 -1 cutOffAngle 0.3 intensity 0.5 }
  ScreenEffect { shaders ComposedShader { language "GLSL" parts ShaderPart { type "FRAGMENT" url "void main(void)
{ gl_FragColor = screenf_get_original_color() + vec4(0.1, 0.0, 0.0, 0.0); }" } } }
] }
ROUTE TS.fraction_changed TO PI.set_fraction
ROUTE PI.value_changed TO MOV.set_translation
)";

// Where a freeable node sits: the node fields to follow from the root, and the last one's item
// (-1: an SF field).
struct TStep {
  bool Multi;
  int32_t Field, Item;
};
using TPath = std::vector<TStep>;

TX3DNode* Follow(TX3DNode* Node, const TStep& S) {
  return S.Multi ? Node->MFNodeFields(S.Field)->Items(S.Item) : Node->SFNodeFields(S.Field)->Value();
}

void CollectPaths(TX3DNode* Node, TPath& Path, std::vector<TPath>& Result) {
  if (!Node || Path.size() > 12) return;
  for (int32_t F = 0; F < Node->SFNodeFieldsCount(); ++F) {
    TSFNode* Field = Node->SFNodeFields(F);
    if (!Field->Value() || Field->WeakLink()) continue;
    Path.push_back({false, F, -1});
    Result.push_back(Path);
    CollectPaths(Field->Value(), Path, Result);
    Path.pop_back();
  }
  for (int32_t F = 0; F < Node->MFNodeFieldsCount(); ++F) {
    TMFNode* Field = Node->MFNodeFields(F);
    for (int32_t I = 0; I < Field->Count(); ++I) {
      Path.push_back({true, F, I});
      Result.push_back(Path);
      CollectPaths(Field->Items(I), Path, Result);
      Path.pop_back();
    }
  }
}

class ViewportFreedNodes : public testing::ViewportHarnessTest<TTestViewport> {
 protected:
  // Scene (owned by the caller) as the main scene of a new viewport.
  TTavrelScene* AddMain(TTavrelScene* Scene) {
    V->Items()->Add(Scene);
    V->Items()->SetMainScene(Scene);
    return Scene;
  }
};

TEST_F(ViewportFreedNodes, EveryNodeFreedByAWriteIsNeverReadAndTheRebuildDrawsTheGraph) {
  tavrel::testing::AllowTestSeconds(900);  // (minutes under the sanitizers)
  MakeHarness(48, 48);
  std::vector<TPath> Paths;
  {
    TTavrelScene* Scene = MakeScene(nullptr, EveryKindScene);
    TPath Path;
    CollectPaths(Scene->RootNode(), Path, Paths);
    delete Scene;
  }
  ASSERT_GT(Paths.size(), 40u);
  {
    // The scene is in view: its frame is not that of an empty world.
    MakeViewport();
    const auto Empty = Frame();
    std::unique_ptr<TTavrelScene> Scene(AddMain(MakeScene(nullptr, EveryKindScene)));
    Frame();
    EXPECT_FALSE(testing::ImagesMatchAsReference(*Frame(), *Empty));
    V.reset();
  }
  // How the node goes: let go (an SF field given NULL, an MF item deleted), told after a frame
  // or at once, or given over to a copy of it (told after a frame).
  enum TWay { LetGoToldLater, LetGoToldAtOnce, CopiedToldLater };
  for (const TPath& Path : Paths)
    for (const TWay Way : {LetGoToldLater, LetGoToldAtOnce, CopiedToldLater}) {
      MakeViewport();
      TTavrelScene* Scene = AddMain(MakeScene(nullptr, EveryKindScene));
      Frame();
      Frame();
      TX3DNode* Parent = Scene->RootNode();
      for (size_t I = 0; I + 1 < Path.size(); ++I) Parent = Follow(Parent, Path[I]);
      const TStep& Last = Path.back();
      TX3DNode* Old = Follow(Parent, Last);
      const char* const WayNames[] = {"let go", "let go, told at once", "copied"};
      const std::string Name = Parent->X3DType() + "." +
                               (Last.Multi ? Parent->MFNodeFields(Last.Field)->X3DName()
                                           : Parent->SFNodeFields(Last.Field)->X3DName()) +
                               (Last.Multi ? "[" + std::to_string(Last.Item) + "]" : "") + " (" + Old->X3DType() +
                               "), " + WayNames[Way];
      SCOPED_TRACE(Name);
      TX3DNode* Copy = Way == CopiedToldLater ? Old->DeepCopy() : nullptr;
      TX3DField* Field;
      if (Last.Multi) {
        TMFNode* F = Parent->MFNodeFields(Last.Field);
        if (Copy)
          F->Replace(Last.Item, Copy);
        else
          F->Delete(Last.Item);
        Field = F;
      } else {
        Parent->SFNodeFields(Last.Field)->SetValue(Copy);
        Field = Parent->SFNodeFields(Last.Field);
      }
      const bool ToldAtOnce = Way == LetGoToldAtOnce;
      if (!ToldAtOnce) Frame();
      Field->Changed();
      Frame();
      const auto Told = Frame();
      // A fresh scene of the graph, drawn in its place.
      auto* Fresh = MakeScene(nullptr, "#X3D V4.0 utf8\nPROFILE Full\n");
      Fresh->LoadFromNode(static_cast<TX3DRootNode*>(Scene->RootNode()->DeepCopy()), true);
      V->Items()->Remove(Scene);
      AddMain(Fresh);
      Frame();
      const auto FreshFrame = Frame();
      EXPECT_TRUE(testing::ImagesMatchAsReference(*Told, *FreshFrame));
      V.reset();
      delete Fresh;
      delete Scene;
    }
}

}  // namespace
}  // namespace tavrel
