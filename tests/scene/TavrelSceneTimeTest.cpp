// The scene's time and named animations: the time step and its economies (AnimateSkipTicks,
// AnimateOnlyWhenVisible), PlayAnimation and StopAnimation with their stop notifications, the
// cross-fade of two animations, AutoAnimation, the time at load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/PlatformTestUtils.h"
#include "scene/TavrelSceneTestUtils.h"

namespace scenecoretest {
namespace {

using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

struct SceneTimeTest : SceneClockTestBase {
  TTavrelSceneCore Scene{nullptr};
  void SetUp() override {
    SceneClockTestBase::SetUp();
    Scene.Load(SceneDataUrl("animations.x3dv"));
  }
  TTimeSensorNode* Sensor(const std::string& Name) { return NamedNode<TTimeSensorNode>(Scene, Name); }
  TVector3 Body() { return NamedNode<TTransformNode>(Scene, "Body")->FdTranslation->Value(); }
};

// --- The time step

TEST_F(SceneTimeTest, TimeAdvancesByPositiveStepsOncePerFrame) {
  ASSERT_TRUE(Scene.PlayAnimation("walk", true));
  Step(Scene, 0.5f);
  const double Start = Scene.Time().Seconds;
  const double WalkElapsed = Sensor("walk")->TimeDependent()->ElapsedTime();
  struct TCase {
    const char* What;
    std::function<void(TTavrelSceneCore&)> Run;
  };
  const TCase Cases[] = {
      {"a second update in the same frame",
       [](TTavrelSceneCore& S) {
         TRemoveRequest R = rtNone;
         S.Update(1, R);
       }},
      {"TimePlayingSpeed 0",
       [](TTavrelSceneCore& S) {
         S.SetTimePlayingSpeed(0);
         Step(S, 1);
         S.SetTimePlayingSpeed(1);
       }},
      {"TimePlaying off",
       [](TTavrelSceneCore& S) {
         S.SetTimePlaying(false);
         Step(S, 1);
         S.SetTimePlaying(true);
       }},
      {"a negative increase", [](TTavrelSceneCore& S) { S.IncreaseTime(-1); }},
      {"a zero step", [](TTavrelSceneCore& S) { Step(S, 0); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    C.Run(Scene);
    EXPECT_EQ(Scene.Time().Seconds, Start);
    EXPECT_EQ(Sensor("walk")->TimeDependent()->ElapsedTime(), WalkElapsed);
  }
  Step(Scene, 0.25f);
  EXPECT_DOUBLE_EQ(Scene.Time().Seconds, Start + 0.25);
  EXPECT_DOUBLE_EQ(Sensor("walk")->TimeDependent()->ElapsedTime(), WalkElapsed + 0.25);
}

// The fraction goes out in the time step itself; elapsedTime reaches whoever listens to it, after
// the fraction of the same step.
TEST_F(SceneTimeTest, FractionPrecedesElapsedTimeEachStep) {
  std::vector<std::string> Sent;
  TTimeSensorNode* Walk = Sensor("walk");
  Walk->EventFraction_changed->AddReceiver(TX3DEventReceive::FromCallable(
      &Sent, [&Sent](TX3DEvent*, TX3DField*, const TX3DTime&) { Sent.push_back("fraction"); }));
  Walk->EventElapsedTime->AddReceiver(TX3DEventReceive::FromCallable(
      Walk, [&Sent, Walk](TX3DEvent*, TX3DField* V, const TX3DTime&) {
        EXPECT_EQ(static_cast<TSFTime*>(V)->Value(), Walk->TimeDependent()->ElapsedTime());
        Sent.push_back("elapsed");
      }));
  ASSERT_TRUE(Scene.PlayAnimation("walk", true));
  Step(Scene, 0.1f);
  Sent.clear();
  Step(Scene, 0.1f);
  Step(Scene, 0.1f);
  EXPECT_EQ(Sent, (std::vector<std::string>{"fraction", "elapsed", "fraction", "elapsed"}));
}

TEST_F(SceneTimeTest, EventsOffKeepsTheNodesStill) {
  ASSERT_TRUE(Scene.PlayAnimation("walk", true));
  Step(Scene, 0.5f);
  const double Elapsed = Sensor("walk")->TimeDependent()->ElapsedTime();
  Scene.SetProcessEvents(false);
  Step(Scene, 0.5f);
  EXPECT_EQ(Sensor("walk")->TimeDependent()->ElapsedTime(), Elapsed);
  EXPECT_DOUBLE_EQ(Scene.Time().Seconds, Scene.TimeAtLoad() + 1);
}

TEST_F(SceneTimeTest, SkipTicksAdvanceOnEveryThirdStepByTheSum) {
  Scene.SetAnimateSkipTicks(2);
  ASSERT_TRUE(Scene.PlayAnimation("walk", true));
  // A different animation advances the nodes at its first step, whatever the counter says.
  Step(Scene, 0.1f);
  TTimeDependentFunctionality* Walk = Sensor("walk")->TimeDependent();
  EXPECT_EQ(Walk->ElapsedTime(), 0.1f);
  std::vector<int> Advances;
  double Last = Walk->ElapsedTime();
  double Gathered = 0;
  for (int I = 1; I <= 10; ++I) {
    Step(Scene, 0.1f);
    Gathered += 0.1f;
    if (Walk->ElapsedTime() == Last) continue;
    Advances.push_back(I);
    // The whole time since the last advance at once.
    EXPECT_NEAR(Walk->ElapsedTime() - Last, Gathered, 1e-9);
    Last = Walk->ElapsedTime();
    Gathered = 0;
  }
  // The counter starts anywhere from 0 to 2, then the nodes advance on one step of three.
  ASSERT_GE(Advances.size(), 3u);
  EXPECT_LE(Advances[0], 3);
  for (size_t I = 1; I < Advances.size(); ++I) EXPECT_EQ(Advances[I] - Advances[I - 1], 3);
  EXPECT_NEAR(Scene.AnimateGatheredTime(), Gathered, 1e-9);

  // Playing another animation advances at the next step, with the time gathered so far.
  ASSERT_TRUE(Scene.PlayAnimation("run", true));
  Step(Scene, 0.1f);
  EXPECT_EQ(Scene.AnimateGatheredTime(), 0);
  EXPECT_NEAR(Sensor("run")->TimeDependent()->ElapsedTime(), Gathered + 0.1f, 1e-9);
  EXPECT_EQ(Body().X, 10);
}

TEST_F(SceneTimeTest, OnlyWhenVisibleCatchesUpInOneStep) {
  Scene.SetAnimateOnlyWhenVisible(true);
  ASSERT_TRUE(Scene.PlayAnimation("walk", true));
  Step(Scene, 0.5f);
  TTimeDependentFunctionality* Walk = Sensor("walk")->TimeDependent();
  const double Elapsed = Walk->ElapsedTime();
  for (int I = 0; I < 3; ++I) Step(Scene, 0.25f);
  // Never drawn: the time goes on, the nodes wait.
  EXPECT_EQ(Walk->ElapsedTime(), Elapsed);
  EXPECT_DOUBLE_EQ(Scene.AnimateGatheredTime(), 0.75);
  Scene.SetIsVisibleNow(true);
  Step(Scene, 0.25f);
  EXPECT_DOUBLE_EQ(Walk->ElapsedTime(), Elapsed + 1);
  EXPECT_EQ(Scene.AnimateGatheredTime(), 0);
  // Each step clears the mark; the renderer sets it again.
  EXPECT_FALSE(Scene.IsVisibleNow());
}

// --- Named animations

TEST_F(SceneTimeTest, NameNotFoundWarnsAndPlaysNothing) {
  Scene.SetName("Hero");
  TWarnings Warnings;
  EXPECT_FALSE(Scene.PlayAnimation("Walk", true));
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Last(), "|Animation \"Walk\" not found on scene Hero (loaded from " +
                                 UrlForDisplay(SceneDataUrl("animations.x3dv")) + ")");
  EXPECT_EQ(Scene.CurrentAnimation(), nullptr);
  EXPECT_TRUE(Scene.HasAnimation("walk"));
  EXPECT_FALSE(Scene.HasAnimation("Walk"));
  EXPECT_EQ(Scene.AnimationDuration("walk"), 4);
  EXPECT_EQ(Scene.AnimationDuration("Walk"), 0);
}

TEST_F(SceneTimeTest, TransitionWeighsTheTwoAnimationsByTheElapsedFraction) {
  ASSERT_TRUE(Scene.PlayAnimation("walk", true));
  Step(Scene, 0.5f);
  EXPECT_EQ(Body().X, 2);
  TPlayAnimationParameters Run;
  Run.Name = "run";
  Run.Loop = true;
  Run.TransitionDuration = 1;
  ASSERT_TRUE(Scene.PlayAnimation(Run));
  EXPECT_EQ(Scene.CurrentAnimation(), Sensor("run"));
  EXPECT_EQ(Scene.PlayingAnimationNode(), Sensor("walk"));
  // The step that starts "run" is f = 0; walk weighs 1 - f (x = 2), run f (x = 10).
  for (const double F : {0.0, 0.25, 0.5, 0.75}) {
    SCOPED_TRACE(F);
    Step(Scene, 0.25f);
    EXPECT_NEAR(Body().X, 2 * (1 - F) + 10 * F, 1e-4);
    EXPECT_NE(NamedNode<TTransformNode>(Scene, "Body")->FdTranslation->PartialReceived(), nullptr);
  }
  EXPECT_EQ(Scene.PlayingAnimationNode(), Sensor("run"));
  Step(Scene, 0.25f);
  // Past the transition only "run" drives the field, and the blend is gone.
  EXPECT_EQ(Body().X, 10);
  EXPECT_EQ(NamedNode<TTransformNode>(Scene, "Body")->FdTranslation->PartialReceived(), nullptr);
}

TEST_F(SceneTimeTest, StopNotificationsComeOnceWhenTheAnimationEnds) {
  std::vector<std::string> Stopped;
  auto Notify = TAnimationStopNotification::FromCallable(
      &Stopped, [&Stopped](TTavrelSceneCore*, TTimeSensorNode* Animation) { Stopped.push_back(Animation->X3DName()); });
  auto Play = [&](const std::string& Name, bool Loop) {
    TPlayAnimationParameters P;
    P.Name = Name;
    P.Loop = Loop;
    P.StopNotification = Notify;
    ASSERT_TRUE(Scene.PlayAnimation(P));
  };

  // A sensor that is not looping ends by itself.
  Play("jump", false);
  Step(Scene, 0.5f);
  EXPECT_NEAR(Body().Y, 2, 1e-5);
  EXPECT_TRUE(Stopped.empty());
  Step(Scene, 0.75f);
  EXPECT_EQ(Stopped, std::vector<std::string>{"jump"});
  EXPECT_EQ(Body().Y, 4);
  Step(Scene, 0.5f);
  EXPECT_EQ(Stopped.size(), 1u);

  // The same animation again: the previous run's notification first, then a new start.
  Play("walk", true);
  Step(Scene, 0.5f);
  Play("walk", true);
  const double Now = Scene.Time().Seconds;
  Step(Scene, 0.5f);
  EXPECT_EQ(Stopped, (std::vector<std::string>{"jump", "walk"}));
  EXPECT_DOUBLE_EQ(Sensor("walk")->FdStartTime->Value(), Now + 0.5);
  EXPECT_TRUE(Sensor("walk")->FdEnabled->Value());

  // StopAnimation stops it at the next step; with the notification disabled nobody hears.
  Scene.StopAnimation();
  EXPECT_EQ(Scene.CurrentAnimation(), nullptr);
  Step(Scene, 0.5f);
  EXPECT_EQ(Stopped.size(), 3u);
  EXPECT_FALSE(Sensor("walk")->FdEnabled->Value());
  EXPECT_EQ(Scene.PlayingAnimationNode(), nullptr);
  Play("run", true);
  Step(Scene, 0.5f);
  Scene.StopAnimation(true);
  Step(Scene, 0.5f);
  EXPECT_EQ(Stopped.size(), 3u);
  EXPECT_FALSE(Sensor("run")->FdEnabled->Value());
}

TEST_F(SceneTimeTest, NotificationStartingAnotherAnimationWarnsOnStop) {
  bool Started = false;
  TPlayAnimationParameters Walk;
  Walk.Name = "walk";
  Walk.Loop = true;
  Walk.StopNotification = TAnimationStopNotification::FromCallable(&Started, [&Started](TTavrelSceneCore* S,
                                                                                      TTimeSensorNode*) {
    Started = true;
    S->PlayAnimation("jump", false);
  });
  ASSERT_TRUE(Scene.PlayAnimation(Walk));
  Step(Scene, 0.5f);
  ASSERT_TRUE(Scene.PlayAnimation("run", true));
  TWarnings Warnings;
  // Applying "run" stops "walk", whose notification asks for "jump": StopAnimation gives up.
  Scene.StopAnimation();
  EXPECT_TRUE(Started);
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_NE(Warnings.Last().find("StopNotification callback of an old animation initialized another animation"),
            std::string::npos);
  EXPECT_EQ(Scene.CurrentAnimation(), Sensor("jump"));
  Step(Scene, 0.5f);
  EXPECT_EQ(Scene.PlayingAnimationNode(), Sensor("jump"));
}

TEST_F(SceneTimeTest, AutoAnimationPosesItsFirstFrameAtOnce) {
  Scene.SetAutoAnimation("walk");
  // No time step yet: the pose is shown already.
  EXPECT_EQ(Body().X, 2);
  EXPECT_EQ(Scene.CurrentAnimation(), Sensor("walk"));
  EXPECT_TRUE(Scene.ProcessEvents());
  Step(Scene, 0.5f);
  EXPECT_TRUE(Sensor("walk")->FdEnabled->Value());
  // No animation: stopped, and the fields get their values from before the animations.
  Scene.SetAutoAnimation("");
  EXPECT_EQ(Body().X, 0);
  Step(Scene, 0.5f);
  EXPECT_FALSE(Sensor("walk")->FdEnabled->Value());
  EXPECT_EQ(Scene.PlayingAnimationNode(), nullptr);
}

TEST_F(SceneTimeTest, SensorFreedWhilePlayingIsForgotten) {
  ASSERT_TRUE(Scene.PlayAnimation("walk", true));
  Step(Scene, 0.5f);
  TTimeSensorNode* Walk = Sensor("walk");
  bool Freed = false;
  Walk->AddDestructionNotification(TNodeDestructionNotification::FromCallable(&Freed, [&Freed](TX3DNode*) {
    Freed = true;
  }));
  Scene.RootNode()->FdChildren->Remove(Walk);
  ASSERT_TRUE(Freed);
  EXPECT_EQ(Scene.PlayingAnimationNode(), nullptr);
  // The rebuild does not reach back into the freed sensor (ASan), and the time goes on.
  Scene.ChangedAll();
  Step(Scene, 0.5f);
  ASSERT_TRUE(Scene.PlayAnimation("run", true));
  Step(Scene, 0.5f);
  EXPECT_EQ(Body().X, 10);
}

// --- The time at load

TEST_F(SceneTimeTest, TimeAtLoadIsUtcSecondsOrZeroByNavigationInfo) {
  // Far from UTC: local time would be 14 hours off.
  const char* OldTz = std::getenv("TZ");
  const std::string SavedTz = OldTz ? OldTz : "";
  tavrel::testing::SetEnv("TZ", "XYZ-14");
  tzset();
  const auto Before = static_cast<double>(std::time(nullptr));
  Scene.Load(SceneDataUrl("animations.x3dv"));
  const auto After = static_cast<double>(std::time(nullptr));
  if (OldTz)
    tavrel::testing::SetEnv("TZ", SavedTz);
  else
    tavrel::testing::UnsetEnv("TZ");
  tzset();
  EXPECT_GE(Scene.TimeAtLoad(), Before);
  EXPECT_LE(Scene.TimeAtLoad(), After);
  EXPECT_EQ(Scene.TimeAtLoad(), static_cast<double>(static_cast<int64_t>(Scene.TimeAtLoad())));
  EXPECT_EQ(Scene.Time().Seconds, Scene.TimeAtLoad());

  TTempDir Dir;
  const std::string File = Dir / "origin.x3dv";
  WriteFile(File, "#X3D V3.3 utf8\nPROFILE Interchange\nNavigationInfo { timeOriginAtLoad TRUE }\n");
  Scene.Load(FilenameToFileUrl(File));
  EXPECT_EQ(Scene.TimeAtLoad(), 0);
  EXPECT_EQ(Scene.Time().Seconds, 0);
  // slDisableResetTime keeps the time running on.
  Step(Scene, 2);
  Scene.Load(SceneDataUrl("animations.x3dv"), TSceneLoadOptions{slDisableResetTime});
  EXPECT_EQ(Scene.Time().Seconds, 2);
}

}  // namespace
}  // namespace scenecoretest
