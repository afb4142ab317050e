/*
 * Turns keys, characters, buttons and wheel movement into display text, builds and tests input
 * event records, and tracks which keys and characters are held. Key names come from the enum's
 * type information, are reworked into a table on first use, and are then read through KeyToStr.
 * The Input functions fill a default record with the fields of one event type, and the record's Is
 * tests check that type before trusting those fields. TKeysPressed links each held key with the
 * character it produced, so that KeyUp can report the character from the key alone.
 */
#include "ui/TavrelKeysMouse.h"

#include <cstring>

#include "base/TavrelPropertyAccess.h"

namespace tavrel {

static_assert(keyEscape == 27 && keySpace == 32 && keyInsert == 45 && key0 == 48 && keyA == 65 &&
              keyLeftBracket == 91 && keyRightBracket == 93 && keyNumpadPlus == 107 && keyNumpadMinus == 109 &&
              keyF1 == 112 && keyNumpad0 == 140 && keyNumpadEnd == 150 && keyNumpadDivide == 163 &&
              keyComma == 188 && keyPeriod == 190 && keyReserved_191 == 191);

const TEnumTypeInfo& TavrelEnumTypeInfo(TKey*) {
  // KeyNames looks names up by key number, so the list needs one name for each number from 0 to
  // 191, in enum order, reserved ones included. The literals join into one string, which is why
  // each piece but the last ends in a comma and a space.
  static const TEnumTypeInfo Info("TKey",
    "keyNone, keyPrintScreen, keyCapsLock, keyScrollLock, keyNumLock, keyPause, keyApostrophe, "
    "keySemicolon, keyBackSpace, keyTab, keySlash, keyBackQuote, keyMinus, keyEnter, keyEqual, "
    "keyBackSlash, keyShift, keyCtrl, keyAlt, keyPlus, keyReserved_20, keyReserved_21, "
    "keyReserved_22, keyReserved_23, keyReserved_24, keyReserved_25, keyReserved_26, keyEscape, "
    "keyReserved_28, keyReserved_29, keyReserved_30, keyReserved_31, keySpace, keyPageUp, "
    "keyPageDown, keyEnd, keyHome, keyArrowLeft, keyArrowUp, keyArrowRight, keyArrowDown, "
    "keyReserved_41, keyReserved_42, keyReserved_43, keyReserved_44, keyInsert, keyDelete, "
    "keyReserved_47, key0, key1, key2, key3, key4, key5, key6, key7, key8, key9, keyReserved_58, "
    "keyReserved_59, keyReserved_60, keyReserved_61, keyReserved_62, keyReserved_63, keyReserved_64, "
    "keyA, keyB, keyC, keyD, keyE, keyF, keyG, keyH, keyI, keyJ, keyK, keyL, keyM, keyN, keyO, keyP, "
    "keyQ, keyR, keyS, keyT, keyU, keyV, keyW, keyX, keyY, keyZ, keyLeftBracket, keyReserved_92, "
    "keyRightBracket, keyReserved_94, keyReserved_95, keyReserved_96, keyReserved_97, "
    "keyReserved_98, keyReserved_99, keyReserved_100, keyReserved_101, keyReserved_102, "
    "keyReserved_103, keyReserved_104, keyReserved_105, keyReserved_106, keyNumpadPlus, "
    "keyReserved_108, keyNumpadMinus, keyReserved_110, keyReserved_111, keyF1, keyF2, keyF3, keyF4, "
    "keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12, keyReserved_124, keyReserved_125, "
    "keyReserved_126, keyReserved_127, keyReserved_128, keyReserved_129, keyReserved_130, "
    "keyReserved_131, keyReserved_132, keyReserved_133, keyReserved_134, keyReserved_135, "
    "keyReserved_136, keyReserved_137, keyReserved_138, keyReserved_139, keyNumpad0, keyNumpad1, "
    "keyNumpad2, keyNumpad3, keyNumpad4, keyNumpad5, keyNumpad6, keyNumpad7, keyNumpad8, keyNumpad9, "
    "keyNumpadEnd, keyNumpadDown, keyNumpadPageDown, keyNumpadLeft, keyNumpadBegin, keyNumpadRight, "
    "keyNumpadHome, keyNumpadUp, keyNumpadPageUp, keyNumpadInsert, keyNumpadDelete, keyNumpadEnter, "
    "keyNumpadMultiply, keyNumpadDivide, keyReserved_164, keyReserved_165, keyReserved_166, "
    "keyReserved_167, keyReserved_168, keyReserved_169, keyReserved_170, keyReserved_171, "
    "keyReserved_172, keyReserved_173, keyReserved_174, keyReserved_175, keyReserved_176, "
    "keyReserved_177, keyReserved_178, keyReserved_179, keyReserved_180, keyReserved_181, "
    "keyReserved_182, keyReserved_183, keyReserved_184, keyReserved_185, keyReserved_186, "
    "keyReserved_187, keyComma, keyReserved_189, keyPeriod, keyReserved_191");
  return Info;
}

TAVREL_ENUM_DEFINE(TModifierKey, mkCtrl, mkShift, mkAlt)
TAVREL_ENUM_DEFINE(TTavrelMouseButton, buttonLeft, buttonMiddle, buttonRight, buttonExtra1, buttonExtra2)
TAVREL_ENUM_DEFINE(TMouseWheelDirection, mwNone, mwUp, mwDown, mwLeft, mwRight)
TAVREL_ENUM_DEFINE(TMouseCursor, mcDefault, mcNone, mcForceNone, mcStandard, mcWait, mcText, mcHand,
                   mcResizeVertical, mcResizeHorizontal, mcResizeTopLeft, mcResizeTop, mcResizeTopRight,
                   mcResizeLeft, mcResizeRight, mcResizeBottomLeft, mcResizeBottom, mcResizeBottomRight)

namespace {

// The display names, one per key number.
struct TKeyNames {
  std::string Names[KeyCount];
  TKeyNames() {
    const TEnumTypeInfo& Info = TavrelEnumTypeInfo(static_cast<TKey*>(nullptr));
    for (int I = 0; I < KeyCount; ++I) {
      const std::string& V = Info.Names(I);
      // Without the "key" prefix.
      std::string N = V.substr(3);
      // keyNumpadEnter arrives here as "NumpadEnter" and becomes "Numpad Enter"; a name like "F1"
      // passes unchanged.
      if (N.rfind("Numpad", 0) == 0 && N.size() > 6) N = "Numpad " + N.substr(6);
      Names[I] = N;
    }
    Names[keyNone] = "None";
    Names[keyPrintScreen] = "Print Screen";
    Names[keyCapsLock] = "Caps Lock";
    Names[keyScrollLock] = "Scroll Lock";
    Names[keyNumLock] = "Num Lock";
    Names[keyPageUp] = "Page Up";
    Names[keyPageDown] = "Page Down";
    Names[keyArrowLeft] = "Left";
    Names[keyArrowUp] = "Up";
    Names[keyArrowRight] = "Right";
    Names[keyArrowDown] = "Down";
    Names[keyLeftBracket] = "[";
    Names[keyRightBracket] = "]";
    Names[keyNumpadPlus] = "Numpad Plus";
    Names[keyNumpadMinus] = "Numpad Minus";
    static const char* const Pad[14] = {"Pad A",    "Pad B",     "Pad X",    "Pad Y",  "Pad L",
                                        "Pad R",    "Pad ZL",    "Pad ZR",   "Pad Plus", "Pad Minus",
                                        "Pad Left", "Pad Up",    "Pad Right", "Pad Down"};
    // Numbers 164 to 177 are keyReserved_ members in the enum. They show as "Pad A" for 164 up to
    // "Pad Down" for 177, where the loop above had left "Reserved_164" and so on.
    for (int I = 0; I < 14; ++I) Names[164 + I] = Pad[I];
  }
};

// The table is built on the first call and shared from then on; the language runs a local static's
// initialisation once, even when threads race for it.
const TKeyNames& KeyNames() {
  static const TKeyNames Names;
  return Names;
}

}  // namespace

TKey ModifierKeyToKey(TModifierKey Modifier) {
  switch (Modifier) {
    case mkCtrl: return keyCtrl;
    case mkShift: return keyShift;
    case mkAlt: return keyAlt;
  }
  return keyNone;
}

// The array is indexed by the enum value, so its order must follow TTavrelMouseButton. A value
// past buttonExtra2 gives an empty string, not a null pointer.
const char* MouseButtonStr(TTavrelMouseButton Button) {
  static const char* const Names[] = {"left", "middle", "right", "extra1", "extra2"};
  return Button <= buttonExtra2 ? Names[Button] : "";
}

const char* MouseWheelDirectionStr(TMouseWheelDirection Direction) {
  static const char* const Names[] = {"none", "up", "down", "left", "right"};
  return Direction <= mwRight ? Names[Direction] : "";
}

// The prefix order is fixed: keyS with mkCtrl and mkShift gives "Shift+Ctrl+S", or
// "Shift+Command+S" with CtrlIsCommand. A key number of 192 or more lies outside the name table
// and yields the prefixes alone.
std::string KeyToStr(TKey Key, TModifierKeys Modifiers, bool CtrlIsCommand) {
  if (Key == keyNone) return "None";
  std::string Result;
  if (Modifiers.Contains(mkShift)) Result += "Shift+";
  if (Modifiers.Contains(mkAlt)) Result += "Alt+";
  if (Modifiers.Contains(mkCtrl)) Result += CtrlIsCommand ? "Command+" : "Ctrl+";
  return Result + (static_cast<int>(Key) < KeyCount ? KeyNames().Names[Key] : std::string());
}

std::string ModifierKeysToNiceStr(TModifierKeys Modifiers) {
  std::string Result = "[";
  bool First = true;
  for (TModifierKey M : {mkCtrl, mkShift, mkAlt}) {
    if (!Modifiers.Contains(M)) continue;
    if (!First) Result += ", ";
    Result += KeyToStr(ModifierKeyToKey(M));
    First = false;
  }
  return Result + "]";
}

// Reads implied modifiers out of the byte itself. Byte 19 gives "Ctrl+S", 'A' gives "Shift+A" and
// 'a' gives plain "A", since letters are shown in upper case and the prefix carries the
// difference. Byte 0 returns before any modifier is looked at.
std::string CharToNiceStr(char C, TModifierKeys Modifiers, bool BackSpaceTabEnterSpecial, bool CtrlIsCommand) {
  const auto B = static_cast<uint8_t>(C);
  if (B == 0) return "#0";
  // Codes 1 to 26 stand for Ctrl with A to Z, but 8, 9 and 13 are also BackSpace, Tab and Enter.
  // The flag decides the reading: byte 8 is "BackSpace" when it is set and "Ctrl+H" when it is
  // not.
  bool ControlLetter = B >= 1 && B <= 26;
  if (BackSpaceTabEnterSpecial && (B == 8 || B == 9 || B == 13)) ControlLetter = false;
  std::string Result;
  if (Modifiers.Contains(mkShift) || (B >= 'A' && B <= 'Z')) Result += "Shift+";
  if (Modifiers.Contains(mkAlt)) Result += "Alt+";
  if (Modifiers.Contains(mkCtrl) || ControlLetter) Result += CtrlIsCommand ? "Command+" : "Ctrl+";
  if (BackSpaceTabEnterSpecial) {
    if (B == 8) return Result + "BackSpace";
    if (B == 9) return Result + "Tab";
    if (B == 13) return Result + "Enter";
  }
  if (B >= 1 && B <= 26) return Result + static_cast<char>(B + 64);
  if (B == 27) return Result + "Esc";
  if (B == ' ') return Result + "Space";
  if (B >= 'a' && B <= 'z') return Result + static_cast<char>(B - 'a' + 'A');
  if (B == 127) return Result + "Delete";
  return Result + C;
}

// Only single bytes are translated. Longer strings, such as a multi-byte UTF-8 character, come
// back unchanged and without modifier prefixes.
std::string KeyStringToNiceStr(const std::string& KeyString, TModifierKeys Modifiers, bool BackSpaceTabEnterSpecial,
                               bool CtrlIsCommand) {
  if (KeyString.empty()) return "none";
  if (KeyString.size() == 1) return CharToNiceStr(KeyString[0], Modifiers, BackSpaceTabEnterSpecial, CtrlIsCommand);
  return KeyString;
}

TMouseWheelDirection MouseWheelDirection(float Scroll, bool Vertical) {
  if (Scroll > 0) return Vertical ? mwUp : mwLeft;
  return Vertical ? mwDown : mwRight;
}

TModifierKeys ModifiersDown(const bool (&Keys)[KeyCount]) {
  TModifierKeys Result;
  for (TModifierKey M : {mkCtrl, mkShift, mkAlt})
    if (Keys[ModifierKeyToKey(M)]) Result.Include(M);
  return Result;
}

TModifierKeys ModifiersDown(const TKeysPressed* Pressed) {
  return Pressed ? ModifiersDown(Pressed->Keys) : TModifierKeys{};
}

// ---------------------------------------------------------------------------------------------
// Records

TInputPressRelease InputKey(const TVector2& Position, TKey Key, const std::string& KeyString,
                            TModifierKeys ModifiersDown) {
  // Fields of other event types keep their defaults, and KeyRepeated stays false because nothing
  // here knows whether the key was already held.
  TInputPressRelease E;
  E.EventType = itKey;
  E.Position = Position;
  E.Key = Key;
  E.KeyString = KeyString;
  E.ModifiersDown = ModifiersDown;
  return E;
}

TInputPressRelease InputMouseButton(const TVector2& Position, TTavrelMouseButton MouseButton, uint32_t FingerIndex,
                                    TModifierKeys ModifiersDown) {
  TInputPressRelease E;
  E.EventType = itMouseButton;
  E.Position = Position;
  E.MouseButton = MouseButton;
  E.FingerIndex = FingerIndex;
  E.ModifiersDown = ModifiersDown;
  return E;
}

TInputPressRelease InputMouseWheel(const TVector2& Position, float Scroll, bool Vertical, TModifierKeys ModifiersDown) {
  TInputPressRelease E;
  E.EventType = itMouseWheel;
  E.Position = Position;
  E.MouseWheelScroll = Scroll;
  E.MouseWheelVertical = Vertical;
  E.ModifiersDown = ModifiersDown;
  return E;
}

TInputMotion InputMotion(const TVector2& OldPosition, const TVector2& Position, TTavrelMouseButtons Pressed,
                         uint32_t FingerIndex) {
  TInputMotion M;
  M.OldPosition = OldPosition;
  M.Position = Position;
  M.Pressed = Pressed;
  M.FingerIndex = FingerIndex;
  M.Delta = Position - OldPosition;
  return M;
}

// An event for a character without a TKey carries keyNone, so a query for keyNone is refused;
// otherwise it would match every such event.
bool TInputPressRelease::IsKey(TKey AKey) const { return AKey != keyNone && EventType == itKey && Key == AKey; }

// The sets must be equal: Ctrl+Shift+S fails a test for keyS with mkCtrl alone.
bool TInputPressRelease::IsKeyWithModifiers(TKey AKey, TModifierKeys Modifiers) const {
  return IsKey(AKey) && ModifiersDown == Modifiers;
}

bool TInputPressRelease::IsKeyString(const std::string& AKeyString) const {
  if (AKeyString.empty() || (AKeyString.size() == 1 && AKeyString[0] == 0)) return false;
  return EventType == itKey && KeyString == AKeyString;
}

bool TInputPressRelease::IsMouseButton(TTavrelMouseButton Button) const {
  return EventType == itMouseButton && MouseButton == Button;
}

TMouseWheelDirection TInputPressRelease::MouseWheel() const {
  return EventType == itMouseWheel ? MouseWheelDirection(MouseWheelScroll, MouseWheelVertical) : mwNone;
}

// The type is tested here as well because MouseWheel returns mwNone for other events, which would
// otherwise match a query for mwNone.
bool TInputPressRelease::IsMouseWheel(TMouseWheelDirection Direction) const {
  return EventType == itMouseWheel && MouseWheel() == Direction;
}

char TInputPressRelease::KeyCharacter() const { return KeyString.size() == 1 ? KeyString[0] : '\0'; }

// The key string is described without the modifier set, so its prefixes come from the byte alone:
// keyS with mkCtrl and byte 19 reads "key Ctrl+S, key string Ctrl+S".
std::string TInputPressRelease::ToString() const {
  switch (EventType) {
    case itKey: return "key " + KeyToStr(Key, ModifiersDown) + ", key string " + KeyStringToNiceStr(KeyString);
    case itMouseButton: return std::string("mouse ") + MouseButtonStr(MouseButton);
    case itMouseWheel: return std::string("wheel ") + MouseWheelDirectionStr(MouseWheel());
    case itGameController: return "game controller " + Controller.Caption;
  }
  return std::string();
}

// ---------------------------------------------------------------------------------------------
// TKeysPressed

bool TKeysPressed::GetStrings(const std::string& KeyString) const {
  // The cast matters for bytes of 128 and above, which would become negative indexes where char is
  // signed.
  return KeyString.size() == 1 && Characters[static_cast<uint8_t>(KeyString[0])];
}

TModifierKeys TKeysPressed::GetModifiers() const { return ModifiersDown(Keys); }

void TKeysPressed::KeyDown(TKey Key, const std::string& KeyString) {
  if (static_cast<int>(Key) >= KeyCount) return;
  if (Key != keyNone) Keys[Key] = true;
  const uint8_t C = KeyString.size() == 1 ? static_cast<uint8_t>(KeyString[0]) : 0;
  // A held key keeps the character of its first press. If 'a' repeats as 'A' after Shift goes
  // down, the link stays with 'a', so the release clears the entry that was set.
  if (Key != keyNone && C != 0 && KeysCharacters[Key] == 0) {
    // If key5 holds '5' and keyNumpad5 then types it too, key5 loses its link while Characters
    // stays true. Releasing key5 now yields an empty string, and '5' ends with keyNumpad5.
    const TKey Other = CharactersKeys[C];
    if (Other != keyNone)
      KeysCharacters[Other] = 0;
    else
      Characters[C] = true;
    KeysCharacters[Key] = static_cast<char>(C);
    CharactersKeys[C] = Key;
  }
}

void TKeysPressed::KeyUp(TKey Key, std::string& KeyString) {
  // Emptied before the range check, so the caller gets no stale text on any path.
  KeyString.clear();
  if (static_cast<int>(Key) >= KeyCount) return;
  const auto C = static_cast<uint8_t>(KeysCharacters[Key]);
  if (C != 0) {
    Characters[C] = false;
    CharactersKeys[C] = keyNone;
    KeysCharacters[Key] = 0;
    KeyString.assign(1, static_cast<char>(C));
  }
  Keys[Key] = false;
}

// The constructor relies on this to initialise the arrays. All four are reset together, since a
// partial reset would leave the links between keys and characters disagreeing.
void TKeysPressed::Clear() {
  std::memset(KeysCharacters, 0, sizeof(KeysCharacters));
  for (TKey& K : CharactersKeys) K = keyNone;
  std::memset(Keys, 0, sizeof(Keys));
  std::memset(Characters, 0, sizeof(Characters));
}

}  // namespace tavrel
