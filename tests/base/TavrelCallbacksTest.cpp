/*
 * Checks what the callback lists promise when listeners are added, removed or freed, above all in
 * the middle of a call. Listeners write their names to a shared record and then run an action that
 * changes the list or deletes a listener. The reentrancy tests call the list twice: the first
 * record shows whom the running call still reached, the second what is left in the list. The lists
 * differ here: TNotifyEventList can skip an entry after a removal, TSafeCallbackList does not, and
 * TTavrelComponentNotification drops the callbacks of a freed component by itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelCallbacks.h"

using namespace tavrel;

namespace {

using TCalls = std::vector<std::string>;

// A listener that records its calls and then runs an action (which may delete the listener).
struct TListener {
  std::string Name;
  TCalls* Calls;
  std::function<void()> Action;

  void Run() {
    // The name is recorded before the action runs, since afterwards this object may be gone.
    Calls->push_back(Name);
    if (Action) {
      const std::function<void()> A = Action;  // the action may delete this listener
      A();
    }
  }
  void Handle(TObject*) { Run(); }
  void HandleSimple() { Run(); }
  void HandleInt(int) { Run(); }
  // Each call builds a new delegate. Equality goes by object and method, so Remove(A.Event())
  // finds the entry that another A.Event() added.
  TNotifyEvent Event() { return TNotifyEvent(this, &TListener::Handle); }
  TSimpleNotifyEvent Simple() { return TSimpleNotifyEvent(this, &TListener::HandleSimple); }
  TDelegate<void(int)> IntEvent() { return TDelegate<void(int)>(this, &TListener::HandleInt); }
};

using TListeners = std::map<std::string, std::unique_ptr<TListener>>;

// The map owns the listener, and lists hold bare pointers to it. Erasing the name frees it, so its
// entries have to be removed from a list before the list is called again.
TListener& Make(TListeners& L, TCalls& Calls, const std::string& Name) {
  L[Name] = std::make_unique<TListener>(TListener{Name, &Calls, nullptr});
  return *L[Name];
}

}  // namespace

TEST(Callbacks, ListOperations) {
  TCalls Calls;
  TListeners L;
  TListener& A = Make(L, Calls, "A");
  TListener& B = Make(L, Calls, "B");
  TListener& C = Make(L, Calls, "C");
  TNotifyEventList List;
  List.Add(A.Event());
  List.Add(B.Event());
  List.Add(A.Event());
  List.Add(TNotifyEvent());  // unassigned entries are skipped
  List.CallAll(nullptr);
  EXPECT_EQ(Calls, (TCalls{"A", "B", "A"}));
  EXPECT_EQ(List.Remove(A.Event()), 0);  // only the first copy
  // Remove returns the index it removed, or -1. With the first A gone the list is B, A,
  // unassigned, so the other A is at 1.
  EXPECT_EQ(List.IndexOf(A.Event()), 1);
  EXPECT_EQ(List.Remove(C.Event()), -1);
  // Replaces the unassigned entry, which gives B, A, C; backward that is C, A, B.
  List.SetItems(2, C.Event());
  Calls.clear();
  List.CallBackward(nullptr);
  EXPECT_EQ(Calls, (TCalls{"C", "A", "B"}));
  try {
    List.Items(3);
    FAIL();
  } catch (const EArgumentOutOfRange& E) {
    EXPECT_EQ(E.Message(), "Argument out of range");
  }
  EXPECT_THROW(List.SetItems(-1, A.Event()), EArgumentOutOfRange);
  // The list is its own source here: the three entries are copied once, to six, although the
  // source grows meanwhile.
  List.AddRange(List);
  EXPECT_EQ(List.Count(), 6);
  List.Delete(0);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

namespace {
// A adds 1 and B adds 10, so the total tells which procedures ran: B and the remaining A give 11.
int ProcedureCalls = 0;
void ProcedureA() { ++ProcedureCalls; }
void ProcedureB() { ProcedureCalls += 10; }
}  // namespace

TEST(Callbacks, ProcedureList) {
  TProcedureList List;
  List.Add(&ProcedureA);
  List.Add(&ProcedureB);
  List.Add(&ProcedureA);
  EXPECT_EQ(List.Remove(&ProcedureA), 0);
  EXPECT_EQ(List.IndexOf(&ProcedureA), 1);
  for (int I = 0; I < List.Count(); ++I) List.Items(I)();
  EXPECT_EQ(ProcedureCalls, 11);
  EXPECT_THROW(List.Delete(2), EArgumentOutOfRange);
}

// Listeners that leave or join TNotifyEventList.CallAll: the count is taken once, a removal
// shifts the later entries down (so the entry after a removed one is skipped in that call), and
// nothing removed, let alone freed, is called.
TEST(Callbacks, NotifyEventListReentrancy) {
  struct TCase {
    const char* Name;
    std::function<void(TListeners&, TNotifyEventList&)> Setup;
    TCalls First, Second;
  };
  const TCase Cases[] = {
      {"removes itself",
       [](TListeners& L, TNotifyEventList& List) {
         // A's removal moves B to index 0 while the call goes on to index 1, which is now C. The
         // reference captures stay valid after Setup returns, because L and List refer to objects
         // of the loop below.
         L["A"]->Action = [&] { List.Remove(L["A"]->Event()); };
       },
       {"A", "C"},
       {"B", "C"}},
      {"removes and frees a later one",
       [](TListeners& L, TNotifyEventList& List) {
         L["A"]->Action = [&] {
           // The action runs again in the second call, when C is gone. Without this test L["C"]
           // would insert a null pointer and then use it.
           if (L.count("C")) {
             List.Remove(L["C"]->Event());
             L.erase("C");
           }
         };
       },
       {"A", "B"},
       {"A", "B"}},
      {"removes an earlier one",
       [](TListeners& L, TNotifyEventList& List) {
         // B runs at index 1 and moves itself to 0 and C to 1. The call goes on to index 2, which
         // no longer exists, so C is missed this time.
         L["B"]->Action = [&] { List.Remove(L["A"]->Event()); };
       },
       {"A", "B"},
       {"B", "C"}},
      {"frees itself",
       [](TListeners& L, TNotifyEventList& List) {
         L["B"]->Action = [&] {
           // The entry must leave the list before the listener is freed. Run still works after the
           // erase, as it calls a copy of the action.
           List.Remove(L["B"]->Event());
           L.erase("B");
         };
       },
       {"A", "B"},
       {"A", "C"}},
      {"adds one",
       [](TListeners& L, TNotifyEventList& List) {
         L["A"]->Action = [&] {
           // The count is 3 only in the first call, so D is added once.
           if (List.Count() == 3) List.Add(L["D"]->Event());
         };
       },
       {"A", "B", "C"},
       {"A", "B", "C", "D"}},
  };
  for (const TCase& Case : Cases) {
    TCalls Calls;
    TListeners L;
    TNotifyEventList List;
    for (const char* N : {"A", "B", "C"}) List.Add(Make(L, Calls, N).Event());
    // D exists but is not in the list; it joins only if the case's action adds it.
    Make(L, Calls, "D");
    Case.Setup(L, List);
    List.CallAll(nullptr);
    EXPECT_EQ(Calls, Case.First) << Case.Name;
    Calls.clear();
    List.CallAll(nullptr);
    EXPECT_EQ(Calls, Case.Second) << Case.Name;
  }
}

TEST(Callbacks, CallableRemovingItselfDuringCall) {
  // The list holds the only reference to the callable; calling it must survive its removal.
  TNotifyEventList List;
  int Calls = 0;
  const int Token = 0;
  List.Add(TNotifyEvent::FromCallable(&Token, [&List, &Calls, &Token, Big = std::string(100, 'x')](TObject*) {
    // Callables are matched by their key, here the address of Token, so an empty lambda with the
    // same key removes the first one.
    List.Remove(TNotifyEvent::FromCallable(&Token, [](TObject*) {}));
    // Reads the captures after the removal, which works only if the call itself keeps the callable
    // alive.
    Calls += static_cast<int>(Big.size());
  }));
  List.CallAll(nullptr);
  EXPECT_EQ(Calls, 100);
  EXPECT_EQ(List.Count(), 0);
}

TEST(Callbacks, SimpleNotifyEventListSafeRemove) {
  TCalls Calls;
  TListeners L;
  TSimpleNotifyEventList List;
  TListener& A = Make(L, Calls, "A");
  TListener& B = Make(L, Calls, "B");
  TListener& C = Make(L, Calls, "C");
  for (TListener* X : {&A, &B, &A, &C}) List.Add(X->Simple());
  List.SafeRemove(A.Simple());
  // SafeRemove clears both entries of A but leaves them in place, so no index moves under a
  // running call. Cleared entries are skipped until Pack drops them and leaves B and C.
  EXPECT_EQ(List.Count(), 4);
  List.CallAll();
  EXPECT_EQ(Calls, (TCalls{"B", "C"}));
  List.Pack();
  ASSERT_EQ(List.Count(), 2);
  EXPECT_TRUE(List.Items(0) == B.Simple());
  EXPECT_TRUE(List.Items(1) == C.Simple());

  // The owner's scheme: a call depth, SafeRemove while calling, Pack afterwards. A listener that
  // unsubscribes itself and a later one during the call: neither is called again, and nothing
  // is skipped.
  struct TOwner {
    TSimpleNotifyEventList List;
    int Depth = 0;
    void CallAll() {
      ++Depth;
      struct TDone {
        TOwner& O;
        // A destructor does this so that the depth also goes down when a listener throws. Only the
        // outermost call packs: packing in a nested one would move entries under the loop outside
        // it.
        ~TDone() {
          if (--O.Depth == 0) O.List.Pack();
        }
      } Done{*this};
      List.CallAll();
    }
    void Unsubscribe(const TSimpleNotifyEvent& E) {
      if (Depth > 0)
        List.SafeRemove(E);
      else
        List.Remove(E);
    }
  } Owner;
  Calls.clear();
  TListener& D = Make(L, Calls, "D");
  for (TListener* X : {&A, &B, &C, &D}) Owner.List.Add(X->Simple());
  // D comes after B in the list and is freed before its turn. Its entry is cleared by then, so the
  // running call passes over it instead of using a dangling pointer.
  B.Action = [&] {
    Owner.Unsubscribe(L["B"]->Simple());
    Owner.Unsubscribe(L["D"]->Simple());
    L.erase("D");
  };
  Owner.CallAll();
  EXPECT_EQ(Calls, (TCalls{"A", "B", "C"}));
  EXPECT_EQ(Owner.List.Count(), 2);
  Calls.clear();
  Owner.CallAll();
  EXPECT_EQ(Calls, (TCalls{"A", "C"}));
}

// The lists of the application's listeners: whatever a listener does to the list during a call,
// no removed listener is called, no listener is skipped or called twice, and an added one waits
// for the next call.
TEST(Callbacks, SafeCallbackListReentrancy) {
  using TList = TSafeCallbackList<TDelegate<void(int)>>;
  struct TCase {
    const char* Name;
    bool Backward;
    // Setup gives the listeners their actions. First is the expected record of the call in which
    // the list changes, Second that of the call after it.
    std::function<void(TListeners&, TList&)> Setup;
    TCalls First, Second;
  };
  const TCase Cases[] = {
      {"removes itself", false,
       [](TListeners& L, TList& List) { L["A"]->Action = [&] { List.Remove(L["A"]->IntEvent()); }; },
       {"A", "B", "C"},
       {"B", "C"}},
      {"removes and frees a later one", false,
       [](TListeners& L, TList& List) {
         L["A"]->Action = [&] {
           // In the second call C is gone, and L["C"] would insert a null pointer.
           if (!L.count("C")) return;
           List.Remove(L["C"]->IntEvent());
           L.erase("C");
         };
       },
       {"A", "B"},
       {"A", "B"}},
      {"removes an earlier one", false,
       [](TListeners& L, TList& List) { L["B"]->Action = [&] { List.Remove(L["A"]->IntEvent()); }; },
       {"A", "B", "C"},
       {"B", "C"}},
      {"removes the next backward", true,
       [](TListeners& L, TList& List) { L["C"]->Action = [&] { List.Remove(L["B"]->IntEvent()); }; },
       {"C", "A"},
       {"C", "A"}},
      {"clears", false, [](TListeners& L, TList& List) { L["A"]->Action = [&] { List.Clear(); }; }, {"A"}, {}},
      {"adds one", false,
       [](TListeners& L, TList& List) {
         L["B"]->Action = [&] {
           if (List.Count() == 3) List.Add(L["D"]->IntEvent());
         };
       },
       {"A", "B", "C"},
       {"A", "B", "C", "D"}},
      {"inserts before itself", false,
       [](TListeners& L, TList& List) {
         L["B"]->Action = [&] {
           // D pushes B from index 1 to 2. A loop by plain index would call B again; B must appear
           // once, and D waits for the next call.
           if (List.Count() == 3) List.Insert(0, L["D"]->IntEvent());
         };
       },
       {"A", "B", "C"},
       {"D", "A", "B", "C"}},
      {"inserts after itself", false,
       [](TListeners& L, TList& List) {
         L["A"]->Action = [&] {
           // D lands exactly where the running call goes next, and still has to wait.
           if (List.Count() == 3) List.Insert(1, L["D"]->IntEvent());
         };
       },
       {"A", "B", "C"},
       {"A", "D", "B", "C"}},
      {"inserts backward", true,
       [](TListeners& L, TList& List) {
         L["B"]->Action = [&] {
           if (List.Count() == 3) {
             // Inserting D at 0 gives D, A, B, C; then E at 3 gives D, A, B, E, C. The running
             // call still goes from B to A and stops before D; the next one runs C, E, B, A, D.
             List.Insert(0, L["D"]->IntEvent());
             List.Insert(3, L["E"]->IntEvent());
           }
         };
       },
       {"C", "B", "A"},
       {"C", "E", "B", "A", "D"}},
  };
  for (const TCase& Case : Cases) {
    TCalls Calls;
    TListeners L;
    TList List;
    for (const char* N : {"A", "B", "C"}) List.Add(Make(L, Calls, N).IntEvent());
    Make(L, Calls, "D");
    Make(L, Calls, "E");
    Case.Setup(L, List);
    // The argument is merely passed to the listeners, which ignore it.
    Case.Backward ? List.CallBackward(1) : List.CallForward(1);
    EXPECT_EQ(Calls, Case.First) << Case.Name;
    Calls.clear();
    Case.Backward ? List.CallBackward(1) : List.CallForward(1);
    EXPECT_EQ(Calls, Case.Second) << Case.Name;
  }
}

TEST(Callbacks, SafeCallbackListNestingAndExceptions) {
  using TList = TSafeCallbackList<TDelegate<void(int)>>;
  TCalls Calls;
  TListeners L;
  TList List;
  for (const char* N : {"A", "B", "C"}) List.Add(Make(L, Calls, N).IntEvent());
  bool Nested = false;
  // A removes B, then calls the list again from inside.
  L["A"]->Action = [&] {
    // The nested call reaches A again; returning here ends the recursion.
    if (Nested) return;
    Nested = true;
    List.Remove(L["B"]->IntEvent());
    List.CallForward(2);
  };
  List.CallForward(1);
  // The outer call records A; the nested one records A and C, as B is already removed; back in the
  // outer call B is skipped and C follows.
  EXPECT_EQ(Calls, (TCalls{"A", "A", "C", "C"}));
  EXPECT_EQ(List.Count(), 2);  // packed when the outer call ended

  // An exception leaves the list consistent: the removal made before it is packed.
  Calls.clear();
  L["A"]->Action = [&] { List.Remove(L["A"]->IntEvent()); };
  L["C"]->Action = [] { throw Exception("listener failed"); };
  EXPECT_THROW(List.CallForward(1), Exception);
  EXPECT_EQ(Calls, (TCalls{"A", "C"}));
  // A took itself out before C threw. Its entry is gone although the call did not end normally, so
  // C is now at index 0.
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(List.IndexOf(L["C"]->IntEvent()), 0);
}

namespace {

// A component can tell others when it is freed, which is what lets the list drop its callbacks.
// OnA and OnB leave different marks, so two callbacks of one component can be told apart.
class TWatcher : public TComponent {
 public:
  TWatcher(TComponent* Owner, TCalls* Calls, const std::string& Tag) : TComponent(Owner), FCalls(Calls), FTag(Tag) {}
  void OnA(TComponent*) {
    FCalls->push_back(FTag + ".A");
    if (Action) Action();
  }
  void OnB(TComponent*) { FCalls->push_back(FTag + ".B"); }
  std::function<void()> Action;

 private:
  TCalls* FCalls;
  std::string FTag;
};

struct TNotAComponent {
  void On(TComponent*) {}
};

}  // namespace

TEST(Callbacks, ComponentNotification) {
  TCalls Calls;
  TTavrelComponentNotification List(nullptr);
  TNotAComponent Plain;
  // None of the three events has a component behind it: a method of a plain object, an empty
  // delegate, and a callable given a null component. The list could not learn when such a target
  // is freed, so it refuses them.
  for (const TComponentEvent& Bad :
       {TComponentEvent(&Plain, &TNotAComponent::On), TComponentEvent(TDelegate<void(TComponent*)>()),
        TComponentEvent::FromCallable(nullptr, &Plain, [](TComponent*) {})}) {
    try {
      List.Add(Bad);
      FAIL();
    } catch (const ETavrelComponentNotification& E) {
      EXPECT_EQ(E.Message(), "You can only add callbacks from TComponent instances to TTavrelComponentNotification.");
    }
  }
  EXPECT_EQ(List.Count(), 0);

  auto* W1 = new TWatcher(nullptr, &Calls, "W1");
  auto* W2 = new TWatcher(nullptr, &Calls, "W2");
  List.Add(TComponentEvent(W1, &TWatcher::OnA));
  List.Add(TComponentEvent(W2, &TWatcher::OnA));
  List.Add(TComponentEvent(W1, &TWatcher::OnB));
  List.Add(TComponentEvent(W2, &TWatcher::OnA));
  List.CallAll(W1);
  EXPECT_EQ(Calls, (TCalls{"W1.A", "W2.A", "W1.B", "W2.A"}));

  // Removing one callback of W1 keeps the link, because W1.B is still there.
  List.Remove(TComponentEvent(W1, &TWatcher::OnA));
  EXPECT_TRUE(W1->HasFreeNotification(&List));
  delete W1;
  EXPECT_EQ(List.Count(), 2);  // W1.B dropped out with W1
  Calls.clear();
  List.CallAll(nullptr);
  EXPECT_EQ(Calls, (TCalls{"W2.A", "W2.A"}));

  // Removing the last callbacks of a component drops the link.
  List.Remove(TComponentEvent(W2, &TWatcher::OnA));
  // W2 was in the list twice and both are gone: this Remove takes all equal callbacks, where
  // TNotifyEventList takes the first.
  EXPECT_EQ(List.Count(), 0);
  EXPECT_FALSE(W2->HasFreeNotification(&List));
  delete W2;
}

TEST(Callbacks, ComponentNotificationRemovalDuringCall) {
  TCalls Calls;
  TTavrelComponentNotification List(nullptr);
  auto* W3 = new TWatcher(nullptr, &Calls, "W3");
  auto* W4 = new TWatcher(nullptr, &Calls, "W4");
  List.Add(TComponentEvent(W3, &TWatcher::OnA));
  List.Add(TComponentEvent(W4, &TWatcher::OnA));
  W3->Action = [&] { delete W4; };
  // Deleting W4 shrinks the list from 2 entries to 1 during the call. The call still goes on to
  // index 1, which is now out of range, and so ends in an exception instead of reaching the freed
  // W4.
  EXPECT_THROW(List.CallAll(nullptr), EArgumentOutOfRange);
  EXPECT_EQ(Calls, (TCalls{"W3.A"}));  // the freed W4 is never called
  delete W3;
  EXPECT_EQ(List.Count(), 0);
}

TEST(Callbacks, ComponentNotificationFreedFirst) {
  // The list goes first: its components keep no link to it.
  TCalls Calls;
  TWatcher W(nullptr, &Calls, "W");
  auto* List = new TTavrelComponentNotification(nullptr);
  List->Add(TComponentEvent(&W, &TWatcher::OnA));
  EXPECT_TRUE(W.HasFreeNotification(List));
  // W lives on after this. If the link stayed, W's own destruction would notify a list that no
  // longer exists.
  delete List;
  // W frees this list as its owner and is also watched by it, so its destruction has to cope with
  // links in both directions.
  auto* Other = new TTavrelComponentNotification(&W);  // owned by the component it calls
  Other->Add(TComponentEvent(&W, &TWatcher::OnB));
  Other->CallAll(nullptr);
  EXPECT_EQ(Calls, (TCalls{"W.B"}));
}
