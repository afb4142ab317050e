/*
 * Opens windows with OpenGL contexts through SDL2 and turns SDL's events into calls on the window
 * objects. SDL video starts with the first call that needs it, and the outcome, good or bad, is
 * kept. A taken event is copied into a ring slot, and the message's handler later finds it by
 * serial number and dispatches it. SDL's window ID serves as the platform handle, so an event
 * leads directly to its window. Each native window owns a context object that holds both the SDL
 * window and the GL context. Vertical positions are flipped here, since SDL counts downwards.
 */
#include "window/platform/TavrelWindowPlatformSDL.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "ui/TavrelGameControllers.h"
#include "ui/TavrelUIPointerLock.h"
#include "window/TavrelWindow.h"

namespace tavrel {

namespace {

// A variable that exists but is empty counts as not set.
bool EnvSet(const char* Name) {
  const char* V = std::getenv(Name);
  return V != nullptr && *V != 0;
}

// SDL_GetError gives an empty string when no error was recorded. Call this straight after the
// failing function, since a later SDL call can replace the message.
std::string SDLError() {
  const char* E = SDL_GetError();
  return E && *E ? std::string(E) : std::string("unknown error");
}

// The seven keys whose SDL key code depends on the layout: learned from the character they type.
struct TLearnedKey {
  TKey Key;
  char Character;
};
// An entry's position here is also its index in TState::Learned and LearnedCodes, and the loops
// over the table count to 7, so a new entry means changing those sizes too. On a US layout the key
// code equals the character, and these keys match without having been learned.
const TLearnedKey LearnedKeys[7] = {{keyLeftBracket, '['}, {keyRightBracket, ']'}, {keyApostrophe, '\''},
                                    {keySemicolon, ';'},   {keySlash, '/'},        {keyBackQuote, '`'},
                                    {keyBackSlash, '\\'}};

// A native client point (Y down) as a window position (Y up).
TVector2 WindowPosition(const TTavrelWindow& W, float X, float Y) {
  // With a client height of 600, SDL's top row 0 becomes 599 and its bottom row 599 becomes 0.
  return {X, static_cast<float>(W.ClientHeight() - 1) - Y};
}

// False for a button beyond these five. Result is then not assigned, so the caller has to drop the
// event.
bool SDLButton(uint8_t Button, TTavrelMouseButton& Result) {
  switch (Button) {
    case SDL_BUTTON_LEFT: Result = buttonLeft; return true;
    case SDL_BUTTON_MIDDLE: Result = buttonMiddle; return true;
    case SDL_BUTTON_RIGHT: Result = buttonRight; return true;
    case SDL_BUTTON_X1: Result = buttonExtra1; return true;
    case SDL_BUTTON_X2: Result = buttonExtra2; return true;
    default: return false;
  }
}

// Decodes the mask of all held buttons that a motion event carries. A button event names just the
// one that changed and goes through SDLButton instead.
TTavrelMouseButtons ButtonsOfState(uint32_t State) {
  TTavrelMouseButtons R;
  if (State & SDL_BUTTON_LMASK) R.Include(buttonLeft);
  if (State & SDL_BUTTON_MMASK) R.Include(buttonMiddle);
  if (State & SDL_BUTTON_RMASK) R.Include(buttonRight);
  if (State & SDL_BUTTON_X1MASK) R.Include(buttonExtra1);
  if (State & SDL_BUTTON_X2MASK) R.Include(buttonExtra2);
  return R;
}

// SDL's resize cursors are two-way arrows, so opposite edges and opposite corners share a shape.
// The hidden kinds do not get this far, because SetCursor returns earlier for them.
SDL_SystemCursor SystemCursor(TMouseCursor C) {
  switch (C) {
    case mcWait: return SDL_SYSTEM_CURSOR_WAIT;
    case mcText: return SDL_SYSTEM_CURSOR_IBEAM;
    case mcHand: return SDL_SYSTEM_CURSOR_HAND;
    case mcResizeVertical:
    case mcResizeTop:
    case mcResizeBottom: return SDL_SYSTEM_CURSOR_SIZENS;
    case mcResizeHorizontal:
    case mcResizeLeft:
    case mcResizeRight: return SDL_SYSTEM_CURSOR_SIZEWE;
    case mcResizeTopLeft:
    case mcResizeBottomRight: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case mcResizeTopRight:
    case mcResizeBottomLeft: return SDL_SYSTEM_CURSOR_SIZENESW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// Game controllers through SDL's game-controller mapping (Xbox-style layout).
class TSDLControllerBackend : public TInternalControllerBackend {
 public:
  // Takes over the opened Handle and closes it when destroyed, which therefore has to happen
  // before SDL_Quit.
  TSDLControllerBackend(TGameController* Controller, SDL_GameController* Handle)
      : TInternalControllerBackend(Controller), FHandle(Handle) {}
  ~TSDLControllerBackend() override {
    if (FHandle) SDL_GameControllerClose(FHandle);
  }
  SDL_GameController* Handle() const { return FHandle; }
  float Axis(SDL_GameControllerAxis A) const {
    // SDL's range is -32768 to 32767: fully left gives about -1.00003 before the clamp and -1
    // after it, fully right exactly 1.
    const float V = static_cast<float>(SDL_GameControllerGetAxis(FHandle, A)) / 32767.0f;
    return std::clamp(V, -1.0f, 1.0f);
  }
  // SDL's Y axes grow downwards; the engine's upwards.
  TVector2 AxisLeft() const override { return {Axis(SDL_CONTROLLER_AXIS_LEFTX), -Axis(SDL_CONTROLLER_AXIS_LEFTY)}; }
  TVector2 AxisRight() const override {
    return {Axis(SDL_CONTROLLER_AXIS_RIGHTX), -Axis(SDL_CONTROLLER_AXIS_RIGHTY)};
  }
  // A trigger rests at 0 and has no negative side, so a negative reading is cut to 0.
  float AxisLeftTrigger() const override { return std::max(0.0f, Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT)); }
  float AxisRightTrigger() const override { return std::max(0.0f, Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)); }

 private:
  SDL_GameController* FHandle;
};

class TSDLControllerManagerBackend : public TInternalControllerManagerBackend {
 public:
  using TInternalControllerManagerBackend::TInternalControllerManagerBackend;

  // Opens the controllers that are attached now. Joysticks for which SDL has no controller mapping
  // are passed over, and one that fails to open is logged without stopping the others.
  void Initialize() override {
    // The subsystem starts with the first use: while it runs, every pump of the event queue
    // also polls the joysticks.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      LogWarning("Controllers", "SDL game controllers not available: " + SDLError());
      return;
    }
    const int N = SDL_NumJoysticks();
    for (int I = 0; I < N; ++I) {
      if (!SDL_IsGameController(I)) continue;
      SDL_GameController* H = SDL_GameControllerOpen(I);
      if (!H) {
        LogWarning("Controllers", "Cannot open game controller " + std::to_string(I) + ": " + SDLError());
        continue;
      }
      auto Controller = std::make_unique<TGameController>();
      auto* B = new TSDLControllerBackend(Controller.get(), H);
      const char* Name = SDL_GameControllerName(H);
      B->SetControllerName(Name ? Name : "");
      // The count is read before the controller joins the list, so with an empty list the first
      // one gets index 0 and the second index 1.
      B->SetControllerIndex(Manager()->List().Count());
      Manager()->List().Add(Controller.release());
    }
  }

  void Poll() override {
    // With an empty list SDL is not touched, which covers the time before Initialize has started
    // the subsystem.
    if (Manager()->List().Count() == 0) return;
    static const struct {
      SDL_GameControllerButton Sdl;
      TGameControllerButton Button;
    } Map[] = {{SDL_CONTROLLER_BUTTON_A, gbSouth},
               {SDL_CONTROLLER_BUTTON_B, gbEast},
               {SDL_CONTROLLER_BUTTON_X, gbWest},
               {SDL_CONTROLLER_BUTTON_Y, gbNorth},
               {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, gbLeftBumper},
               {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, gbRightBumper},
               {SDL_CONTROLLER_BUTTON_LEFTSTICK, gbLeftStickClick},
               {SDL_CONTROLLER_BUTTON_RIGHTSTICK, gbRightStickClick},
               {SDL_CONTROLLER_BUTTON_DPAD_UP, gbDPadUp},
               {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, gbDPadRight},
               {SDL_CONTROLLER_BUTTON_DPAD_DOWN, gbDPadDown},
               {SDL_CONTROLLER_BUTTON_DPAD_LEFT, gbDPadLeft},
               {SDL_CONTROLLER_BUTTON_BACK, gbView},
               {SDL_CONTROLLER_BUTTON_START, gbMenu},
               {SDL_CONTROLLER_BUTTON_GUIDE, gbGuide},
               {SDL_CONTROLLER_BUTTON_MISC1, gbShare}};
    // SDL_GameControllerGetButton reports the state of the last update, so the update comes before
    // the buttons are read.
    SDL_GameControllerUpdate();
    for (int32_t I = 0; I < Manager()->List().Count(); ++I) {
      TGameController* C = Manager()->List().Items(I);
      // A controller with another kind of backend has no SDL handle to ask and keeps its state.
      auto* B = dynamic_cast<TSDLControllerBackend*>(C->InternalBackend());
      if (!B) continue;
      for (const auto& M : Map) C->Pressed[M.Button] = SDL_GameControllerGetButton(B->Handle(), M.Sdl) != 0;
    }
  }
};

}  // namespace

// SDL_VIDEODRIVER counts as well, because it can name a driver that needs no display, such as
// SDL's dummy driver.
bool WindowDisplayAvailable() { return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("SDL_VIDEODRIVER"); }

// SDL's code for a printable key is the character it types without Shift, so letters map by their
// distance from 'a': 'c' is 2 further on and gives keyA + 2. This relies on the TKey values of
// digits, letters, function keys and numpad digits each running in sequence. A code that is not
// covered gives keyNone, and the callers then try LearnedKeys.
TKey SDLKeyToKey(int32_t KeyCode) {
  if (KeyCode >= '0' && KeyCode <= '9') return static_cast<TKey>(key0 + (KeyCode - '0'));
  if (KeyCode >= 'a' && KeyCode <= 'z') return static_cast<TKey>(keyA + (KeyCode - 'a'));
  if (KeyCode >= SDLK_F1 && KeyCode <= SDLK_F12) return static_cast<TKey>(keyF1 + (KeyCode - SDLK_F1));
  // SDL numbers the keypad 1 to 9 and puts 0 after the 9, so 0 has its own case in the switch.
  if (KeyCode >= SDLK_KP_1 && KeyCode <= SDLK_KP_9) return static_cast<TKey>(keyNumpad1 + (KeyCode - SDLK_KP_1));
  switch (KeyCode) {
    case SDLK_BACKSPACE: return keyBackSpace;
    case SDLK_TAB: return keyTab;
    case SDLK_CLEAR: return keyNumpadBegin;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return keyEnter;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return keyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return keyCtrl;
    case SDLK_LALT:
    case SDLK_RALT: return keyAlt;
    case SDLK_PAUSE: return keyPause;
    case SDLK_CAPSLOCK: return keyCapsLock;
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_SPACE: return keySpace;
    case SDLK_PAGEUP: return keyPageUp;
    case SDLK_PAGEDOWN: return keyPageDown;
    case SDLK_END: return keyEnd;
    case SDLK_HOME: return keyHome;
    case SDLK_LEFT: return keyArrowLeft;
    case SDLK_UP: return keyArrowUp;
    case SDLK_RIGHT: return keyArrowRight;
    case SDLK_DOWN: return keyArrowDown;
    case SDLK_PRINTSCREEN: return keyPrintScreen;
    case SDLK_INSERT: return keyInsert;
    case SDLK_DELETE: return keyDelete;
    case SDLK_KP_0: return keyNumpad0;
    case SDLK_KP_MULTIPLY: return keyNumpadMultiply;
    case SDLK_KP_PLUS: return keyNumpadPlus;
    case SDLK_KP_MINUS: return keyNumpadMinus;
    case SDLK_KP_DIVIDE: return keyNumpadDivide;
    case SDLK_NUMLOCKCLEAR: return keyNumLock;
    case SDLK_SCROLLLOCK: return keyScrollLock;
    // The key of "=" and "+" on a US keyboard, as the Windows design's VK_OEM_PLUS.
    case SDLK_EQUALS:
    case SDLK_PLUS: return keyPlus;
    case SDLK_COMMA: return keyComma;
    case SDLK_MINUS: return keyMinus;
    case SDLK_PERIOD: return keyPeriod;
    default: return keyNone;
  }
}

// SDL sends no text event for these keys, so their control characters are made here: Ctrl+C gives
// 'c' - 'a' + 1 = 3. Letters with Ctrl and Alt together are left out, since that pair can act as
// AltGr and type a character. Empty means that the key has no control character.
std::string SDLKeyControlString(int32_t KeyCode, uint16_t Modifiers) {
  switch (KeyCode) {
    case SDLK_BACKSPACE: return "\x08";
    case SDLK_TAB: return "\t";
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_ESCAPE: return "\x1b";
    case SDLK_DELETE: return "\x7f";
    default: break;
  }
  if ((Modifiers & KMOD_CTRL) && !(Modifiers & KMOD_ALT) && KeyCode >= 'a' && KeyCode <= 'z')
    return std::string(1, static_cast<char>(KeyCode - 'a' + 1));
  return {};
}

// ---------------------------------------------------------------------------------------------
// TGLContextSDL

TGLContextSDL::TGLContextSDL(const TPlatformWindowRequest& Request) : FRequest(Request) {}

TGLContextSDL::~TGLContextSDL() { Finalize(); }

// The order matters: SDL chooses the pixel format when it creates the window, so the attributes
// come first, then the window, then the context. The values really provided can be read only after
// that.
void TGLContextSDL::InitializeCore(const TGLContextRequirements& R) {
  // The attributes are global to SDL. Without the reset, sharing, a core profile or the debug flag
  // set for an earlier window would carry over to this one.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, R.DoubleBuffer ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, static_cast<int>(R.RedBits));
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, static_cast<int>(R.GreenBits));
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, static_cast<int>(R.BlueBits));
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, static_cast<int>(R.AlphaBits));
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, static_cast<int>(R.DepthBits));
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, static_cast<int>(R.StencilBits));
  // MultiSampling counts samples per pixel, so 1 means none: 4 asks for one multisample buffer
  // with 4 samples, 1 for 0 and 0.
  const bool MultiSampled = R.MultiSampling > 1;
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, MultiSampled ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, MultiSampled ? static_cast<int>(R.MultiSampling) : 0);
  if (MultiSampled) LogWrite("MultiSampling", Format("Requesting multisampling (%d samples)", R.MultiSampling));
  // Only a forced-modern request names a version (3.3 core); otherwise the driver's highest
  // compatibility context.
  if (TGLFeatures::RequestCapabilities() == rcForceModern) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  }
  if (GLDebugContext()) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
  // Share objects with the first initialised context: SDL shares with the current one.
  auto* Shared = dynamic_cast<TGLContextSDL*>(SharedContext());
  // The first context finds nothing to share with and skips this. For later ones the shared
  // context has to stay current until SDL_GL_CreateContext below.
  if (Shared && Shared->FContext) {
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(Shared->FWindow), Shared->FContext) != 0)
      throw EGLContextNotPossible("SDL_GL_MakeCurrent of the shared context failed: " + SDLError());
  }

  Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  Flags |= FRequest.Visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // Full screen wins over resizable and begins in the desktop's own mode. A mode chosen by
  // ChangeDisplayMode is applied later, in CreateNativeWindow.
  if (FRequest.FullScreen)
    Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  else if (FRequest.Resizable)
    Flags |= SDL_WINDOW_RESIZABLE;
  const int W = std::max(1, FRequest.Width), H = std::max(1, FRequest.Height);
  SDL_Window* Window = SDL_CreateWindow(FRequest.Title.c_str(), FRequest.FullScreen ? 0 : FRequest.Left,
                                        FRequest.FullScreen ? 0 : FRequest.Top, W, H, Flags);
  if (!Window)
    throw EGLContextNotPossible(Format("SDL_CreateWindow: window with OpenGL context (%s) not possible: %s",
                                       R.RequestedBufferAttributes(), SDLError()));
  // Stored before the context is attempted, so that FinalizeCore can find and destroy the window
  // if the context fails.
  FWindow = Window;
  FContext = SDL_GL_CreateContext(Window);
  if (!FContext)
    throw EGLContextNotPossible(
        Format("SDL_GL_CreateContext: context (%s) not possible: %s", R.RequestedBufferAttributes(), SDLError()));
  // The queries are about the current context, which SDL_GL_CreateContext has just made this one.
  // A query that fails counts as 0, not provided.
  auto Get = [](SDL_GLattr A) {
    int V = 0;
    if (SDL_GL_GetAttribute(A, &V) != 0) V = 0;
    return V;
  };
  ProvidedDepthBits = Get(SDL_GL_DEPTH_SIZE);
  ProvidedStencilBits = Get(SDL_GL_STENCIL_SIZE);
  ProvidedAlphaBits = Get(SDL_GL_ALPHA_SIZE);
  // A sample count is taken over only when there is a multisample buffer.
  ProvidedSamples = Get(SDL_GL_MULTISAMPLEBUFFERS) ? Get(SDL_GL_MULTISAMPLESAMPLES) : 0;
  ProvidedDoubleBuffer = Get(SDL_GL_DOUBLEBUFFER) != 0;
  ProvidedMajor = Get(SDL_GL_CONTEXT_MAJOR_VERSION);
  ProvidedMinor = Get(SDL_GL_CONTEXT_MINOR_VERSION);
  ProvidedCore = Get(SDL_GL_CONTEXT_PROFILE_MASK) == SDL_GL_CONTEXT_PROFILE_CORE;
  R.CheckRequestedBufferAttributes("SDL_GL_CreateContext", static_cast<uint32_t>(ProvidedStencilBits),
                                   static_cast<uint32_t>(ProvidedDepthBits),
                                   static_cast<uint32_t>(ProvidedAlphaBits), static_cast<uint32_t>(ProvidedSamples));
}

// Takes down in reverse order: deactivate, delete the context, destroy its window. The fields are
// cleared, so a second run finds nothing left to do, and a context that was only half initialised
// loses just the parts it has.
void TGLContextSDL::FinalizeCore() {
  if (FContext) {
    if (SDL_GL_GetCurrentContext() == FContext && SDL_GL_MakeCurrent(nullptr, nullptr) != 0)
      LogWarning("SDL", "Deactivating current OpenGL rendering context failed: " + SDLError());
    SDL_GL_DeleteContext(FContext);
    FContext = nullptr;
  }
  if (FWindow) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(FWindow));
    FWindow = nullptr;
  }
}

void TGLContextSDL::MakeCurrentCore() {
  if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(FWindow), FContext) != 0)
    throw EGLContextNotPossible("SDL_GL_MakeCurrent: " + SDLError());
}

void TGLContextSDL::SwapBuffersCore() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(FWindow)); }

// ---------------------------------------------------------------------------------------------
// TWindowPlatformSDL

namespace {

// The SDL window belongs to Context, so Window() needs a Context that exists and has not been
// finalized. Cursor is the shape last asked for, kept until the pointer enters the window. Grabbed
// is what SDL was last told, which can lag behind what the window wants until the next
// SyncPointerGrab.
struct TNativeWindow {
  TPlatformWindowHandle Handle = 0;
  std::unique_ptr<TGLContextSDL> Context;
  TMouseCursor Cursor = mcDefault;
  bool Grabbed = false;
  SDL_Window* Window() const { return static_cast<SDL_Window*>(Context->Window()); }
};

// A queued SDL event, with the text of the character message that followed a key press.
struct TQueuedEvent {
  SDL_Event Event;
  std::string Text;
  bool HasText = false;
  uint32_t Serial = 0;
};

// Messages taken but not yet dispatched live in a ring, so that a message's handler is small
// (the platform and a serial number) and pumping allocates nothing. A message dispatched after
// RingSize later ones were taken finds its slot reused and does nothing.
constexpr uint32_t RingSize = 64;

// Codes of the one event type registered with SDL. A wake event carries no work: it only makes
// SDL_WaitEvent return.
enum : Sint32 { UserWake = 0, UserQuit = 1 };

}  // namespace

// Held through a pointer, which lets const methods such as VideoAvailable and ScreenWidth start
// SDL and record the result here.
struct TWindowPlatformSDL::TState {
  bool VideoTried = false;
  bool VideoOk = false;
  std::string VideoError;
  uint32_t UserEvent = 0;
  std::vector<std::unique_ptr<TNativeWindow>> Windows;
  // Filled on first use and indexed by the TMouseCursor value, so a value above
  // mcResizeBottomRight must not reach the lookup in SetCursor.
  SDL_Cursor* Cursors[mcResizeBottomRight + 1] = {};
  bool CursorShown = true;
  // Mode counts only while HaveMode is set. It then applies to open full-screen windows and to
  // those opened later.
  bool HaveMode = false;
  SDL_DisplayMode Mode{};
  bool Learned[7] = {};
  // An entry means something only where Learned has the same index set.
  int32_t LearnedCodes[7] = {};
  bool ControllersInstalled = false;
  bool TextInputRectSet = false;
  bool ClipboardRegistered = false;
  TQueuedEvent Ring[RingSize];
  // Starts at 1, so the slots that are still unused, with serial 0, match none of the first
  // messages.
  uint32_t NextSerial = 1;

  TNativeWindow* Find(TPlatformWindowHandle H) const {
    for (const auto& W : Windows)
      if (W->Handle == H) return W.get();
    return nullptr;
  }
};

TWindowPlatformSDL::TWindowPlatformSDL() : F(std::make_unique<TState>()) {}

// Everything that SDL created is released before SDL_Quit. If video never started, there is
// nothing to undo and SDL is not called at all.
TWindowPlatformSDL::~TWindowPlatformSDL() {
  if (F->VideoOk) {
    // Let go of the controllers while SDL still runs.
    if (F->ControllersInstalled && ControllersCreated())
      Controllers()->SetBackend(std::make_unique<TExplicitControllerManagerBackend>(Controllers()));
    while (!F->Windows.empty()) DestroyNativeWindow(F->Windows.back()->Handle);
    for (SDL_Cursor*& C : F->Cursors)
      if (C) {
        SDL_FreeCursor(C);
        C = nullptr;
      }
    // A clipboard that someone else has registered since then stays in place.
    if (F->ClipboardRegistered && dynamic_cast<TSDLClipboard*>(Clipboard())) RegisterClipboard(new TTavrelClipboard);
    // SDL_Quit unloads libraries that SDL opened. Pinned beforehand, they stay mapped until the
    // process ends.
    PinLoadedModules();
    SDL_Quit();
    // SDL talks to D-Bus (screen saver, input methods) but leaves libdbus's own state behind; no
    // other part of the program uses D-Bus.
    if (void* DBus = dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_NOLOAD)) {
      // RTLD_NOLOAD gives null when the library is not in the process, so it is not loaded just to
      // be shut down. A missing symbol is passed over in the same way.
      if (auto* Shutdown = reinterpret_cast<void (*)()>(dlsym(DBus, "dbus_shutdown"))) Shutdown();
    }
  }
}

// Starts SDL video on the first call and answers from the stored result afterwards. A failure is
// kept too: a display that appears later is not noticed by this platform object. Reason, if given,
// is written only when the answer is false.
bool TWindowPlatformSDL::VideoAvailable(std::string* Reason) const {
  TState& S = *F;
  if (!S.VideoTried) {
    S.VideoTried = true;
    if (!WindowDisplayAvailable()) {
      S.VideoError = "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
    } else {
      // The loop ends when the application closes its last window, not when SDL thinks so; a
      // signal (Ctrl+C) still asks to quit.
      SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
      // A full-screen window stays on screen when another window gets the focus.
      SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
      // The click that brings the focus to a window also reaches it as a mouse press.
      SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
      // Without a driver chosen by the user, only the drivers of the display that is named: SDL
      // would otherwise go on to its offscreen driver when the X server refuses the connection,
      // and the windows would open invisibly.
      if (!EnvSet("SDL_VIDEODRIVER")) {
        std::string Drivers;
        // With both variables set the list becomes "x11,wayland", and SDL tries the drivers in
        // that order.
        if (EnvSet("DISPLAY")) Drivers = "x11";
        if (EnvSet("WAYLAND_DISPLAY")) Drivers += Drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, Drivers.c_str());
      }
      // A server that has just started, or is resetting after its last client left, refuses
      // connections for a moment: a few attempts.
      bool Started = false;
      // Four attempts have three pauses of 250 ms between them, so a display that keeps refusing
      // adds 750 ms of pauses before the error.
      for (int Attempt = 0; Attempt < 4 && !Started; ++Attempt) {
        if (Attempt > 0) SDL_Delay(250);
        Started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
      }
      if (!Started) {
        S.VideoError = "SDL_Init(SDL_INIT_VIDEO) failed: " + SDLError();
      } else {
        S.VideoOk = true;
        S.UserEvent = SDL_RegisterEvents(1);
        RegisterClipboard(new TSDLClipboard);
        S.ClipboardRegistered = true;
        // Game controllers come through SDL from now on (detected when the program asks).
        const bool WasInitialized = ControllersCreated() && Controllers()->Initialized();
        Controllers()->SetBackend(std::make_unique<TSDLControllerManagerBackend>(Controllers()));
        S.ControllersInstalled = true;
        // Controllers that were in use before SDL started are detected again through the new
        // backend. Otherwise detection waits until the program initialises them.
        if (WasInitialized) Controllers()->Initialize();
      }
    }
  }
  if (!S.VideoOk && Reason) *Reason = S.VideoError;
  return S.VideoOk;
}

// Throws ENoDisplay without a usable display. A failure while the window is being made is passed
// on after the half-made window is gone and the earlier context is current again. The window joins
// the list only when everything has worked, so a failed one can never be found by its handle.
TPlatformWindowHandle TWindowPlatformSDL::CreateNativeWindow(const TPlatformWindowRequest& Request) {
  std::string Reason;
  if (!VideoAvailable(&Reason))
    throw ENoDisplay("Cannot open a window: " + Reason +
                     ". Run the program on a desktop, under xvfb-run, or without windows (headless).");
  TState& S = *F;
  // Remembered because making the new context changes the current one, first for sharing and then
  // to the new context itself.
  SDL_Window* PreviousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext PreviousContext = SDL_GL_GetCurrentContext();
  auto N = std::make_unique<TNativeWindow>();
  try {
    TGLContextRequirements Requirements(nullptr);
    ContextRequirementsOf(Request, Requirements);
    N->Context = std::make_unique<TGLContextSDL>(Request);
    N->Context->Initialize(Requirements);
    SDL_Window* W = N->Window();
    // SDL's window IDs start at 1, so a handle is never 0, and the windowID in an event can be
    // used as a handle without a lookup.
    N->Handle = SDL_GetWindowID(W);
    // SDL wants both parts positive, so a limit given for one direction gets 1 for the other: 0 x
    // 300 becomes 1 x 300.
    if (Request.MinWidth > 0 || Request.MinHeight > 0)
      SDL_SetWindowMinimumSize(W, std::max(1, Request.MinWidth), std::max(1, Request.MinHeight));
    // Takes effect only when both parts are given; a maximum of 800 x 0 sets no limit. Larger
    // values are cut to 32767.
    if (Request.MaxWidth > 0 && Request.MaxHeight > 0)
      SDL_SetWindowMaximumSize(W, std::min(Request.MaxWidth, 32767), std::min(Request.MaxHeight, 32767));
    // The window is already full screen at the desktop's mode. If the switch fails, the window
    // stays open and only a warning is logged.
    if (Request.FullScreen && S.HaveMode) {
      if (SDL_SetWindowDisplayMode(W, &S.Mode) != 0 || SDL_SetWindowFullscreen(W, SDL_WINDOW_FULLSCREEN) != 0)
        LogWarning("SDL", "Cannot switch the full-screen window to the requested display mode: " + SDLError());
    }
    if (Request.Visible) SDL_RaiseWindow(W);
    // The new context stays current: the window makes it its own at once.
    N->Context->MakeCurrent();
  } catch (...) {
    // Destroyed first, because FinalizeCore may leave no context current; the restore that follows
    // then has the last word.
    N->Context.reset();
    // The window whose context was current stays the application's current one.
    SDL_GL_MakeCurrent(PreviousWindow, PreviousContext);
    throw;
  }
  const TPlatformWindowHandle Handle = N->Handle;
  S.Windows.push_back(std::move(N));
  return Handle;
}

void TWindowPlatformSDL::DestroyNativeWindow(TPlatformWindowHandle Window) {
  TState& S = *F;
  for (auto It = S.Windows.begin(); It != S.Windows.end(); ++It) {
    TNativeWindow& N = **It;
    if (N.Handle != Window) continue;
    // The grab is released while the SDL window still exists, since finalizing the context
    // destroys it.
    if (N.Grabbed) {
      SDL_SetWindowGrab(N.Window(), SDL_FALSE);
      SDL_CaptureMouse(SDL_FALSE);
    }
    N.Context->Finalize();
    S.Windows.erase(It);
    // N and It are no longer valid after the erase.
    return;
  }
}

void TWindowPlatformSDL::MakeCurrent(TPlatformWindowHandle Window) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return;
  N->Context->MakeCurrent();
}

bool TWindowPlatformSDL::ProvidesOpenGL(TPlatformWindowHandle Window) const { return F->Find(Window) != nullptr; }

// Horizontal dots per inch of the display the window is on, or of display 0 for an unknown handle.
// When SDL cannot tell or reports nothing above 0, the answer is 96.
float TWindowPlatformSDL::Dpi(TPlatformWindowHandle Window) const {
  TNativeWindow* N = F->Find(Window);
  const int Display = N ? SDL_GetWindowDisplayIndex(N->Window()) : 0;
  float H = 0;
  if (Display < 0 || SDL_GetDisplayDPI(Display, nullptr, &H, nullptr) != 0 || !(H > 0)) return 96;
  return H;
}

void TWindowPlatformSDL::SwapBuffers(TPlatformWindowHandle Window) {
  if (TNativeWindow* N = F->Find(Window)) SDL_GL_SwapWindow(N->Window());
}

void TWindowPlatformSDL::Flush(TPlatformWindowHandle Window) {
  if (F->Find(Window)) glFlush();
}

void TWindowPlatformSDL::SetTitle(TPlatformWindowHandle Window, const std::string& Title) {
  if (TNativeWindow* N = F->Find(Window)) SDL_SetWindowTitle(N->Window(), Title.c_str());
}

// Confines the pointer to a window that has the focus and a locked pointer, and frees it when
// either ends. It compares with Grabbed, so SDL is called only on a change although this runs
// before every poll.
void TWindowPlatformSDL::SyncPointerGrab() {
  for (const auto& N : F->Windows) {
    TTavrelWindow* W = WindowOfHandle(N->Handle);
    const bool Want = W != nullptr && W->Focused() && W->Container().PointerLock().Locked();
    if (Want == N->Grabbed) continue;
    // Noted before the calls, so a capture that fails is warned about once and not again at each
    // poll.
    N->Grabbed = Want;
    SDL_SetWindowGrab(N->Window(), Want ? SDL_TRUE : SDL_FALSE);
    if (SDL_CaptureMouse(Want ? SDL_TRUE : SDL_FALSE) != 0)
      LogWarning("SDL", std::string(Want ? "SDL_CaptureMouse" : "SDL_CaptureMouse(false)") + ": " + SDLError());
  }
}

bool TWindowPlatformSDL::PeekMessage(TPlatformMessage& Message) {
  // Without video there is no SDL queue to ask, and no message is reported.
  if (!F->VideoOk) return false;
  if (!F->Windows.empty()) SyncPointerGrab();
  SDL_Event E;
  if (SDL_PollEvent(&E) == 0) return false;
  MessageFromEvent(&E, Message);
  return true;
}

bool TWindowPlatformSDL::WaitMessage(TPlatformMessage& Message) {
  if (!F->VideoOk) return false;
  SDL_Event E;
  if (SDL_WaitEvent(&E) == 0) return false;
  MessageFromEvent(&E, Message);
  return true;
}

// Turns an SDL event into a message. Quit requests and the platform's own user events need no
// slot; anything else is copied into the ring, because the caller's SDL_Event is a local variable
// that is gone by the time the message is dispatched. The handler keeps the serial number and not
// a pointer, so that it can tell when its slot has been taken over.
void TWindowPlatformSDL::MessageFromEvent(const void* Event, TPlatformMessage& Message) {
  const SDL_Event& E = *static_cast<const SDL_Event*>(Event);
  Message = TPlatformMessage();
  if (E.type == SDL_QUIT) {
    Message.Quit = true;
    return;
  }
  if (E.type == F->UserEvent) {
    // A wake event leaves a message with neither Quit nor a handler, so dispatching it does
    // nothing.
    Message.Quit = E.user.code == UserQuit;
    return;
  }
  const uint32_t Serial = F->NextSerial++;
  TQueuedEvent* Q = &F->Ring[Serial % RingSize];
  Q->Serial = Serial;
  Q->Event = E;
  Q->HasText = false;
  Q->Text.clear();
  if (E.type == SDL_KEYDOWN) {
    // The character that the key typed is the next event: a key press and its character go
    // together as one press.
    SDL_Event Next;
    if (SDL_PeepEvents(&Next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && Next.type == SDL_TEXTINPUT &&
        Next.text.windowID == E.key.windowID) {
      // The event just seen is the first in the queue, so the first SDL_TEXTINPUT taken is that
      // one. Left there, it would come back through the SDL_TEXTINPUT case as a second key press.
      SDL_PeepEvents(&Next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
      Q->Text = Next.text.text;
      Q->HasText = true;
    }
  }
  // Events outside this list, such as those of controllers, keep window 0 and are still dispatched
  // through the handler.
  switch (E.type) {
    case SDL_WINDOWEVENT: Message.Window = E.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: Message.Window = E.key.windowID; break;
    case SDL_TEXTINPUT: Message.Window = E.text.windowID; break;
    case SDL_TEXTEDITING: Message.Window = E.edit.windowID; break;
    case SDL_MOUSEMOTION: Message.Window = E.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: Message.Window = E.button.windowID; break;
    case SDL_MOUSEWHEEL: Message.Window = E.wheel.windowID; break;
    default: break;
  }
  Message.Handler = [this, Serial]() {
    // Serials 5 and 69 both use slot 5. After 69 has been stored, the message of serial 5 finds
    // another number there and is dropped.
    const TQueuedEvent& Slot = F->Ring[Serial % RingSize];
    if (Slot.Serial == Serial) DispatchEvent(&Slot);
  };
}

void TWindowPlatformSDL::DispatchMessage(TPlatformMessage& Message) {
  if (Message.Handler) Message.Handler();
}

// Finds the key in three steps: the fixed table, the layout-dependent keys known so far, then the
// character that the press typed. The window gets key and text in one call.
void TWindowPlatformSDL::KeyDown(TTavrelWindow& W, const void* Queued) {
  const TQueuedEvent& Q = *static_cast<const TQueuedEvent*>(Queued);
  TState& S = *F;
  const int32_t Code = Q.Event.key.keysym.sym;
  // While the pointer is locked the window manager may not see Alt+F4: it closes here.
  if (Code == SDLK_F4 && (Q.Event.key.keysym.mod & KMOD_ALT) && W.Container().PointerLock().Locked()) {
    W.CloseRequest();
    return;
  }
  TKey Key = SDLKeyToKey(Code);
  // Stops at the first match, and does not run at all when the table already knew the key.
  for (int I = 0; I < 7 && Key == keyNone; ++I)
    if (Code == LearnedKeys[I].Character || (S.Learned[I] && S.LearnedCodes[I] == Code)) Key = LearnedKeys[I].Key;
  std::string KeyString = Q.Text;
  // A key outside the table that types one of the layout-dependent characters is learned.
  if (Key == keyNone && KeyString.size() == 1)
    for (int I = 0; I < 7; ++I)
      if (KeyString[0] == LearnedKeys[I].Character) {
        // Kept for the following events: the release of this key carries no text and can be
        // recognised only by its code.
        S.Learned[I] = true;
        S.LearnedCodes[I] = Code;
        Key = LearnedKeys[I].Key;
        break;
      }
  // Text that was really typed goes first; a control character is made only for a press without
  // text.
  if (KeyString.empty()) KeyString = SDLKeyControlString(Code, Q.Event.key.keysym.mod);
  // A press with neither a known key nor text, such as a lone modifier outside the table, is not
  // passed on.
  if (Key != keyNone || !KeyString.empty()) W.DoKeyDown(Key, KeyString);
}

void TWindowPlatformSDL::DispatchEvent(const void* Queued) {
  const TQueuedEvent& Q = *static_cast<const TQueuedEvent*>(Queued);
  const SDL_Event& E = Q.Event;
  TState& S = *F;
  switch (E.type) {
    case SDL_WINDOWEVENT: {
      TTavrelWindow* W = WindowOfHandle(E.window.windowID);
      if (!W) return;
      switch (E.window.event) {
        case SDL_WINDOWEVENT_CLOSE: W->CloseRequest(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // SDL reports the new size in screen units, while drawing needs pixels: on a display
          // scaled by 2, 800 x 600 units are 1600 x 1200 pixels. The reported size serves only
          // when the native window is not found.
          TNativeWindow* N = S.Find(E.window.windowID);
          int DW = E.window.data1, DH = E.window.data2;
          if (N) SDL_GL_GetDrawableSize(N->Window(), &DW, &DH);
          if (TRenderContext* RC = W->OwnRenderContext())
            RC->SetViewport(Rectangle(0, 0, static_cast<uint32_t>(DW), static_cast<uint32_t>(DH)));
          W->DoResize(DW, DH, false);
          W->Invalidate();
          break;
        }
        case SDL_WINDOWEVENT_MOVED:
          W->DoMove(E.window.data1, E.window.data2);
          // A grabbed pointer stays confined to the window where it is now.
          if (TNativeWindow* N = S.Find(E.window.windowID); N && N->Grabbed)
            SDL_SetWindowGrab(N->Window(), SDL_TRUE);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: W->SetFocused(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: W->SetFocused(false); break;
        case SDL_WINDOWEVENT_EXPOSED: W->Invalidate(); break;
        case SDL_WINDOWEVENT_ENTER:
          // SetCursor only remembers the shape while the pointer is elsewhere, so it is applied
          // now.
          if (TNativeWindow* N = S.Find(E.window.windowID)) SetCursor(N->Handle, N->Cursor);
          break;
        default: break;
      }
      break;
    }
    case SDL_KEYDOWN:
      if (TTavrelWindow* W = WindowOfHandle(E.key.windowID)) KeyDown(*W, &Q);
      break;
    case SDL_KEYUP:
      if (TTavrelWindow* W = WindowOfHandle(E.key.windowID)) {
        // The same lookup as in KeyDown but without learning. A key that is still unknown gives no
        // release.
        const int32_t Code = E.key.keysym.sym;
        TKey Key = SDLKeyToKey(Code);
        for (int I = 0; I < 7 && Key == keyNone; ++I)
          if (Code == LearnedKeys[I].Character || (S.Learned[I] && S.LearnedCodes[I] == Code))
            Key = LearnedKeys[I].Key;
        if (Key != keyNone) W->DoKeyUp(Key);
      }
      break;
    case SDL_TEXTINPUT:
      // Text without a key press of its own: an input method's result, or a character typed
      // through a key the keyboard map lacks.
      if (TTavrelWindow* W = WindowOfHandle(E.text.windowID))
        if (E.text.text[0] != 0) W->DoKeyDown(keyNone, E.text.text);
      break;
    case SDL_TEXTEDITING:
      // The input method composes: its candidates show 25 pixels below the pointer.
      if (TTavrelWindow* W = WindowOfHandle(E.edit.windowID); W && !S.TextInputRectSet) {
        const TVector2 P = W->Container().MousePosition();
        // At a client height of 600 and a pointer Y of 400, the native pointer row is 600 - 1 -
        // 400 = 199, and the rectangle starts at 224.
        SDL_Rect R{static_cast<int>(P.X), W->ClientHeight() - 1 - static_cast<int>(P.Y) + 25, 1, 1};
        SDL_SetTextInputRect(&R);
      }
      break;
    case SDL_MOUSEMOTION:
      if (TTavrelWindow* W = WindowOfHandle(E.motion.windowID)) {
        const TVector2 Position =
            WindowPosition(*W, static_cast<float>(E.motion.x), static_cast<float>(E.motion.y));
        const TTavrelMouseButtons Buttons = ButtonsOfState(E.motion.state);
        SynchronizePressedButtons(
            *W, Position, Buttons,
            "Container.MousePressed not up-to-date with SDL events when calling DoMotion. This may happen if you "
            "press/release mouse buttons when a dialog is open. Synchronizing.",
            "Container.MousePressed still not up-to-date with SDL events when calling DoMotion. This should "
            "not happen.");
        // The container still holds the position before this motion, so the event gets both the
        // old and the new one. The buttons are read after the synchronisation above and thus match
        // SDL's.
        TTavrelContainer& C = W->Container();
        W->DoMotion(InputMotion(C.MousePosition(), Position, C.MousePressed(), 0));
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (TTavrelWindow* W = WindowOfHandle(E.button.windowID)) {
        TTavrelMouseButton B;
        // This break leaves the switch, so a button without a counterpart is dropped before B is
        // read.
        if (!SDLButton(E.button.button, B)) break;
        const TVector2 Position =
            WindowPosition(*W, static_cast<float>(E.button.x), static_cast<float>(E.button.y));
        if (E.type == SDL_MOUSEBUTTONDOWN)
          W->DoMouseDown(Position, B);
        else
          W->DoMouseUp(Position, B);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (TTavrelWindow* W = WindowOfHandle(E.wheel.windowID)) {
        // With reversed ("natural") scrolling SDL reports the opposite sign, and the factor turns
        // it back.
        const int Sign = E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // Notches: up is positive; horizontally SDL's right is positive and ours left.
        if (E.wheel.y != 0) W->DoMouseWheel(static_cast<float>(Sign * E.wheel.y), true);
        // The vertical turn may have run code that closed the window, so the handle is looked up
        // again before W is used. An x of 2 in the normal direction is passed on as -2.
        if (E.wheel.x != 0 && WindowOfHandle(E.wheel.windowID) == W)
          W->DoMouseWheel(static_cast<float>(-Sign * E.wheel.x), false);
      }
      break;
    case SDL_JOYDEVICEADDED:
      if (S.ControllersInstalled && ControllersCreated()) {
        LogWriteNoCategory("Event SDL_JOYDEVICEADDED, possibly a game controller connected");
        Controllers()->DevicesChanged();
      }
      break;
    case SDL_JOYDEVICEREMOVED:
      if (S.ControllersInstalled && ControllersCreated()) Controllers()->ControllerDisconnected();
      break;
    default: break;
  }
}

void TWindowPlatformSDL::Sleep(int32_t Milliseconds) {
  // The check also protects the cast: -1 would become 4294967295 ms, a sleep of almost 50 days.
  if (Milliseconds > 0) SDL_Delay(static_cast<Uint32>(Milliseconds));
}

void TWindowPlatformSDL::CreateNativeMenu(TPlatformWindowHandle, TMenu&) {}
void TWindowPlatformSDL::DestroyNativeMenu(TPlatformWindowHandle) {}

// Starts from the desktop's mode and replaces only the parts that were asked for. SDL offers the
// closest mode it has, which is accepted only with exactly the wanted width and height; another
// refresh rate is let through. An accepted mode is stored, so it can be set before a full-screen
// window exists.
bool TWindowPlatformSDL::ChangeDisplayMode(const TPlatformDisplayMode& Mode) {
  if (!VideoAvailable()) return false;
  SDL_DisplayMode Desktop{};
  if (SDL_GetDesktopDisplayMode(0, &Desktop) != 0) return false;
  SDL_DisplayMode Want = Desktop;
  if (Mode.Resize) {
    Want.w = Mode.Width;
    Want.h = Mode.Height;
  }
  if (Mode.Frequency != 0) Want.refresh_rate = Mode.Frequency;
  SDL_DisplayMode Closest{};
  if (!SDL_GetClosestDisplayMode(0, &Want, &Closest)) return false;
  if (Closest.w != Want.w || Closest.h != Want.h) return false;
  // More colour bits than asked for are fine, fewer are refused. The exception is 32 met by 24,
  // since a format of 32-bit pixels with an unused byte counts as 24 bits in SDL.
  if (Mode.ColorBits != 0 && static_cast<int32_t>(SDL_BITSPERPIXEL(Closest.format)) < Mode.ColorBits &&
      !(Mode.ColorBits == 32 && SDL_BITSPERPIXEL(Closest.format) == 24))
    return false;
  F->HaveMode = true;
  F->Mode = Closest;
  // The desktop kind of full screen contains the SDL_WINDOW_FULLSCREEN bit too, so this finds
  // windows of both kinds and moves them to the new mode.
  for (const auto& N : F->Windows)
    if (SDL_GetWindowFlags(N->Window()) & SDL_WINDOW_FULLSCREEN) {
      SDL_SetWindowDisplayMode(N->Window(), &F->Mode);
      SDL_SetWindowFullscreen(N->Window(), SDL_WINDOW_FULLSCREEN);
    }
  return true;
}

void TWindowPlatformSDL::RestoreDisplayMode() {
  if (!F->HaveMode) return;
  // Cleared first, so that full-screen windows opened from now on use the desktop's mode.
  F->HaveMode = false;
  // Comparing under the wider mask picks just the windows in a switched mode. Those already in
  // desktop full screen have one bit more and are left as they are.
  for (const auto& N : F->Windows)
    if ((SDL_GetWindowFlags(N->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN)
      SDL_SetWindowFullscreen(N->Window(), SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Asking may start SDL video. Without a display, the nominal 1920 here and 1080 in ScreenHeight
// stand in, so sizes can still be worked out.
int32_t TWindowPlatformSDL::ScreenWidth() const {
  SDL_DisplayMode M{};
  if (!VideoAvailable() || SDL_GetDesktopDisplayMode(0, &M) != 0) return 1920;
  return M.w;
}

int32_t TWindowPlatformSDL::ScreenHeight() const {
  SDL_DisplayMode M{};
  if (!VideoAvailable() || SDL_GetDesktopDisplayMode(0, &M) != 0) return 1080;
  return M.h;
}

void TWindowPlatformSDL::SetCursor(TPlatformWindowHandle Window, TMouseCursor Cursor) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return;
  // Remembered even when the pointer is elsewhere; SDL_WINDOWEVENT_ENTER applies it later.
  N->Cursor = Cursor;
  // SDL has one cursor for the whole application, so a window the pointer is not over must not
  // change it.
  if (SDL_GetMouseFocus() != N->Window()) return;
  const bool Hidden = Cursor == mcNone || Cursor == mcForceNone;
  if (Hidden) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // A reference into the table, so a cursor created here is kept for the next use and freed by the
  // destructor.
  SDL_Cursor*& C = F->Cursors[Cursor];
  if (!C) C = SDL_CreateSystemCursor(SystemCursor(Cursor));
  if (C) SDL_SetCursor(C);
  SDL_ShowCursor(SDL_ENABLE);
}

// Computed from the global pointer and the window's place, so it works while the pointer is
// outside, giving values below 0 or beyond the size. With the pointer at (150, 220), the window at
// (100, 200) and a height of 600, the result is (50, 579).
bool TWindowPlatformSDL::PointerPosition(TPlatformWindowHandle Window, TVector2& Position) const {
  TNativeWindow* N = F->Find(Window);
  if (!N) return false;
  int X = 0, Y = 0, Left = 0, Top = 0, Width = 0, Height = 0;
  SDL_GetGlobalMouseState(&X, &Y);
  SDL_GetWindowPosition(N->Window(), &Left, &Top);
  SDL_GetWindowSize(N->Window(), &Width, &Height);
  Position = TVector2(static_cast<float>(X - Left), static_cast<float>(Height - 1 - (Y - Top)));
  return true;
}

void TWindowPlatformSDL::SetMousePosition(TPlatformWindowHandle Window, float X, float Y, int32_t ClientHeight) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return;
  // The reverse of WindowPosition: with a client height of 600, Y = 579.6 is rounded down to 579
  // and lands on native row 20.
  SDL_WarpMouseInWindow(N->Window(), static_cast<int>(std::floor(X)), ClientHeight - 1 - static_cast<int>(std::floor(Y)));
}

bool TWindowPlatformSDL::SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return false;
  // SDL sets the interval for the current context, so this one is made current and stays so.
  N->Context->MakeCurrent();
  return SDL_GL_SetSwapInterval(Interval) == 0;
}

std::string TSDLClipboard::GetAsText() {
  // The object can be used while SDL video is not running; the base class's own text then serves
  // instead.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return TTavrelClipboard::GetAsText();
  char* T = SDL_GetClipboardText();
  // SDL hands over a buffer that the caller has to free, so the text is copied before SDL_free.
  // Null gives an empty string.
  std::string Result = T ? T : "";
  SDL_free(T);
  return Result;
}

void TSDLClipboard::SetAsText(const std::string& Value) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    TTavrelClipboard::SetAsText(Value);
    return;
  }
  if (SDL_SetClipboardText(Value.c_str()) != 0) LogWarning("SDL", "SDL_SetClipboardText: " + SDLError());
}

// The quit goes to the end of SDL's queue, so events already waiting are handled before it.
// Without video there is no queue and the call does nothing.
void TWindowPlatformSDL::PostQuit() {
  if (!F->VideoOk) return;
  SDL_Event E{};
  E.type = F->UserEvent;
  E.user.code = UserQuit;
  SDL_PushEvent(&E);
}

// Lets a blocked WaitMessage return without an event for any window.
void TWindowPlatformSDL::Wake() {
  if (!F->VideoOk) return;
  SDL_Event E{};
  E.type = F->UserEvent;
  E.user.code = UserWake;
  SDL_PushEvent(&E);
}

TGLContextSDL* TWindowPlatformSDL::Context(TPlatformWindowHandle Window) const {
  TNativeWindow* N = F->Find(Window);
  return N ? N->Context.get() : nullptr;
}

// Null for an unknown handle. The window still belongs to its context object, so the caller must
// not destroy it.
void* TWindowPlatformSDL::NativeSDLWindow(TPlatformWindowHandle Window) const {
  TNativeWindow* N = F->Find(Window);
  return N ? N->Window() : nullptr;
}

void TWindowPlatformSDL::SetTextInputRect(TPlatformWindowHandle Window, int32_t X, int32_t Y, int32_t Width,
                                          int32_t Height) {
  TNativeWindow* N = F->Find(Window);
  if (!N) return;
  int W = 0, H = 0;
  SDL_GetWindowSize(N->Window(), &W, &H);
  // Y is the lower edge counted from the bottom, while SDL wants the upper edge from the top: with
  // H = 600, Y = 100 and Height = 20 the rectangle starts at row 480.
  SDL_Rect R{X, H - Y - Height, Width, Height};
  // From now on the place near the pointer that SDL_TEXTEDITING would choose is no longer used,
  // for whichever window.
  F->TextInputRectSet = true;
  SDL_SetTextInputRect(&R);
}

// Keeps the shared libraries that are loaded now in memory for the rest of the process. The names
// are gathered first and opened afterwards, so the loader's list is not worked on while it is
// being walked. The main program has an empty name and is skipped.
void PinLoadedModules() {
  std::vector<std::string> Names;
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t, void* Data) {
        if (Info->dlpi_name && *Info->dlpi_name) static_cast<std::vector<std::string>*>(Data)->push_back(Info->dlpi_name);
        return 0;
      },
      &Names);
  // RTLD_NOLOAD brings in nothing new, and RTLD_NODELETE marks the library already present as not
  // to be unloaded. The returned handles are not needed, since the mark stays without them.
  for (const std::string& N : Names) dlopen(N.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace tavrel
