// HTTP downloads against a small server that the test runs on 127.0.0.1 (bounded in time).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "TestSockets.h"
#include "files/FilesTestShell.h"
#include "files/FilesTestUtils.h"
#include "files/HttpTestServer.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalHttp.h"
#include "base/TavrelApplicationProperties.h"

using namespace tavrel;
using tavrel::testing::ReadAll;
using tavrel::testing::TLogCapture;
using Clock = std::chrono::steady_clock;

namespace {

using tavrel::testing::TTestHttpServer;

class Http : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Requests go to this machine's loopback only, never through a proxy.
    for (const char* V : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      tavrel::testing::UnsetEnv(V);
    tavrel::testing::SetEnv("no_proxy", "*");
  }
  void TearDown() override {
    EnableBlockingDownloads = false;
    // Every worker has ended and freed its job by the end of each test.
    const auto End = Clock::now() + std::chrono::seconds(10);
    while (HttpJobsAlive() > 0 && Clock::now() < End) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(HttpJobsAlive(), 0);
    ForgetDeadHttpHosts();  // a later test's server may get this one's port
  }

  // Runs the application's updates until Done holds (at most 10 seconds).
  template <class TDone>
  static void UpdateUntil(TDone Done) {
    const auto End = Clock::now() + std::chrono::seconds(10);
    while (!Done() && Clock::now() < End) {
      ApplicationProperties()->NotifyUpdate();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // ... until the download ends.
  static void UpdateUntilDone(TTavrelDownload& D) {
    UpdateUntil([&] { return D.State() != dlRunning; });
  }

  TTestHttpServer Server;
};

}  // namespace

TEST_F(Http, BlockingDownloadsAreRefusedUnlessEnabled) {
  try {
    DownloadUrl(Server.Url("/ok.txt"));
    FAIL();
  } catch (const EDownloadError& E) {
    EXPECT_STREQ(E.what(),
                 "Downloading network resources (from \"http\" or \"https\"  protocols) synchronously is not enabled. "
                 "Set global EnableBlockingDownloads:=true to enable it or use asynchronous TTavrelDownload.");
  }
  EXPECT_EQ(Server.Requests(), 0);
}

TEST_F(Http, BlockingDownloads) {
  EnableBlockingDownloads = true;
  std::string Mime;
  EXPECT_EQ(ReadAll(*DownloadUrlWithMime(Server.Url("/ok.txt"), {}, Mime)), "hello");
  EXPECT_EQ(Mime, "text/plain");
  EXPECT_NE(Server.LastRequest().find("Connection: close"), std::string::npos);
  try {
    DownloadUrl(Server.Url("/missing"));
    FAIL();
  } catch (const EDownloadError& E) {
    EXPECT_EQ(std::string(E.what()), "Error when downloading \"" + Server.Url("/missing") +
                                         "\": Exception \"EHttpClientError\":\r\nUnexpected response status code: 404");
  }
  EXPECT_EQ(ReadAll(*DownloadUrlWithMime(Server.Url("/nomime.json"), {}, Mime)), "{}");
  EXPECT_EQ(Mime, "application/json");  // from the URL's extension
  EXPECT_EQ(ReadAll(*DownloadUrlWithMime(Server.Url("/data.xml"), {uroForceMemoryStream}, Mime)), "<a/>");
  EXPECT_EQ(Mime, "text/xml");
}

TEST_F(Http, RedirectsUpdateTheResolvedUrl) {
  TLogCapture Log;
  TTavrelDownload D(nullptr);
  D.SetUrl(Server.Url("/r1"));
  D.Start();
  EXPECT_EQ(D.State(), dlRunning);
  EXPECT_THROW(D.SetUrl(Server.Url("/other")), Exception);
  D.SetUrl(Server.Url("/r1"));  // the same value is allowed
  UpdateUntilDone(D);
  ASSERT_EQ(D.State(), dlDone) << D.ErrorText();
  EXPECT_EQ(ReadAll(*D.Content()), "final");
  EXPECT_EQ(D.ResolvedUrl(), Server.Url("/final.txt"));
  EXPECT_EQ(D.ResponseCode(), 200);
  EXPECT_EQ(Log.CountContaining("Network: Following HTTP redirect to \"" + Server.Url("/r2") + "\""), 1);
  EXPECT_EQ(Log.CountContaining("Network: Following HTTP redirect to \"" + Server.Url("/final.txt") + "\""), 1);
  EXPECT_EQ(Log.CountContaining("Network: Successfully downloaded \"" + Server.Url("/r1") +
                                "\", MIME type \"text/plain\", HTTP response code 200"),
            1);
}

TEST_F(Http, RefusedRedirects) {
  EnableBlockingDownloads = true;
  for (const char* Path : {"/to-file", "/loop"}) {
    try {
      DownloadUrl(Server.Url(Path));
      ADD_FAILURE() << Path;
    } catch (const EDownloadError& E) {
      EXPECT_NE(std::string(E.what()).find(Path == std::string("/loop") ? "Too many redirects" : "refused"),
                std::string::npos)
          << E.what();
    }
  }
  EXPECT_LE(Server.Requests(), 1 + 17);
  EXPECT_TRUE(HttpRedirectAllowed("http://a/", "https://b/"));
  EXPECT_TRUE(HttpRedirectAllowed("https://a/", "https://b/"));
  EXPECT_TRUE(HttpRedirectAllowed("http://a/", "http://b/"));
  EXPECT_FALSE(HttpRedirectAllowed("https://a/", "http://b/"));
  EXPECT_FALSE(HttpRedirectAllowed("http://a/", "ftp://b/"));
  EXPECT_FALSE(HttpRedirectAllowed("http://a/", "file:///etc/passwd"));
}

TEST_F(Http, GenericMimeTypeIsCorrectedOnce) {
  TLogCapture Log;
  TTavrelDownload D(nullptr);
  D.SetUrl(Server.Url("/model.glb"));
  D.Start();
  UpdateUntilDone(D);
  for (int I = 0; I < 5; ++I) D.Update();
  ASSERT_EQ(D.State(), dlDone) << D.ErrorText();
  EXPECT_EQ(D.MimeType(), "model/gltf-binary");
  EXPECT_EQ(Log.CountContaining("Warning: Server reports generic MIME type \"application/octet-stream\" for URL \"" +
                                Server.Url("/model.glb") +
                                "\", using instead MIME type \"model/gltf-binary\" from the URL extension"),
            1);
}

TEST_F(Http, FreeingARunningDownloadReturnsAtOnce) {
  TLogCapture Log;
  auto D = std::make_unique<TTavrelDownload>(nullptr);
  D->SetUrl(Server.Url("/slow"));
  D->Start();
  UpdateUntil([&] { return D->ReceivedBytes() >= 2000; });
  EXPECT_EQ(D->State(), dlRunning);
  EXPECT_EQ(D->ExpectedBytes(), 10000000);
  const auto Before = Clock::now();
  D.reset();
  EXPECT_LT(Clock::now() - Before, std::chrono::milliseconds(200));
  EXPECT_EQ(Log.CountContaining("Network: Interrupting download in-progress of \"" + Server.Url("/slow") + "\""), 1);
  // TearDown waits for the worker to end and free its job and lock.
}

TEST_F(Http, StalledTransferTimesOut) {
  const int Old = HttpStallTimeoutSeconds;
  HttpStallTimeoutSeconds = 1;
  EnableBlockingDownloads = true;
  const auto Before = Clock::now();
  try {
    DownloadUrl(Server.Url("/stall"));
    ADD_FAILURE();
  } catch (const EDownloadError& E) {
    EXPECT_NE(std::string(E.what()).find("No data received for 1 seconds"), std::string::npos) << E.what();
  }
  EXPECT_LT(Clock::now() - Before, std::chrono::seconds(4));
  HttpStallTimeoutSeconds = Old;
}

TEST_F(Http, MissingTlsFailsTheDownload) {
  auto Old = HttpTlsAvailable;
  HttpTlsAvailable = [] { return false; };
  TTavrelDownload D(nullptr);
  D.SetUrl("https://127.0.0.1:1/x.txt");
  EXPECT_THROW(D.Start(), EDownloadError);
  EXPECT_EQ(D.State(), dlFailed);
  EXPECT_NE(D.ErrorText().find("No TLS implementation is available"), std::string::npos);
  HttpTlsAvailable = Old;
}

TEST_F(Http, RequestsWithBodiesAndFinishedHandlers) {
  TTavrelDownload* D = new TTavrelDownload(nullptr);
  D->SetUrl(Server.Url("/echo"));
  D->SetHttpMethod(httpPost);
  D->FormFields().AssignArray({"a=1 2", "b=&"});
  std::string Got;
  bool Freed = false;
  D->OnFinished = TDownloadFinishedEvent::FromCallable(&Got, [&](TTavrelDownload* Sender, bool& FreeDownload) {
    Got = ReadAll(*Sender->Content());
    FreeDownload = true;
    Freed = true;
  });
  D->Start();
  UpdateUntil([&] { return Freed; });
  EXPECT_EQ(Got, "POST a=1%202&b=%26");

  EnableBlockingDownloads = true;
  TTavrelDownload P(nullptr);
  P.SetUrl(Server.Url("/echo"));
  P.SetSynchronous(true);
  P.SetHttpMethod(httpPut);
  P.AddHeader("X-Test", "yes");
  auto Body = std::make_unique<TMemoryStream>();
  Body->WriteBuffer("payload", 7);
  P.SetRequestBody(std::move(Body));
  P.Start();
  P.WaitForFinish();
  ASSERT_EQ(P.State(), dlDone) << P.ErrorText();
  EXPECT_EQ(ReadAll(*P.Content()), "PUT payload");
  EXPECT_NE(Server.LastRequest().find("X-Test: yes"), std::string::npos);
  EXPECT_EQ(P.ResponseHeaders().Values("Content-Length"), " 11");

  TTavrelDownload H(nullptr);
  H.SetUrl(Server.Url("/ok.txt"));
  H.SetSynchronous(true);
  H.SetHttpMethod(httpHead);
  H.Start();
  H.WaitForFinish();
  EXPECT_EQ(H.State(), dlDone) << H.ErrorText();
  EXPECT_EQ(Server.LastRequest().rfind("HEAD /ok.txt", 0), 0u);
}

TEST_F(Http, CredentialsStayOutOfMessages) {
  EnableBlockingDownloads = true;
  TLogCapture Log;
  const std::string Url = "http://user:secret@127.0.0.1:" + Server.Url("/missing").substr(17);
  try {
    DownloadUrl(Url);
    ADD_FAILURE();
  } catch (const EDownloadError& E) {
    EXPECT_EQ(std::string(E.what()).find("secret"), std::string::npos) << E.what();
  }
  EXPECT_GE(Log.Lines().size(), 2u);
  for (const std::string& L : Log.Lines()) EXPECT_EQ(L.find("secret"), std::string::npos) << L;
}

// Certificates are verified: a server with a self-signed certificate is refused.
TEST_F(Http, HttpsVerifiesCertificates) {
  using tavrel::testing::RunShell;
  if (!tavrel::testing::HaveShellTool("openssl") || !tavrel::testing::HaveShellTool("timeout"))
    GTEST_SKIP() << "the openssl program is not installed";
  // (Wine's TLS layer finishes the handshake with any certificate: the client trusts what the
  // system's validation says, which wine does not do.)
  if (tavrel::testing::UnderWine()) GTEST_SKIP() << "wine's schannel does not validate server certificates";
  tavrel::testing::TTempDir T;
  // A free port for the TLS server.
  int Port = 0;
  const tavrel::testing::sockets::TSocket S = tavrel::testing::sockets::ListenLoopback(Port);
  ASSERT_NE(S, tavrel::testing::sockets::NoSocket);
  tavrel::testing::sockets::Close(S);
  // openssl makes the certificate, then runs the server (at most 20 s) in the background and
  // writes "ACCEPT" once it listens.
  const std::string Dir = "cd '" + tavrel::testing::ShellPath(T.Path()) + "' && ";
  ASSERT_EQ(RunShell(Dir + "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout key.pem "
                           "-out cert.pem >/dev/null 2>&1 && { timeout 20 openssl s_server -www -accept 127.0.0.1:" +
                     std::to_string(Port) +
                     " -key key.pem -cert cert.pem >server.log 2>&1 </dev/null & echo $! >server.pid; } && "
                     "for i in $(seq 200); do grep -q ACCEPT server.log && exit 0; sleep 0.05; done; exit 1"),
            0);
  EnableBlockingDownloads = true;
  try {
    DownloadUrl("https://127.0.0.1:" + std::to_string(Port) + "/x.txt");
    ADD_FAILURE() << "a self-signed certificate was accepted";
  } catch (const EDownloadError& E) {
    EXPECT_NE(std::string(E.what()).find("certificate"), std::string::npos)
        << E.what() << "\nThe server's output:\n" << tavrel::testing::ReadFile(T / "server.log");
  }
  RunShell(Dir + "kill $(cat server.pid); while kill -0 $(cat server.pid) 2>/dev/null; do sleep 0.05; done");
}

// Limits of misbehaving servers -------------------------------------------------------------------

namespace {

using tavrel::testing::TRawResponse;

// The download limits for one test, lowered so that it is quick; restored at its end.
struct TDownloadLimits {
  int64_t Bytes = MaxDownloadBytes, RunningBytes = MaxRunningDownloadBytes;
  int Stall = HttpStallTimeoutSeconds, Rate = HttpMinimumBytesPerSecond, Deadline = HttpDeadlineSeconds;
  ~TDownloadLimits() {
    MaxDownloadBytes = Bytes;
    MaxRunningDownloadBytes = RunningBytes;
    HttpStallTimeoutSeconds = Stall;
    HttpMinimumBytesPerSecond = Rate;
    HttpDeadlineSeconds = Deadline;
    ForgetDeadHttpHosts();
  }
};

std::string Head(int Code, const std::string& Headers) {
  return "HTTP/1.1 " + std::to_string(Code) + " X\r\nConnection: close\r\n" + Headers + "\r\n";
}

// The error of a blocking download of Url, or "" when it succeeded.
std::string BlockingError(const std::string& Url) {
  try {
    DownloadUrl(Url);
  } catch (const EDownloadError& E) {
    return E.what();
  }
  return "";
}

}  // namespace

// A body past the limit fails, announced (before any of it is read) or not, and blocking or in the
// worker thread; what the failed download keeps is never more than the limit (the running
// downloads' limit is the same, and no download fails by it).
TEST_F(Http, BodiesPastTheByteLimitFail) {
  TDownloadLimits Limits;
  MaxDownloadBytes = 65536;
  MaxRunningDownloadBytes = 65536;
  HttpStallTimeoutSeconds = 5;
  Server.ServeRaw("/announced.bin", {Head(200, "Content-Length: 100000000\r\n"), std::string(1000, 'a'), 0, 0, true});
  Server.ServeRaw("/unannounced.bin", {Head(200, ""), std::string(1 << 20, 'b')});
  Server.Serve("/small.bin", 200, std::string(65536, 'c'));  // exactly the limit is fine
  Server.ServeRaw("/small-unannounced.bin", {Head(200, ""), std::string(65536, 'd'), 1000});
  const std::string Limit = "The response is larger than the download limit of 65536 bytes (MaxDownloadBytes)";
  EnableBlockingDownloads = true;
  for (const char* Path : {"/announced.bin", "/unannounced.bin"}) {
    SCOPED_TRACE(Path);
    const auto Before = Clock::now();
    EXPECT_EQ(BlockingError(Server.Url(Path)),
              "Error when downloading \"" + Server.Url(Path) + "\": Exception \"EHttpClientError\":\r\n" + Limit);
    EXPECT_LT(Clock::now() - Before, std::chrono::seconds(3));

    TTavrelDownload D(nullptr);
    D.SetUrl(Server.Url(Path));
    D.Start();
    UpdateUntilDone(D);
    EXPECT_EQ(D.State(), dlFailed);
    EXPECT_NE(D.ErrorText().find(Limit), std::string::npos) << D.ErrorText();
    EXPECT_TRUE(!D.Content() || D.Content()->Size() <= 65536);
  }
  EXPECT_EQ(DownloadUrl(Server.Url("/small.bin"))->Size(), 65536);
  EXPECT_EQ(ReadAll(*DownloadUrl(Server.Url("/small-unannounced.bin"))), std::string(65536, 'd'));
}

// A failure's body is kept only to a small bound, and a redirect with a large body is still followed.
TEST_F(Http, FailureBodiesAreCutShort) {
  Server.ServeRaw("/huge404", {Head(404, "Content-Length: 4194304\r\n"), std::string(4 << 20, 'h')});
  Server.ServeRaw("/huge302", {Head(302, "Location: /ok.txt\r\n"), std::string(4 << 20, 'r')});
  TTavrelDownload D(nullptr);
  D.SetUrl(Server.Url("/huge404"));
  D.Start();
  UpdateUntilDone(D);
  ASSERT_EQ(D.State(), dlFailed);
  EXPECT_NE(D.ErrorText().find("Unexpected response status code: 404"), std::string::npos) << D.ErrorText();
  EXPECT_EQ(D.ResponseCode(), 404);
  ASSERT_TRUE(D.Content());
  EXPECT_LE(D.Content()->Size(), HttpErrorBodyBytes);
  EXPECT_GT(D.Content()->Size(), 0);

  EnableBlockingDownloads = true;
  EXPECT_EQ(ReadAll(*DownloadUrl(Server.Url("/huge302"))), "hello");
}

// A transfer under the lowest rate for the stall time fails like a stalled one, and a transfer
// fast enough but longer than the deadline fails at the deadline; both ways of downloading.
TEST_F(Http, SlowTransfersFailInTime) {
  TDownloadLimits Limits;
  HttpMinimumBytesPerSecond = 100;
  Server.ServeRaw("/trickle", {Head(200, "Content-Length: 100\r\n"), std::string(100, 't'), 1, 100});
  const struct {
    const char* Path;
    int Stall, Deadline;
    const char* Message;
  } Cases[] = {
      {"/trickle", 1, 0, "Less than 100 bytes per second received for 1 seconds ("},  // 10 bytes a second
      {"/slow", 5, 1, "The download took longer than 1 seconds (HttpDeadlineSeconds)"},  // 50 kB/s for 10 s
  };
  for (const auto& C : Cases) {
    HttpStallTimeoutSeconds = C.Stall;
    HttpDeadlineSeconds = C.Deadline;
    for (const bool Blocking : {true, false}) {
      SCOPED_TRACE(std::string(C.Path) + (Blocking ? " blocking" : " in a thread"));
      ForgetDeadHttpHosts();
      const auto Before = Clock::now();
      std::string Error;
      if (Blocking) {
        EnableBlockingDownloads = true;
        Error = BlockingError(Server.Url(C.Path));
      } else {
        TTavrelDownload D(nullptr);
        D.SetUrl(Server.Url(C.Path));
        D.Start();
        UpdateUntilDone(D);
        EXPECT_EQ(D.State(), dlFailed);
        Error = D.ErrorText();
      }
      EXPECT_NE(Error.find(C.Message), std::string::npos) << Error;
      EXPECT_LT(Clock::now() - Before, std::chrono::milliseconds(2500));
    }
  }
}

// After a host did not answer in time (silent for the stall time, or fast enough but past the
// deadline), its other URLs fail at once instead of each waiting, for the stall time.
TEST_F(Http, LaterUrlsOfADeadHostFailAtOnce) {
  TDownloadLimits Limits;
  for (const char* Path : {"/silent1", "/silent2", "/silent3"}) Server.ServeRaw(Path, {"", "", 0, 0, true});
  // 20 bytes a second, above the lowest rate, for a minute.
  for (const char* Path : {"/drip1", "/drip2", "/drip3"})
    Server.ServeRaw(Path, {Head(200, "Content-Length: 1200\r\n"), std::string(1200, 'd'), 2, 100});
  const struct {
    const char* Prefix;
    int Stall, Deadline;
    const char* Message;
  } Cases[] = {
      {"/silent", 1, 0, "No data received for 1 seconds"},
      {"/drip", 5, 1, "The download took longer than 1 seconds (HttpDeadlineSeconds)"},
  };
  EnableBlockingDownloads = true;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Prefix);
    ForgetDeadHttpHosts();
    HttpStallTimeoutSeconds = C.Stall;
    HttpDeadlineSeconds = C.Deadline;
    const int RequestsBefore = Server.Requests();
    const auto Before = Clock::now();
    const std::string First = BlockingError(Server.Url(std::string(C.Prefix) + "1"));
    EXPECT_NE(First.find(C.Message), std::string::npos) << First;
    for (const char* N : {"2", "3"}) {
      const std::string E = BlockingError(Server.Url(C.Prefix + std::string(N)));
      EXPECT_NE(E.find("The host \"http://127.0.0.1:" + Server.Url("").substr(17) +
                       "\" did not answer an earlier download in time, it is not tried again for "),
                std::string::npos)
          << E;
    }
    EXPECT_LT(Clock::now() - Before, std::chrono::milliseconds(2500));
    EXPECT_EQ(Server.Requests() - RequestsBefore, 1);
  }
  ForgetDeadHttpHosts();
  EXPECT_EQ(ReadAll(*DownloadUrl(Server.Url("/ok.txt"))), "hello");
}

// The downloads running at once keep together no more than MaxRunningDownloadBytes: the youngest
// one that would pass it fails, its room announced or taken as its body arrives, and the room
// comes back when a download ends. One download alone reaches its own limit (which is the same)
// with a body of unannounced length: its room never passes what it holds.
TEST_F(Http, RunningDownloadsShareOneByteLimit) {
  TDownloadLimits Limits;
  MaxDownloadBytes = 1 << 20;
  MaxRunningDownloadBytes = 1 << 20;
  HttpStallTimeoutSeconds = 10;
  std::string Whole(1 << 20, '\0');
  for (size_t I = 0; I < Whole.size(); ++I) Whole[I] = static_cast<char>(I * 7 % 251);
  // Holds 600 KiB of room, announced, and then sends nothing more.
  Server.ServeRaw("/held.bin", {Head(200, "Content-Length: 614400\r\n"), std::string(1000, 'h'), 0, 0, true});
  Server.ServeRaw("/announced.bin", {Head(200, "Content-Length: 614400\r\n"), Whole.substr(0, 614400), 10000});
  Server.ServeRaw("/unannounced.bin", {Head(200, ""), Whole.substr(0, 614400), 10000});
  Server.ServeRaw("/whole.bin", {Head(200, ""), Whole, 10000});
  auto Held = std::make_unique<TTavrelDownload>(nullptr);
  Held->SetUrl(Server.Url("/held.bin"));
  Held->Start();
  UpdateUntil([&] { return Held->ReceivedBytes() >= 1000; });
  ASSERT_EQ(Held->State(), dlRunning);
  EnableBlockingDownloads = true;
  const std::string Limit =
      "The downloads running at once would keep more than 1048576 bytes (MaxRunningDownloadBytes)";
  for (const char* Path : {"/announced.bin", "/unannounced.bin"})
    EXPECT_EQ(BlockingError(Server.Url(Path)),
              "Error when downloading \"" + Server.Url(Path) + "\": Exception \"EHttpClientError\":\r\n" + Limit);
  Held.reset();  // its worker ends at its next progress step, and gives its room back
  UpdateUntil([] { return HttpJobsAlive() == 0; });
  ASSERT_EQ(HttpJobsAlive(), 0);
  EXPECT_EQ(ReadAll(*DownloadUrl(Server.Url("/announced.bin"))), Whole.substr(0, 614400));
  EXPECT_EQ(ReadAll(*DownloadUrl(Server.Url("/unannounced.bin"))), Whole.substr(0, 614400));
  EXPECT_EQ(ReadAll(*DownloadUrl(Server.Url("/whole.bin"), {uroForceMemoryStream})), Whole);

  // Two that run together and each need more than half: the one started first gets the room (it
  // waits while the younger one fails), however their blocks come.
  for (const char* Path : {"/paced1.bin", "/paced2.bin"})
    Server.ServeRaw(Path, {Head(200, ""), Whole.substr(0, 614400), 10000, 10});
  TTavrelDownload Older(nullptr), Younger(nullptr);
  Older.SetUrl(Server.Url("/paced1.bin"));
  Younger.SetUrl(Server.Url("/paced2.bin"));
  Older.Start();
  Younger.Start();
  UpdateUntilDone(Older);
  UpdateUntilDone(Younger);
  ASSERT_EQ(Older.State(), dlDone) << Older.ErrorText();
  EXPECT_EQ(ReadAll(*Older.Content()), Whole.substr(0, 614400));
  EXPECT_EQ(Younger.State(), dlFailed);
  EXPECT_NE(Younger.ErrorText().find(Limit), std::string::npos) << Younger.ErrorText();
}
