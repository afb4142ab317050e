// The viewport core: its own camera, Items never empty, the main camera moving with Camera, the
// update (pause, time scale), the sound listener, the navigation child, loading from designs.
#include <gtest/gtest.h>

#include <memory>

#include "audio/TavrelSoundEngine.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelUIControls.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "viewport/ViewportTestUtils.h"

namespace tavrel {
namespace {

using testing::TTestNavigation;
using testing::TTestViewport;
using testing::TTimeRecorder;

// A viewport made in code brings its own camera, which it owns, but which lives in Items as a
// child and as the main camera. Owner and world are separate ties, so freeing the world does not
// free the camera.
TEST(ViewportCore, MadeInCodeHasOwnCameraInItemsAndFreedItemsLeaveNewRoot) {
  TComponent Owner(nullptr);
  auto* V = new TTestViewport(&Owner);
  ASSERT_NE(V->Camera(), nullptr);
  EXPECT_EQ(V->Camera()->Owner(), V);
  EXPECT_EQ(V->Camera()->World(), V->Items());
  EXPECT_EQ(V->Items()->MainCamera(), V->Camera());
  EXPECT_EQ(V->Items()->Name(), "Items");

  TTavrelRootTransform* Old = V->Items();
  // Freeing the root from outside must not leave the viewport without one: it makes a new root at
  // once. That root is empty, so the camera is not put back into it.
  delete Old;
  ASSERT_NE(V->Items(), nullptr);
  EXPECT_NE(V->Items(), Old);
  EXPECT_EQ(V->Items()->Count(), 0);
  // The camera died with its world? No: it is owned by the viewport, only its world went.
  EXPECT_NE(V->Camera(), nullptr);
}

TEST(ViewportCore, SettingCameraMovesMainCameraOnlyWhenOldWasMain) {
  TTestViewport V(nullptr);
  TTavrelCamera* First = V.Camera();
  // Second is owned by the viewport and added to Items by hand, so SetCamera only has to move the
  // main camera and the change callback.
  auto* Second = new TTavrelCamera(&V);
  V.Items()->Add(Second);
  V.SetCamera(Second);
  EXPECT_EQ(V.Items()->MainCamera(), Second);
  // The callback moves along with the camera. If the old one kept it, moving a camera no longer in
  // use would still notify the viewport.
  EXPECT_EQ(First->InternalOnCameraChanged, nullptr);
  EXPECT_TRUE(Second->InternalOnCameraChanged.IsMethodOf(&V));

  // Another main camera stays main when the viewport's camera changes.
  auto* Main = new TTavrelCamera(&V);
  V.Items()->Add(Main);
  // From here the viewport's camera (Second) and the main camera (Main) differ, so setting First
  // must leave Main in place.
  V.Items()->SetMainCamera(Main);
  V.SetCamera(First);
  EXPECT_EQ(V.Items()->MainCamera(), Main);

  // Hooks changed behind the viewport's back are an inconsistency.
  First->InternalOnCameraChanged = {};
  // The inner try checks the text and then rethrows, because EXPECT_THROW has to see the exception
  // itself to check its type.
  EXPECT_THROW(
      try { V.SetCamera(Second); } catch (const ECheckFailed& E) {
        EXPECT_STREQ(E.what(),
                     "Inconsistent values of internal TTavrelCamera callbacks; do not modify "
                     "TTavrelCamera.InternalXxx callbacks manually.");
        throw;
      },
      ECheckFailed);
}

TEST(ViewportCore, UpdatePausedAndTimeScale) {
  TTestViewport V(nullptr);
  auto* Recorder = new TTimeRecorder(&V);
  // The recorder notes the seconds of each update that reaches the world, so an empty list means
  // that the world was not updated.
  V.Items()->Add(Recorder);
  bool HandleInput = true;

  V.Items()->SetPaused(true);
  // A paused world needs no steady updates, so the viewport lets the program wait for input; once
  // running it must refuse.
  EXPECT_TRUE(V.AllowSuspendForInput());
  V.Update(0.2f, HandleInput);
  EXPECT_TRUE(Recorder->Seconds.empty());
  // Nothing but the pick cache: no projection, no render-everything callback.
  EXPECT_FALSE(V.Items()->InternalRenderEverythingEvent);

  V.Items()->SetPaused(false);
  EXPECT_FALSE(V.AllowSuspendForInput());
  V.Items()->SetTimeScale(0.5f);
  // The same 0.2 seconds now reach the world as 0.2 * 0.5 = 0.1. This first running update also
  // sets up the projection and the callback that the paused one left alone.
  V.Update(0.2f, HandleInput);
  ASSERT_EQ(Recorder->Seconds.size(), 1u);
  EXPECT_FLOAT_EQ(Recorder->Seconds[0], 0.1f);
  EXPECT_TRUE(V.Items()->InternalRenderEverythingEvent);
  EXPECT_FLOAT_EQ(V.Items()->InternalProjectionNear, 0.06f);
  EXPECT_EQ(V.Items()->InternalProjectionFar, 0.0f);  // infinite
}

TEST(ViewportCore, MainCameraMovesSoundListenerAndHeadlightCounter) {
  TTestViewport V(nullptr);
  // With the headlight on, a camera move also has to raise the headlight counter; the two counters
  // are therefore read before the move and compared after it.
  V.Items()->SetUseHeadlight(hlOn);
  const uint64_t Stamp = V.Items()->CameraChangeStamp();
  const uint64_t Headlight = V.Items()->HeadlightChangeCounter();
  V.Camera()->SetWorldView({1, 2, 3}, {0, 0, -1}, {0, 1, 0});
  // Only growth is checked, not by how much, since one SetWorldView may count as more than one
  // change.
  EXPECT_GT(V.Items()->CameraChangeStamp(), Stamp);
  EXPECT_GT(V.Items()->HeadlightChangeCounter(), Headlight);
  // The listener belongs to the global sound engine and takes the exact camera position. The last
  // check needs this value, so the second move must come after this one.
  EXPECT_TRUE(TVector3::PerfectlyEquals(SoundEngine().ListenerPosition(), TVector3(1, 2, 3)));

  // Without the switch the listener stays.
  V.SetUpdateSoundListener(false);
  V.Camera()->SetWorldView({4, 5, 6}, {0, 0, -1}, {0, 1, 0});
  EXPECT_TRUE(TVector3::PerfectlyEquals(SoundEngine().ListenerPosition(), TVector3(1, 2, 3)));
}

TEST(ViewportCore, ReplaceNavigationKeepsLastAtBack) {
  TTestViewport V(nullptr);
  auto* Other = new TTavrelUserInterface(&V);
  // An unrelated child is present so that the checks also show that replacing a navigation touches
  // only navigations.
  V.InsertFront(Other);
  auto* A = new TTestNavigation(&V);
  auto* B = new TTestNavigation(&V);
  V.ReplaceNavigation(A);
  V.ReplaceNavigation(B);
  EXPECT_EQ(V.FindNavigation(), B);
  // Child 0 is the back one, so the navigation lies behind the other controls. B takes the place
  // of A there although Other was inserted earlier.
  EXPECT_EQ(V.GetChild(0), B);
  // Counting the navigations catches an A left among the children, which FindNavigation alone
  // might hide by returning B.
  int Navigations = 0;
  for (int I = 0; I < V.ChildrenCount(); ++I)
    if (V.GetChild(I)->InheritsFrom(TTavrelNavigation::StaticClassInfo())) ++Navigations;
  EXPECT_EQ(Navigations, 1);
  // A null navigation removes the current one and puts nothing in its place.
  V.ReplaceNavigation(nullptr);
  EXPECT_EQ(V.FindNavigation(), nullptr);
}

TEST(ViewportCore, LoadedAddsOutsideCameraAndWarnsDeprecated) {
  TComponent Owner(nullptr);
  auto* V = new TTestViewport(&Owner);
  V->SetName("MyViewport");
  auto* C = new TTavrelCamera(&Owner);
  // C belongs to Owner and is in no world yet; only Loaded below puts it into Items.
  V->SetCamera(C);
  V->SetAutoCamera(true);
  V->SetUseGlobalFog(false);
  V->SetUseGlobalLights(false);
  // The collectors start after the setters and live across Loaded, so what they count comes from
  // the Loaded call, and each text must appear exactly once.
  testing::TLogCollector Log;
  testing::TWarningCollector Warnings;
  V->Loaded();
  EXPECT_EQ(C->World(), V->Items());
  EXPECT_EQ(Log.CountContaining(
                "Camera in viewport \"MyViewport\" was not part of Viewport.Items, adding it to Viewport.Items"),
            1);
  EXPECT_EQ(Warnings.CountContaining("AutoCamera is deprecated (on TTavrelViewport named \"MyViewport\"). Instead: "
                                     "It is simpler to set camera at design-time explicitly"),
            1);
  EXPECT_EQ(Warnings.CountContaining("UseGlobalFog is deprecated (on TTavrelViewport named \"MyViewport\"). "
                                     "Instead: Assign TTavrelViewport.Fog to use fog, and leave deprecated "
                                     "MyViewport.Items.MainScene = nil"),
            1);
  EXPECT_EQ(Warnings.CountContaining("UseGlobalLights is deprecated (on TTavrelViewport named \"MyViewport\"). "
                                     "Instead: If you need to tweak lighting, then use regular TTavrelScene and set "
                                     "CastGlobalLights as needed; leave deprecated MyViewport.Items.MainScene = nil"),
            1);
}

// Unlike a viewport made in code, one read from a design gets no camera when the design names
// none, so that it does not add a camera the file lacks. Items still exists, but is empty.
TEST(ViewportCore, ReadFromDesignHasNoCameraOfItsOwn) {
  RegisterComponentSerialize();
  RegisterViewport();
  TComponent Owner(nullptr);
  TComponent* Loaded = LoadDesignFromString(R"({"$$ClassName" : "TTavrelViewport", "Name" : "V"})", &Owner);
  // The loader returns a plain TComponent, so the cast also checks that the right class was made;
  // a failed cast gives null and the ASSERT ends the test.
  auto* V = dynamic_cast<TTavrelViewport*>(Loaded);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->Camera(), nullptr);
  EXPECT_EQ(V->Items()->Count(), 0);
  ASSERT_NE(InputInteract(), nullptr);
  EXPECT_EQ(InputInteract()->Name(), "interact");
  EXPECT_EQ(InputInteract()->Caption, "Interact (press, open door)");
  EXPECT_TRUE(InputInteract()->MouseButtonUse());
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(ViewportCore, InteractionFailedSoundNoneByDefaultForgottenWhenFreed) {
  EXPECT_EQ(SoundEngine().InteractionFailedSound(), nullptr);
  auto* Sound = new TTavrelSound(nullptr);
  // The sound engine is global, so this setting would outlast the test. Freeing the sound clears
  // it, which both is the point of the test and leaves no dangling pointer for the tests after it.
  SoundEngine().SetInteractionFailedSound(Sound);
  EXPECT_EQ(SoundEngine().InteractionFailedSound(), Sound);
  delete Sound;
  EXPECT_EQ(SoundEngine().InteractionFailedSound(), nullptr);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

class ViewportDesign : public ::testing::Test {
 protected:
  // The designs below name classes of several modules, and a class has to be registered before the
  // loader can make it from its name.
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
    RegisterTransform();
    RegisterScene();
    RegisterViewport();
  }
};

TEST_F(ViewportDesign, CameraOfTheFileOnly) {
  TComponent Owner(nullptr);
  // The text names Cam as the camera before the Items block that defines it, so the loader has to
  // resolve the reference once the later part has been read.
  auto* V = dynamic_cast<TTavrelViewport*>(LoadDesignFromString(R"({"$$ClassName" : "TTavrelViewport",
    "Name" : "V", "Camera" : "Cam",
    "Items" : {"$$ClassName" : "TTavrelRootTransform", "$Children" : [ {"$$ClassName" : "TTavrelCamera", "Name" : "Cam"} ]}})",
                                                                &Owner));
  ASSERT_NE(V, nullptr);
  ASSERT_NE(V->Camera(), nullptr);
  EXPECT_EQ(V->Camera()->Name(), "Cam");
  // Just one child in Items shows that the viewport did not add a camera of its own next to the
  // one in the file.
  EXPECT_EQ(V->Items()->Count(), 1);
  EXPECT_EQ(V->Camera()->World(), V->Items());
}

TEST_F(ViewportDesign, CameraOutsideItemsIsAddedWithLogLine) {
  TComponent Owner(nullptr);
  // The collector has to exist before loading, because the line is logged while the design is
  // being read.
  testing::TLogCollector Log;
  // Cam is a non-visual component of the root, outside any world. In contrast to the test that
  // calls Loaded by hand, here the loading itself has to move it into Items.
  TComponent* Root = LoadDesignFromString(R"({"$$ClassName" : "TTavrelUserInterface", "Name" : "Root",
    "$NonVisualComponents" : [ {"$$ClassName" : "TTavrelCamera", "Name" : "Cam"} ],
    "$Children" : [ {"$$ClassName" : "TTavrelViewport", "Name" : "V", "Camera" : "Cam"} ]})",
                                          &Owner);
  ASSERT_NE(Root, nullptr);
  // The loader returns the root, so the viewport nested in it is looked up by name through Owner.
  auto* V = FindComponentOrFail<TTavrelViewport>(&Owner, "V");
  ASSERT_NE(V->Camera(), nullptr);
  EXPECT_EQ(V->Camera()->Name(), "Cam");
  EXPECT_EQ(V->Camera()->World(), V->Items());
  EXPECT_EQ(Log.CountContaining("Camera in viewport \"V\" was not part of Viewport.Items, adding it to Viewport.Items"),
            1);
}

}  // namespace
}  // namespace tavrel
