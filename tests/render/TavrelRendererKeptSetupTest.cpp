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

#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLCallRecorder.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "render/TavrelInternalBlending.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "render/GLShapesTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "x3d/nodes/X3DTextureTransform3DNode.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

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

// One lit white shape of Geometry (the geometry text, with its DEF names), in Transform when
// given.
std::string KeptShape(const std::string& Geometry, const std::string& Transform = std::string()) {
  const std::string Shape =
      "Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } } geometry " + Geometry + " }";
  return KeptHeader + "DirectionalLight { direction 0 0 -1 }\n" +
         (Transform.empty() ? Shape : "Transform { " + Transform + " children " + Shape + " }") + "\n";
}
// An elevation grid seen edge-on, its heights rising towards the camera.
std::string KeptGrid(const std::string& Heights) {
  return KeptShape("DEF G ElevationGrid { xDimension 3 zDimension 2 solid FALSE height [ " + Heights + " ] }",
                   "translation -1 -0.5 0");
}
std::string KeptExtrusion(const std::string& CrossSection, const std::string& Spine) {
  return KeptShape("DEF G Extrusion { solid FALSE crossSection [ " + CrossSection + " ] spine [ " + Spine + " ] }");
}
const std::string KeptSquare = "0.5 0.5, 0.5 -0.5, -0.5 -0.5, -0.5 0.5, 0.5 0.5";
// A white text of String in the font style Style (drawn in its glyphs' alpha).
std::string KeptText(const std::string& String, const std::string& Style) {
  return KeptHeader + "Shape { appearance Appearance { material UnlitMaterial { emissiveColor 1 1 1 } } " +
         "geometry DEF G Text { string \"" + String + "\" fontStyle DEF F FontStyle { " + Style + " } } }\n";
}
const std::string KeptStyle = "size 1.5 justify [ \"MIDDLE\" \"MIDDLE\" ]";
// Unlit lines and points in the material's emissive colour, and a face set drawn as its wires.
std::string KeptUnlit(const std::string& Emissive, const std::string& Wires) {
  return KeptHeader + "Shape { appearance Appearance { material DEF M Material { emissiveColor " + Emissive +
         " } } geometry IndexedLineSet { coord Coordinate { point [ -1 -0.6 0, 1 -0.6 0, -1 -0.3 0, 1 -0.3 0 ] } "
         "coordIndex [ 0 1 -1 2 3 -1 ] } }\n"
         "Shape { appearance Appearance { material USE M } geometry PointSet { coord Coordinate { point [ "
         "-0.5 0.1 0, 0 0.1 0, 0.5 0.1 0 ] } } }\n"
         "Shape { shading \"WIREFRAME\" appearance Appearance { material DEF M2 Material { emissiveColor " + Wires +
         " } } geometry IndexedFaceSet { coord Coordinate { point [ -0.8 0.4 0, 0.8 0.4 0, 0.8 0.9 0, -0.8 0.9 0 ] } "
         "coordIndex [ 0 1 2 3 -1 ] } }\n";
}

// The standard scene with its appearance untextured, the texture given to a shape drawn by nothing.
std::string KeptUntextured() {
  return KeptWith(KeptWith(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight),
                           " texture DEF T ImageTexture { url \"red-blue-2x2.png\" }", ""),
                  "material DEF M2 Material { diffuseColor 0 0 1 } }",
                  "material DEF M2 Material { diffuseColor 0 0 1 } texture DEF T2 ImageTexture { url "
                  "\"red-blue-2x2.png\" } }");
}
// The standard scene with its image texture of Url inside a multi-texture.
std::string KeptMulti(const std::string& Url) {
  return KeptWith(KeptScene(KeptWhite, "TRUE", Url, KeptRight), "texture DEF T ImageTexture { url \"" + Url + "\" }",
                  "texture MultiTexture { texture DEF T ImageTexture { url \"" + Url + "\" } }");
}

// The standard scene untextured, its material black but for an emissive texture of Url.
std::string KeptEmissive(const std::string& Url) {
  return KeptWith(KeptUntextured(), "material DEF M Material { " + KeptWhite + " }",
                  "material DEF M Material { diffuseColor 0 0 0 emissiveColor 1 1 1 emissiveTexture DEF ET "
                  "ImageTexture { url \"" + Url + "\" } }");
}
// The standard scene untextured, its material given a normal texture of Url.
std::string KeptNormals(const std::string& Url) {
  return KeptWith(KeptUntextured(), "material DEF M Material { " + KeptWhite + " }",
                  "material DEF M Material { " + KeptWhite + " normalTexture DEF NT ImageTexture { url \"" + Url +
                      "\" } }");
}

// The standard scene with the second quad's texture coordinates (the quad that keeps the first
// one's set-up) inside a multiple texture coordinate.
std::string KeptMultiCoordinates(const std::string& Points) {
  std::string Scene = KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight);
  const std::string Plain = "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }";
  Scene.replace(Scene.find(Plain, Scene.find("DEF S2")), Plain.size(),
                "texCoord MultiTextureCoordinate { texCoord DEF TC TextureCoordinate { point [ " + Points + " ] } }");
  return Scene;
}
// The standard scene with its image texture given texture properties of a magnification filter.
std::string KeptFiltered(const std::string& Filter) {
  return KeptWith(KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight),
                  "ImageTexture { url \"red-blue-2x2.png\" }",
                  "ImageTexture { url \"red-blue-2x2.png\" textureProperties DEF TP TextureProperties { "
                  "magnificationFilter \"" + Filter + "\" } }");
}

// VRML 1.0: two quads side by side, the left one's coordinates and per-face materials in the
// state, each textured by a Texture2 of its own.
std::string KeptVrml1(const std::string& LeftPoints, const std::string& Colors) {
  return "#VRML V1.0 ascii\nSeparator { DirectionalLight { direction 0 0 -1 }\n"
         "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
         "Separator { DEF C Coordinate3 { point [ " + LeftPoints + " ] } MaterialBinding { value PER_FACE }\n"
         "  DEF M Material { diffuseColor [ " + Colors + " ] } Texture2 { image 1 1 3 0xFFFFFF }\n"
         "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] textureCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] } }\n"
         "Separator { Coordinate3 { point [ 0 -1 0, 1 -1 0, 1 1 0, 0 1 0 ] } Material { diffuseColor 1 1 1 }\n"
         "  Texture2 { image 1 1 3 0x00FFFF }\n"
         "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] textureCoordIndex [ 0, 1, 2, 3, -1 ] } } }\n";
}
const std::string KeptVrml1Left = "-1 -1 0, 0 -1 0, 0 1 0, -1 1 0";
const std::string KeptVrml1Colors = "1 0 0, 0 1 0";

void KeptParse(TX3DField* Field, const std::string& Text) {
  TX3DReader Reader("", TX3DVersion{4, 0});
  std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString(Text, Reader.Version());
  Field->Parse(*Lexer, Reader, false);
}

// A write to a scene, and the scene written with the changed value.
struct TKeptWrite {
  const char* Name;
  std::string Before;
  std::string After;
  std::function<void(testing::TGLShapesTestScene&)> Write;
};

class KeptSetups : public testing::RendererTest {
 protected:
  void TearDown() override {
    KeptScenes.clear();
    // Given to the texts by the test that draws them.
    FinalizeEmbeddedTextFont();
    testing::RendererTest::TearDown();
  }
  testing::TGLShapesTestScene& LoadKept(const std::string& Text) {
    KeptScenes.push_back(testing::LoadGLShapesScene(Text));
    KeptScenes.back()->SetProcessEvents(true);
    return *KeptScenes.back();
  }
  // A frame as a viewport draws it: the shapes its collection finds opaque, then the blended ones
  // with blending.
  std::unique_ptr<TRGBImage> DrawKept(testing::TGLShapesTestScene& Scene) {
    std::vector<TX3DRendererShape*> Opaque, Blended;
    for (TGLShape* S : Scene.GLShapes()) {
      testing::PrepareShapeTextures(S, Options.get());
      TCollectedShape C;
      C.Shape = S;
      C.RenderOptions = Options.get();
      (UseBlending(C) ? Blended : Opaque).push_back(S);
    }
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
    testing::RenderShapes(*Renderer, Opaque, *Options, Camera->Camera, nullptr);
    if (!Blended.empty()) {
      TBlendingRenderer Blending;
      Blending.RenderBegin();
      Renderer->RenderBegin(nullptr, &Camera->Camera, TLightRenderEvent(), 0, 0, 0, nullptr);
      for (TX3DRendererShape* S : Blended) {
        Blending.BeforeRenderShape(S, Options.get());
        Renderer->RenderShape(S, Options.get(), TMatrix4::Identity(), false, drFull);
      }
      Renderer->RenderEnd();
      Blending.RenderEnd();
    }
    return Read();
  }
  // Each case: two frames of its scene, its write, then the next frame equals a fresh draw of the
  // scene written with the changed value and differs from the frame before. With Rebuild also a
  // rebuild of the written scene (ChangedAll): the frame after it equals the fresh one too, both
  // when a frame came between the write and the rebuild and when none did.
  void ExpectEachWriteShows(const std::vector<TKeptWrite>& Cases, bool Rebuild) {
    for (const TKeptWrite& C : Cases) {
      SCOPED_TRACE(C.Name);
      const auto Fresh = DrawKept(LoadKept(C.After));
      for (const bool RebuildFirst : {false, true}) {
        if (RebuildFirst && !Rebuild) continue;
        SCOPED_TRACE(RebuildFirst ? "rebuilt before the next frame" : "the next frame");
        auto& Scene = LoadKept(C.Before);
        DrawKept(Scene);
        const auto First = DrawKept(Scene);
        C.Write(Scene);
        if (RebuildFirst) Scene.ChangedAll();
        const auto Second = DrawKept(Scene);
        EXPECT_TRUE(testing::ImagesMatchAsReference(*Second, *Fresh));
        EXPECT_FALSE(testing::ImagesMatchAsReference(*First, *Second));
        if (Rebuild && !RebuildFirst) {
          Scene.ChangedAll();
          EXPECT_TRUE(testing::ImagesMatchAsReference(*DrawKept(Scene), *Fresh)) << "after a rebuild";
        }
      }
      KeptScenes.clear();
    }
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
  const std::string Before = KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRight);
  const std::vector<TKeptWrite> Cases = {
      {"material colour, setter", Before, KeptScene("diffuseColor 0 1 0", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { S.template Named<TMaterialNode>("M")->FdDiffuseColor->SetValue(TVector3{0, 1, 0}); }},
      {"material colour, read into the node", Before,
       KeptScene("diffuseColor 0 1 0", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { KeptParse(S.template Named<TMaterialNode>("M")->FdDiffuseColor, "0 1 0"); }},
      {"material colour, send", Before, KeptScene("diffuseColor 0 1 0", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { S.template Named<TMaterialNode>("M")->FdDiffuseColor->Send(TVector3{0, 1, 0}); }},
      {"material colour, route", Before, KeptScene("diffuseColor 1 0 1", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) {
         // The source sends its value on; the route drives the appearance's material.
         S.template Named<TMaterialNode>("Source")->FdDiffuseColor->Send(TVector3{1, 0, 1});
       }},
      {"light switched off, setter", Before, KeptScene(KeptWhite, "FALSE", "red-blue-2x2.png", KeptRight),
       [](auto& S) { S.template Named<TDirectionalLightNode>("L")->FdOn->SetValue(false); }},
      {"texture URL, in-place edit", Before, KeptScene(KeptWhite, "TRUE", "unlit-red.png", KeptRight),
       [](auto& S) { S.template Named<TImageTextureNode>("T")->FdUrl->Items().SetStrings(0, "unlit-red.png"); }},
      {"multi-texture's image URL, in-place edit", KeptMulti("red-blue-2x2.png"), KeptMulti("unlit-red.png"),
       [](auto& S) { S.template Named<TImageTextureNode>("T")->FdUrl->Items().SetStrings(0, "unlit-red.png"); }},
      {"emissive texture's URL, in-place edit", KeptEmissive("red-blue-2x2.png"), KeptEmissive("unlit-red.png"),
       [](auto& S) { S.template Named<TImageTextureNode>("ET")->FdUrl->Items().SetStrings(0, "unlit-red.png"); }},
      {"normal texture's URL, in-place edit", KeptNormals("red-blue-2x2.png"), KeptNormals("unlit-red.png"),
       [](auto& S) { S.template Named<TImageTextureNode>("NT")->FdUrl->Items().SetStrings(0, "unlit-red.png"); }},
      {"shading given WIREFRAME, setter", Before,
       KeptWith(Before, "DEF S2 Shape {", "DEF S2 Shape { shading \"WIREFRAME\""),
       [](auto& S) { S.template Named<TShapeNode>("S2")->FdShading->SetValue("WIREFRAME"); }},
      {"texture given to an appearance without one, setter", KeptUntextured(), Before,
       [](auto& S) {
         S.template Named<TAppearanceNode>("A")->FdTexture->SetValue(S.template Named<TImageTextureNode>("T2"));
       }},
      {"coordinates, in-place edit", Before, KeptScene(KeptWhite, "TRUE", "red-blue-2x2.png", KeptRightMoved),
       [](auto& S) { S.template Named<TCoordinateNode>("C")->FdPoint->Items()[2] = TVector3{1, 0, 0}; }},
      {"material node given to the appearance", Before,
       KeptScene("diffuseColor 0 0 1", "TRUE", "red-blue-2x2.png", KeptRight),
       [](auto& S) {
         S.template Named<TAppearanceNode>("A")->FdMaterial->SetValue(S.template Named<TMaterialNode>("M2"));
       }},
      {"texture rotation angle, part setter", KeptRotated("0 0 1 0"), KeptRotated("0 0 1 0.5"),
       [](auto& S) { S.template Named<TTextureTransform3DNode>("TT")->FdRotation->SetAngle(0.5f); }},
      {"texture rotation axis, part setter", KeptRotated("0 0 1 3.14159265"), KeptRotated("1 0 0 3.14159265"),
       [](auto& S) { S.template Named<TTextureTransform3DNode>("TT")->FdRotation->SetAxis(TVector3{1, 0, 0}); }},
      {"texture coordinates of a multiple one, in-place edit", KeptMultiCoordinates("0 0, 1 0, 1 1, 0 1"),
       KeptMultiCoordinates("0 0, 1 0, 0.25 0.25, 0 1"),
       [](auto& S) { S.template Named<TTextureCoordinateNode>("TC")->FdPoint->Items()[2] = TVector2{0.25f, 0.25f}; }},
      {"texture properties' filter, setter", KeptFiltered("NEAREST_PIXEL"), KeptFiltered("NICEST"),
       [](auto& S) { S.template Named<TTexturePropertiesNode>("TP")->FdMagnificationFilter->SetValue("NICEST"); }},
      {"pixel texture, pixels edited in place", KeptPixels("0xFF0000 0x0000FF"), KeptPixels("0x00FF00 0x0000FF"),
       [](auto& S) {
         TSFImage* Image = S.template Named<TPixelTextureNode>("T")->FdImage;
         auto* Pixels = static_cast<uint8_t*>(Image->Value()->RawPixels());
         Pixels[0] = 0;
         Pixels[1] = 255;
       }},
  };
  ExpectEachWriteShows(Cases, false);
}

// A write to a geometry drawn through a proxy (a primitive, a grid, an extrusion, a text and its
// font style), by each path a field can be written by: the next frame draws the new geometry,
// and so does the frame after a rebuild of the scene.
TEST_F(KeptSetups, EveryWriteToAProxiedGeometryShowsInTheNextFrame) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  RegisterX3DNodes();
  RegisterEmbeddedTextFont();
  const std::vector<TKeptWrite> Cases = {
      {"Box size, setter", KeptShape("DEF G Box { }"), KeptShape("Box { size 1 1 1 }"),
       [](auto& S) { S.template Named<TBoxNode>("G")->FdSize->SetValue(TVector3{1, 1, 1}); }},
      {"Box size, read into the node", KeptShape("DEF G Box { }"), KeptShape("Box { size 1 0.5 1 }"),
       [](auto& S) { KeptParse(S.template Named<TBoxNode>("G")->FdSize, "1 0.5 1"); }},
      {"Box size, send", KeptShape("DEF G Box { }"), KeptShape("Box { size 0.5 1 1 }"),
       [](auto& S) { S.template Named<TBoxNode>("G")->FdSize->Send(TVector3{0.5f, 1, 1}); }},
      {"Cylinder side, setter", KeptShape("DEF G Cylinder { }"), KeptShape("Cylinder { side FALSE }"),
       [](auto& S) { S.template Named<TCylinderNode>("G")->FdSide->SetValue(false); }},
      {"Cylinder height, read into the node", KeptShape("DEF G Cylinder { radius 0.5 }"),
       KeptShape("Cylinder { radius 0.5 height 1 }"),
       [](auto& S) { KeptParse(S.template Named<TCylinderNode>("G")->FdHeight, "1"); }},
      {"Cone bottom radius, send", KeptShape("DEF G Cone { }"), KeptShape("Cone { bottomRadius 0.5 }"),
       [](auto& S) { S.template Named<TConeNode>("G")->FdBottomRadius->Send(0.5f); }},
      {"Sphere radius, setter", KeptShape("DEF G Sphere { }"), KeptShape("Sphere { radius 0.5 }"),
       [](auto& S) { S.template Named<TSphereNode>("G")->FdRadius->SetValue(0.5f); }},
      {"ElevationGrid height, in place", KeptGrid("0 0 0, 1 1 1"), KeptGrid("0 0 0, 1 0 1"),
       [](auto& S) { S.template Named<TElevationGridNode>("G")->FdHeight->Items()[4] = 0; }},
      {"ElevationGrid height, send", KeptGrid("0 0 0, 1 1 1"), KeptGrid("0 0 0, 0.5 0.5 0.5"),
       [](auto& S) { S.template Named<TElevationGridNode>("G")->FdHeight->Send({0, 0, 0, 0.5f, 0.5f, 0.5f}); }},
      {"Extrusion spine, in place", KeptExtrusion(KeptSquare, "0 -0.5 0, 0 0.5 0"),
       KeptExtrusion(KeptSquare, "0 -0.5 0, 0 0 0"),
       [](auto& S) { S.template Named<TExtrusionNode>("G")->FdSpine->Items()[1] = TVector3{0, 0, 0}; }},
      {"Extrusion cross section, setter", KeptExtrusion(KeptSquare, "0 -0.5 0, 0 0.5 0"),
       KeptExtrusion("0.9 0.2, 0.9 -0.2, -0.9 -0.2, -0.9 0.2, 0.9 0.2", "0 -0.5 0, 0 0.5 0"),
       [](auto& S) {
         TVector2List Points;
         Points.AddRange({TVector2{0.9f, 0.2f}, TVector2{0.9f, -0.2f}, TVector2{-0.9f, -0.2f}, TVector2{-0.9f, 0.2f},
                          TVector2{0.9f, 0.2f}});
         S.template Named<TExtrusionNode>("G")->FdCrossSection->SetItems(Points);
       }},
      {"Text string, in place", KeptText("I", KeptStyle), KeptText("W", KeptStyle),
       [](auto& S) { S.template Named<TTextNode>("G")->FdString->Items().SetStrings(0, "W"); }},
      {"Text string, send", KeptText("I", KeptStyle), KeptText("WW", KeptStyle),
       [](auto& S) { S.template Named<TTextNode>("G")->FdString->Send({"WW"}); }},
      {"FontStyle size, setter", KeptText("W", KeptStyle), KeptText("W", "size 0.75 justify [ \"MIDDLE\" \"MIDDLE\" ]"),
       [](auto& S) { S.template Named<TFontStyleNode>("F")->FdSize->SetValue(0.75f); }},
      {"FontStyle justify, read into the node", KeptText("W", KeptStyle),
       KeptText("W", "size 1.5 justify [ \"END\" \"MIDDLE\" ]"),
       [](auto& S) { KeptParse(S.template Named<TFontStyleNode>("F")->FdJustify, "[ \"END\" \"MIDDLE\" ]"); }},
  };
  ExpectEachWriteShows(Cases, true);
}

// The emissive colour of the material of unlit geometry (lines, points, a face set drawn as its
// wires), given by a setter or sent by an event as animations do: the next frame draws it.
TEST_F(KeptSetups, TheColourOfUnlitGeometryShowsInTheNextFrame) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  const std::vector<TKeptWrite> Cases = {
      {"emissive colour, setter", KeptUnlit("1 0 0", "1 0 0"), KeptUnlit("0 1 0", "1 0 0"),
       [](auto& S) { S.template Named<TMaterialNode>("M")->FdEmissiveColor->SetValue(TVector3{0, 1, 0}); }},
      {"emissive colour, send", KeptUnlit("1 0 0", "1 0 0"), KeptUnlit("0 0 1", "1 0 0"),
       [](auto& S) { S.template Named<TMaterialNode>("M")->FdEmissiveColor->Send(TVector3{0, 0, 1}); }},
      {"emissive colour of the wires, send", KeptUnlit("1 0 0", "1 0 0"), KeptUnlit("1 0 0", "0 1 1"),
       [](auto& S) { S.template Named<TMaterialNode>("M2")->FdEmissiveColor->Send(TVector3{0, 1, 1}); }},
  };
  ExpectEachWriteShows(Cases, true);
}

// Normals the shape made for its arrays follow a write of what they are made from, told to
// nobody: two triangles of a set given the same corners facing away from each other have no
// smooth normal there.
TEST_F(KeptSetups, GeneratedNormalsFollowAWriteInTheNextFrame) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  const auto Triangles = [](const std::string& Index) {
    return KeptShape("DEF G IndexedTriangleSet { solid FALSE index [ " + Index +
                     " ] coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } }");
  };
  ExpectEachWriteShows({{"triangle index, in place", Triangles("0 1 2 0 2 3"), Triangles("0 1 2 0 2 1"),
                         [](auto& S) { S.template Named<TIndexedTriangleSetNode>("G")->FdIndex->Items()[5] = 1; }}},
                       true);
}

// VRML 1.0 geometry outside a Shape, drawn from the nodes of its state: each quad with its own
// texture in every frame, and a write of its state nodes (told to nobody, or told) shows in the
// next frame.
TEST_F(KeptSetups, Vrml1GeometryDrawsItsStateInEveryFrame) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  {
    // The second quad's draw is like the first's but for its texture.
    std::string Two = KeptVrml1(KeptVrml1Left, "1 1 1");
    Two.replace(Two.find("MaterialBinding { value PER_FACE }"), 34, "");
    auto& Scene = LoadKept(Two);
    const auto First = DrawKept(Scene);
    EXPECT_TRUE(testing::ImagesMatchAsReference(*First, *DrawKept(Scene)));
    EXPECT_TRUE(testing::ImagesMatchAsReference(*First, *DrawKept(Scene)));
    KeptScenes.clear();
  }
  const std::string Before = KeptVrml1(KeptVrml1Left, KeptVrml1Colors);
  ExpectEachWriteShows(
      {{"coordinates, in place", Before, KeptVrml1("-1 -1 0, 0 -1 0, -0.5 0 0, -1 1 0", KeptVrml1Colors),
        [](auto& S) { S.template Named<TCoordinate3Node_1>("C")->FdPoint->Items()[2] = TVector3{-0.5f, 0, 0}; }},
       {"coordinates, in place, told", Before, KeptVrml1("-1 -1 0, 0 -1 0, -0.5 0 0, -1 1 0", KeptVrml1Colors),
        [](auto& S) {
          TMFVec3f* F = S.template Named<TCoordinate3Node_1>("C")->FdPoint;
          F->Items()[2] = TVector3{-0.5f, 0, 0};
          F->Changed();
        }},
       {"face material, in place", Before, KeptVrml1(KeptVrml1Left, "1 0 0, 0 0 1"),
        [](auto& S) { S.template Named<TMaterialNode_1>("M")->FdDiffuseColor->Items()[1] = TVector3{0, 0, 1}; }},
       {"face material, send", Before, KeptVrml1(KeptVrml1Left, "1 0 0, 0 0 1"),
        [](auto& S) {
          S.template Named<TMaterialNode_1>("M")->FdDiffuseColor->Send(TVector3List{{1, 0, 0}, {0, 0, 1}});
        }}},
      true);
}

// A texture's URL edited in place, from an image whose alpha is all or nothing (tested, drawn in
// the opaque pass) to one of partial alpha: the next frame blends it, as a fresh scene does.
TEST_F(KeptSetups, ATextureWrittenToPartialAlphaIsBlendedInTheNextFrame) {
  if (!Context) GTEST_SKIP() << "no headless OpenGL";
  testing::TTempDir Dir;
  const std::string Mask = testing::SaveRedPixelsOfAlpha(Dir / "mask.png", 0),
                    Partial = testing::SaveRedPixelsOfAlpha(Dir / "partial.png", 160);
  const auto Scene = [](const std::string& Url) {
    return KeptHeader + "Shape { appearance Appearance { material Material { emissiveColor 1 1 1 diffuseColor 0 0 0 } "
                        "texture DEF T ImageTexture { url \"" + Url + "\" } } geometry IndexedFaceSet { "
                        "coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 -1 ] "
                        "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } } }\n";
  };
  ExpectEachWriteShows({{"texture URL, in-place edit", Scene(Mask), Scene(Partial),
                         [Partial](auto& S) {
                           S.template Named<TImageTextureNode>("T")->FdUrl->Items().SetStrings(0, Partial);
                         }}},
                       true);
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
