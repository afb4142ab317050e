/*
 * Checks texture memory accounting, sprite frame geometry, video frames held as textures, and
 * image references that share images through a cache. The profiler test and the two sprite
 * geometry tests run without a GL context, while the others build on the headless fixture and
 * partly judge drawing by pixels read back. Solid-coloured PNG files in a temporary directory
 * supply the images, so an expected size or colour follows directly from the arguments that wrote
 * the file. The profiler test is one long sequence in which later warnings depend on the entries
 * left by earlier steps.
 */
#include "glbase/TavrelGLVideo.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "files/FilesTestUtils.h"
#include "files/TavrelFileMonitor.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelImagePersistent.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelTextureMemoryProfiler.h"

namespace tavrel {
namespace {

using testing::TTempDir;
using testing::TWarningCollector;

// Fills the pixel memory with one byte value, so red, green and blue are all equal to Value and a
// read-back pixel is easy to predict.
void WritePng(const std::string& FileName, uint32_t Width, uint32_t Height, uint8_t Value) {
  TRGBImage I(Width, Height);
  std::memset(I.RawPixels(), Value, I.Size());
  SaveImage(I, FilenameToFileUrl(FileName));
}

// ---------------------------------------------------------------------------------------------
// Profiler

TEST(TextureMemoryProfiler, MipmapsSizeAndSummary) {
  EXPECT_EQ(TTextureMemoryProfiler::MipmapsSize(TRGBAlphaImage(4, 4)), 20);  // 64 bytes: 16 + 4
  // Both sides halve but stop at 1: 8x2 gives 4x1, 2x1 and 1x1. Dividing the byte count by 4
  // instead would give only 4 + 1.
  EXPECT_EQ(TTextureMemoryProfiler::MipmapsSize(TGrayscaleImage(8, 2)), 7);   // 16 bytes: 4 + 2 + 1
  // A 1x1 image has no smaller level, and an image with an empty side counts as nothing.
  EXPECT_EQ(TTextureMemoryProfiler::MipmapsSize(TRGBImage(1, 1)), 0);
  EXPECT_EQ(TTextureMemoryProfiler::MipmapsSize(TRGBImage(0, 4)), 0);

  TTextureMemoryProfiler P;
  EXPECT_EQ(P.Summary(), "Texture memory used: 0 B (0 bytes in 0 textures)\r\n");
  P.Allocate(1, "a.png", "TRGBImage", 100, false, 1, 1, 1);  // disabled: nothing
  EXPECT_TRUE(P.Textures().empty());
  P.Enabled = true;
  // 1023 is the last size still printed in bytes; 1024 below switches the unit to KB.
  P.Allocate(1, "a.png", "TRGBImage", 1023, false, 10, 10, 1);
  EXPECT_EQ(P.Summary().rfind("Texture memory used: 1023 B (1023 bytes in 1 textures)\r\n", 0), 0u);
  // The id is the key, so the total becomes 1024 and not 1023 + 1024.
  P.Allocate(1, "b.png", "TRGBImage", 1024, true, 16, 16, 1);  // replaces
  ASSERT_EQ(P.Textures().size(), 1u);
  EXPECT_EQ(P.Textures()[0]->URL, "b.png");
  EXPECT_EQ(P.Summary(), "Texture memory used: 1.00 KB (1024 bytes in 1 textures)\r\n"
                         "  1.00 - b.png (size 1024 : format TRGBImage, dimensions 16 x 16 x 1, mipmaps: True)\r\n");
  // Together with the 1024 bytes of b.png this is exactly 1048576, the first total shown in MB.
  // The larger texture is listed first although it was allocated last.
  P.Allocate(2, "c.png", "TRGBAlphaImage", 1048576 - 1024, false, 512, 512, 1);
  EXPECT_EQ(P.Summary().rfind("Texture memory used: 1.00 MB (1048576 bytes in 2 textures)\r\n  1.00 - c.png", 0), 0u);

  TWarningCollector W;
  P.CheckLeaks();
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_NE(W.Items[0].Message.find("We have 2 textures, 1st one is \"c.png\""), std::string::npos);
  // The entry is removed despite the warning, which is why the next leak check finds a single
  // texture.
  P.Deallocate(2);  // no context open: the late-release warning
  EXPECT_EQ(W.CountContaining("Releasing texture id 2 after the rendering context has been closed."), 1);
  W.Items.clear();
  P.CheckLeaks();  // one entry of a non-zero name: tolerated
  EXPECT_TRUE(W.Items.empty());
  P.Deallocate(7);
  EXPECT_EQ(W.CountContaining("Texture id 7 is released, but was not reported as allocated"), 1);
  // Leaves one entry again, but with id 0. A lone leftover is tolerated only for a non-zero id, so
  // this one is reported.
  P.Allocate(0, "zero", "X", 1, false, 1, 1, 1);
  P.Deallocate(1);
  // Drops the late-release warning of the line above, so that the count below covers the leak
  // check alone.
  W.Items.clear();
  P.CheckLeaks();
  EXPECT_EQ(W.Items.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Sprites

TEST(Sprites, FrameRectangles) {
  auto Image = new TDrawableImage(std::make_unique<TRGBImage>(128, 128), false);
  TSprite S(Image, 16, 4, 32, 32);
  // Frame 5 with 4 per line is column 1, row 1. Rows count from the top while Bottom counts from
  // the lower edge: 128 - 2 * 32 = 64.
  S.SetFrame(5);
  TFloatRectangle R = S.FrameRect();
  EXPECT_EQ(R.Left, 32);
  EXPECT_EQ(R.Bottom, 64);
  EXPECT_EQ(R.Width, 32);
  EXPECT_EQ(R.Height, 32);
  S.SetFrame(16);  // not below FramesCount: ignored
  EXPECT_EQ(S.Frame(), 5u);

  TSprite Tiles(new TDrawableImage(std::make_unique<TRGBImage>(128, 128), false), 8, 4, 16, 16);
  Tiles.LeftMargin = 1;
  Tiles.TopMargin = 1;
  Tiles.HorizontalSpacing = 2;
  Tiles.VerticalSpacing = 2;
  // 128 - 1 (margin) - 16 (height) - 2 (spacing) = 109: without the flag below, the spacing also
  // applies to the first row.
  EXPECT_EQ(Tiles.FrameRect().Bottom, 109);
  Tiles.VerticalSpacingBetweenRows = true;
  // With spacing only between rows, the first row loses just the margin and its height: 128 - 1 -
  // 16 = 111.
  EXPECT_EQ(Tiles.FrameRect().Bottom, 111);
  EXPECT_EQ(Tiles.FrameRect().Left, 1);

  // No frames per line: raised explicitly, not divided by.
  TSprite Broken(new TDrawableImage(std::make_unique<TRGBImage>(8, 8), false), 1, 0, 8, 8);
  EXPECT_THROW(Broken.FrameRect(), EDivByZero);
}

TEST(Sprites, UrlFormChecksTheGrid) {
  TTempDir T;
  WritePng(T / "sheet.png", 64, 32, 10);
  // This constructor divides the sheet size by both counts, so a zero in either one has to raise.
  for (auto [PerLine, PerColumn] : {std::pair{0u, 1u}, std::pair{1u, 0u}})
    EXPECT_THROW(TSprite(FilenameToFileUrl(T / "sheet.png"), 4, PerLine, PerColumn), EDivByZero);
  // The frame size comes from the sheet: 64 / 4 wide and 32 / 2 high.
  TSprite S(FilenameToFileUrl(T / "sheet.png"), 8, 4, 2, true);
  EXPECT_EQ(S.FrameWidth, 16u);
  EXPECT_EQ(S.FrameHeight, 16u);
  EXPECT_TRUE(S.SmoothScaling());
}

// ---------------------------------------------------------------------------------------------
// With a context

using GLVideos = testing::HeadlessGLTest;

TEST_F(GLVideos, FramesAsTextures) {
  TTempDir T;
  for (int I = 1; I <= 3; ++I) WritePng(T / Format("f%d.png", I), 4, 4, static_cast<uint8_t>(I * 50));
  TVideo Video;
  // A video with nothing loaded has no frames to turn into textures, so construction is refused.
  EXPECT_THROW(TGLVideo3D(Video, TextureFilter(minLinear, magLinear), 1, TTextureWrap2D{}, true), ECheckFailed);
  // The counter pattern picks up f1.png to f3.png, hence the count of 3.
  Video.LoadFromFile(T / "f@counter(1).png");
  Video.Loop = true;
  ASSERT_EQ(Video.Count(), 3);
  TGLVideo3D G(Video, TextureFilter(minLinear, magLinear), 4, TTextureWrap2D{}, true);
  ASSERT_EQ(G.Frames.size(), 3u);
  for (uint32_t F : G.Frames) EXPECT_TRUE(glIsTexture(F));
  // The textures must follow the timing of the video itself, or the frame shown would differ from
  // the one the video reports.
  for (double Time : {0.0, 0.05, 0.1, 0.13, 1.0})
    EXPECT_EQ(G.IndexFromTime(Time), Video.FrameIndexFromTime(Time)) << Time;
  EXPECT_EQ(G.GLTextureFromTime(0.05), G.Frames[static_cast<size_t>(Video.FrameIndexFromTime(0.05))]);
}

TEST_F(GLVideos, SpriteDrawsItsFrame) {
  auto Sheet = std::make_unique<TRGBImage>(8, 4);
  for (uint32_t Y = 0; Y < 4; ++Y)
    for (uint32_t X = 0; X < 8; ++X) {
      // Three bytes per pixel and eight pixels per row: the left 4x4 half becomes red, the right
      // half green.
      uint8_t* P = static_cast<uint8_t*>(Sheet->RawPixels()) + 3 * (X + 8 * Y);
      P[0] = X < 4 ? 255 : 0;
      P[1] = X < 4 ? 0 : 255;
      P[2] = 0;
    }
  TSprite S(new TDrawableImage(std::move(Sheet), false), 2, 2, 4, 4);
  RenderContext()->Clear({cbColor}, {0, 0, 0, 1});
  // Frame 1 is the green half; frame 0 would put 255 in the red channel instead.
  S.SetFrame(1);
  S.Draw(FloatRectangle(0, 0, 8, 8));
  uint8_t P[4] = {};
  glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, P);
  EXPECT_EQ(P[0], 0);
  EXPECT_EQ(P[1], 255);
}

// ---------------------------------------------------------------------------------------------
// Image references and the cache

class ImageReferences : public testing::HeadlessGLTest {
 protected:
  void SetUp() override {
    HeadlessGLTest::SetUp();
    WritePng(Dir / "a.png", 8, 8, 100);
    WritePng(Dir / "b@1.5x.png", 4, 4, 200);
  }
  // The test framework builds a new fixture for every test, so a file overwritten in one test does
  // not reach another.
  TTempDir Dir;
  std::string Url(const std::string& Name) { return FilenameToFileUrl(Dir / Name); }
};

TEST_F(ImageReferences, ShareThroughTheCache) {
  TTavrelImagePersistent A(nullptr), B(nullptr);
  int Changes = 0;
  struct TCounter {
    int* N;
    void Changed(TObject*) { ++*N; }
  } Counter{&Changes};
  A.OnChange = {&Counter, &TCounter::Changed};
  A.SetUrl(Url("a.png"));
  B.SetUrl(Url("a.png"));
  // Only A has the handler, so loading B does not count.
  EXPECT_EQ(Changes, 1);
  A.SetUrl(Url("a.png"));  // the same: nothing
  EXPECT_EQ(Changes, 1);
  // Equal URLs give the same object, not two equal copies, and the cache counts both users.
  EXPECT_EQ(A.DrawableImage(), B.DrawableImage());
  EXPECT_EQ(DrawableImageCache().References(Url("a.png")), 2);
  EXPECT_EQ(A.Width(), 8u);
  A.SetUrl(Url("b@1.5x.png"));
  EXPECT_FLOAT_EQ(A.ScaleFromUrl(), 1.5f);
  // A has moved on to another file, but the image must stay alive for B.
  EXPECT_EQ(DrawableImageCache().References(Url("a.png")), 1);
  EXPECT_EQ(B.Width(), 8u);
  // Not cached: a private image.
  B.SetCache(false);
  EXPECT_FALSE(B.DrawableImageFromCache());
  EXPECT_EQ(DrawableImageCache().References(Url("a.png")), 0);
  EXPECT_EQ(B.Width(), 8u);
  // A region limits the size.
  B.SetRegion(FloatRectangle(0, 0, 5.7f, 3));
  // A fractional region is cut down, not rounded: 5.7 gives 5.
  EXPECT_EQ(B.Width(), 5u);
  EXPECT_EQ(B.Height(), 3u);
  // The cast picks the constructor overload for an encoded image, as a bare nullptr names no type.
  TDrawableImage* Stranger = new TDrawableImage(static_cast<TEncodedImage*>(nullptr), false, true);
  TDrawableImage* Kept = Stranger;
  EXPECT_THROW(DrawableImageCache().FreeDrawableImage(Stranger), EInternalError);
  // A refused release leaves the caller's pointer as it was, so the image can still be deleted
  // here.
  EXPECT_EQ(Stranger, Kept);
  delete Stranger;
  EXPECT_THROW(A.SetDrawableImage(nullptr), Exception);
}

TEST_F(ImageReferences, FailingUrlLeavesAnEmptyImage) {
  TTavrelImagePersistent A(nullptr);
  A.SetUrl(Url("a.png"));
  EXPECT_THROW(A.SetUrl(Url("missing.png")), Exception);
  // The new URL is kept even though loading failed, and the former image is let go. An empty image
  // takes its place, so the pointer is not null.
  EXPECT_EQ(A.Url(), Url("missing.png"));
  ASSERT_NE(A.DrawableImage(), nullptr);
  EXPECT_TRUE(A.IsEmpty());
  A.Draw(FloatRectangle(0, 0, 10, 10));  // draws nothing, safely
  EXPECT_EQ(DrawableImageCache().References(Url("a.png")), 0);
  auto Owned = std::make_unique<TTavrelImagePersistent>(nullptr);
  EXPECT_THROW(Owned->SetUrl(Url("broken.png")), Exception);
  Owned.reset();  // frees safely
}

TEST_F(ImageReferences, DrawsWithItsOptions) {
  TTavrelImagePersistent A(nullptr);
  A.SetUrl(Url("a.png"));
  // The colour multiplies the image: 100 * 1 stays 100 in red, 100 * 0 gives 0 in green.
  A.SetColor({1, 0, 0, 1});
  RenderContext()->Clear({cbColor}, {0, 0, 0, 1});
  A.Draw(FloatRectangle(0, 0, 16, 16));
  uint8_t P[4] = {};
  glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, P);
  EXPECT_EQ(P[0], 100);
  EXPECT_EQ(P[1], 0);
  A.ProtectedSides()->SetAllSides(2);
  A.SetProtectedSidesScaling(pssMatchHeight);
  A.Draw(FloatRectangle(0, 0, 32, 16));
  // The image is 8 high and drawn 16 high, so the corners scale by 2. Matching the width would
  // give 32 / 8 = 4.
  EXPECT_FLOAT_EQ(A.DrawableImage()->ScaleCorners, 2);
}

TEST_F(ImageReferences, ReloadsWhenTheFileChanges) {
  // Finalising before and after keeps the enabled state and the watches of this test apart from
  // the others.
  FinalizeFileMonitor();
  FileMonitor().MakePossiblyEnabled();
  FileMonitor().SetEnabled(true);
  {
    TTavrelImagePersistent A(nullptr);
    A.SetCache(false);
    A.SetUrl(Url("a.png"));
    EXPECT_EQ(A.Width(), 8u);
    EXPECT_EQ(FileMonitor().WatchedCount(), 1);
    // A newer file of another size.
    WritePng(Dir / "a.png", 12, 6, 10);
    const std::string Name = Dir / "a.png";
    // Moves the time stamp clearly ahead, as a quick rewrite could otherwise fall within the
    // resolution of file times and look unchanged.
    std::filesystem::last_write_time(Name, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
    FileMonitor().CheckChanges();
    EXPECT_EQ(A.Width(), 12u);
  }
  // The watch ends with the reference.
  EXPECT_EQ(FileMonitor().WatchedCount(), 0);
  FinalizeFileMonitor();
}

}  // namespace
}  // namespace tavrel
