/*
 * Runs the application's windows on the Win32 API: it creates each one with its own OpenGL
 * context, pumps the thread's messages and turns them into calls on TTavrelWindow. A message taken
 * by PeekMessage or WaitMessage is wrapped in a handler; DispatchMessage runs it, which leads
 * through the static window procedure into WindowProcedure. There the native record and the
 * application's window are both looked up by handle, and without either the system's default
 * handling applies. A global pointer routes messages to the newest platform, and platforms share
 * one window class by a use count.
 */
#include "window/platform/TavrelWindowPlatformWin32.h"

#include "glbase/TavrelInternalWGL.h"

#include <dbt.h>
#include <imm.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "base/TavrelWin32.h"
#include "glbase/TavrelGLContextWGL.h"
#include "glbase/TavrelInternalContextBase.h"
#include "glbase/TavrelRenderContext.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIPointerLock.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowMenu.h"
#include "window/platform/TavrelWindowsMessages.h"

// windows.h's names of its A and W forms, which are the platform interface's own names here.
#undef PeekMessage
#undef DispatchMessage

namespace tavrel {

namespace {

const wchar_t* const WindowClassName = L"TavrelWindow";

// The neutral handle carries the HWND's own value, so no table is needed to get from one to the
// other.
TPlatformWindowHandle HandleOf(HWND Window) { return static_cast<TPlatformWindowHandle>(reinterpret_cast<uintptr_t>(Window)); }
HWND HwndOf(TPlatformWindowHandle Handle) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(Handle)); }

// When Success is false: a warning with the system's message of the last error.
void WinApiWarning(bool Success, const std::string& Name) {
  if (!Success) LogWarning("WinAPI error", Name + ": " + WindowsErrorText(GetLastError()));
}

// What the platform keeps for one HWND. It owns the context, but the window and the DC are plain
// handles that DestroyNativeWindow, or the failure path of CreateNativeWindow, must give back by
// hand.
struct TNativeWindow {
  HWND Window = nullptr;
  HDC DC = nullptr;
  std::unique_ptr<TGLContextWGL> Context;
  winmsg::TKeyTable Keys;
  // Fed by both WM_KEYDOWN and WM_CHAR, so that 16-bit units arriving by either path meet in the
  // same object.
  winmsg::TCharPairing Characters;
  winmsg::TModalLoop Modal;
  TMouseCursor Cursor = mcDefault;
  // True from the moment UpdateClip sets this window's clip until it is lifted; ClipRect means
  // something only while this is true.
  bool Clipped = false;
  RECT ClipRect{};
};

// Each constructor points this at the newest platform. A destructor clears it only when it still
// points at the one going away, so an older platform that dies late does not cut off its
// successor.
TWindowPlatformWin32* ThePlatform = nullptr;

// A window class needs a plain function, so the platform is reached through the global. With no
// platform alive, messages get the default handling.
LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (ThePlatform) return ThePlatform->WindowProcedure(Window, Message, WParam, LParam);
  return DefWindowProcW(Window, Message, WParam, LParam);
}

// Windows has one sizing cursor for each axis, not for each edge, so opposite edges and corners
// share one: top-left and bottom-right both give IDC_SIZENWSE. The hidden cursors do not come
// here, because CursorOf answers them first.
const wchar_t* CursorResource(TMouseCursor C) {
  switch (C) {
    case mcWait: return IDC_WAIT;
    case mcText: return IDC_IBEAM;
    case mcHand: return IDC_HAND;
    case mcResizeVertical:
    case mcResizeTop:
    case mcResizeBottom: return IDC_SIZENS;
    case mcResizeHorizontal:
    case mcResizeLeft:
    case mcResizeRight: return IDC_SIZEWE;
    case mcResizeTopLeft:
    case mcResizeBottomRight: return IDC_SIZENWSE;
    case mcResizeTopRight:
    case mcResizeBottomLeft: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

// Time for pacing the frames drawn inside modal loops. The counter's frequency is fixed while the
// system runs, so it is asked once; a count of 25,000,000 at 10,000,000 a second gives 2.5.
double Seconds() {
  static const double Frequency = [] {
    LARGE_INTEGER F;
    return QueryPerformanceFrequency(&F) ? static_cast<double>(F.QuadPart) : 1000.0;
  }();
  LARGE_INTEGER C;
  if (!QueryPerformanceCounter(&C)) return static_cast<double>(GetTickCount64()) / 1000.0;
  return static_cast<double>(C.QuadPart) / Frequency;
}

// The halves of LParam are read as signed 16-bit numbers, because a captured mouse can be left of
// or above the client area: a low word of 0xFFF6 means -10, not 65526.
TVector2 WindowPosition(const TTavrelWindow& W, LPARAM LParam) {
  float X = 0, Y = 0;
  winmsg::ClientToWindow(static_cast<int16_t>(LOWORD(LParam)), static_cast<int16_t>(HIWORD(LParam)), W.ClientHeight(),
                         X, Y);
  return {X, Y};
}

// Where the IME shows what is being composed (a client point): at the caret of the focused edit
// (the end of its text, or of as many password characters as the text has bytes), else 25 pixels
// below the pointer.
POINT CompositionPoint(TTavrelWindow& W, HWND H) {
  if (auto* Edit = dynamic_cast<TTavrelEdit*>(W.Container().FocusFront())) {
    const std::string Shown =
        Edit->PasswordChar() != 0 ? std::string(Edit->Text().size(), Edit->PasswordChar()) : Edit->Text();
    float Width = 0;
    if (TTavrelAbstractFont* Font = Edit->GetFont()) Width = Font->TextWidth(Shown);
    // The font's width is divided by the UI scale to get the edit's local units: a width of 60 at
    // scale 2 is a local X of 30. A scale of zero or less counts as 1, which keeps the division
    // defined.
    const float Scale = Edit->UIScale() > 0 ? Edit->UIScale() : 1.0f;
    const TVector2 P = Edit->LocalToContainerPosition(TVector2(Width / Scale, 0));
    // Container positions count upwards from the bottom and client points downwards from the top:
    // in a client area 600 high, Y 580 becomes 20.
    return POINT{static_cast<LONG>(std::floor(P.X)), static_cast<LONG>(std::floor(W.ClientHeight() - P.Y))};
  }
  POINT P{};
  GetCursorPos(&P);
  ScreenToClient(H, &P);
  return POINT{P.x, P.y + 25};
}

// The native menu of the entries (a menu bar or a popup menu); freed again when building fails.
HMENU BuildNativeMenu(const std::vector<winmsg::TNativeMenuEntry>& Entries, bool MenuBar) {
  HMENU Menu = MenuBar ? CreateMenu() : CreatePopupMenu();
  wgl::WinApiCheck(Menu != nullptr, MenuBar ? "CreateMenu" : "CreatePopupMenu");
  try {
    for (const winmsg::TNativeMenuEntry& E : Entries) {
      const std::wstring Text = Utf8ToWide(E.Text);
      switch (E.Kind) {
        case winmsg::TNativeMenuEntry::nkItem: {
          const UINT Flags = MF_STRING | (E.Grayed ? MF_GRAYED : MF_ENABLED) | (E.Checked ? MF_CHECKED : 0);
          // The id comes back in the low word of WM_COMMAND, where WindowProcedure turns it into
          // the menu item again.
          wgl::WinApiCheck(AppendMenuW(Menu, Flags, static_cast<UINT_PTR>(E.Id), Text.c_str()), "AppendMenuW");
          if (E.Radio)
            wgl::WinApiCheck(CheckMenuRadioItem(Menu, static_cast<UINT>(E.Id), static_cast<UINT>(E.Id),
                                                static_cast<UINT>(E.Id), MF_BYCOMMAND),
                             "CheckMenuRadioItem");
          break;
        }
        case winmsg::TNativeMenuEntry::nkSeparator:
          wgl::WinApiCheck(AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr), "AppendMenuW");
          break;
        case winmsg::TNativeMenuEntry::nkPopup: {
          // Until AppendMenuW succeeds nothing else owns the submenu, so a failure must destroy it
          // here. Once appended it dies with its parent, which is why the catch block below needs
          // to destroy only Menu.
          HMENU Sub = BuildNativeMenu(E.Children, false);
          if (!AppendMenuW(Menu, MF_POPUP | (E.Grayed ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(Sub), Text.c_str())) {
            // DestroyMenu may overwrite the last error, so the code of the failed append is saved
            // and put back before the check reports it.
            const DWORD Code = GetLastError();
            DestroyMenu(Sub);
            SetLastError(Code);
            wgl::WinApiCheck(false, "AppendMenuW");
          }
          break;
        }
      }
    }
  } catch (...) {
    DestroyMenu(Menu);
    throw;
  }
  return Menu;
}

}  // namespace

// Windows has its desktop always (under wine an X display, without which no window opens).
bool WindowDisplayAvailable() { return true; }

// ---------------------------------------------------------------------------------------------
// The clipboard

std::string TWinApiClipboard::GetAsText() {
  // Stays empty when there is no text, when the clipboard cannot be opened and when the data
  // cannot be locked, so the caller cannot tell these cases apart.
  std::string Result;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr)) return Result;
  // The handle remains the clipboard's: it is locked for reading and unlocked again, but not
  // freed.
  if (HANDLE Data = GetClipboardData(CF_UNICODETEXT)) {
    const SIZE_T Size = GlobalSize(Data);
    // An upper limit in two-byte units, since the block may be larger than its text. A block of 12
    // bytes gives 6, and "abc" in it still ends at the zero at index 3. One unit has room for the
    // terminator only, so it is skipped.
    SIZE_T Count = Size / 2;
    if (Size % 2 != 0) LogWarning("WinAPI", "Clipboard data size is not a multiple of SizeOf(TClipboardChar)");
    if (Count > 1) {
      if (const auto* Text = static_cast<const wchar_t*>(GlobalLock(Data))) {
        // Up to the terminating zero, and never past the block.
        SIZE_T Length = 0;
        while (Length < Count && Text[Length] != 0) ++Length;
        Result = WideToUtf8(std::wstring_view(Text, Length));
        GlobalUnlock(Data);
      }
    }
  }
  CloseClipboard();
  return Result;
}

// An empty Value just clears the clipboard. The old content goes first, so a failure further down
// leaves the clipboard empty, not unchanged.
void TWinApiClipboard::SetAsText(const std::string& Value) {
  if (!OpenClipboard(nullptr)) return;
  if (EmptyClipboard() && !Value.empty()) {
    const std::wstring Text = Utf8ToWide(Value);
    // SetClipboardData wants movable memory. The size is in bytes, two for each UTF-16 unit and
    // two for the terminator, so "abc" takes 8.
    if (HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, 2 * (Text.size() + 1))) {
      if (auto* Target = static_cast<wchar_t*>(GlobalLock(Memory))) {
        std::copy(Text.begin(), Text.end(), Target);
        Target[Text.size()] = 0;
        GlobalUnlock(Memory);
        // The clipboard owns the memory from now on; when it refuses, it is ours to free.
        if (!SetClipboardData(CF_UNICODETEXT, Memory)) GlobalFree(Memory);
      } else {
        GlobalFree(Memory);
      }
    }
  }
  CloseClipboard();
}

// ---------------------------------------------------------------------------------------------
// The platform

namespace {
// The window class is registered while a platform lives (tests make one after another, and a new
// one before the old one goes): by the first, unregistered by the last.
int GWindowClassUsers = 0;
// Set only when a constructor here registered the class itself. A class that was already there
// under the name is used but not unregistered.
bool GWindowClassRegistered = false;
}  // namespace

// The records are held by pointer, so a TNativeWindow keeps its address while the list grows or
// shrinks around it. It dies only in DestroyNativeWindow.
struct TWindowPlatformWin32::TState {
  std::vector<std::unique_ptr<TNativeWindow>> Windows;
  // Indexed by TMouseCursor and filled by CursorOf on first use. The array's size relies on
  // mcResizeBottomRight being the highest value looked up.
  HCURSOR Cursors[mcResizeBottomRight + 1] = {};
  bool ModeChanged = false;
  bool ClipboardRegistered = false;
  bool ControllersInstalled = false;

  TNativeWindow* Find(HWND Window) const {
    for (const auto& W : Windows)
      if (W->Window == Window) return W.get();
    return nullptr;
  }
  TNativeWindow* Find(TPlatformWindowHandle Handle) const { return Find(HwndOf(Handle)); }

  // A null result hides the pointer when it is passed to the system's SetCursor. The loaded
  // cursors are shared ones of the system, so nothing has to destroy them.
  HCURSOR CursorOf(TMouseCursor C) {
    if (C == mcNone || C == mcForceNone) return nullptr;
    HCURSOR& H = Cursors[C];
    if (!H) H = LoadCursorW(nullptr, CursorResource(C));
    return H;
  }

  // The pointer lock: the cursor clipped to the client area on the screen and the mouse captured
  // exactly while the pointer is locked and the window is focused and not minimised.
  void UpdateClip(TNativeWindow& N) {
    TTavrelWindow* W = WindowOfHandle(HandleOf(N.Window));
    const bool Locked = W && W->Container().PointerLock().Locked();
    const bool Iconic = IsIconic(N.Window) != 0;
    if (Locked && W->Focused() && !Iconic) {
      RECT R{};
      if (!GetClientRect(N.Window, &R)) {
        LogWarning("WinAPI", "GetClientRect failed in UpdateClipCursor: " + WindowsErrorText(GetLastError()));
        return;
      }
      // ClientToScreen converts one point at a time, hence the two corners. A client area of 800
      // by 600 whose corner is at 100, 50 on the screen gives the clip 100, 50, 900, 650.
      POINT TopLeft{R.left, R.top}, BottomRight{R.right, R.bottom};
      WinApiWarning(ClientToScreen(N.Window, &TopLeft), "ClientToScreen TopLeft in UpdateClipCursor");
      WinApiWarning(ClientToScreen(N.Window, &BottomRight), "ClientToScreen BottomRight in UpdateClipCursor");
      const RECT Screen{TopLeft.x, TopLeft.y, BottomRight.x, BottomRight.y};
      // PeekMessage comes here for each window on every poll, so the system is called only when
      // the clip starts or its rectangle has changed.
      if (!N.Clipped || !EqualRect(&Screen, &N.ClipRect)) {
        WinApiWarning(ClipCursor(&Screen), "ClipCursor(Rect(" + std::to_string(Screen.left) + ", " +
                                               std::to_string(Screen.top) + ", " + std::to_string(Screen.right) +
                                               ", " + std::to_string(Screen.bottom) + "))");
        N.ClipRect = Screen;
      }
      if (GetCapture() != N.Window) SetCapture(N.Window);
      N.Clipped = true;
      return;
    }
    // The clip is one for the whole desktop. A window that did not set it must not lift it, or an
    // unlocked window would undo the clip of a locked one.
    if (!N.Clipped) return;
    // Cleared before the call that may fail, so a failure is reported once and not again on every
    // poll.
    N.Clipped = false;
    if (Locked && Iconic) LogWrite("WinAPI", "Window seems to be minimized during pointer lock, not clipping cursor");
    WinApiWarning(ClipCursor(nullptr), Iconic ? "ClipCursor(nil) because window is minimized"
                                              : "ClipCursor(nil) because window is not active");
    if (GetCapture() == N.Window) WinApiWarning(ReleaseCapture(), "ReleaseCapture because window is not active");
  }
};

TWindowPlatformWin32::TWindowPlatformWin32() : F(std::make_unique<TState>()) {
  WNDCLASSW C{};
  // A class already registered under this name in the module is taken as it is; registering it a
  // second time would fail.
  if (GWindowClassUsers == 0 && !GetClassInfoW(GetModuleHandleW(nullptr), WindowClassName, &C)) {
    C = WNDCLASSW{};
    // CS_OWNDC gives each window a private DC, so the one taken in CreateNativeWindow can serve
    // its OpenGL context for the window's whole life. The two redraw styles invalidate the whole
    // client area when its size changes.
    C.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    C.lpfnWndProc = WindowProc;
    C.hInstance = GetModuleHandleW(nullptr);
    // The program's icon (its resource "MAINICON"), else the system's.
    C.hIcon = LoadIconW(C.hInstance, L"MAINICON");
    if (!C.hIcon) C.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    // The arrow where the window does not choose (WM_SETCURSOR of the default cursor).
    C.hCursor = F->CursorOf(mcStandard);
    C.lpszClassName = WindowClassName;
    wgl::WinApiCheck(RegisterClassW(&C) != 0, "RegisterClassW");
    GWindowClassRegistered = true;
  }
  ++GWindowClassUsers;
  ThePlatform = this;
  RegisterClipboard(new TWinApiClipboard);
  F->ClipboardRegistered = true;
  // Game controllers through winmm from now on (detected when the program asks, again when a
  // device arrives).
  const bool WasInitialized = ControllersCreated() && Controllers()->Initialized();
  Controllers()->SetBackend(std::make_unique<TJoystickControllerManagerBackend>(Controllers(), MakeWinmmJoystickApi()));
  F->ControllersInstalled = true;
  if (WasInitialized) Controllers()->Initialize();
}

// The windows go first: a window class cannot be unregistered while a window of it exists, and
// destroying them still needs the state in F. Each pass takes the last record out of the list, so
// the loop ends.
TWindowPlatformWin32::~TWindowPlatformWin32() {
  while (!F->Windows.empty()) DestroyNativeWindow(HandleOf(F->Windows.back()->Window));
  RestoreDisplayMode();
  // A clipboard of another kind, registered in the meantime, is left in place.
  if (F->ClipboardRegistered && dynamic_cast<TWinApiClipboard*>(Clipboard())) RegisterClipboard(new TTavrelClipboard);
  if (F->ControllersInstalled && ControllersCreated())
    Controllers()->SetBackend(std::make_unique<TExplicitControllerManagerBackend>(Controllers()));
  if (ThePlatform == this) ThePlatform = nullptr;
  if (--GWindowClassUsers == 0 && GWindowClassRegistered) {
    GWindowClassRegistered = false;
    // A destructor cannot raise the error: it goes to the log.
    try {
      wgl::WinApiCheck(UnregisterClassW(WindowClassName, GetModuleHandleW(nullptr)), "UnregisterClassW");
    } catch (const std::exception& E) {
      LogWarning("WinAPI", E.what());
    }
  }
}

// Returns a handle only when the window, its DC and its context all exist; after a failure in
// between, what was made is undone and the exception goes on to the caller. On success the new
// context stays the thread's current one.
TPlatformWindowHandle TWindowPlatformWin32::CreateNativeWindow(const TPlatformWindowRequest& Request) {
  RECT R{};
  DWORD Style = 0, ExStyle = 0;
  if (Request.FullScreen) {
    R = RECT{0, 0, ScreenWidth(), ScreenHeight()};
    Style = WS_POPUP;
    ExStyle = WS_EX_APPWINDOW;
  } else {
    // The request gives the client area, at least 1 by 1, and AdjustWindowRectEx then grows the
    // rectangle outwards by the frame. For 640 by 480 at 100, 100 it starts as 100, 100, 740, 580,
    // so the client area, not the frame, lands at 100, 100.
    R = RECT{Request.Left, Request.Top, Request.Left + std::max(1, Request.Width), Request.Top + std::max(1, Request.Height)};
    // The fixed style leaves out the sizing border and the maximise box, so the user can change
    // the size by neither.
    Style = Request.Resizable ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    ExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    AdjustWindowRectEx(&R, Style, FALSE, ExStyle);
  }
  // OpenGL needs both clipping styles on a window that it draws to.
  Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // Read before the new context takes over the thread, since afterwards the old pair could no
  // longer be asked for.
  HDC PreviousDC = wglGetCurrentDC();
  HGLRC PreviousContext = wglGetCurrentContext();
  HWND Window = CreateWindowExW(ExStyle, WindowClassName, Utf8ToWide(Request.Title).c_str(), Style, R.left, R.top,
                                R.right - R.left, R.bottom - R.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
  CheckCondition(Window != nullptr, "Creating window (CreateWindowExW) failed");
  auto N = std::make_unique<TNativeWindow>();
  N->Window = Window;
  try {
    N->DC = GetDC(Window);
    CheckCondition(N->DC != nullptr, "GetDC failed");
    TGLContextRequirements Requirements(nullptr);
    ContextRequirementsOf(Request, Requirements);
    N->Context = std::make_unique<TGLContextWGL>();
    N->Context->WindowHandle = Window;
    N->Context->DeviceContext = N->DC;
    N->Context->Initialize(Requirements);
    N->Context->MakeCurrent();
  } catch (...) {
    // Taken down in the reverse order of making: the context needs its DC, and the DC needs its
    // window.
    N->Context.reset();
    if (N->DC) ReleaseDC(Window, N->DC);
    DestroyWindow(Window);
    // The context that was current stays the application's current one.
    if (PreviousContext) wglMakeCurrent(PreviousDC, PreviousContext);
    throw;
  }
  // From here on WindowProcedure finds the record. N is empty after the move, so the rest works
  // with the plain Window handle.
  F->Windows.push_back(std::move(N));
  if (Request.Visible) {
    ShowWindow(Window, SW_SHOW);
    SetForegroundWindow(Window);
    SetFocus(Window);
  }
  // The sizes that the system gave while making the window (a full-screen one covers the screen)
  // reached no window of the application yet: the client size comes again, as the first message.
  RECT Client{};
  // Posted, not sent: a sent message would run the window procedure at once, before this method
  // has given the handle to its caller.
  if (GetClientRect(Window, &Client))
    PostMessageW(Window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Client.right - Client.left, Client.bottom - Client.top));
  // Game controllers connected later are announced to the window.
  DEV_BROADCAST_DEVICEINTERFACE_W Filter{};
  Filter.dbcc_size = sizeof(Filter);
  Filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  Filter.dbcc_classguid = GUID{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  if (!RegisterDeviceNotificationW(Window, &Filter, DEVICE_NOTIFY_WINDOW_HANDLE))
    LogWarning("WinAPI",
               "Unable to RegisterDeviceNotification. Connecting/disconnecting game controllers will not be reported.");
  return HandleOf(Window);
}

// An unknown handle is ignored, so destroying the same window twice does nothing the second time.
void TWindowPlatformWin32::DestroyNativeWindow(TPlatformWindowHandle Handle) {
  TState& S = *F;
  for (auto It = S.Windows.begin(); It != S.Windows.end(); ++It) {
    if ((*It)->Window != HwndOf(Handle)) continue;
    // Out of the list first: the messages of the destruction find no window of ours.
    std::unique_ptr<TNativeWindow> N = std::move(*It);
    S.Windows.erase(It);
    // The clip belongs to the desktop and would otherwise outlive the window, holding the pointer
    // in an area where nothing is left.
    if (N->Clipped) WinApiWarning(ClipCursor(nullptr), "ClipCursor(nil) because window is closing");
    if (GetCapture() == N->Window) ReleaseCapture();
    // The context is finalized while its DC and window still exist; then the DC goes, and the
    // window last.
    N->Context->Finalize();
    N->Context.reset();
    if (N->DC) WinApiWarning(ReleaseDC(N->Window, N->DC) != 0, "ReleaseDC");
    WinApiWarning(DestroyWindow(N->Window), "DestroyWindow");
    // The erase has made the iterator invalid, so the loop must not go on.
    return;
  }
}

void TWindowPlatformWin32::MakeCurrent(TPlatformWindowHandle Window) {
  if (TNativeWindow* N = F->Find(Window)) N->Context->MakeCurrent();
}

void TWindowPlatformWin32::SwapBuffers(TPlatformWindowHandle Window) {
  if (TNativeWindow* N = F->Find(Window)) N->Context->SwapBuffers();
}

void TWindowPlatformWin32::Flush(TPlatformWindowHandle Window) {
  // glFlush works on whichever context is current on the thread. The handle is only checked here,
  // so the caller must have made that window current before.
  if (F->Find(Window)) glFlush();
}

void TWindowPlatformWin32::SetTitle(TPlatformWindowHandle Window, const std::string& Title) {
  if (TNativeWindow* N = F->Find(Window)) SetWindowTextW(N->Window, Utf8ToWide(Title).c_str());
}

namespace {
// Fills Message from scratch, so nothing of an earlier message remains. WM_QUIT belongs to no
// window: it gets the Quit flag and no handler.
void HandlerOf(const MSG& M, TPlatformMessage& Message) {
  Message = TPlatformMessage();
  if (M.message == WM_QUIT) {
    Message.Quit = true;
    return;
  }
  Message.Window = HandleOf(M.hwnd);
  // M is captured by value, because the caller's MSG is a local variable that is gone when
  // DispatchMessage runs the handler.
  Message.Handler = [M]() {
    // Must come before the dispatch: it queues the WM_CHAR that the WM_KEYDOWN case looks for as
    // the next message.
    TranslateMessage(&M);
    DispatchMessageW(&M);
  };
}
}  // namespace

bool TWindowPlatformWin32::PeekMessage(TPlatformMessage& Message) {
  // UpdateClip also runs on move, size and activation messages, but the pointer can be locked or
  // unlocked without any of them. Doing it on each poll catches that.
  for (const auto& N : F->Windows) F->UpdateClip(*N);
  MSG M;
  // Takes messages of all the thread's windows and of the thread itself, and returns false at once
  // when there are none.
  if (!PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) return false;
  HandlerOf(M, Message);
  return true;
}

bool TWindowPlatformWin32::WaitMessage(TPlatformMessage& Message) {
  MSG M;
  // Blocks until a message comes. The result is 0 for WM_QUIT, which is no failure and must reach
  // the caller as Quit; only -1 is an error.
  const BOOL Result = GetMessageW(&M, nullptr, 0, 0);
  if (Result == -1) return false;
  HandlerOf(M, Message);
  return true;
}

void TWindowPlatformWin32::DispatchMessage(TPlatformMessage& Message) {
  if (Message.Handler) Message.Handler();
}

void TWindowPlatformWin32::Sleep(int32_t Milliseconds) {
  // The cast is unsigned, so without the check -1 would become INFINITE and never return. Zero
  // returns at once without calling the system.
  if (Milliseconds > 0) ::Sleep(static_cast<DWORD>(Milliseconds));
}

void TWindowPlatformWin32::CreateNativeMenu(TPlatformWindowHandle Window, TMenu& Menu) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return;
  // Built completely before SetMenu, so that when building throws, no half-made bar is attached to
  // the window.
  HMENU Bar = BuildNativeMenu(winmsg::NativeMenuEntries(Menu, true, Menu.Enabled()), true);
  // The window's first bar takes its room from the outer window, as if it had been there when
  // the window was made: the client area keeps its size. A rebuilt bar replaces the old one in
  // place (DestroyNativeMenu has freed it), with no change of size.
  const bool First = GetMenu(N->Window) == nullptr;
  // Measured before SetMenu, because the bar takes its height out of the client area once it is
  // attached.
  RECT Client{};
  GetClientRect(N->Window, &Client);
  if (!SetMenu(N->Window, Bar)) {
    const DWORD Code = GetLastError();
    DestroyMenu(Bar);
    SetLastError(Code);
    wgl::WinApiCheck(false, "SetMenu");
  }
  const LONG Style = GetWindowLongW(N->Window, GWL_STYLE);
  // A full-screen window has WS_POPUP and must go on covering exactly the screen, so there the
  // bar's height comes off the client area instead.
  if (First && !(Style & WS_POPUP)) {
    RECT Outer = Client;
    // TRUE adds the height of a menu row to the frame, so the outer size computed from the old
    // client area includes the bar.
    AdjustWindowRectEx(&Outer, static_cast<DWORD>(Style), TRUE, static_cast<DWORD>(GetWindowLongW(N->Window, GWL_EXSTYLE)));
    SetWindowPos(N->Window, nullptr, 0, 0, Outer.right - Outer.left, Outer.bottom - Outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TWindowPlatformWin32::DestroyNativeMenu(TPlatformWindowHandle Window) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return;
  // The bar stays the window's until the next one replaces it.
  if (HMENU Old = GetMenu(N->Window)) wgl::WinApiCheck(DestroyMenu(Old), "DestroyMenu(Old_H_Menu)");
}

bool TWindowPlatformWin32::ChangeDisplayMode(const TPlatformDisplayMode& Mode) {
  DEVMODEW D{};
  D.dmSize = sizeof(D);
  if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &D)) return false;
  // The call above filled in the whole current mode. Only fields flagged in dmFields are applied,
  // so the flags start empty, and a colour depth or frequency of 0 in Mode keeps what is set.
  D.dmFields = 0;
  if (Mode.Resize) {
    D.dmPelsWidth = static_cast<DWORD>(Mode.Width);
    D.dmPelsHeight = static_cast<DWORD>(Mode.Height);
    D.dmFields |= DM_PELSWIDTH | DM_PELSHEIGHT;
  }
  if (Mode.ColorBits != 0) {
    D.dmBitsPerPel = static_cast<DWORD>(Mode.ColorBits);
    D.dmFields |= DM_BITSPERPEL;
  }
  if (Mode.Frequency != 0) {
    D.dmDisplayFrequency = static_cast<DWORD>(Mode.Frequency);
    D.dmFields |= DM_DISPLAYFREQUENCY;
  }
  // CDS_FULLSCREEN makes the change temporary and does not store it, so the registry still holds
  // the user's own mode for RestoreDisplayMode.
  const LONG Result = ChangeDisplaySettingsW(&D, CDS_FULLSCREEN);
  if (Result != DISP_CHANGE_SUCCESSFUL) {
    LogWrite("WinAPI", "ChangeDisplaySettings refused the display mode (result " + std::to_string(Result) + ")");
    return false;
  }
  F->ModeChanged = true;
  return true;
}

void TWindowPlatformWin32::RestoreDisplayMode() {
  if (!F->ModeChanged) return;
  // Cleared first, so a second call, such as the destructor's after an explicit restore, does
  // nothing.
  F->ModeChanged = false;
  // A null mode with no flags returns to the settings stored in the registry.
  ChangeDisplaySettingsW(nullptr, 0);
}

// These metrics measure the primary monitor, so that is the one a full-screen window covers.
int32_t TWindowPlatformWin32::ScreenWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
int32_t TWindowPlatformWin32::ScreenHeight() const { return GetSystemMetrics(SM_CYSCREEN); }

// Being listed is proof enough: CreateNativeWindow lists a window only after its context was
// initialized and made current.
bool TWindowPlatformWin32::ProvidesOpenGL(TPlatformWindowHandle Window) const { return F->Find(Window) != nullptr; }

float TWindowPlatformWin32::Dpi(TPlatformWindowHandle Window) const {
  TNativeWindow* N = F->Find(Window);
  const int V = N && N->DC ? GetDeviceCaps(N->DC, LOGPIXELSX) : 0;
  // 96 is the Windows value for unscaled display, used for an unknown window or a device that
  // reports nothing.
  return V > 0 ? static_cast<float>(V) : 96.0f;
}

void TWindowPlatformWin32::SetMousePosition(TPlatformWindowHandle Window, float X, float Y, int32_t ClientHeight) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return;
  POINT P{};
  int32_t CX = 0, CY = 0;
  // The position goes through three systems: window coordinates to client pixels, those to screen
  // pixels, and these to the units of SendInput.
  winmsg::WindowToClient(X, Y, ClientHeight, CX, CY);
  P.x = CX;
  P.y = CY;
  ClientToScreen(N->Window, &P);
  INPUT I{};
  I.type = INPUT_MOUSE;
  // With MOUSEEVENTF_ABSOLUTE the system expects 0 to 65535 across the primary screen, not pixels.
  // On a screen 1920 wide, pixel 960 lies near 32768.
  I.mi.dx = winmsg::AbsoluteMouseUnits(P.x, GetSystemMetrics(SM_CXSCREEN));
  I.mi.dy = winmsg::AbsoluteMouseUnits(P.y, GetSystemMetrics(SM_CYSCREEN));
  I.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  if (SendInput(1, &I, sizeof(INPUT)) != 1) LogWarning("WinAPI", "Could not set mouse position with SendInput, WinAPI error");
}

bool TWindowPlatformWin32::PointerPosition(TPlatformWindowHandle Window, TVector2& Position) const {
  TNativeWindow* N = F->Find(Window);
  POINT P{};
  RECT Client{};
  // Position is written only after all of these succeed; when the method returns false it still
  // has the caller's value.
  if (!N || !GetCursorPos(&P) || !ScreenToClient(N->Window, &P) || !GetClientRect(N->Window, &Client)) return false;
  winmsg::ClientToWindow(P.x, P.y, Client.bottom - Client.top, Position.X, Position.Y);
  return true;
}

int32_t TWindowPlatformWin32::MenuBarHeight() const { return GetSystemMetrics(SM_CYMENU); }

void TWindowPlatformWin32::SetCursor(TPlatformWindowHandle Window, TMouseCursor Cursor) {
  TNativeWindow* N = F->Find(Window);
  if (!N || N->Cursor == Cursor) return;
  N->Cursor = Cursor;
  POINT P{};
  // Windows asks for the cursor when the mouse moves. Over a resting pointer the new shape would
  // not show until then, so the question is posted here, with HTCLIENT to pass the frame test in
  // WindowProcedure.
  if (GetCursorPos(&P) && WindowFromPoint(P) == N->Window)
    PostMessageW(N->Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(N->Window), HTCLIENT);
}

bool TWindowPlatformWin32::SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return false;
  // The swap interval applies to the current context, so the window's own must be made current
  // first. It stays current afterwards.
  N->Context->MakeCurrent();
  return TGLContextWGL::SetSwapInterval(Interval);
}

TGLContextWGL* TWindowPlatformWin32::Context(TPlatformWindowHandle Window) const {
  TNativeWindow* N = F->Find(Window);
  // The platform keeps ownership; the pointer is good until the window is destroyed.
  return N ? N->Context.get() : nullptr;
}

bool TWindowPlatformWin32::CursorClipped(TPlatformWindowHandle Window) const {
  TNativeWindow* N = F->Find(Window);
  return N && N->Clipped;
}

// ---------------------------------------------------------------------------------------------
// The window procedure

intptr_t TWindowPlatformWin32::WindowProcedure(void* Handle, uint32_t Message, uintptr_t WParam, intptr_t LParam) {
  // A case that returns has dealt with the message, while one that breaks goes on to the default
  // procedure at the end. Handlers called through W can close the window and free its record, so
  // code that needs N after such a call looks it up again.
  const HWND H = static_cast<HWND>(Handle);
  TNativeWindow* N = F->Find(H);
  TTavrelWindow* W = N ? WindowOfHandle(HandleOf(H)) : nullptr;
  if (!W) return DefWindowProcW(H, Message, WParam, LParam);
  TState& S = *F;

  // F10 is a key of the program, not the menu's.
  if ((Message == WM_SYSKEYDOWN || Message == WM_SYSKEYUP) && WParam == VK_F10)
    Message = Message == WM_SYSKEYDOWN ? WM_KEYDOWN : WM_KEYUP;

  switch (Message) {
    case WM_MOVE: {
      // The client area's corner (below a menu bar already), which the window opens at too.
      int32_t Left = 0, Top = 0;
      winmsg::MovedClientOrigin(LParam, Left, Top);
      W->DoMove(Left, Top);
      W->DoResize(W->ClientWidth(), W->ClientHeight(), false);
      if ((N = S.Find(H))) S.UpdateClip(*N);
      return 0;
    }
    case WM_SIZE:
      // Minimising reports a size of 0 by 0. It is left out here, so the program keeps its last
      // real size, but the clip below is still updated, because a minimised window must let the
      // pointer go.
      if (WParam == SIZE_MAXIMIZED || WParam == SIZE_RESTORED) {
        const int32_t Width = LOWORD(LParam), Height = HIWORD(LParam);
        // The viewport is state of an OpenGL context, so the one of this window must be current
        // before it is set.
        W->MakeCurrent();
        if (TRenderContext* RC = W->OwnRenderContext())
          RC->SetViewport(Rectangle(0, 0, static_cast<uint32_t>(Width), static_cast<uint32_t>(Height)));
        W->DoResize(Width, Height, false);
        W->Invalidate();
      }
      if ((N = S.Find(H))) S.UpdateClip(*N);
      return 0;
    case WM_ACTIVATE: {
      // The low word tells the activation; the high word is a separate flag for a minimised window
      // and must not be mixed in.
      W->SetFocused(LOWORD(WParam) != WA_INACTIVE);
      if ((N = S.Find(H))) S.UpdateClip(*N);
      // Goes on to the default procedure, which gives the keyboard focus to a window being
      // activated.
      break;
    }
    case WM_CLOSE:
      W->CloseRequest();
      // Returning here keeps the default procedure from destroying the window: whether it closes
      // is decided behind CloseRequest.
      return 0;
    case WM_PAINT:
      W->Invalidate();
      // Nothing here calls BeginPaint, so the update region has to be cleared by hand; otherwise
      // Windows would send WM_PAINT again and again.
      ValidateRect(H, nullptr);
      return 0;
    case WM_ERASEBKGND:
      // A modal dialog disables its owner and runs its own message loop, where an invalidated
      // window could wait long for its frame. In that case the frame is drawn at once.
      if (IsWindowEnabled(H))
        W->Invalidate();
      else
        W->RenderFrame();
      return 1;
    case WM_ACTIVATEAPP:
      // A display-mode change gives the desktop its own mode while the program is not active.
      Application().ApplicationActivated(WParam != 0);
      break;
    case WM_SETCURSOR: {
      const WORD Hit = LOWORD(LParam);
      // Over the frame the default procedure picks the cursor, such as the sizing arrows. HTLEFT
      // to HTBOTTOMRIGHT are the consecutive codes 10 to 17 of the four edges and four corners.
      const bool Frame = Hit == HTCAPTION || Hit == HTSYSMENU || Hit == HTMENU || Hit == HTMINBUTTON ||
                         Hit == HTMAXBUTTON || (Hit >= HTLEFT && Hit <= HTBOTTOMRIGHT) || Hit == HTCLOSE;
      if (reinterpret_cast<HWND>(WParam) == H && !Frame) {
        ::SetCursor(S.CursorOf(N->Cursor));
        // A nonzero result stops further processing, which would put the class's arrow back.
        return 1;
      }
      break;
    }
    case WM_KEYDOWN: {
      // The character that TranslateMessage made of this press comes next; a WM_CHAR further on
      // in the queue (behind a click, say) is another input's and stays there.
      std::string KeyString;
      MSG Next, Char;
      // The first look is unfiltered and removes nothing, so it shows what is really next. A
      // filtered look alone would reach past other messages to a later WM_CHAR.
      if (PeekMessageW(&Next, H, 0, 0, PM_NOREMOVE) && Next.message == WM_CHAR &&
          PeekMessageW(&Char, H, WM_CHAR, WM_CHAR, PM_REMOVE))
        KeyString = N->Characters.Feed(static_cast<uint16_t>(Char.wParam));
      const winmsg::TKeyTable::TPress P = N->Keys.KeyDown(static_cast<uint8_t>(WParam & 0xFF), KeyString);
      if (P.Deliver) W->DoKeyDown(P.Key, P.KeyString);
      return 0;
    }
    case WM_KEYUP: {
      const TKey Key = N->Keys.ToKey(static_cast<uint8_t>(WParam & 0xFF));
      if (Key != keyNone) W->DoKeyUp(Key);
      return 0;
    }
    case WM_CHAR: {
      const std::string Text = N->Characters.Feed(static_cast<uint16_t>(WParam));
      // A character that no WM_KEYDOWN took arrives as text without a key. An empty result of Feed
      // sends nothing.
      if (!Text.empty()) W->DoKeyDown(keyNone, Text);
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Bit 29 of LParam is set while Alt is down. Without a pointer lock Alt+F4 takes the usual
      // way: the default procedure turns it into a WM_CLOSE.
      if (WParam == VK_F4 && (LParam & (1 << 29)) && W->Container().PointerLock().Locked()) {
        W->CloseRequest();
        return 0;
      }
      break;
    case WM_UNICHAR:
      LogWriteNoCategory("WM_UNICHAR message received, which is not tested, code point " + std::to_string(WParam));
      // UNICODE_NOCHAR is no character but a sender's question whether the window takes this
      // message; the 1 returned below answers yes.
      if (WParam != UNICODE_NOCHAR) {
        const std::string Text = winmsg::CodePointToUtf8(static_cast<uint32_t>(WParam));
        if (!Text.empty()) W->DoKeyDown(keyNone, Text);
      }
      return 1;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      if (HIMC Ime = ImmGetContext(H)) {
        COMPOSITIONFORM Form{};
        Form.dwStyle = CFS_RECT;
        Form.ptCurrentPos = CompositionPoint(*W, H);
        Form.rcArea = RECT{0, 0, W->Width(), W->Height()};
        ImmSetOpenStatus(Ime, TRUE);
        ImmSetCompositionWindow(Ime, &Form);
        ImmReleaseContext(H, Ime);
      }
      // The default procedure still has to see these, as it opens and closes the composition
      // window that was just placed.
      break;
    case WM_IME_COMPOSITION:
      if (LParam & GCS_RESULTSTR) {
        HIMC Ime = ImmGetContext(H);
        if (!Ime) break;
        // Asked without a buffer, the call gives the size in bytes, without a terminator. Two
        // UTF-16 units give 4, so the buffer is made 3 long and cut to 2 after the copy.
        const LONG Bytes = ImmGetCompositionStringW(Ime, GCS_RESULTSTR, nullptr, 0);
        std::string Text;
        if (Bytes > 0) {
          std::wstring Buffer(static_cast<size_t>(Bytes) / 2 + 1, L'\0');
          ImmGetCompositionStringW(Ime, GCS_RESULTSTR, Buffer.data(), static_cast<DWORD>(Bytes));
          Buffer.resize(static_cast<size_t>(Bytes) / 2);
          Text = WideToUtf8(Buffer);
        }
        // Given back before the text is delivered, because the handler may close the window that
        // the input context belongs to.
        ImmReleaseContext(H, Ime);
        if (!Text.empty()) W->DoKeyDown(keyNone, Text);
        // The default procedure would send the finished text once more as character messages, and
        // it would be entered twice.
        return 0;
      }
      break;
    case WM_COMMAND:
      // A high word of 0 marks a choice from a menu; an accelerator has 1 there.
      if (HIWORD(WParam) == 0) {
        W->DoMenuClick(*MenuItemFromSmallId(LOWORD(WParam)));
        return 0;
      }
      break;
    case WM_INITMENU:
      W->DoMenuOpen();
      return 0;
    case WM_ENTERIDLE:
      // Comes while a menu or dialog waits in its own loop, so drawing here keeps the picture
      // moving meanwhile.
      W->RenderFrame();
      return 0;
    case WM_MOUSEMOVE: {
      const TVector2 Position = WindowPosition(*W, LParam);
      TTavrelMouseButtons Buttons;
      if (WParam & MK_LBUTTON) Buttons.Include(buttonLeft);
      if (WParam & MK_MBUTTON) Buttons.Include(buttonMiddle);
      if (WParam & MK_RBUTTON) Buttons.Include(buttonRight);
      // Done before DoMotion, so the motion carries the buttons as Windows has them. A button
      // released over a dialog, for example, sent its up message there and not to this window.
      SynchronizePressedButtons(
          *W, Position, Buttons,
          "Container.MousePressed not up-to-date with Windows messages when calling DoMotion. This may happen if "
          "you press/release mouse buttons when a dialog (like FileDialog) is open. Synchronizing.",
          "Container.MousePressed still not up-to-date with Windows messages when calling DoMotion. This "
          "should not happen.");
      TTavrelContainer& C = W->Container();
      W->DoMotion(InputMotion(C.MousePosition(), Position, C.MousePressed(), 0));
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      const TTavrelMouseButton B =
          Message == WM_LBUTTONDOWN ? buttonLeft : (Message == WM_MBUTTONDOWN ? buttonMiddle : buttonRight);
      // With the capture, moves and the release still arrive when a drag leaves the window. While
      // the pointer is locked, UpdateClip looks after the capture itself.
      if (!W->Container().PointerLock().Locked() && GetCapture() != H) SetCapture(H);
      W->DoMouseDown(WindowPosition(*W, LParam), B);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
      const TTavrelMouseButton B =
          Message == WM_LBUTTONUP ? buttonLeft : (Message == WM_MBUTTONUP ? buttonMiddle : buttonRight);
      W->DoMouseUp(WindowPosition(*W, LParam), B);
      // The window may have closed in the handler.
      TTavrelWindow* Still = WindowOfHandle(HandleOf(H));
      // The capture is kept until the last button is up: with left and right both down, releasing
      // the left one must not end the drag of the right one.
      if (Still && !Still->Container().PointerLock().Locked() && Still->Container().MousePressed().Empty() &&
          GetCapture() == H)
        ReleaseCapture();
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // The high word is signed: 0xFF88 is -120, a turn in the opposite direction to 120.
      const auto Delta = static_cast<int16_t>(HIWORD(WParam));
      const bool Vertical = Message == WM_MOUSEWHEEL;
      if (Delta != 0) W->DoMouseWheel(winmsg::WheelNotches(Delta, Vertical), Vertical);
      return 0;
    }
    case WM_SIZING: {
      // The system's own rectangle, in screen coordinates, which it reads again after this
      // message. Only right and bottom are written back, so the limits act on those two edges.
      auto* R = reinterpret_cast<RECT*>(LParam);
      winmsg::TRect L{R->left, R->top, R->right, R->bottom};
      winmsg::LimitSizing(L, W->MinWidth, W->MinHeight, W->MaxWidth, W->MaxHeight);
      R->right = L.Right;
      R->bottom = L.Bottom;
      return TRUE;
    }
    case WM_DEVICECHANGE:
      // Reaches the window because CreateNativeWindow registered it for device notifications.
      if (WParam == DBT_DEVICEARRIVAL) W->DoDeviceArrived();
      return 1;
    default:
      break;
  }

  // The default procedure; when it runs the system's modal move or size loop, the program goes
  // on drawing (ten frames a second).
  const winmsg::TModalLoop::TKind Kind = winmsg::TModalLoop::KindOf(Message, WParam);
  // During the system's move or size loop the program's own loop stands still, and only messages
  // arriving here can make it draw. The drawing may close this window, which is why the record is
  // looked up anew below.
  if ((N = S.Find(H)) && N->Modal.ShouldRender(Seconds(), W->Closed())) {
    bool WasAnyRendering = false;
    Application().UpdateAndRenderEverything(WasAnyRendering);
  }
  // Entered before the call, because DefWindowProcW returns only when the system's loop has ended.
  // Messages from within that loop run this method again, nested, and must already find the state
  // set; Leave then undoes it if the window still exists.
  if ((N = S.Find(H))) N->Modal.Enter(Kind);
  const LRESULT Result = DefWindowProcW(H, Message, WParam, LParam);
  if ((N = S.Find(H))) N->Modal.Leave(Kind);
  return Result;
}

}  // namespace tavrel
