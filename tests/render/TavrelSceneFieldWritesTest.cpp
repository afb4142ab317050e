// A rendered scene whose graph loses or swaps nodes by a field write, told (the field's Changed,
// which rebuilds) or not: no frame and no rebuild reads a freed node (ASan), and the frames show
// what a fresh scene of the same graph shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel::testing {
namespace {

class SceneFieldWrites : public RenderWorldTest {
 protected:
  std::unique_ptr<TRGBImage> Frame() {
    World->Render();
    return World->Read();
  }
  // The frame of a fresh scene of a copy of Scene's graph, drawn in Scene's place.
  std::unique_ptr<TRGBImage> FreshFrame(TTavrelScene* Scene) {
    Scene->SetExists(false);
    auto Fresh = std::make_unique<TTavrelScene>(nullptr);
    Fresh->LoadFromNode(static_cast<TX3DRootNode*>(Scene->RootNode()->DeepCopy()), true);
    World->World->Add(Fresh.get());
    auto Result = Frame();
    World->World->Remove(Fresh.get());
    Fresh.reset();
    Scene->SetExists(true);
    return Result;
  }
  template <class T = TX3DNode>
  static T* Named(TTavrelScene* Scene, const std::string& Name) {
    return dynamic_cast<T*>(Scene->RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false));
  }
};

// A textured lit box and a sphere beside it in a group, an unlit disc behind.
const std::string WritesScene =
    "#X3D V4.0 utf8\nPROFILE Interchange\n"
    "DirectionalLight { direction 0 0 -1 }\n"
    "DEF G Group { children [\n"
    "  DEF S1 Shape { appearance DEF A Appearance { material Material { diffuseColor 1 1 1 } texture ImageTexture "
    "{ url \"red-blue-2x2.png\" } } geometry Box { size 2 2 2 } }\n"
    "  DEF T2 Transform { translation 2.5 0 0 children Shape { appearance Appearance { material Material { "
    "diffuseColor 0 1 0 } } geometry Sphere { } } }\n"
    "  Transform { translation 0 0 -3 children Shape { appearance Appearance { material UnlitMaterial { "
    "emissiveColor 1 1 0 } } geometry Disk2D { outerRadius 3 } } } ] }\n";

TEST_F(SceneFieldWrites, NodesFreedOrSwappedByAWriteAreNeverReadAndTheFramesShowTheGraph) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  struct TCase {
    const char* Name;
    // The write; returns the field to tell of it.
    std::function<TX3DField*(TTavrelScene*)> Write;
    // The next frame shows the write without being told (else only after the rebuild).
    bool ShowsUntold = true;
  };
  const std::vector<TCase> Cases = {
      {"appearance NULL, setter",
       [](TTavrelScene* S) {
         auto* Shape = Named<TShapeNode>(S, "S1");
         Shape->FdAppearance->SetValue(nullptr);
         return Shape->FdAppearance;
       }},
      {"appearance replaced, setter",
       [](TTavrelScene* S) {
         auto* Material = new TMaterialNode();
         Material->FdDiffuseColor->SetValue(TVector3{0, 0, 1});
         auto* Appearance = new TAppearanceNode();
         Appearance->FdMaterial->SetValue(Material);
         auto* Shape = Named<TShapeNode>(S, "S1");
         Shape->FdAppearance->SetValue(Appearance);
         return Shape->FdAppearance;
       }},
      {"shape deleted from its group",
       [](TTavrelScene* S) {
         auto* Group = Named<TGroupNode>(S, "G");
         Group->FdChildren->Delete(0);
         return Group->FdChildren;
       }},
      {"transform deleted from its group",
       [](TTavrelScene* S) {
         auto* Group = Named<TGroupNode>(S, "G");
         Group->FdChildren->Remove(Named(S, "T2"));
         return Group->FdChildren;
       }},
      {"geometry replaced, setter",
       [](TTavrelScene* S) {
         auto* Shape = Named<TShapeNode>(S, "S1");
         Shape->FdGeometry->SetValue(new TSphereNode());
         return Shape->FdGeometry;
       },
       false},
  };
  for (const TCase& Case : Cases)
    for (const bool ToldAtOnce : {false, true}) {
      SCOPED_TRACE(std::string(Case.Name) + (ToldAtOnce ? ", told at once" : ", told after a frame"));
      TTavrelScene* Scene = World->AddScene(WritesScene);
      Scene->SetProcessEvents(true);
      Frame();
      const auto Before = Frame();
      TX3DField* Field = Case.Write(Scene);
      if (!ToldAtOnce) {
        const auto Untold = Frame();
        if (Case.ShowsUntold) {
          EXPECT_TRUE(ImagesMatchAsReference(*Untold, *FreshFrame(Scene)));
          EXPECT_FALSE(ImagesMatchAsReference(*Untold, *Before));
        }
      }
      Field->Changed();
      const auto Told = Frame();
      EXPECT_TRUE(ImagesMatchAsReference(*Told, *FreshFrame(Scene)));
      EXPECT_FALSE(ImagesMatchAsReference(*Told, *Before));
      World->World->Remove(Scene);
      delete Scene;
    }
}

}  // namespace
}  // namespace tavrel::testing
