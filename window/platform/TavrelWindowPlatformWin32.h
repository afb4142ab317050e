// The Windows window platform: native windows of the class "TavrelWindow" with their WGL context,
// the message loop (PeekMessageW, TranslateMessage, DispatchMessageW, GetMessageW to wait), the
// window procedure turning messages into the window's input and life-cycle entry points (the
// decisions themselves are in TavrelWindowsMessages), the pointer lock by cursor clipping, the
// clipboard as CF_UNICODETEXT, the native menu bar built from the menu model, and display modes.
// Windows only; no windows.h here (the handles are opaque).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"

#include "ui/TavrelGameControllers.h"
#include "ui/TavrelUIClipboard.h"
#include "ui/TavrelUIContainer.h"
#include "window/platform/TavrelWindowPlatform.h"

namespace tavrel {

class TGLContextWGL;

// The system clipboard: UTF-8 in the engine, UTF-16 (CF_UNICODETEXT) on the clipboard.
class TWinApiClipboard : public TTavrelClipboard {
 public:
  std::string GetAsText() override;
  void SetAsText(const std::string& Value) override;
};

// The process's power throttling (execution speed and timer resolution) switched off through
// SetProcessInformation, looked up in kernel32.dll: psUnavailable when the system has no such
// call, psFailed when it refused.
enum TPowerThrottlingSwitch { psSwitchedOff, psUnavailable, psFailed };
TPowerThrottlingSwitch SwitchOffPowerThrottling();
// A system timer resolution of 1 ms for the rest of the process (timeBeginPeriod(1)); false when
// the system refuses it.
bool RequestMillisecondTimer();

// The joysticks of winmm (joyGetNumDevs, joyGetDevCapsW, joyGetPosEx) as the game controllers'
// joystick interface; the platform installs it.
std::unique_ptr<TJoystickApi> MakeWinmmJoystickApi();

// A failing call of a COM object's method: its HRESULT.
class EOleSysError : public Exception {
 public:
  EOleSysError(const std::string& Message, int32_t Result) : Exception(Message), FResult(Result) {}
  const char* ClassName() const noexcept override { return "EOleSysError"; }
  int32_t Result() const { return FResult; }

 private:
  int32_t FResult;
};

// The 3D mouse through the COM objects of 3Dconnexion's driver: without the driver (its objects
// cannot be made) the device is not loaded and never read.
class T3DConnexionDevice : public T3DMouseDevice {
 public:
  // Makes a COM object (CoCreateInstance in process by default; tests give their own objects):
  // the class and interface ids as the 16 bytes of their GUIDs; an HRESULT.
  using TCreateInstance = std::function<int32_t(const void* ClassId, const void* InterfaceId, void** Object)>;
  explicit T3DConnexionDevice(const std::wstring& AppName, TCreateInstance CreateInstance = nullptr);
  ~T3DConnexionDevice() override;
  T3DConnexionDevice(const T3DConnexionDevice&) = delete;
  T3DConnexionDevice& operator=(const T3DConnexionDevice&) = delete;

  bool Loaded() const override { return FLoaded; }
  int32_t LastResult() const { return FLastResult; }
  const std::string& DriverVersion() const { return FDriverVersion; }
  const std::vector<bool>& KeyPressed() const { return FKeyPressed; }
  // Call only when loaded. The rotation's angle in radians.
  void GetSensorTranslation(double& X, double& Y, double& Z, double& Length) override;
  void GetSensorRotation(double& X, double& Y, double& Z, double& Angle) override;

 private:
  void Connect(const std::wstring& AppName, const TCreateInstance& CreateInstance);
  void Release();
  void* FDevice = nullptr;    // ISimpleDevice
  void* FKeyboard = nullptr;  // IKeyboard
  void* FSensor = nullptr;    // ISensor
  int32_t FLastResult = 0;
  bool FLoaded = false;
  bool FComInitialized = false;
  std::string FDriverVersion;
  std::vector<bool> FKeyPressed;
};

// The container's device: "Tavrel Control"'s connection to the driver; an exception of the
// driver is logged under "3D Mouse" and gives no device.
std::unique_ptr<T3DMouseDevice> Create3DMouse();

class TWindowPlatformWin32 : public TWindowPlatform {
 public:
  // Registers the window class "TavrelWindow" (unless another platform has) and installs the
  // clipboard and the winmm joysticks.
  TWindowPlatformWin32();
  // Closes every native window, brings back the desktop's display mode, lets go of the clipboard
  // and the joysticks, and unregisters the window class when no other platform lives.
  ~TWindowPlatformWin32() override;

  std::string BackendName() const override { return "WinAPI"; }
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
  void CreateNativeMenu(TPlatformWindowHandle Window, TMenu& Menu) override;
  void DestroyNativeMenu(TPlatformWindowHandle Window) override;
  // ChangeDisplaySettingsW with CDS_FULLSCREEN; false when the system refuses the mode.
  bool ChangeDisplayMode(const TPlatformDisplayMode& Mode) override;
  void RestoreDisplayMode() override;
  int32_t ScreenWidth() const override;
  int32_t ScreenHeight() const override;
  bool ProvidesOpenGL(TPlatformWindowHandle Window) const override;
  float Dpi(TPlatformWindowHandle Window) const override;
  // SendInput of an absolute move to the window position.
  void SetMousePosition(TPlatformWindowHandle Window, float X, float Y, int32_t ClientHeight) override;
  void SetCursor(TPlatformWindowHandle Window, TMouseCursor Cursor) override;
  // GetCursorPos in the window's client area.
  bool PointerPosition(TPlatformWindowHandle Window, TVector2& Position) const override;
  // SM_CYMENU.
  int32_t MenuBarHeight() const override;
  // wglSwapIntervalEXT on the window's context.
  bool SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) override;

  // The context of an open native window (null for an unknown handle).
  TGLContextWGL* Context(TPlatformWindowHandle Window) const;
  // Whether the cursor is clipped to Window's client area now (the pointer lock).
  bool CursorClipped(TPlatformWindowHandle Window) const;
  // Thread-safe: a message that ends the loop.
  void PostQuit();

  // The window procedure's work (called by the registered procedure).
  intptr_t WindowProcedure(void* Window, uint32_t Message, uintptr_t WParam, intptr_t LParam);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace tavrel
