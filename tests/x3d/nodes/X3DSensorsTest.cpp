// The sensors called directly with the matrices and keys the scene would pass: plane, cylinder
// and sphere drags (also under transforms), key and string sensors, visibility, touch.
#include <cmath>

#include "X3DNodesTestUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "ui/TavrelKeysMouse.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalSensor.h"
#include "x3d/nodes/generated/X3DNodesKeyDeviceSensor.h"
#include "x3d/nodes/generated/X3DNodesPointingDeviceSensor.h"

namespace x3dtest {
namespace {

// A sensor, its log and the matrices between sensor and scene.
template <class TNode>
struct TDrag {
  // Owned by the struct. The destructor body runs before the members are destroyed, so the node is
  // deleted while Log, which listens to it, still exists.
  TNode* Node = new TNode();
  TEventLog Log;
  // Identity by default: until Place is called, sensor and scene coordinates are the same, and the
  // expected values can be read straight off the rays.
  TMatrix4 ToScene = IdentityMatrix4, ToSensor = IdentityMatrix4;
  explicit TDrag(const std::vector<std::string>& Events) {
    for (const std::string& E : Events) Log.Listen(Node, E);
  }
  ~TDrag() { delete Node; }
  // Sets both matrices from one, so they stay inverse to each other. A matrix that can't be
  // inverted fails the assertion, but ASSERT_TRUE leaves just this method; the test body goes on.
  void Place(const TMatrix4& M) {
    ToScene = M;
    ASSERT_TRUE(M.TryInverse(ToSensor));
  }
  // Hit and the ray of Move are in scene coordinates. The matrices are handed over at the press,
  // as Drag takes none. Press, Move and Release use the fixed times 1, 2 and 3 in every drag.
  void Press(const TVector3& Hit) { Node->Activate(At(1), ToScene, ToSensor, Hit); }
  void Move(const TVector3& Origin, const TVector3& Direction) { Node->Drag(At(2), Origin, Direction); }
  void Release() { Node->Deactivate(At(3)); }
};

// The numbers of a logged value.
std::vector<float> Numbers(const std::string& Text) {
  // Reading stops at the first token that isn't a number, so malformed text gives a shorter list,
  // which ExpectNear then reports as a wrong size.
  std::vector<float> R;
  std::istringstream S(Text);
  float F;
  while (S >> F) R.push_back(F);
  return R;
}

// Compares number by number with a tolerance, for values that went through rotations or
// trigonometry and can't be matched as exact text. The sizes are asserted first because the loop
// indexes Expected by the length of Got.
void ExpectNear(const std::string& Text, std::vector<float> Expected) {
  const std::vector<float> Got = Numbers(Text);
  ASSERT_EQ(Got.size(), Expected.size()) << Text;
  for (size_t I = 0; I < Got.size(); ++I) EXPECT_NEAR(Got[I], Expected[I], 1e-4) << Text;
}

TEST(X3DPlaneSensor, DragAndClamp) {
  TDrag<TPlaneSensorNode> P({"isActive", "translation_changed", "trackPoint_changed"});
  P.Press(TVector3(0, 0, 0));
  // The ray from z = 5 along -Z meets the plane z = 0 at (1, 2, 0). The press was at the origin,
  // so the translation is the same. The order in the log matters too: trackPoint_changed comes
  // before translation_changed.
  P.Move(TVector3(1, 2, 5), TVector3(0, 0, -1));
  P.Release();
  EXPECT_EQ(P.Log.Items, (std::vector<std::string>{"isActive=TRUE", "trackPoint_changed=1 2 0",
                                                   "translation_changed=1 2 0", "isActive=FALSE"}));
  // The first drag left 1 2 0 in the offset, so it is set back to zero; otherwise the next result
  // would include it.
  P.Node->FdAutoOffset->SetValue(false);
  P.Node->FdOffset->SetValue(TVector3(0, 0, 0));
  // An axis is clamped when its minimum doesn't exceed its maximum. X has 0 to 0.5, so 1 becomes
  // 0.5; Y has minimum 0 above maximum -1, so 2 passes unchanged.
  P.Node->FdMaxPosition->SetValue(TVector2(0.5f, -1));
  P.Node->FdMinPosition->SetValue(TVector2(0, 0));
  P.Log.Clear();
  P.Press(TVector3(0, 0, 0));
  P.Move(TVector3(1, 2, 5), TVector3(0, 0, -1));
  EXPECT_EQ(P.Log.Of("translation_changed"), (std::vector<std::string>{"0.5 2 0"}));
  // A ray away from the plane sends nothing.
  P.Log.Clear();
  // Still the same drag, as nothing was released. From z = 5 along +Z the ray never reaches z = 0,
  // and neither the track point nor the translation is sent.
  P.Move(TVector3(1, 2, 5), TVector3(0, 0, 1));
  EXPECT_TRUE(P.Log.Items.empty());
}

TEST(X3DPlaneSensor, AutoOffset) {
  TDrag<TPlaneSensorNode> P({"translation_changed"});
  P.Press(TVector3(0, 0, 0));
  P.Move(TVector3(1, 2, 5), TVector3(0, 0, -1));
  P.Release();
  EXPECT_EQ(P.Log.Text(P.Node->FdOffset), "1 2 0");
  // The second drag starts from where the first ended.
  P.Press(TVector3(0, 0, 0));
  // The hit is (1, 0, 0) from the press point, added to the stored offset: (1, 2, 0) + (1, 0, 0) =
  // (2, 2, 0).
  P.Move(TVector3(1, 0, 5), TVector3(0, 0, -1));
  EXPECT_EQ(P.Log.Of("translation_changed").back(), "2 2 0");
  P.Release();
  // Pressed and released without motion: the offset stays.
  P.Press(TVector3(0, 0, 0));
  P.Release();
  EXPECT_EQ(P.Log.Text(P.Node->FdOffset), "2 2 0");
  // Without autoOffset every drag starts from the offset.
  P.Node->FdAutoOffset->SetValue(false);
  // Two rounds, because one couldn't show the difference: both give (2, 2, 0) + (1, 0, 0) = (3, 2,
  // 0), while a stored offset would make the second 4 2 0.
  for (int I = 0; I < 2; ++I) {
    P.Press(TVector3(0, 0, 0));
    P.Move(TVector3(1, 0, 5), TVector3(0, 0, -1));
    P.Release();
    EXPECT_EQ(P.Log.Of("translation_changed").back(), "3 2 0");
  }
}

TEST(X3DPlaneSensor, UnderRotatedAndMovedTransform) {
  TDrag<TPlaneSensorNode> P({"translation_changed", "trackPoint_changed"});
  // The sensor's XY plane turned to face scene +X, moved to x = 5.
  P.Place(TranslationMatrix(TVector3(5, 0, 0)) * RotationMatrixRad(HalfPi, TVector3(0, 1, 0)));
  P.Press(TVector3(5, 0, 0));
  // The quarter turn about Y takes the sensor's X to scene -Z and its Z to scene +X. The ray meets
  // x = 5 at (5, 1, -2), which is (0, 1, -2) from the press point in the scene, so X = 2 and Y = 1
  // in the sensor.
  P.Move(TVector3(9, 1, -2), TVector3(-1, 0, 0));
  ExpectNear(P.Log.Of("translation_changed").back(), {2, 1, 0});
  ExpectNear(P.Log.Of("trackPoint_changed").back(), {2, 1, 0});
}

TEST(X3DPlaneSensor, ProjectiveMatrixFallsBack) {
  TDrag<TPlaneSensorNode> P({"translation_changed"});
  TMatrix4 M = IdentityMatrix4;
  M.Data[0][3] = 1;  // w depends on x: directions cannot be transformed
  // Assigned directly instead of through Place, so ToSensor stays the identity. The drag must
  // still answer, with the 1 2 0 that an untransformed sensor gives.
  P.ToScene = M;
  P.Press(TVector3(0, 0, 0));
  P.Move(TVector3(1, 2, 5), TVector3(0, 0, -1));
  EXPECT_EQ(P.Log.Of("translation_changed"), (std::vector<std::string>{"1 2 0"}));
}

TEST(X3DCylinderSensor, DiskAndCylinder) {
  TDrag<TCylinderSensorNode> C({"rotation_changed"});
  // Off, so that the second press starts from angle zero and not from the angle of the disk drag.
  C.Node->FdAutoOffset->SetValue(false);
  // A press on the cap close to the axis selects disk mode. The ray down then meets the cap at (0,
  // 1, 0.1); turning from +X to +Z about +Y is a negative quarter turn.
  C.Press(TVector3(0.1f, 1, 0));
  EXPECT_TRUE(C.Node->DiskMode());
  C.Move(TVector3(0, 5, 0.1f), TVector3(0, -1, 0));
  ExpectNear(C.Log.Of("rotation_changed").back(), {0, 1, 0, -HalfPi});
  C.Release();
  // A press on the side selects cylinder mode, with radius 1 taken from the hit. The two rays meet
  // the surface at z = 1 and z = -1. Each angle is measured from the press point, not from the
  // previous move, hence -HalfPi and then HalfPi instead of a half turn.
  C.Press(TVector3(1, 0, 0));
  EXPECT_FALSE(C.Node->DiskMode());
  C.Move(TVector3(0, 0, 5), TVector3(0, 0, -1));
  ExpectNear(C.Log.Of("rotation_changed").back(), {0, 1, 0, -HalfPi});
  C.Move(TVector3(0, 0, -5), TVector3(0, 0, 1));
  ExpectNear(C.Log.Of("rotation_changed").back(), {0, 1, 0, HalfPi});
  C.Release();
}

TEST(X3DCylinderSensor, AngleLimitsAndTransform) {
  TDrag<TCylinderSensorNode> C({"rotation_changed"});
  C.Node->FdAutoOffset->SetValue(false);
  C.Node->FdMinAngle->SetValue(0);
  // Slightly below HalfPi, by about 0.0008. That is more than the tolerance of ExpectNear, so a
  // clamped angle can be told from an unclamped one.
  C.Node->FdMaxAngle->SetValue(1.57f);
  C.Place(TranslationMatrix(TVector3(10, 0, 0)));
  // The axis is now at x = 10, so this hit lies 1 away from it. The two rays would give -HalfPi
  // and HalfPi; the limits turn them into 0 and 1.57.
  C.Press(TVector3(11, 0, 0));
  C.Move(TVector3(10, 0, 5), TVector3(0, 0, -1));
  ExpectNear(C.Log.Of("rotation_changed").back(), {0, 1, 0, 0});
  C.Move(TVector3(10, 0, -5), TVector3(0, 0, 1));
  ExpectNear(C.Log.Of("rotation_changed").back(), {0, 1, 0, 1.57f});
  C.Release();
  // A minimum above the maximum switches the limits off, so the ray that was clamped to 0 now
  // gives its full -HalfPi.
  C.Node->FdMinAngle->SetValue(1);
  C.Node->FdMaxAngle->SetValue(0);  // free
  C.Press(TVector3(11, 0, 0));
  C.Move(TVector3(10, 0, 5), TVector3(0, 0, -1));
  ExpectNear(C.Log.Of("rotation_changed").back(), {0, 1, 0, -HalfPi});
}

TEST(X3DCylinderSensor, AutoOffsetKeepsTheAngle) {
  TDrag<TCylinderSensorNode> C({"rotation_changed"});
  C.Press(TVector3(1, 0, 0));
  C.Move(TVector3(0, 0, -5), TVector3(0, 0, 1));
  C.Release();
  // The release stores the last angle in the offset, here the quarter turn of the single move.
  EXPECT_NEAR(C.Node->FdOffset->Value(), HalfPi, 1e-5);
}

TEST(X3DSphereSensor, GreatCircle) {
  TDrag<TSphereSensorNode> S({"rotation_changed"});
  S.Place(TranslationMatrix(TVector3(0, 0, -5)));
  S.Press(TVector3(1, 0, -5));
  // The centre is (0, 0, -5) and the radius 1. The ray meets the sphere at its top, (0, 1, -5);
  // from +X to +Y is a quarter turn about +Z.
  S.Move(TVector3(0, 5, -5), TVector3(0, -1, 0));
  ExpectNear(S.Log.Of("rotation_changed").back(), {0, 0, 1, HalfPi});
  S.Release();
  // With autoOffset the next drag continues from there: another 90 degrees about Z.
  S.Press(TVector3(1, 0, -5));
  ExpectNear(S.Log.Text(S.Node->FdOffset), {0, 0, 1, HalfPi});
  S.Move(TVector3(0, 5, -5), TVector3(0, -1, 0));
  ExpectNear(S.Log.Of("rotation_changed").back(), {0, 0, 1, 2 * HalfPi});
}

TEST(X3DDragSensors, EnabledEndsDrags) {
  TPlaneSensorNode P;
  // Compares the change kind of the field alone; no drag is run here.
  EXPECT_EQ(P.FdEnabled->ChangeKind(), chDragSensorEnabled);
}

TEST(X3DPointingDeviceSensors, RegisterInTraverseState) {
  TPlaneSensorNode A, B;
  TX3DGraphTraverseState State;
  TX3DNode Other;
  // Stands for a sensor inherited from further up. The shared Replaced flag lets A drop it from
  // the list and B join A, so two entries remain and A is the first.
  State.PointingDeviceSensors().Add(&Other);
  State.Transformation.Translate(TVector3(1, 2, 3));
  bool Replaced = false;
  A.RegisterInTraverseState(&State, Replaced);
  B.RegisterInTraverseState(&State, Replaced);
  EXPECT_TRUE(Replaced);
  ASSERT_EQ(State.PointingDeviceSensors().Count(), 2);
  EXPECT_EQ(State.PointingDeviceSensors().Items(0), &A);
  EXPECT_EQ(MatrixTranslationPart(State.PointingDeviceSensors().Transformation.Transform).Z, 3);
}

TEST(X3DTouchSensor, OnTouch) {
  TTouchSensorNode T;
  int Touches = 0;
  T.OnTouch = TTouchSensorNotification::FromCallable(&Touches, [&Touches](TAbstractTouchSensorNode*) { ++Touches; });
  // The event is sent directly, without a pointing device, so the callback depends on touchTime
  // alone.
  T.EventTouchTime->Send(1.0, At(1));
  EXPECT_EQ(Touches, 1);
}

TEST(X3DKeySensor, ActionKeyCodes) {
  // F1 to F12 map to their own numbers and the navigation keys follow from 13 to 20. Keys without
  // an action code, such as Enter and Shift, give 0.
  const std::pair<TKey, int32_t> Cases[] = {{keyF1, 1},       {keyF12, 12},       {keyHome, 13},
                                            {keyEnd, 14},     {keyPageUp, 15},    {keyPageDown, 16},
                                            {keyArrowUp, 17}, {keyArrowDown, 18}, {keyArrowLeft, 19},
                                            {keyArrowRight, 20}, {keyEnter, 0},   {keyShift, 0}};
  for (const auto& [Key, Code] : Cases) EXPECT_EQ(ActionKeyCode(Key), Code) << int(Key);
}

TEST(X3DKeySensor, KeysAndModifiers) {
  TKeySensorNode K;
  TEventLog Log;
  for (const char* E : {"isActive", "actionKeyPress", "actionKeyRelease", "keyPress", "keyRelease", "shiftKey"})
    Log.Listen(&K, E);
  // Shift goes down twice with no release between, as with key repeat; the second press must not
  // send TRUE again.
  K.KeyDown(keyShift, "", At(1));
  K.KeyDown(keyShift, "", At(2));
  K.KeyUp(keyShift, "", At(3));
  EXPECT_EQ(Log.Of("shiftKey"), (std::vector<std::string>{"TRUE", "FALSE"}));
  Log.Clear();
  // F5 is reported as an action key with its code, while keyNone with text is reported as a
  // character. In both cases the key event comes before the change of isActive.
  K.KeyDown(keyF5, "", At(4));
  K.KeyUp(keyF5, "", At(5));
  K.KeyDown(keyNone, "x", At(6));
  K.KeyUp(keyNone, "x", At(7));
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"actionKeyPress=5", "isActive=TRUE", "actionKeyRelease=5",
                                                 "isActive=FALSE", "keyPress=x", "isActive=TRUE", "keyRelease=x",
                                                 "isActive=FALSE"}));
  Log.Clear();
  // The log is cleared before this write, so switching off a sensor with no key held must send
  // nothing either.
  K.FdEnabled->SetValue(false);
  K.KeyDown(keyF5, "", At(8));
  EXPECT_TRUE(Log.Items.empty());
}

TEST(X3DStringSensor, TypingBackspaceEnter) {
  TStringSensorNode S;
  TEventLog Log;
  for (const char* E : {"isActive", "enteredText", "finalText"}) Log.Listen(&S, E);
  S.KeyDown(keyNone, "a", At(1));
  S.KeyDown(keyNone, "b", At(2));
  S.KeyDown(keyBackSpace, "", At(3));
  S.KeyDown(keyNone, "c", At(4));
  S.KeyDown(keyShift, "", At(5));  // no text: nothing
  // Enter sends the final text, ends the activity and empties the buffer. It adds nothing to
  // enteredText, which stays at four entries.
  S.KeyDown(keyEnter, "\r", At(6));
  EXPECT_EQ(Log.Of("enteredText"), (std::vector<std::string>{"a", "ab", "a", "ac"}));
  EXPECT_EQ(Log.Of("finalText"), (std::vector<std::string>{"ac"}));
  EXPECT_EQ(Log.Of("isActive"), (std::vector<std::string>{"TRUE", "FALSE"}));
  EXPECT_EQ(S.EnteredText(), "");
  // A whole UTF-8 character goes; without deletionAllowed Backspace does nothing.
  Log.Clear();
  S.KeyDown(keyNone, "x", At(7));
  // One character in two bytes. Backspace comes next as the text "\b" with no key, and must remove
  // both bytes, or half a character would remain after "x".
  S.KeyDown(keyNone, "\xC4\x8D", At(8));
  S.KeyDown(keyNone, "\b", At(9));
  S.FdDeletionAllowed->SetValue(false);
  S.KeyDown(keyBackSpace, "", At(10));
  EXPECT_EQ(Log.Of("enteredText"), (std::vector<std::string>{"x", "x\xC4\x8D", "x"}));
}

TEST(X3DVisibilitySensor, ReportsChangesOnce) {
  TVisibilitySensorNode V;
  TEventLog Log;
  for (const char* E : {"isActive", "enterTime", "exitTime"}) Log.Listen(&V, E);
  // The calls at 2 and 4 repeat the current state and send nothing, so the times reported are 1
  // and 3, those of the real changes.
  V.SetIsActive(true, At(1));
  V.SetIsActive(true, At(2));
  V.SetIsActive(false, At(3));
  V.SetIsActive(false, At(4));
  EXPECT_EQ(Log.Items,
            (std::vector<std::string>{"isActive=TRUE", "enterTime=1", "isActive=FALSE", "exitTime=3"}));
}

TEST(X3DVisibilitySensor, Box) {
  TVisibilitySensorNode V;
  V.FdCenter->SetValue(TVector3(1, 0, 0));
  V.FdSize->SetValue(TVector3(2, 2, 2));
  // The box reaches half the size to each side of the centre: 1 - 1 = 0 and 1 + 1 = 2 along X.
  EXPECT_EQ(V.Box().Data[0].X, 0);
  EXPECT_EQ(V.Box().Data[1].X, 2);
  V.FdSize->SetValue(TVector3(2, -1, 2));
  // Must exist before Box is called, as the warning is given while the box is computed.
  TWarnings W;
  EXPECT_TRUE(V.Box().IsEmpty());
  EXPECT_EQ(W.Last(), "X3D|All VisibilitySensor.size components must be >= 0");
}

}  // namespace
}  // namespace x3dtest
