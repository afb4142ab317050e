// The model loaders' module: the formats after the program's initialisation, and numbered model
// sequences (local files, and over HTTP, where a missing frame ends the sequence).
#include <cstdlib>

#include "LoadersTestUtils.h"
#include "base/ProcessTestUtils.h"
#include "files/HttpTestServer.h"
#include "files/TavrelDownload.h"
#include "program/TavrelInitialize.h"

namespace loaderstest {
namespace {

struct X3DLoadSequence : LoadersTest {
  // f0001.x3dv ... f0010.x3dv (and f0000.x3dv when From is 0), the Transform of frame I at I.
  void WriteFrames(int From, int To, const std::string& Prefix = "f") {
    for (int I = From; I <= To; ++I) {
      char Name[64];
      std::snprintf(Name, sizeof(Name), "%s%04d.x3dv", Prefix.c_str(), I);
      WriteFile(Dir / Name, TransformFrameText(static_cast<float>(I)));
    }
  }
};

TEST_F(X3DLoadSequence, CounterUrlLoadsTheFramesFromOneThirtiethOfASecondApart) {
  WriteFrames(1, 10);
  const std::string Url = this->Url("f@counter(4).x3dv");
  std::unique_ptr<TAnimationList> Animations = LoadNodeSequence(Url);
  ASSERT_EQ(Animations->Count(), 1);
  const TAnimation& A = *Animations->Items(0);
  EXPECT_EQ(A.Name, "animation");
  EXPECT_EQ(A.ScenesPerTime, 30);
  EXPECT_FALSE(A.Loop);
  ASSERT_EQ(A.KeyNodes.Count(), 10);
  for (int32_t I = 0; I < 10; ++I) {
    EXPECT_FLOAT_EQ(A.KeyTimes[I], I / 30.0f) << I;
    EXPECT_FLOAT_EQ(FrameTransform(A.KeyNodes.Items(I))->FdTranslation->Value().X, I + 1.0f) << I;
  }
  Animations->FreeKeyNodesContents();

  // Through LoadNode: one baked frame per key frame.
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url));
  EXPECT_EQ(BakedFrames(Root.get(), "animation").Count(), 10);
  EXPECT_NEAR(Named<TTimeSensorNode>(Root.get(), "animation")->FdCycleInterval->Value(), 9.0 / 30, 1e-6);
}

TEST_F(X3DLoadSequence, MissingFirstModelNamesBothUrlsAndPlainCounterIsAnOrdinaryUrl) {
  WriteFrames(2, 3);
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadNode(Url("f@counter(4).x3dv")); }),
            "First model in a sequence (\"" + Url("f0000.x3dv") + "\" or \"" + Url("f0001.x3dv") +
                "\") cannot be found");
  // Without a digit count "@counter" is part of the file name.
  WriteFile(Dir / "g@counter.x3dv", TransformFrameText(7));
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("g@counter.x3dv")));
  EXPECT_FLOAT_EQ(FrameTransform(Root.get())->FdTranslation->Value().X, 7);
}

TEST_F(X3DLoadSequence, FailingFrameFailsTheSequenceAndFreesTheFramesLoaded) {
  // Frames of any format: here animation-frames files, the third one wrong (the sanitizer checks
  // that the first two are freed).
  const std::string Good = "<animation><frame time=\"0\"><X3D><Scene><Group DEF=\"G\"/></Scene></X3D></frame></animation>";
  WriteFile(Dir / "h0.vanim", Good);
  WriteFile(Dir / "h1.vanim", Good);
  WriteFile(Dir / "h2.vanim", "<animation speed=\"2\"/>");
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadNode(Url("h@counter(1).vanim")); }),
            "Unknown attribute of <animation> element: \"speed\"");
}

TEST_F(X3DLoadSequence, OverHttpAMissingFrameEndsTheSequenceAndOtherErrorsFailIt) {
  tavrel::testing::TTestHttpServer Server;
  for (int I = 0; I < 3; ++I) Server.Serve("/s" + std::to_string(I) + ".x3dv", 200, TransformFrameText(I));
  const bool OldBlocking = EnableBlockingDownloads;
  EnableBlockingDownloads = true;
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Server.Url("/s@counter(1).x3dv")));
  EXPECT_EQ(BakedFrames(Root.get(), "animation").Count(), 3);
  // A frame the server fails to give is no end of the sequence.
  Server.Serve("/s3.x3dv", 500, "");
  EXPECT_THROW(delete LoadNode(Server.Url("/s@counter(1).x3dv")), EDownloadError);
  EnableBlockingDownloads = OldBlocking;
}

TEST(X3DLoadModule, AfterTheProgramsInitialisationTheX3DFormatsAreLast) {
  // In a child: the program's initialisation is once per process.
  if (!std::getenv("TAVREL_LOADERS_CHILD")) {
    EXPECT_EQ(tavrel::testing::RunSelf("X3DLoadModule.AfterTheProgramsInitialisationTheX3DFormatsAreLast",
                                       {{"TAVREL_LOADERS_CHILD", "1"}}),
              0);
    return;
  }
  char Name[] = "tavrel_loaders_tests";
  char* Args[] = {Name, nullptr};
  TavrelInitialize(1, Args);
  std::vector<std::string> Mimes;
  for (const TModelFormat& F : ModelFormats()) Mimes.push_back(F.MimeTypes[0]);
  ASSERT_GT(Mimes.size(), 4u);
  EXPECT_EQ(Mimes[0], "application/x-tavrel-anim-frames");
  EXPECT_EQ(std::vector<std::string>(Mimes.end() - 4, Mimes.end()),
            (std::vector<std::string>{"application/x-inventor", "model/vrml", "model/x3d+vrml", "model/x3d+xml"}));
  TavrelFinalize();
  EXPECT_EQ(ModelFormatRegistry(), nullptr);
}

}  // namespace
}  // namespace loaderstest
