/*
 * Exercises sending messages with optional logging, and queueing received ones until DrainQueue
 * passes them to the subscribed handlers. Handlers record what they get and return a fixed result,
 * which decides whether a drained message counts as handled. The log ring is shared by the whole
 * process, so a test takes a mark just before the step it checks, or reads the newest line right
 * after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TavrelLog.h"
#include "base/TavrelMessaging.h"
#include "base/TavrelStreamUtils.h"

using namespace tavrel;

namespace {

// The newest log line, and whether anything was written since a mark.
struct TLogMark {
  int Count = LogRingCount();
  std::string Newest = LogRingLine(0);
  // Compares the text as well as the count, so a new line that left the count as it was would
  // still show if its text differs.
  bool Unchanged() const { return LogRingCount() == Count && LogRingLine(0) == Newest; }
};

struct THandler {
  explicit THandler(bool R) : Result(R) {}
  bool Result;
  std::vector<std::vector<std::string>> Received;
  std::vector<std::string> Streams;
  TMessaging* Unsubscribe = nullptr;
  TMessageReceivedEvent Other;
  bool Receive(const TTavrelStringList& Items, TMemoryStream* Stream) {
    Received.push_back(Items.ToArray());
    if (Stream) Stream->SetPosition(0);  // the handlers share the stream
    Streams.push_back(Stream ? ReadStreamToString(*Stream) : "<none>");
    // Runs in the middle of a dispatch, to change the handler list while it is being walked.
    if (Unsubscribe) Unsubscribe->OnReceive().Remove(Other);
    return Result;
  }
  // Builds a new event on each call. Remove(A.Event()) still finds the one added earlier, so
  // events match by object and method.
  TMessageReceivedEvent Event() { return TMessageReceivedEvent(this, &THandler::Receive); }
};

}  // namespace

TEST(Messaging, SendLogsOnlyWhenAsked) {
  TMessaging M;
  TLogMark Mark;
  M.Send({"tavrel-hide-keyboard"});
  EXPECT_TRUE(Mark.Unchanged());
  M.SetLog(true);
  // An empty list logs nothing even with logging on.
  M.Send({});
  EXPECT_TRUE(Mark.Unchanged());
  M.Send({"a", "b"});
  EXPECT_FALSE(Mark.Unchanged());
  const std::string Line = LogRingLine(0);
  EXPECT_NE(Line.find("Messaging"), std::string::npos) << Line;
  EXPECT_NE(Line.find(": a#1b\r\n"), std::string::npos) << Line;
}

TEST(Messaging, SecretItemsAreMaskedInTheLog) {
  TMessaging M;
  M.SetLog(true);
  // The numbers are item indexes from 0: 1 masks "hunter2", and 7 lies past the three items and
  // has no effect.
  M.Send({"tavrel-show-keyboard", "hunter2", "true"}, {1, 7});
  const std::string Line = LogRingLine(0);
  EXPECT_EQ(Line.find("hunter2"), std::string::npos) << Line;
  EXPECT_NE(Line.find(": tavrel-show-keyboard#1***#1true\r\n"), std::string::npos) << Line;
}

TEST(Messaging, ReceiveDispatchesToEveryHandler) {
  TMessaging M;
  THandler A{true}, B{true};
  M.OnReceive().Add(A.Event());
  M.OnReceive().Add(B.Event());
  // The trailing separator yields a last empty item, so this splits into three: "tavrel-key", "x"
  // and "".
  M.QueueReceived(std::string("tavrel-key") + TMessaging::Separator + "x" + TMessaging::Separator,
                  MemoryStreamFromString("data"));
  M.QueueReceived("second");
  EXPECT_EQ(M.QueueCount(), 2);
  TLogMark Mark;
  M.DrainQueue();
  EXPECT_EQ(M.QueueCount(), 0);
  EXPECT_TRUE(Mark.Unchanged());  // handled, not logged
  // Both handlers return true and both get both messages: a handled result doesn't end the
  // dispatch.
  for (THandler* H : {&A, &B}) {
    ASSERT_EQ(H->Received.size(), 2u);
    EXPECT_EQ(H->Received[0], (std::vector<std::string>{"tavrel-key", "x", ""}));
    EXPECT_EQ(H->Streams[0], "data");
    EXPECT_EQ(H->Received[1], (std::vector<std::string>{"second"}));
    EXPECT_EQ(H->Streams[1], "<none>");
  }
  M.OnReceive().Remove(A.Event());
  EXPECT_EQ(M.OnReceive().Count(), 1);
  // Removing an event that is no longer subscribed changes nothing.
  M.OnReceive().Remove(A.Event());
  EXPECT_EQ(M.OnReceive().Count(), 1);
}

TEST(Messaging, UnhandledMessagesWarn) {
  TMessaging M;
  THandler Refuses{false};
  M.OnReceive().Add(Refuses.Event());
  // These two permission messages stay silent although the only handler refuses them.
  for (const char* Permission : {"permission-granted", "permission-cancelled"}) {
    TLogMark Mark;
    M.QueueReceived(std::string(Permission) + TMessaging::Separator + "camera");
    M.DrainQueue();
    EXPECT_TRUE(Mark.Unchanged()) << Permission;
  }
  M.QueueReceived(std::string("mystery") + TMessaging::Separator + "42");
  M.DrainQueue();
  const std::string Line = LogRingLine(0);
  EXPECT_NE(Line.find("Messaging"), std::string::npos) << Line;
  EXPECT_NE(Line.find("Unhandled message from service:\r\nmystery\n42\n"), std::string::npos) << Line;
  EXPECT_EQ(Refuses.Received.size(), 3u);

  // An empty message is reported and still dispatched.
  M.QueueReceived("");
  M.DrainQueue();
  EXPECT_EQ(Refuses.Received.size(), 4u);
  EXPECT_EQ(Refuses.Received[3], (std::vector<std::string>{""}));
  // Index 1 is the line before the newest, as the refused dispatch logs its own warning after the
  // report.
  EXPECT_NE(LogRingLine(1).find("empty"), std::string::npos) << LogRingLine(1);
}

TEST(Messaging, HandlerRemovedDuringDispatchIsNotCalled) {
  TMessaging M;
  THandler First{false}, Second{true};
  First.Unsubscribe = &M;
  First.Other = Second.Event();
  M.OnReceive().Add(First.Event());
  M.OnReceive().Add(Second.Event());
  M.QueueReceived("ping");
  M.DrainQueue();
  EXPECT_EQ(First.Received.size(), 1u);
  EXPECT_TRUE(Second.Received.empty());
  EXPECT_EQ(M.OnReceive().Count(), 1);
}

TEST(Messaging, SingletonEndsWithFinalization) {
  ASSERT_NE(Messaging(), nullptr);
  EXPECT_EQ(Messaging(), Messaging());
  // The statement runs in a child process, so the finalization leaves this process's singleton
  // usable by later tests.
  EXPECT_EXIT(
      {
        FinalizeMessaging();
        std::exit(Messaging() == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
