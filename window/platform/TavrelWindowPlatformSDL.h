// The Linux window platform on SDL2 (X11 or Wayland): native windows with their OpenGL context,
// the event queue translated into the window's input and life-cycle entry points, pointer lock,
// cursors, the system clipboard, display modes, text input (IME) and game controllers.
//
// Behaviours of the Windows design with no meaning here are no-ops: there is no window class to
// register, no modal move/size loop of the system to keep drawing through (SDL reports the end
// of a drag or resize as ordinary events), no native menu bar (the menu model's key shortcuts
// still work, and menus never open natively), no activation of the whole program (which on
// Windows gives the desktop its display mode while another program is in front) and no DLL
// names to load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelExceptions.h"
#include "glbase/TavrelInternalContextBase.h"
#include "ui/TavrelUIClipboard.h"
#include "window/platform/TavrelWindowPlatform.h"

namespace tavrel {

class TTavrelWindow;

// No window can be opened: there is no display (or its video system does not start).
TAVREL_EXCEPTION(ENoDisplay, Exception);

// Whether a display to open windows on is named in the environment (DISPLAY or WAYLAND_DISPLAY
// not empty, or SDL_VIDEODRIVER chosen explicitly).
bool WindowDisplayAvailable();

// The SDL key code (SDL_Keycode) of a key press as a TKey; keyNone when the key has none.
TKey SDLKeyToKey(int32_t KeyCode);
// The character that the Windows design pairs with a key press that produces no text of its own:
// BackSpace, Tab, Enter, Escape, Delete and Ctrl+letter give their control characters. Empty
// for other keys. Modifiers are SDL_Keymod bits.
std::string SDLKeyControlString(int32_t KeyCode, uint16_t Modifiers);

// The OpenGL context of one SDL window. SDL makes the window's visual together with the
// window, so creating the context creates the SDL window: a request the display cannot satisfy
// (like impossible multisampling) fails in SDL_CreateWindow already and raises
// EGLContextNotPossible; a retry makes a new window.
class TGLContextSDL : public TGLContext {
 public:
  TGLContextSDL(const TPlatformWindowRequest& Request);
  ~TGLContextSDL() override;

  // The SDL_Window* and SDL_GLContext, null while not initialised.
  void* Window() const { return FWindow; }
  void* Context() const { return FContext; }

  // What the context got (read after creation).
  int32_t ProvidedDepthBits = 0, ProvidedStencilBits = 0, ProvidedAlphaBits = 0, ProvidedSamples = 0;
  int32_t ProvidedMajor = 0, ProvidedMinor = 0;
  bool ProvidedCore = false;
  bool ProvidedDoubleBuffer = false;

 protected:
  void InitializeCore(const TGLContextRequirements& Requirements) override;
  void FinalizeCore() override;
  void MakeCurrentCore() override;
  void SwapBuffersCore() override;

 private:
  TPlatformWindowRequest FRequest;
  void* FWindow = nullptr;
  void* FContext = nullptr;
};

// The system clipboard through SDL (UTF-8). The SDL platform registers one as the engine's
// clipboard (Clipboard()) while its video system runs. Reads in the same process return SDL's own
// copy; other X clients see the text too.
class TSDLClipboard : public TTavrelClipboard {
 public:
  std::string GetAsText() override;
  void SetAsText(const std::string& Value) override;
};

class TWindowPlatformSDL : public TWindowPlatform {
 public:
  TWindowPlatformSDL();
  // Closes every native window, lets go of the game controllers and the clipboard and quits SDL (Mesa's modules
  // stay loaded: see PinLoadedModules).
  ~TWindowPlatformSDL() override;

  std::string BackendName() const override { return "SDL2"; }
  // ENoDisplay when the video system cannot start; EGLContextNotPossible when the request cannot
  // be met.
  TPlatformWindowHandle CreateNativeWindow(const TPlatformWindowRequest& Request) override;
  void DestroyNativeWindow(TPlatformWindowHandle Window) override;
  void MakeCurrent(TPlatformWindowHandle Window) override;
  void SwapBuffers(TPlatformWindowHandle Window) override;
  void Flush(TPlatformWindowHandle Window) override;
  void SetTitle(TPlatformWindowHandle Window, const std::string& Title) override;
  bool PeekMessage(TPlatformMessage& Message) override;
  bool WaitMessage(TPlatformMessage& Message) override;
  void DispatchMessage(TPlatformMessage& Message) override;
  void Sleep(int32_t Milliseconds) override;
  // No native menu bars: documented no-ops.
  void CreateNativeMenu(TPlatformWindowHandle Window, TMenu& Menu) override;
  void DestroyNativeMenu(TPlatformWindowHandle Window) override;
  // Remembers the closest mode the display offers; full-screen windows switch to it (SDL
  // changes modes only for full-screen windows). False when the display has no such mode.
  bool ChangeDisplayMode(const TPlatformDisplayMode& Mode) override;
  void RestoreDisplayMode() override;
  int32_t ScreenWidth() const override;
  int32_t ScreenHeight() const override;
  bool ProvidesOpenGL(TPlatformWindowHandle Window) const override;
  // The horizontal DPI that the display reports (96 when it reports none).
  float Dpi(TPlatformWindowHandle Window) const override;
  void SetCursor(TPlatformWindowHandle Window, TMouseCursor Cursor) override;
  void SetMousePosition(TPlatformWindowHandle Window, float X, float Y, int32_t ClientHeight) override;
  // The pointer's place on the screen in the window's client area.
  bool PointerPosition(TPlatformWindowHandle Window, TVector2& Position) const override;
  // SDL_GL_SetSwapInterval on the window's context (made current for it).
  bool SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) override;

  // Starts the video system when not yet done; false (with the reason) when it cannot.
  bool VideoAvailable(std::string* Reason = nullptr) const;
  // Thread-safe: queues a message that ends the loop.
  void PostQuit();
  // Thread-safe: queues a message that does nothing (wakes a waiting loop).
  void Wake();
  // The context of an open native window (null for an unknown handle).
  TGLContextSDL* Context(TPlatformWindowHandle Window) const;
  // The SDL_Window* of an open native window.
  void* NativeSDLWindow(TPlatformWindowHandle Window) const;
  // Where text input (IME composition) shows its candidates: a rectangle in window pixels
  // (Y growing upwards). By default 25 pixels below the pointer.
  void SetTextInputRect(TPlatformWindowHandle Window, int32_t X, int32_t Y, int32_t Width, int32_t Height);

 private:
  struct TState;
  // Event: an SDL_Event; Queued: the event with the text that followed it.
  void MessageFromEvent(const void* Event, TPlatformMessage& Message);
  void DispatchEvent(const void* Queued);
  void KeyDown(TTavrelWindow& W, const void* Queued);
  void SyncPointerGrab();
  std::unique_ptr<TState> F;
};

// Keeps every loaded shared library loaded for the rest of the process (dlopen with
// RTLD_NOLOAD | RTLD_NODELETE). Done before SDL_Quit: Mesa's modules would otherwise be unloaded
// with allocations still reachable only from their data, which LeakSanitizer reports.
void PinLoadedModules();

}  // namespace tavrel
