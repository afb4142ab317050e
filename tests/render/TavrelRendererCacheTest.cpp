// The renderer cache: what shares a texture and what does not, depth and float textures apart,
// float images without float textures, vertex data shared or not, programs by their hash and
// its terms (and what a failed link leaves), wrong releases, and the cache outliving the
// module's finalisation.
#include <epoxy/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glbase/GLBaseTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelRenderer.h"

namespace tavrel {
namespace {

using testing::TWarningCollector;

// Tests start from and return to an empty cache: each reference taken is released by the test
// itself, and most tests end by checking Empty().
class RendererCaching : public testing::RendererTest {
 protected:
  TRGBImage Image{2, 2};
  const TTextureFilter Linear = TextureFilter(minLinear, magLinear);
  const TTextureWrap2D Repeat{GL_REPEAT, GL_REPEAT};
  // Fixes the image and the null argument, leaving as parameters just the parts of the request
  // that the tests vary. The caller owns one reference to the returned texture.
  uint32_t Image_Inc(const std::string& Url, const TTextureFilter& F, float Anisotropy, const TTextureWrap2D& W,
                     bool GUI, bool Flip) {
    return RendererCache()->TextureImage_IncReference(Image, Url, F, Anisotropy, W, nullptr, GUI, Flip);
  }
};

TEST_F(RendererCaching, EqualImageRequestsShareOneTextureAndAnyOtherKeyDoesNot) {
  Image.Clear(TVector4Byte{10, 20, 30, 255});
  TRendererCache& C = *RendererCache();
  const uint32_t A = Image_Inc("file:///a.png", Linear, 1, Repeat, false, false);
  const uint32_t B = Image_Inc("file:///a.png", Linear, 1, Repeat, false, false);
  EXPECT_EQ(A, B);
  ASSERT_EQ(C.TextureImageCaches().size(), 1u);
  // One entry counted twice, not two entries with the same texture.
  EXPECT_EQ(C.TextureImageCaches()[0]->References, 2);

  // Each row differs from the request for A in exactly one value, so a failure names the part of
  // the key that was ignored.
  const struct {
    const char* Differs;
    TTextureFilter Filter;
    float Anisotropy;
    TTextureWrap2D Wrap;
    bool GUI, Flip;
  } Others[] = {
      {"anisotropy", Linear, 4, Repeat, false, false},
      {"wrap", Linear, 1, TTextureWrap2D{GL_CLAMP_TO_EDGE, GL_REPEAT}, false, false},
      {"filter", TextureFilter(minNearest, magLinear), 1, Repeat, false, false},
      {"flip", Linear, 1, Repeat, false, true},
      {"GUI", Linear, 1, Repeat, true, false},
  };
  for (const auto& O : Others) {
    // A is still referenced here, so GL cannot hand its name out again; a different number
    // therefore means a different texture.
    const uint32_t X = Image_Inc("file:///a.png", O.Filter, O.Anisotropy, O.Wrap, O.GUI, O.Flip);
    EXPECT_NE(X, A) << O.Differs;
    C.TextureImage_DecReference(X);
  }
  // No URL: never shared.
  const uint32_t E1 = Image_Inc("", Linear, 1, Repeat, false, false);
  const uint32_t E2 = Image_Inc("", Linear, 1, Repeat, false, false);
  EXPECT_NE(E1, E2);
  C.TextureImage_DecReference(E1);
  C.TextureImage_DecReference(E2);

  // A and B are the same name with two references: the first release takes the count from 2 to 1
  // and the texture stays, the second takes it to 0 and deletes it.
  C.TextureImage_DecReference(A);
  EXPECT_TRUE(glIsTexture(A));
  C.TextureImage_DecReference(B);
  EXPECT_FALSE(glIsTexture(A));
  EXPECT_TRUE(C.Empty());

  // Written out instead of EXPECT_THROW because the message is checked too. The cache is empty at
  // this point, so no entry can match 77.
  try {
    C.TextureImage_DecReference(77);
    ADD_FAILURE() << "no exception";
  } catch (const EInternalError& E) {
    EXPECT_THAT(E.what(), ::testing::HasSubstr(
                              "TRendererCache.TextureImage_DecReference: no reference found to texture 77"));
  }
}

// All requests use the same name, so only the kind, the size or the precision flag can keep them
// apart.
TEST_F(RendererCaching, DepthAndFloatTexturesAreKeyedByKindSizeAndPrecision) {
  TRendererCache& C = *RendererCache();
  const TTextureWrap2D Clamp{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
  // Depth is requested twice and so holds two references, which is why it is released twice at the
  // end.
  const uint32_t Depth = C.TextureDepth_IncReference("shadow", Clamp, 64, 64);
  EXPECT_EQ(C.TextureDepth_IncReference("shadow", Clamp, 64, 64), Depth);
  const uint32_t Others[] = {
      C.TextureFloat_IncReference("shadow", Linear, Clamp, 64, 64, true),
      C.TextureFloat_IncReference("shadow", Linear, Clamp, 64, 64, false),
      C.TextureDepth_IncReference("shadow", Clamp, 128, 128),
  };
  for (uint32_t O : Others) EXPECT_NE(O, Depth);
  EXPECT_NE(Others[0], Others[1]);
  GLint Width = 0;
  glBindTexture(GL_TEXTURE_2D, Others[2]);
  // Asks GL for the real width, since a new texture name alone would not show that the new size
  // was used.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
  EXPECT_EQ(Width, 128);
  C.TextureFloat_DecReference(Others[0]);
  C.TextureFloat_DecReference(Others[1]);
  C.TextureDepth_DecReference(Others[2]);
  C.TextureDepth_DecReference(Depth);
  C.TextureDepth_DecReference(Depth);
  EXPECT_TRUE(C.Empty());
}

TEST_F(RendererCaching, FloatImageWithoutFloatTexturesBecomesOnePixel) {
  TGLFeatures& F = *GLFeatures();
  const bool Saved = F.TextureFloat;
  // The feature flags are shared by the whole program, so the old value is put back right after
  // the request, before any check.
  F.TextureFloat = false;
  TRGBFloatImage Float(4, 2);
  TWarningCollector W;
  const uint32_t T = RendererCache()->TextureImage_IncReference(Float, "file:///float.hdr", Linear, 1, Repeat,
                                                                       nullptr, false, false);
  F.TextureFloat = Saved;
  EXPECT_EQ(W.CountContaining("Trying to prepare a float texture \"file:///float.hdr\" (4 x 2), but it is not "
                              "supported by current renderer. Replacing with dummy 1x1 non-float texture."),
            1);
  // The 4 x 2 image must have become 1 x 1 in GL itself, not just in the text of the warning.
  GLint Width = 0, Height = 0;
  glBindTexture(GL_TEXTURE_2D, T);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &Height);
  EXPECT_EQ(Width, 1);
  EXPECT_EQ(Height, 1);
  // Keyed by the URL it was asked for.
  EXPECT_EQ(RendererCache()->TextureImageCaches()[0]->Url, "file:///float.hdr");
  RendererCache()->TextureImage_DecReference(T);
}

// USE places the same geometry node under a second transformation, which gives two renderer shapes
// with one geometry.
TEST_F(RendererCaching, ShapesOfOneGeometryShareVertexDataUnlessDisabled) {
  testing::TRendererTestScene& Scene = Load(R"(#X3D V4.0 utf8
PROFILE Interchange
Transform { children DEF S Shape { geometry IndexedFaceSet {
  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0 1 2 ] } } }
Transform { translation 3 0 0 children USE S }
)");
  const auto Shapes = Scene.RendererShapes();
  ASSERT_EQ(Shapes.size(), 2u);
  TRendererCache& C = *RendererCache();
  for (bool Disabled : {false, true}) {
    // Both shapes get the flag before either asks for its cache; each round releases what it took,
    // so the second one starts with no entries.
    for (TX3DRendererShape* S : Shapes) S->DisableSharedCache = Disabled;
    TShapeCache* A = C.Shape_IncReference(Shapes[0], Options.get());
    TShapeCache* B = C.Shape_IncReference(Shapes[1], Options.get());
    EXPECT_EQ(A == B, !Disabled);
    // The flag also selects which list is looked at: one shared entry when sharing is on, two
    // separate ones when it is disabled.
    EXPECT_EQ(C.ShapeCaches(Disabled).size(), Disabled ? 2u : 1u);
    C.Shape_DecReference(Shapes[0], A);
    C.Shape_DecReference(Shapes[1], B);
    // The release takes the caller's pointer by reference and clears it. In the sharing round this
    // happens even though the second shape still held the entry when A was let go.
    EXPECT_EQ(A, nullptr);
  }
  EXPECT_TRUE(C.Empty());
}

TEST_F(RendererCaching, ProgramsOfEqualHashWordsButOtherTermsAreNotShared) {
  TShader S1, S2;
  // Both shaders are set up alike, so nothing but the integers added below can tell them apart.
  for (TShader* S : {&S1, &S2}) {
    S->Initialize(true);
    S->LightingModel = lmUnlit;
  }
  S1.Hash().AddInteger(5);
  S1.Hash().AddInteger(2);
  S2.Hash().AddInteger(7);
  // Adding 5 and then 2 gives the same hash words as adding 7. This is asserted first because with
  // different words the test would pass without the terms ever being compared.
  ASSERT_EQ(S1.CodeHash(), S2.CodeHash());
  TRendererCache& C = *RendererCache();
  TShaderProgramCache* P1 = C.Program_IncReference(S1, "one");
  TShaderProgramCache* P2 = C.Program_IncReference(S2, "two");
  EXPECT_NE(P1, P2);
  // The shape name is not part of the key: S1 under another name gets the entry it already has.
  TShaderProgramCache* P3 = C.Program_IncReference(S1, "three");
  EXPECT_EQ(P3, P1);
  // P1 and P3 are the same entry with two references, so it is released twice and P2 once before
  // the cache is empty.
  for (TShaderProgramCache* P : {P1, P2, P3}) C.Program_DecReference(P);
  EXPECT_TRUE(C.Empty());
}

TEST_F(RendererCaching, WhenEvenTheFallbackFailsTheHashKeepsNoProgramAndWarnsOnce) {
  TShader S;
  S.Initialize(true);
  TGLFeatures& F = *GLFeatures();
  const bool Saved = F.Shaders;
  // With shaders reported as missing, both the program and its simpler fallback fail, which gives
  // the two warnings expected for the first shape.
  F.Shaders = false;
  TWarningCollector W;
  TShaderProgramCache* P1 = RendererCache()->Program_IncReference(S, "first");
  // Taken between the two requests, so an equal count later shows that the second one warned of
  // nothing.
  const size_t Warnings = W.Items.size();
  TShaderProgramCache* P2 = RendererCache()->Program_IncReference(S, "second");
  F.Shaders = Saved;
  EXPECT_EQ(W.CountContaining("Cannot use GLSL shader for shape \"first\": "), 1);
  EXPECT_EQ(W.CountContaining("Cannot use even fallback GLSL shader for shape \"first\": "), 1);
  EXPECT_EQ(W.Items.size(), Warnings);
  EXPECT_EQ(P1, P2);
  // The failure is kept as an entry with a null program. Later requests with the same hash find it
  // and do not try to link again, and it is counted and released like any other entry.
  EXPECT_EQ(P1->ShaderProgram, nullptr);
  RendererCache()->Program_DecReference(P1);
  RendererCache()->Program_DecReference(P2);
  // The assignment makes sure the pointer is null and still passes a variable, as the by-reference
  // parameter needs; releasing null throws.
  EXPECT_THROW(RendererCache()->Program_DecReference(P1 = nullptr), EInternalError);
}

// The reference is held across FinalizeRender, so the cache has to stay to accept its release.
// That last release deletes the texture and then the cache itself, leaving the variable null.
TEST_F(RendererCaching, OutlivesFinalisationUntilTheLastRelease) {
  const uint32_t T = Image_Inc("file:///kept.png", Linear, 1, Repeat, false, false);
  FinalizeRender();
  // Checked with ASSERT because the release below goes through this pointer.
  ASSERT_NE(RendererCacheVariable(), nullptr);
  EXPECT_TRUE(glIsTexture(T));
  RendererCacheVariable()->TextureImage_DecReference(T);
  EXPECT_EQ(RendererCacheVariable(), nullptr);
  EXPECT_FALSE(glIsTexture(T));
}

}  // namespace
}  // namespace tavrel
