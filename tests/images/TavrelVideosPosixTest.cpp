// The video converter on Linux, played by shell scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "VideosTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelFilesUtils.h"

using namespace tavrel;
using namespace imagestest;
using tavrel::testing::TTempDir;

namespace {

void WriteScript(const std::string& FileName, const std::string& Body) {
  std::ofstream(FileName) << "#!/bin/sh\n" << Body;
  ::chmod(FileName.c_str(), 0755);
}

}  // namespace

TEST(Videos, ConverterRunsWithoutAShell) {
  TTempDir T;
  // Batch files are never run.
  WriteScript(T / "convert.bat", "exit 0\n");
  WriteScript(T / "convert.CMD", "exit 0\n");
  EXPECT_THROW(ExecuteFfmpeg(T / "convert.bat", {}), EVideoConverterError);
  EXPECT_THROW(ExecuteFfmpeg(T / "convert.CMD", {}), EVideoConverterError);
  EXPECT_THROW(ExecuteFfmpeg(T / "does-not-exist", {}), EVideoConverterError);

  // Arguments arrive separately, untouched by any shell.
  WriteScript(T / "args", "for A in \"$@\"; do printf '%s\\n' \"$A\"; done > \"$(dirname \"$0\")/args.txt\"\n");
  ExecuteFfmpeg(T / "args", {"a b", "$HOME", "x;touch pwned", "*"});
  EXPECT_EQ(tavrel::testing::ReadFile(T / "args.txt"), "a b\n$HOME\nx;touch pwned\n*\n");
  EXPECT_FALSE(RegularFileExists(T / "pwned"));

  // A failing converter is reported as a failure.
  WriteScript(T / "fails", "exit 3\n");
  const std::string Message =
      imagestest::ThrownMessage<EVideoConverterError>([&] { ExecuteFfmpeg(T / "fails", {}); });
  EXPECT_NE(Message.find("exit status 3"), std::string::npos) << Message;

}

TEST(Videos, ConverterFailureLeavesNoFiles) {
  // A fake "ffmpeg" that writes two frames and then fails: the load fails and nothing stays behind.
  TTempDir Bin, Tmp, Src;
  WriteScript(Bin / "ffmpeg",
              "for A in \"$@\"; do OUT=\"$A\"; done\n"
              "printf '%s' \"$2\" > " + (Bin / "input") + "\n"
              "printf x > \"$(dirname \"$OUT\")/frame_1.png\"\nexit 1\n");
  tavrel::testing::WriteFile(Src / "clip.mp4", "not really a video");
  TScopedEnv Path("PATH", Bin.Path() + ":/usr/bin:/bin");
  TScopedEnv TmpDir("TMPDIR", Tmp.Path());
  TVideo Video;
  // A relative name reaches the converter as an absolute one.
  const std::filesystem::path OldDir = std::filesystem::current_path();
  std::filesystem::current_path(Src.Path());
  EXPECT_THROW(Video.LoadFromFile("clip.mp4"), EVideoConverterError);
  std::filesystem::current_path(OldDir);
  EXPECT_FALSE(Video.Loaded());
  EXPECT_EQ(FileCount(Tmp.Path()), 0u);
  EXPECT_EQ(tavrel::testing::ReadFile(Bin / "input"), Src / "clip.mp4");
}

TEST(Videos, ConverterInPrivateFolder) {
  // A fake "ffmpeg" that notes its input and folder and writes three frames. A data URL is not
  // a local file, so the video is first copied into the private folder.
  TTempDir Bin, Tmp, Frames;
  for (int I = 1; I <= 3; ++I) WriteFrame(Frames / Format("%d.png", I), I);
  WriteScript(Bin / "ffmpeg",
              "for A in \"$@\"; do OUT=\"$A\"; done\nD=$(dirname \"$OUT\")\n"
              "cat \"$2\" > " + (Bin / "input") + "\nstat -c %a \"$D\" > " + (Bin / "mode") + "\n" +
              "echo \"$@\" > " + (Bin / "args") + "\n" +
              "for I in 1 2 3; do cp " + Frames.Path() + "/$I.png \"$D/frame_$I.png\"; done\n");
  TScopedEnv Path("PATH", Bin.Path() + ":/usr/bin:/bin");
  TScopedEnv TmpDir("TMPDIR", Tmp.Path());
  TVideo Video;
  Video.LoadFromFile("data:video/mp4;base64,aGVsbG8=");
  ASSERT_EQ(Video.Count(), 3);
  EXPECT_EQ(FrameValue(Video, 0), 1);
  EXPECT_EQ(FrameValue(Video, 2), 3);
  EXPECT_EQ(tavrel::testing::ReadFile(Bin / "input"), "hello");
  EXPECT_EQ(tavrel::testing::ReadFile(Bin / "mode"), "700\n");
  const std::string Args = tavrel::testing::ReadFile(Bin / "args");
  EXPECT_NE(Args.find(" -y -qscale 1 -vframes 1500 -f image2 "), std::string::npos) << Args;
  EXPECT_EQ(FileCount(Tmp.Path()), 0u);
}

