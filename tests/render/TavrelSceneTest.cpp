// Tests of the rendered scene, the world root, the shapes collector and the shapes renderer.
#include <epoxy/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelExceptions.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/AllocationCounter.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "images/TavrelImageFormats.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelInternalBackgroundRenderer.h"
#include "render/TavrelScene.h"
#include "render/TavrelShapesRenderer.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel::testing {
namespace {

// Renders whole scenes through a small test world and checks each stage a frame passes: the world
// collects the shapes that survive culling, the shapes renderer draws the opaque ones and then the
// blended ones, and statistics count what happened. Other tests exercise the root transform
// without any GL context, and later fixtures add shadow volumes and text. Scenes are built from
// X3D strings, and results are read as counters, node fields or pixels. Many checks need a warming
// frame first, because resources are prepared on the first render.
const std::string SceneHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";

// An unlit box of Size at Position with the colour (r g b) and transparency.
std::string ColoredBox(const std::string& Position, const std::string& Color, float Size = 1,
                       float Transparency = 0) {
  // The diffuse colour is black and the emissive one carries the colour, so the pixels do not
  // depend on any light.
  return "Transform { translation " + Position + " children Shape { appearance Appearance { material Material { " +
         "diffuseColor 0 0 0 emissiveColor " + Color + " transparency " + std::to_string(Transparency) +
         " } } geometry Box { size " + std::to_string(Size) + " " + std::to_string(Size) + " " + std::to_string(Size) +
         " } } }\n";
}

class SceneWorld : public RenderWorldTest {
 protected:
  TTavrelScene* Add(const std::string& Text) { return World->AddScene(SceneHeader + Text); }
  // Reads the whole image again on each call, so tests that look at several pixels read it once
  // and use PixelAt.
  std::array<int, 3> Pixel(int X, int Y) { return PixelAt(*World->Read(), X, Y); }
};

// ---------------------------------------------------------------------------------------------
// Pixels

// A box of Size at Position with the red and blue 2 x 2 texture, unlit.
std::string TexturedBox(const std::string& Position, float Size) {
  // The turn of half a radian about a diagonal axis shows more than one face of the box to the
  // camera.
  return "Transform { translation " + Position + " rotation 1 1 0 0.5 children Shape { appearance Appearance { "
         "material UnlitMaterial { } texture ImageTexture { url \"red-blue-2x2.png\" } } geometry Box { size " +
         std::to_string(Size) + " " + std::to_string(Size) + " " + std::to_string(Size) + " } } }\n";
}

TEST_F(SceneWorld, TwoScenesOfBoxesInDepthOrderUnderABlendedLayer) {
  // The nearer textured box hides part of the farther one; the blue layer blends over both.
  Add(TexturedBox("-1 0 0", 1.5f) + ColoredBox("1 0 -3", "0 1 0", 3));
  // Half transparent and nearest to the camera, so it has to be drawn last whatever the order in
  // which the scenes were added.
  Add(ColoredBox("0.5 0 2", "0 0 1", 1.0f, 0.5f));
  World->Render();
  const auto Image = World->Read();
  ExpectMatchesReference(*Image, "scene-world-depth-blending");
  // The green box behind the blended layer: half green, half blue.
  const auto Blended = PixelAt(*Image, 40, 32);
  // An opacity of 0.5 keeps half of the green behind and adds half of the blue: 0.5 * 255 is about
  // 128 in each channel.
  EXPECT_NEAR(Blended[1], 128, 3);
  EXPECT_NEAR(Blended[2], 128, 3);
  // Two shapes in the first scene and one in the second give the three below, of which only the
  // blue one is blended.
  EXPECT_EQ(World->Params.Statistics.ScenesRendered, 2);
  EXPECT_EQ(World->Params.Statistics.ShapesRendered, 3);
  EXPECT_EQ(World->Params.Statistics.ShapesRenderedBlending, 1);
}

// ---------------------------------------------------------------------------------------------
// Culling

// Collecting a shape stamps its Shape node with the render frame, as the scene is stamped; a
// shape out of view keeps the frame that last collected it.
TEST_F(SceneWorld, CollectedShapesStampTheirShapeNodesWithTheFrame) {
  // A stands in the middle of the starting view and B 20 units to the right of it, so the first
  // frame collects A alone.
  TTavrelScene* Scene = Add(
      "DEF A Shape { appearance Appearance { material UnlitMaterial { } } geometry Box { } }\n"
      "Transform { translation 20 0 0 children DEF B Shape { appearance Appearance { material UnlitMaterial { } } "
      "geometry Box { } } }\n");
  auto Node = [&](const char* Name) {
    return dynamic_cast<TAbstractShapeNode*>(
        Scene->RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false));
  };
  TAbstractShapeNode* A = Node("A");
  TAbstractShapeNode* B = Node("B");
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  // Zero marks a node that no frame has collected yet.
  EXPECT_EQ(A->InternalLastRenderedFrameId(), 0);
  World->Render();
  const int64_t First = RenderedFrameId();
  EXPECT_EQ(Scene->LastRenderedFrameId(), First);
  EXPECT_EQ(A->InternalLastRenderedFrameId(), First);
  EXPECT_EQ(B->InternalLastRenderedFrameId(), 0);

  // Moves the camera in front of B, which puts A out of view. A must then keep the first frame's
  // number and not be reset.
  World->SetView({20, 0, 10}, {0, 0, -1}, {0, 1, 0});
  World->Render();
  const int64_t Second = RenderedFrameId();
  // Without two different frame numbers the comparisons below could not tell an old stamp from a
  // new one.
  ASSERT_NE(Second, First);
  EXPECT_EQ(Scene->LastRenderedFrameId(), Second);
  EXPECT_EQ(A->InternalLastRenderedFrameId(), First);
  EXPECT_EQ(B->InternalLastRenderedFrameId(), Second);
}

TEST_F(SceneWorld, DistanceCullingZeroDrawsAtAnyDistance) {
  TTavrelScene* Scene = Add(ColoredBox("0 0 -80", "1 1 1", 20));
  // Zero switches the distance test off, and so does the negative value below; neither means "draw
  // nothing".
  Scene->SetDistanceCulling(0);
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 1);
  Scene->SetDistanceCulling(-5);
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 1);
}

TEST_F(SceneWorld, ShapeAtExactlyRadiusPlusDistanceIsDrawn) {
  // Two boxes of size 2 (radius sqrt(3)) in one scene, their centres 10 and 20 from the camera.
  TTavrelScene* Scene = Add(ColoredBox("0 0 0", "1 0 0", 2) + ColoredBox("0 0 -10", "0 1 0", 2));
  // A box of size 2 reaches 1 along each axis, so its bounding sphere has the radius sqrt(1 + 1 +
  // 1), about 1.732.
  const float R = std::sqrt(3.0f);
  // The octree would decide by its leaves; the per-shape test is what this checks.
  Scene->SetShapeFrustumCulling(false);
  // The farther box is exactly on the limit: its centre is 20 away and distance plus radius is (20
  // - R) + R = 20. Equality still draws.
  Scene->SetDistanceCulling(20 - R);
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 2);
  // A hundredth less drops the farther box, while the nearer one, 10 away, stays far inside the
  // limit.
  Scene->SetDistanceCulling(20 - R - 0.01f);
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 1);
  // The whole scene farther than the distance is not rendered at all.
  Scene->SetDistanceCulling(10 - 1 - 0.01f);
  // The limit is now 8.99. The scene's box begins 9 from the camera, so the scene is skipped as a
  // whole, although the nearer shape alone would pass its own test: 8.99 + 1.73 is more than 10.
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 0);
  EXPECT_EQ(World->Params.Statistics.ScenesRendered, 0);
  // The scene still counts as visible: that number is raised before the distance decides whether
  // it is rendered.
  EXPECT_EQ(World->Params.Statistics.ScenesVisible, 1);
}

TEST_F(SceneWorld, EmptySceneWithDistanceCullingIsNeverRendered) {
  TTavrelScene* Scene = Add("Group { }");
  // However large the distance, a scene without any shape has no extent to measure it to, and is
  // left out.
  Scene->SetDistanceCulling(1000);
  World->Collect();
  EXPECT_EQ(World->Params.Statistics.ScenesRendered, 0);
}

TEST_F(SceneWorld, FrustumCullingWithAndWithoutTheOctree) {
  // Only the first box is in view: the second is behind the camera and the third far to its right.
  TTavrelScene* Scene = Add(ColoredBox("0 0 0", "1 0 0") + ColoredBox("0 0 30", "0 1 0") +
                            ColoredBox("100 0 0", "0 0 1"));
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 1);
  Scene->SetPreciseCollisions(true);
  // Makes the octree used for rendering. The assertion below ensures that the second count really
  // goes with an octree present, since both ways must give the same answer.
  Scene->SetSpatial(TSceneSpatialStructures{ssRendering});
  ASSERT_NE(Scene->OctreeRendering(), nullptr);
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 1);
  // Switching the culling of shapes off wins even though the octree exists, so all three boxes are
  // collected.
  Scene->SetShapeFrustumCulling(false);
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 3);
}

TEST_F(SceneWorld, SceneAddedTwiceCollectsItsShapesAsDynamic) {
  TTavrelScene* Scene = Add(ColoredBox("0 0 0", "1 0 0"));
  World->Collect();
  ASSERT_EQ(World->Collector.Shapes().Count(), 1);
  // A scene that stands in the world once and does not move is treated as static.
  EXPECT_FALSE(World->Collector.Shapes()[0]->SceneTransformDynamic);
  // A second place for the same scene, slightly shifted. One scene object now has two
  // transformations in a frame, so its shapes cannot be tied to a single fixed one.
  auto* Parent = new TTavrelTransform(World->World.get());
  Parent->SetTranslation({0.1f, 0, 0});
  World->World->Add(Parent);
  Parent->Add(Scene);
  World->Collect();
  ASSERT_EQ(World->Collector.Shapes().Count(), 2);
  EXPECT_TRUE(World->Collector.Shapes()[0]->SceneTransformDynamic);
  // The explicit setting overrides the automatic choice, even with the scene still in two places.
  Scene->SetTransformOptimization(toStatic);
  World->Collect();
  EXPECT_FALSE(World->Collector.Shapes()[0]->SceneTransformDynamic);
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST_F(SceneWorld, UnknownTransformOptimizationAndWireframeEffectRaise) {
  TTavrelScene* Scene = Add(ColoredBox("0 0 0", "1 0 0"));
  // A value outside the enumeration is accepted by the setter and raises only when a collection
  // has to act on it.
  Scene->SetTransformOptimization(static_cast<TTransformOptimization>(7));
  EXPECT_THAT(Message([&] { World->Collect(); }), ::testing::EndsWith("TransformOptimization?"));
  // Back to a valid value and a complete collection, so that the pass below has a shape to draw
  // and reaches the wireframe choice.
  Scene->SetTransformOptimization(toAutomatic);
  World->Collect();
  Scene->RenderOptions()->SetWireframeEffect(static_cast<TWireframeEffect>(9));
  EXPECT_THAT(Message([&] { World->RenderPass(false); }), ::testing::EndsWith("Render: RenderOptions.WireframeEffect ?"));
}

TEST_F(SceneWorld, GeneratedShadowMapWithoutALightWarnsEachFrameItNeedsUpdating) {
  Add("Shape { appearance Appearance { texture DEF SM GeneratedShadowMap { update \"ALWAYS\" } } geometry Box { } }");
  TLogCapture Log;
  // With the update mode ALWAYS the map asks for an update in both frames, so the message comes
  // twice and is not held back after the first time.
  World->Render();
  World->Render();
  EXPECT_EQ(Log.CountContaining("needs updating, but light = NULL or incorrect"), 2);
}

// ---------------------------------------------------------------------------------------------
// Generated textures, preparing, options, screen effects

TEST_F(SceneWorld, NextFrameOnlyTextureIsMadeOnceAndBecomesNone) {
  TTavrelScene* Scene = Add(ColoredBox("0 0 -5", "1 1 0") +
                            "Shape { appearance Appearance { texture DEF R RenderedTexture { update \"NEXT_FRAME_ONLY\" "
                            "dimensions [ 16 16 ] } } geometry Box { } }");
  auto* R = dynamic_cast<TRenderedTextureNode*>(Scene->RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), "R", false));
  ASSERT_NE(R, nullptr);
  int Renders = 0;
  // Takes the place of drawing the world into the texture: each request is only counted, and
  // nothing is rendered by it.
  World->World->InternalRenderEverythingEvent =
      TTavrelAbstractRootTransform::TRenderFromViewFunction::FromCallable(this, [&](TRenderingCamera*) { ++Renders; });
  // The first frame prepares the texture, the update of the next one makes it.
  World->Render();
  World->Render();
  EXPECT_EQ(Renders, 1);
  // The node's own field is changed after the update, and this keeps the following two frames from
  // making the texture again.
  EXPECT_EQ(R->FdUpdate->Value(), "NONE");
  World->Render();
  World->Render();
  EXPECT_EQ(Renders, 1);
}

TEST_F(SceneWorld, GeneratedCubeMapNeverContainsItsOwnShape) {
  TTavrelScene* Scene =
      Add(ColoredBox("3 0 0", "1 0 0") + "Shape { appearance Appearance { texture GeneratedCubeMapTexture { "
                                         "update \"ALWAYS\" size 16 } } geometry Sphere { } }");
  TShape* MirrorShape = nullptr;
  // Finds the mirror by its sphere, the only one in the scene. The original geometry is asked
  // because the drawn geometry may be a replacement.
  for (TShape* S : Scene->Shapes()->TraverseList(true))
    if (S->OriginalGeometry()->InheritsFrom(TSphereNode::StaticClassInfo())) MirrorShape = S;
  ASSERT_NE(MirrorShape, nullptr);
  // The first frame makes the texture; the update below makes it again.
  World->Render();
  // Asks for another update by hand, so that W.Update() below certainly makes all faces again
  // while the callback is in place.
  for (TGeneratedTexture& G : Scene->GeneratedTextures()) G.Functionality->UpdateNeeded = true;
  int Calls = 0, Collected = 0;
  bool SawMirror = false;
  TRenderTestWorld& W = *World;
  W.World->InternalRenderEverythingEvent =
      TTavrelAbstractRootTransform::TRenderFromViewFunction::FromCallable(this, [&](TRenderingCamera* C) {
        ++Calls;
        TBasicRenderParams P;
        // A separate collector for each face leaves the world's own collector untouched and lets
        // the shapes of that face be counted alone.
        TShapesCollector Collector(true);
        P.RenderingCamera = C;
        P.Collector = &Collector;
        P.Renderer = &W.ShapesRenderer;
        W.World->Render(P);
        Collected += Collector.Shapes().Count();
        for (TCollectedShape* S : Collector.Shapes()) SawMirror = SawMirror || S->Shape == MirrorShape;
      });
  W.Update();
  // One call for each face of the cube.
  EXPECT_EQ(Calls, 6);
  // Six over six faces means one shape each time, the red box. If the sphere were collected too,
  // there would be twelve.
  EXPECT_EQ(Collected, 6);
  EXPECT_FALSE(SawMirror);
  // Outside the update the shape is collected again.
  W.Collect();
  // Both shapes are back, so hiding the mirror lasts only as long as the making of its texture.
  EXPECT_EQ(W.Collector.Shapes().Count(), 2);
}

TEST(SceneNoContext, PrepareResourcesWithoutAContextLogs) {
  // No fixture prepares this test, so the node and scene classes are registered here before
  // anything is parsed.
  RegisterX3DNodes();
  RegisterScene();
  // The premise of the test: if an earlier test had left a context open, the preparation would go
  // through and log nothing.
  ASSERT_FALSE(ApplicationProperties()->IsGLContextOpen());
  TTavrelScene Scene(nullptr);
  const std::string Text = SceneHeader + "Shape { geometry Box { } }";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  Scene.LoadFromNode(ReadX3DClassicStream(S, "file:///models/box.x3dv"), true);
  TPrepareParams Params;
  TLogCapture Log;
  Scene.PrepareResources(TPrepareResourcesOptions{prRenderSelf}, Params);
  // The two counts together show that a single line mentions the preparation and that it is the
  // one about the missing context.
  EXPECT_EQ(Log.CountContaining("PrepareResources"), 1);
  EXPECT_EQ(Log.CountContaining("Rendering context not available, skipping preparing TTavrelScene rendering resources "
                                "for \""),
            1);
  // The flag stays false, so the scene does not take itself for prepared.
  EXPECT_FALSE(Scene.PreparedShapesResources());
}

TEST_F(SceneWorld, RenderOptionChangeReprearesEveryShape) {
  TTavrelScene* Scene = Add(ColoredBox("-1 0 0", "1 0 0") + ColoredBox("1 0 0", "0 1 0"));
  World->Render();
  EXPECT_TRUE(Scene->PreparedShapesResources());
  EXPECT_TRUE(Scene->PreparedRender());
  std::vector<TGLShape*> Shapes;
  // The shape objects are remembered across the option change. They outlive it: only their caches
  // are dropped, so the same pointers are checked before, between and after.
  for (TShape* S : Scene->Shapes()->TraverseList(false)) Shapes.push_back(static_cast<TGLShape*>(S));
  for (TGLShape* S : Shapes) EXPECT_NE(S->Cache, nullptr);
  // Resets everything at once, before any new frame: the two flags of the scene and the cache and
  // flag of each shape.
  Scene->RenderOptions()->SetTextures(false);
  EXPECT_FALSE(Scene->PreparedShapesResources());
  EXPECT_FALSE(Scene->PreparedRender());
  for (TGLShape* S : Shapes) {
    EXPECT_EQ(S->Cache, nullptr);
    EXPECT_FALSE(S->PreparedForRenderer);
  }
  // The next frame prepares again by itself; no explicit call is needed after changing an option.
  World->Render();
  EXPECT_TRUE(Scene->PreparedRender());
  for (TGLShape* S : Shapes) {
    EXPECT_NE(S->Cache, nullptr);
    EXPECT_TRUE(S->PreparedForRenderer);
  }
}

// A write between two frames of a world, through the paths a program, an animation or a script
// takes (most telling nobody): the next frame, and the frame after a rebuild of the scene, equal
// the frame of a fresh world of the scene written with the changed value.
TEST_F(SceneWorld, WritesShowInTheNextFrameAndAfterARebuild) {
  // Must live to the end of the test, because the texture URLs below point to files inside it.
  TTempDir Dir;
  // The red pixels have alpha 0 in the first image and 160 in the second. Fully clear pixels can
  // be handled by a yes-or-no test, while 160 of 255 has to be mixed with what is behind, so the
  // write also changes the kind of drawing.
  const std::string Mask = SaveRedPixelsOfAlpha(Dir / "mask.png", 0),
                    Partial = SaveRedPixelsOfAlpha(Dir / "partial.png", 160);
  const auto Unlit = [](const std::string& Geometry, const std::string& Color = "1 1 1") {
    return "Shape { appearance Appearance { material DEF M Material { diffuseColor 0 0 0 emissiveColor " + Color +
           " } } geometry " + Geometry + " }\n";
  };
  // A square of 6 by 6 with the whole image spread over it once, coloured by the texture alone.
  const auto Textured = [](const std::string& Url) {
    return "Shape { appearance Appearance { material UnlitMaterial { } texture DEF T ImageTexture { url \"" + Url +
           "\" } } geometry IndexedFaceSet { coord Coordinate { point [ -3 -3 0, 3 -3 0, 3 3 0, -3 3 0 ] } "
           "coordIndex [ 0 1 2 3 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } } }\n";
  };
  const std::string Lines = "IndexedLineSet { coord Coordinate { point [ -3 -1 0, 3 -1 0, -3 1 0, 3 1 0 ] } "
                            "coordIndex [ 0 1 -1 2 3 -1 ] }";
  // Gives null when the name is not found. The writes cast the result without checking, so each
  // Before text must define the name its write uses.
  const auto Named = [](TTavrelScene* Scene, const std::string& Name) {
    return Scene->RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false);
  };
  const struct {
    const char* Name;
    // After is the text that gives directly what Write does to Before. In the first case the box
    // at x = 6 reaches from 5.5 to 6.5 before and from 2 to 10 after.
    std::string Before, After;
    std::function<void(TTavrelScene*)> Write;
  } Cases[] = {
      // Out of view before: its old box would cull it.
      {"a box grown into view, setter",
       "Transform { translation 6 0 0 children " + Unlit("DEF G Box { size 1 1 1 }") + "}",
       "Transform { translation 6 0 0 children " + Unlit("Box { size 8 8 8 }") + "}",
       [&](TTavrelScene* S) { static_cast<TBoxNode*>(Named(S, "G"))->FdSize->SetValue(TVector3{8, 8, 8}); }},
      {"a cylinder's side, setter", Unlit("DEF G Cylinder { radius 2 height 4 }"),
       Unlit("Cylinder { radius 2 height 4 side FALSE }"),
       [&](TTavrelScene* S) { static_cast<TCylinderNode*>(Named(S, "G"))->FdSide->SetValue(false); }},
      {"the emissive colour of lines, send", Unlit(Lines), Unlit(Lines, "0 1 0"),
       [&](TTavrelScene* S) { static_cast<TMaterialNode*>(Named(S, "M"))->FdEmissiveColor->Send(TVector3{0, 1, 0}); }},
      {"a texture's URL to an image of partial alpha, in place", Textured(Mask), Textured(Partial),
       [&](TTavrelScene* S) {
         // Writes straight into the list of strings, past the field's setter and its sending of
         // events, so the renderer has to notice the new URL itself.
         static_cast<TImageTextureNode*>(Named(S, "T"))->FdUrl->Items().SetStrings(0, Partial);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new world for the expected image and another for the written scene, so that neither caches
    // nor scenes pass from one to the other or between cases.
    World = std::make_unique<TRenderTestWorld>(Size, Size);
    Add(C.After)->SetProcessEvents(true);
    World->Render();
    const auto Fresh = World->Read();
    World = std::make_unique<TRenderTestWorld>(Size, Size);
    TTavrelScene* Scene = Add(C.Before);
    Scene->SetProcessEvents(true);
    // Two frames before the write, so that it meets a scene that is fully prepared and already
    // drawing from its caches.
    World->Render();
    World->Render();
    const auto First = World->Read();
    C.Write(Scene);
    World->Render();
    EXPECT_TRUE(ImagesMatchAsReference(*World->Read(), *Fresh));
    // Guards against a case that proves nothing: a write without visible effect would otherwise
    // pass the comparison above.
    EXPECT_FALSE(ImagesMatchAsReference(*World->Read(), *First));
    // Rebuilds the scene from its nodes. The written value must survive, which shows that it lives
    // in the graph and not only in the caches.
    Scene->ChangedAll();
    World->Render();
    EXPECT_TRUE(ImagesMatchAsReference(*World->Read(), *Fresh)) << "after a rebuild";
  }
}

TEST_F(SceneWorld, ScreenEffectsPastTheReadyOnesRaise) {
  TTavrelScene* Scene = Add(ColoredBox("0 0 0", "1 0 0"));
  EXPECT_EQ(Scene->ScreenEffectsCount(), 0);
  EXPECT_FALSE(Scene->ScreenEffectsNeedDepth());
  try {
    // There are no effects at all, so index 5 is past the end. It must raise and not return null.
    Scene->ScreenEffects(5);
    FAIL() << "nothing raised";
  } catch (const EInternalError& E) {
    // Only the end is compared, since the message of an internal error begins with text of its
    // own.
    EXPECT_THAT(E.what(), ::testing::EndsWith("TTavrelScene.ScreenEffects: Invalid index"));
  }
}

// ---------------------------------------------------------------------------------------------
// The world root

TEST(RootTransform, HeadlightByUseHeadlight) {
  RegisterX3DNodes();
  RegisterScene();
  TTavrelRootTransform Root(nullptr);
  // The main scene decides by default; while there is none, there is no headlight.
  EXPECT_EQ(Root.UseHeadlight(), hlMainScene);
  EXPECT_EQ(Root.HeadlightNode(), nullptr);
  Root.SetUseHeadlight(hlOn);
  TAbstractLightNode* Default = Root.HeadlightNode();
  ASSERT_NE(Default, nullptr);
  EXPECT_TRUE(Default->InheritsFrom(TDirectionalLightNode::StaticClassInfo()));
  // The default light is made once and handed out again, so its address can be compared here and
  // further down.
  EXPECT_EQ(Root.HeadlightNode(), Default);
  Root.SetUseHeadlight(hlOff);
  EXPECT_EQ(Root.HeadlightNode(), nullptr);

  Root.SetUseHeadlight(hlMainScene);
  auto* Scene = new TTavrelScene(&Root);
  // This text has only the header. Without a NavigationInfo the headlight counts as on, which
  // leads to the root's default light.
  TReadOnlyMemoryStream S1(SceneHeader.data(), static_cast<int64_t>(SceneHeader.size()));
  const std::string Off = SceneHeader + "NavigationInfo { headlight FALSE }";
  TReadOnlyMemoryStream S2(Off.data(), static_cast<int64_t>(Off.size()));
  Scene->LoadFromNode(ReadX3DClassicStream(S1, "file:///a.x3dv"), true);
  Root.SetMainScene(Scene);
  EXPECT_EQ(Root.HeadlightNode(), Default);
  // Loading replaces the content of the same main scene, so the root has to ask the scene again
  // and not keep the earlier answer.
  Scene->LoadFromNode(ReadX3DClassicStream(S2, "file:///b.x3dv"), true);
  EXPECT_FALSE(Scene->HeadlightOn());
  EXPECT_EQ(Root.HeadlightNode(), nullptr);
  // An unknown value is stored without complaint and raises when the light is asked for.
  Root.SetUseHeadlight(static_cast<TUseHeadlight>(5));
  EXPECT_EQ(Message([&] { Root.HeadlightNode(); }), EInternalError::CreateCode(2018081902).what());
}

TEST(RootTransform, FreeingTheMainSceneEmptiesMainSceneAndDisconnectsIt) {
  RegisterX3DNodes();
  RegisterScene();
  auto Root = std::make_unique<TTavrelRootTransform>(nullptr);
  auto* Camera = new TTavrelCamera(Root.get());
  Root->Add(Camera);
  Root->SetMainCamera(Camera);
  int Changed = 0;
  Camera->InternalOnBoundViewpointFieldsChanged = TTavrelCamera::TBoundViewpointChangedEvent::FromCallable(
      &Changed, [&Changed](TObject*) { ++Changed; });
  auto* Scene = new TTavrelScene(Root.get());
  Root->SetMainScene(Scene);
  // Becoming the main scene is what connects this event; the assertion also protects the direct
  // call below.
  ASSERT_TRUE(Scene->OnBoundViewpointVectorsChanged);
  // Fires the event by hand. The single count shows that the root passes it on to its main camera.
  Scene->OnBoundViewpointVectorsChanged(Scene);
  EXPECT_EQ(Changed, 1);
  const uint64_t Visible = Root->VisibleChangeCounter();
  // Deletes the scene while it is still the root's main scene. The root must forget the pointer by
  // itself and report a visible change, so that a new frame is drawn.
  delete Scene;
  EXPECT_EQ(Root->MainScene(), nullptr);
  EXPECT_GT(Root->VisibleChangeCounter(), Visible);
}

TEST(RootTransform, CastGlobalLightsRegistrationAndTheSecondUnregisterWarns) {
  RegisterX3DNodes();
  RegisterScene();
  TTavrelRootTransform Root(nullptr);
  auto* Scene = new TTavrelScene(&Root);
  Scene->SetCastGlobalLights(true);
  // The scene wants to cast its lights globally but is in no world yet. The list is not even
  // created until a scene registers.
  EXPECT_EQ(Root.InternalScenesCastGlobalLights(), nullptr);
  Root.Add(Scene);
  ASSERT_NE(Root.InternalScenesCastGlobalLights(), nullptr);
  EXPECT_EQ(Root.InternalScenesCastGlobalLights()->size(), 1u);
  Scene->SetCastGlobalLights(false);
  // The list is emptied but stays allocated, so it can be read here without another null check.
  EXPECT_EQ(Root.InternalScenesCastGlobalLights()->size(), 0u);
  TLogCapture Log;
  // The scene is already off the list. A second removal is logged and otherwise harmless.
  Root.UnregisterCastGlobalLights(Scene);
  EXPECT_EQ(Log.CountContaining("Scene called UnregisterCastGlobalLights, but it was not on the list "
                                "InternalScenesCastGlobalLights"),
            1);
  Scene->SetCastGlobalLights(true);
  // Leaving the world takes the scene off the list as well, although its own setting is still on.
  Root.Remove(Scene);
  EXPECT_EQ(Root.InternalScenesCastGlobalLights()->size(), 0u);
}

TEST(RootTransform, TransparentTrianglesAreIgnoredForCollisions) {
  RegisterX3DNodes();
  RegisterScene();
  TTavrelRootTransform Root(nullptr);
  auto* Scene = new TTavrelScene(&Root);
  const std::string Text =
      SceneHeader +
      "Shape { appearance Appearance { material Material { transparency 0.5 } } geometry Box { } }\n"
      "Transform { translation 0 0 -5 children Shape { appearance Appearance { material Material { } } geometry "
      "Box { } } }";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///a.x3dv"), true);
  // Gives the scene its collision structure of triangles, without which the rays below would have
  // no single triangle to report.
  Scene->SetPreciseCollisions(true);
  Root.Add(Scene);
  // Along the z axis the half-transparent box comes first. The ray still reports its triangle:
  // whether to ignore it is a separate question, put to the root afterwards.
  std::unique_ptr<TRayCollision> Hit = Root.WorldRay({0, 0, 10}, {0, 0, -1});
  ASSERT_TRUE(Hit);
  ASSERT_NE((*Hit)[0].Triangle, nullptr);
  EXPECT_TRUE(Root.IgnoreTriangleForCollision(nullptr, (*Hit)[0].Triangle));
  // This ray runs sideways at z = -5 and so meets only the opaque box, which spans z from -6 to
  // -4, while the transparent one ends at z = -1.
  Hit = Root.WorldRay({10, 0, -5}, {-1, 0, 0});
  ASSERT_TRUE(Hit);
  ASSERT_NE((*Hit)[0].Triangle, nullptr);
  EXPECT_FALSE(Root.IgnoreTriangleForCollision(nullptr, (*Hit)[0].Triangle));
}

// ---------------------------------------------------------------------------------------------
// Collector and renderer

TEST_F(SceneWorld, CollectFromSelectsByPassAndReceivers) {
  // Together with the scene below there are three shapes: opaque red, blended green, and an opaque
  // blue one that takes no shadow volumes.
  TTavrelScene* A = Add(ColoredBox("-1 0 0", "1 0 0") + ColoredBox("1 0 0", "0 1 0", 1, 0.5f));
  TTavrelScene* B = Add(ColoredBox("0 1 0", "0 0 1"));
  B->SetReceiveShadowVolumes(false);
  (void)A;
  World->Collect();
  ASSERT_EQ(World->Collector.Shapes().Count(), 3);
  TShapesCollector Pass(false);
  // The first number picks the kind, 1 for opaque and 2 for blended; the second is 3 for both
  // receivers and non-receivers, or 1 for non-receivers only. So this takes red and blue, the next
  // call green, and the third blue alone.
  Pass.CollectFrom(World->Collector, 1, 3);
  EXPECT_EQ(Pass.Shapes().Count(), 2);
  // Emptied before each new selection, so that each count stands for one call.
  Pass.Clear();
  Pass.CollectFrom(World->Collector, 2, 3);
  EXPECT_EQ(Pass.Shapes().Count(), 1);
  Pass.Clear();
  Pass.CollectFrom(World->Collector, 1, 1);
  ASSERT_EQ(Pass.Shapes().Count(), 1);
  EXPECT_FALSE(Pass.Shapes()[0]->ReceiveShadowVolumes);
  // The render events come along; a pass without shapes runs them and draws nothing.
  int Events = 0;
  World->Collector.RenderEventsCreate().push_back(
      {TRenderEvent::FromCallable(&Events, [&Events](TRenderEventParams&, const TRenderOnePassParams&) { ++Events; }),
       {}});
  Pass.Clear();
  // Zero selects neither opaque nor blended shapes, which leaves the events as the only content.
  Pass.CollectFrom(World->Collector, 0, 3);
  ASSERT_NE(Pass.RenderEvents(), nullptr);
  TRenderOnePassParams PassParams;
  PassParams.Init();
  // Clears the numbers of the earlier collection, so the zero checked below belongs to this pass.
  World->Params.Statistics = {};
  World->ShapesRenderer.Render(Pass, World->Params, PassParams);
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(World->Params.Statistics.ShapesRendered, 0);
}

TEST_F(SceneWorld, WireframeEffectsDrawAndRestoreTheSolidColour) {
  TTavrelScene* Scene = Add(ColoredBox("0 0 0", "1 0 0", 4));
  TTavrelRenderOptions* O = Scene->RenderOptions();
  O->SetWireframeColor({0, 1, 0});
  O->SetSolidColor({0.2f, 0.2f, 0.2f});
  // All effects run on one scene in turn, so a state that one of them leaves changed would also
  // show in the next.
  for (TWireframeEffect Effect : {weNormal, weWireframeOnly, weSolidWireframe, weSilhouette}) {
    SCOPED_TRACE(int(Effect));
    O->SetWireframeEffect(Effect);
    World->Render();
    // Read after the frame: whatever mode and colour an effect sets while drawing, the options
    // must have their old values again.
    EXPECT_EQ(O->InternalRenderingMode(), rmFull);
    EXPECT_FLOAT_EQ(O->SolidColor().X, 0.2f);
    // GL may return two values here, one for front faces and one for back faces, so the query
    // needs room for both.
    GLint Mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, Mode);
    EXPECT_EQ(Mode[0], GL_FILL);
    // Off the faces' diagonals and edges.
    const auto Middle = Pixel(Size / 2 + 6, Size / 2 - 2);
    // With lines only, the inside of the face stays background and has almost no red; the other
    // effects fill the face.
    if (Effect == weWireframeOnly)
      EXPECT_LT(Middle[0], 10);
    else
      EXPECT_GT(Middle[0], 200);
  }
}

TEST_F(SceneWorld, NoAllocationNorProgramWhileCollectingSortingAndDrawing1000Shapes) {
  std::string Text;
  // Lays the boxes out in 40 columns and 25 rows, half a unit apart: box 41 is in column 1 of row
  // 1, at x = -9.5 and y = -5.5. Each tenth box is half transparent, which gives 900 opaque and
  // 100 blended shapes.
  for (int I = 0; I < 1000; ++I)
    Text += ColoredBox(std::to_string(float(I % 40) * 0.5f - 10) + " " + std::to_string(float(I / 40) * 0.5f - 6) +
                           " -30",
                       "1 0.5 0", 0.4f, I % 10 == 0 ? 0.5f : 0);
  Add(Text);
  // Both sorts are switched on so that the measured part includes sorting of the opaque and of the
  // blended shapes.
  World->ShapesRenderer.OcclusionSort = sort3D;
  World->ShapesRenderer.BlendingSort = sort3D;
  // Two frames let the lists reach their full size and the programs be made before anything is
  // measured.
  World->Render();
  World->Render();
  const size_t Programs = RendererCache()->ProgramCaches().size();
  // The steps of a frame one by one: collecting, then the opaque pass, then the blended one.
  // Reading the image is left out, as it would allocate.
  const long Allocations = quillan::test::AllocationsDuring([&] {
    World->Collect();
    World->RenderPass(false);
    World->RenderPass(true);
  });
  EXPECT_EQ(Allocations, 0);
  // Nor does a frame after the first make a GL program.
  EXPECT_EQ(RendererCache()->ProgramCaches().size(), Programs);
  // The opaque and the blended pass together. It is 1000 although two frames went before, so the
  // numbers start afresh with each frame.
  EXPECT_EQ(World->Params.Statistics.ShapesRendered, 1000);
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

TEST_F(SceneWorld, BatchingMergesAWorldsIdenticalBoxesUnlessOcclusionCullingIsOn) {
  const std::string Box = "Shape { appearance Appearance { material Material { emissiveColor 1 0 0 } } geometry "
                          "IndexedFaceSet { coord Coordinate { point [ -0.5 -0.5 0, 0.5 -0.5 0, 0.5 0.5 0, -0.5 0.5 0 ] "
                          "} coordIndex [ 0 1 2 3 -1 ] } }";
  // The two shapes differ only in their place, which is what allows them to be merged into one
  // draw.
  Add("Transform { translation -1 0 0 children " + Box + " } Transform { translation 1 0 0 children " + Box + " }");
  World->Render();
  // The number without batching is measured, not assumed, and serves both comparisons below.
  const int32_t Unbatched = World->Params.Statistics.DrawCalls;
  World->ShapesRenderer.DynamicBatching = true;
  // Called after the flag is set, so that the renderer can prepare what batching needs before the
  // next frame.
  World->ShapesRenderer.PrepareResources();
  World->Render();
  World->Render();
  // Two shapes go out in one call, so exactly one draw is saved.
  EXPECT_EQ(World->Params.Statistics.DrawCalls, Unbatched - 1);
  // Losing a shape would lower the number of draws as well; the two red pixels, left and right of
  // the middle, show that both are still there.
  EXPECT_GT(Pixel(Size / 2 - 10, Size / 2)[0], 200);
  EXPECT_GT(Pixel(Size / 2 + 10, Size / 2)[0], 200);
  World->ShapesRenderer.SetOcclusionCulling(true);
  ASSERT_TRUE(World->ShapesRenderer.OcclusionCullingActive());
  // DynamicBatching is still set, but occlusion culling has to judge shapes one by one and takes
  // precedence.
  EXPECT_FALSE(World->ShapesRenderer.BatchingActive());
  World->Render();
  EXPECT_EQ(World->Params.Statistics.DrawCalls, Unbatched);
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

// A plane at y = 0 that receives the shadow of the point light at (0, 5, 0) (its emissive red
// without the light, plus its green diffuse lit), and in a second scene a grey box at y = 2
// that casts the shadow.
class SceneShadowVolumes : public SceneWorld {
 protected:
  void SetUp() override {
    SceneWorld::SetUp();
    // Without a context there is no world, and both scene pointers stay null.
    if (!World) return;
    Receivers = Add("DEF L PointLight { location 0 5 0 radius 100 shadowVolumes TRUE shadowVolumesMain TRUE }\n"
        "Shape { appearance Appearance { material Material { diffuseColor 0 1 0 emissiveColor 0.2 0 0 } } geometry "
        "IndexedFaceSet { coord Coordinate { point [ -20 0 20, 20 0 20, 20 0 -20, -20 0 -20 ] } coordIndex [ 0 1 2 3 "
        "-1 ] } }");
    Caster = Add("Transform { translation 0 2 0 children Shape { appearance Appearance { material Material { "
                 "diffuseColor 0.5 0.5 0.5 } } geometry Box { size 1 1 1 } } }");
    World->UseShadowVolumes = true;
    // The volumes reach infinity (z-fail draws their dark caps there).
    World->SetPerspective(45, 0.1f, 0);
    // The light is defined in the first scene, so its position can be asked for only after that
    // scene is loaded. The renderer gets it from the world, not from the scene.
    TVector4 Light;
    ASSERT_TRUE(Receivers->MainLightForShadows(Light));
    World->MainLightPosition = Light;
  }
  // The plane without the light: its emissive red, and the render context's global ambient (0.2)
  // times the material's ambient intensity (0.2) times its green diffuse.
  static constexpr std::array<int, 3> Shadowed{51, 10, 0};
  // Compares the channels one by one, with room for rounding. For Shadowed the numbers are 0.2 *
  // 255 = 51 for red and 0.2 * 0.2 * 255 = 10.2, so 10, for green.
  static void ExpectColor(const std::array<int, 3>& Pixel, const std::array<int, 3>& Expected, int Tolerance) {
    for (int I = 0; I < 3; ++I) EXPECT_NEAR(Pixel[I], Expected[I], Tolerance) << "channel " << I;
  }
  TTavrelScene* Caster = nullptr;
  TTavrelScene* Receivers = nullptr;
};

TEST_F(SceneShadowVolumes, FarCameraUsesZPassAndTheShadowHasTheLightOffColour) {
  // Looks from (0, 6, 8) at the origin. The camera is outside the volume, so the cheaper counting
  // of faces in front of the surfaces is enough.
  World->SetView({0, 6, 8}, TVector3(0, -6, -8).Normalize(), TVector3(0, 8, -6).Normalize());
  World->Render();
  const auto Image = World->Read();
  ExpectMatchesReference(*Image, "scene-shadow-volumes-z-pass");
  ASSERT_TRUE(World->ShadowVolumeRenderer);
  // The counters tell which method was chosen; the two ways give the same picture, so pixels alone
  // could not.
  EXPECT_GT(World->ShadowVolumeRenderer->CountZPass, 0);
  EXPECT_EQ(World->ShadowVolumeRenderer->CountZFailNoLightCap + World->ShadowVolumeRenderer->CountZFailAndLightCap,
            0);
  // Straight below the box (the view's centre looks at the origin) the plane is in shadow.
  ExpectColor(PixelAt(*Image, Size / 2, Size / 2), Shadowed, 3);
  // The plane's near edge (the bottom rows of the view) is lit.
  const auto Lit = PixelAt(*Image, Size / 2, 2);
  // Red comes from the emissive part and is the same in light and shadow; only the green rises
  // with the light.
  EXPECT_NEAR(Lit[0], 51, 3);
  EXPECT_GT(Lit[1], 100);
}

TEST_F(SceneShadowVolumes, CameraInsideTheShadowUsesZFail) {
  // Below the box, looking ahead and down: the near ground is in the shadow, the far one lit.
  World->SetView({0, 0.8f, 0.3f}, TVector3(0, -1, -1.5f).Normalize(), TVector3(0, 1.5f, -1).Normalize());
  // The light at y = 5 and the box's upper edges at y = 2.5, half a unit out, throw a shadow that
  // reaches 0.5 * 5 / 2.5 = 1 unit from the middle of the plane. At the camera's height of 0.8 it
  // is 0.84 wide to each side, so the camera at z = 0.3 is inside.
  World->Render();
  const auto Image = World->Read();
  ExpectMatchesReference(*Image, "scene-shadow-volumes-z-fail");
  ASSERT_TRUE(World->ShadowVolumeRenderer);
  // Either form of z-fail will do here; whether the cap towards the light is needed depends on the
  // box being in view.
  EXPECT_GT(World->ShadowVolumeRenderer->CountZFailNoLightCap + World->ShadowVolumeRenderer->CountZFailAndLightCap, 0);
  // Rows count from the bottom of the view.
  ExpectColor(PixelAt(*Image, Size / 2, Size / 8), Shadowed, 3);
  const auto Lit = PixelAt(*Image, Size / 2, Size - 2);
  EXPECT_NEAR(Lit[0], 51, 3);
  EXPECT_GT(Lit[1], 60);
}

// The vertices drawn while the depth function is GL_NEVER (the caps of opaque shapes).
int CapVertices(const TGLCallRecorder& Recorder) {
  int Result = 0;
  // Draws made before the first recorded glDepthFunc are not counted.
  bool Never = false;
  for (const TGLCall& C : Recorder.Calls()) {
    // Follows the current depth function through the calls. After GL_NEVER, a draw of 6 vertices
    // adds 6; once another function is set, further draws add nothing.
    if (C.Name == "glDepthFunc") Never = C.Args[0] == GL_NEVER;
    if (Never && C.Name == "glDrawArrays") Result += int(C.Args[2]);
  }
  return Result;
}

TEST_F(SceneShadowVolumes, ADirectionalLightMakesNoDarkCap) {
  // Inside the shadow, the box out of view: z-fail without the light cap.
  World->SetView({0, 0.8f, 0.3f}, TVector3(0, -1, -1.5f).Normalize(), TVector3(0, 1.5f, -1).Normalize());
  int Caps[2];
  for (int Directional = 0; Directional < 2; ++Directional) {
    // The last component 0 makes this a direction, pointing straight down, and no longer a
    // position.
    if (Directional) World->MainLightPosition = {0, -1, 0, 0};
    // A new recorder for each turn, so each number of vertices belongs to one frame.
    TGLCallRecorder Recorder;
    World->Render();
    EXPECT_EQ(World->ShadowVolumeRenderer->CountZFailNoLightCap, 1);
    Caps[Directional] = CapVertices(Recorder);
  }
  // The point light's dark cap: the box's two light-facing triangles, at infinity.
  EXPECT_EQ(Caps[0], 6);
  // With parallel light all points pushed to infinity meet in a single point, so there is no area
  // left to close.
  EXPECT_EQ(Caps[1], 0);
}

TEST_F(SceneShadowVolumes, ShadowVolumesRenderShowsTheVolumesInTranslucentYellow) {
  World->SetView({0, 6, 8}, TVector3(0, -6, -8).Normalize(), TVector3(0, 8, -6).Normalize());
  // Without receivers, only the volumes show over the black background.
  Receivers->SetExists(false);
  // Draws the volumes themselves over the finished picture, as a help for looking at them.
  World->ShadowVolumesRender = true;
  World->Render();
  const auto Middle = Pixel(Size / 2, Size / 2 - 4);
  // Yellow means equal red and green without blue. The exact strength is left open, because it
  // depends on how many translucent faces overlap at this pixel.
  EXPECT_NEAR(Middle[0], Middle[1], 2);
  EXPECT_GT(Middle[0], 60);
  EXPECT_LT(Middle[2], 3);
  // The second drawing of the volumes does not count.
  EXPECT_EQ(World->ShadowVolumeRenderer->CountScenes, 1);
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

TEST_F(SceneWorld, BackgroundRendererOfTheBoundBackground) {
  TTavrelScene* Plain = Add(ColoredBox("0 0 0", "1 0 0"));
  // No background is bound in this scene, so there is nothing to make a renderer for.
  EXPECT_EQ(Plain->InternalBackgroundRenderer(), nullptr);
  TTavrelScene* Scene = Add("Background { skyColor 0 0 1 }");
  TBackgroundRenderer* R = Scene->InternalBackgroundRenderer();
  ASSERT_NE(R, nullptr);
  // The renderer is kept between requests and not built anew each time.
  EXPECT_EQ(Scene->InternalBackgroundRenderer(), R);
  // Released with the other rendering resources, made again on the next request.
  Scene->GLContextClose();
  // Asks only for a renderer, not for a different one: a new object may well get the address of
  // the old.
  EXPECT_NE(Scene->InternalBackgroundRenderer(), nullptr);
}

}  // namespace
}  // namespace tavrel::testing

// ---------------------------------------------------------------------------------------------
// Text: the glyph atlas's alpha cuts the letters out of their quads, in both pipelines

namespace tavrel::testing {
namespace {

// Runs each text test twice, with the parameter true for the fixed-function pipeline and false for
// shaders. The pipeline is fixed when the context is made, so each test has its own context and
// world.
class SceneText : public HeadlessGLTest, public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr int32_t TextWidth = 128, TextHeight = 96;
  static constexpr float CameraDistance = 5;
  // Sets the size in the constructor, because the base class's SetUp makes the context and needs
  // it by then.
  SceneText() {
    Width = TextWidth;
    Height = TextHeight;
  }
  void SetUp() override {
    // Has to come before the base SetUp, where the features of the new context are determined.
    if (GetParam()) TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
    HeadlessGLTest::SetUp();
    // Leaves World null, which is why each test begins by checking it.
    if (!Context) return;
    // Stops when the context did not take the requested pipeline; otherwise both runs might test
    // the same one.
    ASSERT_EQ(GLFeatures()->EnableFixedFunction, GetParam());
    RegisterRender();
    RegisterEmbeddedTextFont();
    World = std::make_unique<TRenderTestWorld>(TextWidth, TextHeight);
    World->SetView({0, 0, CameraDistance}, {0, 0, -1}, {0, 1, 0});
    World->ClearColor = {0, 0, 0.5f, 1};
  }
  void TearDown() override {
    // The world holds GL resources, so it goes first, while the context is still there.
    World.reset();
    FinalizeEmbeddedTextFont();
    HeadlessGLTest::TearDown();
    // The request is global. Without this line the tests that follow would also get the
    // fixed-function pipeline.
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
  }
  TTavrelScene* Add(const std::string& Text) { return World->AddScene(SceneHeader + Text); }

  // The screen pixel under the point (S, T) of glyph quad Index of the scene's Text shape: (0, 0)
  // its left bottom corner, (1, 1) its right top one (the text at z = 0, untransformed).
  std::array<int, 2> GlyphPoint(TTavrelScene* Scene, int32_t Index, float S = 0.5f, float T = 0.5f) {
    for (TShape* Shape : Scene->Shapes()->TraverseList(true, true)) {
      // The node written in the scene is a Text, while the geometry actually drawn is a set of
      // quads made from it. The first identifies the shape and the second gives the corners.
      if (!dynamic_cast<TTextNode*>(Shape->OriginalGeometry())) continue;
      auto* Quads = dynamic_cast<TQuadSetNode*>(Shape->Geometry());
      auto* Coord = Quads ? dynamic_cast<TCoordinateNode*>(Quads->FdCoord->Value()) : nullptr;
      // Each glyph has four points, so glyph 10 needs 44 of them. Too few points end the search
      // and lead to the failure below.
      if (!Coord || Coord->FdPoint->Count() < 4 * (Index + 1)) break;
      const TVector3* Corner = &Coord->FdPoint->Items()[4 * Index];
      // Corner 1 is to the right of corner 0 and corner 3 above it, so S moves along the first
      // edge and T along the second: (0.5, 0.5) is the middle of the quad.
      const TVector3 P = Corner[0] + (Corner[1] - Corner[0]) * S + (Corner[3] - Corner[0]) * T;
      // The camera only stands back along z and is not turned, so the view transformation is a
      // subtraction of its distance.
      const TVector4 Clip = World->Projection * TVector4{P.X, P.Y, P.Z - CameraDistance, 1};
      // Dividing by W gives -1 to 1 across the view, which is then scaled to pixels: 0 becomes (0
      // + 1) / 2 * 128 = 64. Rows count from the bottom, as in PixelAt.
      return {static_cast<int>((Clip.X / Clip.W + 1) / 2 * TextWidth),
              static_cast<int>((Clip.Y / Clip.W + 1) / 2 * TextHeight)};
    }
    // Marks the test as failed but returns a valid pixel, so the caller can go on without a check.
    ADD_FAILURE() << "no glyph quad " << Index;
    return {0, 0};
  }
  // How many pixels of the image are (nearly) white.
  static int32_t WhitePixels(const TRGBImage& Image) {
    int32_t Count = 0;
    for (uint32_t Y = 0; Y < Image.Height(); ++Y)
      for (uint32_t X = 0; X < Image.Width(); ++X) {
        const std::array<int, 3> P = PixelAt(Image, X, Y);
        // Needs all three channels to be high. That leaves out the blue background and the red
        // box, as well as the darker pixels at the edges of letters.
        if (P[0] > 200 && P[1] > 200 && P[2] > 200) ++Count;
      }
    return Count;
  }

  std::unique_ptr<TRenderTestWorld> World;
};

// The generated names end in the pipeline, so a failure says at once which of the two is
// concerned.
INSTANTIATE_TEST_SUITE_P(Pipelines, SceneText, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "FixedFunction" : "Shaders"; });

// Centred both ways, so the two lines lie around the origin, in the middle of the view. Every
// character gets a quad: 5 and 6 make 11, numbered through both lines.
const std::string WhiteText =
    "Shape { appearance Appearance { material UnlitMaterial { emissiveColor 1 1 1 } } "
    "geometry Text { string [ \"Hello\" \"world!\" ] fontStyle FontStyle { justify [ \"MIDDLE\" \"MIDDLE\" ] } } }\n";

// The glyph quads: H e l l o (0 to 4), w o r l d ! (5 to 10). Where their letters leave them
// empty the background shows: the middle of each "o", above and below the bar of the "H", the
// corners of the "o"s.
const struct {
  // The glyph's number, then the place inside its quad as parts of the width and height. For the
  // "H", 0.85 is above the bar and 0.15 below it.
  int32_t Glyph;
  float S, T;
} EmptyGlyphPoints[] = {{4, 0.5f, 0.5f}, {6, 0.5f, 0.5f}, {0, 0.5f, 0.85f}, {0, 0.5f, 0.15f},
                        {4, 0.05f, 0.95f}, {4, 0.95f, 0.05f}, {6, 0.05f, 0.05f}, {6, 0.95f, 0.95f}};

TEST_P(SceneText, TwoLinesShowTheLettersOverTheBackground) {
  if (!World) return;
  TTavrelScene* Scene = Add(WhiteText);
  World->Render();
  const std::unique_ptr<TRGBImage> Image = World->Read();
  // Each pipeline has a reference image of its own, since their edges need not agree to the pixel.
  ExpectMatchesReference(*Image, std::string("text-two-lines-") + (GetParam() ? "fixed-function" : "shaders"));
  // The clear colour's blue of 0.5 is stored as 128.
  const std::array<int, 3> Background{0, 0, 128};
  for (const auto& E : EmptyGlyphPoints) {
    const std::array<int, 2> P = GlyphPoint(Scene, E.Glyph, E.S, E.T);
    // Compared exactly: even a slight trace of the quad over the background would show here.
    EXPECT_EQ(PixelAt(*Image, P[0], P[1]), Background) << "glyph " << E.Glyph << " at " << E.S << ", " << E.T;
  }
  // The letters are drawn, and only they: far less than the glyph quads' area.
  const int32_t White = WhitePixels(*Image);
  // The limits are wide on purpose: more than 100 white pixels show that letters are there, and
  // less than 128 * 96 / 8 = 1536 that the quads are not filled.
  EXPECT_GT(White, 100);
  EXPECT_LT(White, TextWidth * TextHeight / 8);
}

TEST_P(SceneText, TheBoxBehindShowsThroughBetweenTheLetters) {
  if (!World) return;
  // The box's front face is at z = -0.5, just behind the text at z = 0, so the letters lie in
  // front of red.
  TTavrelScene* Scene = Add(ColoredBox("0 0 -2", "1 0 0", 3) + WhiteText);
  World->Render();
  const std::unique_ptr<TRGBImage> Image = World->Read();
  const std::array<int, 3> Red{255, 0, 0};
  for (const auto& E : EmptyGlyphPoints) {
    const std::array<int, 2> P = GlyphPoint(Scene, E.Glyph, E.S, E.T);
    // Red must show where a glyph is empty. A quad that wrote its colour or depth there would
    // cover the box instead.
    EXPECT_EQ(PixelAt(*Image, P[0], P[1]), Red) << "glyph " << E.Glyph << " at " << E.S << ", " << E.T;
  }
  // The letters themselves are still drawn over the box.
  EXPECT_GT(WhitePixels(*Image), 100);
}

}  // namespace
}  // namespace tavrel::testing
