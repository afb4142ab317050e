// Blending of the blended pass: the pass's state, the factors of BlendMode nodes and of the
// render options, the constant colour only for constant factors (and only with support for it),
// nothing outside the pass; blended shapes drawn back to front.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "glbase/GLCallRecorder.h"
#include "render/GLShapesTestUtils.h"
#include "render/TavrelInternalBlending.h"

namespace tavrel {
namespace {

using testing::TGLCall;
using testing::TGLCallRecorder;

class Blending : public testing::GLShapesTest {};

TEST_F(Blending, PassSwitchesDepthWritingAndBlendingAndEndWithoutBeginDoesNothing) {
  TBlendingRenderer B;
  TGLCallRecorder Recorder;
  // The recorder already runs here, so the empty list checked below covers both this end without a
  // begin and the shape prepared outside a pass.
  B.RenderEnd();
  auto& Scene = Load("Shape { geometry Box { } }");
  B.BeforeRenderShape(Scene.GLShapes()[0], Scene.Options.get());
  EXPECT_TRUE(Recorder.Calls().empty());
  B.RenderBegin();
  EXPECT_TRUE(B.BlendingActive);
  // With depth writing off, a blended shape does not hide another blended shape drawn after it.
  EXPECT_EQ(Recorder.Only("glDepthMask"), (std::vector<TGLCall>{{"glDepthMask", {GL_FALSE}}}));
  EXPECT_EQ(Recorder.Only("glEnable"), (std::vector<TGLCall>{{"glEnable", {GL_BLEND}}}));
  // These are the factors a pass starts with: a source of alpha 0.5 gives half of its own colour
  // plus half of what is already there.
  EXPECT_EQ(Recorder.Only("glBlendFunc"), (std::vector<TGLCall>{{"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}}));
  // Forgets the calls of RenderBegin, so that the lists below hold only those of RenderEnd.
  Recorder.Clear();
  B.RenderEnd();
  EXPECT_FALSE(B.BlendingActive);
  // Depth writing has to come back on, since in OpenGL the mask also stops glClear from clearing
  // the depth buffer.
  EXPECT_EQ(Recorder.Only("glDepthMask"), (std::vector<TGLCall>{{"glDepthMask", {GL_TRUE}}}));
  EXPECT_EQ(Recorder.Only("glDisable"), (std::vector<TGLCall>{{"glDisable", {GL_BLEND}}}));
}

TEST_F(Blending, FactorsAndConstantColourPerShape) {
  const struct {
    const char* Name;
    std::string Appearance;
    // The source factor of the render options. It decides only in the cases without a BlendMode
    // node: the first case sets bsSrcAlpha here and still expects the node's GL_ONE.
    TBlendingSourceFactor OptionsSource;
    GLenum Source, Destination;
    std::vector<double> Color;  // empty: no glBlendColor
  } Cases[] = {
      {"blend mode without constant", "blendMode BlendMode { srcFactor \"ONE\" destFactor \"DST_COLOR\" }", bsSrcAlpha,
       GL_ONE, GL_DST_COLOR, {}},
      {"blend mode with constant colour",
       "blendMode BlendMode { srcFactor \"CONSTANT_COLOR\" destFactor \"ONE_MINUS_CONSTANT_ALPHA\" color 0.5 0.25 1 "
       "colorTransparency 0.75 }",
       bsSrcAlpha, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA, {0.5, 0.25, 1, 0.25}},
      {"blend mode with constant destination only",
       "blendMode BlendMode { srcFactor \"SRC_ALPHA\" destFactor \"CONSTANT_ALPHA\" }", bsSrcAlpha, GL_SRC_ALPHA,
       GL_CONSTANT_ALPHA, {1, 1, 1, 1}},
      {"options without constant", "", bsOne, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {}},
      {"options with constant", "", bsOneMinusConstantColor, GL_ONE_MINUS_CONSTANT_COLOR, GL_ONE_MINUS_SRC_ALPHA,
       {1, 1, 1, 1}},
  };
  for (const auto& C : Cases) {
    auto& Scene = Load("Shape { appearance Appearance { material Material { transparency 0.5 } " + C.Appearance +
                       " } geometry Box { } }");
    // Only the source factor of the options is changed, so the cases without a BlendMode node all
    // expect GL_ONE_MINUS_SRC_ALPHA as destination.
    Scene.Options->SetBlendingSourceFactor(C.OptionsSource);
    TBlendingRenderer B;
    B.RenderBegin();
    // Support for constant colours is switched on and then off within one pass. The factors must
    // be the same both times; only the glBlendColor call depends on the support.
    for (const bool Constants : {true, false}) {
      GLFeatures()->BlendConstant = Constants;
      // Start from other factors, so that the render context sends the shape's.
      RenderContext()->BlendingEnable(bsZero, bdZero);
      // Created after the bsZero, bdZero call, so that its glBlendFunc is not counted as the
      // shape's.
      TGLCallRecorder Recorder;
      B.BeforeRenderShape(Scene.GLShapes()[0], Scene.Options.get());
      EXPECT_EQ(Recorder.Only("glBlendFunc"), (std::vector<TGLCall>{{"glBlendFunc", {double(C.Source), double(C.Destination)}}}))
          << C.Name;
      const auto Colors = Recorder.Only("glBlendColor");
      // A colour is sent only if a factor uses it and the feature is there. A constant destination
      // factor alone is enough, as the third case shows.
      if (C.Color.empty() || !Constants) {
        EXPECT_TRUE(Colors.empty()) << C.Name;
      } else {
        ASSERT_EQ(Colors.size(), 1u) << C.Name;
        // The fourth value is alpha, one minus the node's colorTransparency: 1 - 0.75 = 0.25 in
        // the second case. Where no colour is given, four ones are expected.
        for (size_t K = 0; K < 4; ++K) EXPECT_NEAR(Colors[0].Args[K], C.Color[K], 1e-6) << C.Name;
      }
    }
    // The loop ends with the feature off, so it is put back before the next case loads its scene.
    GLFeatures()->BlendConstant = true;
    B.RenderEnd();
  }
}

TEST_F(Blending, BlendedShapesDrawBackToFrontAndOpaqueFrontToBack) {
  // The squares come at Z = -2, 1, -1, which is neither of the expected orders, so an unsorted
  // list would fail both checks. They overlap in the middle of the view, where the pixel is read.
  auto& Scene = Load(R"(
Transform { translation 0 0 -2 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 transparency 0.5 } } geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 ] } } }
Transform { translation 0 0 1 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 0 1 transparency 0.5 } } geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 ] } } }
Transform { translation 0 0 -1 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 transparency 0.5 } } geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 ] } } }
)");
  // Red far, green between, blue near; the harness draws in the list's order.
  testing::TPassHarness Harness(*Renderer, Camera->Camera);
  // The pass sorts the list in place, as UsingBlending goes nowhere else, so reading the list
  // afterwards gives the order of drawing. Data[3][2] is the Z translation of a shape's
  // transformation.
  auto DrawOrder = [&](bool UsingBlending) {
    TCollectedShapeList List(true);
    testing::CollectShapes(List, Scene);
    Harness.Pass(List, UsingBlending);
    std::vector<double> Z;
    for (TCollectedShape* C : List) Z.push_back(C->Shape->State()->Transformation.Transform.Data[3][2]);
    return Z;
  };
  // The camera looks towards -Z, so the smallest Z is the farthest.
  EXPECT_EQ(DrawOrder(true), (std::vector<double>{-2, -1, 1}));
  // Opaque shapes go nearest first, so that the depth test can reject the hidden pixels of those
  // behind.
  EXPECT_EQ(DrawOrder(false), (std::vector<double>{1, -1, -2}));
  // Blended back to front: blue, drawn last, over green over red.
  RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
  // Draws again after the clear, because the two calls above have already left their colours in
  // the buffer.
  DrawOrder(true);
  const auto Pixel = testing::PixelAt(*Read(), 16, 16);
  // Each layer halves what is below it. Red starts at 0.5 and falls to 0.25 and then 0.125, green
  // goes from 0.5 to 0.25, and blue stays at 0.5: about 32, 64 and 128 of 255. In the opposite
  // order red would be the strongest.
  EXPECT_GT(Pixel[2], Pixel[1]);
  EXPECT_GT(Pixel[1], Pixel[0]);
  EXPECT_GT(Pixel[0], 20);
}

}  // namespace
}  // namespace tavrel
