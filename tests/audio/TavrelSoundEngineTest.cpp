// The allocator and the engine against a fake backend.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/TavrelSoundEngine.h"
#include "base/TavrelParameters.h"
#include "files/TavrelUriUtils.h"
#include "tests/audio/AudioTestUtils.h"

namespace {

using namespace tavrel;
using namespace audiotest;

// Counts the releases of the sources it watches.
struct TReleaseCounter {
  int Count = 0;
  void OnRelease(TInternalSoundSource*) { ++Count; }
  // Assigning replaces any handler the source already had. The event keeps a pointer to this
  // counter, so the counter has to outlive the source's last release.
  void Watch(TInternalSoundSource* S) { S->OnRelease = TSoundSourceEvent(this, &TReleaseCounter::OnRelease); }
};

// Each test gets a fresh engine over a fake backend, whose recorded state is read through Audio.
// Time moves only when a test calls AdvanceClock.
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock goes in before the engine is built, so the engine never sees real time.
    SetTimerSource(&FakeClock);
    Engine = std::make_unique<TSoundEngine>();
    Engine->SetBackend(std::make_unique<TFakeEngineBackend>(Audio));
  }
  void TearDown() override {
    // The engine goes first, while the fake clock, Audio and Releases still exist; its teardown
    // uses them.
    Engine.reset();
    SetTimerSource(nullptr);
  }
  // A loaded buffer (the first load opens the context).
  TInternalSoundBuffer* Buffer(const std::string& Url = "file:///sounds/a.wav") { return Engine->LoadBuffer(Url); }
  // Without a buffer this loads the default file, which adds a reference to the cached buffer on
  // each call. The result is null when the engine finds no source for the priority.
  TInternalSoundSource* Play(float Priority, TInternalSoundBuffer* B = nullptr) {
    TPlaySoundParameters P;
    P.Buffer = B ? B : Buffer();
    P.SetPriority(Priority);
    return Engine->PlaySound(P);
  }

  // Declared before Engine because members are destroyed in reverse order and the engine's backend
  // refers to it.
  TFakeAudio Audio;
  // The sources keep calling it until the engine is gone (its teardown releases them).
  TReleaseCounter Releases;
  std::unique_ptr<TSoundEngine> Engine;
};

TEST_F(SoundEngineTest, PoolGrowsThenStealsTheEarliestLowest) {
  TInternalSoundBuffer* B = Buffer();
  EXPECT_EQ(Engine->AllocatedSourcesCount(), TSoundAllocator::MinAllocatedSources);
  std::vector<TInternalSoundSource*> Sources;
  // The first four sounds fill the sources made at opening (min 4); the fifth finds none free, so
  // the pool grows by one to 5.
  for (int I = 0; I < 5; ++I) {
    Sources.push_back(Play(0.5f, B));
    ASSERT_NE(Sources.back(), nullptr);
    Releases.Watch(Sources.back());
  }
  EXPECT_EQ(Engine->AllocatedSourcesCount(), 5);
  for (int I = 5; I < 16; ++I) {
    Sources.push_back(Play(0.5f, B));
    Releases.Watch(Sources.back());
  }
  EXPECT_EQ(Engine->AllocatedSourcesCount(), 16);
  // All sixteen play at 0.5: a 0.3 sound gets nothing, a 0.5 sound takes the first source.
  EXPECT_EQ(Play(0.3f, B), nullptr);
  // The refused 0.3 request must not have released any playing sound.
  EXPECT_EQ(Releases.Count, 0);
  TInternalSoundSource* Seventeenth = Play(0.5f, B);
  // Equal priority is enough to steal: the 0.5 request takes over a source playing at 0.5. The
  // handler of the sound it replaces is called once.
  EXPECT_EQ(Seventeenth, Sources[0]);
  EXPECT_EQ(Releases.Count, 1);
  EXPECT_EQ(Engine->AllocatedSourcesCount(), 16);
  // The lowest priority is taken, the earliest among equals.
  Sources[3]->SetPriority(0.2f);
  Sources[7]->SetPriority(0.2f);
  // Only sources 3 and 7, at 0.2, are below 0.4. The first request raises source 3 to 0.4, which
  // leaves source 7 as the single lowest for the second.
  EXPECT_EQ(Play(0.4f, B), Sources[3]);
  EXPECT_EQ(Play(0.4f, B), Sources[7]);
}

TEST_F(SoundEngineTest, PlaySoundPassesTheRequest) {
  TInternalSoundBuffer* B = Buffer();
  TPlaySoundParameters P;
  P.Buffer = B;
  // The numeric settings differ from one another, so two of them swapped on the way to the backend
  // would fail a comparison below.
  P.SetPriority(0.7f);
  P.Loop = true;
  P.Pitch = 1.5f;
  P.Volume = 0.25f;
  P.MinGain = 0.1f;
  P.MaxGain = 0.9f;
  P.Spatial = true;
  P.Position = TVector3{1, 2, 3};
  P.ReferenceDistance = 2;
  P.MaxDistance = 50;
  P.Offset = 0.5f;
  TInternalSoundSource* S = Engine->PlaySound(P);
  ASSERT_NE(S, nullptr);
  TFakeSource& F = FakeOf(S->Backend());
  EXPECT_EQ(F.Buffer, B->Backend());
  EXPECT_TRUE(F.Loop);
  EXPECT_EQ(F.Pitch, 1.5f);
  EXPECT_EQ(F.Volume, 0.25f);
  EXPECT_EQ(F.MinGain, 0.1f);
  EXPECT_EQ(F.MaxGain, 0.9f);
  EXPECT_TRUE(F.Spatial);
  EXPECT_EQ(F.Position.Z, 3);
  EXPECT_EQ(F.ReferenceDistance, 2);
  EXPECT_EQ(F.MaxDistance, 50);
  // The offset is a float in the request and compared as a double; 0.5 is exact in both, so no
  // rounding enters.
  EXPECT_DOUBLE_EQ(F.Offset, 0.5);
  EXPECT_TRUE(F.Playing);
  EXPECT_EQ(S->Priority(), 0.7f);
  EXPECT_TRUE(S->Used());
  // No buffer, an unloaded buffer: nothing.
  TPlaySoundParameters None;
  EXPECT_EQ(Engine->PlaySound(None), nullptr);
  // The last argument turns off the exception, so a failed load returns a buffer object whose
  // backend is not open. PlaySound has to check for that state as well as for null.
  None.Buffer = Engine->LoadBuffer("file:///sounds/missing.wav", slComplete, false);
  EXPECT_EQ(Engine->PlaySound(None), nullptr);
}

TEST_F(SoundEngineTest, EndedSoundIsReusedBeforeTheCheck) {
  TInternalSoundBuffer* B = Buffer();
  std::vector<TInternalSoundSource*> S;
  for (int I = 0; I < 16; ++I) S.push_back(Play(0.9f, B));
  FakeOf(S[5]->Backend()).Playing = false;  // ended 50 ms ago, not released yet
  // 0.05 s is below the 0.1 s interval, so the Update that follows does not run the release check
  // and the source stays marked as used.
  AdvanceClock(0.05);
  Engine->Update(nullptr);
  EXPECT_TRUE(S[5]->Used());
  // A 0.1 request could not steal from sounds at 0.9. It succeeds because the allocator asks
  // whether a used source is still playing before it compares priorities.
  EXPECT_EQ(Play(0.1f, B), S[5]);
}

TEST_F(SoundEngineTest, PeriodicCheckReleasesEndedSounds) {
  TInternalSoundBuffer* B = Buffer();
  TInternalSoundSource* S = Play(0.5f, B);
  Releases.Watch(S);
  FakeOf(S->Backend()).Playing = false;
  AdvanceClock(0.1);  // not more than 0.1 s yet
  Engine->Update(nullptr);
  EXPECT_TRUE(S->Used());
  // The total is now 0.11 s, past the limit. The interval has to be exceeded, not just reached.
  AdvanceClock(0.01);
  Engine->Update(nullptr);
  EXPECT_FALSE(S->Used());
  EXPECT_EQ(Releases.Count, 1);
  // Release detaches the buffer on both levels, in the engine's source and in the backend's, so
  // the buffer can be freed later without a source still pointing at it.
  EXPECT_EQ(S->Buffer(), nullptr);
  EXPECT_EQ(FakeOf(S->Backend()).Buffer, nullptr);
  // The engine's check runs from the application's update list.
  TInternalSoundSource* T = Play(0.5f, B);
  FakeOf(T->Backend()).Playing = false;
  // This time nothing calls Engine->Update directly; the release has to come through NotifyUpdate.
  AdvanceClock(0.2);
  ApplicationProperties()->NotifyUpdate();
  EXPECT_FALSE(T->Used());
}

TEST_F(SoundEngineTest, BackendRefusingNewSources) {
  // Six lies between the minimum of 4 and the maximum of 16: opening succeeds, and growth stops
  // early.
  Audio.MaxSources = 6;
  TInternalSoundBuffer* B = Buffer();
  for (int I = 0; I < 6; ++I) ASSERT_NE(Play(0.5f, B), nullptr);
  EXPECT_EQ(Engine->AllocatedSourcesCount(), 6);
  // No seventh: the pool stays, the request steals.
  EXPECT_NE(Play(0.5f, B), nullptr);
  EXPECT_EQ(Engine->AllocatedSourcesCount(), 6);
  // With growth refused, the usual priority rule still holds: 0.1 is below the 0.5 of all playing
  // sounds.
  EXPECT_EQ(Play(0.1f, B), nullptr);
}

TEST_F(SoundEngineTest, BackendRefusingTheFirstSourcesFailsTheOpen) {
  // Two is less than the four sources needed at opening, so the failure comes while the context
  // opens, inside the first LoadBuffer.
  Audio.MaxSources = 2;
  EXPECT_THROW(Engine->LoadBuffer("file:///sounds/a.wav"), ENoMoreSources);
  EXPECT_FALSE(Engine->IsContextOpenSuccess());
  // This differs from a backend that merely reports failure, after which IsContextOpen is true.
  // Here the open is undone completely, and the sources already created are closed again.
  EXPECT_FALSE(Engine->IsContextOpen());
  EXPECT_EQ(Engine->AllocatedSourcesCount(), 0);
  EXPECT_EQ(Audio.OpenSources, 0);
}

TEST_F(SoundEngineTest, PriorityOutsideTheRange) {
  TLogCapture Log;
  TPlaySoundParameters P;
  P.SetPriority(1.5f);
  EXPECT_EQ(P.Priority(), 1.0f);
  P.SetPriority(-0.2f);
  EXPECT_EQ(P.Priority(), 0.0f);
  // The limit itself is in range, so it must add no warning; the exact list compared below would
  // show a third entry.
  P.SetPriority(1.0f);
  EXPECT_EQ(P.Priority(), 1.0f);
  EXPECT_EQ(Log.Warnings(), (std::vector<std::string>{"Sound priority must be within 0..1 range, but is 1.50",
                                                      "Sound priority must be within 0..1 range, but is -0.20"}));
}

TEST_F(SoundEngineTest, ClosingReleasesEverySource) {
  TInternalSoundBuffer* B = Buffer();
  // Six sounds fit in the pool, so Play returns a source each time and Watch never gets null.
  for (int I = 0; I < 6; ++I) Releases.Watch(Play(0.5f, B));
  Engine->ContextClose();
  EXPECT_EQ(Releases.Count, 6);
  EXPECT_EQ(Engine->AllocatedSourcesCount(), 0);
  EXPECT_EQ(Audio.OpenSources, 0);
  // The buffer object outlives the context: only its backend is closed, and B stays a valid
  // pointer.
  EXPECT_FALSE(B->BackendIsOpen());
  EXPECT_EQ(Audio.Closes, 1);
}

TEST_F(SoundEngineTest, BufferCache) {
  TTempDir Dir;
  WriteFile(Dir / "a.wav", "x");
  const std::filesystem::path Cwd = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is changed only for the two loads
  // and then put back.
  std::filesystem::current_path(Dir.Path());
  TInternalSoundBuffer* Relative = Engine->LoadBuffer("a.wav");
  TInternalSoundBuffer* Absolute = Engine->LoadBuffer(MakeAbsoluteUrl(Dir / "a.wav"), slStreaming);
  std::filesystem::current_path(Cwd);
  // Both spellings resolve to one absolute URL, which identifies the buffer. The second load adds
  // a reference, and its slStreaming is ignored because the first load already settled the mode.
  EXPECT_EQ(Relative, Absolute);
  EXPECT_EQ(Relative->References(), 2);
  EXPECT_EQ(Relative->SoundLoading(), slComplete);
  EXPECT_EQ(Engine->BuffersCount(), 1);
  // The file holds a single byte, so this duration comes from the fake backend.
  EXPECT_DOUBLE_EQ(Relative->Duration(), 1.5);
  // FreeBuffer takes the pointer by reference and clears it, but the buffer stays cached until its
  // last reference is gone: 2 to 1 here, then 1 to 0 below.
  Engine->FreeBuffer(Relative);
  EXPECT_EQ(Relative, nullptr);
  EXPECT_EQ(Engine->BuffersCount(), 1);
  Engine->FreeBuffer(Absolute);
  EXPECT_EQ(Engine->BuffersCount(), 0);
  TInternalSoundBuffer* Null = nullptr;
  Engine->FreeBuffer(Null);
  // A buffer of another engine.
  TFakeAudio OtherAudio;
  auto Other = std::make_unique<TSoundEngine>();
  Other->SetBackend(std::make_unique<TFakeEngineBackend>(OtherAudio));
  TInternalSoundBuffer* Foreign = Other->LoadBuffer("file:///x/b.wav");
  TInternalSoundBuffer* Kept = Foreign;
  EXPECT_EQ(Message([&] { Engine->FreeBuffer(Foreign); }),
            "Sound buffer \"file:///x/b.wav\" not loaded by this sound engine");
  // A rejected free leaves the caller's pointer as it was, since the buffer still belongs to the
  // other engine.
  EXPECT_EQ(Foreign, Kept);
  EXPECT_THROW(Engine->FreeBuffer(Foreign), ESoundBufferNotLoaded);
}

TEST_F(SoundEngineTest, LoadFailures) {
  TLogCapture Log;
  TInternalSoundBuffer* B = Engine->LoadBuffer("file:///x/missing.wav", slComplete, false);
  EXPECT_FALSE(B->BackendIsOpen());
  // A duration of -1 marks a buffer that did not load.
  EXPECT_DOUBLE_EQ(B->Duration(), -1);
  EXPECT_EQ(Log.Warnings(), (std::vector<std::string>{
                                "Sound: Sound file \"file:///x/missing.wav\" cannot be loaded: cannot read "
                                "file:///x/missing.wav"}));
  // By default a failed load throws. A new URL keeps the buffer cached above out of the result.
  EXPECT_THROW(Engine->LoadBuffer("file:///x/missing2.wav"), ESoundFileError);
}

TEST_F(SoundEngineTest, NoSoundOption) {
  TLogCapture Log;
  // The parameter list is global, so it is cleared before and after the test.
  Parameters().Clear();
  Parameters().AddArray({"prog", "--no-sound", "--other", "--audio-device", "Dev 1"});
  Engine->ParseParameters();
  // Options the engine knows are removed together with their values. Of five entries, "prog" and
  // the unknown "--other" remain for other parsers.
  EXPECT_EQ(Parameters().Count(), 2);
  EXPECT_FALSE(Engine->Enabled());
  EXPECT_EQ(Engine->Device(), "Dev 1");
  TInternalSoundBuffer* B = Engine->LoadBuffer("file:///x/a.wav");
  // IsContextOpen tells that opening was attempted, IsContextOpenSuccess that it worked. While
  // disabled, loading neither throws nor touches the backend.
  EXPECT_TRUE(Engine->IsContextOpen());
  EXPECT_FALSE(Engine->IsContextOpenSuccess());
  EXPECT_EQ(Engine->InformationSummary(), "Disabled");
  EXPECT_EQ(Engine->Information(), "Sound initialization aborted: Sound engine is disabled");
  EXPECT_TRUE(Log.HasLine("Sound: Disabled (for more info: TSoundEngine.LogVerbose:=true)")) << Log.AllLines();
  EXPECT_FALSE(B->BackendIsOpen());
  EXPECT_EQ(Audio.Opens, 0);
  EXPECT_EQ(Audio.BufferLoads, 0);
  EXPECT_THROW(Engine->OptionProc(2, ""), EInternalError);
  Parameters().Clear();
}

TEST_F(SoundEngineTest, OpenTextsAndFailure) {
  TLogCapture Log;
  // LogVerbose is static and would carry over to other tests, so it is switched off right after
  // the load.
  TSoundEngine::LogVerbose = true;
  Buffer();
  TSoundEngine::LogVerbose = false;
  EXPECT_EQ(Engine->InformationSummary(), "Initialized: Fake");
  // Searching backwards from position 0 makes this a prefix test. The text ends with whether a
  // decoding library is available, which depends on the machine.
  EXPECT_EQ(Engine->Information().rfind("Sound backend initialized successfully:\r\nFake backend\r\n\r\n"
                                        "Allocated sound sources: min 4, max 16\r\n\r\n"
                                        "Library to decode OggVorbis available: ",
                                        0),
            0u);
  EXPECT_EQ(Log.CountLinesContaining("Sound backend initialized successfully:"), 1);
  Engine->ContextClose();
  Audio.OpenResult = false;
  Engine->ContextOpen();
  EXPECT_EQ(Engine->InformationSummary(), "Failed: Fake failure");
  EXPECT_EQ(Engine->Information(), "Sound backend initialization failed:\r\nFake failure");
  EXPECT_TRUE(Engine->IsContextOpen());
  // No retry by itself.
  Engine->LoadBuffer("file:///x/c.wav");
  // One successful open and one failed one. The failed attempt leaves the context marked open, so
  // the load does not try again.
  EXPECT_EQ(Audio.Opens, 2);
}

TEST_F(SoundEngineTest, DeviceChangeReopensAndReloads) {
  Buffer();
  EXPECT_EQ(Audio.BufferLoads, 1);
  TLogCapture Log;
  // Changing the device of an open engine closes and reopens the context, and cached buffers are
  // loaded again, hence two opens and two loads. Setting the same device again does nothing.
  Engine->SetDevice("Other");
  EXPECT_EQ(Audio.LastDevice, "Other");
  EXPECT_EQ(Audio.Opens, 2);
  EXPECT_EQ(Audio.BufferLoads, 2);
  EXPECT_TRUE(Log.HasLine("Sound: Sound backend closed"));
  Engine->SetDevice("Other");
  EXPECT_EQ(Audio.Opens, 2);
}

TEST_F(SoundEngineTest, PauseAndResume) {
  int OpenClose = 0;
  Engine->OnOpenClose().Add(TNotifyEvent::FromCallable(&OpenClose, [&](TObject*) { ++OpenClose; }));
  // Pausing and resuming an engine that was never opened must not open it.
  Engine->SetPaused(true);
  Engine->SetPaused(false);
  EXPECT_FALSE(Engine->IsContextOpen());
  EXPECT_EQ(OpenClose, 0);
  Buffer();
  EXPECT_EQ(OpenClose, 1);
  ApplicationProperties()->OnPause().CallAll(nullptr);
  EXPECT_FALSE(Engine->IsContextOpen());
  Engine->ContextOpen();  // nothing while paused
  EXPECT_FALSE(Engine->IsContextOpen());
  ApplicationProperties()->OnResume().CallAll(nullptr);
  EXPECT_TRUE(Engine->IsContextOpenSuccess());
  EXPECT_EQ(Audio.Opens, 2);
  // First open, close on pause, open on resume. The ContextOpen call made while paused adds
  // nothing.
  EXPECT_EQ(OpenClose, 3);
  // The listener counts into this test's own variable: it leaves before the variable does (the
  // engine's teardown closes the context and would call it).
  Engine->OnOpenClose().Remove(TNotifyEvent::FromCallable(&OpenClose, [](TObject*) {}));
}

TEST_F(SoundEngineTest, HelpText) {
  EXPECT_EQ(Engine->ParseParametersHelp(),
            "  --audio-device DEVICE-NAME\r\n"
            "                        Choose sound output device.\r\n"
            "                        Available devices (1):\r\n"
            "                          Default Device (internal name: \"\")\r\n"
            "  --no-sound            Turn off sound.");
  // The count includes the default device, which is listed even though the backend does not report
  // it. Setting a backend again keeps the test independent of when the device list is read.
  Audio.Devices = {"Speakers"};
  Engine->SetBackend(std::make_unique<TFakeEngineBackend>(Audio));
  EXPECT_EQ(Engine->ParseParametersHelp(),
            "  --audio-device DEVICE-NAME\r\n"
            "                        Choose sound output device.\r\n"
            "                        Available devices (2):\r\n"
            "                          Default Device (internal name: \"\")\r\n"
            "                          Speakers\r\n"
            "  --no-sound            Turn off sound.");
}

TEST_F(SoundEngineTest, VolumeReachesTheBackend) {
  // Set before any context exists, the volume has to be kept and handed to the backend at opening.
  // The later change goes through at once.
  Engine->SetVolume(0.5f);
  Buffer();
  EXPECT_EQ(Audio.Volume, 0.5f);
  Engine->SetVolume(0.25f);
  EXPECT_EQ(Audio.Volume, 0.25f);
}

}  // namespace
