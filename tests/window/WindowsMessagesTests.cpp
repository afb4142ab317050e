// What the Windows window platform makes of its messages, tested on every platform: the key
// table with the learned OEM keys, characters from UTF-16, SendInput's absolute units, the size
// limits, the drawing during the modal move and size loop, and the native menu bar's entries.
#include <gtest/gtest.h>

#include "base/TavrelExceptions.h"
#include "window/TavrelWindowMenu.h"
#include "window/platform/TavrelWindowsMessages.h"

using namespace tavrel;
using namespace tavrel::winmsg;

TEST(WindowsMessages, VirtualKeyTable) {
  const struct {
    uint8_t VirtualKey;
    TKey Key;
  } Cases[] = {
      {vkBack, keyBackSpace},      {vkTab, keyTab},          {vkClear, keyNumpadBegin},   {vkReturn, keyEnter},
      {vkShift, keyShift},         {vkControl, keyCtrl},     {vkMenu, keyAlt},            {vkPause, keyPause},
      {vkCapital, keyCapsLock},    {vkEscape, keyEscape},    {vkSpace, keySpace},         {vkPrior, keyPageUp},
      {vkNext, keyPageDown},       {vkEnd, keyEnd},          {vkHome, keyHome},           {vkLeft, keyArrowLeft},
      {vkDown, keyArrowDown},      {vkSnapshot, keyPrintScreen}, {vkInsert, keyInsert},   {vkDelete, keyDelete},
      {'0', key0},                 {'9', key9},              {'A', keyA},                 {'Z', keyZ},
      {vkNumpad0, keyNumpad0},     {vkNumpad0 + 9, keyNumpad9}, {vkMultiply, keyNumpadMultiply},
      {vkAdd, keyNumpadPlus},      {vkSubtract, keyNumpadMinus}, {vkDivide, keyNumpadDivide},
      {vkF1, keyF1},               {vkF12, keyF12},          {vkNumLock, keyNumLock},     {vkScroll, keyScrollLock},
      {vkOemPlus, keyPlus},        {vkOemComma, keyComma},   {vkOemMinus, keyMinus},      {vkOemPeriod, keyPeriod},
      // Outside the table (an OEM key not learned yet, F13, a mouse button's code).
      {0xDB, keyNone},             {0x7C, keyNone},          {0x01, keyNone},
  };
  TKeyTable Table;
  for (const auto& C : Cases) EXPECT_EQ(Table.ToKey(C.VirtualKey), C.Key) << int(C.VirtualKey);
  // The keys whose codes are their virtual keys.
  for (TKey K : {keyBackSpace, keyTab, keyEnter, keyShift, keyCtrl, keyAlt, keyEscape, keySpace, keyPageUp, keyHome,
                 keyArrowDown, keyInsert, keyDelete, keyNumpadPlus, keyNumpadMinus, keyA, key5, keyF7})
    EXPECT_EQ(Table.ToKey(static_cast<uint8_t>(K)), K) << int(K);
}

TEST(WindowsMessages, KeyDownLearnsOemKeysAndPairsCharacters) {
  TKeyTable Table;
  // The key that types "[" (0xDB on a US layout) is known from its first press, and then by its
  // code alone: its release and presses with another character (Shift gives "{").
  TKeyTable::TPress P = Table.KeyDown(0xDB, "[");
  EXPECT_TRUE(P.Deliver);
  EXPECT_EQ(P.Key, keyLeftBracket);
  EXPECT_EQ(P.KeyString, "[");
  EXPECT_EQ(Table.ToKey(0xDB), keyLeftBracket);
  EXPECT_EQ(Table.KeyDown(0xDB, "{").Key, keyLeftBracket);
  // Every OEM character.
  const uint8_t Codes[7] = {0xE1, 0xDD, 0xDE, 0xBA, 0xBF, 0xC0, 0xDC};
  for (int I = 0; I < 7; ++I) {
    TKeyTable T;
    EXPECT_EQ(T.KeyDown(Codes[I], std::string(1, OemKeys[I].Character)).Key, OemKeys[I].Key) << I;
    EXPECT_EQ(T.ToKey(Codes[I]), OemKeys[I].Key) << I;
  }
  // A known key keeps its key whatever its character; a learnt code does not take over a fixed one.
  P = Table.KeyDown('A', "[");
  EXPECT_EQ(P.Key, keyA);
  EXPECT_EQ(Table.ToKey(0xDD), keyNone);
  // Delete without a character gets 127; an unknown key with no text is not delivered, with text
  // (a Czech letter of its own key) it is, as text alone.
  P = Table.KeyDown(vkDelete, "");
  EXPECT_EQ(P.Key, keyDelete);
  EXPECT_EQ(P.KeyString, std::string(1, '\x7F'));
  EXPECT_FALSE(Table.KeyDown(0xE2, "").Deliver);
  P = Table.KeyDown(0xE2, "ř");
  EXPECT_TRUE(P.Deliver);
  EXPECT_EQ(P.Key, keyNone);
  EXPECT_EQ(P.KeyString, "ř");
}

TEST(WindowsMessages, CharactersFromUtf16) {
  TCharPairing Pairing;
  EXPECT_EQ(Pairing.Feed(u'a'), "a");
  EXPECT_EQ(Pairing.Feed(u'ř'), "ř");
  EXPECT_EQ(Pairing.Feed(0x20AC), "€");
  // U+1F600 comes as a surrogate pair: the text comes with its second half.
  EXPECT_EQ(Pairing.Feed(0xD83D), "");
  EXPECT_EQ(Pairing.Feed(0xDE00), "\xF0\x9F\x98\x80");
  // Halves alone give nothing, and a lone first half does not spoil the next character.
  EXPECT_EQ(Pairing.Feed(0xDE00), "");
  EXPECT_EQ(Pairing.Feed(0xD83D), "");
  EXPECT_EQ(Pairing.Feed(u'b'), "b");
}

TEST(WindowsMessages, MouseUnitsAndCoordinates) {
  const struct {
    int32_t Coordinate, Screen, Units;
  } Cases[] = {
      {0, 1280, 0},      {640, 1280, 32768}, {1279, 1280, 65485}, {1280, 1280, 65535}, {1, 1280, 52},
      {-10, 1280, 0},    {100, 0, 0},        {40000, 40001, 65535},  // 64-bit product, clamped
  };
  for (const auto& C : Cases) EXPECT_EQ(AbsoluteMouseUnits(C.Coordinate, C.Screen), C.Units) << C.Coordinate;
  // Every pixel of common screens is reached exactly as the system maps the units back
  // (Units * Size / 65536 rounded down); the truncated Coordinate * 65535 / Size lands a pixel
  // short of most of them.
  for (int32_t Size : {768, 1024, 1080, 1280, 1366, 1920, 2160, 3840}) {
    int32_t Wrong = 0;
    for (int32_t P = 0; P < Size; ++P) {
      const int64_t Units = AbsoluteMouseUnits(P, Size);
      ASSERT_EQ(Units * Size / 65536, P) << P << " of " << Size;
      if (static_cast<int64_t>(P) * 65535 / Size * Size / 65536 != P) ++Wrong;
    }
    EXPECT_GT(Wrong, Size / 2) << Size;
  }

  int32_t X = 0, Y = 0;
  WindowToClient(10.7f, 0.2f, 100, X, Y);
  EXPECT_EQ(X, 10);
  EXPECT_EQ(Y, 99);
  WindowToClient(0, 99.9f, 100, X, Y);
  EXPECT_EQ(Y, 0);
  float WX = 0, WY = 0;
  ClientToWindow(5, 0, 100, WX, WY);
  EXPECT_EQ(WX, 5);
  EXPECT_EQ(WY, 99);
  // Up and left are positive: the horizontal wheel's message counts a tilt right as positive.
  EXPECT_EQ(WheelNotches(120, true), 1.0f);
  EXPECT_EQ(WheelNotches(-240, true), -2.0f);
  EXPECT_EQ(WheelNotches(60, true), 0.5f);
  EXPECT_EQ(WheelNotches(120, false), -1.0f);
  EXPECT_EQ(WheelNotches(-240, false), 2.0f);
}

TEST(WindowsMessages, MovedClientOrigin) {
  const struct {
    int64_t LParam;
    int32_t Left, Top;
  } Cases[] = {{0x00500064, 100, 80},
               {0x0007FFEC, -20, 7},  // on a screen left of the main one
               {0xFFF6FFEC, -20, -10},
               {0x80007FFF, 32767, -32768},
               {0, 0, 0}};
  for (const auto& C : Cases) {
    int32_t Left = 1, Top = 1;
    MovedClientOrigin(C.LParam, Left, Top);
    EXPECT_EQ(Left, C.Left) << C.LParam;
    EXPECT_EQ(Top, C.Top) << C.LParam;
  }
}

TEST(WindowsMessages, SizingLimits) {
  const struct {
    TRect In, Out;
  } Cases[] = {
      {{10, 20, 60, 70}, {10, 20, 110, 120}},          // below the minimum: right and bottom move
      {{10, 20, 410, 320}, {10, 20, 410, 320}},        // within
      {{10, 20, 1010, 900}, {10, 20, 810, 620}},       // above the maximum
      {{-50, -40, 0, 800}, {-50, -40, 50, 560}},
  };
  for (const auto& C : Cases) {
    TRect R = C.In;
    LimitSizing(R, 100, 100, 800, 600);
    EXPECT_EQ(R.Left, C.Out.Left);
    EXPECT_EQ(R.Top, C.Out.Top);
    EXPECT_EQ(R.Right, C.Out.Right);
    EXPECT_EQ(R.Bottom, C.Out.Bottom);
  }
}

TEST(WindowsMessages, ModalLoopDrawsTenTimesASecond) {
  EXPECT_EQ(TModalLoop::KindOf(0x00A1, 0), TModalLoop::mkModalLoop);    // WM_NCLBUTTONDOWN
  EXPECT_EQ(TModalLoop::KindOf(0x0112, 0xF060), TModalLoop::mkBlocking);  // WM_SYSCOMMAND, SC_CLOSE
  EXPECT_EQ(TModalLoop::KindOf(0x0112, 0xF063), TModalLoop::mkBlocking);
  EXPECT_EQ(TModalLoop::KindOf(0x0112, 0xF010), TModalLoop::mkOther);     // SC_MOVE
  EXPECT_EQ(TModalLoop::KindOf(0x0086, 1), TModalLoop::mkBlocking);       // WM_NCACTIVATE
  EXPECT_EQ(TModalLoop::KindOf(0x0281, 1), TModalLoop::mkBlocking);       // WM_IME_SETCONTEXT
  EXPECT_EQ(TModalLoop::KindOf(0x0006, 1), TModalLoop::mkBlocking);       // WM_ACTIVATE
  EXPECT_EQ(TModalLoop::KindOf(0x0200, 0), TModalLoop::mkOther);

  TModalLoop L;
  EXPECT_FALSE(L.ShouldRender(1.0, false));  // no modal loop
  L.Enter(TModalLoop::mkModalLoop);
  // A drag of one second: the messages of the loop come every 10 ms.
  int Frames = 0;
  for (int I = 0; I < 100; ++I)
    if (L.ShouldRender(2.0 + I * 0.01, false)) ++Frames;
  EXPECT_GE(Frames, 9);
  EXPECT_LE(Frames, 10);
  L.Enter(TModalLoop::mkBlocking);
  EXPECT_FALSE(L.ShouldRender(10.0, false));
  L.Leave(TModalLoop::mkBlocking);
  EXPECT_FALSE(L.ShouldRender(10.0, true));  // the window closed
  EXPECT_TRUE(L.ShouldRender(10.0, false));
  L.Leave(TModalLoop::mkModalLoop);
  L.Leave(TModalLoop::mkModalLoop);  // never below zero
  EXPECT_EQ(L.ModalDepth(), 0);
  EXPECT_FALSE(L.ShouldRender(20.0, false));
}

TEST(WindowsMessages, NativeMenuFromModel) {
  const struct {
    const char* Caption;
    const char* Native;
  } Captions[] = {{"_Soubor", "&Soubor"}, {"Uložit _jako", "Uložit &jako"}, {"a__b", "a_b"},
                  {"___x", "_&x"},        {"Tisk & export", "Tisk & export"}, {"", ""}};
  for (const auto& C : Captions) EXPECT_EQ(NativeMenuCaption(C.Caption), C.Native) << C.Caption;

  TMenu Bar("Hlavní");
  TMenu* File = Bar.Append(std::make_unique<TMenu>("_Hra"));
  TMenuItem* Save = File->Append(std::make_unique<TMenuItem>("_Uložit", "", keyF2));
  File->Append(std::make_unique<TMenuSeparator>());
  TMenuItem* Quit = File->Append(std::make_unique<TMenuItem>("_Konec"));
  Quit->SetEnabled(false);
  TMenuItemChecked* Sound = File->Append(std::make_unique<TMenuItemChecked>("_Zvuk"));
  Sound->SetChecked(true);
  TMenuItemRadioGroup* Group = nullptr;
  TMenuItemRadio* Easy = File->Append(std::make_unique<TMenuItemRadio>("Lehká"));
  Group = Easy->Group();
  TMenuItemRadio* Hard = File->Append(std::make_unique<TMenuItemRadio>("Těžká", Group));
  Hard->SetChecked(true);
  Bar.Append(std::make_unique<TMenuSeparator>());
  TMenu* View = Bar.Append(std::make_unique<TMenu>("_Pohled"));
  View->SetEnabled(false);
  View->Append(std::make_unique<TMenuItem>("_Mapa"));

  const std::vector<TNativeMenuEntry> E = NativeMenuEntries(Bar, true, Bar.Enabled());
  ASSERT_EQ(E.size(), 2u);  // the bar's separator is left out
  EXPECT_EQ(E[0].Kind, TNativeMenuEntry::nkPopup);
  EXPECT_EQ(E[0].Text, "&Hra");
  EXPECT_FALSE(E[0].Grayed);
  const std::vector<TNativeMenuEntry>& F = E[0].Children;
  ASSERT_EQ(F.size(), 6u);
  std::string KeyText;
  ASSERT_TRUE(Save->KeyText(KeyText));
  EXPECT_EQ(F[0].Text, "&Uložit\t" + KeyText);
  EXPECT_EQ(F[0].Id, Save->SmallId());
  EXPECT_EQ(F[1].Kind, TNativeMenuEntry::nkSeparator);  // kept inside a popup
  EXPECT_TRUE(F[2].Grayed);
  EXPECT_EQ(F[2].Text, "&Konec");
  EXPECT_TRUE(F[3].Checked);
  EXPECT_FALSE(F[3].Radio);
  EXPECT_FALSE(F[4].Checked);
  EXPECT_TRUE(F[5].Checked);
  EXPECT_TRUE(F[5].Radio);
  // A disabled submenu is grayed on the bar; its entries are built as enabled.
  EXPECT_TRUE(E[1].Grayed);
  ASSERT_EQ(E[1].Children.size(), 1u);
  EXPECT_FALSE(E[1].Children[0].Grayed);
  // A disabled parent grays every item of the menu built under it.
  for (const TNativeMenuEntry& N : NativeMenuEntries(*File, false, false)) {
    if (N.Kind == TNativeMenuEntry::nkItem) {
      EXPECT_TRUE(N.Grayed);
    }
  }

  struct TOther : TMenuEntry {};
  TMenu Odd;
  Odd.Append(std::make_unique<TOther>());
  EXPECT_THROW(NativeMenuEntries(Odd, false, true), EInternalError);
}
