/*
 * Exercises ownership, naming, free notification and the classes built on them, using small trees
 * whose owners delete what they still hold. Deleting a component sends a removal to the components
 * linked to it and, through its owner, to the owner's other components, and the tests check who
 * hears of it, in which order and how often. Since moving a component between owners sends the
 * same kind of removal, later tests check that lists, observers and callback lists keep their link
 * through a move and drop it on deletion. Several checks rely on AddressSanitizer or LeakSanitizer
 * to catch a stale pointer or a leak that no expectation would show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelCallbacks.h"
#include "base/TavrelComponents.h"
#include "base/TavrelLog.h"

using namespace tavrel;

namespace {

using TEvents = std::vector<std::string>;

// Records its removals notifications, its teardown and its destructor.
class TRecorder : public TTavrelComponent {
  TAVREL_COMPONENT(TRecorder, TTavrelComponent)

 public:
  TRecorder(TComponent* Owner, const std::string& AName, TEvents* Events) : TTavrelComponent(Owner), FEvents(Events) {
    SetName(AName);
  }
  // Name() can be called here because the base part, which holds the name, is destroyed after this
  // body.
  ~TRecorder() override { FEvents->push_back("~" + Name()); }

 protected:
  void BeforeDestruction() override {
    TTavrelComponent::BeforeDestruction();
    // Recorded after the inherited call returns. As the expected list has "destroying Root" before
    // "destroying B", owned components are torn down after this method, not inside it.
    FEvents->push_back("destroying " + Name());
  }
  void Notification(TComponent* C, TOperation Op) override {
    // Reads the name of C, which works because the notification comes before the destructor of C:
    // "A2 <- remove B" stands ahead of "~B".
    if (Op == opRemove) FEvents->push_back(Name() + " <- remove " + C->Name());
    TTavrelComponent::Notification(C, Op);
  }

 private:
  // Not owned. It must outlive the recorder, whose destructor still writes to it.
  TEvents* FEvents;
};

// A component with a caption that follows its name.
class TButtonLike : public TTavrelComponent {
  TAVREL_COMPONENT(TButtonLike, TTavrelComponent)

 public:
  explicit TButtonLike(TComponent* Owner) : TTavrelComponent(Owner) {}
  std::string Caption;
  // SetName reaches the caption through this pair: a main text equal to the old name is replaced
  // by the new name, and a different one is kept.
  std::string GetMainText() const override { return Caption; }
  void SetMainText(const std::string& Value) override { Caption = Value; }
};

}  // namespace

TEST(Components, DestroyingATreeNotifiesInOrder) {
  TEvents E;
  auto* App = new TRecorder(nullptr, "App", &E);
  auto* Root = new TRecorder(App, "Root", &E);
  new TRecorder(App, "Sibling", &E);
  auto* A = new TRecorder(Root, "A", &E);
  auto* A1 = new TRecorder(A, "A1", &E);
  auto* A2 = new TRecorder(A, "A2", &E);
  auto* B = new TRecorder(Root, "B", &E);
  // Declared after E, so it is destroyed first and its destructor still finds the vector alive.
  TRecorder Watcher(nullptr, "Watcher", &E);
  Watcher.FreeNotification(A1);
  Watcher.FreeNotification(B);
  Watcher.FreeNotification(B);  // linked once
  // Made last, so A2 hears of B before Watcher does. A2 is itself owned by Root, but B is deleted
  // before A, so A2 is still alive at that time.
  A2->FreeNotification(B);
  // Drops what the set-up recorded, so that the comparison starts with the deletion.
  E.clear();

  delete Root;
  // Root hears of its own removal because it is still in App's list while App forwards it. B and A
  // send nothing to Root, which is already being destroyed.
  const TEvents Expected = {
      "destroying Root",
      "destroying B",        // owned components go from the last inserted to the first
      "A2 <- remove B",      // linked components, from the last linked to the first
      "Watcher <- remove B",
      "~B",
      "destroying A",
      "destroying A2",
      "~A2",
      "destroying A1",
      "Watcher <- remove A1",
      "~A1",
      "~A",
      "App <- remove Root",  // leaving the owner, forwarded to the owner's components
      "Sibling <- remove Root",
      "Root <- remove Root",
      "~Root",
  };
  EXPECT_EQ(E, Expected);
  EXPECT_EQ(App->ComponentCount(), 1);
  EXPECT_FALSE(Watcher.HasFreeNotification(A1));

  // Deleting through any base pointer tears the component down while it is whole.
  E.clear();
  // The pointer is to TObject, yet "destroying Held" is recorded, so BeforeDestruction of the
  // derived class ran before its destructor. The list of App is now Sibling, Held; it is forwarded
  // from the end, so Held comes before Sibling.
  std::unique_ptr<TObject> Held(new TRecorder(App, "Held", &E));
  Held.reset();
  EXPECT_EQ(E, (TEvents{"destroying Held", "App <- remove Held", "Held <- remove Held", "Sibling <- remove Held",
                        "~Held"}));
  // Also deletes Sibling, which writes to E, so the vector is cleared afterwards.
  delete App;
  E.clear();
}

TEST(Components, OwnerListAndFindComponent) {
  TComponent Owner(nullptr);
  auto* A = new TComponent(&Owner);
  auto* B = new TComponent(&Owner);
  A->SetName("Alpha");
  B->SetName("beta");
  EXPECT_EQ(Owner.ComponentCount(), 2);
  EXPECT_EQ(Owner.Components(1), B);
  EXPECT_EQ(B->ComponentIndex(), 1);
  // Two components have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(Owner.Components(2), EListError);
  EXPECT_EQ(Owner.FindComponent("ALPHA"), A);
  EXPECT_EQ(Owner.FindComponent("Beta"), B);
  EXPECT_EQ(Owner.FindComponent(""), nullptr);

  // Moving a component to another owner.
  TComponent Other(nullptr);
  // B need not be removed first: inserting an owned component takes it out of its former owner,
  // whose count drops from 2 to 1.
  Other.InsertComponent(B);
  EXPECT_EQ(B->Owner(), &Other);
  EXPECT_EQ(Owner.ComponentCount(), 1);
  auto* Clash = new TComponent(nullptr);
  Clash->SetName("BETA");
  try {
    // "BETA" clashes with the "beta" that moved here. The check must come before the owner takes
    // the component, so Clash stays without an owner and the test has to delete it.
    Other.InsertComponent(Clash);
    FAIL();
  } catch (const EComponentError& Ex) {
    EXPECT_STREQ(Ex.what(), "Duplicate name: A component named \"BETA\" already exists");
  }
  EXPECT_EQ(Clash->Owner(), nullptr);
  delete Clash;
}

TEST(Components, RenamingRules) {
  TComponent Owner(nullptr);
  auto* A = new TComponent(&Owner);
  auto* B = new TComponent(&Owner);
  A->SetName("button1");
  // A leading digit, a space, a hyphen, a letter outside ASCII, a lone dot and a trailing dot are
  // refused, and B keeps its empty name after each failure.
  for (const char* Bad : {"1abc", "a b", "a-b", "\xC3\xA4", ".", "a."}) {
    try {
      B->SetName(Bad);
      FAIL() << Bad;
    } catch (const EComponentError& Ex) {
      EXPECT_EQ(Ex.Message(), "\"" + std::string(Bad) + "\" is not a valid component name");
    }
    EXPECT_EQ(B->Name(), "");
  }
  try {
    B->SetName("Button1");
    FAIL();
  } catch (const EComponentError& Ex) {
    EXPECT_EQ(Ex.Message(), "Duplicate name: A component named \"Button1\" already exists");
  }
  EXPECT_EQ(B->Name(), "");
  // The duplicate check must not count A itself, or "Button1" would clash with A's own "button1".
  A->SetName("Button1");  // a change of letter case only
  EXPECT_EQ(A->Name(), "Button1");
  A->SetName("Button1");
  B->SetName("_b2");
  // An empty name is accepted though it is no identifier; it takes the name away.
  B->SetName("");
  EXPECT_EQ(B->Name(), "");
  // Without an owner nothing can clash.
  TComponent Alone(nullptr);
  Alone.SetName("Button1");
}

TEST(Components, MainTextFollowsTheName) {
  TTavrelComponent Owner(nullptr);
  auto* Same = new TButtonLike(&Owner);
  auto* Differs = new TButtonLike(&Owner);
  Same->SetName("Button1");
  Same->Caption = "Button1";
  Differs->SetName("Button2");
  Differs->Caption = "Press";
  // The caption of Same equals its old name, "Button1", and becomes "Ok". That of Differs is
  // "Press", not "Button2", and stays.
  Same->SetName("Ok");
  Differs->SetName("Cancel");
  EXPECT_EQ(Same->Caption, "Ok");
  EXPECT_EQ(Differs->Caption, "Press");

  Same->BeginLoadingFromDesign();
  EXPECT_TRUE(Same->IsLoading());
  EXPECT_TRUE(Same->ComponentState().Contains(csLoading));
  // The caption "Ok" equals the old name and would follow it, but during loading the text is left
  // alone, as it may be a value read from the design.
  Same->SetName("Loaded1");
  Same->EndLoadingFromDesign();
  EXPECT_FALSE(Same->ComponentState().Contains(csLoading));
  EXPECT_EQ(Same->Caption, "Ok");

  Same->Caption = "Loaded1";
  // The loading call goes to the owner alone and still protects its component. The caption is
  // first set to the current name, or the test would pass without any protection.
  Owner.BeginLoadingFromDesign();
  Same->SetName("Loaded2");
  Owner.EndLoadingFromDesign();
  EXPECT_EQ(Same->Caption, "Loaded1");

  // A failed rename leaves the caption alone too.
  EXPECT_THROW(Same->SetName("Cancel"), EComponentError);
  EXPECT_EQ(Same->Caption, "Loaded1");
}

TEST(Components, TavrelComponentBasics) {
  TTavrelComponent C(nullptr);
  EXPECT_EQ(C.PropertyGroups("Name"), TPropertyGroups{pgBasic});
  // Property names are compared with letter case, unlike component names.
  EXPECT_TRUE(C.PropertyGroups("name").Empty());
  EXPECT_TRUE(C.HasValueToStore());
  EXPECT_EQ(C.GetMainText(), "");
  EXPECT_STREQ(C.ClassName(), "TTavrelComponent");
  EXPECT_TRUE(C.InheritsFrom(TComponent::StaticClassInfo()));
  EXPECT_FALSE(TComponent::StaticClassInfo().InheritsFrom(TTavrelComponent::StaticClassInfo()));
  // The factory makes an owned instance.
  TComponent* Made = TTavrelComponent::StaticClassInfo().Create(&C);
  // C owns the new instance and deletes it, so the test does not.
  EXPECT_EQ(Made->Owner(), &C);
  EXPECT_STREQ(Made->ClassName(), "TTavrelComponent");
  C.MakeTransient();
  EXPECT_TRUE(C.ComponentStyle().Contains(csTransient));
  // An empty list has no index 0, and the error is ERangeError, where Components(2) above raised
  // EListError.
  EXPECT_THROW(C.NonVisualComponents(0), ERangeError);
  EXPECT_EQ(C.NonVisualComponentsCount(), 0);
}

namespace {

// Writes lists to a vector of names; reads a list by making components of given names.
class TFakeProcess : public TSerializationProcess {
 public:
  bool Reading = false;
  std::vector<std::string> ToRead;
  TComponent* ReaderOwner = nullptr;
  std::vector<std::string> Keys;
  std::vector<std::string> Written;

  // Values other than lists are dropped, so Keys and Written hold list data alone.
  void ReadWriteInteger(const std::string&, int32_t&, bool) override {}
  void ReadWriteBoolean(const std::string&, bool&, bool) override {}
  void ReadWriteString(const std::string&, std::string&, bool) override {}
  void ReadWriteSingle(const std::string&, float&, bool) override {}
  void ReadWriteSubComponent(const std::string&, TComponent*, bool) override {}
  bool InternalHasNonEmptySet(const std::string&) override { return false; }
  void ReadWriteList(const std::string& Key, const TListEnumerateEvent& Enumerate, const TListAddEvent& Add,
                     const TListClearEvent& Clear) override {
    if (Reading) {
      // Clearing has to come before adding, as it deletes stored members and would otherwise take
      // the new ones with it.
      Clear();
      for (const std::string& N : ToRead) {
        // ReaderOwner owns what is read; the list it is added to holds a reference.
        auto* C = new TComponent(ReaderOwner);
        C->SetName(N);
        Add(C);
      }
      return;
    }
    bool First = true;
    Enumerate(TListEnumerateAddEvent::FromCallable(this, [&](TComponent* C) {
      if (First) Keys.push_back("$" + Key);  // the array is created with the first component
      First = false;
      // Called for each component that the list chooses to store, so Written shows which members
      // were filtered out.
      Written.push_back(C->Name());
    }));
  }
};

}  // namespace

TEST(Components, NonVisualComponents) {
  TComponent Owner(nullptr);
  TTavrelComponent Parent(nullptr);
  auto* A = new TComponent(&Owner);
  auto* Transient = new TTavrelComponent(&Owner);
  auto* Sub = new TComponent(&Owner);
  auto* B = new TComponent(&Owner);
  A->SetName("A");
  Transient->SetName("T");
  Sub->SetName("S");
  B->SetName("B");
  Transient->MakeTransient();
  Sub->SetSubComponent(true);

  TFakeProcess Empty;
  Parent.SerializeExtra(Empty);
  EXPECT_TRUE(Empty.Keys.empty());  // an empty list writes no key at all

  // A goes in twice, and both entries are kept: five entries for four components.
  for (TComponent* C : std::initializer_list<TComponent*>{A, Transient, Sub, B, A}) Parent.AddNonVisualComponent(C);
  EXPECT_EQ(Parent.NonVisualComponentsCount(), 5);
  std::vector<std::string> Seen;
  for (TComponent* C : Parent.NonVisualComponentsEnumerate()) Seen.push_back(C->Name());
  EXPECT_EQ(Seen, (std::vector<std::string>{"A", "T", "S", "B", "A"}));
  // An enumerator starts before the first item, so MoveNext has to succeed before Current is read.
  TNonVisualComponentsEnumerator En = Parent.NonVisualComponentsEnumerate();
  ASSERT_TRUE(En.MoveNext());
  EXPECT_EQ(En.Current(), A);

  TFakeProcess Writer;
  Parent.SerializeExtra(Writer);
  EXPECT_EQ(Writer.Keys, (std::vector<std::string>{"$NonVisualComponents"}));
  // Of A, T, S, B, A the transient T and the sub-component S are left out, while both entries of A
  // are written.
  EXPECT_EQ(Writer.Written, (std::vector<std::string>{"A", "B", "A"}));

  // A member that only changes its owner stays, and still drops out when it is deleted.
  TComponent Elsewhere(nullptr);
  Elsewhere.InsertComponent(B);
  EXPECT_EQ(Parent.NonVisualComponentsCount(), 5);
  // Elsewhere has no tie to Parent, so the list learns of the deletion through its own link with
  // B. The entries left are A, T, S, A.
  delete B;
  EXPECT_EQ(Parent.NonVisualComponentsCount(), 4);

  // Reading: clear deletes the stored members (both entries of A), keeps the transient and the
  // sub-component, then adds the read ones.
  TFakeProcess Reader;
  Reader.Reading = true;
  Reader.ReaderOwner = &Owner;
  Reader.ToRead = {"R1", "R2"};
  // Both entries of A must go with its single deletion, which leaves T, S; then R1 and R2 are
  // added at the end.
  Parent.SerializeExtra(Reader);
  Seen.clear();
  for (TComponent* C : Parent.NonVisualComponentsEnumerate()) Seen.push_back(C->Name());
  EXPECT_EQ(Seen, (std::vector<std::string>{"T", "S", "R1", "R2"}));
  EXPECT_EQ(Owner.FindComponent("A"), nullptr);
  // The four are T, S, R1 and R2: A was deleted and B had moved to Elsewhere before.
  EXPECT_EQ(Owner.ComponentCount(), 4);
}

TEST(Components, SuggestComponentName) {
  // The expected names show the rules. "TTavrel", or else a leading "T", is cut in any letter
  // case; a leading "UserInterface" goes too, and an empty rest becomes "Group". A leading 2D or
  // 3D moves to the end, so "2DScene" gives "Scene2D". A rest that still starts with a digit gets
  // "Component" in front, as "4Wheels" does. The number is 1 because without an owner no name is
  // taken.
  const struct {
    const char* ClassName;
    const char* Expected;
  } Cases[] = {
      {"TTavrelButton", "Button1"},        {"TTavrelUserInterface", "Group1"},
      {"TTavrelUserInterfaceFont", "Font1"}, {"TTavrel2DScene", "Scene2D1"},
      {"ttavrel3dThing", "Thing3d1"},      {"TTavrel3D", "Component3D1"},
      {"T4Wheels", "Component4Wheels1"},   {"Plain", "Plain1"},
      {"T", "Group1"},
  };
  for (const auto& C : Cases) EXPECT_EQ(SuggestComponentName(C.ClassName, nullptr), C.Expected) << C.ClassName;

  TComponent Owner(nullptr);
  (new TComponent(&Owner))->SetName("Camera1");
  (new TComponent(&Owner))->SetName("component1");
  // Camera1 is taken, so the number goes up to 2.
  EXPECT_EQ(SuggestComponentName("TTavrelCamera", &Owner, "Camera"), "Camera2");
  // "component1" blocks "Component1", since names are compared without letter case.
  EXPECT_EQ(SuggestComponentName<TTavrelComponent>(&Owner), "Component2");
}

TEST(Components, ComponentMap) {
  TComponent A(nullptr), B(nullptr);
  TComponentMap Map;
  Map.AddOrSetValue("Foo", &A);
  Map.AddOrSetValue("FOO", &B);
  EXPECT_EQ(Map.Count(), 1);
  TComponent* Found = nullptr;
  ASSERT_TRUE(Map.TryGetValue("foo", Found));
  EXPECT_EQ(Found, &B);
  // Setting an existing key in another letter case replaces the value and keeps the first
  // spelling, so the count stays 1.
  EXPECT_EQ(Map.begin()->first, "Foo");
  try {
    Map.AddOrSetValue("", &A);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "Cannot add empty key to TComponentMap");
  }
  try {
    Map.AddOrSetValue("Bar", nullptr);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "Cannot add nil value to TComponentMap");
  }
  // The two refused calls added nothing.
  EXPECT_EQ(Map.Count(), 1);
  EXPECT_TRUE(Map.Remove("fOO"));
  EXPECT_FALSE(Map.ContainsKey("Foo"));
  EXPECT_EQ(TComponentMap::Hash(""), 2166136261u);
  EXPECT_EQ(TComponentMap::Hash("a"), 0xE40C292Cu);
  // "a" and "A" must hash alike: keys that count as equal have to share a hash, or a lookup in
  // another letter case would miss its entry.
  EXPECT_EQ(TComponentMap::Hash("A"), 0xE40C292Cu);
}

namespace {

struct THandlerLog {
  int Calls = 0;
  // Taken inside the handler, to show that Observed() still gives the dying component there and
  // turns null afterwards.
  TComponent* ObservedDuringCall = nullptr;
};

}  // namespace

TEST(Components, FreeNotificationObserverFiresOnce) {
  // Observer and observed are siblings: the deletion reaches the observer through the link and
  // through the owner's forwarding, and the handler still runs once.
  TComponent Owner(nullptr);
  auto* Observer = new TFreeNotificationObserver(&Owner);
  auto* Watched = new TComponent(&Owner);
  THandlerLog Log;
  Observer->OnFreeNotification = TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(
      &Log, [&Log](TFreeNotificationObserver* Sender) {
        ++Log.Calls;
        Log.ObservedDuringCall = Sender->Observed();
      });
  Observer->SetObserved(Watched);
  // Setting the same component again must not make a second link or a second call.
  Observer->SetObserved(Watched);
  EXPECT_TRUE(Observer->HasFreeNotification(Watched));
  delete Watched;
  EXPECT_EQ(Log.Calls, 1);
  EXPECT_EQ(Log.ObservedDuringCall, Watched);
  EXPECT_EQ(Observer->Observed(), nullptr);

  // Without a handler it just forgets; a new observed component replaces the old link.
  TFreeNotificationObserver Quiet(nullptr);
  auto* X = new TComponent(nullptr);
  auto* Y = new TComponent(nullptr);
  Quiet.SetObserved(X);
  // Replacing X must undo the link on both sides. X is deleted last, when a leftover link would
  // reach Quiet.
  Quiet.SetObserved(Y);
  EXPECT_FALSE(X->HasFreeNotification(&Quiet));
  delete Y;
  EXPECT_EQ(Quiet.Observed(), nullptr);
  delete X;
}

TEST(Components, FreeNotificationObserverMisuse) {
  LogInternalReset();
  TComponent Owner(nullptr);
  auto* Observer = new TFreeNotificationObserver(&Owner);
  auto* Watched = new TComponent(&Owner);
  Observer->SetObserved(Watched);
  std::vector<std::string> Errors;
  // The handler catches the exceptions itself, so the deletion of Watched that is running around
  // it can finish.
  Observer->OnFreeNotification = TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(
      &Errors, [&](TFreeNotificationObserver* Sender) {
        try {
          // The flag is false by now, so this is a real change, and it is refused while the
          // handler runs.
          Sender->SetEnableFreeingFromNotification(true);
        } catch (const EInternalError& E) {
          Errors.push_back(E.Message());
        }
        Sender->SetEnableFreeingFromNotification(false);  // the same value: nothing
        // Taking Watched out of the owner forwards its removal to the observer again.
        try {
          Owner.RemoveComponent(Watched);
        } catch (const EInternalError& E) {
          Errors.push_back(E.Message());
        }
      });
  // Two errors are expected, from the changed flag and the nested removal; the call that set the
  // same value adds none. Despite the nested error the observer ends up without an observed
  // component.
  delete Watched;
  const std::string Prefix =
      "Internal error occured. Please submit a bugreport providing this information to the developers: ";
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0], Prefix +
                           "Cannot change TFreeNotificationObserver.EnableFreeingFromNotification from inside "
                           "OnFreeNotification event handler.");
  EXPECT_EQ(Errors[1], Prefix +
                           "We got TFreeNotificationObserver.Notification during OnFreeNotification on the same "
                           "instance. This is invalid, as it could cause infinite recursion in event processing.");
  EXPECT_FALSE(Observer->EnableFreeingFromNotification());
  EXPECT_EQ(Observer->Observed(), nullptr);
}

TEST(Components, ObserverFreedFromItsHandler) {
  LogInternalReset();
  // Both modes survive the deletion in the handler; with the flag off it is also logged as a
  // warning.
  for (const bool EnableFreeing : {false, true}) {
    auto* Observer = new TFreeNotificationObserver(nullptr);
    auto* Watched = new TComponent(nullptr);
    Observer->SetEnableFreeingFromNotification(EnableFreeing);
    Observer->SetObserved(Watched);
    int Calls = 0;
    Observer->OnFreeNotification = TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(
        &Calls, [&Calls](TFreeNotificationObserver* Sender) {
          // Counts before the deletion, because the observer holds this handler and nothing of
          // either may be used once it is gone.
          ++Calls;
          delete Sender;
        });
    const int RingBefore = LogRingCount();
    delete Watched;  // AddressSanitizer fails the test if the observer is touched afterwards
    EXPECT_EQ(Calls, 1);
    if (EnableFreeing) {
      EXPECT_EQ(LogRingCount(), RingBefore);
    } else {
      ASSERT_EQ(LogRingCount(), RingBefore + 1);
      // rfind with position 0 can match at the start alone, so this is a test for a prefix.
      EXPECT_EQ(LogRingLine(0).rfind("Warning: TFreeNotificationObserver is being freed while processing", 0), 0u);
    }
  }
  // In the mode that allows freeing, an observer that survives its handler forgets the freed
  // component, so that setting a new one never touches it.
  TFreeNotificationObserver Survivor(nullptr);
  Survivor.SetEnableFreeingFromNotification(true);
  int Calls = 0;
  Survivor.OnFreeNotification =
      TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(&Calls, [&Calls](TFreeNotificationObserver*) {
        ++Calls;
      });
  auto* Watched = new TComponent(nullptr);
  Survivor.SetObserved(Watched);
  delete Watched;
  EXPECT_EQ(Survivor.Observed(), nullptr);
  // Declared after Survivor and Calls, so it is destroyed before them, and a handler call at that
  // moment would still find both alive.
  TComponent Next(nullptr);
  Survivor.SetObserved(&Next);
  EXPECT_EQ(Calls, 1);
}

namespace {
class TFailingComponent : public TComponent {
 public:
  explicit TFailingComponent(TComponent* Owner) : TComponent(Owner) {
    SetName("Failing");
    // By now the base constructor has put the object in its owner and the name is set. When a
    // constructor throws, C++ runs the destructors of the finished bases, so it is the TComponent
    // destructor that must take the object out of the owner; otherwise the owner would later
    // delete freed memory.
    throw EComponentError("failed");
  }
};
}  // namespace

TEST(Components, FailedConstructionLeavesTheOwnerClean) {
  TComponent Owner(nullptr);
  EXPECT_THROW(new TFailingComponent(&Owner), EComponentError);  // LeakSanitizer checks the memory
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST(Components, ObjectList) {
  struct TCounted : TObject {
    explicit TCounted(int* C) : Count(C) {}
    ~TCounted() override { ++*Count; }
    int* Count;
  };
  int Freed = 0;
  {
    TTavrelObjectList<TCounted> List;
    auto* A = new TCounted(&Freed);
    List.Add(A);
    List.Add(new TCounted(&Freed));
    // Extract gives the object back without freeing it, so the test deletes it. One item is left,
    // which makes index 1 out of range, and the end of the block frees that item as the second.
    EXPECT_EQ(List.Extract(A), A);
    delete A;
    EXPECT_EQ(Freed, 1);
    EXPECT_THROW(List.Items(1), EArgumentOutOfRange);
  }
  EXPECT_EQ(Freed, 2);
  // With false the list does not own its items. Local lives on the stack, so a list that freed it
  // would be an error, and Freed stays 2 until Local goes out of scope.
  TTavrelObjectList<TCounted> NotOwning(false);
  TCounted Local(&Freed);
  NotOwning.Add(&Local);
  NotOwning.Clear();
  EXPECT_EQ(Freed, 2);
}

namespace {

// A holder of a link to one member, as the three kinds of the engine keep it.
struct THolderKind {
  const char* Name;
  // Makes the holder (owned by Owner) linked to Member; Calls counts what it reports of the
  // member's deletion.
  std::function<TComponent*(TComponent* Owner, TComponent* Member, int* Calls)> Make;
  // Whether the holder still holds Member; it may touch the member (AddressSanitizer fails the
  // test when that member was freed behind the holder's back).
  std::function<bool(TComponent* Holder, TComponent* Member)> Holds;
};

class TCallbackTarget : public TComponent {
 public:
  explicit TCallbackTarget(TComponent* Owner) : TComponent(Owner) {}
  // Counts its calls, so that a test can tell whether a callback list still reaches this object.
  void On(TComponent*) { ++Called; }
  int Called = 0;
};

std::vector<THolderKind> HolderKinds() {
  return {
      {"non-visual list",
       [](TComponent* Owner, TComponent* Member, int*) {
         auto* H = new TTavrelComponent(Owner);
         H->AddNonVisualComponent(Member);
         return H;
       },
       [](TComponent* H, TComponent* Member) {
         auto* T = static_cast<TTavrelComponent*>(H);
         // Compares the names as well as the count, because reading the name touches the member's
         // memory.
         return T->NonVisualComponentsCount() == 1 && T->NonVisualComponents(0)->Name() == Member->Name();
       }},
      {"observer",
       [](TComponent* Owner, TComponent* Member, int* Calls) {
         auto* H = new TFreeNotificationObserver(Owner);
         H->SetObserved(Member);
         H->OnFreeNotification = TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(
             Calls, [Calls](TFreeNotificationObserver*) { ++*Calls; });
         return H;
       },
       [](TComponent* H, TComponent* Member) {
         auto* O = static_cast<TFreeNotificationObserver*>(H);
         return O->Observed() == Member && O->Observed()->Name() == Member->Name();
       }},
      {"component notification",
       [](TComponent* Owner, TComponent* Member, int*) {
         auto* H = new TTavrelComponentNotification(Owner);
         // The event binds a method of the member, so this cast requires Member to be a
         // TCallbackTarget, as the test below makes it.
         H->Add(TComponentEvent(static_cast<TCallbackTarget*>(Member), &TCallbackTarget::On));
         return H;
       },
       [](TComponent* H, TComponent* Member) {
         auto* N = static_cast<TTavrelComponentNotification*>(H);
         const int Before = static_cast<TCallbackTarget*>(Member)->Called;
         // Raises Called by one each time, so this check changes the member, unlike the other two.
         N->CallAll(nullptr);  // calls into the member
         return N->Count() == 1 && static_cast<TCallbackTarget*>(Member)->Called == Before + 1;
       }},
  };
}

}  // namespace

TEST(Components, LinksLastWhateverMoves) {
  // Each scenario moves the holder or the member between owners while the owner of the one
  // also owns the other; a removal forwarded there must not end the link. Deleting the member
  // afterwards must reach the holder, or the holder would keep a dangling pointer.
  const struct {
    const char* Name;
    std::function<void(TComponent& Home, TComponent& Shared, TComponent* Holder, TComponent* Member)> Move;
  } Scenarios[] = {
      {"holder joins the member's owner, then leaves it",
       [](TComponent& Home, TComponent& Shared, TComponent* Holder, TComponent*) {
         // The holder joins Shared, which owns the member, and leaves it again, so its removal is
         // forwarded to the member.
         Shared.InsertComponent(Holder);
         Home.InsertComponent(Holder);
       }},
      {"member leaves the holder's owner",
       [](TComponent& Home, TComponent& Shared, TComponent* Holder, TComponent* Member) {
         Shared.InsertComponent(Holder);
         // The holder is still in Shared when the member leaves, so the member's removal is
         // forwarded to the holder.
         Home.InsertComponent(Member);
       }},
      {"both move out of one owner",
       [](TComponent& Home, TComponent& Shared, TComponent* Holder, TComponent* Member) {
         Shared.InsertComponent(Holder);
         // The holder ends up with no owner, so the test has to delete it at the end of the pass.
         Shared.RemoveComponent(Holder);
         Shared.RemoveComponent(Member);
         Home.InsertComponent(Member);
       }},
  };
  for (const THolderKind& Kind : HolderKinds()) {
    for (const auto& Scenario : Scenarios) {
      SCOPED_TRACE(std::string(Kind.Name) + ": " + Scenario.Name);
      // New owners for each of the nine pairs of kind and scenario, so nothing carries over; they
      // delete what is still in them at the end of the pass.
      TComponent Home(nullptr), Shared(nullptr);
      auto* Member = new TCallbackTarget(&Shared);
      Member->SetName("Member");
      int Calls = 0;
      TComponent* Holder = Kind.Make(&Home, Member, &Calls);
      Scenario.Move(Home, Shared, Holder, Member);
      EXPECT_TRUE(Kind.Holds(Holder, Member));
      EXPECT_EQ(Calls, 0);  // moving is not being freed
      // A holder that owns the member needs no link, since ownership already brings it the
      // notification.
      EXPECT_TRUE(Holder->HasFreeNotification(Member) || Member->Owner() == Holder);
      delete Member;
      // The observer alone reports through Calls, once; the other two kinds drop their entry
      // silently.
      EXPECT_EQ(Calls, Kind.Name == std::string("observer") ? 1 : 0);
      EXPECT_FALSE(Holder->HasFreeNotification(Member));
      if (auto* T = dynamic_cast<TTavrelComponent*>(Holder)) {
        EXPECT_EQ(T->NonVisualComponentsCount(), 0);
      }
      if (auto* O = dynamic_cast<TFreeNotificationObserver*>(Holder)) {
        EXPECT_EQ(O->Observed(), nullptr);
      }
      if (auto* N = dynamic_cast<TTavrelComponentNotification*>(Holder)) {
        EXPECT_EQ(N->Count(), 0);
        // Calling an emptied list does nothing; an entry left behind would call into the deleted
        // member.
        N->CallAll(nullptr);
      }
      if (Holder->Owner() == nullptr) delete Holder;
    }
  }
}

TEST(Components, ObserverOfItsOwner) {
  TEvents E;
  auto* Owner = new TRecorder(nullptr, "Owner", &E);
  auto* Observer = new TFreeNotificationObserver(Owner);
  std::vector<TComponent*> Seen;
  Observer->OnFreeNotification = TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(
      &Seen, [&Seen](TFreeNotificationObserver* Sender) { Seen.push_back(Sender->Observed()); });
  // The owner's teardown deletes the observer as well, so the handler must run before that, while
  // Observed() still gives the owner.
  Observer->SetObserved(Owner);
  EXPECT_FALSE(Observer->HasFreeNotification(Owner));  // no link with the owner itself
  delete Owner;  // deletes the observer too, after telling it
  EXPECT_EQ(Seen, (std::vector<TComponent*>{Owner}));

  // An observer that leaves the owner it watches keeps watching it.
  E.clear();
  auto* Watched = new TRecorder(nullptr, "Watched", &E);
  TFreeNotificationObserver Away(nullptr);
  // Away lives on the stack, so it has to leave Watched before Watched is deleted, or its owner
  // would delete it too.
  Watched->InsertComponent(&Away);
  Away.SetObserved(Watched);
  int Calls = 0;
  Away.OnFreeNotification =
      TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(&Calls, [&Calls](TFreeNotificationObserver*) {
        ++Calls;
      });
  // While owned, the observer had no link to its owner. Leaving has to create one, or the deletion
  // of Watched would no longer reach it.
  Watched->RemoveComponent(&Away);
  EXPECT_EQ(Away.Observed(), Watched);
  EXPECT_TRUE(Away.HasFreeNotification(Watched));
  delete Watched;
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Away.Observed(), nullptr);
}

TEST(Components, MovingTheObservedIsNotFreeingIt) {
  TComponent First(nullptr), Second(nullptr);
  auto* Observer = new TFreeNotificationObserver(&First);
  auto* Watched = new TComponent(&First);
  int Calls = 0;
  Observer->OnFreeNotification =
      TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(&Calls, [&Calls](TFreeNotificationObserver*) {
        ++Calls;
      });
  Observer->SetObserved(Watched);
  Second.InsertComponent(Watched);  // the removal from First is forwarded to the observer
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Observer->Observed(), Watched);
  // Back in First, the observer can hear of the deletion both from its link and from the owner's
  // forwarding, and still the handler runs once.
  First.InsertComponent(Watched);
  EXPECT_EQ(Observer->Observed(), Watched);
  delete Watched;
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Observer->Observed(), nullptr);
}
