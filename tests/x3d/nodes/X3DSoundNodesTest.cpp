// AudioClip and Sound with a recording sound-source factory: what is played and with which
// parameters, the first URL, the parents warning, enabled, and the duration of unloadable and
// loaded clips (through OpenAL Soft's null output).
#include <memory>

#include "X3DNodesTestUtils.h"
#include "X3DReaderTestUtils.h"
#include "audio/TavrelSoundEngine.h"
#include "audio/AudioTestUtils.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DSoundSources.h"
#include "x3d/nodes/generated/X3DNodesSound.h"

namespace x3dtest {
namespace {

// What the double played: one entry per Play, with the sound's settings at that moment.
struct TPlayRecord {
  // The values are copies, so later changes to the sound do not alter what was recorded at the
  // moment of playing.
  float Volume, Pitch, Priority, ReferenceDistance, MaxDistance;
  bool Loop;
  std::string Url;
};

class TRecordingPlayingSound : public TX3DPlayingSound {
 public:
  TTavrelSound* Sound() const override { return FSound; }
  void SetSound(TTavrelSound* Value) override { FSound = Value; }
  bool Loop() const override { return FLoop; }
  void SetLoop(bool Value) override { FLoop = Value; }
  bool Playing() const override { return IsPlaying; }
  // Only a stop that ends a playing sound is counted. Repeated stops of a silent sound leave the
  // count alone, which lets the tests expect exact numbers.
  void Stop() override {
    if (IsPlaying) ++*Stops;
    IsPlaying = false;
  }
  // Public because the source sets it when playing starts, and one test clears it to imitate a
  // closed context.
  bool IsPlaying = false;
  // Points to the factory's counter, so stops add up across all the sounds it makes. The factory
  // sets it on creation, and Stop needs it once the sound has played.
  int* Stops = nullptr;

 private:
  TTavrelSound* FSound = nullptr;
  bool FLoop = false;
};

class TRecordingSoundSource : public TX3DSoundSource {
 public:
  explicit TRecordingSoundSource(std::vector<TPlayRecord>* Plays, TTavrelTransform* Transform)
      : Transform(Transform), FPlays(Plays) {}
  // The settings are read from the sound at the time of the call, so the node must have applied
  // them before it plays. The sound must also be set already.
  void Play(TX3DPlayingSound* P) override {
    TTavrelSound* S = P->Sound();
    FPlays->push_back({S->Volume(), S->Pitch(), S->Priority(), S->ReferenceDistance(), S->MaxDistance(), P->Loop(),
                       S->Url()});
    // The cast relies on playing sounds coming from the same factory, which makes no other class.
    static_cast<TRecordingPlayingSound*>(P)->IsPlaying = true;
  }
  bool Spatial() const override { return FSpatial; }
  void SetSpatial(bool Value) override { FSpatial = Value; }
  TTavrelTransform* Transform;

 private:
  std::vector<TPlayRecord>* FPlays;
  bool FSpatial = false;
};

// The objects handed out keep pointers to Plays and Stops, so the factory has to outlive them.
class TRecordingFactory : public TX3DSoundSourceFactory {
 public:
  std::unique_ptr<TX3DPlayingSound> CreatePlayingSound() override {
    auto P = std::make_unique<TRecordingPlayingSound>();
    P->Stops = &Stops;
    return P;
  }
  std::unique_ptr<TX3DSoundSource> CreateSoundSource(TTavrelTransform* Transform) override {
    return std::make_unique<TRecordingSoundSource>(&Plays, Transform);
  }
  std::vector<TPlayRecord> Plays;
  int Stops = 0;
};

class X3DSoundNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver choice must be in the environment before OpenAL opens its device. The null driver
    // lets the tests run on machines without sound hardware.
    Drivers = std::make_unique<audiotest::TEnvGuard>("ALSOFT_DRIVERS", "null");
    SetX3DSoundSourceFactory(&Factory);
  }
  void TearDown() override {
    // The factory is registered as a plain global pointer, so it is withdrawn before the fixture
    // that contains it is destroyed.
    SetX3DSoundSourceFactory(nullptr);
    // A test that never needed the engine leaves none to close. Otherwise closing makes the next
    // test open its own context.
    if (TRepoSoundEngine* E = SoundEngineIfExists()) E->ContextClose();
  }
  // Reads Text, puts every node into the fake scene and traverses it once.
  void Load(const std::string& Text) {
    Root.reset(ReadText(Text));
    ASSERT_TRUE(Root);
    // Nodes with time behaviour are also listed in the scene, since StepTo advances just the nodes
    // it knows about.
    Root->EnumerateNodes(TX3DNode::StaticClassInfo(), TX3DNodeProc::FromCallable(this, [this](TX3DNode* N) {
                           N->SetScene(&Scene);
                           if (N->TimeFunctionality()) Scene.TimeNodes.push_back(N);
                         }),
                         false);
    Root->SetScene(&Scene);
    // The visitor does nothing because the traversal is wanted for its effect on the Sound nodes,
    // which take their scale and world position from it.
    struct TNone {
      void* Step(TX3DNode*, TX3DGraphTraverseStateStack*, const TTraverseParentInfo*, bool&) { return nullptr; }
    } None;
    Root->Traverse(TX3DNode::StaticClassInfo(), TTraversingFunc(&None, &TNone::Step));
  }
  // Callers use static_cast on the result, so the name must exist in the loaded text and belong to
  // the expected class.
  TX3DNode* Node(const std::string& Name) { return Root->FindNodeByName(TX3DNode::StaticClassInfo(), Name, {}); }

  // Members are destroyed from last to first: the nodes in Root go before the scene and the
  // factory they point to.
  std::unique_ptr<audiotest::TEnvGuard> Drivers;
  TRecordingFactory Factory;
  TFakeEventsEngine Scene;
  std::unique_ptr<TX3DRootNode> Root;
};

const char* const ScaledSound =
    "#X3D V3.2 utf8\nPROFILE Interchange\n"
    "Transform { scale 2 2 2 translation 1 0 0 children DEF S Sound { intensity 0.5 minFront 3 maxFront 7 "
    "priority 0.25 location 0 1 0 source DEF C AudioClip { pitch 0 gain 0.5 loop TRUE "
    "url [ \"missing-a.wav\" \"missing-b.wav\" \"missing-c.wav\" ] } } }\n";

TEST_F(X3DSoundNodes, PlaysWithTheSoundsParameters) {
  Load(ScaledSound);
  auto* S = static_cast<TSoundNode*>(Node("S"));
  auto* C = static_cast<TAudioClipNode*>(Node("C"));
  // Only the first URL is used, even though it cannot be loaded.
  EXPECT_TRUE(C->SoundLoaded);
  EXPECT_EQ(C->Sound()->Url(), C->PathFromBaseUrl("missing-a.wav"));
  EXPECT_FLOAT_EQ(S->TransformScale, 2);
  // The internal transform sits in the scene at the world location.
  EXPECT_EQ(S->InternalTransform()->UncheckedParent(), &Scene);
  // The local position (0, 1, 0) is scaled by 2 and then moved by (1, 0, 0), which gives (1, 2,
  // 0).
  EXPECT_TRUE(TVector3::Equals(S->WorldLocation(), TVector3(1, 2, 0))) << S->WorldLocation().ToString();
  EXPECT_TRUE(TVector3::Equals(S->InternalTransform()->Translation(), TVector3(1, 2, 0)));

  Scene.StepTo(5);
  ASSERT_TRUE(C->TimeDependent()->IsActive());
  ASSERT_EQ(Factory.Plays.size(), 1u);
  // The reference is good only while Plays does not grow. All reads through it come before the
  // changes further down.
  const TPlayRecord& P = Factory.Plays[0];
  EXPECT_FLOAT_EQ(P.Pitch, 1.0f);  // pitch 0 plays at 1
  // Volume is the Sound's intensity times the clip's gain, 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(P.Volume, 0.25f);
  EXPECT_FLOAT_EQ(P.Priority, 0.25f);
  // minFront 3 * 2 = 6 is the reference distance, and maxFront 7 * 2 = 14 the maximum distance.
  EXPECT_FLOAT_EQ(P.ReferenceDistance, 6);  // doubled by the scale
  EXPECT_FLOAT_EQ(P.MaxDistance, 14);
  EXPECT_TRUE(P.Loop);
  EXPECT_FLOAT_EQ(C->PitchSafe(), 1.0f);
  EXPECT_TRUE(S->SoundSource()->Spatial());
  // The unloadable clip has no cycle.
  EXPECT_EQ(C->TimeDependent()->CycleInterval(), 0);

  // A gain change while playing updates the sound without playing again.
  C->FdGain->Send(1.0f);
  EXPECT_EQ(Factory.Plays.size(), 1u);
  // The new gain 1 times the intensity 0.5 gives 0.5.
  EXPECT_FLOAT_EQ(C->Sound()->Volume(), 0.5f);
  // Moving the sound moves its transform.
  S->FdLocation->Send(TVector3(0, 0, 3));
  // Scale and translation are applied again to the new location: (0, 0, 3) * 2 + (1, 0, 0) = (1,
  // 0, 6).
  EXPECT_TRUE(TVector3::Equals(S->InternalTransform()->Translation(), TVector3(1, 0, 6)));
}

TEST_F(X3DSoundNodes, EnabledStopsAndRestarts) {
  Load(ScaledSound);
  auto* S = static_cast<TSoundNode*>(Node("S"));
  auto* C = static_cast<TAudioClipNode*>(Node("C"));
  Scene.StepTo(5);
  ASSERT_EQ(Factory.Plays.size(), 1u);
  S->FdEnabled->Send(false);
  EXPECT_EQ(Factory.Stops, 1);
  EXPECT_FALSE(C->PlayingSound()->Playing());
  // The clip's time is still active, so enabling the Sound starts playback again without a new
  // start time.
  S->FdEnabled->Send(true);
  EXPECT_EQ(Factory.Plays.size(), 2u);
  EXPECT_TRUE(C->PlayingSound()->Playing());
  // The clip's own enabled stops it too.
  C->FdEnabled->Send(false);
  EXPECT_EQ(Factory.Stops, 2);
  // Stopping the clip's time stops the sound.
  C->FdEnabled->Send(true);
  EXPECT_EQ(Factory.Plays.size(), 3u);
  // The clip loops and would not end by itself. The stop time 6 lies ahead of the current time 5
  // and takes effect with the step to 7.
  C->FdStopTime->Send(6.0);
  Scene.StepTo(7);
  EXPECT_FALSE(C->TimeDependent()->IsActive());
  EXPECT_EQ(Factory.Stops, 3);
}

TEST_F(X3DSoundNodes, ReopenedSoundContextLoadsAndPlaysAgain) {
  Load(ScaledSound);
  auto* C = static_cast<TAudioClipNode*>(Node("C"));
  Scene.StepTo(5);
  ASSERT_EQ(Factory.Plays.size(), 1u);
  // The URL is copied into a string, because reloading changes the sound it comes from.
  const std::string Url = C->Sound()->Url();
  // Closing the context ends the playback; reopening it loads the sound anew and plays it.
  SoundEngine().ContextClose();
  // The double has no link to OpenAL, so its flag is cleared by hand to match a sound that ended
  // with its context.
  static_cast<TRecordingPlayingSound*>(C->PlayingSound())->IsPlaying = false;
  EXPECT_EQ(Factory.Plays.size(), 1u);
  SoundEngine().ContextOpen();
  ASSERT_EQ(Factory.Plays.size(), 2u);
  EXPECT_EQ(Factory.Plays[1].Url, Url);
  EXPECT_TRUE(C->SoundLoaded);
}

TEST_F(X3DSoundNodes, TwoParentsWarnOnce) {
  Load("#X3D V3.2 utf8\nPROFILE Interchange\n"
       "DEF S1 Sound { source DEF C AudioClip { loop TRUE } } DEF S2 Sound { source USE C }\n");
  auto* C = static_cast<TAudioClipNode*>(Node("C"));
  TWarnings W;
  Scene.StepTo(5);
  EXPECT_EQ(C->ParentSound(), Node("S1"));
  // Every update looks up the parent again, and the warning must still appear just once.
  for (int I = 0; I < 3; ++I) C->UpdatePlaying();
  EXPECT_EQ(WarningsContaining(W, "Multiple parents of AudioClip node, only the first one will be used"), 1) << W.Last();
  // It plays only through the first.
  ASSERT_EQ(Factory.Plays.size(), 1u);
  auto* Source = static_cast<TRecordingSoundSource*>(static_cast<TSoundNode*>(Node("S1"))->SoundSource());
  EXPECT_EQ(Source->Transform, static_cast<TSoundNode*>(Node("S1"))->InternalTransform());
}

TEST_F(X3DSoundNodes, NoParentOrNoFactoryPlaysNothing) {
  TAudioClipNode Clip;
  EXPECT_EQ(Clip.ParentSound(), nullptr);
  Clip.UpdatePlaying();
  EXPECT_TRUE(Factory.Plays.empty());
  // Removed before loading, so the clip has no way to obtain a playing sound, although its time
  // becomes active as usual.
  SetX3DSoundSourceFactory(nullptr);
  Load(ScaledSound);
  Scene.StepTo(5);
  EXPECT_EQ(static_cast<TAudioClipNode*>(Node("C"))->PlayingSound(), nullptr);
  EXPECT_TRUE(Factory.Plays.empty());
}

TEST_F(X3DSoundNodes, UnloadableClipSendsDurationMinusOne) {
  auto* C = new TAudioClipNode("", "file:///nowhere/scene.x3dv");
  // A field without a parent node holds the clip, which keeps it alive for the test and releases
  // it at the end.
  TSFNode Holder(static_cast<TX3DNodeInterface*>(nullptr), false, "holder");
  Holder.SetValue(C);
  C->SetScene(&Scene);
  TEventLog Log;
  // Listening starts before loading, since the duration event is sent from within LoadSound.
  Log.Listen(C, "duration_changed");
  C->FdUrl->Items().Add("no-such-sound.wav");
  C->LoadSound(true);
  EXPECT_EQ(Log.Of("duration_changed"), std::vector<std::string>{"-1"});
  EXPECT_EQ(C->TimeDependent()->CycleInterval(), 0);
  // Loading again does nothing; unloading empties the URL.
  C->LoadSound(true);
  // Still a single event, so the second call did not report the duration again.
  EXPECT_EQ(Log.Items.size(), 1u);
  C->LoadSound(false);
  EXPECT_EQ(C->Sound()->Url(), "");
  C->SetScene(nullptr);
}

TEST_F(X3DSoundNodes, LoadedClipCyclesOverItsDurationAtPitch) {
  // Two seconds of mono 16-bit sine at 8000 Hz, passed as a data URI so that no file is needed.
  const std::string Wav = audiotest::Wav(1, 8000, 16, audiotest::SinePcm16(8000, 1, 2.0));
  auto* C = new TAudioClipNode();
  TSFNode Holder(static_cast<TX3DNodeInterface*>(nullptr), false, "holder");
  Holder.SetValue(C);
  C->SetScene(&Scene);
  TEventLog Log;
  Log.Listen(C, "duration_changed");
  C->FdUrl->Items().Add(audiotest::DataUri("audio/wav", Wav));
  C->LoadSound(true);
  if (!SoundEngine().IsContextOpenSuccess()) {
    // Skipping returns from the test right away, so the clip is detached from the scene first.
    C->SetScene(nullptr);
    GTEST_SKIP() << "no OpenAL device: " << SoundEngine().Information();
  }
  EXPECT_EQ(Log.Of("duration_changed"), std::vector<std::string>{"2"});
  EXPECT_DOUBLE_EQ(C->TimeDependent()->CycleInterval(), 2.0);
  C->FdPitch->SetValue(2);
  // The cycle is the duration divided by the pitch, 2 / 2 = 1 second, worked out when asked. Pitch
  // 0 counts as 1 below, which gives 2 seconds and avoids a division by zero.
  EXPECT_DOUBLE_EQ(C->TimeDependent()->CycleInterval(), 1.0);
  C->FdPitch->SetValue(0);
  EXPECT_DOUBLE_EQ(C->TimeDependent()->CycleInterval(), 2.0);
  C->SetScene(nullptr);
}

}  // namespace
}  // namespace x3dtest
