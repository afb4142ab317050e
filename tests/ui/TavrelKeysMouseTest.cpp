/*
 * Checks the display names of keys and characters, the record of pressed keys and the queries on
 * input events. The naming tests compare returned strings directly. The pressed-key tests feed
 * KeyDown, KeyUp and Clear in sequence and look at two maps that must agree, one from key to
 * character and one from character to key. The event tests build events through the helper
 * functions and query the result.
 */
#include <gtest/gtest.h>

#include "ui/TavrelKeysMouse.h"

namespace tavrel {
namespace {

TEST(KeysMouse, KeyToStrTable) {
  struct TCase {
    TKey Key;
    TModifierKeys Mods;
    bool Command;
    const char* Expected;
  };
  // Prefixes come in a fixed order, Shift, Alt, then Ctrl or Command, whatever the order in the
  // set. The Command flag replaces Ctrl, so S with all three modifiers reads Shift+Alt+Command+S.
  // keyNone drops its modifiers.
  const TCase Cases[] = {
      {keyNone, {mkCtrl}, false, "None"},
      {keyReserved_170, {}, false, "Pad ZL"},
      {keyReserved_164, {}, false, "Pad A"},
      {keyReserved_177, {}, false, "Pad Down"},
      {keyNumpadPageUp, {}, false, "Numpad PageUp"},
      {keyNumpadEnter, {}, false, "Numpad Enter"},
      {keyNumpad5, {}, false, "Numpad 5"},
      {keyNumpadPlus, {}, false, "Numpad Plus"},
      {keyS, {mkCtrl, mkShift}, false, "Shift+Ctrl+S"},
      {keyS, {mkCtrl, mkAlt, mkShift}, true, "Shift+Alt+Command+S"},
      {keyReserved_20, {}, false, "Reserved_20"},
      {keyReserved_191, {}, false, "Reserved_191"},
      {keyPrintScreen, {}, false, "Print Screen"},
      {keyArrowLeft, {}, false, "Left"},
      {keyPageDown, {}, false, "Page Down"},
      {keyLeftBracket, {}, false, "["},
      {keyRightBracket, {}, false, "]"},
      {keyBackSpace, {}, false, "BackSpace"},
      {keyEscape, {}, false, "Escape"},
      {key7, {}, false, "7"},
      {keyF12, {}, false, "F12"},
      {keyComma, {}, false, "Comma"},
      {keyPeriod, {}, false, "Period"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(KeyToStr(C.Key, C.Mods, C.Command), C.Expected) << int(C.Key);
}

TEST(KeysMouse, EveryKeyHasADisplayName) {
  for (int K = 0; K < KeyCount; ++K) {
    const std::string S = KeyToStr(static_cast<TKey>(K));
    EXPECT_FALSE(S.empty()) << K;
    // These codes have no name of their own and must show their number, so 20 reads Reserved_20.
    // Codes with pad names are left out of the list even where their constant is called reserved,
    // as with keyReserved_164, which reads Pad A.
    const bool Reserved = (K >= 20 && K <= 26) || (K >= 28 && K <= 31) || (K >= 41 && K <= 44) || K == 47 ||
                          (K >= 58 && K <= 64) || K == 92 || (K >= 94 && K <= 106) || K == 108 || K == 110 ||
                          K == 111 || (K >= 124 && K <= 139) || (K >= 178 && K <= 187) || K == 189 || K == 191;
    if (Reserved) {
      EXPECT_EQ(S, "Reserved_" + std::to_string(K));
    }
    // Letter keys use the ASCII codes of A to Z, so the code itself is the expected name.
    if (K >= 65 && K <= 90) {
      EXPECT_EQ(S, std::string(1, char(K)));
    }
  }
}

TEST(KeysMouse, NiceStrings) {
  EXPECT_EQ(ModifierKeysToNiceStr({mkCtrl, mkAlt}), "[Ctrl, Alt]");
  EXPECT_EQ(ModifierKeysToNiceStr({}), "[]");
  EXPECT_EQ(KeyStringToNiceStr(""), "none");
  EXPECT_EQ(KeyStringToNiceStr("ab"), "ab");
  EXPECT_EQ(CharToNiceStr('\r', {}, false), "Ctrl+M");
  EXPECT_EQ(CharToNiceStr('\r'), "Enter");
  EXPECT_EQ(CharToNiceStr('\0'), "#0");
  EXPECT_EQ(CharToNiceStr('a', {mkShift}), "Shift+A");
  EXPECT_EQ(CharToNiceStr('A'), "Shift+A");
  EXPECT_EQ(CharToNiceStr('a'), "A");
  EXPECT_EQ(CharToNiceStr(3), "Ctrl+C");
  EXPECT_EQ(CharToNiceStr(3, {}, true, true), "Command+C");
  EXPECT_EQ(CharToNiceStr(27), "Esc");
  EXPECT_EQ(CharToNiceStr(' '), "Space");
  EXPECT_EQ(CharToNiceStr(127), "Delete");
  EXPECT_EQ(CharToNiceStr('\t'), "Tab");
  EXPECT_EQ(CharToNiceStr('\b'), "BackSpace");
  EXPECT_EQ(CharToNiceStr('\t', {}, false), "Ctrl+I");
  EXPECT_EQ(CharToNiceStr('%'), "%");
}

// Two keys can produce the same character, but just one key holds it at a time. Pressing B takes
// "a" over from A, so releasing A reports an empty string and "a" stays held until B goes up. S
// starts as "x" to show that KeyUp overwrites it.
TEST(KeysMouse, HeldCharacterMovesToTheNewKey) {
  TKeysPressed P;
  P.KeyDown(keyA, "a");
  P.KeyDown(keyB, "a");
  std::string S = "x";
  P.KeyUp(keyA, S);
  EXPECT_EQ(S, "");
  EXPECT_TRUE(P.GetStrings("a"));
  P.KeyUp(keyB, S);
  EXPECT_EQ(S, "a");
  EXPECT_FALSE(P.GetStrings("a"));
  EXPECT_FALSE(P.Keys[keyA]);
  EXPECT_FALSE(P.Keys[keyB]);
}

TEST(KeysMouse, KeysPressedInvariants) {
  TKeysPressed P;
  // A character without a key never counts as held.
  P.KeyDown(keyNone, "q");
  EXPECT_FALSE(P.GetStrings("q"));
  EXPECT_FALSE(P.Keys[keyNone]);
  // An auto-repeat keeps the first character.
  P.KeyDown(keyA, "a");
  P.KeyDown(keyA, "A");
  EXPECT_EQ(P.KeysCharacters[keyA], 'a');
  EXPECT_TRUE(P.GetStrings("a"));
  EXPECT_FALSE(P.GetStrings("A"));
  // A longer string is not cut down to its first character, so "ab" does not match the held "a".
  EXPECT_FALSE(P.GetStrings("ab"));
  P.KeyDown(keyCtrl, "");
  P.KeyDown(keyShift, "");
  EXPECT_EQ(P.GetModifiers(), (TModifierKeys{mkCtrl, mkShift}));
  EXPECT_EQ(ModifiersDown(static_cast<const TKeysPressed*>(nullptr)), TModifierKeys{});
  P.Clear();
  EXPECT_FALSE(P.Keys[keyA]);
  EXPECT_FALSE(P.GetStrings("a"));
  // Clear must reset the reverse map as well. The cast keeps the index from going negative where
  // char is signed.
  EXPECT_EQ(P.CharactersKeys[uint8_t('a')], keyNone);
}

TEST(KeysMouse, EventQueries) {
  const TInputPressRelease K = InputKey({1, 2}, keyS, "s", {mkCtrl, mkShift});
  EXPECT_TRUE(K.IsKey(keyS));
  // Modifiers must match exactly; an extra Shift makes the query fail.
  EXPECT_FALSE(K.IsKeyWithModifiers(keyS, {mkCtrl}));
  EXPECT_TRUE(K.IsKeyWithModifiers(keyS, {mkCtrl, mkShift}));
  EXPECT_TRUE(K.IsKeyString("s"));
  EXPECT_FALSE(K.IsKeyString(std::string(1, '\0')));
  EXPECT_EQ(K.KeyCharacter(), 's');
  const TInputPressRelease None = InputKey({}, keyNone, std::string(1, '\0'));
  EXPECT_FALSE(None.IsKey(keyNone));
  EXPECT_FALSE(None.IsKeyString(std::string(1, '\0')));
  // Amounts above zero mean up or left, and everything else means down or right. Zero therefore
  // gives down, and so does NaN below, since it compares false with zero.
  const TInputPressRelease W = InputMouseWheel({}, 0, true);
  EXPECT_EQ(W.MouseWheel(), mwDown);
  EXPECT_TRUE(W.IsMouseWheel(mwDown));
  EXPECT_EQ(InputMouseWheel({}, 1, false).MouseWheel(), mwLeft);
  EXPECT_EQ(InputMouseWheel({}, -1, false).MouseWheel(), mwRight);
  EXPECT_EQ(InputMouseWheel({}, 2, true).MouseWheel(), mwUp);
  EXPECT_EQ(MouseWheelDirection(std::nanf(""), true), mwDown);
  EXPECT_EQ(K.MouseWheel(), mwNone);
  const TInputPressRelease M = InputMouseButton({}, buttonRight, 0, {mkAlt});
  EXPECT_TRUE(M.IsMouseButton(buttonRight));
  EXPECT_FALSE(M.IsMouseButton(buttonLeft));
  const TInputMotion Mo = InputMotion({1, 1}, {4, 6}, {buttonLeft}, 2);
  // Delta is the new position minus the old one: 4 - 1 = 3 and 6 - 1 = 5.
  EXPECT_EQ(Mo.Delta.X, 3);
  EXPECT_EQ(Mo.Delta.Y, 5);
  EXPECT_EQ(Mo.MoveSum.X, 0);
}

}  // namespace
}  // namespace tavrel
