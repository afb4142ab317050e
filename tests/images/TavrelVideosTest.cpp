/*
 * Loads small picture files, and clips made by ffmpeg, as a TVideo and checks how many frames come
 * back and in which order. WriteFrame fills a frame with one number, so the pixel read by
 * FrameValue tells which file a frame came from. The environment and VideoFramesLimit are shared
 * by the whole process, so a test that changes one puts it back: TScopedEnv does this for PATH and
 * TMPDIR at the end of its scope. Tests that need a real ffmpeg look for it first and skip when
 * there is none.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ImagesTestUtils.h"
#include "VideosTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelFilesUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelVideos.h"

using namespace tavrel;
using tavrel::testing::TTempDir;

using namespace imagestest;


TEST(Videos, ImageSequences) {
  TTempDir T;
  // Numbering starts at 1, so index N of the video holds the value (N + 1) * 10; the missing
  // frame0000 must not stop the load.
  for (int I = 1; I <= 10; ++I) WriteFrame(T / Format("frame%.4d.png", I), I * 10);
  TVideo Video;
  EXPECT_FALSE(Video.Loaded());
  EXPECT_FLOAT_EQ(Video.FramesPerSecond, 25.0f);
  Video.LoadFromFile(T / "frame@counter(4).png");
  EXPECT_TRUE(Video.Loaded());
  ASSERT_EQ(Video.Count(), 10);
  EXPECT_EQ(FrameValue(Video, 0), 10);
  EXPECT_EQ(FrameValue(Video, 9), 100);
  EXPECT_EQ(Video.Width(), 2u);
  EXPECT_EQ(Video.Height(), 2u);
  EXPECT_EQ(Video.Items(0)->ClassType(), TGrayscaleImage::StaticClass());
  // 10 frames at 25 frames per second last 10 / 25 = 0.4 seconds.
  EXPECT_FLOAT_EQ(Video.Duration(), 0.4f);

  // Frame 0 comes first when present.
  WriteFrame(T / "frame0000.png", 5);
  Video.LoadFromFile(T / "frame@counter(4).png");
  ASSERT_EQ(Video.Count(), 11);
  EXPECT_EQ(FrameValue(Video, 0), 5);

  // A gap ends the sequence; so does a broken frame.
  TTempDir G;
  // Number 6 is left out: 1 to 5 load, and 7 is not reached although its file exists.
  for (int I : {1, 2, 3, 4, 5, 7}) WriteFrame(G / Format("g%d.png", I), I);
  Video.LoadFromFile(G / "g@counter(1).png");
  EXPECT_EQ(Video.Count(), 5);
  tavrel::testing::WriteFile(G / "g3.png", "not a png");
  Video.LoadFromFile(G / "g@counter(1).png");
  EXPECT_EQ(Video.Count(), 2);

  // A "%d" is not a pattern: it names one file.
  WriteFrame(G / "p%d.png", 77);
  Video.LoadFromFile(G / "p%d.png");
  ASSERT_EQ(Video.Count(), 1);
  EXPECT_EQ(FrameValue(Video, 0), 77);

  // No pattern: one frame; files read from a user's sequence are never deleted.
  Video.LoadFromFile(G / "g7.png");
  EXPECT_EQ(Video.Count(), 1);
  EXPECT_TRUE(RegularFileExists(G / "g1.png"));
  EXPECT_TRUE(RegularFileExists(G / "g7.png"));

  Video.Close();
  EXPECT_FALSE(Video.Loaded());
  EXPECT_EQ(Video.Count(), 0);
}

TEST(Videos, FrameLimit) {
  EXPECT_EQ(VideoFramesLimit, 1500u);
  TTempDir T;
  for (int I = 0; I < 6; ++I) WriteFrame(T / Format("f%d.png", I), I);
  const uint32_t Saved = VideoFramesLimit;
  VideoFramesLimit = 4;
  TVideo Video;
  Video.LoadFromFile(T / "f@counter(1).png");
  // Restored before the assertions, because a failing ASSERT_EQ returns from the test at once and
  // would leave the limit of 4 to the tests after it.
  VideoFramesLimit = Saved;
  ASSERT_EQ(Video.Count(), 4);
  EXPECT_EQ(FrameValue(Video, 3), 3);
}

TEST(Videos, LoadFailures) {
  TTempDir T;
  TVideo Video;
  const std::string Message = imagestest::ThrownMessage<ECannotOpenFirstVideoFrame>(
      [&] { Video.LoadFromFile(T / "none@counter(3).png"); });
  // The counter may start at 0 or 1, so the error names both candidates, padded to the three
  // digits that counter(3) asks for.
  EXPECT_EQ(Message, "First video image (\"" + (T / "none000.png") + "\" or \"" + (T / "none001.png") +
                         "\") cannot be loaded (not found, or not supported image format). Cannot load the video");
  EXPECT_FALSE(Video.Loaded());

  // Without a pattern the loader's own error comes through, and a failed load leaves it closed.
  WriteFrame(T / "ok.png", 1);
  Video.LoadFromFile(T / "ok.png");
  // The video still holds ok.png here, so this also shows that a failed load drops the frames of
  // the load before it.
  EXPECT_THROW(Video.LoadFromFile(T / "missing.png"), std::exception);
  EXPECT_FALSE(Video.Loaded());
  EXPECT_EQ(Video.Count(), 0);
}

TEST(Videos, AlphaChannelOfFirstFrame) {
  TTempDir T;
  WriteFrame(T / "a0.png", 1);
  // The second frame is fully transparent while the first is grayscale without alpha, so acNone
  // can only come from looking at the first one.
  auto Transparent = imagestest::MakeImage(TRGBAlphaImage::StaticClass(), 1, 1, {10, 20, 30, 0});
  SaveImage(*Transparent, T / "a1.png");
  TVideo Video;
  Video.LoadFromFile(T / "a@counter(1).png");
  ASSERT_EQ(Video.Count(), 2);
  EXPECT_EQ(Video.AlphaChannel(5), acNone);
}

// With 10 frames at 25 per second, 0.6 s is frame 15. Looping gives 15 mod 10 = 5; going back and
// forth has a period of 20 and mirrors the second half, 19 - 15 = 4. Negative times round down:
// -0.1 s is -2.5, so -3, which wraps to 7, or to 17 and then 19 - 17 = 2. Without a loop the
// number is clamped to the ends.
TEST(Videos, FrameIndexFromTime) {
  struct TCase {
    double Time;
    bool Loop, BackAndForth;
    int32_t Expected;
  } Cases[] = {
      {2.0, true, false, 0},   {2.0, true, true, 9},    {2.0, false, false, 9},  {2.0, false, true, 0},
      {-1.0, false, false, 0}, {-1.0, false, true, 0},  {0.2, false, false, 5},  {0.2, false, true, 5},
      {0.6, false, true, 4},   {0.6, true, false, 5},   {0.6, true, true, 4},    {-0.1, true, false, 7},
      {-0.1, true, true, 2},  {1e12, false, false, 9}, {-1e12, true, false, 2},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(TVideo::FrameIndexFromTime(C.Time, 10, 25, C.Loop, C.BackAndForth), C.Expected)
        << C.Time << " " << C.Loop << C.BackAndForth;
}

TEST(Videos, MimeTypesAndConverterChecks) {
  for (const char* M : {"video/x-msvideo", "video/mpeg", "video/ogg", "video/quicktime", "video/x-flv",
                        "application/x-shockwave-flash", "video/mp4"})
    EXPECT_TRUE(IsFfmpegVideoMimeType(M)) << M;
  // The match is exact, letter case included, so "video/MP4" is refused although "video/mp4" is
  // accepted.
  for (const char* M : {"image/gif", "video/MP4", "image/png", ""}) EXPECT_FALSE(IsFfmpegVideoMimeType(M)) << M;

  // Without ffmpeg or avconv on the search path.
  TTempDir Empty;
  TScopedEnv Path("PATH", Empty.Path());
  // Starts non-empty to show that a search without a result clears the string instead of leaving
  // it alone.
  std::string Exe = "x";
  FindFfmpegExecutable(Exe, false);
  EXPECT_EQ(Exe, "");
  const std::string NotFound =
      imagestest::ThrownMessage<EVideoConverterError>([&] { FindFfmpegExecutable(Exe, true); });
  EXPECT_NE(NotFound.find("installed and available on $PATH to be able to load movie files"), std::string::npos);
}

TEST(Videos, RealFfmpegConversion) {
  std::string Ffmpeg;
  FindFfmpegExecutable(Ffmpeg, false);
  if (Ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  TTempDir Src, Tmp;
  const std::string Clip = Src / "clip.mp4";
  ExecuteFfmpeg(Ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=32x32:rate=25", "-pix_fmt",
                         "yuv420p", "-y", Clip});
  ASSERT_TRUE(RegularFileExists(Clip));

  // Set so that the temporary files of the load land in Tmp, where the count below can see any
  // that stay behind.
  TScopedEnv TmpDir("TMPDIR", Tmp.Path());
  TVideo Video;
  Video.LoadFromFile(Clip);
  EXPECT_TRUE(Video.Loaded());
  EXPECT_EQ(Video.Count(), 25);
  EXPECT_EQ(Video.Width(), 32u);
  EXPECT_EQ(Video.Height(), 32u);
  EXPECT_EQ(Video.AlphaChannel(5), acNone);
  // Every temporary frame and the private folder are gone; the source stays.
  EXPECT_EQ(FileCount(Tmp.Path()), 0u);
  EXPECT_TRUE(RegularFileExists(Clip));
}

TEST(Videos, GifIsOneFrameWithoutConverter) {
  std::string Ffmpeg;
  // The search must come before PATH is replaced below; afterwards ffmpeg would not be found.
  FindFfmpegExecutable(Ffmpeg, false);
  if (Ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed (needed to make the GIF)";
  TTempDir Src, Bin;
  const std::string Gif = Src / "anim.gif";
  ExecuteFfmpeg(Ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=0.2:size=8x8:rate=25", "-y", Gif});
  // With no converter on the path the GIF still loads: it never goes through one.
  TScopedEnv Path("PATH", Bin.Path());
  TVideo Video;
  Video.LoadFromFile(Gif);
  // The GIF was made from 0.2 s at 25 frames per second, so it is an animation, yet it loads as
  // one frame.
  EXPECT_EQ(Video.Count(), 1);
  EXPECT_EQ(Video.Width(), 8u);
}
