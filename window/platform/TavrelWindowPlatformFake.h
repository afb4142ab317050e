// A platform without native windows: it records every call as a line, takes messages that the
// caller queues, fails context requests as told, and sleeps through an optional hook (tests
// advance an injected clock there) or really.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "window/platform/TavrelWindowPlatform.h"

namespace tavrel {

class TWindowPlatformFake : public TWindowPlatform {
 public:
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
  // Called by CreateNativeWindow; returning false makes the request impossible.
  std::function<bool(const TPlatformWindowRequest&)> AcceptRequest;
  // Whether ChangeDisplayMode succeeds.
  bool AcceptDisplayMode = true;
  // Replaces the real sleep when set.
  std::function<void(int32_t)> SleepHook;
  // Runs when WaitMessage finds the queue empty (it may post); with the queue still empty,
  // WaitMessage reports failure rather than blocking forever.
  std::function<void()> OnWait;
  // The most recently created window.
  TPlatformWindowHandle LastWindow = 0;
  TPlatformWindowHandle Current = 0;

 private:
  std::deque<TPlatformMessage> FQueue;
  TPlatformWindowHandle FNext = 1;
};

}  // namespace tavrel
