/*
 * Renders windows into offscreen EGL contexts and feeds the message loop from an in-process queue.
 * Handles are looked up in a list of open windows, and a call with a handle that is not in it does
 * nothing or answers false or null. Posting threads and the loop share the queue, guarded by one
 * mutex and signalled through a condition variable. The window list has no lock, so windows are to
 * be opened, used and closed from one thread. A message brings its own handler, which runs at
 * dispatch, when the queue lock is no longer held.
 */
#include "window/platform/TavrelWindowPlatformHeadless.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "glbase/TavrelGLContextEGL.h"

namespace tavrel {

namespace {
struct THeadlessWindow {
  TPlatformWindowHandle Handle = 0;
  std::unique_ptr<TGLContextEGL> Context;
};
}  // namespace

struct TWindowPlatformHeadless::TState {
  std::vector<std::unique_ptr<THeadlessWindow>> Windows;
  TPlatformWindowHandle Next = 1;
  std::mutex Lock;
  std::condition_variable Posted;
  std::deque<TPlatformMessage> Queue;

  THeadlessWindow* Find(TPlatformWindowHandle H) const {
    for (const auto& W : Windows)
      if (W->Handle == H) return W.get();
    return nullptr;
  }
};

TWindowPlatformHeadless::TWindowPlatformHeadless() : F(std::make_unique<TState>()) {}

TWindowPlatformHeadless::~TWindowPlatformHeadless() {
  while (!F->Windows.empty()) DestroyNativeWindow(F->Windows.back()->Handle);
}

TPlatformWindowHandle TWindowPlatformHeadless::CreateNativeWindow(const TPlatformWindowRequest& Request) {
  auto N = std::make_unique<THeadlessWindow>();
  try {
    N->Context = std::make_unique<TGLContextEGL>();
    // A size of 0 or less becomes 1: a request of 0 x 600 gives a surface of 1 x 600.
    N->Context->Width = std::max(1, Request.Width);
    N->Context->Height = std::max(1, Request.Height);
    TGLContextRequirements Requirements(nullptr);
    ContextRequirementsOf(Request, Requirements);
    // A pbuffer has one buffer: a double-buffered request gets it, and its swap finishes the frame.
    Requirements.DoubleBuffer = false;
    N->Context->Initialize(Requirements);
    N->Context->MakeCurrent();
  } catch (...) {
    N->Context.reset();
    throw;
  }
  // Numbered only once the context works, so a failed request uses up no handle. Counting starts
  // at 1, which keeps 0 free for "no window".
  N->Handle = F->Next++;
  const TPlatformWindowHandle Handle = N->Handle;
  F->Windows.push_back(std::move(N));
  return Handle;
}

void TWindowPlatformHeadless::DestroyNativeWindow(TPlatformWindowHandle Window) {
  for (auto It = F->Windows.begin(); It != F->Windows.end(); ++It) {
    if ((*It)->Handle != Window) continue;
    (*It)->Context->Finalize();
    // The erase invalidates It, so the loop has to be left at once.
    F->Windows.erase(It);
    return;
  }
}

void TWindowPlatformHeadless::MakeCurrent(TPlatformWindowHandle Window) {
  THeadlessWindow* N = F->Find(Window);
  if (!N) return;
  N->Context->MakeCurrent();
}

bool TWindowPlatformHeadless::ProvidesOpenGL(TPlatformWindowHandle Window) const { return F->Find(Window) != nullptr; }

bool TWindowPlatformHeadless::SetSwapInterval(TPlatformWindowHandle Window, int32_t Interval) {
  THeadlessWindow* N = F->Find(Window);
  if (!N) return false;
  // The EGL swap interval applies to the current context. This one stays current after the call.
  N->Context->MakeCurrent();
  return N->Context->SetSwapInterval(Interval);
}

void TWindowPlatformHeadless::SwapBuffers(TPlatformWindowHandle Window) {
  if (THeadlessWindow* N = F->Find(Window)) N->Context->SwapBuffers();
}

void TWindowPlatformHeadless::Flush(TPlatformWindowHandle Window) {
  if (F->Find(Window)) glFlush();
}

bool TWindowPlatformHeadless::PeekMessage(TPlatformMessage& Message) {
  std::lock_guard<std::mutex> G(F->Lock);
  if (F->Queue.empty()) return false;
  Message = std::move(F->Queue.front());
  F->Queue.pop_front();
  return true;
}

bool TWindowPlatformHeadless::WaitMessage(TPlatformMessage& Message) {
  std::unique_lock<std::mutex> G(F->Lock);
  // The condition covers spurious wake-ups and a message posted before the wait began, whose
  // notification nobody would have heard.
  F->Posted.wait(G, [this] { return !F->Queue.empty(); });
  Message = std::move(F->Queue.front());
  F->Queue.pop_front();
  return true;
}

void TWindowPlatformHeadless::DispatchMessage(TPlatformMessage& Message) {
  if (Message.Handler) Message.Handler();
}

void TWindowPlatformHeadless::Sleep(int32_t Milliseconds) {
  if (Milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void TWindowPlatformHeadless::PostMessage(std::function<void()> Handler, TPlatformWindowHandle Window) {
  TPlatformMessage M;
  M.Window = Window;
  M.Handler = std::move(Handler);
  {
    std::lock_guard<std::mutex> G(F->Lock);
    F->Queue.push_back(std::move(M));
  }
  // Notified after the lock is released, so that the woken thread does not run straight into a
  // held mutex.
  F->Posted.notify_one();
}

void TWindowPlatformHeadless::PostQuit() {
  TPlatformMessage M;
  M.Quit = true;
  {
    std::lock_guard<std::mutex> G(F->Lock);
    F->Queue.push_back(std::move(M));
  }
  F->Posted.notify_one();
}

TGLContextEGL* TWindowPlatformHeadless::Context(TPlatformWindowHandle Window) const {
  THeadlessWindow* N = F->Find(Window);
  return N ? N->Context.get() : nullptr;
}

}  // namespace tavrel
