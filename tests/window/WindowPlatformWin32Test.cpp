// The Win32 window platform with real windows (under wine on Xvfb): the window and its WGL
// context, keys with their characters and the learned OEM keys, the mouse with its capture and
// wheel, the native menu bar and WM_COMMAND, the clipboard in UTF-16, the pointer lock's cursor
// clipping, the pointer placed by SendInput, a display-mode change the system refuses, and the
// joysticks of winmm without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "WineTestUtils.h"
#include "base/LogTestUtils.h"
#include "ui/TavrelGameControllers.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIPointerLock.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowMenu.h"
#include "window/platform/TavrelWindowPlatformWin32.h"
// windows.h after the platform's header, whose PeekMessage and DispatchMessage it would rename.
#include "glbase/TavrelInternalWGL.h"
#include <dbt.h>
#include <imm.h>
#include <mmsystem.h>
#undef PeekMessage
#undef DispatchMessage

using namespace tavrel;

namespace {

// A full-size control that records the presses and releases it sees.
class TPressLog : public TTavrelUserInterface {
 public:
  TPressLog() : TTavrelUserInterface(nullptr) { SetFullSize(true); }
  struct TItem {
    bool Press;
    TInputPressReleaseType Type;
    TKey Key;
    std::string KeyString;
    TTavrelMouseButton Button;
    TVector2 Position;
    float Wheel;
    bool Vertical;
  };
  bool Press(const TInputPressRelease& E) override {
    Items.push_back({true, E.EventType, E.Key, E.KeyString, E.MouseButton, E.Position, E.MouseWheelScroll,
                     E.MouseWheelVertical});
    TTavrelUserInterface::Press(E);
    return true;
  }
  bool Release(const TInputPressRelease& E) override {
    Items.push_back({false, E.EventType, E.Key, E.KeyString, E.MouseButton, E.Position, 0, false});
    TTavrelUserInterface::Release(E);
    return true;
  }
  std::vector<TItem> Items;
};

class WindowPlatformWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto P = std::make_unique<TWindowPlatformWin32>();
    Platform = P.get();
    SetWindowPlatform(std::move(P));
    ApplicationFinalize();
  }
  void TearDown() override {
    if (Window) {
      Window->Controls().Remove(&Log);
      Window->Close(false);
      Window.reset();
    }
    ApplicationFinalize();
    SetWindowPlatform(nullptr);
  }
  void OpenWindow(TMenu* Menu = nullptr, int32_t Left = WindowDefaultPosition, int32_t Top = WindowDefaultPosition) {
    Window = std::make_unique<TTavrelWindow>();
    Window->SetWidth(320);
    Window->SetHeight(240);
    Window->SetLeft(Left);
    Window->SetTop(Top);
    Window->SetCaption("Zkouška okna");
    if (Menu) {
      Window->OwnsMainMenu = false;
      Window->SetMainMenu(Menu);
    }
    Window->Open();
    Window->Controls().InsertFront(&Log);
    Pump();
  }
  HWND Hwnd() const { return reinterpret_cast<HWND>(static_cast<uintptr_t>(Window->NativeWindow())); }
  // Dispatches what is queued.
  void Pump() {
    for (int I = 0; I < 500; ++I) {
      TPlatformMessage M;
      if (!Platform->PeekMessage(M)) break;
      Platform->DispatchMessage(M);
    }
  }
  TWindowPlatformWin32* Platform = nullptr;
  std::unique_ptr<TTavrelWindow> Window;
  TPressLog Log;
};

}  // namespace

TEST_F(WindowPlatformWin32, WindowWithWGLContext) {
  OpenWindow();
  ASSERT_NE(Hwnd(), nullptr);
  wchar_t Class[64] = {};
  GetClassNameW(Hwnd(), Class, 64);
  EXPECT_EQ(std::wstring(Class), L"TavrelWindow");
  wchar_t Title[64] = {};
  GetWindowTextW(Hwnd(), Title, 64);
  EXPECT_EQ(std::wstring(Title), L"Zkouška okna");
  RECT R{};
  GetClientRect(Hwnd(), &R);
  EXPECT_EQ(R.right - R.left, 320);
  EXPECT_EQ(R.bottom - R.top, 240);
  EXPECT_TRUE(Platform->ProvidesOpenGL(Window->NativeWindow()));
  ASSERT_NE(Platform->Context(Window->NativeWindow()), nullptr);
  Window->MakeCurrent();
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
  EXPECT_GE(Platform->Dpi(Window->NativeWindow()), 72.0f);
  // It draws: a clear read back from the back buffer, then swapped to the screen.
  glViewport(0, 0, 320, 240);
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char Pixel[4] = {};
  glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);
  EXPECT_EQ(Pixel[0], 64);
  EXPECT_EQ(Pixel[1], 128);
  EXPECT_EQ(Pixel[2], 191);
  Platform->SwapBuffers(Window->NativeWindow());
  EXPECT_TRUE(Platform->SetSwapInterval(Window->NativeWindow(), 1));
}

TEST_F(WindowPlatformWin32, KeysWithTheirCharacters) {
  OpenWindow();
  // A press is sent to the window procedure with the character TranslateMessage made of it
  // queued next. The key that types "[" is learnt from its first press; its release then names
  // it.
  PostMessageW(Hwnd(), WM_CHAR, '[', 0);
  SendMessageW(Hwnd(), WM_KEYDOWN, 0xDB, 0);
  SendMessageW(Hwnd(), WM_KEYUP, 0xDB, 0);
  // Delete makes no character: it gets 127, not the character of a later input queued behind a
  // click, which comes as its own.
  PostMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(Hwnd(), WM_CHAR, L'ř', 0);
  SendMessageW(Hwnd(), WM_KEYDOWN, VK_DELETE, 0);
  SendMessageW(Hwnd(), WM_KEYUP, VK_DELETE, 0);
  Pump();
  // F10 is a key of the program, not the menu's.
  SendMessageW(Hwnd(), WM_SYSKEYDOWN, VK_F10, 0);
  SendMessageW(Hwnd(), WM_SYSKEYUP, VK_F10, 0);
  std::vector<TPressLog::TItem> Keys;
  std::string Seen;
  for (const auto& I : Log.Items)
    if (I.Type == itKey) {
      Keys.push_back(I);
      Seen += std::string(I.Press ? "press " : "release ") + std::to_string(I.Key) + " '" + I.KeyString + "'; ";
    }
  ASSERT_EQ(Keys.size(), 7u) << Seen;
  EXPECT_TRUE(Keys[0].Press);
  EXPECT_EQ(Keys[0].Key, keyLeftBracket);
  EXPECT_EQ(Keys[0].KeyString, "[");
  EXPECT_FALSE(Keys[1].Press);
  EXPECT_EQ(Keys[1].Key, keyLeftBracket);
  EXPECT_EQ(Keys[2].Key, keyDelete);
  EXPECT_EQ(Keys[2].KeyString, "\x7F");
  EXPECT_FALSE(Keys[3].Press);
  EXPECT_EQ(Keys[4].Key, keyNone);
  EXPECT_EQ(Keys[4].KeyString, "ř");
  EXPECT_EQ(Keys[5].Key, keyF10);
  EXPECT_TRUE(Keys[5].Press);
  EXPECT_EQ(Keys[5].KeyString, "");
  EXPECT_EQ(Keys[6].Key, keyF10);
  EXPECT_FALSE(Keys[6].Press);
}

TEST_F(WindowPlatformWin32, MouseCaptureAndWheel) {
  OpenWindow();
  PostMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  Pump();
  EXPECT_EQ(GetCapture(), Hwnd());
  PostMessageW(Hwnd(), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(10, 20));
  PostMessageW(Hwnd(), WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(10, 20));
  Pump();
  EXPECT_EQ(GetCapture(), Hwnd());  // the right button is still held
  PostMessageW(Hwnd(), WM_RBUTTONUP, 0, MAKELPARAM(10, 20));
  PostMessageW(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(50, 50));
  PostMessageW(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(50, 50));
  PostMessageW(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 0), MAKELPARAM(50, 50));
  PostMessageW(Hwnd(), WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(50, 50));  // tilted right
  Pump();
  EXPECT_NE(GetCapture(), Hwnd());
  std::vector<TPressLog::TItem> Mouse, Wheel;
  for (const auto& I : Log.Items) {
    if (I.Type == itMouseButton) Mouse.push_back(I);
    if (I.Type == itMouseWheel) Wheel.push_back(I);
  }
  ASSERT_EQ(Mouse.size(), 4u);
  EXPECT_EQ(Mouse[0].Button, buttonLeft);
  EXPECT_EQ(Mouse[0].Position.X, 10);
  EXPECT_EQ(Mouse[0].Position.Y, 240 - 1 - 20);  // Y grows upwards
  EXPECT_EQ(Mouse[1].Button, buttonRight);
  ASSERT_EQ(Wheel.size(), 3u);  // a zero delta gives nothing
  EXPECT_EQ(Wheel[0].Wheel, 1.0f);
  EXPECT_TRUE(Wheel[0].Vertical);
  EXPECT_EQ(Wheel[1].Wheel, -2.0f);
  EXPECT_EQ(Wheel[2].Wheel, -1.0f);  // right is negative
  EXPECT_FALSE(Wheel[2].Vertical);
}

TEST_F(WindowPlatformWin32, NativeMenuBarAndCommands) {
  TMenu Bar("Hlavní");
  TMenu* Game = Bar.Append(std::make_unique<TMenu>("_Hra"));
  TMenuItem* Save = Game->Append(std::make_unique<TMenuItem>("_Uložit"));
  Game->Append(std::make_unique<TMenuSeparator>());
  TMenuItem* Quit = Game->Append(std::make_unique<TMenuItem>("_Konec"));
  Quit->SetEnabled(false);
  TMenuItemChecked* Sound = Game->Append(std::make_unique<TMenuItemChecked>("Zvu_k"));
  Sound->SetChecked(true);
  Bar.Append(std::make_unique<TMenuSeparator>());
  Bar.Append(std::make_unique<TMenu>("_Pohled"))->Append(std::make_unique<TMenuItem>("Mapa"));
  std::vector<int32_t> Clicked;
  OpenWindow(&Bar);
  Window->OnMenuCommand = [&](TTavrelContainer&, TMenuItem& Item) { Clicked.push_back(Item.SmallId()); };

  HMENU Native = GetMenu(Hwnd());
  ASSERT_NE(Native, nullptr);
  // The bar takes no room of the client area.
  RECT Client{};
  GetClientRect(Hwnd(), &Client);
  EXPECT_EQ(Client.right, 320);
  EXPECT_EQ(Client.bottom, 240);
  EXPECT_EQ(Window->ClientHeight(), 240);
  EXPECT_EQ(GetMenuItemCount(Native), 2);  // no separator on the bar
  wchar_t Text[64] = {};
  GetMenuStringW(Native, 0, Text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(Text), L"&Hra");
  HMENU Popup = GetSubMenu(Native, 0);
  ASSERT_NE(Popup, nullptr);
  EXPECT_EQ(GetMenuItemCount(Popup), 4);
  GetMenuStringW(Popup, static_cast<UINT>(Save->SmallId()), Text, 64, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(Text), L"&Uložit");
  EXPECT_TRUE(GetMenuState(Popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_TRUE(GetMenuState(Popup, static_cast<UINT>(Quit->SmallId()), MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(Popup, static_cast<UINT>(Sound->SmallId()), MF_BYCOMMAND) & MF_CHECKED);
  // Unchecking rebuilds the bar.
  Sound->SetChecked(false);
  Popup = GetSubMenu(GetMenu(Hwnd()), 0);
  EXPECT_FALSE(GetMenuState(Popup, static_cast<UINT>(Sound->SmallId()), MF_BYCOMMAND) & MF_CHECKED);
  Pump();
  GetClientRect(Hwnd(), &Client);
  EXPECT_EQ(Client.bottom, 240);
  EXPECT_EQ(Window->ClientHeight(), 240);

  PostMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(Save->SmallId(), 0), 0);
  Pump();
  EXPECT_EQ(Clicked, std::vector<int32_t>{Save->SmallId()});
  Window->Close(false);
  Window.reset();
}

TEST_F(WindowPlatformWin32, ClipboardInUtf16) {
  TWinApiClipboard C;
  const std::string Czech = "Příliš žluťoučký kůň";
  C.SetAsText(Czech);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE Data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(Data))), L"Příliš žluťoučký kůň");
  GlobalUnlock(Data);
  CloseClipboard();
  EXPECT_EQ(C.GetAsText(), Czech);
  // Another program's "abc" (8 bytes with the zero).
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL M = GlobalAlloc(GMEM_MOVEABLE, 8);
  memcpy(GlobalLock(M), L"abc", 8);
  GlobalUnlock(M);
  SetClipboardData(CF_UNICODETEXT, M);
  CloseClipboard();
  EXPECT_EQ(C.GetAsText(), "abc");
  C.SetAsText("");
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(C.GetAsText(), "");
}

TEST_F(WindowPlatformWin32, PointerLockClipsTheCursor) {
  OpenWindow();
  SetForegroundWindow(Hwnd());
  SetFocus(Hwnd());
  Pump();
  if (!Window->Focused()) GTEST_SKIP() << "the window got no focus on this desktop";
  Window->Container().PointerLock().SetLocked(true);
  Pump();
  EXPECT_TRUE(Platform->CursorClipped(Window->NativeWindow()));
  RECT Clip{}, Client{};
  GetClipCursor(&Clip);
  GetClientRect(Hwnd(), &Client);
  POINT TopLeft{0, 0};
  ClientToScreen(Hwnd(), &TopLeft);
  EXPECT_EQ(Clip.left, TopLeft.x);
  EXPECT_EQ(Clip.top, TopLeft.y);
  EXPECT_EQ(Clip.right - Clip.left, Client.right);
  EXPECT_EQ(Clip.bottom - Clip.top, Client.bottom);
  // Minimised: the clip is released, with the log line.
  tavrel::testing::TLogLines Lines;
  ShowWindow(Hwnd(), SW_MINIMIZE);
  Pump();
  EXPECT_FALSE(Platform->CursorClipped(Window->NativeWindow()));
  EXPECT_EQ(Lines.CountContaining("Window seems to be minimized during pointer lock, not clipping cursor"), 1);
  ShowWindow(Hwnd(), SW_RESTORE);
  Pump();
  Window->Container().PointerLock().SetLocked(false);
  Pump();
  EXPECT_FALSE(Platform->CursorClipped(Window->NativeWindow()));
  GetClipCursor(&Clip);
  EXPECT_EQ(Clip.right - Clip.left, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(WindowPlatformWin32, MousePositionBySendInput) {
  OpenWindow();
  Platform->SetMousePosition(Window->NativeWindow(), 100.5f, 50, Window->ClientHeight());
  POINT Expected{100, Window->ClientHeight() - 1 - 50};
  ClientToScreen(Hwnd(), &Expected);
  POINT P{};
  GetCursorPos(&P);
  EXPECT_EQ(P.x, Expected.x);
  EXPECT_EQ(P.y, Expected.y);
}

TEST_F(WindowPlatformWin32, RefusedDisplayMode) {
  TPlatformDisplayMode Mode;
  Mode.Resize = true;
  Mode.Width = 1000;
  Mode.Height = 700;
  const int32_t Width = Platform->ScreenWidth();
  if (Platform->ChangeDisplayMode(Mode)) {
    // A real display may have the mode: then the desktop's comes back.
    Platform->RestoreDisplayMode();
  }
  EXPECT_EQ(Platform->ScreenWidth(), Width);
  EXPECT_GT(Width, 0);
}

TEST_F(WindowPlatformWin32, JoysticksThroughWinmm) {
  // The platform's controllers are winmm's; with no device attached (as under wine) the
  // detection finds none and polling is quiet.
  auto* Backend = dynamic_cast<TJoystickControllerManagerBackend*>(&Controllers()->Backend());
  ASSERT_NE(Backend, nullptr);
  const uint32_t Devices = Backend->Api().NumDevs();
  EXPECT_EQ(Devices, joyGetNumDevs());
  bool Attached = false;
  for (uint32_t Id = 0; Id < Devices; ++Id) {
    JOYINFOEX Info{};
    Info.dwSize = sizeof(Info);
    Info.dwFlags = JOY_RETURNALL;
    if (joyGetPosEx(Id, &Info) == JOYERR_NOERROR) Attached = true;
  }
  if (Attached) GTEST_SKIP() << "a joystick is attached: the detection of none is not testable here";
  tavrel::testing::TLogLines Lines;
  Controllers()->Initialize();
  EXPECT_EQ(Controllers()->Count(), 0);
  Controllers()->Poll();
  // A device's arrival detects them again.
  OpenWindow();
  SendMessageW(Hwnd(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  EXPECT_EQ(Lines.LinesContaining("possibly a game controller connected"),
            std::vector<std::string>{"Event WM_DEVICECHANGE + DBT_DEVICEARRIVAL, possibly a game controller connected"});
  EXPECT_EQ(Controllers()->Count(), 0);
}

TEST(ProcessRequestsWin32, PowerThrottlingAndTimer) {
  // kernel32 has SetProcessInformation on every system this runs on; wine refuses the power
  // throttling record, Windows 10 and later take it.
  const TPowerThrottlingSwitch S = SwitchOffPowerThrottling();
  EXPECT_NE(S, psUnavailable);
  EXPECT_TRUE(S == psSwitchedOff || S == psFailed);
  EXPECT_TRUE(RequestMillisecondTimer());
  timeEndPeriod(1);
}

namespace {
class TUpdateCounter : public TTavrelUserInterface {
 public:
  TUpdateCounter() : TTavrelUserInterface(nullptr) {}
  int Updates = 0;
  void Update(float SecondsPassed, bool& HandleInput) override {
    ++Updates;
    TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  }
};
HWND MoveLoopWindow = nullptr;
}  // namespace

TEST_F(WindowPlatformWin32, ModalMoveLoopKeepsDrawing) {
  OpenWindow();
  TUpdateCounter Counter;
  Window->Controls().InsertFront(&Counter);
  // A press on the caption starts the system's move loop inside DefWindowProcW, which runs until
  // the button is released: a timer of the window keeps messages coming through it, another
  // releases the button after 0.6 s.
  MoveLoopWindow = Hwnd();
  SetTimer(Hwnd(), 1, 10, nullptr);
  const UINT_PTR Release = SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    PostMessageW(MoveLoopWindow, WM_LBUTTONUP, 0, 0);
  });
  ASSERT_NE(Release, 0u);
  RECT R{};
  GetWindowRect(Hwnd(), &R);
  const ULONGLONG Start = GetTickCount64();
  SendMessageW(Hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(R.left + 40, R.top + 8));
  const ULONGLONG Took = GetTickCount64() - Start;
  KillTimer(Hwnd(), 1);
  Window->Controls().Remove(&Counter);
  if (Took < 300) GTEST_SKIP() << "the system ran no move loop here (" << Took << " ms)";
  // About ten frames a second while the loop ran.
  EXPECT_GE(Counter.Updates, static_cast<int>(Took / 100) - 2) << Took << " ms";
  EXPECT_LE(Counter.Updates, static_cast<int>(Took / 100) + 2) << Took << " ms";
}

// Real X input through wine: xdotool (a Unix program, which wine starts from CreateProcessW)
// types and clicks into the window on the Xvfb display; the keys come through TranslateMessage
// with their characters. (A key map changed while wine runs does not reach it: the Czech letters
// of a spare key are not tested here.)
TEST_F(WindowPlatformWin32, XdotoolInputThroughWine) {
  if (!tavrel::testing::RunningUnderWine() || GetFileAttributesW(L"Z:\\usr\\bin\\xdotool") == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "not under wine with xdotool installed";
  OpenWindow();
  const std::string Title = "tavrel-wine-" + std::to_string(GetCurrentProcessId());
  Window->SetCaption(Title);
  Pump();
  tavrel::testing::TUnixShellCommand Script(
      "id=$(xdotool search --sync --name '^" + Title + "$' | head -n 1) && "
      "xdotool windowfocus --sync $id && xdotool mousemove --window $id 20 30 && "
      "xdotool key a shift+a Delete bracketleft && xdotool click 1 && "
      "xdotool click 4 click 5 click 6 click 7");
  ASSERT_TRUE(Script.Started());
  // The window takes the input while the script runs.
  auto Wheels = [&] {
    int N = 0;
    for (const auto& I : Log.Items) N += I.Type == itMouseWheel;
    return N;
  };
  const ULONGLONG End = GetTickCount64() + 15000;
  while (GetTickCount64() < End && (!Script.Ended() || Wheels() < 4)) {
    Pump();
    ::Sleep(10);
  }
  EXPECT_EQ(Script.ExitCode(), 0);
  std::vector<std::pair<TKey, std::string>> Keys;
  std::string Seen;
  for (const auto& I : Log.Items)
    if (I.Press && I.Type == itKey && I.Key != keyShift) {
      Keys.emplace_back(I.Key, I.KeyString);
      Seen += std::to_string(I.Key) + " '" + I.KeyString + "'; ";
    }
  const std::vector<std::pair<TKey, std::string>> Expected = {
      {keyA, "a"}, {keyA, "A"}, {keyDelete, "\x7F"}, {keyLeftBracket, "["}};
  ASSERT_EQ(Keys, Expected) << Seen;
  std::vector<TPressLog::TItem> Mouse;
  std::vector<std::pair<float, bool>> Wheel;
  for (const auto& I : Log.Items) {
    if (I.Press && I.Type == itMouseButton) Mouse.push_back(I);
    if (I.Type == itMouseWheel) Wheel.emplace_back(I.Wheel, I.Vertical);
  }
  // xdotool's position is in the X window of the whole native window, frame and caption with it.
  RECT Outer{};
  GetWindowRect(Hwnd(), &Outer);
  POINT Client{0, 0};
  ClientToScreen(Hwnd(), &Client);
  ASSERT_EQ(Mouse.size(), 1u);
  EXPECT_EQ(Mouse[0].Button, buttonLeft);
  EXPECT_EQ(Mouse[0].Position.X, 20 - (Client.x - Outer.left));
  EXPECT_EQ(Mouse[0].Position.Y, Window->ClientHeight() - 1 - (30 - (Client.y - Outer.top)));
  // Up, down, then the horizontal wheel left and right, as on the SDL platform: up and left are
  // positive.
  EXPECT_EQ(Wheel, (std::vector<std::pair<float, bool>>{{1.0f, true}, {-1.0f, true}, {1.0f, false}, {-1.0f, false}}));
}

// The IME shows its composition at the caret of the focused edit, else below the pointer.
TEST_F(WindowPlatformWin32, ImeCompositionAtTheCaret) {
  OpenWindow();
  HIMC Probe = ImmGetContext(Hwnd());
  if (!Probe) GTEST_SKIP() << "the window has no input context here";
  ImmReleaseContext(Hwnd(), Probe);
  auto CompositionPoint = [&] {
    SendMessageW(Hwnd(), WM_IME_STARTCOMPOSITION, 0, 0);
    COMPOSITIONFORM Form{};
    HIMC Ime = ImmGetContext(Hwnd());
    ImmGetCompositionWindow(Ime, &Form);
    ImmReleaseContext(Hwnd(), Ime);
    return Form.ptCurrentPos;
  };
  // No edit: 25 pixels below the pointer.
  POINT Pointer{50, 60};
  ClientToScreen(Hwnd(), &Pointer);
  SetCursorPos(Pointer.x, Pointer.y);
  POINT P = CompositionPoint();
  EXPECT_EQ(P.x, 50);
  EXPECT_EQ(P.y, 85);

  // A focused edit with text: at the end of the text on its bottom edge.
  RegisterUIControls();
  Window->Controls().Remove(&Log);
  TTavrelEdit Edit(nullptr);
  Edit.SetLeft(30);
  Edit.SetBottom(40);
  Edit.SetText("Žluť");
  Window->Controls().InsertFront(&Edit);
  Window->Container().SetForceCaptureInput(&Edit);
  Window->Container().UpdateFocusAndMouseCursor();
  ASSERT_EQ(Window->Container().FocusFront(), &Edit);
  const float Width = Edit.GetFont()->TextWidth("Žluť") / Edit.UIScale();
  const TVector2 Caret = Edit.LocalToContainerPosition(TVector2(Width, 0));
  P = CompositionPoint();
  EXPECT_GT(Width, 10.0f);
  EXPECT_EQ(P.x, static_cast<LONG>(std::floor(Caret.X)));
  EXPECT_EQ(P.y, static_cast<LONG>(std::floor(Window->ClientHeight() - Caret.Y)));
  // A password shows as many characters as the text has bytes.
  Edit.SetPasswordChar('*');
  const float Stars = Edit.GetFont()->TextWidth("******") / Edit.UIScale();
  P = CompositionPoint();
  EXPECT_EQ(P.x, static_cast<LONG>(std::floor(Edit.LocalToContainerPosition(TVector2(Stars, 0)).X)));
  Window->Container().SetForceCaptureInput(nullptr);
  Window->Controls().Remove(&Edit);
  Window->Controls().InsertFront(&Log);
}

TEST_F(WindowPlatformWin32, FullScreenWindowCoversTheScreen) {
  Window = std::make_unique<TTavrelWindow>();
  Window->SetFullScreen(true);
  Window->Open();
  Pump();
  const LONG Style = GetWindowLongW(Hwnd(), GWL_STYLE);
  EXPECT_TRUE(Style & WS_POPUP);
  EXPECT_FALSE(Style & WS_CAPTION);
  RECT Client{};
  GetClientRect(Hwnd(), &Client);
  EXPECT_EQ(Client.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Client.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(Window->ClientWidth(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Window->ClientHeight(), GetSystemMetrics(SM_CYSCREEN));
}

// The window class: redrawn whole when its size changes, the arrow where the window does not
// choose a cursor; registered while a platform lives (a new one made before the old one goes
// shares it) and unregistered with the last.
TEST(WindowClassWin32, RegisteredWhileAPlatformLives) {
  SetWindowPlatform(nullptr);
  const HINSTANCE Instance = GetModuleHandleW(nullptr);
  WNDCLASSW C{};
  EXPECT_FALSE(GetClassInfoW(Instance, L"TavrelWindow", &C));
  {
    TWindowPlatformWin32 First;
    ASSERT_TRUE(GetClassInfoW(Instance, L"TavrelWindow", &C));
    EXPECT_EQ(C.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_OWNDC));
    EXPECT_EQ(C.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_NE(C.hIcon, nullptr);
    { TWindowPlatformWin32 Second; }
    EXPECT_TRUE(GetClassInfoW(Instance, L"TavrelWindow", &C));
  }
  EXPECT_FALSE(GetClassInfoW(Instance, L"TavrelWindow", &C));
}

namespace {
POINT ClientCorner(HWND Window) {
  POINT P{0, 0};
  ClientToScreen(Window, &P);
  return P;
}
}  // namespace

// Left and Top are the client area's corner, as the window opens with them: moved by the system,
// and full screen and back, it opens again where it was.
TEST_F(WindowPlatformWin32, LeftAndTopAreTheClientAreasCorner) {
  OpenWindow(nullptr, 100, 80);
  EXPECT_EQ(ClientCorner(Hwnd()).x, 100);
  EXPECT_EQ(ClientCorner(Hwnd()).y, 80);
  SetWindowPos(Hwnd(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  const POINT Moved = ClientCorner(Hwnd());
  RECT Outer{};
  GetWindowRect(Hwnd(), &Outer);
  EXPECT_EQ(Outer.left, 200);
  EXPECT_GT(Moved.y, Outer.top);  // below the caption
  EXPECT_EQ(Window->Left(), Moved.x);
  EXPECT_EQ(Window->Top(), Moved.y);
  Window->SetFullScreen(true);
  Window->UpdateFrame();
  Pump();
  EXPECT_EQ(Window->Left(), 0);
  EXPECT_EQ(Window->Top(), 0);
  Window->SetFullScreen(false);
  Window->UpdateFrame();
  Pump();
  EXPECT_EQ(ClientCorner(Hwnd()).x, Moved.x);
  EXPECT_EQ(ClientCorner(Hwnd()).y, Moved.y);
  EXPECT_EQ(Window->Left(), Moved.x);
  EXPECT_EQ(Window->Top(), Moved.y);
  EXPECT_EQ(Window->ClientWidth(), 320);
}

// Full screen with a menu bar: the client area starts below the bar, and moving keeps Top there.
TEST_F(WindowPlatformWin32, FullScreenBelowItsMenuBar) {
  TMenu Bar("Hlavní");
  Bar.Append(std::make_unique<TMenu>("_Hra"))->Append(std::make_unique<TMenuItem>("_Konec"));
  Window = std::make_unique<TTavrelWindow>();
  Window->OwnsMainMenu = false;
  Window->SetMainMenu(&Bar);
  Window->SetFullScreen(true);
  Window->Open();
  Pump();
  EXPECT_EQ(Window->Left(), 0);
  EXPECT_EQ(Window->Top(), GetSystemMetrics(SM_CYMENU));
  SetWindowPos(Hwnd(), nullptr, 0, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(Window->Left(), ClientCorner(Hwnd()).x);
  EXPECT_EQ(Window->Top(), ClientCorner(Hwnd()).y);
  EXPECT_GT(Window->Top(), 5);
  Window->Close(false);
  Window.reset();
}

// The loading screen and the initialisation know where the pointer is.
TEST_F(WindowPlatformWin32, PointerPositionAtOpen) {
  ASSERT_TRUE(SetCursorPos(150, 130));
  TVector2 Seen(-1, -1);
  Application().OnInitialize = [&] { Seen = Application().OpenWindows(0)->Container().MousePosition(); };
  OpenWindow(nullptr, 100, 80);
  const POINT Corner = ClientCorner(Hwnd());
  RECT Client{};
  GetClientRect(Hwnd(), &Client);
  EXPECT_EQ(Seen.X, 150 - Corner.x);
  EXPECT_EQ(Seen.Y, Client.bottom - 1 - (130 - Corner.y));
}

// The menu opening releases what is held, and the time it stays open is no frame's.
TEST_F(WindowPlatformWin32, MenuOpeningSkipsItsTime) {
  OpenWindow();
  SendMessageW(Hwnd(), WM_KEYDOWN, 'A', 0);
  ASSERT_TRUE(Window->Container().Pressed()->GetKey(keyA));
  Window->UpdateFrame();
  ::Sleep(30);
  Window->UpdateFrame();
  EXPECT_GT(Window->Container().Fps().SecondsPassed(), 0.0);
  SendMessageW(Hwnd(), WM_INITMENU, 0, 0);
  EXPECT_FALSE(Window->Container().Pressed()->GetKey(keyA));
  ::Sleep(30);
  Window->UpdateFrame();
  EXPECT_EQ(Window->Container().Fps().SecondsPassed(), 0.0);
}

// WM_ACTIVATEAPP tells the application (which makes a display-mode change again when it comes
// back: the change itself, refused on Xvfb, is tested on the recording platform).
TEST_F(WindowPlatformWin32, ActivationReachesTheApplication) {
  OpenWindow();
  SendMessageW(Hwnd(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(Application().ApplicationActive());
  SendMessageW(Hwnd(), WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(Application().ApplicationActive());
}
