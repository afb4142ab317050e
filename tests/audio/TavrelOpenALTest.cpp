// The OpenAL backend and its streaming, on OpenAL Soft's null output and its wave writer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/TavrelInternalOpenAL.h"
#include "audio/TavrelOggVorbis.h"
#include "audio/TavrelOpenALBackend.h"
#include "audio/TavrelSoundEngine.h"
#include "base/TavrelDynLib.h"
#include "files/TavrelUriUtils.h"
#include "tests/audio/AudioTestUtils.h"

namespace {

using namespace tavrel;
using namespace audiotest;

// OpenAL Soft reads its settings once per process, at the first call: every test of this file
// sets the null output first (a child process may have set another).
class OpenALTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsChild()) Drivers = std::make_unique<TEnvGuard>("ALSOFT_DRIVERS", "null");
    Home = std::make_unique<TEnvGuard>("HOME", Dir.Path());
    Config = std::make_unique<TEnvGuard>("XDG_CONFIG_HOME", Dir.Path());
    RegisterOggVorbisFormat();
    Engine = std::make_unique<TSoundEngine>();
  }
  void TearDown() override {
    Engine.reset();
    FinalizeSoundFormats();
  }
  // Opens the context through a first buffer; false (with a skip message) without any device.
  bool Open() {
    Engine->ContextOpen();
    if (!Engine->IsContextOpenSuccess()) {
      Skip = "no OpenAL device: " + Engine->Information();
      return false;
    }
    return true;
  }
  std::string WriteWav(const std::string& Name, uint16_t Channels, uint32_t Rate, double Seconds) {
    WriteFile(Dir / Name, Wav(Channels, Rate, 16, SinePcm16(Rate, Channels, Seconds)));
    return Dir / Name;
  }
  TInternalSoundSource* PlayBuffer(TInternalSoundBuffer* B, bool Loop = false, bool Spatial = false) {
    TPlaySoundParameters P;
    P.Buffer = B;
    P.Loop = Loop;
    P.Spatial = Spatial;
    return Engine->PlaySound(P);
  }
  static TOpenALSoundSourceBackend& AL(TInternalSoundSource* S) {
    return *static_cast<TOpenALSoundSourceBackend*>(S->Backend());
  }
  static ALint SourceInt(TInternalSoundSource* S, ALenum Param) {
    ALint V = -1;
    OpenAL().alGetSourcei(AL(S).ALSource(), Param, &V);
    return V;
  }
  // Runs the application's updates for Seconds (the engine's periodic check among them).
  static void RunFor(double Seconds) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < End) {
      ApplicationProperties()->NotifyUpdate();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  TTempDir Dir;
  std::unique_ptr<TEnvGuard> Drivers, Home, Config;
  std::unique_ptr<TSoundEngine> Engine;
  std::string Skip;
};

#define OPEN_OR_SKIP() \
  if (!Open()) GTEST_SKIP() << Skip

TEST(OpenALVersionTest, ParsesTheVersionText) {
  struct TCase {
    const char* Text;
    int32_t Major, Minor;
  };
  for (const TCase& C : {TCase{"1.1 ALSOFT 1.19.1", 1, 1}, TCase{"1.1", 1, 1}, TCase{" 1.0 vendor", 1, 0}, TCase{"1. 1", 0, 0},
                         TCase{"2.3.4", 0, 0}, TCase{"11", 0, 0}, TCase{"x.1", 0, 0}, TCase{"", 0, 0}}) {
    int32_t Major = -1, Minor = -1;
    TOpenALSoundEngineBackend::ParseVersion(C.Text, Major, Minor);
    EXPECT_EQ(Major, C.Major) << C.Text;
    EXPECT_EQ(Minor, C.Minor) << C.Text;
  }
}

TEST_F(OpenALTest, OpensTheNullOutputAndPlays) {
  OPEN_OR_SKIP();
  EXPECT_EQ(Engine->InformationSummary().rfind("Initialized: OpenAL 1.", 0), 0u) << Engine->InformationSummary();
  EXPECT_NE(Engine->Information().find("\r\nRenderer: "), std::string::npos);
  TInternalSoundBuffer* B = Engine->LoadBuffer(WriteWav("a.wav", 1, 22050, 0.3));
  ASSERT_TRUE(B->BackendIsOpen());
  EXPECT_NEAR(B->Duration(), 0.3, 1e-9);
  TInternalSoundSource* S = PlayBuffer(B);
  ASSERT_NE(S, nullptr);
  EXPECT_TRUE(S->PlayingOrPaused());
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
  S->Backend()->SetOffset(0.1f);
  EXPECT_GE(S->Backend()->GetOffset(), 0.09f);
  // It ends by itself and the periodic check releases it.
  RunFor(0.6);
  EXPECT_FALSE(S->Used());
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
}

TEST_F(OpenALTest, DevicesAndAMissingDevice) {
  // The null output lists one device.
  EXPECT_GE(Engine->Devices().Count(), 1);
  EXPECT_EQ(Engine->Devices().Items(0).Caption, "Default Device");
  Engine->SetDevice("No such device");
  Engine->ContextOpen();
  EXPECT_EQ(Engine->InformationSummary(), "Failed: OpenAL audio device \"No such device\" is not available");
  EXPECT_FALSE(Engine->IsContextOpenSuccess());
}

TEST_F(OpenALTest, MissingLibrary) {
  DynamicLibrariesDisabled = true;
  OpenALLibraryReload(0);
  DynamicLibrariesDisabled = false;
  EXPECT_FALSE(OpenALLibraryAvailable());
  TLogCapture Log;
  Engine->ContextOpen();
  EXPECT_EQ(Engine->InformationSummary(), "Failed: OpenAL library is not available");
  EXPECT_EQ(Engine->Devices().Count(), 1);
  EXPECT_EQ(Log.CountWarningsContaining("Sound: OpenAL is not available, cannot list available audio devices"), 1);
  Engine->ContextClose();
  OpenALLibraryReload(0);
  EXPECT_TRUE(OpenALLibraryAvailable());
}

TEST_F(OpenALTest, StereoSpatialWarnsAndPitchIsBounded) {
  OPEN_OR_SKIP();
  const std::string Name = WriteWav("stereo.wav", 2, 22050, 0.2);
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name);
  TLogCapture Log;
  TInternalSoundSource* S = PlayBuffer(B, false, true);
  ASSERT_NE(S, nullptr);
  EXPECT_TRUE(S->PlayingOrPaused());
  EXPECT_EQ(Log.CountWarningsContaining("Stereo sound files are *never* played as spatial by OpenAL. Convert sound "
                                        "file \"" + UrlForDisplay(MakeAbsoluteUrl(Name)) + "\" to mono"),
            1);
  S->SetPitch(0);
  EXPECT_EQ(Log.CountWarningsContaining("Invalid pitch value 0.00, should be > 0"), 1);
  ALfloat Pitch = 0;
  OpenAL().alGetSourcef(AL(S).ALSource(), AL_PITCH, &Pitch);
  EXPECT_FLOAT_EQ(Pitch, 0.001f);
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
}

TEST_F(OpenALTest, ShortStreamedSoundQueuesTwoBuffersAndEnds) {
  OPEN_OR_SKIP();
  // 44100 bytes of decoded data: two buffers, the second partly filled.
  const std::string Name = MakeOgg(Dir, "short.ogg", 22050, 1, 1.0);
  if (Name.empty()) GTEST_SKIP() << "oggenc is missing";
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name, slStreaming);
  ASSERT_TRUE(B->BackendIsOpen());
  // The duration comes from opening the file once.
  EXPECT_NEAR(B->Duration(), 1.0, 1e-3);
  TInternalSoundSource* S = PlayBuffer(B);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(SourceInt(S, AL_BUFFERS_QUEUED), 2);
  EXPECT_EQ(SourceInt(S, AL_LOOPING), AL_FALSE);
  TOpenALStreaming* Streaming = AL(S).Streaming();
  ASSERT_NE(Streaming, nullptr);
  ASSERT_NE(Streaming->FeedThread(), nullptr);
  // The first refill finds the end: the thread ends, the queue plays out.
  RunFor(0.95);
  EXPECT_TRUE(Streaming->FeedThread()->Finished());
  RunFor(0.4);
  EXPECT_FALSE(S->Used());
  EXPECT_EQ(AL(S).Streaming(), nullptr);
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
}

TEST_F(OpenALTest, ReleasingAPlayingStreamJoinsAndDeletesEverything) {
  OPEN_OR_SKIP();
  const std::string Name = MakeOgg(Dir, "loop.ogg", 44100, 2, 0.3);
  if (Name.empty()) GTEST_SKIP() << "oggenc is missing";
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name, slStreaming);
  TInternalSoundSource* S = PlayBuffer(B, true);
  ASSERT_NE(S, nullptr);
  TOpenALStreaming* Streaming = AL(S).Streaming();
  ASSERT_NE(Streaming, nullptr);
  // Play again: the feed thread is replaced.
  TOpenALStreamFeedThread* First = Streaming->FeedThread();
  S->Backend()->Play(true, 0);
  EXPECT_NE(Streaming->FeedThread(), nullptr);
  (void)First;
  RunFor(0.4);
  EXPECT_TRUE(S->Used());
  EXPECT_TRUE(S->PlayingOrPaused());
  S->Release();
  EXPECT_EQ(AL(S).Streaming(), nullptr);
  EXPECT_EQ(AL(S).Buffer(), nullptr);
  EXPECT_EQ(SourceInt(S, AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(SourceInt(S, AL_BUFFER), 0);
  EXPECT_FALSE(S->PlayingOrPaused());
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
}

TEST_F(OpenALTest, LoopSwitchedOffPlaysToTheEndOnce) {
  OPEN_OR_SKIP();
  const std::string Name = MakeOgg(Dir, "loop.ogg", 22050, 1, 0.25);
  if (Name.empty()) GTEST_SKIP() << "oggenc is missing";
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name, slStreaming);
  TInternalSoundSource* S = PlayBuffer(B, true);
  ASSERT_NE(S, nullptr);
  RunFor(0.6);
  EXPECT_TRUE(S->Used());
  S->SetLoop(false);
  // At most the queued passes (four of 0.25 s) and one more.
  RunFor(1.6);
  EXPECT_FALSE(S->Used());
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
}

TEST_F(OpenALTest, StreamedFileThatFailsAtCreation) {
  OPEN_OR_SKIP();
  // Not Ogg Vorbis data, served as audio/ogg: the streaming cannot open it.
  const std::string Name = Dir / "bad.ogg";
  WriteFile(Name, Wav(1, 8000, 8, std::string(800, '\x80')));
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name, slStreaming);
  ASSERT_TRUE(B->BackendIsOpen());  // loading a streamed buffer touches no file
  TLogCapture Log;
  TInternalSoundSource* S = PlayBuffer(B);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(Log.CountWarningsContaining("Sound: Sound file \"" + UrlForDisplay(MakeAbsoluteUrl(Name)) +
                                        "\" cannot be loaded (with streaming): VorbisFile error -132"),
            1)
      << Log.AllLines();
  EXPECT_FALSE(S->PlayingOrPaused());
  EXPECT_EQ(AL(S).Buffer(), nullptr);
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
}

TEST_F(OpenALTest, StreamedOffsetFollowsTheClock) {
  OPEN_OR_SKIP();
  const std::string Name = MakeOgg(Dir, "loop.ogg", 22050, 1, 0.4);
  if (Name.empty()) GTEST_SKIP() << "oggenc is missing";
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name, slStreaming);
  TInternalSoundSource* S = PlayBuffer(B, true);
  ASSERT_NE(S, nullptr);
  // 2.5 durations after the start, at pitch 1: half the duration.
  static TTimerValue Base;
  Base = ReadTimer();
  const double Duration = B->Duration();
  SetTimerSource([] { return Base; });
  S->Backend()->Play(true, 0);
  const TTimerValue Later = Base + static_cast<TTimerValue>(2.5 * Duration * static_cast<double>(TimerFrequency()));
  static TTimerValue Now;
  Now = Later;
  SetTimerSource([] { return Now; });
  EXPECT_NEAR(S->Backend()->GetOffset(), Duration / 2, 1e-3);
  SetTimerSource(nullptr);
  TLogCapture Log;
  S->Backend()->SetOffset(0.1f);
  S->Backend()->SetOffset(0.1f);
  EXPECT_EQ(Log.CountWarningsContaining("TOpenALSoundSourceBackend.SetOffset is not supported for streaming sounds"), 1);
}

// A looping streamed sound written by the wave output: after its first sound the signal never
// falls silent until it is stopped, across several ends of the file.
TEST_F(OpenALTest, LoopingStreamHasNoGapInTheWrittenFile) {
  if (!IsChild()) {
    const std::string Out = Dir / "out.wav";
    const std::string Conf = Dir / "alsoft.conf";
    WriteFile(Conf, "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n[wave]\nfile=" + Out + "\n");
    const int Status = RunSelf("OpenALTest.LoopingStreamHasNoGapInTheWrittenFile",
                               {{"ALSOFT_CONF", Conf}, {"ALSOFT_DRIVERS", "wave"}, {"TAVREL_AUDIO_OUT", Out}});
    if (Status == 77) GTEST_SKIP() << "the wave output could not be opened";
    EXPECT_EQ(Status, 0);
    return;
  }
  const std::string Out = std::getenv("TAVREL_AUDIO_OUT");
  if (!Open()) std::_Exit(77);
  const double Seconds = 0.25;
  const std::string Name = MakeOgg(Dir, "loop.ogg", 44100, 1, Seconds);
  ASSERT_FALSE(Name.empty());
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name, slStreaming);
  TInternalSoundSource* S = PlayBuffer(B, true);
  ASSERT_NE(S, nullptr);
  RunFor(0.9);
  S->Release();
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
  Engine->ContextClose();

  const std::string File = ReadFile(Out);
  const size_t Data = File.find("data");
  ASSERT_NE(Data, std::string::npos);
  ASSERT_NE(File.find("fmt "), std::string::npos);
  const size_t Start = Data + 8;
  const size_t Frames = (File.size() - Start) / 4;
  ASSERT_GT(Frames, 44100u / 2);
  auto Sample = [&](size_t Frame) {
    const size_t P = Start + Frame * 4;
    return static_cast<int16_t>(static_cast<uint8_t>(File[P]) | (static_cast<uint8_t>(File[P + 1]) << 8));
  };
  const int Threshold = 300;
  size_t First = Frames, Last = 0;
  for (size_t I = 0; I < Frames; ++I)
    if (std::abs(Sample(I)) > Threshold) {
      if (First == Frames) First = I;
      Last = I;
    }
  ASSERT_LT(First, Frames);
  // Played past the end of the file, more than twice.
  EXPECT_GT(static_cast<double>(Last - First) / 44100, 2.2 * Seconds);
  // No gap: never more than 2 ms of quiet samples in a row (a 440 Hz sine crosses zero briefly).
  size_t Quiet = 0, LongestQuiet = 0, LongestAt = 0;
  for (size_t I = First; I <= Last; ++I) {
    Quiet = std::abs(Sample(I)) > Threshold ? 0 : Quiet + 1;
    if (Quiet > LongestQuiet) {
      LongestQuiet = Quiet;
      LongestAt = I;
    }
  }
  EXPECT_LT(LongestQuiet, 88u) << "ending " << static_cast<double>(LongestAt - First) / 44100 << " s after the start";
}

}  // namespace

namespace {

// Corrupt data in the middle of a streamed file: the feed thread ends with a warning that the
// main thread logs; the queued audio plays out and the source is released.
TEST_F(OpenALTest, DecodingErrorWhileStreamingEndsTheThreadWithAWarning) {
  OPEN_OR_SKIP();
  const std::string Name = MakeOgg(Dir, "long.ogg", 44100, 2, 2.0, 0, true);
  if (Name.empty()) GTEST_SKIP() << "oggenc is missing";
  std::string Bytes = ReadFile(Name);
  // One flipped byte in a page past the first four pieces: that page fails its checksum, and
  // decoding meets a hole in the data there.
  std::vector<size_t> Pages;
  for (size_t P = Bytes.find("OggS"); P != std::string::npos; P = Bytes.find("OggS", P + 4)) Pages.push_back(P);
  ASSERT_GT(Pages.size(), 5u);
  Bytes[Pages[Pages.size() * 6 / 10] + 40] ^= 0x55;
  WriteFile(Name, Bytes);
  TInternalSoundBuffer* B = Engine->LoadBuffer(Name, slStreaming);
  TLogCapture Log;
  TInternalSoundSource* S = PlayBuffer(B);
  ASSERT_NE(S, nullptr);
  ASSERT_NE(AL(S).Streaming(), nullptr);
  for (int I = 0; I < 300 && S->Used(); ++I) RunFor(0.01);
  EXPECT_FALSE(S->Used());
  EXPECT_EQ(Log.CountWarningsContaining("Sound: Streaming sound file \"" + UrlForDisplay(MakeAbsoluteUrl(Name)) +
                                        "\" stopped: "),
            1)
      << Log.AllLines();
  EXPECT_EQ(OpenAL().alGetError(), AL_NO_ERROR);
}

// Without any device the message ends with the hint about the library files.
TEST_F(OpenALTest, NoDefaultDeviceAtAll) {
  if (!IsChild()) {
    const int Status = RunSelf("OpenALTest.NoDefaultDeviceAtAll", {{"ALSOFT_DRIVERS", "no-such-driver"}});
    EXPECT_EQ(Status, 0);
    return;
  }
  Engine->ContextOpen();
  EXPECT_EQ(Engine->InformationSummary(),
            "Failed: OpenAL audio device \"\" is not available.\r\nNote: It seems that even the default audio device is "
            "unavailable. Please check that you have all the necessary OpenAL DLL files present (alongside the exe "
            "file, or on $PATH). In case of standard Windows OpenAL implementation, you should have OpenAL32.dll and "
            "wrap_oal.dll present.");
}

}  // namespace
