// Sounds, playing sounds, the repository and looping channels, on the global engine with a fake
// backend.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/TavrelSoundEngine.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "tests/audio/AudioTestUtils.h"

namespace {

using namespace tavrel;
using namespace audiotest;

// Drives the global sound engine over a fake backend, so that a test can read the volume, priority
// or position that reached a source and can end a playback by hand. Most tests give a sound a URL,
// play it, look at the fake source behind the engine's allocated source and then change or free
// the sound. A derived fixture reads sounds from XML elements, with their files in a temporary
// folder. The engine is shared by the whole process, so it is registered before each test and
// finalized after it.
class SoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSound();
    // The backend works on the fixture's Audio, so a test can read its counters (BufferLoads) and
    // set its limits (MaxSources) while the engine runs.
    SoundEngine().SetBackend(std::make_unique<TFakeEngineBackend>(Audio));
  }
  // googletest calls TearDown before it destroys the fixture, so the engine is finalized while
  // Audio still exists.
  void TearDown() override { FinalizeSound(); }

  // Sources in use in the pool.
  int UsedSources() {
    int N = 0;
    // An allocated source may be idle after its playback ended, so the size of the pool alone does
    // not tell how many playbacks hold one.
    for (int I = 0; I < SoundEngine().AllocatedSourcesCount(); ++I)
      if (SoundEngine().AllocatedSources(I)->Used()) ++N;
    return N;
  }

  TFakeAudio Audio;
};

// Counts the stops, so that a test can tell one OnStop from two. The event holds the counter's
// address: the counter must live as long as a playback bound to it can still stop.
struct TStopCounter {
  int Count = 0;
  void OnStop(TObject*) { ++Count; }
};

TEST_F(SoundsTest, PlayOfASoundWithoutUrlFreesItself) {
  TTavrelSound Sound(nullptr);
  SoundEngine().Play(&Sound);
  EXPECT_EQ(UsedSources(), 0);
  // The temporary playing sound is gone (the leak checker would see it otherwise).
}

TEST_F(SoundsTest, PlayOnceFreesItselfAtTheEnd) {
  TTavrelSound Sound(nullptr);
  Sound.SetUrl("file:///x/a.wav");
  SoundEngine().Play(&Sound);
  ASSERT_EQ(UsedSources(), 1);
  TInternalSoundSource* S = SoundEngine().AllocatedSources(0);
  // Clearing Playing on the fake stands for a sound that has run to its end. The engine learns of
  // it in the next Update, which releases the source.
  FakeOf(S->Backend()).Playing = false;
  S->Update(0.2);
  EXPECT_EQ(UsedSources(), 0);
}

TEST_F(SoundsTest, VolumeChangesReachThePlayback) {
  auto Sound = std::make_unique<TTavrelSound>(nullptr);
  Sound->SetUrl("file:///x/a.wav");
  int Changes = 0;
  // The address of Changes is the identity of this callback. Other kinds of change are filtered
  // out, so the counts below are of scAfterOther alone.
  Sound->AddChangeNotification(TTavrelSoundChangeEvent::FromCallable(&Changes, [&](TTavrelSound*, TSoundChange C) {
    if (C == scAfterOther) ++Changes;
  }));
  TTavrelPlayingSound Playing(nullptr);
  Playing.SetSound(Sound.get());
  Playing.SetVolume(0.5f);
  SoundEngine().Play(&Playing);
  ASSERT_TRUE(Playing.Playing());
  TFakeSource& F = FakeOf(Playing.InternalSource()->Backend());
  // The source gets the product of both volumes: 1.0 of the sound times 0.5 of the playback.
  EXPECT_EQ(F.Volume, 0.5f);
  // The sound's volume is 1.0 already, and setting an equal value sends no notification.
  Sound->SetVolume(1.0f);
  EXPECT_EQ(Changes, 0);
  Sound->SetVolume(0.5f);
  EXPECT_EQ(Changes, 1);
  // The running source follows at once: 0.5 * 0.5 = 0.25.
  EXPECT_EQ(F.Volume, 0.25f);
  // NaN is not equal even to itself, so the second call counts as a change as well: 1 + 2 = 3
  // notifications.
  Sound->SetVolume(NAN);
  Sound->SetVolume(NAN);
  EXPECT_EQ(Changes, 3);
  Playing.Stop();
  EXPECT_FALSE(Playing.Playing());
}

TEST_F(SoundsTest, UrlChangeStopsThePlayback) {
  TTavrelSound Sound(nullptr);
  Sound.SetUrl("file:///x/a.wav");
  TTavrelPlayingSound Playing(nullptr);
  TStopCounter Stops;
  Playing.OnStop = TNotifyEvent(&Stops, &TStopCounter::OnStop);
  Playing.SetSound(&Sound);
  SoundEngine().Play(&Playing);
  ASSERT_TRUE(Playing.Playing());
  // A playback can't go on with a buffer that is being replaced, so the new URL stops it, with the
  // same OnStop as any other stop.
  Sound.SetUrl("file:///x/b.wav");
  EXPECT_EQ(Stops.Count, 1);
  EXPECT_FALSE(Playing.Playing());
  // One load for each URL, but a single buffer is left: the one of a.wav was released when b.wav
  // took its place.
  EXPECT_EQ(Audio.BufferLoads, 2);
  EXPECT_EQ(SoundEngine().BuffersCount(), 1);
  EXPECT_EQ(UsedSources(), 0);
}

TEST_F(SoundsTest, EffectivePriorityAndChangesDuringPlayback) {
  TTavrelSound Sound(nullptr);
  Sound.SetUrl("file:///x/a.wav");
  Sound.SetPriority(0.5f);
  TTavrelPlayingSound Playing(nullptr);
  Playing.SetSound(&Sound);
  EXPECT_EQ(Playing.Priority(), 1.0f);
  SoundEngine().Play(&Playing, true, TVector3{4, 5, 6});
  ASSERT_TRUE(Playing.Playing());
  // The effective priority is a product too: 1.0 of the playback times 0.5 of the sound.
  EXPECT_EQ(Playing.InternalSource()->Priority(), 0.5f);
  EXPECT_TRUE(FakeOf(Playing.InternalSource()->Backend()).Spatial);
  EXPECT_EQ(FakeOf(Playing.InternalSource()->Backend()).Position.Y, 5);
  TTavrelSound Other(nullptr);
  // Sound and FreeOnStop are fixed while the playback runs. The refused call must leave the old
  // value, which the check of Sound() below confirms.
  EXPECT_EQ(Message([&] { Playing.SetSound(&Other); }), "Cannot change TTavrelPlayingSound.Sound during playback");
  EXPECT_EQ(Message([&] { Playing.SetFreeOnStop(true); }),
            "Cannot change TTavrelPlayingSound.FreeOnStop during playback");
  EXPECT_EQ(Playing.Sound(), &Sound);
  // Loop, in contrast, may change during playback and is passed on to the source in use.
  Playing.SetLoop(true);
  EXPECT_TRUE(FakeOf(Playing.InternalSource()->Backend()).Loop);
}

TEST_F(SoundsTest, PlayingAgainIsRefusedBeforeASourceIsTaken) {
  TTavrelSound Sound(nullptr);
  Sound.SetUrl("file:///x/a.wav");
  TTavrelPlayingSound Playing(nullptr);
  Playing.SetSound(&Sound);
  SoundEngine().Play(&Playing);
  ASSERT_EQ(UsedSources(), 1);
  // The check has to come before the engine takes a source. In the other order the refused call
  // would leave a second source marked as used, with nothing to release it.
  EXPECT_EQ(Message([&] { SoundEngine().Play(&Playing); }),
            "Cannot start new TTavrelPlayingSound playback before previous one finished");
  EXPECT_EQ(UsedSources(), 1);
  EXPECT_THROW(Playing.InternalStart(SoundEngine().AllocatedSources(1)), Exception);
}

TEST_F(SoundsTest, FreeingAFreeOnStopPlaybackStopsItOnce) {
  TTavrelSound Sound(nullptr);
  Sound.SetUrl("file:///x/a.wav");
  auto* Playing = new TTavrelPlayingSound(nullptr);
  TStopCounter Stops;
  Playing->OnStop = TNotifyEvent(&Stops, &TStopCounter::OnStop);
  Playing->SetSound(&Sound);
  Playing->SetFreeOnStop(true);
  SoundEngine().Play(Playing);
  ASSERT_TRUE(Playing->Playing());
  // Deleting a playing object stops it, and a stop with FreeOnStop frees the object. The
  // destructor must not let these two lead to a second deletion, yet OnStop is still called once.
  delete Playing;
  EXPECT_EQ(Stops.Count, 1);
  EXPECT_EQ(UsedSources(), 0);
}

TEST_F(SoundsTest, FreeingTheSoundStopsThePlayback) {
  auto* Sound = new TTavrelSound(nullptr);
  Sound->SetUrl("file:///x/a.wav");
  TTavrelPlayingSound Playing(nullptr);
  TStopCounter Stops;
  Playing.OnStop = TNotifyEvent(&Stops, &TStopCounter::OnStop);
  Playing.SetSound(Sound);
  SoundEngine().Play(&Playing);
  ASSERT_TRUE(Playing.Playing());
  // The playback refers to the sound without owning it. Freeing the sound therefore has to stop
  // the playback, clear the reference and release the buffer, or Playing would keep a dangling
  // pointer.
  delete Sound;
  EXPECT_EQ(Stops.Count, 1);
  EXPECT_FALSE(Playing.Playing());
  EXPECT_EQ(Playing.Sound(), nullptr);
  EXPECT_EQ(SoundEngine().BuffersCount(), 0);
  // Not playing: the reference is cleared too.
  auto* Second = new TTavrelSound(nullptr);
  Playing.SetSound(Second);
  delete Second;
  EXPECT_EQ(Playing.Sound(), nullptr);
}

TEST_F(SoundsTest, DesignLoadsTheBufferOnceAtLoaded) {
  TComponent Owner(nullptr);
  auto* Sound = dynamic_cast<TTavrelSound*>(LoadDesignFromString(
      R"({"$$ClassName": "TTavrelSound", "Url": "file:///x/a.ogg", "Stream": true, "Volume": 0.5})", &Owner));
  ASSERT_NE(Sound, nullptr);
  // Url comes before Stream in the text. Loading as soon as Url is set would load without
  // streaming and then again; one load that is already slStreaming shows that it waits until all
  // properties are read.
  EXPECT_EQ(Audio.BufferLoads, 1);
  ASSERT_NE(Sound->InternalBuffer(), nullptr);
  EXPECT_EQ(Sound->InternalBuffer()->SoundLoading(), slStreaming);
  EXPECT_EQ(Sound->Volume(), 0.5f);
  EXPECT_DOUBLE_EQ(Sound->Duration(), 1.5);
  EXPECT_EQ(Sound->PropertyGroups("MaxDistance"), TPropertyGroups{pgBasic});
  EXPECT_EQ(Sound->PropertyGroups("Tag"), TPropertyGroups());
  const std::string Text = ComponentToDesignText(Sound);
  // Stream was changed from its default and is written; Pitch still has its default and is left
  // out.
  EXPECT_NE(Text.find("\"Stream\" : true"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"Pitch\""), std::string::npos) << Text;
}

// Repository ------------------------------------------------------------------------------------

class RepositoryTest : public SoundsTest {
 protected:
  TRepoSoundEngine::TSoundInfoBuffer* Read(const std::string& Xml, TRepoSoundEngine::TSoundGroup* Group = nullptr) {
    // The element passed on is a handle into Doc, so the document is a member that outlives the
    // call. The next Read replaces it, but the sounds returned earlier stay usable.
    Doc = std::make_unique<pugi::xml_document>();
    EXPECT_TRUE(Doc->load_string(Xml.c_str()));
    // sounds.xml is never written: its URL serves as the base against which relative sound URLs
    // are resolved.
    return SoundEngine().ReadSoundInfo(Doc->document_element(), Group, MakeAbsoluteUrl(Dir.Path() + "/sounds.xml"));
  }
  TTempDir Dir;
  std::unique_ptr<pugi::xml_document> Doc;
};

TEST_F(RepositoryTest, ImportanceNamesAndTheEmptyFirstEntry) {
  const auto& N = SoundEngine().SoundImportanceNames();
  ASSERT_EQ(N.size(), 6u);
  EXPECT_EQ(N[0].Name, "max");
  EXPECT_EQ(N[0].Value, 2147483647);
  EXPECT_EQ(N[5].Name, "default");
  ASSERT_EQ(SoundEngine().Sounds().size(), 1u);
  EXPECT_EQ(SoundEngine().Sounds()[0]->Name(), "");
  EXPECT_FLOAT_EQ(ImportanceToPriority(100000), 1.0f);
  // The mapping is the square root of importance / 100000: 1000 gives sqrt(0.01) = 0.1, and 10
  // gives sqrt(0.0001) = 0.01.
  EXPECT_FLOAT_EQ(ImportanceToPriority(1000), 0.1f);
  EXPECT_FLOAT_EQ(ImportanceToPriority(10), 0.01f);
}

TEST_F(RepositoryTest, DeprecatedImportance) {
  TLogCapture Log;
  TRepoSoundEngine::TSoundInfoBuffer* Info = Read(R"(<sound name="step" url="step.wav" default_importance="player"/>)");
  // 0.3162 is sqrt(0.1), so the name "player" stands for an importance of 10000.
  EXPECT_NEAR(Info->Sound()->Priority(), 0.3162, 1e-4);
  EXPECT_EQ(Log.Warnings(), (std::vector<std::string>{
                                "Sound \"step\": Use \"priority\" (float, in 0..1 range) instead of \"importance\" in "
                                "sounds XML file"}));
  EXPECT_EQ(Info->Sound()->Url(), MakeAbsoluteUrl(Dir / "step.wav"));
  // Names are matched with their case. What is not a known name is read as a number, which fails
  // for "Player" and works for "1000" below.
  EXPECT_THROW(Read(R"(<sound name="s" url="s.wav" default_importance="Player"/>)"), EConvertError);
  EXPECT_NEAR(Read(R"(<sound name="n" url="n.wav" default_importance="1000"/>)")->Sound()->Priority(), 0.1, 1e-6);
}

TEST_F(RepositoryTest, MaxImportanceClampsOnEveryPlayback) {
  TRepoSoundEngine::TSoundInfoBuffer* Info = Read(R"(<sound name="boom" url="boom.wav" default_importance="max"/>)");
  // sqrt(2147483647 / 100000) is about 146.5. The sound keeps this value; it is brought down to
  // 1.0, with a warning, when a playback computes its priority.
  EXPECT_NEAR(Info->Sound()->Priority(), 146.5, 0.1);
  TLogCapture Log;
  SoundEngine().Play(Info->Sound());
  EXPECT_EQ(Log.CountWarningsContaining("Sound priority must be within 0..1 range, but is 146.5"), 1);
  ASSERT_EQ(UsedSources(), 1);
  EXPECT_EQ(SoundEngine().AllocatedSources(0)->Priority(), 1.0f);
}

TEST_F(RepositoryTest, GuessedFilesAndAttributes) {
  WriteFile(Dir / "bell.wav", "x");
  WriteFile(Dir / "horn.ogg", "x");
  WriteFile(Dir / "horn.wav", "x");
  TLogCapture Log;
  // An empty url attribute is the one read: the file is guessed from the name.
  auto* Bell = Read(R"(<sound name="bell" url="" file_name="other.wav" gain="0.5" max_gain="2.0" stream="true"/>)");
  EXPECT_EQ(Bell->Sound()->Url(), MakeAbsoluteUrl(Dir / "bell.wav"));
  EXPECT_EQ(Bell->Sound()->Volume(), 0.5f);
  // A max_gain above 1.0 is cut to 1.0 and reported, not refused.
  EXPECT_EQ(Bell->Sound()->MaxGain(), 1.0f);
  EXPECT_TRUE(Bell->Sound()->Stream());
  ASSERT_NE(Bell->Sound()->InternalBuffer(), nullptr);
  EXPECT_EQ(Bell->Sound()->InternalBuffer()->SoundLoading(), slStreaming);
  auto* Horn = Read(R"(<sound name="horn" volume="0.25" min_gain="0.1" priority="0.7"/>)");
  // Both horn.ogg and horn.wav exist, and the .ogg is preferred.
  EXPECT_EQ(Horn->Sound()->Url(), MakeAbsoluteUrl(Dir / "horn.ogg"));
  EXPECT_EQ(Horn->Sound()->Volume(), 0.25f);
  EXPECT_EQ(Horn->Sound()->MinGain(), 0.1f);
  EXPECT_EQ(Horn->Sound()->Priority(), 0.7f);
  TRepoSoundEngine::TSoundGroup* Group = SoundEngine().AddGroup("ui");
  // With no url attribute at all, file_name is used. For the bell it was ignored, because a url
  // attribute was present, though empty.
  auto* None = Read(R"(<sound name="none" file_name="old.wav"/>)", Group);
  EXPECT_EQ(None->FullName(), "ui/none");
  EXPECT_EQ(None->Sound()->Url(), MakeAbsoluteUrl(Dir / "old.wav"));
  auto* Missing = Read(R"(<sound name="missing"/>)", Group);
  // A sound without a file is still created and joins its group, so the group counts two sounds
  // below.
  EXPECT_EQ(Missing->Sound()->Url(), "");
  EXPECT_EQ(Log.Warnings(),
            (std::vector<std::string>{"Sound \"bell\": \"gain\" has been deprecated in sounds XML, use \"volume\" now",
                                      "Sound \"bell\": \"max_gain\" max value is 1.0",
                                      "No matching sound file found for sound \"ui/missing\""}));
  EXPECT_EQ(SoundEngine().FindSound("ui/none"), None->Sound());
  EXPECT_EQ(Group->Sounds.size(), 2u);
  EXPECT_THROW(Read(R"(<sound url="a.wav"/>)"), EDOMAttributeMissing);
}

TEST_F(RepositoryTest, LoopingChannelRestartsOnReloadAndReopen) {
  TTavrelSound Music(nullptr);
  Music.SetName("Music");
  Music.SetUrl("file:///x/music.ogg");
  Music.SetPriority(0.2f);
  TLoopingChannel* Channel = SoundEngine().AddLoopingChannel();
  Channel->SetVolume(0.5f);
  Channel->SetSound(&Music);
  // Giving the channel a sound starts it at once, without a call of Play.
  ASSERT_NE(Channel->AllocatedSource(), nullptr);
  TFakeSource& F = FakeOf(Channel->AllocatedSource()->Backend());
  EXPECT_TRUE(F.Loop);
  EXPECT_FALSE(F.Spatial);
  EXPECT_EQ(F.Volume, 0.5f);
  Music.SetPitch(2.0f);
  EXPECT_EQ(F.Pitch, 2.0f);
  // Sixteen louder sounds take every source, the channel's too.
  TTavrelSound Effect(nullptr);
  Effect.SetUrl("file:///x/effect.wav");
  Effect.SetPriority(0.9f);
  // The effects have priority 0.9 against the channel's 0.2, so when the free sources run out the
  // channel is the one to lose its source.
  for (int I = 0; I < 16; ++I) SoundEngine().Play(&Effect);
  EXPECT_EQ(Channel->AllocatedSource(), nullptr);
  // The stealing sounds end: the channel stays silent.
  for (int I = 0; I < SoundEngine().AllocatedSourcesCount(); ++I) {
    FakeOf(SoundEngine().AllocatedSources(I)->Backend()).Playing = false;
    SoundEngine().AllocatedSources(I)->Update(0.2);
  }
  EXPECT_EQ(UsedSources(), 0);
  EXPECT_EQ(Channel->AllocatedSource(), nullptr);
  // A new buffer restarts it, and so does a reopened context.
  Music.SetUrl("file:///x/music2.ogg");
  EXPECT_NE(Channel->AllocatedSource(), nullptr);
  SoundEngine().ContextClose();
  EXPECT_EQ(Channel->AllocatedSource(), nullptr);
  SoundEngine().ContextOpen();
  EXPECT_NE(Channel->AllocatedSource(), nullptr);
  // No source and sound enabled: a warning.
  Audio.MaxSources = 4;
  // With the limit at 4, the four effects hold every source. The restart caused by the new URL
  // can't displace them with its priority of 0.2, so the channel ends up silent.
  for (int I = 0; I < 4; ++I) SoundEngine().Play(&Effect);
  TLogCapture Log;
  Music.SetUrl("file:///x/music3.ogg");
  EXPECT_EQ(Channel->AllocatedSource(), nullptr);
  EXPECT_EQ(Log.Warnings(), (std::vector<std::string>{"Could not allocate sound source, to play looping sound Music"}));
  Channel->SetSound(nullptr);
}

TEST_F(RepositoryTest, ChannelForgetsAFreedSound) {
  auto* Music = new TTavrelSound(nullptr);
  Music->SetUrl("file:///x/music.ogg");
  TLoopingChannel* Channel = SoundEngine().AddLoopingChannel();
  Channel->SetSound(Music);
  ASSERT_NE(Channel->AllocatedSource(), nullptr);
  // The channel, like a playing sound, has to drop its reference and give back its source when the
  // sound is freed elsewhere.
  delete Music;
  EXPECT_EQ(Channel->Sound(), nullptr);
  EXPECT_EQ(Channel->AllocatedSource(), nullptr);
  EXPECT_EQ(UsedSources(), 0);
}

}  // namespace
