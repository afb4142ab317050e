/*
 * Runs a container without a real window by calling its Event methods directly, and checks which
 * controls hear of an event, in what order and how often. Controls and views append to a shared
 * log, so most expectations are exact call sequences. Motions are only queued by EventMotion, and
 * EventUpdate delivers them, polls the devices and advances tooltips. Later tests cover the view
 * stack, pointer lock, the inspector, game controllers and a 3D mouse. Timer source, controllers,
 * touch switch and inspector key are process-wide, so a test that changes one puts it back before
 * it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelTimeUtils.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelGameControllers.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIPointerLock.h"
#include "ui/TavrelUIView.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TLogControl;
using test::TTestContainer;
using test::TWarningCapture;

using TLog = std::vector<std::string>;

// Controls are visited from front to back, and inside one branch the preview goes from parent to
// child, then the press from child to parent. The whole branch of Parent is finished before Back
// is asked. The first handler to return true ends the walk.
TEST(UIContainer, PreviewThenPressOrder) {
  TLog Log;
  TTestContainer C;
  TLogControl Back(nullptr, "Back", &Log), Parent(nullptr, "Parent", &Log), Child(nullptr, "Child", &Log);
  C.Controls().InsertFront(&Back);
  C.Controls().InsertFront(&Parent);
  Parent.InsertFront(&Child);
  EXPECT_FALSE(C.EventPress(InputKey({10, 10}, keyA, "a")));
  EXPECT_EQ(Log, (TLog{"Parent.PreviewPress", "Child.PreviewPress", "Child.Press", "Parent.Press",
                       "Back.PreviewPress", "Back.Press"}));
  Log.clear();
  Parent.HandlePreviewPress = true;
  EXPECT_TRUE(C.EventPress(InputKey({10, 10}, keyA, "a")));
  EXPECT_EQ(Log, (TLog{"Parent.PreviewPress"}));
  Log.clear();
  Parent.HandlePreviewPress = false;
  // Child handles the press itself, so neither its parent nor Back is asked.
  Child.HandlePress = true;
  EXPECT_TRUE(C.EventPress(InputKey({10, 10}, keyA, "a")));
  EXPECT_EQ(Log, (TLog{"Parent.PreviewPress", "Child.PreviewPress", "Child.Press"}));
  // A key press away from the controls reaches none of them.
  Log.clear();
  EXPECT_FALSE(C.EventPress(InputKey({500, 500}, keyA, "a")));
  EXPECT_TRUE(Log.empty());
}

TEST(UIContainer, FingerCaptureUntilLastButton) {
  TLog Log;
  TTestContainer C;
  TLogControl A(nullptr, "A", &Log), B(nullptr, "B", &Log);
  B.SetTranslation({200, 0});
  C.Controls().InsertFront(&A);
  C.Controls().InsertFront(&B);
  A.HandlePress = true;
  C.EventPress(InputMouseButton({10, 10}, buttonLeft, 0));
  C.EventPress(InputMouseButton({10, 10}, buttonRight, 0));
  // The first handled press captured finger 0 for A, and the second button leaves that capture as
  // it is.
  EXPECT_EQ(C.FingerCapture(0), &A);
  Log.clear();
  // The motion over B goes to A alone.
  C.EventMotion(InputMotion({10, 10}, {250, 10}, {buttonLeft, buttonRight}, 0));
  // The motion was queued until now. Its new position, x = 250, lies over B, which must hear
  // nothing while A holds the finger.
  C.EventUpdate();
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "A.Motion"), 1);
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "B.Motion"), 0);
  Log.clear();
  C.EventRelease(InputMouseButton({250, 10}, buttonLeft, 0));
  EXPECT_EQ(Log, (TLog{"A.Release"}));
  // The right button is still down, so the capture stays with A until that one is released too.
  EXPECT_EQ(C.FingerCapture(0), &A);
  Log.clear();
  C.EventRelease(InputMouseButton({250, 10}, buttonRight, 0));
  EXPECT_EQ(Log, (TLog{"A.Release"}));
  EXPECT_EQ(C.FingerCapture(0), nullptr);
  // A wheel changes no pointer state and captures nothing.
  const TVector2 Before = C.MousePosition();
  C.EventPress(InputMouseWheel({10, 10}, 1, true));
  EXPECT_EQ(C.FingerCapture(0), nullptr);
  EXPECT_EQ(C.MousePosition().X, Before.X);
  EXPECT_TRUE(C.MousePressed().Empty());
}

TEST(UIContainer, MotionMergingAndMousePosition) {
  TLog Log;
  TTestContainer C;
  TLogControl A(nullptr, "A", &Log);
  A.SetFullSize(true);
  C.Controls().InsertFront(&A);
  TInputMotion M1 = InputMotion({1, 1}, {5, 5}, {}, 0);
  M1.MoveSum = {1, 2};
  TInputMotion M2 = InputMotion({5, 5}, {9, 7}, {}, 0);
  M2.MoveSum = {3, 4};
  C.EventMotion(M1);
  C.EventMotion(M2);
  EXPECT_TRUE(A.Motions.empty());
  C.EventUpdate();
  ASSERT_EQ(A.Motions.size(), 1u);
  // Both motions have the same buttons and finger, so they arrive as one: the old position of the
  // first, the position of the last, MoveSum added up as 1 + 3 = 4 and 2 + 4 = 6, and Delta 9 - 1
  // = 8.
  EXPECT_EQ(A.Motions[0].OldPosition.X, 1);
  EXPECT_EQ(A.Motions[0].Position.X, 9);
  EXPECT_EQ(A.Motions[0].MoveSum.X, 4);
  EXPECT_EQ(A.Motions[0].MoveSum.Y, 6);
  EXPECT_EQ(A.Motions[0].Delta.X, 8);
  EXPECT_EQ(C.MousePosition().X, 9);
  // Other buttons between them: two dispatches in order.
  A.Motions.clear();
  C.EventMotion(InputMotion({9, 7}, {10, 7}, {}, 0));
  // The button set differs from the motion before and the one after, so nothing may be merged
  // across it and three motions arrive.
  C.EventMotion(InputMotion({10, 7}, {11, 7}, {buttonLeft}, 0));
  C.EventMotion(InputMotion({11, 7}, {12, 7}, {}, 0));
  C.EventUpdate();
  ASSERT_EQ(A.Motions.size(), 3u);
  EXPECT_EQ(A.Motions[1].Position.X, 11);
}

TEST(UIContainer, ThousandQueuedMotionsGiveOneDispatch) {
  TLog Log;
  TTestContainer C;
  TLogControl A(nullptr, "A", &Log);
  A.SetFullSize(true);
  C.Controls().InsertFront(&A);
  for (int I = 0; I < 1000; ++I)
    C.EventMotion(InputMotion({float(I), 0}, {float(I + 1), 0}, {buttonLeft}, 0));
  C.EventUpdate();
  ASSERT_EQ(A.Motions.size(), 1u);
  // The merged motion runs from x = 0 to x = 1000, so no distance is lost although A is called
  // once.
  EXPECT_EQ(A.Motions[0].Delta.X, 1000);
}

TEST(UIContainer, UpdateOrderAndHandleInput) {
  TLog Log;
  TTestContainer C;
  TLogControl Back(nullptr, "Back", &Log), Front(nullptr, "Front", &Log), Child(nullptr, "Child", &Log),
      Away(nullptr, "Away", &Log);
  Away.SetTranslation({400, 400});
  C.Controls().InsertFront(&Away);
  C.Controls().InsertFront(&Back);
  C.Controls().InsertFront(&Front);
  Front.InsertFront(&Child);
  C.StoreMousePosition({10, 10});
  // Child will clear HandleInput in its Update. The controls after it are still updated but see
  // false, including Away, which is not under the pointer.
  Child.TakeInput = true;
  C.EventUpdate();
  // Controls under the pointer come first, front to back with a child before its parent, and the
  // rest follow.
  EXPECT_EQ(Log, (TLog{"Child.Update", "Front.Update", "Back.Update", "Away.Update"}));
  EXPECT_EQ(Child.UpdateHandleInput, (std::vector<bool>{true}));
  EXPECT_EQ(Front.UpdateHandleInput, (std::vector<bool>{false}));
  EXPECT_EQ(Back.UpdateHandleInput, (std::vector<bool>{false}));
  EXPECT_EQ(Away.UpdateHandleInput, (std::vector<bool>{false}));
  // Captured and forced controls are updated once per frame too.
  C.SetForceCaptureInput(&Back);
  C.SetFingerCapture(0, &Back);
  Log.clear();
  C.EventUpdate();
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "Back.Update"), 1);
  // Back is now forced, captured and under the pointer at once. It moves to the head of the order
  // and must not be updated again when the walk reaches it by its other roles.
  EXPECT_EQ(Log.front(), "Back.Update");
}

TEST(UIContainer, TenThousandCulledControlsGetNoHandlerCall) {
  TLog Log;
  TTestContainer C;
  std::vector<std::unique_ptr<TLogControl>> Controls;
  for (int I = 0; I < 10000; ++I) {
    Controls.push_back(std::make_unique<TLogControl>(nullptr, "", &Log));
    Controls.back()->SetCulling(true);
    Controls.back()->SetTranslation({-5000, -5000});
    C.Controls().InsertFront(Controls.back().get());
  }
  C.EventRender();  // culling finds them outside
  // The first render is setup and may have logged calls, so the log starts empty for the frame
  // that is checked.
  Log.clear();
  C.EventPress(InputMouseButton({10, 10}, buttonLeft, 0));
  C.EventUpdate();
  C.EventBeforeRender();
  C.EventRender();
  EXPECT_TRUE(Log.empty());
  for (auto& X : Controls) ASSERT_EQ(X->Renders, 0);
  // Moved back in, it is drawn again.
  Controls[0]->SetTranslation({0, 0});
  // Visibility is worked out again during a render, so a control that moved back needs one render
  // before CullingVisible turns true.
  C.EventRender();
  EXPECT_EQ(Controls[0]->CullingVisible(), true);
}

class TFreeingControl : public TLogControl {
 public:
  using TLogControl::TLogControl;
  bool Press(const TInputPressRelease&) override {
    // Nothing after this may touch a member. Returning false makes the container go on with the
    // walk, although the control it has just called no longer exists.
    delete this;
    return false;
  }
};

TEST(UIContainer, ControlFreedInItsHandlerIsNotTouched) {
  TLog Log;
  TTestContainer C;
  TLogControl Back(nullptr, "Back", &Log);
  // Has to be on the heap because its Press deletes it.
  auto* F = new TFreeingControl(nullptr, "Freeing", &Log);
  C.Controls().InsertFront(&Back);
  C.Controls().InsertFront(F);
  TWarningCapture W;
  C.EventPress(InputMouseButton({10, 10}, buttonLeft, 0));
  // The warning has the control's own name but gives its class as TTavrelUserInterface.
  EXPECT_TRUE(W.Contains("Component \"Freeing\" (class \"TTavrelUserInterface\") is being destroyed while processing its "
                         "own event \"Press\"."));
  EXPECT_EQ(C.Controls().Count(), 1);
  // The freed control left the list, and the walk still went on to the one behind it.
  EXPECT_EQ(Log.back(), "Back.Press");
}

TEST(UIContainer, ControlsRemovedDuringPressWalk) {
  TLog Log;
  TTestContainer C;
  TLogControl A(nullptr, "A", &Log), B(nullptr, "B", &Log), D(nullptr, "D", &Log);
  C.Controls().InsertFront(&A);
  C.Controls().InsertFront(&B);
  C.Controls().InsertFront(&D);
  struct TRemover {
    TTestContainer* C;
    TTavrelUserInterface *X, *Y;
    void On(TTavrelUserInterface*, const TInputPressRelease&, bool&) {
      // X is the next control of the walk and Y the one whose handler is running. Removing both
      // must neither make the walk skip A nor let B be called after its removal.
      C->Controls().Remove(X);
      C->Controls().Remove(Y);
    }
  } R{&C, &B, &D};
  D.OnPress = {&R, &TRemover::On};
  C.EventPress(InputKey({10, 10}, keyA, "a"));
  EXPECT_EQ(Log, (TLog{"D.PreviewPress", "D.Press", "A.PreviewPress", "A.Press"}));
}

TEST(UIContainer, UIScaleTable) {
  struct TCase {
    TUIScaling S;
    float RW, RH, W, H, Expected;
  };
  // For 1600 x 900 shown in 800 x 900 the ratios are 0.5 and 1: enclose takes the smaller, fit the
  // larger. In a 900 x 1600 container auto orientation swaps the reference and gets 1, while plain
  // enclose gets 900 / 1600 = 0.5625. A reference side of 0 is left out, so 450 / 900 = 0.5
  // decides, and with both at 0 the scale is 1. DPI scaling is 144 / 96 = 1.5.
  const TCase Cases[] = {
      {usEncloseReferenceSize, 1600, 900, 800, 900, 0.5f},
      {usFitReferenceSize, 1600, 900, 800, 900, 1.0f},
      {usEncloseReferenceSizeAutoOrientation, 1600, 900, 900, 1600, 1.0f},
      {usEncloseReferenceSize, 1600, 900, 900, 1600, 0.5625f},
      {usEncloseReferenceSize, 0, 900, 100, 450, 0.5f},
      {usFitReferenceSize, 0, 900, 100, 450, 0.5f},
      {usEncloseReferenceSizeAutoOrientation, 0, 900, 100, 450, 0.5f},
      {usEncloseReferenceSize, 0, 0, 100, 450, 1.0f},
      {usNone, 1600, 900, 800, 900, 1.0f},
      {usExplicitScale, 0, 0, 1, 1, 3.0f},
      {usDpiScale, 0, 0, 1, 1, 1.5f},
  };
  for (const TCase& C : Cases)
    EXPECT_FLOAT_EQ(TTavrelContainer::CalculateUIScale(C.S, C.RW, C.RH, 3.0f, 144, C.W, C.H), C.Expected) << int(C.S);
  // A value outside the enumeration raises an error instead of falling back to some scale.
  EXPECT_THROW(TTavrelContainer::CalculateUIScale(static_cast<TUIScaling>(9), 0, 0, 1, 96, 1, 1), EInternalError);
  TTestContainer Closed(800, 600, false);
  Closed.SetUIReferenceWidth(400);
  Closed.SetUIScaling(usEncloseReferenceSize);
  // The reference width alone would give 800 / 400 = 2, but a container that is not open keeps
  // scale 1.
  EXPECT_EQ(Closed.UIScale(), 1.0f);
  TTestContainer Open(800, 600);
  Open.SetDpi(192);
  // The DPI has no effect until scaling by DPI is chosen, and then gives 192 / 96 = 2.
  EXPECT_EQ(Open.UIScale(), 1.0f);
  Open.SetUIScaling(usDpiScale);
  EXPECT_EQ(Open.UIScale(), 2.0f);
}

TEST(UIContainer, SafeBorders) {
  TTestContainer C;
  C.SetUIExplicitScale(2);
  C.SetUIScaling(usExplicitScale);
  TTavrelStringList Message;
  // After the name come the borders in the order top, right, bottom, left. They are in real pixels
  // and are stored divided by the UI scale of 2, so 10 becomes 5 and 40 becomes 20.
  for (const char* S : {"safe-borders", "10", "20", "30", "40"}) Message.Add(S);
  EXPECT_TRUE(C.MessageReceived(Message, nullptr));
  TBorder* B = C.GetSafeBorders();
  EXPECT_EQ(B->Top(), 5);
  EXPECT_EQ(B->Right(), 10);
  EXPECT_EQ(B->Bottom(), 15);
  EXPECT_EQ(B->Left(), 20);
  TTavrelStringList Other;
  // The name without its four values is reported as not handled.
  Other.Add("safe-borders");
  EXPECT_FALSE(C.MessageReceived(Other, nullptr));
}

TTimerValue GFakeTime = 1;
// Time stands still except where a test adds to GFakeTime, so frame lengths and delays are exact.
TTimerValue FakeTimer() { return GFakeTime; }

TEST(UIContainer, Tooltips) {
  SetTimerSource(&FakeTimer);
  GFakeTime = 1000;
  TLog Log;
  TTestContainer C;
  TLogControl A(nullptr, "A", &Log);
  TTavrelUserInterface Tip(nullptr);
  // The tooltip starts hidden; the container turns Exists on and off as it shows and hides it.
  Tip.SetExists(false);
  A.SetTooltipControl(&Tip);
  C.Controls().InsertFront(&A);
  C.StoreMousePosition({10, 10});
  C.EventUpdate();  // comes to rest
  GFakeTime += TimerFrequency();  // exactly the delay
  C.EventUpdate();
  EXPECT_EQ(C.TooltipParent(), nullptr);
  // The pointer has to rest for longer than the delay, so a hundredth of a second more is what
  // brings the tooltip up.
  GFakeTime += TimerFrequency() / 100;
  C.EventUpdate();
  EXPECT_EQ(C.TooltipParent(), &A);
  EXPECT_TRUE(Tip.Exists());
  // The container refuses to suspend while a tooltip is showing, and allows it again once the
  // tooltip is gone.
  EXPECT_FALSE(C.AllowSuspendForInput());
  // Moving by 11 is enough to take the tooltip down in the next update.
  C.StoreMousePosition({21, 10});
  C.EventUpdate();
  EXPECT_EQ(C.TooltipParent(), nullptr);
  EXPECT_FALSE(Tip.Exists());
  EXPECT_TRUE(C.AllowSuspendForInput());
  // The timer source is shared with the tests that run later, so the fake one must not stay in
  // place.
  SetTimerSource(nullptr);
}

TEST(UIContainer, FocusAndCursor) {
  TLog Log;
  TTestContainer C;
  TLogControl Back(nullptr, "Back", &Log), Front(nullptr, "Front", &Log), Forced(nullptr, "Forced", &Log);
  Back.SetFullSize(true);
  Forced.SetTranslation({500, 500});
  C.Controls().InsertFront(&Back);
  C.Controls().InsertFront(&Front);
  C.Controls().InsertFront(&Forced);
  C.StoreMousePosition({10, 10});
  // A forced hidden cursor wins even from a control further back, over the hand that Front asks
  // for.
  Back.SetCursor(mcForceNone);
  Front.SetCursor(mcHand);
  C.SetForceCaptureInput(&Forced);
  C.UpdateFocusAndMouseCursor();
  ASSERT_EQ(C.Focus().size(), 3u);
  // The forced control belongs to the focus although the pointer is far from it, and it is listed
  // last.
  EXPECT_EQ(C.Focus().back(), &Forced);
  EXPECT_TRUE(Back.Focused());
  EXPECT_TRUE(Forced.Focused());
  EXPECT_EQ(C.LastCursor, mcForceNone);
  // Without the window focus the hidden cursor must not be kept, so the default one comes back.
  C.FocusedValue = false;
  C.UpdateFocusAndMouseCursor();
  EXPECT_EQ(C.LastCursor, mcDefault);
  C.FocusedValue = true;
  Back.SetCursor(mcDefault);
  C.UpdateFocusAndMouseCursor();
  EXPECT_EQ(C.LastCursor, mcHand);
  // The override beats whatever the controls under the pointer want, here the hand of Front.
  C.SetOverrideCursor(mcWait);
  C.UpdateFocusAndMouseCursor();
  EXPECT_EQ(C.LastCursor, mcWait);
  // A detached control loses focus.
  C.Controls().Remove(&Front);
  EXPECT_FALSE(Front.Focused());
}

TEST(UIContainer, ContextOpenAndClose) {
  TLog Log;
  TTestContainer C(800, 600, false);
  TLogControl A(nullptr, "A", &Log), B(nullptr, "B", &Log);
  // A control that does not exist for input and drawing still has to hear of the context opening
  // and closing, so that its resources follow the context.
  B.SetExists(false);
  C.Controls().InsertFront(&A);
  A.InsertFront(&B);
  C.SetOpen(true);
  C.EventOpen(2);
  EXPECT_EQ(A.Opens, 1);
  EXPECT_EQ(B.Opens, 1);
  C.EventClose(2);
  EXPECT_EQ(A.Closes, 1);
  EXPECT_EQ(B.Closes, 1);
}

// ---------------------------------------------------------------------------------------------
// Pointer lock and inspector

TEST(UIPointerLock, DesktopDeltaTable) {
  // The centre of this container, (400, 300), is the place the locked pointer is sent back to.
  TTestContainer C(800, 600);
  TTavrelAbstractPointerLock& L = C.PointerLock();
  L.SetLocked(true);
  EXPECT_EQ(C.PointerLockCursor(), mcForceNone);
  // The first motion after locking reports nothing.
  EXPECT_EQ(L.MotionDelta(InputMotion({400, 300}, {410, 300}, {}, 0)).X, 0);
  TVector2 D = L.MotionDelta(InputMotion({400, 300}, {420, 300}, {}, 0));
  EXPECT_EQ(D.X, 20);
  EXPECT_EQ(C.MousePosition().X, 1);  // not moved
  // The pointer strayed 300 from the centre, so it is moved back to x = 400, and that jump of 400
  // - 700 = -300 is remembered as the correction.
  D = L.MotionDelta(InputMotion({400, 300}, {700, 300}, {}, 0));
  EXPECT_EQ(D.X, 300);
  EXPECT_EQ(C.MousePosition().X, 400);
  auto& Desktop = static_cast<TTavrelDesktopPointerLock&>(L);
  EXPECT_EQ(Desktop.Correction.X, -300);
  // This event still starts at 700 and thus contains the jump: 405 - 700 = -295, and taking away
  // the correction of -300 leaves the real movement of 5.
  D = L.MotionDelta(InputMotion({700, 300}, {405, 300}, {}, 0));
  EXPECT_EQ(D.X, -295 + 300);
  L.IgnoreNextMotion();
  EXPECT_EQ(L.MotionDelta(InputMotion({400, 300}, {500, 300}, {}, 0)).X, 0);
  // Without the window focus the movement is not meant for the application and counts as 0.
  C.FocusedValue = false;
  EXPECT_EQ(L.MotionDelta(InputMotion({400, 300}, {500, 300}, {}, 0)).X, 0);
  L.SetLocked(false);
  EXPECT_EQ(C.PointerLockCursor(), mcDefault);
}

TEST(UIPointerLock, InspectorTriggers) {
  TInputInspector I(nullptr);
  // With no key configured, an event that carries keyNone must not match by accident.
  EXPECT_FALSE(I.IsEvent(InputKey({}, keyNone, "")));
  I.Key = keyF8;
  EXPECT_TRUE(I.IsEvent(InputKey({}, keyF8, "")));
  // Modifiers have to match exactly, so Ctrl+F8 does not trigger a plain F8.
  EXPECT_FALSE(I.IsEvent(InputKey({}, keyF8, "", {mkCtrl})));
  EXPECT_EQ(I.ToString(), "F8");
  I.KeyModifiers = {mkCtrl, mkShift};
  EXPECT_EQ(I.ToString(), "Ctrl+Shift+F8");
  I.Key = keyNone;
  I.PressFingers = 3;
  EXPECT_EQ(I.ToString(), "Press 3 fingers");
  TTestContainer C;
  EXPECT_FALSE(I.IsPressed(&C, 5));  // not a touch device
}

// ---------------------------------------------------------------------------------------------
// View stack

class TLogView : public TTavrelView {
 public:
  // The name is set because it prefixes the log entries, which tells several views in one log
  // apart.
  TLogView(const std::string& AName, TLog* ALog) : TTavrelView(nullptr), Log(ALog) { SetName(AName); }
  TLog* Log;
  // When set, Start tries to change the view from inside a lifecycle method, which the container
  // has to refuse.
  TTavrelContainer* SetViewInStart = nullptr;

 protected:
  void Start() override {
    Log->push_back(Name() + ".Start");
    if (SetViewInStart) SetViewInStart->SetView(nullptr);
  }
  void Stop() override { Log->push_back(Name() + ".Stop"); }
  void Resume() override { Log->push_back(Name() + ".Resume"); }
  void Pause() override { Log->push_back(Name() + ".Pause"); }
};

TEST(UIViewStack, ReplaceAndPopOrders) {
  TLog Log;
  TTestContainer C;
  TLogView A("A", &Log), B("B", &Log), V("V", &Log);
  C.SetView(&A);
  EXPECT_EQ(Log, (TLog{"A.Start", "A.Resume"}));
  EXPECT_EQ(C.FrontView(), &A);
  EXPECT_EQ(C.Controls().IndexOf(&A), 0);
  Log.clear();
  // Setting the view that is already alone on the stack does nothing, so it is not stopped and
  // started again.
  C.SetView(&A);
  EXPECT_TRUE(Log.empty());
  C.SetView(&B);
  // The old view is paused and stopped completely before the new one starts, so the two are not
  // active at the same time.
  EXPECT_EQ(Log, (TLog{"A.Pause", "A.Stop", "B.Start", "B.Resume"}));
  Log.clear();
  C.PopView();
  EXPECT_EQ(Log, (TLog{"B.Pause", "B.Stop"}));
  EXPECT_EQ(C.ViewStackCount(), 0);
  TWarningCapture W;
  // Naming the expected view turns a pop of an empty stack into a warning, while the plain pop
  // further down is silent.
  C.PopView(&A);
  EXPECT_TRUE(W.Contains("Cannot pop UI view, stack is empty"));
  C.PopView();  // no-op on an empty stack
  C.SetView(&A);
  // V is not the front view, so the pop is refused with a warning. A stays on the stack, as its
  // Pause and Stop below show.
  C.PopView(&V);
  EXPECT_TRUE(W.Contains("Cannot pop UI view, front (top-most) view is expected to be TTavrelView, but is TTavrelView"));
  Log.clear();
  C.SetView(nullptr);
  EXPECT_EQ(Log, (TLog{"A.Pause", "A.Stop"}));
}

TEST(UIViewStack, ChangesFromPressHandlerWaitForTheEventEnd) {
  TLog Log;
  TTestContainer C;
  TLogView A("A", &Log), B("B", &Log);
  C.SetView(&A);
  struct TSwitch {
    TTestContainer* C;
    TTavrelView* Next;
    TLog* Log;
    void On(TTavrelUserInterface*, const TInputPressRelease&, bool& Handled) {
      // The change is put off until the event is over. Done at once, it would stop view A while
      // its own press handler is still running.
      C->SetView(Next);
      Log->push_back("handler done");
      Handled = true;
    }
  } S{&C, &B, &Log};
  A.OnPress = {&S, &TSwitch::On};
  Log.clear();
  C.EventPress(InputKey({5, 5}, keyA, "a"));
  EXPECT_EQ(Log, (TLog{"handler done", "A.Pause", "A.Stop", "B.Start", "B.Resume"}));
  EXPECT_EQ(C.FrontView(), &B);
}

TEST(UIViewStack, LifecycleRefusesChanges) {
  TLog Log;
  TTestContainer C;
  TLogView A("A", &Log);
  A.SetViewInStart = &C;
  try {
    // Start is called from within this SetView, so the error raised by the nested call comes out
    // here.
    C.SetView(&A);
    FAIL();
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find("Cannot do TTavrelContainer.SetView during view lifecycle method "
                                         "(TTavrelView.Start/Resume/Pause/Stop)"),
              std::string::npos);
  }
}

TEST(UIViewStack, FreedViewAndContainer) {
  TLog Log;
  auto* C = new TTestContainer;
  auto* A = new TLogView("A", &Log);
  C->SetView(A);
  Log.clear();
  // Freeing an active view pauses and stops it and takes it off the stack, so the container keeps
  // no pointer to it.
  delete A;
  EXPECT_EQ(Log, (TLog{"A.Pause", "A.Stop"}));
  EXPECT_EQ(C->ViewStackCount(), 0);
  TLogView B("B", &Log);
  C->SetView(&B);
  Log.clear();
  // B outlives the container, which has to stop it and leave it inactive instead of freeing it.
  delete C;
  EXPECT_EQ(Log, (TLog{"B.Pause", "B.Stop"}));
  EXPECT_FALSE(B.Active());
}

TEST(UIViewStack, InterceptInputAndAfterRender) {
  TLog Log;
  TTestContainer C;
  TLogView A("A", &Log);
  A.InterceptInput = true;
  C.SetView(&A);
  // No control handles the key, yet the event counts as handled because the view intercepts input.
  EXPECT_TRUE(C.EventPress(InputKey({5, 5}, keyA, "a")));
  int Calls = 0;
  struct TCounter {
    int* N;
    void On(TObject*) { ++*N; }
  } Counter{&Calls};
  // The callback waits for a render and is then called from the next update, once. The update
  // before any render and the render itself leave the count at 0.
  A.WaitForRenderAndCall({&Counter, &TCounter::On});
  C.EventUpdate();
  EXPECT_EQ(Calls, 0);
  C.EventRender();
  EXPECT_EQ(Calls, 0);
  C.EventUpdate();
  EXPECT_EQ(Calls, 1);
  C.EventUpdate();
  EXPECT_EQ(Calls, 1);
}

// ---------------------------------------------------------------------------------------------
// Game controllers and the 3D mouse

class TFakeJoysticks : public TJoystickApi {
 public:
  // These three lists are parallel and indexed by the device id. They are read with at(), so an
  // entry a test forgot to add throws instead of reading past the end.
  std::vector<TCaps> Devices;
  std::vector<TState> States;
  std::vector<int32_t> Results;
  uint32_t NumDevs() override { return static_cast<uint32_t>(Devices.size()); }
  int32_t GetDevCaps(uint32_t Id, TCaps& Caps) override {
    Caps = Devices.at(Id);
    return 0;
  }
  int32_t GetPos(uint32_t Id, TState& State) override {
    State = States.at(Id);
    // The result code is separate from the state, so a test can make a device fail while it stays
    // listed.
    return Results.at(Id);
  }
};

TEST(GameControllers, MappingsAndEvents) {
  auto Api = std::make_unique<TFakeJoysticks>();
  // The backend takes ownership below, and this plain pointer is kept to change the device's state
  // between polls.
  TFakeJoysticks* Fake = Api.get();
  TJoystickApi::TCaps Caps;
  Caps.Name = "Pad";
  Caps.NumButtons = 14;
  Caps.Caps = 16;  // a hat
  Fake->Devices.push_back(Caps);
  Fake->States.push_back({});
  Fake->Results.push_back(0);
  TGameControllers* G = Controllers();
  G->SetBackend(std::make_unique<TJoystickControllerManagerBackend>(G, std::move(Api)));
  G->DevicesChanged();  // before Initialize: nothing
  EXPECT_EQ(G->Count(), 0);
  G->Initialize();
  ASSERT_EQ(G->Count(), 1);
  auto* B = static_cast<TJoystickControllerBackend*>(G->Items(0)->InternalBackend());
  EXPECT_EQ(B->AxesCount, 4);
  struct TPov {
    uint32_t Pov;
    bool Up, Right, Down, Left;
  };
  // The four exact directions each press one D-pad button. The diagonal 4500 and the value 65535
  // press none, and they also release the button that the row before had set.
  for (const TPov& P : {TPov{0, true, false, false, false}, TPov{9000, false, true, false, false},
                        TPov{18000, false, false, true, false}, TPov{27000, false, false, false, true},
                        TPov{4500, false, false, false, false}, TPov{65535, false, false, false, false}}) {
    Fake->States[0].Pov = P.Pov;
    G->Poll();
    TGameController* C = G->Items(0);
    EXPECT_EQ(C->Pressed[gbDPadUp], P.Up) << P.Pov;
    EXPECT_EQ(C->Pressed[gbDPadRight], P.Right) << P.Pov;
    EXPECT_EQ(C->Pressed[gbDPadDown], P.Down) << P.Pov;
    EXPECT_EQ(C->Pressed[gbDPadLeft], P.Left) << P.Pov;
  }
  Fake->States[0].Pos[0] = 0;
  Fake->States[0].Pos[1] = 65535;
  // Bit 13 is the last of the 14 buttons declared and bit 20 lies beyond them. Bit 0 is the one
  // that turns into a press further down.
  Fake->States[0].Buttons = (1u << 0) | (1u << 13) | (1u << 20);
  G->Poll();
  // The raw range 0 to 65535 maps to -1 to 1 and the vertical axis is flipped, so X at 0 and Y at
  // 65535 both give -1.
  EXPECT_FLOAT_EQ(B->AxisLeft().X, -1);
  EXPECT_FLOAT_EQ(B->AxisLeft().Y, -1);
  EXPECT_TRUE(G->Items(0)->Pressed[gbSouth]);
  // The container turns the change into one press.
  TLog Log;
  TTestContainer Container;
  TLogControl A(nullptr, "A", &Log);
  A.SetFullSize(true);
  Container.Controls().InsertFront(&A);
  std::vector<TInputPressRelease> Presses;
  struct TRec {
    std::vector<TInputPressRelease>* P;
    void On(TTavrelUserInterface*, const TInputPressRelease& E, bool&) { P->push_back(E); }
  } Rec{&Presses};
  A.OnPress = {&Rec, &TRec::On};
  Container.EventUpdate();
  ASSERT_EQ(Presses.size(), 1u);
  EXPECT_EQ(Presses[0].EventType, itGameController);
  EXPECT_EQ(Presses[0].Controller.Button, gbSouth);
  EXPECT_EQ(Presses[0].Controller.Caption, "A");
  EXPECT_EQ(Presses[0].Controller.Meaning, gmConfirm);
  Container.EventUpdate();
  // The button is still held, but presses come from changes between two updates, so no second one
  // is sent.
  EXPECT_EQ(Presses.size(), 1u);
  // Unplugged: detected anew inside the poll.
  Fake->Results[0] = TJoystickApi::ResultUnplugged;
  G->Poll();
  EXPECT_EQ(G->Count(), 0);
  // The controllers object is shared by the whole process, so it is finalized before another test
  // could meet the fake backend.
  FinalizeGameControllers();
}

class TFake3DMouse : public T3DMouseDevice {
 public:
  bool Loaded() const override { return true; }
  void GetSensorTranslation(double& X, double& Y, double& Z, double& L) override {
    X = 1;
    Y = 2;
    Z = 3;
    L = 4;
  }
  void GetSensorRotation(double& X, double& Y, double& Z, double& A) override {
    X = 0;
    Y = 1;
    Z = 0;
    A = 0.5;
  }
};

class TSensorControl : public TTavrelUserInterface {
 public:
  using TTavrelUserInterface::TTavrelUserInterface;
  // Filled by translation and rotation alike, so one poll adds two entries.
  std::vector<float> Seconds;
  bool SensorTranslation(float, float, float, float, float S) override {
    Seconds.push_back(S);
    return true;
  }
  bool SensorRotation(float, float, float, float, float S) override {
    Seconds.push_back(S);
    return true;
  }
};

TEST(UIContainer, Mouse3dPoll) {
  SetTimerSource(&FakeTimer);
  GFakeTime = 5000;
  TTestContainer C;
  EXPECT_EQ(C.Mouse3d(), nullptr);  // no 3D mouse on this platform
  C.SetMouse3d(std::make_unique<TFake3DMouse>());
  TSensorControl S(nullptr);
  S.SetFullSize(true);
  C.Controls().InsertFront(&S);
  C.Fps().SetMaxStepSeconds(0);
  C.EventUpdate();  // the first frame reports 0 seconds
  S.Seconds.clear();
  // A frame of 0.12 seconds, longer than the poll interval. The expected values fit an interval of
  // 0.05: the handlers get 0.12 + 0.05 = 0.17, and the timer, lowered to -0.12, is raised three
  // times by 0.05 to 0.03.
  GFakeTime += TimerFrequency() * 12 / 100;
  C.EventUpdate();
  ASSERT_EQ(S.Seconds.size(), 2u);
  EXPECT_NEAR(S.Seconds[0], 0.17f, 1e-5);
  EXPECT_NEAR(C.Mouse3dPollTimer(), 0.03f, 1e-5);
  SetTimerSource(nullptr);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Sets the touch-device switch for one test.
struct TTouchDevice {
  // The value found at construction, restored by the destructor, so the switch is put back even
  // when an ASSERT leaves the test early.
  bool Old;
  TTouchDevice() : Old(ApplicationProperties()->TouchScreen()) { ApplicationProperties()->SetTouchScreen(true); }
  ~TTouchDevice() { ApplicationProperties()->SetTouchScreen(Old); }
};

TEST(UIPointerLock, InspectorFingerGesture) {
  TTouchDevice Touch;
  TTestContainer C;
  TInputInspector I(nullptr);
  I.PressFingers = 3;
  // Three fingers are held down from here on, the number the inspector waits for.
  for (uint32_t F = 0; F < 3; ++F) C.EventPress(InputMouseButton({10, 10}, buttonLeft, F));
  EXPECT_FALSE(I.IsPressed(&C, 0.4f));
  EXPECT_FALSE(I.IsPressed(&C, 0.4f));
  // Held time adds up over the calls: 0.4 + 0.4 = 0.8 is too short, and 1.1 triggers. The sum then
  // goes back to 0, so the gesture does not fire again at once.
  EXPECT_TRUE(I.IsPressed(&C, 0.3f));
  EXPECT_EQ(I.PressTimeAccumulated, 0);
  // A lifted finger restarts the count; on a touch device the release drops the touch.
  EXPECT_FALSE(I.IsPressed(&C, 0.9f));
  C.EventRelease(InputMouseButton({10, 10}, buttonLeft, 2));
  EXPECT_EQ(C.TouchesCount(), 2);
  // Without the restart the sum would be 0.9 + 0.5 = 1.4 and would trigger, but with two fingers
  // left the time is thrown away.
  EXPECT_FALSE(I.IsPressed(&C, 0.5f));
  EXPECT_EQ(I.PressTimeAccumulated, 0);
}

TEST(UIContainer, TouchDeviceFocusCallsNoSetFocused) {
  TTouchDevice Touch;
  std::vector<std::string> Log;
  TTestContainer C;
  TLogControl A(nullptr, "A", &Log);
  C.Controls().InsertFront(&A);
  C.StoreMousePosition({10, 10});
  C.UpdateFocusAndMouseCursor();
  // The control under the pointer is listed in the focus as usual, but on a touch device it is not
  // told, so its own Focused stays false.
  EXPECT_EQ(C.Focus().size(), 1u);
  EXPECT_FALSE(A.Focused());
}

TEST(UIContainer, InspectorKeyIsConsumed) {
  RegisterUIControls();
  InputInspector()->Key = keyF8;
  std::vector<std::string> Log;
  TTestContainer C;
  TLogControl A(nullptr, "A", &Log);
  A.SetFullSize(true);
  C.Controls().InsertFront(&A);
  EXPECT_TRUE(C.EventPress(InputKey({10, 10}, keyF8, "")));
  EXPECT_TRUE(Log.empty());
  ASSERT_NE(C.Inspector(), nullptr);
  // The last index is the front, so the inspector lies over the other controls.
  EXPECT_EQ(C.Controls().Items(C.Controls().Count() - 1), C.Inspector());
  C.EventRelease(InputKey({10, 10}, keyF8, ""));
  // The press alone was consumed; the release of the same key goes on to the controls.
  EXPECT_EQ(Log, (std::vector<std::string>{"A.Release"}));
  // The same key closes the inspector again, and the container drops its pointer to it.
  C.EventPress(InputKey({10, 10}, keyF8, ""));
  EXPECT_EQ(C.Inspector(), nullptr);
  // The key setting is global, so it is cleared to keep F8 from opening an inspector in later
  // tests.
  InputInspector()->Key = keyNone;
  FinalizeUIControls();
}

}  // namespace
}  // namespace tavrel
