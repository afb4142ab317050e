/*
 * Tests reading and writing by URL, where the protocol in front of the colon selects a registered
 * handler. Reads return a stream, optionally unzipped or copied to memory, and TTavrelDownload
 * wraps such a read in an object with a state and an event. Writes return a stream whose release
 * completes the file. The protocol registry, the configuration override and the files-accessible
 * flag are shared by the whole process, so tests that change them put them back. The text reader
 * at the end splits a stream into lines and tokens.
 */
#include "files/TavrelDownload.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>

#include "base/TavrelApplicationProperties.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelGzip.h"

using namespace tavrel;
using tavrel::testing::ReadAll;
using tavrel::testing::ReadFile;
using tavrel::testing::TLogCapture;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

// Only E and classes derived from it are caught; any other exception leaves the function and fails
// the test. The exception's type is therefore checked along with its text.
template <class E>
std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const E& Ex) {
    return Ex.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST(Download, Registry) {
  // Protocol names ignore letter case, so "HTTP" collides with the built-in "http". The message
  // repeats the name as the caller wrote it.
  EXPECT_EQ(MessageOf<EProtocolAlreadyRegistered>([] { RegisterUrlProtocol("HTTP", nullptr, nullptr); }),
            "URL protocol \"HTTP\" is already registered");
  EXPECT_EQ(MessageOf<Exception>([] { RegisterUrlProtocol("1x", nullptr, nullptr); }),
            "URL protocol name \"1x\" is invalid (see URIValidProtocol for the requirements on protocol name)");
  // The name is stored in lower case whatever was passed. The final true makes the MIME type
  // follow from the URL's extension, which is why a protocol with no callbacks can still answer
  // for b.json.
  TRegisteredProtocol* P = RegisterUrlProtocol("MyZip", nullptr, nullptr, nullptr, true);
  EXPECT_EQ(P->Name, "myzip");
  EXPECT_EQ(FindRegisteredProtocol("MYZIP"), P);
  EXPECT_TRUE(P->MimeTypeFromExtension());
  EXPECT_EQ(MimeTypeOfUrl("myzip:/a/b.json"), "application/json");
  P->SetMimeTypeFromExtension(false);
  EXPECT_FALSE(P->OnQueryMimeType);
  // Neither a read callback nor a reader class.
  EXPECT_EQ(MessageOf<EDownloadError>([] { DownloadUrl("myzip:/x"); }), "Cannot read URLs with protocol \"myzip\"");
  UnregisterUrlProtocol("myZIP");
  EXPECT_EQ(FindRegisteredProtocol("myzip"), nullptr);
  UnregisterUrlProtocol("myzip");  // silently

  const char* BuiltIn[] = {"http",    "https",      "",           "file",        "tavrel-config", "tavrel-data", "data",
                           "ecmascript", "javascript", "vrmlscript", "tavrelscript", "vemriscript", "compiled"};
  // Names are compared by position, so the order of registration is checked as well. The 13 is the
  // length of the list above and has to grow with it.
  for (int I = 0; I < 13; ++I) EXPECT_EQ(RegisteredProtocols().Items(I)->Name, BuiltIn[I]);
}

TEST(Download, ReadingBuiltInProtocols) {
  TTempDir T;
  WriteFile(T / "a b.txt", "file contents");
  std::string Mime;
  EXPECT_EQ(ReadAll(*DownloadUrlWithMime(T / "a b.txt", {}, Mime)), "file contents");
  EXPECT_EQ(Mime, "text/plain");
  EXPECT_EQ(ReadAll(*DownloadUrl(FilenameToFileUrl(T / "a b.txt"))), "file contents");
  // (A Windows name takes a third slash before its drive letter.)
#if defined(_WIN32)
  const std::string Slashes = "FILE:///";
#else
  const std::string Slashes = "FILE://";
#endif
  EXPECT_EQ(ReadAll(*DownloadUrl(Slashes + UrlEncodePath(T / "a b.txt"))), "file contents");

  // Script protocols deliver the text after the colon, unchanged.
  std::unique_ptr<TStream> S = DownloadUrlWithMime("ecmascript:function f() { }", {}, Mime);
  // The 16 characters of "function f() { }", counted without the protocol and its colon. Nothing
  // is decoded either: the %20 further down comes back as written.
  EXPECT_EQ(S->Size(), 16);
  EXPECT_EQ(ReadAll(*S), "function f() { }");
  EXPECT_EQ(Mime, "application/javascript");
  EXPECT_EQ(ReadAll(*DownloadUrlWithMime("tavrelscript:a%20b\nc", {}, Mime)), "a%20b\nc");
  EXPECT_EQ(Mime, "text/x-tavrelscript");
  EXPECT_EQ(ReadAll(*DownloadUrlWithMime("compiled:", {}, Mime)), "");
  EXPECT_EQ(Mime, "text/x-tavrel-compiled");

  EXPECT_EQ(ReadAll(*DownloadUrlWithMime("data:image/png;base64,SGk=", {}, Mime)), "Hi");
  EXPECT_EQ(Mime, "image/png");
  // An error raised inside a protocol's handler is wrapped: the outer message names the URL, and
  // the inner class and text follow after a line break. An unknown protocol, checked next, has no
  // handler and so gives a plain message.
  EXPECT_EQ(MessageOf<EDownloadError>([] { DownloadUrl("data:text/plain"); }),
            "Error when downloading \"data:text/plain\": Exception \"EDownloadError\":\r\nInvalid data: URI scheme");
  EXPECT_EQ(MessageOf<EDownloadError>([] { DownloadUrl("qq:x"); }),
            "Downloading from protocol \"qq\" is not supported");
  const std::string Missing = T / "missing.txt";
  EXPECT_EQ(MessageOf<EDownloadError>([&] { DownloadUrl(Missing); }),
            "Error when downloading \"" + Missing + "\": Exception \"EFOpenError\":\r\nCannot open file \"" + Missing +
                "\": No such file or directory");
}

TEST(Download, ReadOptions) {
  TTempDir T;
  WriteFile(T / "p.txt", "plain");
  {
    // The inner block frees the gzip stream, which completes the file before it is read below.
    TGZFileStream G(std::make_unique<TFileStream>(T / "z.txt.gz", fmCreate), true);
    G.WriteBuffer("unzipped", 8);
  }
  std::unique_ptr<TStream> M = DownloadUrl(T / "p.txt", {uroForceMemoryStream});
  ASSERT_NE(dynamic_cast<TMemoryStream*>(M.get()), nullptr);
  EXPECT_EQ(M->Position(), 0);
  EXPECT_EQ(ReadAll(*M), "plain");

  std::unique_ptr<TStream> G = DownloadUrl(T / "z.txt.gz", {uroGunzip});
  EXPECT_NE(dynamic_cast<TGZFileStream*>(G.get()), nullptr);
  EXPECT_EQ(ReadAll(*G), "unzipped");
  // With both options the memory stream holds the unzipped bytes, so unzipping comes before the
  // copy to memory.
  std::unique_ptr<TStream> GM = DownloadUrl(T / "z.txt.gz", {uroGunzip, uroForceMemoryStream});
  ASSERT_NE(dynamic_cast<TMemoryStream*>(GM.get()), nullptr);
  EXPECT_EQ(ReadAll(*GM), "unzipped");
  // A memory stream from the protocol comes as it is.
  EXPECT_EQ(ReadAll(*DownloadUrl("data:,xyz", {uroForceMemoryStream})), "xyz");
  // A base64 data URI decodes through a stream that cannot seek: read to its end.
  for (const auto& [Url, Bytes] : std::initializer_list<std::pair<std::string, std::string>>{
           {"data:application/octet-stream;base64,AAECAwQ=", std::string("\0\1\2\3\4", 5)},
           {"data:image/png;base64,", ""},
           {"data:;base64,SGVs\r\nbG8", "Hello"}}) {
    std::unique_ptr<TStream> D = DownloadUrl(Url, {uroForceMemoryStream});
    ASSERT_NE(dynamic_cast<TMemoryStream*>(D.get()), nullptr) << Url;
    EXPECT_EQ(D->Position(), 0);
    EXPECT_EQ(D->Size(), static_cast<int64_t>(Bytes.size()));
    EXPECT_EQ(ReadAll(*D), Bytes) << Url;
  }
}

namespace {

// Len bytes (a pattern) in a stream whose Size says Claimed: a file that grew or shrank between
// asking its size and reading it.
class TClaimingStream : public TStream {
 public:
  TClaimingStream(size_t Len, int64_t Claimed) : FClaimed(Claimed) {
    // The pattern repeats every 251 bytes, which does not divide the usual block sizes. Byte 4096
    // has the value 80 and not 0, so a block that is lost or read twice changes the result.
    for (size_t I = 0; I < Len; ++I) FBytes.push_back(static_cast<char>(I % 251));
  }
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t N = std::min<int64_t>(Count, static_cast<int64_t>(FBytes.size()) - FPos);
    // Seek does not limit the position, so the remainder can be negative: with no bytes and a
    // claimed size of 100, seeking to the end leaves 0 - 100. That has to read as the end of the
    // stream and never reach memcpy.
    if (N <= 0) return 0;
    std::memcpy(Buffer, FBytes.data() + FPos, static_cast<size_t>(N));
    FPos += N;
    return N;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // The end is the claimed one, to agree with Size. Only Read knows how many bytes there really
    // are.
    FPos = Origin == soBeginning ? Offset : Origin == soCurrent ? FPos + Offset : FClaimed + Offset;
    return FPos;
  }
  int64_t Size() override { return FClaimed; }
  std::string FBytes;

 private:
  int64_t FClaimed;
  int64_t FPos = 0;
};

// For "claiming:300000/10" the colon is at 8 and the slash at 15, so the length is the 6
// characters from 9 and the claim is what follows the slash. The claim is parsed as signed because
// one case passes -1.
std::unique_ptr<TStream> ClaimingRead(const std::string& Url, std::string& MimeType) {
  // "claiming:LEN/CLAIMED"
  const size_t Colon = Url.find(':'), Slash = Url.find('/');
  MimeType = "application/octet-stream";
  return std::make_unique<TClaimingStream>(std::stoul(Url.substr(Colon + 1, Slash - Colon - 1)),
                                           std::stoll(Url.substr(Slash + 1)));
}

}  // namespace

// A stream read whole into memory gets exactly its bytes, whatever size it said it had: the
// read goes straight into the memory stream's storage and asks past the promised end.
TEST(Download, MemoryStreamOfStreamsThatMisstateTheirSize) {
  RegisterUrlProtocol("claiming", TUrlReadEvent(&ClaimingRead), nullptr);
  for (const auto& [Len, Claimed] : std::initializer_list<std::pair<size_t, int64_t>>{
           {0, 0}, {5, 5}, {4096, 4096}, {4097, 4097}, {300000, 300000}, {300000, 10}, {300000, 0},
           {300000, -1}, {10, 300000}, {0, 100}, {70000, 4096}}) {
    const std::string Url = "claiming:" + std::to_string(Len) + "/" + std::to_string(Claimed);
    std::unique_ptr<TStream> M = DownloadUrl(Url, {uroForceMemoryStream});
    auto* Memory = dynamic_cast<TMemoryStream*>(M.get());
    ASSERT_NE(Memory, nullptr) << Url;
    EXPECT_EQ(Memory->Position(), 0) << Url;
    // The expected bytes are built by the same constructor. Its second argument plays no part
    // here, since only FBytes is used.
    EXPECT_EQ(ReadAll(*Memory), TClaimingStream(Len, 0).FBytes) << Url;
  }
  UnregisterUrlProtocol("claiming");
}

TEST(Download, DownloadObject) {
  TTempDir T;
  WriteFile(T / "d.json", "{}");
  // This object has no owner and is freed during Start, because its event sets FreeDownload. D
  // must not be touched after Start, so the results are checked inside the event.
  auto* D = new TTavrelDownload(nullptr);
  EXPECT_EQ(D->State(), dlIdle);
  D->SetUrl(T / "d.json");
  int Calls = 0;
  D->OnFinished = TDownloadFinishedEvent::FromCallable(&Calls, [&](TTavrelDownload* Sender, bool& FreeDownload) {
    ++Calls;
    EXPECT_EQ(Sender->State(), dlDone);
    EXPECT_EQ(Sender->MimeType(), "application/json");
    EXPECT_EQ(Sender->ExpectedBytes(), 2);
    EXPECT_EQ(Sender->ReceivedBytes(), 2);
    EXPECT_EQ(Sender->ResolvedUrl(), T / "d.json");
    FreeDownload = true;  // freed by the download itself (the leak checker watches)
  });
  D->Start();
  // The event has already run when Start returns, so there is nothing to wait for.
  EXPECT_EQ(Calls, 1);

  TTavrelDownload F(nullptr);
  F.SetUrl(T / "none.json");
  F.Start();
  EXPECT_EQ(F.State(), dlFailed);
  // Searching backwards from position 0 can only match at the start, so this compares the prefix
  // and leaves the rest of the message open.
  EXPECT_EQ(F.ErrorText().rfind("Error when downloading \"" + T / "none.json" + "\": ", 0), 0u);
  EXPECT_EQ(F.Content(), nullptr);
  F.SetUrl(T / "d.json");
  F.Start();  // a restart resets the results
  EXPECT_EQ(F.State(), dlDone);
  EXPECT_EQ(F.ErrorText(), "");
  EXPECT_EQ(ReadAll(*F.Content()), "{}");

  // Owned downloads go with their owner; reading before the application initialised warns.
  {
    TComponent Owner(nullptr);
    auto* Owned = new TTavrelDownload(&Owner);
    Owned->SetUrl(T / "d.json");
    // The flag belongs to the whole application and is set back right after Start. While it is off
    // a read only logs a warning; the download still completes.
    ApplicationProperties()->SetFilesAccessible(false);
    TLogCapture Log;
    Owned->Start();
    ApplicationProperties()->SetFilesAccessible(true);
    EXPECT_EQ(Owned->State(), dlDone);
    EXPECT_EQ(Log.CountContaining("Opening file \"" + T / "d.json" + "\" before the Application.OnInitialize"), 1);
  }

  TTavrelDownload Q(nullptr);
  Q.SetUrl("qq:x");
  // An unsupported protocol raises out of Start, unlike the missing file above, which only sets
  // the state. The state and the error text are recorded in both cases.
  EXPECT_THROW(Q.Start(), EDownloadError);
  EXPECT_EQ(Q.State(), dlFailed);
  EXPECT_EQ(Q.ErrorText(), "Downloading from protocol \"qq\" is not supported");
}

TEST(Download, Writing) {
  TTempDir T;
  // The exception type tells the two refusals apart: EDownloadError for a registered protocol that
  // cannot be written, ESaveError for one that is not registered.
  EXPECT_EQ(MessageOf<EDownloadError>([] { OpenUrlForWriting("data:,abc"); }),
            "Cannot write URLs with protocol \"data\"");
  EXPECT_EQ(MessageOf<ESaveError>([] { OpenUrlForWriting("qq:x"); }),
            "Saving of URL with protocol \"qq\" not possible");
  EXPECT_EQ(MessageOf<EDownloadError>([] { OpenUrlForWriting("http://127.0.0.1:1/x"); }),
            "Cannot write URLs with protocol \"http\"");
}

TEST(Download, WritingLocalFilesReplacesThemSafely) {
  TTempDir T;
  // Neither directory exists yet; opening the URL for writing creates them.
  const std::string Url = FilenameToFileUrl(T / "a/b c/x.txt");
  {
    std::unique_ptr<TStream> S = OpenUrlForWriting(Url);
    S->WriteBuffer("new", 3);
    EXPECT_FALSE(tavrel::testing::FileExists(T / "a/b c/x.txt"));  // complete only when freed
  }
  EXPECT_EQ(ReadFile(T / "a/b c/x.txt"), "new");
#if !defined(_WIN32)
  ::chmod((T / "a/b c/x.txt").c_str(), 0640);
#endif

  // A write that fails half-way leaves the old file whole, with no temporary left behind.
  try {
    // Here the stream is destroyed while an exception unwinds, and the write is dropped. In the
    // block above it was freed normally, and that completed the file.
    std::unique_ptr<TStream> S = OpenUrlForWriting(Url);
    S->WriteBuffer("partial", 7);
    throw Exception("failure while writing");
  } catch (const Exception&) {
  }
  EXPECT_EQ(ReadFile(T / "a/b c/x.txt"), "new");

  std::unique_ptr<TStream> S = OpenUrlForWriting(Url, {usoGzip});
  S->WriteBuffer("zipped", 6);
  FinishUrlWriting(*S);
  S.reset();
  EXPECT_EQ(ReadAll(*DownloadUrl(Url, {uroGunzip})), "zipped");
#if !defined(_WIN32)
  struct stat St;
  ASSERT_EQ(::stat((T / "a/b c/x.txt").c_str(), &St), 0);
  // The mode was set to 0640 before the failed write and the zipped one, so it has survived a real
  // replacement of the file.
  EXPECT_EQ(St.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
#endif
  EXPECT_EQ(tavrel::testing::EntriesIn(T / "a/b c"), 1);

  // An ordinary file stands where a directory is needed, so the directory cannot be made, and the
  // error names both it and the file that was wanted.
  WriteFile(T / "plainfile", "x");
  EXPECT_EQ(MessageOf<Exception>([&] { OpenUrlForWriting(T / "plainfile/sub/y.txt"); }),
            "Cannot create directory \"" + T / "plainfile/sub" + "\" for filename \"" + T / "plainfile/sub/y.txt" +
                "\"");
  EXPECT_EQ(MessageOf<ESaveError>([] { OpenUrlForWriting("file://c:/x"); }),
            "Cannot convert URL to a filename: \"file://c:/x\"");
}

// (Symbolic links and file modes are the POSIX file systems'.)
#if !defined(_WIN32)
TEST(Download, WritingThroughSymbolicLinksReplacesTheTarget) {
  TTempDir T;
  ASSERT_EQ(::mkdir((T / "data").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((T / "other").c_str(), 0755), 0);
  WriteFile(T / "data/x.txt", "old");
  ::chmod((T / "data/x.txt").c_str(), 0600);
  ASSERT_EQ(::symlink((T / "data/x.txt").c_str(), (T / "other/abs.txt").c_str()), 0);
  // A relative target counts from the directory of the link, not from the current one, so this
  // reaches data/x.txt only if the link is resolved from other.
  ASSERT_EQ(::symlink("../data/x.txt", (T / "other/rel.txt").c_str()), 0);
  ASSERT_EQ(::symlink("../data/new.txt", (T / "other/dangling.txt").c_str()), 0);
  const auto Entries = [](const std::string& Dir) { return tavrel::testing::EntriesIn(Dir); };
  for (const char* Link : {"other/abs.txt", "other/rel.txt"}) {
    SCOPED_TRACE(Link);
    TMemoryStream M;
    // The link's own name is the content, so the second pass cannot succeed on what the first one
    // left in the file.
    M.WriteBuffer(Link, static_cast<int64_t>(std::strlen(Link)));
    StreamSaveToUrl(M, FilenameToFileUrl(T / Link));
    struct stat St;
    // lstat looks at the link itself, while the stat below follows it to the target, whose mode
    // has to stay 0600.
    ASSERT_EQ(::lstat((T / Link).c_str(), &St), 0);
    EXPECT_TRUE(S_ISLNK(St.st_mode));  // still the link
    EXPECT_EQ(ReadFile(T / "data/x.txt"), Link);
    ASSERT_EQ(::stat((T / "data/x.txt").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);
  }
  {
    // The target does not exist yet. Writing through the link has to create data/new.txt and keep
    // the link, which the count of 3 entries in other confirms.
    std::unique_ptr<TStream> S = OpenUrlForWriting(FilenameToFileUrl(T / "other/dangling.txt"));
    S->WriteBuffer("made", 4);
  }
  EXPECT_EQ(ReadFile(T / "data/new.txt"), "made");
  EXPECT_EQ(Entries(T / "data"), 2);  // no temporary files left behind
  EXPECT_EQ(Entries(T / "other"), 3);
}
#endif

TEST(Download, StreamSaveToUrl) {
  TTempDir T;
  const std::string OldConfig = ApplicationConfigOverride;
  ApplicationConfigOverride = FilenameToFileUrl(T / "config/");
  TMemoryStream M;
  M.WriteBuffer("memory", 6);  // saved whole, whatever its position
  StreamSaveToUrl(M, "tavrel-config:/saves/s1.json");
  EXPECT_EQ(ReadFile(T / "config/saves/s1.json"), "memory");
  ApplicationConfigOverride = OldConfig;

  TFileStream F(T / "config/saves/s1.json", fmOpenRead);
  // Skipping two bytes of "memory" leaves "mory". The memory stream above was saved in full
  // although its position stood at the end.
  F.SetPosition(2);
  StreamSaveToUrl(F, T / "copy.txt");  // any other stream from its position
  EXPECT_EQ(ReadFile(T / "copy.txt"), "mory");

  EXPECT_THROW(StreamSaveToUrl(M, "data:,x"), EDownloadError);

  // A memory stream is saved through the URL's own protocol, not as a local file.
  static std::string Saved;
  // The stream is gone when the test wants its contents, so the destructor copies them out. Saved
  // is static because a local class cannot use the function's ordinary variables. It also shows
  // that StreamSaveToUrl frees the stream before it returns.
  struct TCapture : TMemoryStream {
    ~TCapture() override { Saved.assign(reinterpret_cast<const char*>(Memory()), static_cast<size_t>(Size())); }
  };
  RegisterUrlProtocol("capture", nullptr,
                      TUrlWriteEvent(+[](const std::string&) -> std::unique_ptr<TStream> {
                        return std::make_unique<TCapture>();
                      }));
  StreamSaveToUrl(M, "capture:/x.bin");
  EXPECT_EQ(Saved, "memory");
  UnregisterUrlProtocol("capture");
  // A device that refuses the data: the failure is an ESaveError. (Windows has no such device.)
#if !defined(_WIN32)
  struct stat St;
  // On Linux this device opens normally and fails each write as if the disk were full. Systems
  // without it skip the check.
  if (::stat("/dev/full", &St) == 0 && S_ISCHR(St.st_mode)) {
    TMemoryStream Big;
    Big.SetSize(1 << 20);
    EXPECT_EQ(MessageOf<ESaveError>([&] { StreamSaveToUrl(Big, "/dev/full"); }),
              "Error when saving \"/dev/full\": Stream write error");
  }
#endif
}

TEST(TextReader, Lines) {
  // Each of \r\n, \n\r, \r and \n ends one line, so "a\r\nb\n\rc\r" has three lines. An ending at
  // the very end of the data does not start another, empty line.
  const struct {
    std::string Data;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"a\r\nb\n\rc\r", {"a", "b", "c"}},
      {"\n\n", {"", ""}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
      {"x", {"x"}},
      {std::string(250, 'L') + "\n" + std::string(99, 'M') + "\r\n" + std::string(100, 'N'),
       {std::string(250, 'L'), std::string(99, 'M'), std::string(100, 'N')}},
  };
  for (const auto& C : Cases) {
    TMemoryStream M;
    if (!C.Data.empty()) M.WriteBuffer(C.Data.data(), static_cast<int64_t>(C.Data.size()));
    // Writing left the position at the end, and the reader starts from wherever the stream stands.
    M.SetPosition(0);
    TTavrelTextReader R(&M, false);
    for (const std::string& L : C.Lines) EXPECT_EQ(R.ReadLine(), L);
    EXPECT_TRUE(R.Eof());
    // Reading past the end gives an empty string and no error, the same result as for an empty
    // line. Only Eof tells the two apart.
    EXPECT_EQ(R.ReadLine(), "");
    EXPECT_TRUE(R.Eof());
  }
}

TEST(TextReader, Tokens) {
  TTempDir T;
  WriteFile(T / "t.txt", "  12 3.5\n-1\t" + std::string(150, 'w') + "\r\n1 2.5e1 -0.5");
  std::unique_ptr<TTavrelTextReader> R = TTavrelTextReader::CreateFromUrl(T / "t.txt");
  EXPECT_EQ(R->ReadInteger(), 12);
  EXPECT_EQ(R->ReadSingle(), 3.5f);
  EXPECT_EQ(R->ReadToken(), "-1");
  EXPECT_EQ(R->ReadToken(), std::string(150, 'w'));
  // The vector takes the next three tokens, across whatever blanks or line ends separate them, and
  // exponents are accepted: 2.5e1 is 25.
  EXPECT_TRUE(TVector3::PerfectlyEquals(R->ReadVector3(), TVector3{1, 25, -0.5f}));
  EXPECT_EQ(R->ReadToken(), "");
  EXPECT_TRUE(R->Eof());

  TMemoryStream M;
  M.WriteBuffer("abc 1,5", 7);
  M.SetPosition(0);
  TTavrelTextReader R2(&M, false);
  EXPECT_THROW(R2.ReadInteger(), EConvertError);
  EXPECT_THROW(R2.ReadSingle(), EConvertError);
  EXPECT_THROW(TTavrelTextReader::CreateFromUrl(T / "none.txt"), EDownloadError);
}
