// The input vocabulary: keys, modifier keys, mouse buttons, wheel directions, cursor shapes,
// the records of one press or release and of one pointer motion, the keyboard state, and the
// short texts shown to users for keys and characters (Ctrl+S, Shift+A, "Numpad Enter").
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelSets.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TEnumTypeInfo;

// Keyboard keys, numbered 0 to 191; letters, digits and a few control keys have their ASCII
// codes. Numbers without a key of their own are keyReserved_<n>.
enum TKey : uint8_t {
  keyNone = 0,
  keyPrintScreen, keyCapsLock, keyScrollLock, keyNumLock, keyPause, keyApostrophe, keySemicolon,
  keyBackSpace, keyTab, keySlash, keyBackQuote, keyMinus, keyEnter, keyEqual, keyBackSlash, keyShift,
  keyCtrl, keyAlt, keyPlus,
  keyReserved_20, keyReserved_21, keyReserved_22, keyReserved_23, keyReserved_24, keyReserved_25,
  keyReserved_26,
  keyEscape,
  keyReserved_28, keyReserved_29, keyReserved_30, keyReserved_31,
  keySpace, keyPageUp, keyPageDown, keyEnd, keyHome, keyArrowLeft, keyArrowUp, keyArrowRight,
  keyArrowDown,
  keyReserved_41, keyReserved_42, keyReserved_43, keyReserved_44,
  keyInsert, keyDelete,
  keyReserved_47,
  key0, key1, key2, key3, key4, key5, key6, key7, key8, key9,
  keyReserved_58, keyReserved_59, keyReserved_60, keyReserved_61, keyReserved_62, keyReserved_63,
  keyReserved_64,
  keyA, keyB, keyC, keyD, keyE, keyF, keyG, keyH, keyI, keyJ, keyK, keyL, keyM, keyN, keyO, keyP,
  keyQ, keyR, keyS, keyT, keyU, keyV, keyW, keyX, keyY, keyZ,
  keyLeftBracket,
  keyReserved_92,
  keyRightBracket,
  keyReserved_94, keyReserved_95, keyReserved_96, keyReserved_97, keyReserved_98, keyReserved_99,
  keyReserved_100, keyReserved_101, keyReserved_102, keyReserved_103, keyReserved_104,
  keyReserved_105, keyReserved_106,
  keyNumpadPlus,
  keyReserved_108,
  keyNumpadMinus,
  keyReserved_110, keyReserved_111,
  keyF1, keyF2, keyF3, keyF4, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12,
  keyReserved_124, keyReserved_125, keyReserved_126, keyReserved_127, keyReserved_128,
  keyReserved_129, keyReserved_130, keyReserved_131, keyReserved_132, keyReserved_133,
  keyReserved_134, keyReserved_135, keyReserved_136, keyReserved_137, keyReserved_138,
  keyReserved_139,
  keyNumpad0, keyNumpad1, keyNumpad2, keyNumpad3, keyNumpad4, keyNumpad5, keyNumpad6, keyNumpad7,
  keyNumpad8, keyNumpad9,
  keyNumpadEnd, keyNumpadDown, keyNumpadPageDown, keyNumpadLeft, keyNumpadBegin, keyNumpadRight,
  keyNumpadHome, keyNumpadUp, keyNumpadPageUp, keyNumpadInsert, keyNumpadDelete, keyNumpadEnter,
  keyNumpadMultiply, keyNumpadDivide,
  keyReserved_164, keyReserved_165, keyReserved_166, keyReserved_167, keyReserved_168,
  keyReserved_169, keyReserved_170, keyReserved_171, keyReserved_172, keyReserved_173,
  keyReserved_174, keyReserved_175, keyReserved_176, keyReserved_177, keyReserved_178,
  keyReserved_179, keyReserved_180, keyReserved_181, keyReserved_182, keyReserved_183,
  keyReserved_184, keyReserved_185, keyReserved_186, keyReserved_187,
  keyComma,
  keyReserved_189,
  keyPeriod,
  keyReserved_191
};
inline constexpr int KeyCount = 192;
const TEnumTypeInfo& TavrelEnumTypeInfo(TKey*);

enum TModifierKey : uint8_t { mkCtrl, mkShift, mkAlt };
using TModifierKeys = TEnumSet<TModifierKey>;
const TEnumTypeInfo& TavrelEnumTypeInfo(TModifierKey*);
// The key of each modifier: keyCtrl, keyShift, keyAlt.
TKey ModifierKeyToKey(TModifierKey Modifier);

enum TTavrelMouseButton : uint8_t { buttonLeft, buttonMiddle, buttonRight, buttonExtra1, buttonExtra2 };
using TTavrelMouseButtons = TEnumSet<TTavrelMouseButton>;
const TEnumTypeInfo& TavrelEnumTypeInfo(TTavrelMouseButton*);
// "left", "middle", "right", "extra1", "extra2".
const char* MouseButtonStr(TTavrelMouseButton Button);

enum TMouseWheelDirection : uint8_t { mwNone, mwUp, mwDown, mwLeft, mwRight };
const TEnumTypeInfo& TavrelEnumTypeInfo(TMouseWheelDirection*);
// "none", "up", "down", "left", "right".
const char* MouseWheelDirectionStr(TMouseWheelDirection Direction);

enum TMouseCursor : uint8_t {
  mcDefault, mcNone, mcForceNone, mcStandard, mcWait, mcText, mcHand, mcResizeVertical,
  mcResizeHorizontal, mcResizeTopLeft, mcResizeTop, mcResizeTopRight, mcResizeLeft, mcResizeRight,
  mcResizeBottomLeft, mcResizeBottom, mcResizeBottomRight
};
const TEnumTypeInfo& TavrelEnumTypeInfo(TMouseCursor*);

enum TInputPressReleaseType : uint8_t { itKey, itMouseButton, itMouseWheel, itGameController };

enum TGameControllerButton : uint8_t {
  gbNorth, gbEast, gbSouth, gbWest, gbLeftBumper, gbRightBumper, gbLeftStickClick, gbRightStickClick,
  gbDPadUp, gbDPadRight, gbDPadDown, gbDPadLeft, gbView, gbMenu, gbGuide, gbShare
};
inline constexpr int GameControllerButtonCount = 16;
enum TGameControllerButtonMeaning : uint8_t { gmNone, gmConfirm, gmCancel };

// The game-controller part of a press or release.
struct TGameControllerPressRelease {
  TGameControllerButton Button = gbNorth;
  TGameControllerButtonMeaning Meaning = gmNone;
  // The button's name as the controller reports it.
  std::string Caption;
  // Index in the controller list.
  int32_t ControllerIndex = 0;
};

// One press or release of a key, a mouse button, the wheel or a game-controller button.
struct TInputPressRelease {
  TInputPressReleaseType EventType = itKey;
  // keyNone when the key has no TKey (a character typed by a layout).
  TKey Key = keyNone;
  // The text the key produces, empty when none.
  std::string KeyString;
  TModifierKeys ModifiersDown;
  // A press of a key (or key string) that was already held: an auto-repeat.
  bool KeyRepeated = false;
  TTavrelMouseButton MouseButton = buttonLeft;
  // Touch finger, 0 for the mouse.
  uint32_t FingerIndex = 0;
  // Pointer position in container pixels.
  TVector2 Position;
  // Positive is up (vertical) or left (horizontal).
  float MouseWheelScroll = 0;
  bool MouseWheelVertical = false;
  TGameControllerPressRelease Controller;

  bool IsKey(TKey AKey) const;
  bool IsKeyWithModifiers(TKey AKey, TModifierKeys Modifiers) const;
  bool IsKeyString(const std::string& AKeyString) const;
  bool IsMouseButton(TTavrelMouseButton Button) const;
  TMouseWheelDirection MouseWheel() const;
  bool IsMouseWheel(TMouseWheelDirection Direction) const;
  // The only byte of KeyString when it is exactly one byte long, else #0.
  char KeyCharacter() const;
  // A short description of the event for logs ("key W", "mouse left").
  std::string ToString() const;
};

// One pointer motion.
struct TInputMotion {
  TVector2 OldPosition;
  TVector2 Position;
  // Zero as made; the container adds the later motion's sum when it merges queued motions.
  TVector2 MoveSum;
  // Position - OldPosition as made; the container sets it again when it dispatches the motion.
  TVector2 Delta;
  TTavrelMouseButtons Pressed;
  uint32_t FingerIndex = 0;
};

TInputPressRelease InputKey(const TVector2& Position, TKey Key, const std::string& KeyString,
                            TModifierKeys ModifiersDown = {});
TInputPressRelease InputMouseButton(const TVector2& Position, TTavrelMouseButton MouseButton, uint32_t FingerIndex,
                                    TModifierKeys ModifiersDown = {});
TInputPressRelease InputMouseWheel(const TVector2& Position, float Scroll, bool Vertical,
                                   TModifierKeys ModifiersDown = {});
TInputMotion InputMotion(const TVector2& OldPosition, const TVector2& Position, TTavrelMouseButtons Pressed,
                         uint32_t FingerIndex);

// The keyboard state of one container: which keys and which characters are held, and which
// key produced which character.
class TKeysPressed {
 public:
  TKeysPressed() { Clear(); }

  char KeysCharacters[KeyCount];
  TKey CharactersKeys[256];
  bool Keys[KeyCount];
  bool Characters[256];

  bool GetKey(TKey Key) const { return Keys[Key]; }
  bool operator[](TKey Key) const { return Keys[Key]; }
  // The Characters entry of the only byte of KeyString; false for any other length.
  bool GetStrings(const std::string& KeyString) const;
  TModifierKeys GetModifiers() const;
  // A key went down producing KeyString. A character already held through another key moves to
  // this one; a character typed without a TKey never counts as held.
  void KeyDown(TKey Key, const std::string& KeyString);
  // A key went up; KeyString is the character its press produced (empty when none).
  void KeyUp(TKey Key, std::string& KeyString);
  void Clear();
};

// "None" for keyNone (modifiers ignored); else the prefixes Shift+, Alt+, Ctrl+ (or Command+)
// and the key's display name.
std::string KeyToStr(TKey Key, TModifierKeys Modifiers = {}, bool CtrlIsCommand = false);
// "[Ctrl, Shift, Alt]" with the members present.
std::string ModifierKeysToNiceStr(TModifierKeys Modifiers);
std::string CharToNiceStr(char C, TModifierKeys Modifiers = {}, bool BackSpaceTabEnterSpecial = true,
                          bool CtrlIsCommand = false);
std::string KeyStringToNiceStr(const std::string& KeyString, TModifierKeys Modifiers = {},
                               bool BackSpaceTabEnterSpecial = true, bool CtrlIsCommand = false);
TMouseWheelDirection MouseWheelDirection(float Scroll, bool Vertical);
TModifierKeys ModifiersDown(const bool (&Keys)[KeyCount]);
TModifierKeys ModifiersDown(const TKeysPressed* Pressed);

}  // namespace tavrel
