/*
 * Checks the application-wide properties object: its creation on first use, the order in which its
 * notifications reach their listeners, delayed freeing and the version banner. The listeners write
 * what they hear to the vector GOrder points to, and a test compares that record with the expected
 * order. Plain procedures carry no state of their own, so a test must set GOrder, and GProperties
 * where the sender or the context is looked at, before it notifies. The last tests cover the main
 * thread's identity and the destruction of thread_local objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/PlatformTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"

using namespace tavrel;

namespace {

// The properties and the log belong to the whole process. Resetting them before and after each
// test keeps listeners, names and initialization state from reaching the next one.
class ApplicationPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplicationPropertiesFinalize();
    LogInternalReset();
  }
  void TearDown() override {
    ApplicationPropertiesFinalize();
    LogInternalReset();
  }
};

// Points to a local vector of the running test, so it is valid only until that test returns.
std::vector<std::string>* GOrder = nullptr;
TTavrelApplicationProperties* GProperties = nullptr;

void Record(const std::string& S) { GOrder->push_back(S); }
void EarlyOpen() { Record("early"); }
void OpenProc() { Record("open"); }
void CloseA() { Record("A"); }
void CloseB() { Record("B"); }
// Asks for the state at the moment of the call, to show whether the context still counts as open
// while the close callbacks run.
void CloseC() { Record(GProperties->IsGLContextOpen() ? "C (open)" : "C (closed)"); }

// Records what it hears and then runs Action, if there is one. The functions that return events
// build a new delegate each time; delegates of the same object and method are equal, so a listener
// can be removed with a newly built one.
struct TObjectListener {
  std::string Name;
  std::function<void()> Action;
  void OnNotify(TObject* Sender) {
    Record(Name + (Sender == GProperties ? "" : " (wrong sender)"));
    if (Action) Action();
  }
  void OnLog(const std::string& Line) { Record(Name + ": " + Line); }
  void OnWarning(const std::string& Category, const std::string& Message) {
    Record(Name + ": [" + Category + "] " + Message);
    if (Action) Action();
  }
  TNotifyEvent Notify() { return TNotifyEvent(this, &TObjectListener::OnNotify); }
  TLogEvent Log() { return TLogEvent(this, &TObjectListener::OnLog); }
  TWarningEvent Warning() { return TWarningEvent(this, &TObjectListener::OnWarning); }
};

}  // namespace

TEST_F(ApplicationPropertiesTest, CreatedOnFirstUseWithDefaults) {
  // With false the function merely asks. The second call makes sure that the first did not create
  // the object.
  EXPECT_EQ(ApplicationProperties(false), nullptr);
  EXPECT_EQ(ApplicationProperties(false), nullptr);
  TTavrelApplicationProperties* P = ApplicationProperties();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(ApplicationProperties(false), P);
  EXPECT_EQ(P->FrameRateLimit(), 120.0f);
  EXPECT_FALSE(P->TouchScreen());
  EXPECT_TRUE(P->FilesAccessible());
  EXPECT_FALSE(P->IsGLContextOpen());
  EXPECT_EQ(P->Caption(), "");
  EXPECT_EQ(P->Version(), "");
  EXPECT_TRUE(TTavrelApplicationProperties::UseExceptions());

  EXPECT_EQ(ApplicationName(), "tavrel_base_tests");  // the executable's name
  SetApplicationName("quillan");
  EXPECT_EQ(ApplicationName(), "quillan");
  // Finalizing drops the name set above too, so the name falls back to that of the executable.
  ApplicationPropertiesFinalize();
  EXPECT_EQ(ApplicationProperties(false), nullptr);
  EXPECT_EQ(ApplicationName(), "tavrel_base_tests");
}

TEST_F(ApplicationPropertiesTest, ContextNotificationOrder) {
  std::vector<std::string> Order;
  GOrder = &Order;
  TTavrelApplicationProperties* P = GProperties = ApplicationProperties();
  TObjectListener L1{"L1", nullptr}, L2{"L2", nullptr};
  P->OnGLContextEarlyOpen().Add(&EarlyOpen);
  P->OnGLContextOpen().Add(&OpenProc);
  P->OnGLContextOpenNotify().Add(L1.Notify());
  P->OnGLContextOpenNotify().Add(L2.Notify());
  P->OnGLContextCloseNotify().Add(L1.Notify());
  P->OnGLContextCloseNotify().Add(L2.Notify());
  P->OnGLContextClose().Add(&CloseA);
  P->OnGLContextClose().Add(&CloseB);
  // Inserted at 0, the list is C, A, B. Closing goes through it backward, so C runs last.
  P->OnGLContextClose().Insert(0, &CloseC);

  P->NotifyGLContextEarlyOpen();
  // The early notification alone already marks the context as open.
  EXPECT_TRUE(P->IsGLContextOpen());
  P->NotifyGLContextOpen();
  P->NotifyGLContextClose();
  EXPECT_FALSE(P->IsGLContextOpen());
  // Opening runs forward, procedures before objects. Closing is the mirror image: objects first,
  // each list from its end, and the context counts as open until the last callback has run.
  EXPECT_EQ(Order, (std::vector<std::string>{"early", "open", "L1", "L2", "L2", "L1", "B", "A", "C (open)"}));
}

TEST_F(ApplicationPropertiesTest, ReleaseAndDebugInitialisation) {
  std::vector<std::string> Order;
  GOrder = &Order;
  TTavrelApplicationProperties* P = ApplicationProperties();
  P->AddInitializeDebugProcedure(&CloseA);
  EXPECT_TRUE(Order.empty());  // only stored
  P->InitializeDebug();
  P->AddInitializeDebugProcedure(&CloseB);  // runs at once now
  EXPECT_EQ(Order, (std::vector<std::string>{"A", "B"}));
  try {
    P->InitializeRelease();
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Cannot call InitializeRelease after InitializeDebug or InitializeRelease was already called");
  }

  ApplicationPropertiesFinalize();
  P = ApplicationProperties();
  // The new object has no memory of the earlier initialization, so one call is accepted again;
  // after it both kinds are refused.
  P->InitializeRelease();
  EXPECT_THROW(P->InitializeRelease(), Exception);
  EXPECT_THROW(P->InitializeDebug(), Exception);
}

namespace {

// Counts its deletions by name.
class TCounted : public TComponent {
 public:
  TCounted(TComponent* Owner, std::map<std::string, int>* Freed, const std::string& Tag)
      : TComponent(Owner), FFreed(Freed), FTag(Tag) {}
  // Writes to the caller's map, which must outlive the component.
  ~TCounted() override { ++(*FFreed)[FTag]; }

 private:
  std::map<std::string, int>* FFreed;
  std::string FTag;
};

}  // namespace

TEST_F(ApplicationPropertiesTest, FreeDelayedFreesEachOnce) {
  TTavrelApplicationProperties* P = ApplicationProperties();
  // Both orders matter: with the child first, each is freed from its own entry; with the owner
  // first, the child dies with it and its entry must leave the queue before it is reached.
  for (const bool OwnerLast : {true, false}) {
    std::map<std::string, int> Freed;
    // Freeing the owner frees the other queued component too.
    auto* Owner = new TCounted(nullptr, &Freed, "owner");
    auto* Child = new TCounted(Owner, &Freed, "child");
    if (OwnerLast) {
      P->FreeDelayed(Child);
      P->FreeDelayed(Owner);
    } else {
      P->FreeDelayed(Owner);
      P->FreeDelayed(Child);
    }
    P->FreeDelayed(Owner);  // queued once
    auto* Gone = new TCounted(nullptr, &Freed, "gone");
    P->FreeDelayed(Gone);
    delete Gone;  // freed elsewhere: drops out of the queue
    P->FreeQueuedObjects();
    EXPECT_EQ(Freed, (std::map<std::string, int>{{"child", 1}, {"gone", 1}, {"owner", 1}})) << OwnerLast;
    // The queue is empty now, so a second run frees nothing.
    P->FreeQueuedObjects();
    EXPECT_EQ(Freed["owner"], 1);
  }
}

TEST_F(ApplicationPropertiesTest, NotifyUpdateOrder) {
  std::vector<std::string> Order;
  GOrder = &Order;
  TTavrelApplicationProperties* P = GProperties = ApplicationProperties();
  std::map<std::string, int> Freed;
  auto* Doomed = new TCounted(nullptr, &Freed, "doomed");
  // A listener queues its own component for freeing from inside its handler.
  TObjectListener Updater{"update", [&] {
                            // In the second update Doomed is already freed. The test of Freed
                            // keeps the handler from queueing a dangling pointer.
                            if (Freed.empty()) P->FreeDelayed(Doomed);
                          }};
  P->OnUpdate().Add(Updater.Notify());
  std::thread Worker([] { QueueMainThreadCall([] { Record("queued"); }); });
  Worker.join();
  P->NotifyUpdate();
  EXPECT_EQ(Order, (std::vector<std::string>{"update", "queued"}));
  // A component queued by a listener survives the update in which it was queued, so the handler
  // can go on using it; the next update frees it.
  EXPECT_TRUE(Freed.empty());
  P->NotifyUpdate();
  EXPECT_EQ(Freed["doomed"], 1);
  // The third entry is the listener's second "update". The queued call ran once and did not come
  // back.
  EXPECT_EQ(Order.size(), 3u);
}

TEST_F(ApplicationPropertiesTest, LogAndWarningListenersMayLeaveDuringACall) {
  std::vector<std::string> Order;
  GOrder = &Order;
  TTavrelApplicationProperties* P = GProperties = ApplicationProperties();
  // Without listeners the line is dropped, also for those who join later: Order stays empty.
  P->NotifyLog("nobody hears this\r\n");
  TObjectListener W1{"W1", nullptr}, W2{"W2", nullptr}, W3{"W3", nullptr};
  // W1 leaves and takes W3 with it; W2 is not skipped and W3 is never called.
  W1.Action = [&] {
    P->OnWarning().Remove(W1.Warning());
    P->OnWarning().Remove(W3.Warning());
  };
  P->OnWarning().Add(W1.Warning());
  P->OnWarning().Add(W2.Warning());
  P->OnWarning().Add(W3.Warning());
  LogWarning("", "first");
  LogWarning("Sound", "second");
  EXPECT_EQ(Order, (std::vector<std::string>{"W1: [] first", "W2: [] first", "W2: [Sound] second"}));
  EXPECT_EQ(P->OnWarning().Count(), 1);

  Order.clear();
  TObjectListener L{"L", nullptr};
  P->OnLog().Add(L.Log());
  P->NotifyLog("x\r\n");
  // The line arrives as it was given, with its line end.
  EXPECT_EQ(Order, (std::vector<std::string>{"L: x\r\n"}));
}

TEST_F(ApplicationPropertiesTest, VersionBanner) {
  SetApplicationName("quillan");
  TTavrelApplicationProperties* P = ApplicationProperties();
  P->SetVersion("0.1");
  const std::string Banner = P->VersionBanner();
  // The text after "Compiled with " depends on the build, so the start, a middle part and the end
  // are compared separately.
  const std::string Start =
      "quillan version 0.1.\r\nUsing Tavrel Game Engine ( https://tavrel.org/ ) version 0.1.0.\r\nCompiled with ";
  EXPECT_EQ(Banner.substr(0, Start.size()), Start);
  EXPECT_NE(Banner.find(std::string(".\r\nPlatform: Desktop, OS: ") + tavrel::testing::TestOsName + ", CPU: "),
            std::string::npos);
  const std::string End = " (code compiled for 64-bit architecture).";
  EXPECT_EQ(Banner.substr(Banner.size() - End.size()), End);
}


TEST(TavrelMainThread, MainThreadAnswerIsKept) {
  EXPECT_TRUE(tavrel::IsMainThread());
  EXPECT_TRUE(tavrel::IsMainThread());
  bool InWorker = true;
  // The worker asks twice as well: an answer kept for the main thread must not be handed to
  // another one.
  std::thread Worker([&] { InWorker = tavrel::IsMainThread() || tavrel::IsMainThread(); });
  Worker.join();
  EXPECT_FALSE(InWorker);
  EXPECT_TRUE(tavrel::IsMainThread());
}

namespace {
// Adds the sum of its values when its thread ends.
struct TThreadEndProbe {
  // A vector keeps its numbers on the heap, so the sum also depends on the vector still being
  // intact when the destructor runs.
  std::vector<int> Values{1, 2, 3};
  std::atomic<int>* Sum = nullptr;
  ~TThreadEndProbe() {
    if (Sum) Sum->fetch_add(Values[0] + Values[1] + Values[2]);
  }
};
// Each thread gets its own probe. Setting Sum in a thread arms that thread's probe alone; in
// others it stays null and the destructor adds nothing.
thread_local TThreadEndProbe GThreadEndProbe;
}  // namespace

// The destructor of a thread_local object runs when its thread ends, on the object intact (the
// Windows runtime freed the storage first: every run of many threads could crash).
TEST(TavrelMainThread, ThreadLocalObjectsAreDestroyedWithTheirThread) {
  std::atomic<int> Sum{0};
  for (int Round = 0; Round < 10; ++Round) {
    std::vector<std::thread> Threads;
    for (int I = 0; I < 8; ++I) Threads.emplace_back([&Sum] { GThreadEndProbe.Sum = &Sum; });
    // join returns after the thread's thread_local destructors have finished, so Sum is complete
    // when it is read and outlives all who write to it.
    for (std::thread& T : Threads) T.join();
  }
  // 10 rounds of 8 threads, each adding 1 + 2 + 3 = 6, make 480.
  EXPECT_EQ(Sum.load(), 10 * 8 * 6);
}
