/*
 * Takes views through start, resume, pause and stop, driven by the view stack of their container.
 * SetView and PopView queue an operation and change the expected stack at once; ProcessViewChanges
 * applies the queue to the actual stack through the Internal methods, then compares the two
 * stacks. While it runs, FViewChangesDepth is above zero and further changes throw. A view loads
 * its design after it gets its container and before Start, and unloads it after Stop, so both can
 * use the designed controls.
 */
#include "ui/TavrelUIView.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelUIContainer.h"

namespace tavrel {

// Owns the components of a loaded design and keeps the view's reference slots in step.
class TTavrelView::TDesignOwner : public TComponent {
 public:
  explicit TDesignOwner(TTavrelView* View) : TComponent(nullptr), FView(View) {}

 protected:
  // A component inserted without a name is skipped here and gets its slot in ValidateRename once
  // it is named. On removal the slot is cleared only if it still points to this component, so a
  // slot since given to another one survives.
  void Notification(TComponent* Component, TOperation Operation) override {
    if (Component->Owner() == this || Operation == opRemove) {
      if (!Component->Name().empty())
        if (TComponent** Slot = FView->DesignSlot(Component->Name()))
          *Slot = Operation == opInsert ? Component : (*Slot == Component ? nullptr : *Slot);
    }
    TComponent::Notification(Component, Operation);
  }
  void ValidateRename(TComponent* Component, const std::string& CurName, const std::string& NewName) override {
    // The base goes first: if it rejects the name by throwing, no slot has changed yet.
    TComponent::ValidateRename(Component, CurName, NewName);
    if (!Component) return;
    if (!CurName.empty())
      if (TComponent** Slot = FView->DesignSlot(CurName))
        if (*Slot == Component) *Slot = nullptr;
    if (!NewName.empty())
      if (TComponent** Slot = FView->DesignSlot(NewName)) *Slot = Component;
  }

 private:
  TTavrelView* FView;
};

bool& TTavrelView::Log() {
  // Returned by reference, so the one process-wide switch is both read and assigned through this
  // function.
  static bool Value = false;
  return Value;
}

TTavrelView::TTavrelView(TComponent* Owner) : TTavrelUserInterface(Owner) {
  SetFullSize(true);
  // The observer reports when the start container is freed, so the view stops instead of keeping a
  // dangling FStartContainer.
  FContainerObserver = new TFreeNotificationObserver(this);
  FContainerObserver->OnFreeNotification = {this, &TTavrelView::StartContainerFreed};
}

void TTavrelView::Publish(TPropertyTable& T) {
  T.Bool("FullSize", &TTavrelView::FullSize, &TTavrelView::SetFullSize, true);
  T.String("DesignUrl", &TTavrelView::DesignUrl, &TTavrelView::SetDesignUrl);
  T.Bool("DesignPreload", &TTavrelView::DesignPreload, &TTavrelView::SetDesignPreload, false);
}

// Stopping comes first because Stop may still use the design. For a view that was on the stack
// InternalStop has already unloaded it, and UnloadDesign then does nothing.
void TTavrelView::BeforeDestruction() {
  StopIfStarted();
  UnloadDesign();
  DropPreload();
  TTavrelUserInterface::BeforeDestruction();
}

// Defined here because destroying the unique_ptr to TTavrelComponentFactory needs the complete
// type, which the header only forward-declares.
TTavrelView::~TTavrelView() = default;

void TTavrelView::StartContainerFreed(TFreeNotificationObserver*) { StopIfStarted(); }

// Never returns null: callers such as ContainerWidth dereference the result directly.
TTavrelContainer* TTavrelView::GetContainer() const {
  if (FStartContainer) return FStartContainer;
  if (TTavrelContainer* C = GetMainContainer()) return C;
  throw Exception(
      "Assign Application.MainWindow (if you use TavrelWindow) or TTavrelControl.MainControl (if you use "
      "TavrelControl) before starting TTavrelView");
}

// Made on demand, and again after a stop has deleted the previous one. The view owns it, so it is
// also freed with a view that never starts.
TComponent* TTavrelView::GetFreeAtStop() {
  if (!FFreeAtStop) FFreeAtStop = new TComponent(this);
  return FFreeAtStop;
}

// Clamped before the cast: a width of -1 would otherwise become 4294967295.
uint32_t TTavrelView::ContainerWidth() const { return static_cast<uint32_t>(std::max(0, GetContainer()->Width())); }
uint32_t TTavrelView::ContainerHeight() const { return static_cast<uint32_t>(std::max(0, GetContainer()->Height())); }
TRectangle TTavrelView::ContainerRect() const { return GetContainer()->Rect(); }

float TTavrelView::UIScale() const { return UIScaleEnabled() ? GetContainer()->UIScale() : 1.0f; }

bool TTavrelView::Press(const TInputPressRelease& Event) {
  // The base runs first, so the view still reacts to the event itself; InterceptInput only changes
  // the answer to handled.
  return TTavrelUserInterface::Press(Event) || InterceptInput;
}
bool TTavrelView::Release(const TInputPressRelease& Event) {
  return TTavrelUserInterface::Release(Event) || InterceptInput;
}
bool TTavrelView::Motion(const TInputMotion& Event) { return TTavrelUserInterface::Motion(Event) || InterceptInput; }

void TTavrelView::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  if (InterceptInput) HandleInput = false;
  // An event travels from FWaitingForRender to FDue in Render and is called here, so at least one
  // render lies between the request and the call.
  if (FDue.Count() == 0) return;
  TNotifyEventList Due;
  // The calls run from a local list, so a handler that leads to FDue being changed or cleared does
  // not disturb the loop.
  std::swap(Due, FDue);
  // A view with FreeWhenStopped would be deleted by a stack change while its own handlers run, so
  // the raised depth makes SetView and PopView throw meanwhile. The container is remembered in C
  // so that the same counter is lowered again, even when a handler throws.
  TTavrelContainer* C = FreeWhenStopped ? FStartContainer : nullptr;
  if (C) ++C->FViewChangesDepth;
  struct TRestore {
    TTavrelContainer* C;
    ~TRestore() {
      if (C) --C->FViewChangesDepth;
    }
  } Restore{C};
  Due.CallAll(this);
}

void TTavrelView::Render() {
  TTavrelUserInterface::Render();
  for (int I = 0; I < FWaitingForRender.Count(); ++I) FDue.Add(FWaitingForRender.Items(I));
  FWaitingForRender.Clear();
}

void TTavrelView::SetDesignUrl(const std::string& Value) {
  if (FDesignUrl == Value) return;
  // The old design and its preload go before the URL changes. The new preload is made before
  // LoadDesign, which then instantiates from that factory.
  UnloadDesign();
  DropPreload();
  FDesignUrl = Value;
  if (FDesignPreload) MakePreload();
  if (Active()) LoadDesign();
}

void TTavrelView::SetDesignPreload(bool Value) {
  if (FDesignPreload == Value) return;
  FDesignPreload = Value;
  if (Value)
    MakePreload();
  else
    DropPreload();
}

void TTavrelView::MakePreload() {
  // An existing factory is kept, so a repeated call does not load twice; SetDesignUrl drops it
  // first to force a new one.
  if (!FDesignPreload || FDesignUrl.empty() || FDesignFactory) return;
  FDesignFactory = std::make_unique<TTavrelComponentFactory>(nullptr);
  FDesignFactory->SetUrl(FDesignUrl);
  // This instance is never inserted into the view: it lives under its own owner until DropPreload,
  // and LoadDesign creates a separate one for display.
  FPreloadedOwner = std::make_unique<TComponent>(nullptr);
  FDesignFactory->CreateInstance(FPreloadedOwner.get());
}

void TTavrelView::DropPreload() {
  // The instance is freed before the factory that created it.
  FPreloadedOwner.reset();
  FDesignFactory.reset();
}

void TTavrelView::LoadDesign() {
  if (FDesignUrl.empty()) return;
  // Stored before loading, so that if loading or the cast below throws, UnloadDesign can still
  // free whatever was created.
  FDesignOwner = new TDesignOwner(this);
  TComponent* Root = FDesignFactory ? FDesignFactory->CreateInstance(FDesignOwner)
                                    : static_cast<TComponent*>(LoadUserInterfaceDesign(FDesignUrl, FDesignOwner));
  auto* UI = dynamic_cast<TTavrelUserInterface*>(Root);
  if (!UI) throw EInvalidCast("Invalid type cast: the root of design \"" + FDesignUrl + "\" is not a TTavrelUserInterface");
  FDesignedRoot = UI;
  InsertFront(UI);
}

void TTavrelView::UnloadDesign() {
  if (!FDesignOwner) return;
  // The fields are cleared before the delete, so code that runs during it sees no design and a
  // nested UnloadDesign returns at once.
  TComponent* Owner = FDesignOwner;
  FDesignOwner = nullptr;
  FDesignedRoot = nullptr;
  delete Owner;
}

void TTavrelView::InternalStart(TTavrelContainer* Container) {
  const auto Handle = Profiler().Start("Started view " + Name() + ": " + ClassName());
  // Events left over from an earlier run of this view are dropped.
  FWaitingForRender.Clear();
  FDue.Clear();
  Container->Fps().SkipNextElapsedTime();
  // Set before LoadDesign and Start, so that Active and GetContainer already answer for this
  // container in them.
  FStartContainer = Container;
  FContainerObserver->SetObserved(Container);
  LoadDesign();
  Start();
  // ApplyPush has put the view on the stack before this call. If it is gone by now, Start led to
  // its removal, and it must not be inserted into the controls.
  const auto& Stack = Container->FViewStack;
  if (std::find(Stack.begin(), Stack.end(), this) != Stack.end()) Container->Controls().InsertFront(this);
  Profiler().Stop(Handle, Log());
}

void TTavrelView::InternalResume() {
  if (Log()) LogWrite("TTavrelView", "Resuming: " + Name() + ": " + ClassName());
  // Only a warning: Resume is still called.
  if (FResumed) LogWarning("TTavrelView", "Resuming view that is already resumed, submit a bug");
  FResumed = true;
  Resume();
}

void TTavrelView::InternalPause() {
  if (Log()) LogWrite("TTavrelView", "Paused: " + Name() + ": " + ClassName());
  if (!FResumed) LogWarning("TTavrelView", "Pausing view that is already paused, submit a bug");
  Pause();
  // Cleared after Pause, so Resumed still answers true inside it.
  FResumed = false;
}

void TTavrelView::InternalStop() {
  // The control list is left alone when the container is itself being destroyed.
  if (FStartContainer && !FStartContainer->ComponentState().Contains(csDestroying))
    FStartContainer->Controls().Remove(this);
  // Stop and AfterStop run while the design, the container and the objects under GetFreeAtStop
  // still exist; these are released afterwards in that order.
  Stop();
  AfterStop();
  UnloadDesign();
  FStartContainer = nullptr;
  FContainerObserver->SetObserved(nullptr);
  if (FFreeAtStop) {
    TComponent* F = FFreeAtStop;
    // Cleared first, so a GetFreeAtStop call during the delete makes a new owner instead of
    // returning the dying one.
    FFreeAtStop = nullptr;
    delete F;
  }
  if (Log()) LogWrite("TTavrelView", "Stopped: " + Name() + ": " + ClassName());
}

// Stops a view outside the queue, when it or its container is being freed. After a normal pop
// FStartContainer is already null, so deleting the view does nothing here.
void TTavrelView::StopIfStarted() {
  TTavrelContainer* C = FStartContainer;
  if (!C) return;
  auto& Stack = C->FViewStack;
  auto It = std::find(Stack.begin(), Stack.end(), this);
  if (It == Stack.end()) return;
  // Only the front view is paused; one lower in the stack was paused when another was pushed over
  // it.
  if (Stack.back() == this) Pause();
  InternalStop();
  Stack.erase(std::find(Stack.begin(), Stack.end(), this));
}

std::string TTavrelViewList::ToString(const std::vector<TTavrelView*>& Views) {
  std::string Result = Format("View stack (%d views):", static_cast<int32_t>(Views.size())) + "\r\n";
  for (TTavrelView* V : Views) {
    char Buf[32];
    // Padded to 16 hex digits: address 1a2b prints as 0x0000000000001a2b.
    std::snprintf(Buf, sizeof(Buf), "%016" PRIxPTR, reinterpret_cast<uintptr_t>(V));
    Result += std::string("  0x") + Buf + "\r\n";
  }
  return Result;
}

std::string TTavrelViewList::ToString() const {
  return ToString(std::vector<TTavrelView*>(begin(), end()));
}

// ---------------------------------------------------------------------------------------------
// The container's view stack

TTavrelView* TTavrelContainer::FrontView() const { return FViewStack.empty() ? nullptr : FViewStack.back(); }

int32_t TTavrelContainer::ViewStackCount() const { return static_cast<int32_t>(FViewStack.size()); }

// Index 0 is the bottom view and the last index the front one. An index out of range throws, a
// negative one too, since it turns into a huge size_t.
TTavrelView* TTavrelContainer::ViewStack(int32_t Index) const { return FViewStack.at(static_cast<size_t>(Index)); }

void TTavrelContainer::SetView(TTavrelView* View) {
  if (FViewChangesDepth > 0)
    throw EInternalError(
        "Cannot do TTavrelContainer.SetView during view lifecycle method (TTavrelView.Start/Resume/Pause/Stop)");
  FPendingViewOperations.push_back({TPendingViewOperation::voReplace, View});
  // The expected stack changes now although the operation may wait, so a PopView check later in
  // the same event already counts this replacement.
  FExpectedViewStack.clear();
  if (View) FExpectedViewStack.push_back(View);
  // Inside an event the change stays queued, so a view is not stopped under its own handler. With
  // an empty stack there is no such view and it is applied at once.
  if (FEventDepth == 0 || FViewStack.empty()) ProcessViewChanges();
}

void TTavrelContainer::PopView() {
  if (FViewChangesDepth > 0)
    throw EInternalError(
        "Cannot do TTavrelContainer.PopView during view lifecycle method (TTavrelView.Start/Resume/Pause/Stop)");
  FPendingViewOperations.push_back({TPendingViewOperation::voPop, nullptr});
  if (!FExpectedViewStack.empty()) FExpectedViewStack.pop_back();
  if (FEventDepth == 0) ProcessViewChanges();
}

void TTavrelContainer::PopView(TTavrelView* View) {
  // Compared with the expected stack, not the actual one, so changes still queued are taken into
  // account. Popping a view that is not in front only logs a warning.
  if (FExpectedViewStack.empty())
    LogWarning("TTavrelView", "Cannot pop UI view, stack is empty");
  else if (FExpectedViewStack.back() == View)
    PopView();
  else
    LogWarning("TTavrelView", Format("Cannot pop UI view, front (top-most) view is expected to be %s, but is %s",
                                     View ? View->ClassName() : "nil", FExpectedViewStack.back()->ClassName()));
}

void TTavrelContainer::ProcessViewChanges() {
  if (FPendingViewOperations.empty()) return;
  if (FViewChangesDepth > 0) throw EInternalError("TTavrelContainer.ProcessViewChanges called recursively");
  ++FViewChangesDepth;
  // The guard also runs when a lifecycle method throws: the depth returns to its old value, the
  // remaining operations are discarded, and the expected stack is brought back to the actual one.
  struct TEnd {
    TTavrelContainer* C;
    ~TEnd() {
      --C->FViewChangesDepth;
      C->FPendingViewOperations.clear();
      C->CompareViewStacks();
    }
  } End{this};
  // Operations queued meanwhile (none can be: the lifecycle refuses them) join at the end.
  for (size_t I = 0; I < FPendingViewOperations.size(); ++I) {
    // Copied, because the vector may change while the operation runs, for example when ViewFreed
    // clears entries.
    const TPendingViewOperation Op = FPendingViewOperations[I];
    switch (Op.Kind) {
      case TPendingViewOperation::voReplace: ApplyReplace(Op.View); break;
      case TPendingViewOperation::voPop: ApplyPop(true); break;
      default: throw EInternalError("TTavrelContainer.ProcessViewChanges: unknown operation");
    }
  }
}

void TTavrelContainer::ApplyReplace(TTavrelView* NewView) {
  // Replacing an empty stack with null, or a lone view with itself, does nothing: the view is not
  // restarted.
  if ((FViewStack.empty() && !NewView) || (FViewStack.size() == 1 && FViewStack[0] == NewView)) return;
  while (!FViewStack.empty()) ApplyPop(false);
  if (NewView) ApplyPush(NewView);
}

void TTavrelContainer::ApplyPush(TTavrelView* NewView) {
  if (std::find(FViewStack.begin(), FViewStack.end(), NewView) != FViewStack.end()) {
    LogWarning("TTavrelView",
               Format("Pushing view %s that is already in the view stack. This was already checked in PushView, and "
                      "it seemed OK, but in current view stack this is an error. This likely indicates current view "
                      "stack has unexpected state, due to exceptions raised from view lifecycle methods (Start, "
                      "Resume, Pause, Stop).",
                      NewView->ClassName()));
    return;
  }
  // The covered view is paused but stays started, so a later pop can resume it.
  if (!FViewStack.empty()) FViewStack.back()->InternalPause();
  // Pushed before InternalStart, which inserts the view into the controls only if it finds it on
  // the stack.
  FViewStack.push_back(NewView);
  // The container learns when the view is freed.
  if (!HasFreeNotification(NewView)) FreeNotification(NewView);
  NewView->InternalStart(this);
  NewView->InternalResume();
}

void TTavrelContainer::ApplyPop(bool ResumeNext) {
  // A pop of an empty stack (only after lifecycle exceptions left the stacks out of step) does
  // nothing.
  if (FViewStack.empty()) return;
  TTavrelView* V = FViewStack.back();
  // When the whole stack is cleared, views below the front are already paused and go straight to
  // stop. With A under B, B is paused and stopped, then A is only stopped.
  if (ResumeNext || V->Resumed()) V->InternalPause();
  V->InternalStop();
  // The view stays on the stack during its Stop and leaves only now, after a check that Stop has
  // not moved it.
  if (!FViewStack.empty() && FViewStack.back() == V)
    FViewStack.pop_back();
  else
    LogWarning("TTavrelView",
               "Front view is no longer front after its Stop method. Do not change view stack from view Stop methods.");
  // Deleted after leaving the stack and before the next view resumes, so Resume below never runs
  // beside a stopped view waiting to be freed.
  if (V->FreeWhenStopped) delete V;
  if (ResumeNext && !FViewStack.empty()) FViewStack.back()->InternalResume();
}

void TTavrelContainer::CompareViewStacks() {
  if (FViewStack == FExpectedViewStack) return;
  LogWarning("TTavrelContainer",
             "After processing pending view changes, the actual view stack is different than expected view stack. "
             "This indicates there were issues when applying view changes, e.g. exceptions raised from view "
             "lifecycle methods (Start, Resume, Pause, Stop) or the lifecycle methods tried to change the view "
             "stack.\r\nActual view stack: \r\n" +
                 TTavrelViewList::ToString(FViewStack) + "\r\nExpected view stack: \r\n" +
                 TTavrelViewList::ToString(FExpectedViewStack));
  // The actual stack wins, so one failed change does not make later PopView checks compare against
  // views that never started.
  FExpectedViewStack = FViewStack;
}

// Only compares the pointer and never dereferences it, since the view is being destroyed. A queued
// replacement by this view becomes a replacement by null, which just empties the stack.
void TTavrelContainer::ViewFreed(TTavrelView* View) {
  FViewStack.erase(std::remove(FViewStack.begin(), FViewStack.end(), View), FViewStack.end());
  FExpectedViewStack.erase(std::remove(FExpectedViewStack.begin(), FExpectedViewStack.end(), View),
                           FExpectedViewStack.end());
  for (TPendingViewOperation& Op : FPendingViewOperations)
    if (Op.View == View) Op.View = nullptr;
}

}  // namespace tavrel
