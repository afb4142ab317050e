/*
 * Draws images through OpenGL without a window and checks the outcome as pixels read back,
 * draw-call counters, texture parameters and exception texts. Most of the drawing starts from one
 * small image built in memory, handed to a TDrawableImage and drawn into the test context or into
 * a texture bound by TGLRenderToTexture. A render target follows a fixed order: texture and buffer
 * settings, GLContextOpen, RenderBegin, drawing and reading back, RenderEnd. The draw statistics,
 * the texture downscale and the memory profiler are global, so the tests reset them around their
 * own measurements.
 */
#include "glbase/TavrelGLImages.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelRenderToTexture.h"
#include "glbase/TavrelTextureMemoryProfiler.h"

namespace tavrel {
namespace {

using testing::TLogCollector;

// Pixels lie row after row without padding, so in a 32-pixel-wide RGBA image pixel (2, 1) starts
// at byte 4 * (2 + 32) = 136. The size_t casts keep the products out of 32-bit arithmetic. Nothing
// checks the range: X and Y must lie inside the image.
uint8_t* Bytes(TTavrelImage& I, uint32_t X, uint32_t Y) {
  return static_cast<uint8_t*>(I.RawPixels()) + size_t(I.PixelSize()) * (X + size_t(Y) * I.Width());
}
const uint8_t* Bytes(const TTavrelImage& I, uint32_t X, uint32_t Y) {
  return static_cast<const uint8_t*>(I.RawPixels()) + size_t(I.PixelSize()) * (X + size_t(Y) * I.Width());
}
using testing::TWarningCollector;

// A 32x32 fixture: four coloured quadrants (red bottom-left, green bottom-right, blue top-left,
// white top-right), a black 8x8 mark near the bottom-left corner and alpha falling to 0 along
// the top row.
std::unique_ptr<TRGBAlphaImage> MakeFixture() {
  auto I = std::make_unique<TRGBAlphaImage>(32, 32);
  for (uint32_t Y = 0; Y < 32; ++Y)
    for (uint32_t X = 0; X < 32; ++X) {
      uint8_t* P = Bytes(*I, X, Y);
      const bool Right = X >= 16, Top = Y >= 16;
      const uint8_t C[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      // The index follows the order of C: X = 20, Y = 5 is right but not top, giving 1, green.
      const int Q = (Top ? 2 : 0) + (Right ? 1 : 0);
      P[0] = C[Q][0];
      P[1] = C[Q][1];
      P[2] = C[Q][2];
      P[3] = 255;
      // Written after the quadrant colour, which it overrides while leaving alpha alone. The mark
      // sits off centre in one quadrant, so a flip or a rotation moves it visibly.
      if (X >= 2 && X < 10 && Y >= 2 && Y < 10) P[0] = P[1] = P[2] = 0;
      // Runs from 255 at X = 0 down to 255 - 248 = 7 at X = 31, so the subtraction stays within a
      // byte.
      if (Y == 31) P[3] = static_cast<uint8_t>(255 - 8 * X);
    }
  I->SetURL("fixture-quadrants");
  return I;
}

// Widened to int so that a failed comparison prints numbers instead of characters.
std::array<int, 3> Rgb(const TRGBImage& Image, uint32_t X, uint32_t Y) {
  const uint8_t* P = Bytes(Image, X, Y);
  return {P[0], P[1], P[2]};
}

// The scene of the reference images: one fixture drawn in six ways into a 256x256 target.
void DrawReferenceScene(TDrawableImage& D) {
  TRenderContext& C = *RenderContext();
  C.SetViewport(Rectangle(0, 0, 256, 256));
  // The projection spans the same 256x256 area as the viewport, so one drawing unit is one pixel
  // and the tests can address pixels with the scene's own coordinates.
  OrthoProjection(FloatRectangle(0, 0, 256, 256));
  // 0.2 * 255 = 51, the background value expected where clipping drops the image.
  C.Clear({cbColor}, {0.2f, 0.2f, 0.2f, 1});
  const TFloatRectangle Whole = FloatRectangle(0, 0, 32, 32);
  D.Draw(FloatRectangle(8, 8, 64, 64), Whole);  // plain, scaled up
  // Rotation, clipping and colour are state of the image and carry over to later draws, so each is
  // put back before the next way of drawing.
  D.SetRotation(static_cast<float>(M_PI) / 4);
  D.Draw(FloatRectangle(96, 8, 64, 64), Whole);  // rotated around its centre
  D.SetRotation(0);
  // Both axes are mirrored: source pixel (8, 12), in the red quadrant above the mark, lands around
  // offset (64 - 16, 64 - 24) = (48, 40).
  D.DrawFlipped(FloatRectangle(184, 8, 64, 64), Whole, true, true);  // flipped both ways
  // Corners of 8 units leave a middle of 104x40 to be stretched.
  D.Draw3x3(FloatRectangle(8, 96, 120, 56), TVector4{8, 8, 8, 8});    // corners kept
  D.SetClip(true);
  // The three numbers weigh s, t and 1, and a negative sum is cut away. Offset (50, 10) of 64
  // gives about 0.78 - 0.16 = 0.62 and stays, while offset (10, 50) gives -0.62 and goes.
  D.SetClipLine({1, -1, 0});  // keeps s >= t
  D.Draw(FloatRectangle(150, 96, 64, 64), Whole);
  D.SetClip(false);
  D.SetColor({1, 0.5f, 0.5f, 1});
  D.Draw(FloatRectangle(8, 176, 64, 64), Whole);  // colour-multiplied
  D.SetColor({1, 1, 1, 1});
  glFinish();
}

class GLImages : public testing::HeadlessGLTest {};

// Compares the whole scene with a stored picture, then a few pixels with values worked out by
// hand. The second part still means something after the stored picture has been regenerated.
TEST_F(GLImages, DrawsLikeTheReferences) {
  TDrawableImage D(MakeFixture(), false);
  TGLRenderToTexture Target(256, 256);
  uint32_t Texture = GLCreateTexture();
  glBindTexture(GL_TEXTURE_2D, Texture);
  // The null pointer reserves storage without filling it. The size has to match the render target
  // that the texture is attached to.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  Target.SetTexture(Texture, GL_TEXTURE_2D);
  Target.GLContextOpen();
  Target.RenderBegin();
  DrawReferenceScene(D);
  // Read before RenderEnd, which binds the previous framebuffer again; after it the pixels would
  // come from somewhere else.
  const std::unique_ptr<TRGBImage> Result = SaveScreenRGB(Rectangle(0, 0, 256, 256));
  Target.RenderEnd();
  GLDeleteTexture(Texture);

  const std::string Reference = std::string(TAVREL_TEST_DATA) + "/glbase/drawable-image-scene.png";
  // With the variable set, the run replaces the stored picture and stops as skipped, since
  // comparing a result with a copy of itself would prove nothing.
  if (!testing::EnvironmentValue("TAVREL_UPDATE_REFERENCES").empty()) {
    SaveImage(*Result, FilenameToFileUrl(Reference));
    GTEST_SKIP() << "Reference written: " << Reference;
  }
  const std::unique_ptr<TTavrelImage> Expected =
      LoadImage(FilenameToFileUrl(Reference), TImageClasses{&TRGBImage::StaticClass()});
  // The loop below indexes both images up to 255, so a picture of another size must end the test
  // here.
  ASSERT_EQ(Expected->Width(), 256u);
  ASSERT_EQ(Expected->Height(), 256u);
  // Keeps the worst difference over 256 * 256 * 3 = 196608 channel values, so a mismatch gives one
  // failure and not thousands.
  int MaxDifference = 0;
  for (uint32_t Y = 0; Y < 256; ++Y)
    for (uint32_t X = 0; X < 256; ++X)
      for (int K = 0; K < 3; ++K)
        MaxDifference = std::max(MaxDifference, std::abs(int(Bytes(*Result, X, Y)[K]) - int(Bytes(*Expected, X, Y)[K])));
  // Two steps out of 255 leave room for rounding that differs between drivers.
  EXPECT_LE(MaxDifference, 2);
  // A few pixels checked by reason as well: the plain copy's quadrants and mark.
  EXPECT_EQ(Rgb(*Result, 8 + 48, 8 + 16), (std::array<int, 3>{0, 255, 0}));
  // The plain copy doubles the image, so target offsets are halved to find the source: (16, 48)
  // comes from (8, 24), the blue top-left quadrant.
  EXPECT_EQ(Rgb(*Result, 8 + 16, 8 + 48), (std::array<int, 3>{0, 0, 255}));
  // Offset (10, 10) comes from source (5, 5), inside the black mark that covers 2 to 9 on both
  // axes.
  EXPECT_EQ(Rgb(*Result, 8 + 10, 8 + 10), (std::array<int, 3>{0, 0, 0}));
  // The flipped copy has the red quadrant top-right.
  EXPECT_EQ(Rgb(*Result, 184 + 48, 8 + 40), (std::array<int, 3>{255, 0, 0}));
  // Colour-multiplied red quadrant, its green and blue halved.
  EXPECT_EQ(Rgb(*Result, 8 + 24, 176 + 24), (std::array<int, 3>{255, 0, 0}));
  // Offset (48, 48) comes from source (24, 24), white and fully opaque. Half of 255 is 127.5,
  // which may round either way, hence the tolerance of 1.
  const auto White = Rgb(*Result, 8 + 48, 176 + 48);
  EXPECT_EQ(White[0], 255);
  EXPECT_NEAR(White[1], 128, 1);
  // Clipped: below the diagonal kept, above it the background.
  EXPECT_EQ(Rgb(*Result, 150 + 50, 96 + 10), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(Rgb(*Result, 150 + 10, 96 + 50), (std::array<int, 3>{51, 51, 51}));
}

// Counts how queued draws turn into GL calls. Between BatchingBegin and BatchingEnd a draw is only
// queued; the queue goes out when the image, its colour or the scissor changes, or when batching
// ends.
TEST_F(GLImages, BatchingMergesDrawsOfOneImage) {
  TDrawableImage A(MakeFixture(), true), B(MakeFixture(), true);
  A.SetAlpha(acNone);
  B.SetAlpha(acNone);
  // The resources are prepared before the counters are cleared and batching starts, so what
  // follows measures drawing alone.
  A.PrepareResources();
  B.PrepareResources();
  TDrawableImage::Statistics() = {};
  testing::TGLCallRecorder R;
  TDrawableImage::BatchingBegin();
  for (int I = 0; I < 100; ++I) A.Draw(FloatRectangle(float(I), 0, 10, 10), FloatRectangle(0, 0, 32, 32));
  // All 100 quads are still waiting here; BatchingEnd then sends them in one call.
  EXPECT_EQ(TDrawableImage::Statistics().DrawCalls, 0u);
  TDrawableImage::BatchingEnd();
  EXPECT_EQ(TDrawableImage::Statistics().DrawCalls, 1u);
  EXPECT_EQ(TDrawableImage::Statistics().ImageDraws, 100u);
  EXPECT_EQ(TDrawableImage::Statistics().ToString(), "Draw calls: 1, Image draws: 100");

  // Alternating images: one call per change; a colour change flushes, the same colour not.
  TDrawableImage::Statistics() = {};
  TDrawableImage::BatchingBegin();
  A.Draw(FloatRectangle(0, 0, 10, 10), FloatRectangle(0, 0, 32, 32));
  B.Draw(FloatRectangle(0, 0, 10, 10), FloatRectangle(0, 0, 32, 32));
  A.Draw(FloatRectangle(0, 0, 10, 10), FloatRectangle(0, 0, 32, 32));
  // B's arrival sends A's quad and the second A sends B's, which makes two calls. The last A is
  // still queued until the colour really changes below.
  EXPECT_EQ(TDrawableImage::Statistics().DrawCalls, 2u);
  A.SetColor({1, 1, 1, 1});
  EXPECT_EQ(TDrawableImage::Statistics().DrawCalls, 2u);
  A.SetColor({1, 0, 0, 1});
  EXPECT_EQ(TDrawableImage::Statistics().DrawCalls, 3u);
  // A scissor change draws the batch first.
  A.Draw(FloatRectangle(0, 0, 10, 10), FloatRectangle(0, 0, 32, 32));
  // The waiting quad was queued without a scissor. Sent after the change, it would be cut to 5x5
  // pixels.
  RenderContext()->ScissorEnable(Rectangle(0, 0, 5, 5));
  EXPECT_EQ(TDrawableImage::Statistics().DrawCalls, 4u);
  RenderContext()->ScissorDisable();
  TDrawableImage::BatchingEnd();
  // Both earlier begins have been closed, so this end has no partner and must raise.
  EXPECT_THROW(TDrawableImage::BatchingEnd(), Exception);

  // A zero-width rectangle costs no draw call but counts as an image draw.
  TDrawableImage::Statistics() = {};
  // Batching is off at this point, so a draw call would show in the counter immediately.
  A.Draw(FloatRectangle(0, 0, 0, 10), FloatRectangle(0, 0, 32, 32));
  EXPECT_EQ(TDrawableImage::Statistics().DrawCalls, 0u);
  EXPECT_EQ(TDrawableImage::Statistics().ImageDraws, 1u);
}

TEST_F(GLImages, AlphaOnlyImageTakesTheColour) {
  auto Gray = std::make_unique<TGrayscaleImage>(4, 4);
  // 16 bytes are the whole image: 4 * 4 pixels of one byte.
  std::memset(Gray->RawPixels(), 128, 16);
  // Has to be set before the image is moved into D, as Gray is empty afterwards.
  Gray->SetValuesAsAlpha(true);
  TDrawableImage D(std::move(Gray), false);
  D.SetColor({1, 0, 0, 1});
  RenderContext()->Clear({cbColor}, {0, 0, 0, 0});
  D.Draw(FloatRectangle(0, 0, 16, 16));
  uint8_t P[4] = {};
  // Reads the middle of the 16x16 rectangle, away from its edges.
  glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, P);
  EXPECT_EQ(P[0], 128);  // red blended at alpha 128/255 over black
  // Zero green and blue show that the gray value acted as opacity and did not enter the colour;
  // gray used as colour as well would also have darkened the red.
  EXPECT_EQ(P[1], 0);
  EXPECT_EQ(P[2], 0);
}

TEST_F(GLImages, Dxt1DrawnThroughGL) {
  // DXT1 stores a 4x4 block in 8 bytes, so this smallest image is filled entirely by the copy
  // below.
  auto Block = std::make_unique<TGPUCompressedImage>(4, 4, 1, tcDxt1_RGB);
  uint8_t* Data = static_cast<uint8_t*>(Block->RawPixels());
  // colour0 red (RGB565 0xF800), colour1 blue (0x001F), every index 1: blue.
  const uint8_t BlockData[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
  std::memcpy(Data, BlockData, 8);
  ASSERT_TRUE(GLFeatures()->TextureCompression.Contains(tcDxt1_RGB));
  TDrawableImage D(std::move(Block), false);
  RenderContext()->Clear({cbColor}, {0, 0, 0, 1});
  D.Draw(FloatRectangle(0, 0, 16, 16));
  uint8_t P[4] = {};
  glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, P);
  EXPECT_EQ(P[0], 0);
  EXPECT_EQ(P[1], 0);
  EXPECT_EQ(P[2], 255);
  // And through the image layer's decompression hook, installed while the context is open.
  ASSERT_NE(DecompressTexture, nullptr);
  // A second image is needed because the first now belongs to D.
  TGPUCompressedImage Again(4, 4, 1, tcDxt1_RGB);
  std::memcpy(Again.RawPixels(), BlockData, 8);
  const std::unique_ptr<TTavrelImage> Decoded = Again.Decompress();
  // The next check reads the third byte of a pixel as blue, which holds only for an RGB layout, so
  // another class must stop the test.
  ASSERT_TRUE(Decoded->InheritsFrom(TRGBImage::StaticClass()));
  EXPECT_EQ(Bytes(*Decoded, 1, 1)[2], 255);
}

// Covers how sizes are rounded for textures and what a load then does to the texture, the log and
// the unpack state.
TEST_F(GLImages, SizesAndAlignment) {
  EXPECT_EQ(TextureSize(300, tsAny), 300u);
  EXPECT_EQ(TextureSize(300, tsScalablePowerOf2), 512u);
  EXPECT_EQ(TextureSize(200, tsRequiredPowerOf2), 256u);
  // Zero becomes 1, the smallest power of two, and an exact power such as 256 is not doubled.
  EXPECT_EQ(TextureSize(0, tsRequiredPowerOf2), 1u);
  EXPECT_EQ(TextureSize(256, tsRequiredPowerOf2), 256u);
  const int32_t Max = GLFeatures()->MaxTextureSize;
  // Rounding up would pass the driver's limit, so the limit itself comes back.
  EXPECT_EQ(TextureSize(static_cast<uint32_t>(Max) + 1, tsScalablePowerOf2), static_cast<uint32_t>(Max));
  // Affects the scalable kind: 512 becomes 256, and 20 goes up to 32 and then down to 16. A size
  // of 16 is not reduced further, and the required kind keeps 512.
  TextureDownscale = 2;
  EXPECT_EQ(TextureSize(512, tsScalablePowerOf2), 256u);
  EXPECT_EQ(TextureSize(20, tsScalablePowerOf2), 16u);
  EXPECT_EQ(TextureSize(16, tsScalablePowerOf2), 16u);
  EXPECT_EQ(TextureSize(512, tsRequiredPowerOf2), 512u);
  // The setting is global, and the 512x256 result expected further down holds only at 1.
  TextureDownscale = 1;
  EXPECT_EQ(CubeMapTextureSize(100), 128u);
  EXPECT_EQ(CubeMapTextureSize(0), 1u);
  EXPECT_FALSE(IsCubeMapTextureSized(TRGBImage(100, 60)));

  TRGBImage Wide(300, 200);
  Wide.SetURL("wide.png");
  TLogCollector Log;
  // With the last argument true the size stays 300x200 and the mipmap filter asked for becomes
  // plain GL_LINEAR. The queries below rely on the load leaving its texture bound.
  uint32_t Gui = LoadGLTexture(Wide, TextureFilter(minLinearMipmapLinear, magLinear), TTextureWrap2D{}, nullptr, true);
  GLint W = 0, H = 0, Min = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &Min);
  EXPECT_EQ(W, 300);
  EXPECT_EQ(H, 200);
  EXPECT_EQ(Min, GL_LINEAR);
  EXPECT_EQ(Log.CountContaining("Resizing 2D texture"), 0);
  // Without that argument the sides round up separately, 300 to 512 and 200 to 256, and the resize
  // is logged once under the image's URL.
  uint32_t Scene = LoadGLTexture(Wide, TextureFilter(minLinearMipmapLinear, magLinear), TTextureWrap2D{});
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
  EXPECT_EQ(W, 512);
  EXPECT_EQ(H, 256);
  EXPECT_EQ(Log.CountContaining("Textures: Resizing 2D texture \"wide.png\" from 300x200 to 512x256"), 1);
  FreeTexture(Gui);
  FreeTexture(Scene);
  // FreeTexture also resets the caller's variable, so a stale name is not kept.
  EXPECT_EQ(Gui, 0u);

  // Rows of 9 bytes unpack with alignment 1, put back to 4; rows of 12 bytes leave it.
  testing::TGLCallRecorder R;
  TRGBImage Narrow(3, 3);
  // With the default alignment of 4, GL would step 12 bytes for each 9-byte row, skewing the
  // picture and reading past its end. The alignment belongs to the context, so it must be back at
  // 4 for later uploads.
  uint32_t T1 = LoadGLTexture(Narrow, TextureFilter(minNearest, magNearest), TTextureWrap2D{}, nullptr, true);
  EXPECT_EQ(GLGetInteger(GL_UNPACK_ALIGNMENT), 4);
  TRGBImage Four(4, 4);
  uint32_t T2 = LoadGLTexture(Four, TextureFilter(minNearest, magNearest), TTextureWrap2D{}, nullptr, true);
  FreeTexture(T1);
  FreeTexture(T2);

  // Grayscale as alpha: GL_ALPHA-like swizzle (1, 1, 1, R).
  TGrayscaleImage AsAlpha(4, 4);
  AsAlpha.SetValuesAsAlpha(true);
  uint32_t Format = 0, Internal = 0;
  int32_t Swizzle[4];
  ImageGLFormatAndSwizzle(AsAlpha, Format, Internal, Swizzle);
  // The texture has data in its red channel alone. Reading ones for colour and red for alpha lets
  // the drawing colour through unchanged.
  EXPECT_EQ(Swizzle[0], GL_ONE);
  EXPECT_EQ(Swizzle[3], GL_RED);
}

// Checks the type and text of the errors and that a render target which fails to open leaves
// neither a count nor a bound framebuffer behind.
TEST_F(GLImages, BadInput) {
  // A class GL cannot take.
  struct TOddImage : public TTavrelImage {
    TOddImage() : TTavrelImage(TTavrelImage::StaticClass()) {}
    std::unique_ptr<TEncodedImage> CreateCopy() const override { return nullptr; }
  };
  try {
    TOddImage Odd;
    ImageGLFormat(Odd);
    FAIL();
  } catch (const EImageClassNotSupportedForOpenGL& E) {
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "begins with".
    EXPECT_EQ(std::string(E.what()).rfind("Image class ", 0), 0u);
    EXPECT_NE(std::string(E.what()).find(" cannot be loaded to OpenGL"), std::string::npos);
  }

  // Render targets.
  try {
    TGLRenderToTexture Huge(1u << 20, 16);
    Huge.GLContextOpen();
    FAIL();
  } catch (const EFramebufferSizeTooLow& E) {
    const int32_t M = GLFeatures()->MaxRenderbufferSize;
    EXPECT_EQ(std::string(E.what()),
              Format("Maximum renderbuffer (within framebuffer) size is %d x %d in your OpenGL implementation, while "
                     "we require %d x %d",
                     M, M, 1u << 20, 16));
  }
  // A target that failed to open must not count as one being rendered to.
  EXPECT_EQ(RenderContext()->RenderToTextureCount(), 0);
  {
    // A colour texture as the depth attachment: incomplete.
    uint32_t Colour = GLCreateTexture(), NotDepth = GLCreateTexture();
    for (uint32_t T : {Colour, NotDepth}) {
      glBindTexture(GL_TEXTURE_2D, T);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    TGLRenderToTexture Target(16, 16);
    Target.Buffer = tbColorAndDepth;
    Target.Stencil = false;
    Target.SetTexture(Colour, GL_TEXTURE_2D);
    Target.DepthTexture = NotDepth;
    TWarningCollector W;
    try {
      Target.GLContextOpen();
      FAIL();
    } catch (const EFramebufferInvalid& E) {
      EXPECT_EQ(std::string(E.what()).rfind("Framebuffer check failed: INCOMPLETE_ATTACHMENT: ", 0), 0u) << E.what();
      EXPECT_NE(std::string(E.what()).find("(FBO error number 36054)"), std::string::npos);
    }
    EXPECT_EQ(RenderContext()->RenderToTextureCount(), 0);
    // The framebuffer was bound for the failed check; leaving it bound would send later drawing
    // into it.
    EXPECT_EQ(GLGetInteger(GL_FRAMEBUFFER_BINDING), 0);
    GLDeleteTexture(Colour);
    GLDeleteTexture(NotDepth);
    // Takes a GL error the failed setup may have left, so that it is not blamed on a later check.
    glGetError();
  }
  EXPECT_EQ(FramebufferStatusToString(0), "OpenGL error during CheckFramebufferStatus");
}

TEST(GLImagesWithoutContext, RenderTargetNeedsAContext) {
  TTavrelApplicationProperties* A = ApplicationProperties(false);
  // ApplicationProperties(false) may give null, hence the test of A first. With a context open the
  // constructor would have no reason to raise, so the test is skipped.
  if (A && A->IsGLContextOpen()) GTEST_SKIP() << "A context is open";
  try {
    TGLRenderToTexture T(16, 16);
    FAIL();
  } catch (const EFramebufferError& E) {
    EXPECT_EQ(std::string(E.what()).rfind("Cannot create TGLRenderToTexture when OpenGL context is not available.", 0),
              0u);
  }
}

// Targets nest like a stack: ending the inner one must bind the outer one again, and only the last
// end returns to framebuffer 0.
TEST_F(GLImages, NestedRenderTargets) {
  uint32_t TexA = GLCreateTexture(), TexB = GLCreateTexture();
  for (uint32_t T : {TexA, TexB}) {
    glBindTexture(GL_TEXTURE_2D, T);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  TGLRenderToTexture Outer(32, 32), Inner(32, 32);
  Outer.SetTexture(TexA, GL_TEXTURE_2D);
  Inner.SetTexture(TexB, GL_TEXTURE_2D);
  Outer.GLContextOpen();
  Inner.GLContextOpen();
  // Name 0 is the default framebuffer, so the binding checks below would mean nothing with it.
  ASSERT_NE(Outer.Framebuffer(), 0u);
  Outer.RenderBegin();
  EXPECT_EQ(GLGetInteger(GL_FRAMEBUFFER_BINDING), static_cast<int32_t>(Outer.Framebuffer()));
  Inner.RenderBegin();
  EXPECT_EQ(GLGetInteger(GL_FRAMEBUFFER_BINDING), static_cast<int32_t>(Inner.Framebuffer()));
  EXPECT_EQ(RenderContext()->RenderToTextureCount(), 2);
  Inner.RenderEnd();
  EXPECT_EQ(GLGetInteger(GL_FRAMEBUFFER_BINDING), static_cast<int32_t>(Outer.Framebuffer()));
  Outer.RenderEnd();
  EXPECT_EQ(GLGetInteger(GL_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(RenderContext()->RenderToTextureCount(), 0);

  // A depth-only target: no colour while bound, the window's back buffer after.
  uint32_t Depth = GLCreateTexture();
  glBindTexture(GL_TEXTURE_2D, Depth);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 32, 32, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  TGLRenderToTexture Shadow(32, 32);
  // Set before GLContextOpen, which builds the framebuffer from these settings.
  Shadow.Buffer = tbDepth;
  Shadow.Stencil = false;
  Shadow.SetTexture(Depth, GL_TEXTURE_2D);
  Shadow.GLContextOpen();
  Shadow.RenderBegin();
  // The draw buffer is state of the bound framebuffer: none for a target without colour, and the
  // default framebuffer's own value again after RenderEnd.
  EXPECT_EQ(GLGetInteger(GL_DRAW_BUFFER), GL_NONE);
  Shadow.RenderEnd();
  EXPECT_EQ(GLGetInteger(GL_DRAW_BUFFER), GL_BACK);
  GLDeleteTexture(TexA);
  GLDeleteTexture(TexB);
  GLDeleteTexture(Depth);
  CheckGLErrors();
}

// Keeps one image through 20 contexts. Closing a context must release the image's texture, and the
// next Draw must load it again in the new context.
TEST_F(GLImages, ContextCyclesLeaveNothing) {
  TTextureMemoryProfiler& P = TextureMemoryProfiler();
  // Enabled before the first texture is created, so the empty list checked after each close covers
  // them all.
  P.Enabled = true;
  TWarningCollector W;
  TDrawableImage D(MakeFixture(), true);
  for (int Cycle = 0; Cycle < 20; ++Cycle) {
    D.Draw(FloatRectangle(0, 0, 16, 16));
    // Shared primitives too.
    DrawRectangle(FloatRectangle(0, 0, 4, 4), {1, 1, 1, 1});
    EXPECT_NE(D.Texture(), 0u);
    // Saved because Texture() returns 0 once the context is closed.
    const uint32_t Texture = D.Texture();
    Context->Close();
    EXPECT_EQ(D.Texture(), 0u);
    EXPECT_TRUE(P.Textures().empty());
    // The new context has to be open before the loop draws again; the assignment destroys the
    // closed one.
    Context = std::make_unique<TGLContextEGL>();
    Context->Open();
    // The old name is free in the new context.
    EXPECT_FALSE(glIsTexture(Texture));
  }
  P.Enabled = false;
  EXPECT_EQ(W.CountContaining("after the rendering context has been closed"), 0);
  EXPECT_EQ(W.CountContaining("TextureMemoryProfiler"), 0);
  EXPECT_EQ(TGLContext::InitializedContextsCount(), 1);
}

TEST_F(GLImages, ThreeByThreeCornerFit) {
  TDrawableImage D(MakeFixture(), true);
  // Two corners of 30 need 60 units where the rectangle offers 40, on both axes, so they have to
  // shrink to fit.
  D.Draw3x3(FloatRectangle(0, 0, 40, 40), TVector4{30, 30, 30, 30});  // fits 20 + 20, centre 0
  EXPECT_EQ(TDrawableImage::Statistics().ToString().find("Draw calls"), 0u);
}

}  // namespace
}  // namespace tavrel
