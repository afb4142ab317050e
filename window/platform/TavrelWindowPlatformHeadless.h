// A window platform without a display: every native window is an offscreen EGL pbuffer of the
// window's size (the headless context of the GL base), so a program renders, reads pixels back
// and saves screenshots with no X server. It has no input devices: messages are only those
// posted to it (from any thread), and waiting for one blocks until something is posted.
#pragma once

#include <functional>
#include <memory>

#include "window/platform/TavrelWindowPlatform.h"

namespace tavrel {

class TGLContextEGL;

class TWindowPlatformHeadless : public TWindowPlatform {
 public:
  TWindowPlatformHeadless();
  ~TWindowPlatformHeadless() override;

  std::string BackendName() const override { return "Headless (EGL)"; }
  TPlatformWindowHandle CreateNativeWindow(const TPlatformWindowRequest& Request) override;
  void DestroyNativeWindow(TPlatformWindowHandle Window) override;
  void MakeCurrent(TPlatformWindowHandle Window) override;
  void SwapBuffers(TPlatformWindowHandle Window) override;
  void Flush(TPlatformWindowHandle Window) override;
  void SetTitle(TPlatformWindowHandle, const std::string&) override {}
  bool PeekMessage(TPlatformMessage& Message) override;
  bool WaitMessage(TPlatformMessage& Message) override;
  void DispatchMessage(TPlatformMessage& Message) override;
  void Sleep(int32_t Milliseconds) override;
  void CreateNativeMenu(TPlatformWindowHandle, TMenu&) override {}
  void DestroyNativeMenu(TPlatformWindowHandle) override {}
  // There is no screen to switch.
  bool ChangeDisplayMode(const TPlatformDisplayMode&) override { return false; }
  void RestoreDisplayMode() override {}
  int32_t ScreenWidth() const override { return ScreenW; }
  int32_t ScreenHeight() const override { return ScreenH; }
  bool ProvidesOpenGL(TPlatformWindowHandle Window) const override;
  // eglSwapInterval on the window's context (made current for it).
  bool SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) override;

  // Thread-safe.
  void PostMessage(std::function<void()> Handler, TPlatformWindowHandle Window = 0);
  void PostQuit();
  // The EGL context of an open window (null for an unknown handle).
  TGLContextEGL* Context(TPlatformWindowHandle Window) const;

  // The nominal screen that default window sizes come from.
  int32_t ScreenW = 1920, ScreenH = 1080;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace tavrel
