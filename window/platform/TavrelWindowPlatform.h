// The interface through which the window layer reaches the native windowing system: native
// windows with their OpenGL context, the message queue, the screen, sleeping. The logic above it
// (loop order, open sequence, menus, modal modes) talks only to this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TGLContextRequirements;
class TMenu;
class TTavrelWindow;

// A native window as the platform knows it; 0 is no window.
using TPlatformWindowHandle = uint64_t;

// What a new native window and its context must have.
struct TPlatformWindowRequest {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool FullScreen = false;
  bool Visible = true;
  // The user may resize the window (within the limits).
  bool Resizable = true;
  int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  std::string Title;
  bool DoubleBuffer = true;
  uint32_t RedBits = 0, GreenBits = 0, BlueBits = 0, AlphaBits = 0;
  uint32_t DepthBits = 24, StencilBits = 8, MultiSampling = 1;
};

// One native message. Quit ends the loop; any other message is handed back to the platform for
// dispatching (which calls the window's entry points).
struct TPlatformMessage {
  bool Quit = false;
  TPlatformWindowHandle Window = 0;
  std::function<void()> Handler;
};

// A display mode to switch the screen to; 0 (or Resize false) keeps that part of the current one.
struct TPlatformDisplayMode {
  bool Resize = false;
  int32_t Width = 0, Height = 0;
  int32_t ColorBits = 0;
  int32_t Frequency = 0;
};

class TWindowPlatform {
 public:
  virtual ~TWindowPlatform() = default;

  virtual std::string BackendName() const = 0;
  // Creates the native window and its context; EGLContextNotPossible when the request cannot
  // be met.
  virtual TPlatformWindowHandle CreateNativeWindow(const TPlatformWindowRequest& Request) = 0;
  virtual void DestroyNativeWindow(TPlatformWindowHandle Window) = 0;
  virtual void MakeCurrent(TPlatformWindowHandle Window) = 0;
  virtual void SwapBuffers(TPlatformWindowHandle Window) = 0;
  virtual void Flush(TPlatformWindowHandle Window) = 0;
  virtual void SetTitle(TPlatformWindowHandle Window, const std::string& Title) = 0;
  // Takes the next message without waiting; false when none is queued.
  virtual bool PeekMessage(TPlatformMessage& Message) = 0;
  // Blocks until a message arrives; false when waiting failed.
  virtual bool WaitMessage(TPlatformMessage& Message) = 0;
  // Translates and dispatches a message taken by PeekMessage or WaitMessage.
  virtual void DispatchMessage(TPlatformMessage& Message) = 0;
  virtual void Sleep(int32_t Milliseconds) = 0;
  // Builds and removes the native menu bar of Window from its model (the root menu).
  virtual void CreateNativeMenu(TPlatformWindowHandle Window, TMenu& Menu) = 0;
  virtual void DestroyNativeMenu(TPlatformWindowHandle Window) = 0;
  // Switches the screen to Mode for full-screen use; false when the system refuses.
  virtual bool ChangeDisplayMode(const TPlatformDisplayMode& Mode) = 0;
  // Brings back the desktop's own mode.
  virtual void RestoreDisplayMode() = 0;
  virtual int32_t ScreenWidth() const = 0;
  virtual int32_t ScreenHeight() const = 0;
  // Whether the context of Window takes OpenGL calls once made current. A platform that only
  // records (tests) says no, and the window then draws nothing itself.
  virtual bool ProvidesOpenGL(TPlatformWindowHandle Window) const { return false; }
  // Dots per inch of the screen Window is on.
  virtual float Dpi(TPlatformWindowHandle Window) const { return 96; }
  // Moves the system pointer to a window position (Y growing upwards from the bottom edge of a
  // client area ClientHeight high).
  virtual void SetMousePosition(TPlatformWindowHandle Window, float X, float Y, int32_t ClientHeight) {}
  // The pointer's shape over Window.
  virtual void SetCursor(TPlatformWindowHandle Window, TMouseCursor Cursor) {}
  // Where the system pointer is now, as a position of Window (Y growing upwards from the bottom
  // edge of its client area as it is now); false when the platform cannot tell.
  virtual bool PointerPosition(TPlatformWindowHandle Window, TVector2& Position) const { return false; }
  // The height of a window's native menu bar, which a full-screen window's client area starts
  // below; 0 where windows have no native menu bar.
  virtual int32_t MenuBarHeight() const { return 0; }
  // How many display refreshes a buffer swap of Window's context waits for (0: none, no
  // vertical synchronisation). False when the platform or its driver cannot set it, and the
  // driver's interval stays.
  virtual bool SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) { return false; }
};

// The open window whose native window is Handle; null for none.
TTavrelWindow* WindowOfHandle(TPlatformWindowHandle Handle);

// The requirements of the context of a window made for Request.
void ContextRequirementsOf(const TPlatformWindowRequest& Request, TGLContextRequirements& Requirements);

// Brings the window's pressed buttons in line with those of a motion event (a dialog may have
// taken presses or releases), logging NotUpToDate first and StillNotUpToDate if that fails.
void SynchronizePressedButtons(TTavrelWindow& Window, const TVector2& Position, const TTavrelMouseButtons& Buttons,
                               const std::string& NotUpToDate, const std::string& StillNotUpToDate);

// The platform in use. Until one is set: on Windows the Win32 one; elsewhere SDL2 when a display
// is there (DISPLAY or WAYLAND_DISPLAY set), otherwise the headless one (windows are offscreen
// surfaces of headless contexts). Tests install the recording platform (TWindowPlatformFake).
TWindowPlatform& WindowPlatform();
// Replaces the platform (null restores the default one); returns the previous one.
std::unique_ptr<TWindowPlatform> SetWindowPlatform(std::unique_ptr<TWindowPlatform> Value);

}  // namespace tavrel
