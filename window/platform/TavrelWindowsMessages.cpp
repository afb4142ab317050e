/*
 * Turns the raw numbers of window messages into keys, text, coordinates, drawing decisions and
 * menu entries. Most functions compute from their arguments alone; state lives in the learned
 * codes of the key table, the pending half of a surrogate pair, and the depths and last frame time
 * of the modal loop. The key table resolves a code first and learns from the text only when that
 * fails. The modal loop's Enter and Leave must be called in pairs with the same kind, since the
 * drawing decision rests on their counts.
 */
#include "window/platform/TavrelWindowsMessages.h"

#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelUnicode.h"
#include "window/TavrelWindowMenu.h"

namespace tavrel::winmsg {

// A key's position here is also its slot in FLearned and FCodes, so the three arrays must keep the
// same length and order.
const TOemKey OemKeys[7] = {{keyLeftBracket, '['}, {keyRightBracket, ']'}, {keyApostrophe, '\''},
                            {keySemicolon, ';'},   {keySlash, '/'},        {keyBackQuote, '`'},
                            {keyBackSlash, '\\'}};

TKey TKeyTable::ToKey(uint8_t V) const {
  switch (V) {
    case vkBack: return keyBackSpace;
    case vkTab: return keyTab;
    case vkClear: return keyNumpadBegin;
    case vkReturn: return keyEnter;
    case vkShift: return keyShift;
    case vkControl: return keyCtrl;
    case vkMenu: return keyAlt;
    case vkPause: return keyPause;
    case vkCapital: return keyCapsLock;
    case vkEscape: return keyEscape;
    case vkSpace: return keySpace;
    case vkPrior: return keyPageUp;
    case vkNext: return keyPageDown;
    case vkEnd: return keyEnd;
    case vkHome: return keyHome;
    case vkLeft: return keyArrowLeft;
    case vkUp: return keyArrowUp;
    case vkRight: return keyArrowRight;
    case vkDown: return keyArrowDown;
    case vkSnapshot: return keyPrintScreen;
    case vkInsert: return keyInsert;
    case vkDelete: return keyDelete;
    case vkMultiply: return keyNumpadMultiply;
    case vkAdd: return keyNumpadPlus;
    case vkSubtract: return keyNumpadMinus;
    case vkDivide: return keyNumpadDivide;
    case vkNumLock: return keyNumLock;
    case vkScroll: return keyScrollLock;
    case vkOemPlus: return keyPlus;
    case vkOemComma: return keyComma;
    case vkOemMinus: return keyMinus;
    case vkOemPeriod: return keyPeriod;
    default: break;
  }
  // The three ranges of letters, digits and numpad digits, like the function keys, rely on
  // consecutive TKey values: 'C' is 0x43, two past 'A', and gives keyA + 2.
  if (V >= '0' && V <= '9') return static_cast<TKey>(key0 + (V - '0'));
  if (V >= 'A' && V <= 'Z') return static_cast<TKey>(keyA + (V - 'A'));
  if (V >= vkNumpad0 && V <= vkNumpad0 + 9) return static_cast<TKey>(keyNumpad0 + (V - vkNumpad0));
  if (V >= vkF1 && V <= vkF12) return static_cast<TKey>(keyF1 + (V - vkF1));
  // FLearned is tested too, because an unlearned slot holds code 0 and would otherwise match a
  // virtual key of 0.
  for (int I = 0; I < 7; ++I)
    if (FLearned[I] && FCodes[I] == V) return OemKeys[I].Key;
  return keyNone;
}

TKeyTable::TPress TKeyTable::KeyDown(uint8_t VirtualKey, const std::string& CharString) {
  TPress P;
  P.KeyString = CharString;
  P.Key = ToKey(VirtualKey);
  // Only a code without a key is learned, so a digit key that types '[' on some layout stays a
  // digit. A shifted '{' matches no entry and teaches nothing; its press is delivered as text
  // alone.
  if (P.Key == keyNone && CharString.size() == 1) {
    for (int I = 0; I < 7; ++I)
      if (OemKeys[I].Character == CharString[0]) {
        // A later, different code typing the same character replaces the one stored here, and the
        // earlier code then has no key again.
        FLearned[I] = true;
        FCodes[I] = VirtualKey;
        P.Key = OemKeys[I].Key;
        break;
      }
  }
  if (P.KeyString.empty() && P.Key == keyDelete) P.KeyString = std::string(1, static_cast<char>(127));
  P.Deliver = P.Key != keyNone || !P.KeyString.empty();
  return P;
}

std::string CodePointToUtf8(uint32_t C) {
  // A surrogate alone is no character.
  return C >= 0xD800 && C <= 0xDFFF ? std::string() : UnicodeToUtf8(C);
}

std::string TCharPairing::Feed(uint16_t Unit) {
  if (Unit >= 0xD800 && Unit <= 0xDBFF) {
    // A second high half in a row replaces the first. Zero can mean "none pending" because high
    // halves start at 0xD800.
    FHigh = Unit;
    return std::string();
  }
  if (Unit >= 0xDC00 && Unit <= 0xDFFF) {
    const uint16_t High = FHigh;
    // Cleared before the test, so one high half never pairs with two low ones.
    FHigh = 0;
    if (!High) return std::string();
    // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return CodePointToUtf8(0x10000 + ((static_cast<uint32_t>(High) - 0xD800) << 10) + (Unit - 0xDC00));
  }
  FHigh = 0;
  return CodePointToUtf8(Unit);
}

float WheelNotches(int16_t Delta, bool Vertical) {
  // Float division keeps partial notches: a delta of 60 gives 0.5.
  const float Notches = static_cast<float>(Delta) / 120.0f;
  return Vertical ? Notches : -Notches;
}

void WindowToClient(float X, float Y, int32_t ClientHeight, int32_t& ClientX, int32_t& ClientY) {
  // Floor, unlike a plain cast, sends -0.5 to -1, so a point just outside the left edge does not
  // land in column 0.
  ClientX = static_cast<int32_t>(std::floor(X));
  // With a height of 600, Y 0.5 is the bottom row 599 and Y 599 is row 0.
  ClientY = ClientHeight - 1 - static_cast<int32_t>(std::floor(Y));
}

void ClientToWindow(int32_t ClientX, int32_t ClientY, int32_t ClientHeight, float& X, float& Y) {
  X = static_cast<float>(ClientX);
  Y = static_cast<float>(ClientHeight - 1 - ClientY);
}

void MovedClientOrigin(int64_t LParam, int32_t& Left, int32_t& Top) {
  // The narrowing to 16 signed bits restores the sign: 0xFFF8 becomes -8, not 65528.
  Left = static_cast<int16_t>(static_cast<uint16_t>(LParam & 0xFFFF));
  Top = static_cast<int16_t>(static_cast<uint16_t>((LParam >> 16) & 0xFFFF));
}

// On a screen 1920 wide, pixel 1 gives 35 units, which map back to pixel 1; 34 units would map to
// pixel 0.
int32_t AbsoluteMouseUnits(int32_t Coordinate, int32_t ScreenSize) {
  if (ScreenSize <= 0 || Coordinate <= 0) return 0;
  // Rounded up: the system takes the pixel Units * ScreenSize / 65536 rounded down.
  const int64_t Units = (static_cast<int64_t>(Coordinate) * 65536 + ScreenSize - 1) / ScreenSize;
  return static_cast<int32_t>(Units > 65535 ? 65535 : Units);
}

void LimitSizing(TRect& R, int32_t MinWidth, int32_t MinHeight, int32_t MaxWidth, int32_t MaxHeight) {
  // Taken in 64 bits so that the difference of two extreme edges cannot overflow.
  const int64_t W = static_cast<int64_t>(R.Right) - R.Left, H = static_cast<int64_t>(R.Bottom) - R.Top;
  // The minimum is tested first and so wins if the limits conflict. With Left 100, Right 250 and a
  // minimum of 200, Right becomes 300.
  if (W < MinWidth) {
    R.Right = R.Left + MinWidth;
  } else if (W > MaxWidth) {
    R.Right = R.Left + MaxWidth;
  }
  if (H < MinHeight) {
    R.Bottom = R.Top + MinHeight;
  } else if (H > MaxHeight) {
    R.Bottom = R.Top + MaxHeight;
  }
}

TModalLoop::TKind TModalLoop::KindOf(uint32_t Message, uint64_t WParam) {
  constexpr uint32_t WmActivate = 0x0006, WmNcActivate = 0x0086, WmNcLButtonDown = 0x00A1, WmSysCommand = 0x0112,
                     WmImeSetContext = 0x0281;
  constexpr uint64_t ScClose = 0xF060;
  if (Message == WmNcLButtonDown) return mkModalLoop;
  // The low four bits of SC_ values are the system's own.
  if (Message == WmSysCommand && (WParam & 0xFFF0) == ScClose) return mkBlocking;
  if (Message == WmNcActivate || Message == WmImeSetContext || Message == WmActivate) return mkBlocking;
  return mkOther;
}

bool TModalLoop::ShouldRender(double Now, bool WindowClosed) {
  if (FModalDepth == 0 || FBlockingDepth != 0 || WindowClosed) return false;
  // FRendered lets the first frame through whatever the clock's value. It is not reset when a loop
  // ends, so the interval also holds between one loop and the next.
  if (FRendered && Now - FLastRender <= 0.1) return false;
  FRendered = true;
  // Answering true records the frame, so a second call at the same time answers false; ask once
  // per frame and draw when told to.
  FLastRender = Now;
  return true;
}

// Counts rather than flags, because messages nest: a blocking message inside a modal loop stops
// drawing until its own Leave, after which the loop may draw again.
void TModalLoop::Enter(TKind Kind) {
  if (Kind == mkModalLoop) ++FModalDepth;
  if (Kind == mkBlocking) ++FBlockingDepth;
}

void TModalLoop::Leave(TKind Kind) {
  // An unmatched Leave is ignored; a negative depth would upset the tests against zero.
  if (Kind == mkModalLoop && FModalDepth > 0) --FModalDepth;
  if (Kind == mkBlocking && FBlockingDepth > 0) --FBlockingDepth;
}

std::string NativeMenuCaption(const std::string& Caption) {
  std::string S;
  for (size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '_') {
      // Pairs are taken from the left: "_Save__as" becomes "&Save_as", and "___" becomes "_&".
      if (I + 1 < Caption.size() && Caption[I + 1] == '_') {
        S += '_';
        ++I;
      } else {
        S += '&';
      }
    } else {
      S += Caption[I];
    }
  }
  return S;
}

std::vector<TNativeMenuEntry> NativeMenuEntries(const TMenu& Menu, bool MenuBar, bool ParentEnabled) {
  std::vector<TNativeMenuEntry> Result;
  for (int32_t I = 0; I < Menu.Count(); ++I) {
    TMenuEntry* Entry = Menu.Entries(I);
    TNativeMenuEntry N;
    if (auto* Item = dynamic_cast<TMenuItem*>(Entry)) {
      N.Kind = TNativeMenuEntry::nkItem;
      N.Id = Item->SmallId();
      N.Grayed = !(ParentEnabled && Item->Enabled());
      auto* Checked = dynamic_cast<TMenuItemChecked*>(Item);
      N.Checked = Checked && Checked->Checked();
      // An unchecked radio item is passed on as a plain item.
      N.Radio = N.Checked && dynamic_cast<TMenuItemRadio*>(Item);
      N.Text = NativeMenuCaption(Item->Caption);
      std::string KeyText;
      if (Item->KeyText(KeyText)) N.Text += "\t" + KeyText;
    } else if (dynamic_cast<TMenuSeparator*>(Entry)) {
      // Skipped separators leave no gap, so positions in the result can differ from indices in
      // Menu.
      if (MenuBar) continue;
      N.Kind = TNativeMenuEntry::nkSeparator;
    } else if (auto* Sub = dynamic_cast<TMenu*>(Entry)) {
      N.Kind = TNativeMenuEntry::nkPopup;
      N.Grayed = !(ParentEnabled && Sub->Enabled());
      N.Text = NativeMenuCaption(Sub->Caption);
      // MenuBar is false from here down, which keeps the separators of submenus.
      N.Children = NativeMenuEntries(*Sub, false, true);
    } else {
      throw EInternalError("Not implemented TMenuEntry subclass");
    }
    Result.push_back(std::move(N));
  }
  return Result;
}

}  // namespace tavrel::winmsg
