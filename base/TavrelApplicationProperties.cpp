/*
 * Passes application-wide moments on to listener lists, frees components at a later point and runs
 * calls that threads queue for the main thread. NotifyUpdate joins the last two to the update
 * listeners, so one regular call drives all three. The listener lists, the free queue and the
 * initialisation flags belong to one object, made on first request and held in
 * GApplicationProperties. The application name and the call queue live in function-local statics
 * apart from it, so both can be used before that object exists, and calls still queued outlast it.
 */
#include "base/TavrelApplicationProperties.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "base/TavrelInternalPlatform.h"
#include "base/TavrelUtils.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The delayed-free queue: a list of components that forgets a component when it is deleted.

class TTavrelApplicationProperties::TFreeQueue : public TComponent {
 public:
  // A component itself, because FreeNotification can only report a deletion to another component.
  TFreeQueue() : TComponent(nullptr) {}
  std::vector<TComponent*> Items;

  void Add(TComponent* C) {
    if (std::find(Items.begin(), Items.end(), C) != Items.end()) return;
    Items.push_back(C);
    C->FreeNotification(this);
  }

 protected:
  // Being owned by nobody and owning nothing, the queue hears only of deleted components.
  void Notification(TComponent* Component, TOperation Operation) override {
    TComponent::Notification(Component, Operation);
    if (Operation == opRemove) std::erase(Items, Component);
  }
};

// ---------------------------------------------------------------------------------------------
// TTavrelApplicationProperties

TTavrelApplicationProperties::TTavrelApplicationProperties() = default;

TTavrelApplicationProperties::~TTavrelApplicationProperties() {
  // Done in the body because the members, among them the listener lists, are destroyed only after
  // it: component destructors that run here still find them whole.
  FreeQueuedObjects();
  FFreeQueue.reset();
}

void TTavrelApplicationProperties::NotifyGLContextEarlyOpen() {
  // Set before the calls, so listeners already see the context as open.
  FIsGLContextOpen = true;
  FOnGLContextEarlyOpen.CallForward();
}

void TTavrelApplicationProperties::NotifyGLContextOpen() {
  FIsGLContextOpen = true;
  FOnGLContextOpen.CallForward();
  FOnGLContextOpenNotify.CallForward(this);
}

void TTavrelApplicationProperties::NotifyGLContextClose() {
  // Mirrors NotifyGLContextOpen: what was told last on opening is told first on closing. The flag
  // falls only afterwards, so listeners can still release resources in an open context.
  FOnGLContextCloseNotify.CallBackward(this);
  FOnGLContextClose.CallBackward();
  FIsGLContextOpen = false;
}

void TTavrelApplicationProperties::NotifyUpdate() {
  // Freed before the listeners run, so a component that a listener or a queued call passes to
  // FreeDelayed lives until the next update.
  FreeQueuedObjects();
  FOnUpdate.CallAll(this);
  RunQueuedMainThreadCalls();
}

void TTavrelApplicationProperties::NotifyInitializeJavaActivity() { FOnInitializeJavaActivity.CallAll(this); }

void TTavrelApplicationProperties::NotifyUserInput() { FOnUserInput.CallAll(this); }

void TTavrelApplicationProperties::NotifyWarning(const std::string& Category, const std::string& Message) {
  FOnWarning.CallForward(Category, Message);
}

void TTavrelApplicationProperties::NotifyLog(const std::string& Line) {
  if (FOnLog.Count() > 0) FOnLog.CallForward(Line);
}

void TTavrelApplicationProperties::FreeQueuedObjects() {
  if (!FFreeQueue) return;
  std::vector<TComponent*>& Items = FFreeQueue->Items;
  for (int I = static_cast<int>(Items.size()) - 1; I >= 0; --I) {
    // One delete can remove several entries. With A, B, C queued and C owning B, deleting C at
    // index 2 leaves only A; index 1 is then past the end and is skipped, and index 0 frees A.
    if (I >= static_cast<int>(Items.size())) continue;
    // Deleting it takes it (and whatever it deletes) out of the queue.
    delete Items[static_cast<size_t>(I)];
  }
}

void TTavrelApplicationProperties::FreeDelayed(TComponent* Component) {
  if (!Component) return;
  if (!FFreeQueue) FFreeQueue = std::make_unique<TFreeQueue>();
  FFreeQueue->Add(Component);
}

std::string TTavrelApplicationProperties::VersionBanner() const {
  return ApplicationName() + " version " + FVersion + ".\r\n" + "Using Tavrel Game Engine ( " +
         TavrelEngineWebAddress + " ) version " + TavrelEngineVersion + ".\r\n" + "Compiled with " +
         CompilerDescription() + ".\r\n" + "Platform: " + PlatformDescription() + ".";
}

void TTavrelApplicationProperties::InitializeRelease() {
  // Either initialisation shuts out both, so at most one of the two flags is ever set.
  if (FReleaseInitialized || FDebugInitialized)
    throw Exception("Cannot call InitializeRelease after InitializeDebug or InitializeRelease was already called");
  FReleaseInitialized = true;
}

void TTavrelApplicationProperties::InitializeDebug() {
  if (FReleaseInitialized || FDebugInitialized)
    throw Exception("Cannot call InitializeDebug after InitializeDebug or InitializeRelease was already called");
  // Set before the procedures run, so that one added by a running procedure is called at once by
  // AddInitializeDebugProcedure.
  FDebugInitialized = true;
  // The count from before the calls keeps such late additions from running twice: with 2
  // procedures, a third added by the first runs inside the adding call and the loop still ends
  // after index 1.
  const int N = FDebugProcedures.Count();
  for (int I = 0; I < N && I < FDebugProcedures.Count(); ++I) {
    const TProcedure P = FDebugProcedures.Items(I);
    if (P) P();
  }
}

void TTavrelApplicationProperties::AddInitializeDebugProcedure(TProcedure Procedure) {
  FDebugProcedures.Add(Procedure);
  if (FDebugInitialized && Procedure) Procedure();
}

// ---------------------------------------------------------------------------------------------
// Singleton, application name

namespace {
TTavrelApplicationProperties* GApplicationProperties = nullptr;

struct TApplicationNameState {
  // Tells a name set to the empty string, which ApplicationName returns as it is, from no name set
  // at all.
  bool Given = false;
  std::string Name;
};
TApplicationNameState& ApplicationNameState() {
  static TApplicationNameState State;
  return State;
}

std::string ExecutableBaseName() {
  std::string Path = ExecutableFileName();
  if (Path.empty()) {
    // The name the program was started by.
    const std::vector<std::string> Args = platform::CommandLine();
    if (!Args.empty()) Path = Args.front();
  }
  return BareFileName(Path);
}

struct TMainThreadQueue {
  std::mutex Lock;
  std::vector<std::function<void()>> Calls;
};
TMainThreadQueue& MainThreadQueue() {
  static TMainThreadQueue Queue;
  return Queue;
}
}  // namespace

TTavrelApplicationProperties* ApplicationProperties(bool CreateIfMissing) {
  if (!GApplicationProperties && CreateIfMissing) GApplicationProperties = new TTavrelApplicationProperties();
  return GApplicationProperties;
}

void ApplicationPropertiesFinalize() {
  TTavrelApplicationProperties* P = GApplicationProperties;
  // Cleared before the delete, so destructors that call ApplicationProperties(false) get null and
  // not the object being destroyed.
  GApplicationProperties = nullptr;
  delete P;
  ApplicationNameState() = TApplicationNameState();
}

std::string ApplicationName() {
  const TApplicationNameState& S = ApplicationNameState();
  return S.Given ? S.Name : ExecutableBaseName();
}

void SetApplicationName(const std::string& Value) {
  TApplicationNameState& S = ApplicationNameState();
  S.Given = true;
  S.Name = Value;
}

void QueueMainThreadCall(std::function<void()> Call) {
  TMainThreadQueue& Q = MainThreadQueue();
  std::lock_guard<std::mutex> G(Q.Lock);
  Q.Calls.push_back(std::move(Call));
}

void RunQueuedMainThreadCalls() {
  TMainThreadQueue& Q = MainThreadQueue();
  std::vector<std::function<void()>> Calls;
  {
    std::lock_guard<std::mutex> G(Q.Lock);
    // Taking the whole batch lets the calls run without the lock. A call may therefore queue
    // another, which waits for the next run; with the lock held it would block on the
    // non-recursive mutex.
    Calls.swap(Q.Calls);
  }
  for (size_t I = 0; I < Calls.size(); ++I) {
    try {
      Calls[I]();
    } catch (...) {
      // Keep the calls not run yet, ahead of those queued meanwhile.
      std::lock_guard<std::mutex> G(Q.Lock);
      // The call that threw is dropped. If B of A, B, C throws after D was queued, the queue
      // becomes C, D.
      Q.Calls.insert(Q.Calls.begin(), std::make_move_iterator(Calls.begin() + static_cast<ptrdiff_t>(I) + 1),
                     std::make_move_iterator(Calls.end()));
      throw;
    }
  }
}

bool IsMainThread() { return platform::IsMainThread(); }

}  // namespace tavrel
