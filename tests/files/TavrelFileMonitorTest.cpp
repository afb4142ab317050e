#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "files/FilesTestUtils.h"
#include "files/TavrelFileMonitor.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"

using namespace tavrel;
using tavrel::testing::TLogCapture;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

// Sets the file's modification time to Seconds after the epoch.
void Touch(const std::string& Name, time_t Seconds) {
  std::error_code Error;
  std::filesystem::last_write_time(
      tavrel::testing::TestPath(Name),
      std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(Seconds))), Error);
  ASSERT_FALSE(Error) << Error.message();
}

struct TListener {
  int Calls = 0;
  std::string UnwatchUrl;  // when set, unwatches itself from its notification
  void Changed() {
    ++Calls;
    if (!UnwatchUrl.empty()) FileMonitor().Unwatch(UnwatchUrl, TSimpleNotifyEvent(this, &TListener::Changed));
  }
  TSimpleNotifyEvent Event() { return TSimpleNotifyEvent(this, &TListener::Changed); }
};

// A fresh monitor for each test.
class FileMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { FinalizeFileMonitor(); }
  void TearDown() override { FinalizeFileMonitor(); }
};

}  // namespace

TEST_F(FileMonitorTest, DormantWithoutDebugInitialisation) {
  TTempDir T;
  WriteFile(T / "a.txt", "a");
  TListener L;
  TLogCapture Log;
  EXPECT_FALSE(FileMonitor().Watch(T / "a.txt", L.Event()));
  EXPECT_EQ(FileMonitor().WatchedCount(), 0);
  // Too late now: a Watch was already optimised out.
  EXPECT_THROW(FileMonitor().MakePossiblyEnabled(), Exception);
  TUrlWatch W;
  W.Init(L.Event());
  std::string Url;
  W.ChangeUrl(Url, T / "a.txt");
  EXPECT_FALSE(W.Watched);
  W.Finish(Url);
  EXPECT_EQ(Log.CountContaining("Cannot unwatch"), 0);
}

TEST_F(FileMonitorTest, NotifiesOnceWhenTheFileChanges) {
  TTempDir T;
  WriteFile(T / "a.txt", "a");
  Touch(T / "a.txt", 1000000);
  TTavrelFileMonitor& M = FileMonitor();
  M.MakePossiblyEnabled();
  TListener A, B;
  EXPECT_TRUE(M.Watch(T / "a.txt", A.Event()));
  EXPECT_TRUE(M.Watch(FilenameToFileUrl(T / "a.txt"), B.Event()));  // the same entry
  EXPECT_EQ(M.WatchedCount(), 1);
  EXPECT_FALSE(M.Watch("http://example.com/a.txt", A.Event()));
  EXPECT_FALSE(M.Watch("data:text/plain,abc", A.Event()));

  M.CheckChanges();  // not enabled: nothing
  Touch(T / "a.txt", 1000100);
  M.CheckChanges();
  EXPECT_EQ(A.Calls, 0);
  TLogCapture Log;
  M.SetEnabled(true);  // checks at once
  EXPECT_EQ(A.Calls, 1);
  EXPECT_EQ(B.Calls, 1);
  EXPECT_EQ(Log.CountContaining("File Monitor: Notified about change of URL"), 1);
  M.CheckChanges();  // unchanged since
  EXPECT_EQ(A.Calls, 1);

  // Saving an XML file tells the monitor explicitly.
  auto Doc = ReadXmlFromMemory("<a/>", 4);
  SaveXmlToUrl(*Doc, FilenameToFileUrl(T / "a.txt"));
  EXPECT_EQ(A.Calls, 2);
  EXPECT_EQ(Log.CountContaining("because changed explicitly by the editor"), 1);
  M.CheckChanges();  // the explicit notice stored the new time
  EXPECT_EQ(A.Calls, 2);

  // Unwatching one listener keeps the entry for the other.
  M.Unwatch(T / "a.txt", A.Event());
  EXPECT_EQ(M.WatchedCount(), 1);
  // A deleted file gets time 0: one more notification.
  std::filesystem::remove(tavrel::testing::TestPath(T / "a.txt"));
  M.CheckChanges();
  M.CheckChanges();
  EXPECT_EQ(A.Calls, 2);
  EXPECT_EQ(B.Calls, 3);
  M.Unwatch(T / "a.txt", B.Event());
  EXPECT_EQ(M.WatchedCount(), 0);
  M.Unwatch(T / "a.txt", B.Event());
  EXPECT_EQ(Log.CountContaining("File Monitor: Cannot unwatch URL"), 1);

  M.SetEnabled(false);
  EXPECT_TRUE(M.Watch(T / "b.txt", A.Event()));
  M.Changed(T / "b.txt");
  EXPECT_EQ(A.Calls, 2);
}

TEST_F(FileMonitorTest, ListenerUnwatchingItselfDuringNotification) {
  TTempDir T;
  WriteFile(T / "a.txt", "a");
  TTavrelFileMonitor& M = FileMonitor();
  M.MakePossiblyEnabled();
  M.SetEnabled(true);
  TListener First, Leaving, Last;
  Leaving.UnwatchUrl = T / "a.txt";
  M.Watch(T / "a.txt", First.Event());
  M.Watch(T / "a.txt", Leaving.Event());
  M.Watch(T / "a.txt", Last.Event());
  M.Changed(T / "a.txt");
  EXPECT_EQ(First.Calls + Leaving.Calls + Last.Calls, 3);
  M.Changed(T / "a.txt");
  EXPECT_EQ(First.Calls, 2);
  EXPECT_EQ(Leaving.Calls, 1);
  EXPECT_EQ(Last.Calls, 2);
  // The last listener leaving from its notification removes the entry afterwards.
  First.UnwatchUrl = Last.UnwatchUrl = T / "a.txt";
  M.Changed(T / "a.txt");
  EXPECT_EQ(M.WatchedCount(), 0);
}

TEST_F(FileMonitorTest, UrlWatchAndFinalisation) {
  TTempDir T;
  WriteFile(T / "a.txt", "a");
  WriteFile(T / "b.txt", "b");
  FileMonitor().MakePossiblyEnabled();
  TListener L;
  TUrlWatch W;
  W.Init(L.Event());
  std::string Url;
  W.ChangeUrl(Url, T / "a.txt");
  EXPECT_TRUE(W.Watched);
  EXPECT_EQ(Url, T / "a.txt");
  W.ChangeUrl(Url, T / "b.txt");
  EXPECT_EQ(FileMonitor().WatchedCount(), 1);
  FinalizeFileMonitor();
  TLogCapture Log;
  W.Finish(Url);  // after finalisation: only a log line
  EXPECT_FALSE(W.Watched);
  EXPECT_EQ(Log.CountContaining("after finalization of this unit is done, this is normal -> ignoring"), 1);
  FileMonitor();
  EXPECT_EQ(Log.CountContaining("Accessing FileMonitor singleton after finalization"), 1);
}
