/*
 * Checks how a shortcut matches input events, reports being held, describes itself and joins the
 * global lists. The matching tests set keys, a character, mouse buttons or a wheel direction and
 * pass hand-built events to IsEvent, while the held-state test reads a container's pressed keys
 * and buttons instead. The last test works on process-wide lists, so it calls RegisterInputs first
 * and FinalizeInputs at the end, after which the list getters return null.
 */
#include <gtest/gtest.h>

#include "ui/TavrelInputs.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TTestContainer;

TEST(InputShortcut, KeyIgnoresModifiers) {
  TInputShortcut S(nullptr);
  S.Assign(keyW);
  EXPECT_TRUE(S.IsEvent(InputKey({}, keyW, "w", {mkCtrl})));
  EXPECT_FALSE(S.IsEvent(InputKey({}, keyS, "s")));
  EXPECT_FALSE(S.IsEvent(InputKey({}, keyNone, "")));
  EXPECT_FALSE(S.IsEvent(InputMouseButton({}, buttonLeft, 0)));
}

TEST(InputShortcut, MouseModifierConditions) {
  TInputShortcut S(nullptr);
  S.SetMouseButtonUse(true);
  S.SetMouseButton(buttonLeft);
  // Ctrl is checked but not in the required set, so it must be up; Shift is not checked, so
  // holding it does no harm.
  S.SetMouseButtonCheckModifiers({mkCtrl});
  EXPECT_FALSE(S.IsEvent(InputMouseButton({}, buttonLeft, 0, {mkCtrl})));
  EXPECT_TRUE(S.IsEvent(InputMouseButton({}, buttonLeft, 0, {mkShift})));
  EXPECT_FALSE(S.IsEvent(InputMouseButton({}, buttonRight, 0, {mkShift})));
  S.SetMouseButton2Use(true);
  S.SetMouseButton2(buttonRight);
  // The second button does not inherit the first button's modifier check, so Ctrl is accepted
  // here.
  EXPECT_TRUE(S.IsEvent(InputMouseButton({}, buttonRight, 0, {mkCtrl})));
}

TEST(InputShortcut, KeyStringAndCharacter) {
  TInputShortcut S(nullptr);
  S.SetCharacter('x');
  EXPECT_EQ(S.KeyString(), "x");
  EXPECT_TRUE(S.IsEvent(InputKey({}, keyNone, "x")));
  EXPECT_FALSE(S.IsEvent(InputKey({}, keyNone, std::string(1, '\0'))));
  S.SetCharacter('\0');
  EXPECT_EQ(S.KeyString(), "");
  // A string holding just a NUL character is stored as empty, both as the default and as the
  // current value.
  S.Assign(keyNone, keyNone, std::string(1, '\0'));
  EXPECT_EQ(S.DefaultKeyString, "");
  EXPECT_EQ(S.KeyString(), "");
  S.SetMouseWheel(mwUp);
  EXPECT_TRUE(S.IsEvent(InputMouseWheel({}, 1, true)));
  EXPECT_FALSE(S.IsEvent(InputMouseWheel({}, -1, true)));
  TInputPressRelease G;
  G.EventType = itGameController;
  EXPECT_FALSE(S.IsEvent(G));
}

TEST(InputShortcut, IsPressedValue) {
  TTestContainer Container;
  TInputShortcut S(nullptr);
  S.Assign(keyW, keyArrowUp);
  // Starting at -1 shows that a failed check still writes 0.
  float V = -1;
  EXPECT_FALSE(S.IsPressed(&Container, V));
  EXPECT_EQ(V, 0.0f);
  Container.Pressed()->KeyDown(keyArrowUp, "");
  EXPECT_TRUE(S.IsPressed(&Container, V));
  EXPECT_EQ(V, 1.0f);
  Container.Pressed()->Clear();
  S.Clear();
  S.SetMouseButtonUse(true);
  S.SetMouseButton(buttonMiddle);
  Container.SetMousePressed({buttonMiddle});
  EXPECT_TRUE(S.IsPressed(&Container));
  // The defaults survive Clear without ClearAlsoDefaults.
  S.MakeDefault();
  EXPECT_EQ(S.Key1(), keyW);
  // Passing true wipes the defaults too, so MakeDefault then brings back keyNone instead of keyW.
  S.Clear(true);
  S.MakeDefault();
  EXPECT_EQ(S.Key1(), keyNone);
}

TEST(InputShortcut, Descriptions) {
  TInputShortcut S(nullptr, "Jump", "jump", sgLocal);
  EXPECT_EQ(S.Description(), "\"Jump\" key");
  S.Assign(keyW, keyArrowUp);
  EXPECT_EQ(S.Description(), "key \"W\" or \"Up\"");
  S.Assign(keyNone, keyF1, "a", true, buttonLeft, mwDown);
  EXPECT_EQ(S.Description(), "key \"F1\" or char \"A\" or mouse \"left\" or wheel \"down\"");
  S.Clear();
  S.SetMouseButtonUse(true);
  S.SetMouseButton(buttonRight);
  // Shift is checked but not required, and the description lists Ctrl alone.
  S.SetMouseButtonCheckModifiers({mkCtrl, mkShift});
  S.SetMouseButtonModifiers({mkCtrl});
  EXPECT_EQ(S.Description("x"), "mouse \"right\"+[Ctrl]");
  TInputShortcut I(nullptr);
  I.Assign(keyNone, keyNone, "", true, buttonLeft);
  EXPECT_EQ(I.Description(), "mouse \"left\"");
  EXPECT_EQ(I.Modifiers(), TModifierKeys{});
  I.Assign(keyCtrl, keyShift);
  EXPECT_EQ(I.Modifiers(), (TModifierKeys{mkCtrl, mkShift}));
}

TEST(InputShortcut, GlobalListsAndFinalization) {
  RegisterInputs();
  ASSERT_NE(GlobalShortcuts(), nullptr);
  // Taken before the additions, so the index check does not depend on how many shortcuts are
  // registered already.
  const int Before = GlobalShortcuts()->Count();
  auto* A = new TInputShortcut(nullptr, "Interact (press, open door)", "interact", sgGlobal3);
  auto* B = new TInputShortcut(nullptr, "Other", "Interact", sgGlobal1);
  EXPECT_EQ(A->GlobalIndex, Before);
  EXPECT_EQ(GlobalShortcuts()->FindName("interact"), A);
  EXPECT_EQ(GlobalShortcuts()->FindName("Interact"), B);
  EXPECT_EQ(GlobalShortcuts()->FindName("INTERACT"), nullptr);
  EXPECT_EQ(GroupShortcuts(sgGlobal3)->IndexOf(A), GroupShortcuts(sgGlobal3)->Count() - 1);
  EXPECT_EQ(GroupShortcuts(sgLocal), nullptr);
  FinalizeInputs();
  EXPECT_EQ(GlobalShortcuts(), nullptr);
  EXPECT_EQ(GroupShortcuts(sgGlobal1), nullptr);
}

}  // namespace
}  // namespace tavrel
