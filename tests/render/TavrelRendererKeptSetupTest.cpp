// Kept set-ups of the shape renderer: a frame of shapes whose nodes nobody wrote draws each shape
// with the set-up of its last draw (no features collected, no program looked up); a write to any
// node the set-up was made from, by any path (also one that tells nobody), shows in the next
// frame as a fresh draw of the changed scene shows it.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glbase/GLCallRecorder.h"
#include "render/GLShapesTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "x3d/nodes/X3DTextureTransform3DNode.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {
namespace {

const std::string KeptHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";

// Two quads side by side sharing one appearance (so the second keeps the set-up the first made),
// under a light; a material, a texture and a light drawn by nothing, to be given to them.
std::string KeptScene(const std::string& Material, const std::string& LightOn, const std::string& Url,
                      const std::string& RightPoints) {
  return KeptHeader + "DEF L DirectionalLight { direction 0 0 -1 on " + LightOn + " }\n" +
         "DEF S1 Shape { appearance DEF A Appearance { material DEF M Material { " + Material +
         " } texture DEF T ImageTexture { url \"" + Url +
         "\" } } geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 0 -1 0, 0 1 0, -1 1 0 ] } "
         "coordIndex [ 0 1 2 3 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } } }\n"
         "DEF S2 Shape { appearance USE A geometry IndexedFaceSet { coord DEF C Coordinate { point [ " +
         RightPoints +
         " ] } coordIndex [ 0 1 2 3 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } } }\n"
         "Switch { whichChoice -1 children [\n"
         "  Shape { appearance Appearance { material DEF M2 Material { diffuseColor 0 0 1 } } geometry Box { } }\n"
         "  Shape { appearance Appearance { material DEF Source Material { } } geometry Box { } } ] }\n"
         "ROUTE Source.diffuseColor_changed TO M.set_diffuseColor\n";
}
const std::string KeptRight = "0 -1 0, 1 -1 0, 1 1 0, 0 1 0";
const std::string KeptRightMoved = "0 -1 0, 1 -1 0, 1 0 0, 0 1 0";
const std::string KeptWhite = "diffuseColor 1 1 1";

// Scene with its first occurrence of From replaced by To.
std::string KeptWith(std::string Scene, const std::string& From, const std::string& To) {
  Scene.replace(Scene.find(From), From.size(), To);
  return Scene;
}
// The standard scene with a texture transformation rotating by Rotation (axis, angle).
std::string KeptRotated(const std::string& Rotation) {
  return KeptWith(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight), "texture DEF T",
                  "textureTransform DEF TT TextureTransform3D { rotation " + Rotation + " } texture DEF T");
}
// The standard scene with a pixel texture of two pixels in place of the image texture.
std::string KeptPixels(const std::string& Pixels) {
  return KeptWith(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight),
                  "ImageTexture { url \"red-blue-2x2.png\" }", "PixelTexture { image 2 1 3 " + Pixels + " }");
}

void KeptParse(TX3DField* Field, const std::string& Text) {
  TX3DReader Reader("", TX3DVersion{4, 0});
  std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString(Text, Reader.Version());
  Field->Parse(*Lexer, Reader, false);
}

class KeptSetups : public testing::RendererTest {
 protected:
  void TearDown() override {
    KeptScenes.clear();
    testing::RendererTest::TearDown();
  }
  testing::TGLShapesTestScene& LoadKept(const std::string& Text) {
    KeptScenes.push_back(testing::LoadGLShapesScene(Text));
    KeptScenes.back()->SetProcessEvents(true);
    return *KeptScenes.back();
  }
  std::unique_ptr<TRGBImage> DrawKept(testing::TGLShapesTestScene& Scene) {
    std::vector<TX3DRendererShape*> Shapes;
    for (TGLShape* S : Scene.GLShapes()) {
      testing::PrepareShapeTextures(S, Options.get());
      Shapes.push_back(S);
    }
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
    testing::RenderShapes(*Renderer, Shapes, *Options, Camera->Camera, nullptr);
    return Read();
  }
  std::vector<std::unique_ptr<testing::TGLShapesTestScene>> KeptScenes;
};

TEST_F(KeptSetups, UnchangedShapesKeepTheirSetups) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  auto& Scene = LoadKept(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight));
  DrawKept(Scene);
  const auto First = DrawKept(Scene);
  const int64_t Made = Renderer->SetupsMade(), Kept = Renderer->SetupsKept();
  testing::TGLCallRecorder R;
  const auto Steady = DrawKept(Scene);
  // The shader and the GL state hold a set-up only within a pass: the first shape makes it
  // again, the second keeps it.
  EXPECT_EQ(Renderer->SetupsMade() - Made, 1);
  EXPECT_EQ(Renderer->SetupsKept() - Kept, 1);
  EXPECT_EQ(R.Count("glLinkProgram"), 0);
  EXPECT_EQ(R.Count("glDrawElements") + R.Count("glDrawArrays"), 2);
  EXPECT_TRUE(testing::ImagesMatchAsReference(*First, *Steady));
}

// One write between two frames, through each path a field can be written by, most telling
// nobody: the second frame equals a fresh draw of the scene written with the changed value.
TEST_F(KeptSetups, EveryWriteShowsInTheNextFrame) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  struct TCase {
    const char* Name;
    std::string After;
    std::function<void(testing::TGLShapesTestScene&)> Write;
    // The scene written to, when not the standard one.
    std::string Before = {};
  };
  const std::string Before = KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight);
  const std::vector<TCase> Cases = {
      {"material colour, setter", KeptScene("diffuseColor 0 1 0", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { S.template Named<TMaterialNode>("M")->FdDiffuseColor->SetValue(TVector3{0, 1, 0}); }},
      {"material colour, read into the node", KeptScene("diffuseColor 0 1 0", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { KeptParse(S.template Named<TMaterialNode>("M")->FdDiffuseColor, "0 1 0"); }},
      {"material colour, send", KeptScene("diffuseColor 0 1 0", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { S.template Named<TMaterialNode>("M")->FdDiffuseColor->Send(TVector3{0, 1, 0}); }},
      {"material colour, route", KeptScene("diffuseColor 1 0 1", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) {
         // The source sends its value on; the route drives the appearance's material.
         S.template Named<TMaterialNode>("Source")->FdDiffuseColor->Send(TVector3{1, 0, 1});
       }},
      {"light switched off, setter", KeptScene(KeptWhite, "FALSE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { S.template Named<TDirectionalLightNode>("L")->FdOn->SetValue(false); }},
      {"texture URL, in-place edit", KeptScene(KeptWhite, "TRUE", "unlit-red.png", KeptRight),
       [](auto& S) { S.template Named<TImageTextureNode>("T")->FdUrl->Items().SetStrings(0, "unlit-red.png"); }},
      {"coordinates, in-place edit", KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRightMoved),
       [](auto& S) { S.template Named<TCoordinateNode>("C")->FdPoint->Items()[2] = TVector3{1, 0, 0}; }},
      {"material node given to the appearance", KeptScene("diffuseColor 0 0 1", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) {
         S.template Named<TAppearanceNode>("A")->FdMaterial->SetValue(S.template Named<TMaterialNode>("M2"));
       }},
      {"texture rotation angle, part setter", KeptRotated("0 0 1 0.5"),
       [](auto& S) { S.template Named<TTextureTransform3DNode>("TT")->FdRotation->SetAngle(0.5f); },
       KeptRotated("0 0 1 0")},
      {"texture rotation axis, part setter", KeptRotated("1 0 0 3.14159265"),
       [](auto& S) { S.template Named<TTextureTransform3DNode>("TT")->FdRotation->SetAxis(TVector3{1, 0, 0}); },
       KeptRotated("0 0 1 3.14159265")},
      {"pixel texture, pixels edited in place", KeptPixels("0x00FF00 0x0000FF"),
       [](auto& S) {
         TSFImage* Image = S.template Named<TPixelTextureNode>("T")->FdImage;
         auto* Pixels = static_cast<uint8_t*>(Image->Value()->RawPixels());
         Pixels[0] = 0;
         Pixels[1] = 255;
       },
       KeptPixels("0xFF0000 0x0000FF")},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto& Scene = LoadKept(C.Before.empty() ? Before : C.Before);
    DrawKept(Scene);
    const auto First = DrawKept(Scene);
    C.Write(Scene);
    const auto Second = DrawKept(Scene);
    const auto Fresh = DrawKept(LoadKept(C.After));
    EXPECT_TRUE(testing::ImagesMatchAsReference(*Second, *Fresh));
    EXPECT_FALSE(testing::ImagesMatchAsReference(*First, *Second));
    KeptScenes.clear();
  }
}

// A node dropped from an appearance (the texture), told to nobody: the next frame draws without.
TEST_F(KeptSetups, AChildClearedShowsInTheNextFrame) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  auto& Scene = LoadKept(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight));
  DrawKept(Scene);
  const auto First = DrawKept(Scene);
  Scene.Named<TAppearanceNode>("A")->FdTexture->SetValue(nullptr);
  const auto Second = DrawKept(Scene);
  auto& Fresh = LoadKept(KeptHeader + "DirectionalLight { direction 0 0 -1 }\n"
                         "Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } } geometry IndexedFaceSet { "
                         "coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 -1 ] } }");
  EXPECT_TRUE(testing::ImagesMatchAsReference(*Second, *DrawKept(Fresh)));
  EXPECT_FALSE(testing::ImagesMatchAsReference(*First, *Second));
}

// A rebuild of the scene takes its shapes back with their state objects filled anew: their set-ups
// are made again, and a light the rebuild gave them shows in the next frame.
TEST_F(KeptSetups, ShapesTakenBackByARebuildMakeTheirSetupsAgain) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  auto& Scene = LoadKept(KeptScene(KeptWhite, "FALSE", "red-blue-2x2.png", KeptRight));
  DrawKept(Scene);
  const auto First = DrawKept(Scene);
  const std::vector<TGLShape*> Before = Scene.GLShapes();
  auto* Light = new TDirectionalLightNode(std::string(), std::string());
  Light->FdDirection->SetValue(TVector3{0, 0, -1});
  Scene.RootNode()->FdChildren->Add(Light);
  Scene.ChangedAll();
  ASSERT_EQ(Scene.GLShapes(), Before);  // the same shapes, taken back
  const int64_t Made = Renderer->SetupsMade();
  const auto Second = DrawKept(Scene);
  EXPECT_EQ(Renderer->SetupsMade() - Made, 2);
  EXPECT_TRUE(testing::ImagesMatchAsReference(*Second, *DrawKept(LoadKept(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight)))));
  EXPECT_FALSE(testing::ImagesMatchAsReference(*First, *Second));
}

// The render options count their changes: a changed option is a new set-up.
TEST_F(KeptSetups, ChangedRenderOptionsMakeTheSetupsAgain) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  auto& Scene = LoadKept(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight));
  DrawKept(Scene);
  DrawKept(Scene);
  const uint64_t Counter = Options->ChangeCounter();
  Options->SetLighting(false);
  EXPECT_NE(Options->ChangeCounter(), Counter);
  const int64_t Made = Renderer->SetupsMade();
  DrawKept(Scene);
  EXPECT_EQ(Renderer->SetupsMade() - Made, 2);
  TTavrelRenderOptions Other(nullptr);
  EXPECT_GE(Other.ChangeCounter() > Counter ? Other.ChangeCounter() - Counter : Counter - Other.ChangeCounter(),
            uint64_t{1} << 31);
}

}  // namespace
}  // namespace tavrel
