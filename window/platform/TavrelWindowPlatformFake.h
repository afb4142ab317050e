// A platform without native windows: it records every call as a line, takes messages that the
// caller queues, fails context requests as told, and sleeps through an optional hook (tests
// advance an injected clock there) or really. With UseHeadlessGL, every window gets a headless
// EGL context of its size, so what the window draws can be read back.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window/platform/TavrelWindowPlatform.h"

namespace tavrel {

class TGLContextEGL;

class TWindowPlatformFake : public TWindowPlatform {
 public:
  TWindowPlatformFake();
  ~TWindowPlatformFake() override;
  std::string BackendName() const override { return "Fake"; }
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
  bool ChangeDisplayMode(const TPlatformDisplayMode& Mode) override;
  void RestoreDisplayMode() override;
  int32_t ScreenWidth() const override { return ScreenW; }
  int32_t ScreenHeight() const override { return ScreenH; }
  bool ProvidesOpenGL(TPlatformWindowHandle Window) const override;
  float Dpi(TPlatformWindowHandle) const override { return ScreenDpi; }
  void SetMousePosition(TPlatformWindowHandle Window, float X, float Y, int32_t ClientHeight) override;
  // Records "SetSwapInterval <window> <interval>" and answers AcceptSwapInterval.
  bool SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) override;
  // PointerInClient as a position of Window (whose client area is as high as its request), when
  // PointerKnown.
  bool PointerPosition(TPlatformWindowHandle Window, TVector2& Position) const override;
  int32_t MenuBarHeight() const override { return MenuHeight; }

  // Queues a message whose dispatch runs Handler.
  void PostMessage(std::function<void()> Handler, TPlatformWindowHandle Window = 0);
  void PostQuit();
  size_t PendingMessages() const { return FQueue.size(); }
  // Lines that start with Prefix.
  std::vector<std::string> CallsStartingWith(const std::string& Prefix) const;

  std::vector<std::string> Calls;
  std::vector<TPlatformWindowRequest> Requests;
  std::vector<int32_t> Sleeps;
  int32_t ScreenW = 1920, ScreenH = 1080;
  float ScreenDpi = 96;
  // Called by CreateNativeWindow; returning false makes the request impossible.
  std::function<bool(const TPlatformWindowRequest&)> AcceptRequest;
  // Whether ChangeDisplayMode succeeds.
  bool AcceptDisplayMode = true;
  // Whether SetSwapInterval succeeds.
  bool AcceptSwapInterval = true;
  // The system pointer, a point of the client area (Y growing downwards) of the window it asks for.
  bool PointerKnown = false;
  int32_t PointerInClientX = 0, PointerInClientY = 0;
  int32_t MenuHeight = 0;
  // Replaces the real sleep when set.
  std::function<void(int32_t)> SleepHook;
  // Runs when WaitMessage finds the queue empty (it may post); with the queue still empty,
  // WaitMessage reports failure rather than blocking forever.
  std::function<void()> OnWait;
  // Windows get a headless EGL context (set before they open; see HeadlessGLAvailable).
  bool UseHeadlessGL = false;
  // The most recently created window.
  TPlatformWindowHandle LastWindow = 0;
  TPlatformWindowHandle Current = 0;

 private:
  std::deque<TPlatformMessage> FQueue;
  std::map<TPlatformWindowHandle, std::unique_ptr<TGLContextEGL>> FContexts;
  std::map<TPlatformWindowHandle, int32_t> FClientHeights;
  TPlatformWindowHandle FNext = 1;
};

}  // namespace tavrel
