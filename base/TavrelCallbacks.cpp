/*
 * Runs callback lists by index over a count taken at the start, and ties callbacks to the lifetime
 * of their components. The plain lists tolerate entries that vanish during a call by checking the
 * index against the current count. TTavrelComponentNotification keeps a free-notification link to
 * each component with a callback in its list, and Add, Remove and DropList keep list and links in
 * step.
 */
#include "base/TavrelCallbacks.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TNotifyEventList, TSimpleNotifyEventList

void TNotifyEventList::CallAll(TObject* Sender) {
  const int N = Count();
  for (int I = 0; I < N; ++I) {
    // The list may have shrunk. If A of A, B, C removes itself, B moves to index 0 and is missed,
    // C is called at index 1, and index 2 is skipped here.
    if (I >= Count()) continue;
    // A copy: the callback may remove its own entry while it runs.
    const TNotifyEvent Event = FItems[static_cast<size_t>(I)];
    if (Event) Event(Sender);
  }
}

void TNotifyEventList::CallBackward(TObject* Sender) {
  // Going down, an entry that removes itself shifts only entries already called, so none is
  // missed.
  for (int I = Count() - 1; I >= 0; --I) {
    if (I >= Count()) continue;
    const TNotifyEvent Event = FItems[static_cast<size_t>(I)];
    if (Event) Event(Sender);
  }
}

void TSimpleNotifyEventList::CallAll() {
  const int N = Count();
  for (int I = 0; I < N; ++I) {
    if (I >= Count()) continue;
    const TSimpleNotifyEvent Event = FItems[static_cast<size_t>(I)];
    if (Event) Event();
  }
}

void TSimpleNotifyEventList::SafeRemove(const TSimpleNotifyEvent& Item) {
  // Positions stay as they are, so a CallAll in progress neither skips nor repeats the other
  // entries.
  for (TSimpleNotifyEvent& E : FItems)
    if (E == Item) E = TSimpleNotifyEvent();
}

void TSimpleNotifyEventList::Pack() {
  std::erase_if(FItems, [](const TSimpleNotifyEvent& E) { return !E; });
}

// ---------------------------------------------------------------------------------------------
// TTavrelComponentNotification

TTavrelComponentNotification::~TTavrelComponentNotification() {
  // Not deleted through `delete` (so BeforeDestruction did not run).
  DropList();
}

void TTavrelComponentNotification::BeforeDestruction() {
  TComponent::BeforeDestruction();
  DropList();
}

void TTavrelComponentNotification::DropList() {
  // Also makes a second call harmless: normal deletion comes here from BeforeDestruction and again
  // from the destructor.
  if (!FList) return;
  for (int I = 0; I < FList->Count(); ++I) RemoveFreeNotification(FList->Items(I).Component());
  FList.reset();
}

void TTavrelComponentNotification::Add(const TComponentEvent& Callback) {
  TComponent* C = Callback.Component();
  if (!C)
    throw ETavrelComponentNotification(
        "You can only add callbacks from TComponent instances to TTavrelComponentNotification.");
  // Created after the check, so a refused callback leaves no list behind. A null list means
  // nothing was added yet.
  if (!FList) FList = std::make_unique<TMethodList<TComponentEvent>>();
  FList->Add(Callback);
  C->FreeNotification(this);
}

void TTavrelComponentNotification::Remove(const TComponentEvent& Callback) {
  if (!FList) return;
  while (FList->Remove(Callback) >= 0) {
  }
  // Keep the link while the component has other callbacks here: they must drop out when it is
  // deleted.
  TComponent* C = Callback.Component();
  // Add refuses callbacks without a component, so there is no link to undo.
  if (!C) return;
  for (int I = 0; I < FList->Count(); ++I)
    if (FList->Items(I).Component() == C) return;
  RemoveFreeNotification(C);
}

void TTavrelComponentNotification::CallAll(TComponent* Component) {
  if (!FList) return;
  const int N = FList->Count();
  for (int I = 0; I < N; ++I) {
    // A copy, since a callback that adds entries may make the list reallocate.
    const TComponentEvent Event = FList->Items(I);
    Event(Component);
  }
}

void TTavrelComponentNotification::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // A component that only moves to another owner keeps its callbacks (and its link).
  if (Operation != opRemove || !Component || !FList || !Component->ComponentState().Contains(csDestroying)) return;
  // Backwards, so that a deletion does not shift the entries still to be checked.
  for (int I = FList->Count() - 1; I >= 0; --I)
    if (FList->Items(I).Component() == Component) FList->Delete(I);
}

}  // namespace tavrel
