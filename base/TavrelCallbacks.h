// Ordered lists of callbacks: any number of listeners subscribe to one event.
//
// TNotifyEventList, TSimpleNotifyEventList and TProcedureList take the count once when they
// call: an entry added during a call is not called in it, and an entry that removes itself with
// Remove makes the entry after it be skipped in that call. TSimpleNotifyEventList also offers
// SafeRemove and Pack for owners that keep a call depth. TSafeCallbackList does that bookkeeping
// itself, so its listeners may leave or join at any time. TTavrelComponentNotification holds
// callbacks of components and drops those of a component that is deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"

namespace tavrel {

TAVREL_EXCEPTION(ETavrelComponentNotification, Exception);

// An ordered growable list of callbacks. Items outside 0 .. Count-1 raise
// EArgumentOutOfRange "Argument out of range".
template <class T>
class TCallbackList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const T& Items(int Index) const {
    CheckIndex(Index);
    return FItems[static_cast<size_t>(Index)];
  }
  void SetItems(int Index, const T& Value) {
    CheckIndex(Index);
    FItems[static_cast<size_t>(Index)] = Value;
  }
  // Appends (the same callback may be added more than once); returns its index.
  int Add(const T& Item) {
    FItems.push_back(Item);
    return Count() - 1;
  }
  void Insert(int Index, const T& Item) {
    if (Index < 0 || Index > Count()) throw EArgumentOutOfRange("Argument out of range");
    FItems.insert(FItems.begin() + Index, Item);
  }
  // The first equal entry, -1 when none.
  int IndexOf(const T& Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I] == Item) return static_cast<int>(I);
    return -1;
  }
  // Deletes the first equal entry; its former index, or -1 when none.
  int Remove(const T& Item) {
    const int I = IndexOf(Item);
    if (I >= 0) FItems.erase(FItems.begin() + I);
    return I;
  }
  void Delete(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
  }
  void Clear() { FItems.clear(); }
  void AddRange(const TCallbackList& Source) {
    const std::vector<T> Copy = Source.FItems;  // Source may be this list
    FItems.insert(FItems.end(), Copy.begin(), Copy.end());
  }

 protected:
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange("Argument out of range");
  }
  std::vector<T> FItems;
};

// A list of methods (object and code).
template <class T>
class TMethodList : public TCallbackList<T> {};

// Callbacks that take the sender.
class TNotifyEventList : public TMethodList<TNotifyEvent> {
 public:
  // Calls each assigned entry from the first to the last, over the count taken at the start;
  // an index no longer below the current count is skipped.
  void CallAll(TObject* Sender);
  void CallForward(TObject* Sender) { CallAll(Sender); }
  // Calls each assigned entry from the last to the first.
  void CallBackward(TObject* Sender);
};

// Callbacks without arguments. An owner that may unsubscribe during CallAll keeps a call depth,
// uses SafeRemove while it is above 0 and calls Pack when it returns to 0.
class TSimpleNotifyEventList : public TMethodList<TSimpleNotifyEvent> {
 public:
  void CallAll();
  // Makes every entry equal to Item unassigned; the length stays.
  void SafeRemove(const TSimpleNotifyEvent& Item);
  // Deletes the unassigned entries, keeping the order of the rest.
  void Pack();
};

// Plain procedures; called by the list's owner.
class TProcedureList : public TCallbackList<TProcedure> {};

// A list of callbacks that its listeners may leave, and others join, while it is being called.
// A call takes the count once and keeps a call depth: Remove, Delete and Clear during a call
// only unassign entries (packed when the outermost call ends), so a removed listener is never
// called again; an entry added or inserted during a call is not called in it. Unassigned
// entries are skipped. Count includes removed entries not yet packed.
template <class TCallback>
class TSafeCallbackList {
 public:
  TSafeCallbackList() = default;
  TSafeCallbackList(const TSafeCallbackList&) = delete;
  TSafeCallbackList& operator=(const TSafeCallbackList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  const TCallback& Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange("Argument out of range");
    return FItems[static_cast<size_t>(Index)].Callback;
  }
  int Add(const TCallback& Item) {
    FItems.push_back(TEntry{Item, ++FStamp});
    return Count() - 1;
  }
  void Insert(int Index, const TCallback& Item) {
    if (Index < 0 || Index > Count()) throw EArgumentOutOfRange("Argument out of range");
    FItems.insert(FItems.begin() + Index, TEntry{Item, ++FStamp});
    for (TCursor* C = FCursors; C; C = C->Prev) {
      if (C->Backward) {
        if (Index <= C->Index) ++C->Index;
      } else if (Index <= C->Index) {
        ++C->Index;
        ++C->End;
      } else if (Index < C->End) {
        ++C->End;
      }
    }
  }
  int IndexOf(const TCallback& Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (Assigned(FItems[I].Callback) && FItems[I].Callback == Item) return static_cast<int>(I);
    return -1;
  }
  // Removes the first equal entry; its index, or -1 when none.
  int Remove(const TCallback& Item) {
    const int I = IndexOf(Item);
    if (I >= 0) Delete(I);
    return I;
  }
  void Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange("Argument out of range");
    if (FCallDepth > 0) {
      FItems[static_cast<size_t>(Index)].Callback = TCallback();
      FNeedsPack = true;
    } else {
      FItems.erase(FItems.begin() + Index);
    }
  }
  void Clear() {
    if (FCallDepth > 0) {
      for (TEntry& E : FItems) E.Callback = TCallback();
      FNeedsPack = true;
    } else {
      FItems.clear();
    }
  }

  // Calls the entries from the first to the last.
  template <class... A>
  void CallForward(const A&... Args) {
    TCallGuard G(*this, false);
    while (G.Cursor.Index < G.Cursor.End && G.Cursor.Index < Count()) {
      const size_t I = static_cast<size_t>(G.Cursor.Index++);
      if (!Assigned(FItems[I].Callback) || FItems[I].Stamp > G.Cursor.Stamp) continue;
      const TCallback Callback = FItems[I].Callback;  // the call may unassign the entry
      Callback(Args...);
    }
  }
  // Calls the entries from the last to the first.
  template <class... A>
  void CallBackward(const A&... Args) {
    TCallGuard G(*this, true);
    while (G.Cursor.Index >= 0) {
      const size_t I = static_cast<size_t>(G.Cursor.Index--);
      if (I >= FItems.size()) continue;
      if (!Assigned(FItems[I].Callback) || FItems[I].Stamp > G.Cursor.Stamp) continue;
      const TCallback Callback = FItems[I].Callback;
      Callback(Args...);
    }
  }

 private:
  struct TEntry {
    TCallback Callback;
    uint64_t Stamp;  // order of adding; a call skips entries added after it began
  };
  // The position of one running call (they nest); Insert keeps it pointing at the same entries.
  struct TCursor {
    int Index;  // next entry to call
    int End;    // forward: one past the last entry to call
    bool Backward;
    uint64_t Stamp;
    TCursor* Prev;
  };
  struct TCallGuard {
    TSafeCallbackList& List;
    TCursor Cursor;
    TCallGuard(TSafeCallbackList& L, bool Backward)
        : List(L), Cursor{Backward ? L.Count() - 1 : 0, L.Count(), Backward, L.FStamp, L.FCursors} {
      List.FCursors = &Cursor;
      ++List.FCallDepth;
    }
    ~TCallGuard() {
      List.FCursors = Cursor.Prev;
      if (--List.FCallDepth == 0 && List.FNeedsPack) List.Pack();
    }
  };
  static bool Assigned(const TCallback& C) { return static_cast<bool>(C); }
  void Pack() {
    FNeedsPack = false;
    std::vector<TEntry> Kept;
    Kept.reserve(FItems.size());
    for (TEntry& E : FItems)
      if (Assigned(E.Callback)) Kept.push_back(std::move(E));
    FItems.swap(Kept);
  }

  std::vector<TEntry> FItems;
  uint64_t FStamp = 0;
  int FCallDepth = 0;
  bool FNeedsPack = false;
  TCursor* FCursors = nullptr;
};

// A callback that takes a component, bound to an object that (for
// TTavrelComponentNotification) must be a component.
class TComponentEvent : public TDelegate<void(TComponent* Component)> {
  using TBase = TDelegate<void(TComponent* Component)>;

 public:
  TComponentEvent() = default;
  TComponentEvent(std::nullptr_t) {}
  template <class T>
  TComponentEvent(T* Object, void (T::*Method)(TComponent*)) : TBase(Object, Method), FComponent(AsComponent(Object)) {}
  template <class T>
  TComponentEvent(const T* Object, void (T::*Method)(TComponent*) const)
      : TBase(Object, Method), FComponent(AsComponent(Object)) {}
  TComponentEvent(void (*Function)(TComponent*)) : TBase(Function) {}
  // A delegate made elsewhere; it has no component.
  TComponentEvent(const TBase& Delegate) : TBase(Delegate) {}
  // A callable bound to Component; Token is its identity.
  template <class F>
  static TComponentEvent FromCallable(TComponent* Component, const void* Token, F&& Callable) {
    TComponentEvent E(TBase::FromCallable(Token, std::forward<F>(Callable)));
    E.FComponent = Component;
    return E;
  }

  // The object as a component, null when it is not one.
  TComponent* Component() const { return FComponent; }

  bool operator==(const TComponentEvent& O) const {
    return static_cast<const TBase&>(*this) == static_cast<const TBase&>(O) && FComponent == O.FComponent;
  }

 private:
  template <class T>
  static TComponent* AsComponent(const T* Object) {
    if constexpr (std::is_base_of_v<TComponent, T>)
      return const_cast<TComponent*>(static_cast<const TComponent*>(Object));
    else
      return nullptr;
  }
  TComponent* FComponent = nullptr;
};

// Callbacks of components; the callbacks of a component that is deleted drop out by themselves.
class TTavrelComponentNotification : public TComponent {
  TAVREL_COMPONENT(TTavrelComponentNotification, TComponent)

 public:
  explicit TTavrelComponentNotification(TComponent* Owner) : TComponent(Owner) {}
  ~TTavrelComponentNotification() override;

  // ETavrelComponentNotification when the callback's object is not a component.
  void Add(const TComponentEvent& Callback);
  // Deletes every entry equal to Callback. The link with its component stays while other
  // callbacks of that component remain.
  void Remove(const TComponentEvent& Callback);
  // Calls every entry with Component, first to last, over the count taken at the start.
  // Callbacks must not remove entries meanwhile: an index beyond the count then raises
  // EArgumentOutOfRange.
  void CallAll(TComponent* Component);
  int Count() const { return FList ? FList->Count() : 0; }

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  void DropList();
  std::unique_ptr<TMethodList<TComponentEvent>> FList;
};

}  // namespace tavrel
