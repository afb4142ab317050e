// What the Windows window platform decides from its messages, kept apart from the Windows calls
// (and from windows.h) so that it builds and is tested on every platform: the key table from
// virtual-key codes with the learned OEM keys, the pairing of WM_KEYDOWN with the WM_CHAR that
// follows it, UTF-16 characters as UTF-8, the window position of WM_MOVE, the absolute mouse
// units of SendInput, the size limits of WM_SIZING, the drawing during the system's modal move
// and size loop, and the native menu bar's entries from the menu model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TMenu;

namespace winmsg {

// The Windows virtual-key codes that the key table names.
enum TVirtualKey : uint8_t {
  vkBack = 0x08, vkTab = 0x09, vkClear = 0x0C, vkReturn = 0x0D, vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12,
  vkPause = 0x13, vkCapital = 0x14, vkEscape = 0x1B, vkSpace = 0x20, vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23,
  vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28, vkSnapshot = 0x2C, vkInsert = 0x2D,
  vkDelete = 0x2E, vkNumpad0 = 0x60, vkMultiply = 0x6A, vkAdd = 0x6B, vkSubtract = 0x6D, vkDivide = 0x6F,
  vkF1 = 0x70, vkF4 = 0x73, vkF10 = 0x79, vkF12 = 0x7B, vkNumLock = 0x90, vkScroll = 0x91, vkOemPlus = 0xBB,
  vkOemComma = 0xBC, vkOemMinus = 0xBD, vkOemPeriod = 0xBE
};

// The key table of one window: the fixed virtual keys, and the seven OEM keys whose virtual-key
// codes depend on the keyboard layout, learned from the character of their first press. What is
// learned stays for the window object's life.
class TKeyTable {
 public:
  // The key of a virtual key; keyNone when it has none (yet).
  TKey ToKey(uint8_t VirtualKey) const;

  // A WM_KEYDOWN: the virtual key and the text of the WM_CHAR that followed it (empty when none
  // did). Learns an OEM key from its character; a Delete without text gets the character 127.
  // Deliver is false when the press has neither a key nor text.
  struct TPress {
    TKey Key = keyNone;
    std::string KeyString;
    bool Deliver = false;
  };
  TPress KeyDown(uint8_t VirtualKey, const std::string& CharString);

 private:
  bool FLearned[7] = {};
  uint8_t FCodes[7] = {};
};

// The seven learned OEM keys with their characters, in the order they are tried.
struct TOemKey {
  TKey Key;
  char Character;
};
extern const TOemKey OemKeys[7];

// Code point as UTF-8 ("" for a surrogate or a value beyond Unicode).
std::string CodePointToUtf8(uint32_t CodePoint);

// The characters of WM_CHAR messages, one UTF-16 unit each: a character beyond the basic plane
// comes as two (a surrogate pair), and gives its text with the second. A lone surrogate gives
// nothing.
class TCharPairing {
 public:
  std::string Feed(uint16_t Unit);

 private:
  uint16_t FHigh = 0;
};

// The wheel's movement of a WM_MOUSEWHEEL or WM_MOUSEHWHEEL (the signed high word of wParam) as the
// input event's scroll: notches of 120, positive up for the vertical wheel and left for the
// horizontal one (whose message counts a tilt to the right as positive), as the SDL platform gives.
float WheelNotches(int16_t Delta, bool Vertical);

// A window position (Y growing upwards) as a point of the client area (Y growing downwards), and
// back: a client area ClientHeight high.
void WindowToClient(float X, float Y, int32_t ClientHeight, int32_t& ClientX, int32_t& ClientY);
void ClientToWindow(int32_t ClientX, int32_t ClientY, int32_t ClientHeight, float& X, float& Y);

// The screen position of the client area's top left corner that a WM_MOVE carries: the signed low
// and high words of its lParam (negative left of or above the main screen).
void MovedClientOrigin(int64_t LParam, int32_t& Left, int32_t& Top);

// The absolute coordinate of SendInput (0 to 65535 across the screen) of a screen pixel: the
// system maps Units to the pixel Units * ScreenSize / 65536 rounded down, so this is
// Coordinate * 65536 / ScreenSize rounded up (in 64 bits; at most 65535, at least 0). (Units of
// Coordinate * 65535 / ScreenSize truncated would land a pixel short of most coordinates.)
int32_t AbsoluteMouseUnits(int32_t Coordinate, int32_t ScreenSize);

// The outer rectangle of a WM_SIZING kept within the window's limits: the right and bottom edges
// move.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
void LimitSizing(TRect& Rect, int32_t MinWidth, int32_t MinHeight, int32_t MaxWidth, int32_t MaxHeight);

// The drawing while the system runs its own modal loop (moving or sizing the window inside
// WM_NCLBUTTONDOWN): a frame at most every 0.1 s, none while a message that may not draw is in
// the default procedure.
class TModalLoop {
 public:
  enum TKind { mkOther, mkModalLoop, mkBlocking };
  // What a message is to the bookkeeping: WM_NCLBUTTONDOWN starts a modal loop; WM_SYSCOMMAND
  // with SC_CLOSE, WM_NCACTIVATE, WM_IME_SETCONTEXT and WM_ACTIVATE block drawing.
  static TKind KindOf(uint32_t Message, uint64_t WParam);
  // Before the default procedure: whether to draw a frame now (Now in seconds).
  bool ShouldRender(double Now, bool WindowClosed);
  void Enter(TKind Kind);
  void Leave(TKind Kind);
  int32_t ModalDepth() const { return FModalDepth; }
  int32_t BlockingDepth() const { return FBlockingDepth; }

 private:
  int32_t FModalDepth = 0, FBlockingDepth = 0;
  bool FRendered = false;
  double FLastRender = 0;
};

// One entry of a native menu, built from the menu model: what AppendMenuW gets.
struct TNativeMenuEntry {
  enum TKind { nkItem, nkSeparator, nkPopup };
  TKind Kind = nkItem;
  std::string Text;  // the caption with "&" mnemonics, a tab and the key text
  int32_t Id = 0;    // the item's small id
  bool Grayed = false;
  bool Checked = false;
  bool Radio = false;  // a checked radio item (CheckMenuRadioItem)
  std::vector<TNativeMenuEntry> Children;
};
// The caption of the menu model ("_" before the mnemonic, "__" a literal "_") in the Windows
// form ("&" before the mnemonic; every other character as it is).
std::string NativeMenuCaption(const std::string& Caption);
// The entries of Menu: separators are left out of a menu bar; an entry is grayed unless it and
// its parent are enabled. EInternalError for an entry of an unknown class.
std::vector<TNativeMenuEntry> NativeMenuEntries(const TMenu& Menu, bool MenuBar, bool ParentEnabled);

}  // namespace winmsg
}  // namespace tavrel
