// The standard behaviours: the billboard's turning, stick to surface over a flat target, the
// sound source's playbacks on OpenAL Soft's null output and the X3D sound nodes through the
// viewport's factory.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "files/TavrelUriUtils.h"
#include "audio/AudioTestUtils.h"
#include "audio/TavrelSoundEngine.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "viewport/ViewportTestUtils.h"
#include "viewport/behaviors/TavrelBehaviors.h"
#include "x3d/nodes/generated/X3DNodesSound.h"
#include "x3d/nodes/X3DSoundSources.h"

namespace tavrel {
namespace {

using testing::MakeScene;

// Epsilon bounds the length of the whole difference, not each component. A NaN in either vector
// makes the comparison false, so a broken rotation fails the check.
bool Near(const TVector3& A, const TVector3& B, float Epsilon = 1e-4f) { return (A - B).Length() <= Epsilon; }

::testing::AssertionResult VectorNear(const TVector3& Actual, const TVector3& Expected) {
  // Returning an AssertionResult lets a failed EXPECT_TRUE print both vectors, where a plain bool
  // would print just "false".
  if (Near(Actual, Expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Actual.ToString() << " is not " << Expected.ToString();
}

// A world with one transform at Position carrying Behavior.
struct TBehaviorWorld {
  // Owner has to stand before World: members are initialized in declaration order and World's
  // initializer takes Owner's address.
  TComponent Owner{nullptr};
  TTavrelRootTransform* World = new TTavrelRootTransform(&Owner);
  // The place is set first and the behavior attached last, so a behavior that acts on being
  // attached already finds its transform in the tree at its final place. The sound source test
  // relies on this when it reads the loop's position right after Add. Without a Parent the
  // transform goes under World.
  TTavrelTransform* Add(const TVector3& Position, TTavrelBehavior* Behavior = nullptr,
                        TTavrelTransform* Parent = nullptr) {
    auto* T = new TTavrelTransform(&Owner);
    T->SetTranslation(Position);
    (Parent ? Parent : World)->Add(T);
    if (Behavior) T->AddBehavior(Behavior);
    return T;
  }
};

// Both vectors are scaled to length one but not made perpendicular to each other. A test that
// compares the result with Camera.Up has to pass a perpendicular pair itself.
TViewVectors CameraAt(const TVector3& Position, const TVector3& Direction, const TVector3& Up) {
  return TViewVectors{Position, Direction.Normalize(), Up.Normalize()};
}

// ---------------------------------------------------------------------------------------------
// Billboard

TEST(Billboard, DefaultAxisKeepsUprightFreeAxisTiltsAndRolls) {
  // With the default axis the billboard turns around Y alone, whatever the camera's pitch or roll.
  // With a zero axis it copies the camera's whole orientation, tilt and roll included.
  TBehaviorWorld W;
  auto* B = new TTavrelBillboard(&W.Owner);
  TTavrelTransform* T = W.Add(TVector3{0, 0, 0}, B);
  EXPECT_TRUE(T->BehaviorsNeedBeforeRender());
  EXPECT_TRUE(VectorNear(B->AxisOfRotationPersistent()->GetValue(), TVector3(0, 1, 0)));
  const TTransformation Identity;
  // Looking down at 60 degrees, with the camera rolled.
  const TVector3 Dir = TVector3{0, -std::sqrt(3.0f), -1}.Normalize();
  // The product with (0, -sqrt 3, -1) is -sqrt 3 + sqrt 3 = 0, so this up vector is perpendicular
  // apart from rounding, which the next call removes. The X part of 0.3 against a length of 2 for
  // the rest is the roll, about 8.5 degrees.
  TVector3 RolledUp = TVector3{0.3f, 1, -std::sqrt(3.0f)};
  MakeVectorOrthogonal(RolledUp, Dir);
  const TViewVectors Camera = CameraAt(TVector3{0, 10, 10}, Dir, RolledUp);
  // The cosine is positive for all three pitches, so the horizontal part of the view stays on -Z
  // and the billboard has to face +Z each time.
  for (float Pitch : {0.0f, 0.7f, -1.2f}) {
    const TViewVectors C =
        CameraAt(TVector3{0, 10, 10}, TVector3{0, std::sin(Pitch), -std::cos(Pitch)}, TVector3{0, 1, 0});
    B->BeforeRender(C, Identity);
    EXPECT_TRUE(VectorNear(T->Up(), TVector3(0, 1, 0))) << Pitch;
    EXPECT_TRUE(VectorNear(T->Direction(), TVector3(0, 0, 1))) << Pitch;
  }
  B->BeforeRender(Camera, Identity);
  EXPECT_TRUE(VectorNear(T->Up(), TVector3(0, 1, 0)));
  // Looking straight along the axis, or from the parent's own place, still keeps it upright.
  B->BeforeRender(CameraAt(TVector3{0, 10, 0}, TVector3{0, -1, 0}, TVector3{0, 0, -1}), Identity);
  EXPECT_TRUE(VectorNear(T->Up(), TVector3(0, 1, 0))) << T->Rotation().ToString();
  // Now the direction comes from the camera's position, and the camera stands exactly where the
  // transform is. The vector between them has length zero and must not be normalized into NaN.
  B->SetMatchCameraDirection(false);
  B->BeforeRender(CameraAt(TVector3{0, 0, 0}, TVector3{0, 0, -1}, TVector3{0, 1, 0}), Identity);
  EXPECT_TRUE(VectorNear(T->Up(), TVector3(0, 1, 0))) << T->Rotation().ToString();
  B->SetMatchCameraDirection(true);

  // A zero axis frees the turning: the front points against the view direction and the up vector
  // is the camera's own.
  B->SetAxisOfRotation(TVector3{0, 0, 0});
  B->BeforeRender(Camera, Identity);
  EXPECT_TRUE(VectorNear(T->Direction(), -Camera.Direction));
  EXPECT_TRUE(VectorNear(T->Up(), Camera.Up));
  EXPECT_TRUE(VectorNear(T->Center(), TVector3(0, 0, 0)));

  // The camera is given in world space; the parent turns within the space above it.
  TTransformation Turned;
  // Transform and its inverse are filled in by hand and have to agree, hence the same angle with
  // the opposite sign.
  Turned.Transform = RotationMatrixRad(float(M_PI / 2), TVector3{0, 1, 0});
  Turned.InverseTransform = RotationMatrixRad(float(-M_PI / 2), TVector3{0, 1, 0});
  B->SetAxisOfRotation(TVector3{0, 1, 0});
  B->BeforeRender(CameraAt(TVector3{0, 0, 10}, TVector3{0, 0, -1}, TVector3{0, 1, 0}), Turned);
  // The transform's direction is local to the turned parent, where it lies along the X axis.
  // Taking it back to world space shows that it faces the camera on +Z.
  EXPECT_TRUE(VectorNear(Turned.Transform.TransformDirection(T->Direction()), TVector3(0, 0, 1)));
}

// Matching the camera's direction ignores where the billboards stand, so both get one rotation.
// Without matching, the place of each one counts.
TEST(Billboard, MatchCameraDirectionGivesOneRotationOtherwiseEachFacesTheCamera) {
  TBehaviorWorld W;
  auto* B1 = new TTavrelBillboard(&W.Owner);
  auto* B2 = new TTavrelBillboard(&W.Owner);
  TTavrelTransform* T1 = W.Add(TVector3{-5, 0, 0}, B1);
  TTavrelTransform* T2 = W.Add(TVector3{7, 2, -3}, B2);
  const TTransformation Identity;
  const TViewVectors Camera = CameraAt(TVector3{1, 3, 10}, TVector3{0.2f, -0.1f, -1}, TVector3{0, 1, 0});
  B1->BeforeRender(Camera, Identity);
  B2->BeforeRender(Camera, Identity);
  EXPECT_TRUE(VectorNear(T1->Direction(), T2->Direction()));
  // XYZ times W stays the same when both are negated, so one rotation written in its two
  // equivalent ways still compares equal.
  EXPECT_TRUE(Near(TVector3(T1->Rotation().XYZ()) * T1->Rotation().W, TVector3(T2->Rotation().XYZ()) * T2->Rotation().W));

  for (TTavrelBillboard* B : {B1, B2}) {
    B->SetMatchCameraDirection(false);
    B->BeforeRender(Camera, Identity);
  }
  for (TTavrelTransform* T : {T1, T2}) {
    TVector3 ToCamera = Camera.Position - T->Translation();
    // The default axis is upright, so the height difference takes no part. For T1 at (-5, 0, 0)
    // the way to the camera is (6, 3, 10) and the expected front is (6, 0, 10) normalized; for T2
    // it is (-6, 0, 13).
    ToCamera.Y = 0;
    EXPECT_TRUE(VectorNear(T->Direction(), ToCamera.Normalize()));
  }
  EXPECT_FALSE(Near(T1->Direction(), T2->Direction()));
}

// The limit applies per behavior class: a billboard and a stick share the transform, while a
// second one of either class is refused.
TEST(Billboard, OnlyOneOfEachBehaviorPerTransform) {
  TBehaviorWorld W;
  TTavrelTransform* T = W.Add(TVector3{0, 0, 0}, new TTavrelBillboard(&W.Owner));
  T->AddBehavior(new TTavrelStickToSurface(&W.Owner));
  auto* Second = new TTavrelBillboard(&W.Owner);
  auto* SecondStick = new TTavrelStickToSurface(&W.Owner);
  std::string Reason;
  // CanAttachToParent reports the refusal through its result and Reason, without throwing and
  // without changing the transform. AddBehavior, further down, throws an exception containing the
  // same text.
  EXPECT_FALSE(Second->CanAttachToParent(T, Reason));
  EXPECT_EQ(Reason, "Only one TTavrelBillboard behavior can be added to a given TTavrelTransform");
  EXPECT_FALSE(SecondStick->CanAttachToParent(T, Reason));
  EXPECT_EQ(Reason, "Only one TTavrelStickToSurface behavior can be added to a given TTavrelTransform");
  try {
    T->AddBehavior(Second);
    ADD_FAILURE() << "a second billboard was added";
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.what()).find("Only one TTavrelBillboard behavior can be added to a given TTavrelTransform"),
              std::string::npos)
        << E.what();
  }
  // The refused behavior must be left without a parent and the transform with its first two,
  // otherwise the failed call would have done half its work.
  EXPECT_EQ(Second->Parent(), nullptr);
  EXPECT_EQ(T->BehaviorsCount(), 2);
  // Another transform takes it.
  TTavrelTransform* Other = W.Add(TVector3{1, 0, 0}, Second);
  EXPECT_EQ(Second->Parent(), Other);
}

// ---------------------------------------------------------------------------------------------
// Stick to surface

const char* const FlatGround =
    "#X3D V3.2 utf8\nPROFILE Interchange\n"
    "Shape { geometry IndexedFaceSet { solid FALSE coord Coordinate { point [ -10 0 -10, 10 0 -10, 10 0 10, "
    "-10 0 10 ] } coordIndex [ 0 1 2 3 -1 ] } }\n";

// It gives the crate geometry of its own, so that a search through the target can hit the crate
// itself.
const char* const SmallBox = "#X3D V3.2 utf8\nPROFILE Interchange\nShape { geometry Box { size 1 1 1 } }\n";

TEST(StickToSurface, DefaultsNeverMoveOffDesignItLandsOnAFlatTarget) {
  // OnlyAtDesign holds the behavior back just outside the editor, so the first part of the test
  // means nothing if this is not so.
  ASSERT_FALSE(RunningInEditor());
  TBehaviorWorld W;
  TTavrelTransform* Ground = MakeScene(&W.Owner, FlatGround);
  W.World->Add(Ground);
  // The ground measures 20 by 20, a diagonal of about 28. An empty scene would stop the test here
  // instead of looking like a missed collision later.
  ASSERT_GT(Ground->BoundingBox().Diagonal(), 2);
  auto* S = new TTavrelStickToSurface(&W.Owner);
  EXPECT_TRUE(S->OnlyAtDesign());
  EXPECT_TRUE(VectorNear(S->Direction(), TVector3(0, -1, 0)));
  TTavrelTransform* T = W.Add(TVector3{5, 3, 5}, S);
  S->SetTarget(Ground);
  TRemoveRequest RemoveMe = rtNone;
  S->Update(0.1f, RemoveMe);
  EXPECT_TRUE(VectorNear(T->Translation(), TVector3(5, 3, 5)));

  S->SetOnlyAtDesign(false);
  // The ground lies at Y 0. From Y 3 it is found along the direction (0, -1, 0); from Y -2 it lies
  // the opposite way, and the transform has to be lifted to the same place.
  for (const TVector3& Start : {TVector3{5, 3, 5}, TVector3{5, -2, 5}}) {
    T->SetTranslation(Start);
    S->Update(0.1f, RemoveMe);
    EXPECT_TRUE(VectorNear(T->Translation(), TVector3(5, 0, 5))) << Start.ToString();
  }
  // Beyond the target's edge nothing is hit and nothing moves.
  T->SetTranslation(TVector3{50, 3, 5});
  S->Update(0.1f, RemoveMe);
  EXPECT_TRUE(VectorNear(T->Translation(), TVector3(50, 3, 5)));

  // A destroyed target is forgotten.
  delete Ground;
  EXPECT_EQ(S->Target(), nullptr);
  S->Update(0.1f, RemoveMe);
}

// The crate hangs below its own target, so the collision found is with the crate itself. Update
// then has to leave the place alone and log one warning, not one per frame.
TEST(StickToSurface, ChildOfItsTargetWarnsOnceAndStays) {
  TBehaviorWorld W;
  auto* Target = new TTavrelTransform(&W.Owner);
  Target->SetName("Terrain");
  W.World->Add(Target);
  Target->Add(MakeScene(&W.Owner, FlatGround));
  auto* S = new TTavrelStickToSurface(&W.Owner);
  S->SetName("Stick");
  S->SetOnlyAtDesign(false);
  TTavrelTransform* T = W.Add(TVector3{5, 3, 5}, S, Target);
  T->SetName("Crate");
  T->Add(MakeScene(&W.Owner, SmallBox));
  S->SetTarget(Target);

  // The capture starts after the scenes are built, so that whatever loading them might log is not
  // counted.
  audiotest::TLogCapture Log;
  TRemoveRequest RemoveMe = rtNone;
  for (int I = 0; I < 3; ++I) S->Update(0.1f, RemoveMe);
  const std::string Text =
      "TTavrelStickToSurface \"Stick\" with parent \"Crate\": Testing for collision with Target \"Terrain\" resulted "
      "in a collision with ourselves, aborting. The object with TTavrelStickToSurface should not be a child of "
      "Target.";
  int Count = 0;
  for (const std::string& Warning : Log.Warnings())
    if (Warning == Text) ++Count;
  // One exact match and a total of one warning together show that nothing else was logged during
  // the three updates.
  EXPECT_EQ(Count, 1);
  EXPECT_EQ(Log.Warnings().size(), 1u);
  EXPECT_TRUE(VectorNear(T->Translation(), TVector3(5, 3, 5)));
  // A new target re-arms the warning.
  S->SetTarget(nullptr);
  S->SetTarget(Target);
  S->Update(0.1f, RemoveMe);
  EXPECT_EQ(Log.Warnings().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Sound source

class SoundSourceTest : public ::testing::Test {
 protected:
  // The order matters: OpenAL Soft reads ALSOFT_DRIVERS when it starts, so the variable is set
  // before the context opens. A skip or a failed ASSERT here keeps the test body from running, but
  // TearDown still runs, possibly with Sound still null.
  void SetUp() override {
    Drivers = std::make_unique<audiotest::TEnvGuard>("ALSOFT_DRIVERS", "null");
    RegisterSound();
    RegisterViewport();
    // The file has one channel because OpenAL gives a position in space to mono buffers only.
    audiotest::WriteFile(Dir / "tone.wav", audiotest::Wav(1, 22050, 16, audiotest::SinePcm16(22050, 1, 0.5)));
    SoundEngine().ContextOpen();
    if (!SoundEngine().IsContextOpenSuccess()) GTEST_SKIP() << "no OpenAL device (null output)";
    Sound = new TTavrelSound(&Owner);
    Sound->SetUrl(FilenameToFileUrl(Dir / "tone.wav"));
    ASSERT_NE(Sound->InternalBuffer(), nullptr);
    ASSERT_TRUE(Sound->InternalBuffer()->BackendIsOpen());
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so playbacks, sources and sounds
    // that remain have to cope with a closed context.
    if (TRepoSoundEngine* E = SoundEngineIfExists()) E->ContextClose();
  }
  // A looping playback of Sound, kept by the test.
  TTavrelPlayingSoundSource* NewPlayback(bool FollowParent = true) {
    // The playbacks have no owner and are held by the vector. When it grows it moves the
    // unique_ptrs, not the playbacks, so pointers returned earlier stay valid. Looping keeps a
    // playback from ending by itself in the middle of a test.
    Playbacks.push_back(std::make_unique<TTavrelPlayingSoundSource>(nullptr));
    TTavrelPlayingSoundSource* P = Playbacks.back().get();
    P->SetSound(Sound);
    P->SetLoop(true);
    P->SetFollowParent(FollowParent);
    return P;
  }

  // Destruction goes in reverse order: W first, then the playbacks, then Owner, which Sound was
  // created with, then the folder with the file, and the environment setting last.
  std::unique_ptr<audiotest::TEnvGuard> Drivers;
  audiotest::TTempDir Dir;
  TComponent Owner{nullptr};
  TTavrelSound* Sound = nullptr;
  std::vector<std::unique_ptr<TTavrelPlayingSoundSource>> Playbacks;
  TBehaviorWorld W;
};

// The source runs one loop of its own beside playbacks handed to Play. Its volume, pitch and
// spatial settings act on its own loop, not on Other, which takes the volume of the sound alone.
TEST_F(SoundSourceTest, LoopStartsOnAttachingAndVolumeReachesOnlyIt) {
  auto* Source = new TTavrelSoundSource(&W.Owner);
  Source->SetSound(Sound);
  EXPECT_EQ(Source->LoopPlayback(), nullptr);
  EXPECT_TRUE(Source->PlayingSounds().empty());

  TTavrelTransform* T = W.Add(TVector3{1, 2, 3}, Source);
  TTavrelPlayingSoundSource* Loop = Source->LoopPlayback();
  ASSERT_NE(Loop, nullptr);
  ASSERT_TRUE(Loop->Playing());
  EXPECT_TRUE(Loop->Loop());
  EXPECT_EQ(Loop->Source(), Source);
  EXPECT_TRUE(Loop->InternalSource()->Spatial());
  EXPECT_TRUE(VectorNear(Loop->InternalSource()->Position(), TVector3(1, 2, 3)));

  TTavrelPlayingSoundSource* Other = NewPlayback();
  Source->Play(Other);
  ASSERT_TRUE(Other->Playing());
  EXPECT_EQ(Source->PlayingSounds().size(), 2u);

  Sound->SetVolume(0.8f);
  Source->SetVolume(0.5f);
  // The loop gets the sound's volume times the source's, 0.8 * 0.5 = 0.4, while Other stays at
  // 0.8.
  EXPECT_FLOAT_EQ(Loop->InternalSource()->Volume(), 0.4f);
  EXPECT_FLOAT_EQ(Other->InternalSource()->Volume(), 0.8f);
  Source->SetPitch(2);
  EXPECT_FLOAT_EQ(Loop->InternalSource()->Pitch(), 2);
  Source->SetSpatial(false);
  EXPECT_FALSE(Loop->InternalSource()->Spatial());
  EXPECT_TRUE(Other->InternalSource()->Spatial());

  // Stopping the loop, and detaching, end it; the other playback stays.
  Source->SetSoundPlaying(false);
  EXPECT_EQ(Source->LoopPlayback(), nullptr);
  // Switching playing on again starts the loop anew, so LoopPlayback has to be asked again; the
  // old Loop pointer is not used after the stop.
  Source->SetSoundPlaying(true);
  ASSERT_NE(Source->LoopPlayback(), nullptr);
  T->RemoveBehavior(Source);
  EXPECT_EQ(Source->LoopPlayback(), nullptr);
  // The one playback left is Other: detaching takes away the source's own loop but not what was
  // given to Play.
  EXPECT_EQ(Source->PlayingSounds().size(), 1u);
  EXPECT_TRUE(Other->Playing());
  // Freeing the sound stops everything that plays it and forgets it.
  T->AddBehavior(Source);
  ASSERT_NE(Source->LoopPlayback(), nullptr);
  delete Sound;
  // The fixture's pointer is cleared by hand because the delete leaves it dangling.
  Sound = nullptr;
  EXPECT_EQ(Source->Sound(), nullptr);
  EXPECT_EQ(Source->LoopPlayback(), nullptr);
  EXPECT_TRUE(Source->PlayingSounds().empty());
}

// Velocity is the change of place divided by the time step, with its length limited to 20.
TEST_F(SoundSourceTest, FollowingPlaybacksGetClampedVelocityNonSpatialNeverMove) {
  auto* Source = new TTavrelSoundSource(&W.Owner);
  TTavrelTransform* T = W.Add(TVector3{0, 0, 0}, Source);
  TTavrelPlayingSoundSource* P = NewPlayback();
  Source->Play(P);
  ASSERT_TRUE(P->Playing());
  TRemoveRequest RemoveMe = rtNone;
  // This update runs before any move, so the first case is measured from a known place.
  Source->Update(0.1f, RemoveMe);
  struct TCase {
    TVector3 Move;
    float Speed;
  };
  // With a step of 0.1 s a move of 1 gives speed 10. Moves of 100 and of 5, the length of (0, -3,
  // 4), would give 1000 and 50 and are cut to 20. The cut shortens the vector and keeps its
  // direction.
  for (const TCase& C : {TCase{{1, 0, 0}, 10.0f}, TCase{{0, 0, 100}, 20.0f}, TCase{{0, -3, 4}, 20.0f}}) {
    const TVector3 Start = T->Translation();
    T->SetTranslation(Start + C.Move);
    Source->Update(0.1f, RemoveMe);
    EXPECT_TRUE(VectorNear(P->InternalSource()->Position(), Start + C.Move));
    EXPECT_NEAR(P->InternalSource()->Velocity().Length(), C.Speed, 1e-3f) << C.Move.ToString();
    EXPECT_TRUE(VectorNear(P->InternalSource()->Velocity().Normalize(), C.Move.Normalize()));
  }

  // A non-spatial playback keeps its place and gets no velocity.
  Source->SetSpatial(false);
  TTavrelPlayingSoundSource* Flat = NewPlayback();
  Source->Play(Flat);
  ASSERT_TRUE(Flat->Playing());
  const TVector3 Place = Flat->InternalSource()->Position();
  for (int I = 0; I < 3; ++I) {
    T->Translate(TVector3{5, 5, 5});
    Source->Update(0.1f, RemoveMe);
  }
  // The comparison is exact because the place must not be written at all, not merely end up close.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Flat->InternalSource()->Position(), Place));
  EXPECT_TRUE(Flat->InternalSource()->Velocity().IsPerfectlyZero());
  EXPECT_FALSE(Flat->LastPositionValid());
}

TEST_F(SoundSourceTest, DestroyingStopsFollowersKeepsOthersAndPlayNeedsAParent) {
  auto* Source = new TTavrelSoundSource(&W.Owner);
  TTavrelPlayingSoundSource* Orphan = NewPlayback();
  // Play refuses as long as Source has no transform, and Orphan must neither start nor enter the
  // list.
  EXPECT_EQ(audiotest::Message([&] { Source->Play(Orphan); }),
            "Do not play sounds from a TTavrelSoundSource not attached to any TTavrelTransform; use SoundEngine.Play "
            "for sound playback without TTavrelSoundSource");
  EXPECT_FALSE(Orphan->Playing());
  EXPECT_TRUE(Source->PlayingSounds().empty());

  W.Add(TVector3{0, 0, 0}, Source);
  TTavrelPlayingSoundSource* Follows = NewPlayback(true);
  TTavrelPlayingSoundSource* Stays = NewPlayback(false);
  Source->Play(Follows);
  Source->Play(Stays);
  // A playback on the stack leaves the source when it goes.
  {
    TTavrelPlayingSoundSource Local(nullptr);
    Local.SetSound(Sound);
    Local.SetLoop(true);
    Source->Play(&Local);
    ASSERT_TRUE(Local.Playing());
    // The three are Follows, Stays and Local. Local is destroyed at the end of the block while
    // still playing and has to take itself off the source's list.
    EXPECT_EQ(Source->PlayingSounds().size(), 3u);
  }
  // A playback that frees itself when it stops.
  auto* Once = new TTavrelPlayingSoundSource(nullptr);
  Once->SetSound(Sound);
  // With FreeOnStop the playback deletes itself, so the test keeps no smart pointer to it and does
  // not touch it once Source is gone.
  Once->SetFreeOnStop(true);
  Once->SetLoop(true);
  Source->Play(Once);
  // Three again, now Follows, Stays and Once, which shows that Local has left.
  ASSERT_EQ(Source->PlayingSounds().size(), 3u);
  ASSERT_TRUE(Follows->Playing() && Stays->Playing());

  // Deleting the source stops the playback that follows the parent and lets the other one go on.
  // Both must lose their pointer to the source, since both outlive it.
  delete Source;
  EXPECT_FALSE(Follows->Playing());
  EXPECT_TRUE(Stays->Playing());
  EXPECT_EQ(Stays->Source(), nullptr);
  EXPECT_EQ(Follows->Source(), nullptr);
  // Without its source it takes no factor.
  EXPECT_FLOAT_EQ(Stays->EffectiveVolume(), Sound->Volume());
  Stays->Stop();
  // The leak checker would find Once had it not been freed.
}

TEST_F(SoundSourceTest, X3DSoundNodePlaysThroughTheFactory) {
  // The nodes get their sound sources from this factory, so the test is of use only if the
  // registration in SetUp has installed it.
  ASSERT_EQ(X3DSoundSourceFactory(), &BehaviorsSoundSourceFactory());
  TTavrelScene* Scene =
      MakeScene(&W.Owner, "#X3D V3.2 utf8\nPROFILE Interchange\nTransform { translation 2 0 0 children DEF S Sound { "
                          "location 0 1 0 source AudioClip { loop TRUE url \"" +
                              FilenameToFileUrl(Dir / "tone.wav") + "\" } } }\n");
  W.World->Add(Scene);
  TRemoveRequest RemoveMe = rtNone;
  for (int I = 0; I < 3; ++I) W.World->Update(0.1f, RemoveMe);
  // The search is limited to TSoundNode, which is what makes the static_cast valid.
  auto* Node = static_cast<TSoundNode*>(Scene->RootNode()->FindNodeByName(TSoundNode::StaticClassInfo(), "S", {}));
  ASSERT_NE(Node, nullptr);
  ASSERT_NE(Node->InternalTransform(), nullptr);
  TTavrelSoundSource* Found = Node->InternalTransform()->FindBehavior<TTavrelSoundSource>();
  ASSERT_NE(Found, nullptr);
  ASSERT_EQ(Found->PlayingSounds().size(), 1u);
  TTavrelPlayingSoundSource* P = Found->PlayingSounds()[0];
  ASSERT_TRUE(P->Playing());
  EXPECT_TRUE(P->Loop());
  // The looping comes from the clip's loop TRUE and belongs to the playback itself; the source's
  // own loop is not used.
  EXPECT_EQ(Found->LoopPlayback(), nullptr);
  // The parent's translation (2, 0, 0) plus the node's location (0, 1, 0).
  EXPECT_TRUE(VectorNear(P->InternalSource()->Position(), TVector3(2, 1, 0)));
  // The scene is deleted while its sound still plays and the context is still open.
  delete Scene;
}

// The outer loop follows the order of registration, so Captions shows that order for the four
// names and skips other components. A name registered twice would appear twice and fail;
// RegisterViewport therefore has to bear repeated calls, as the sound tests call it in the same
// process.
TEST(Behaviors, RegisteredForDesignsInOrder) {
  RegisterViewport();
  std::vector<std::string> Captions;
  for (const auto& R : RegisteredComponents())
    for (const char* C : {"Touch Navigation", "Sound Source", "Billboard", "Stick To Surface"})
      if (R->Caption.size() == 1 && R->Caption[0] == C) Captions.push_back(C);
  EXPECT_EQ(Captions, (std::vector<std::string>{"Touch Navigation", "Sound Source", "Billboard", "Stick To Surface"}));
}

}  // namespace
}  // namespace tavrel
