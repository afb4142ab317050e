/*
 * Turns URLs into streams for reading and writing through a registry of protocols. A
 * TTavrelDownload resolves tavrel-data: and tavrel-config: URLs, finds the protocol, and then
 * either reads at once through OnRead or hands over to an asynchronous reader that Update polls
 * until it ends; both ways pass the result through ApplyUrlReadOptions. Writing starts in
 * OpenUrlForWriting, and regular local files are written under a temporary name that replaces the
 * target in FinishUrlWriting, so a writer calls that last to learn of errors. The text reader at
 * the end splits a stream into lines and tokens.
 */
#include "files/TavrelDownload.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "base/TavrelLog.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelGzip.h"
#include "files/TavrelInternalDataUri.h"
#include "files/TavrelInternalHttp.h"
#include "files/TavrelInternalSafeFile.h"
#include "base/TavrelApplicationProperties.h"
#include "files/TavrelInternalUri.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "base/TavrelInternalPlatform.h"

namespace tavrel {

bool EnableBlockingDownloads = false;
bool LogUrlLoading = false;

// Registry ----------------------------------------------------------------------------------------

bool TRegisteredProtocol::MimeTypeFromExtension() const {
  // No flag is stored: the answer is whether the query event is the extension handler. Setting
  // false therefore clears any handler, a custom one included, so a custom OnQueryMimeType has to
  // be assigned after SetMimeTypeFromExtension.
  return OnQueryMimeType == TUrlQueryMimeTypeEvent(&MimeTypeFromUrlExtension);
}

void TRegisteredProtocol::SetMimeTypeFromExtension(bool Value) {
  if (Value) OnQueryMimeType = TUrlQueryMimeTypeEvent(&MimeTypeFromUrlExtension);
  else OnQueryMimeType = nullptr;
}

TRegisteredProtocol* TRegisteredProtocols::Find(const std::string& Name) const {
  const std::string L = LowerCase(Name);
  for (const auto& P : FItems)
    if (P->Name == L) return P.get();
  return nullptr;
}

TRegisteredProtocol* TRegisteredProtocols::Add(const std::string& Name) {
  if (Find(Name)) throw EProtocolAlreadyRegistered(Format("URL protocol \"%s\" is already registered", Name));
  // The empty name is let through, since it stands for plain file paths without a protocol.
  if (!Name.empty() && !URIValidProtocol(Name))
    throw Exception(Format(
        "URL protocol name \"%s\" is invalid (see URIValidProtocol for the requirements on protocol name)", Name));
  auto P = std::make_unique<TRegisteredProtocol>();
  // Find and Remove rely on stored names being lower case: they lower just the name asked for, so
  // "HTTP" finds "http".
  P->Name = LowerCase(Name);
  FItems.push_back(std::move(P));
  // Entries are held by pointer, so the returned address stays valid while others are added, until
  // Remove or the end of the registry.
  return FItems.back().get();
}

void TRegisteredProtocols::Remove(const std::string& Name) {
  const std::string L = LowerCase(Name);
  for (auto It = FItems.begin(); It != FItems.end(); ++It)
    if ((*It)->Name == L) {
      FItems.erase(It);
      return;
    }
}

namespace {

void WarnEarlyFileAccess(const std::string& Url) {
  if (!ApplicationProperties()->FilesAccessible())
    LogWarningNoCategory(Format(
        "Opening file \"%s\" before the Application.OnInitialize was called. This is not reliable on mobile "
        "platforms (Android, iOS). This usually happens if you open a file from the \"initialization\" section of "
        "a unit. You should do it in Application.OnInitialize instead.",
        Url));
}

}  // namespace

std::string SafeFileTemplate(const std::string& Target) { return Target + ".tmp-XXXXXX"; }

// Must match SafeFileTemplate: the same ".tmp-" and exactly six letters or digits. For the target
// "a.xml", "a.xml.tmp-Ab12Z9" matches, while "a.xml.tmp-old" and "a.xml.tmp-Ab-2Z9" do not.
bool IsSafeFileTemporaryOf(const std::string& Target, const std::string& Name) {
  const std::string Prefix = Target + ".tmp-";
  if (Name.size() != Prefix.size() + 6 || Name.compare(0, Prefix.size(), Prefix) != 0) return false;
  for (size_t I = Prefix.size(); I < Name.size(); ++I) {
    const char C = Name[I];
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'))) return false;
  }
  return true;
}

// The reference is writable, so the system calls behind a save can be replaced; the stream below
// fetches the table anew in each method that uses it.
TSafeFileCalls& SafeFileCalls() {
  static TSafeFileCalls Calls = PlatformSafeFileCalls();
  return Calls;
}

namespace {

// A local file written under a temporary name in the same directory, which replaces the target
// when the write completes: the data is flushed to the disk before the rename, and the folder's
// entry after it, so that a power cut leaves the old file or the new one. Freed during an
// exception, or failing at any step, it removes its temporary file and leaves the target
// untouched; the error names the system's cause.
class TSafeFileWriteStream : public TStream {
 public:
  explicit TSafeFileWriteStream(const std::string& FileName)
      : FFileName(FileName), FExceptions(std::uncaught_exceptions()) {
    RemoveStaleSafeFileTemporaries(FileName);
    std::string Template = SafeFileTemplate(FileName);
    // CreateTemporary fills in the X characters in place, so it needs a writable, zero-terminated
    // copy; the real name is read back from it below.
    std::vector<char> Buf(Template.begin(), Template.end());
    Buf.push_back('\0');
    FHandle = SafeFileCalls().CreateTemporary(Buf.data());
    if (FHandle < 0) throw EFCreateError("Cannot create file \"" + FileName + "\": " + platform::ErrorText(errno));
    FTempName = Buf.data();
    // The new file gets the old file's permissions, or the usual ones for a new file.
    platform::GivePermissionsOf(FHandle, FileName);
  }
  ~TSafeFileWriteStream() override {
    if (FHandle < 0) return;
    // The count taken at construction tells an exception thrown since then from one already under
    // way: a stream made during unwinding starts at 1 and is still saved at 1, but dropped at 2.
    if (std::uncaught_exceptions() > FExceptions) {
      Discard();
      return;
    }
    // A destructor must not throw, so a failed save ends here as a warning. Callers that need to
    // know call FinishUrlWriting first, after which the handle is -1 and nothing is left to do.
    try {
      Finish();
    } catch (const std::exception& E) {
      LogWarning("File", E.what());
    }
  }
  int64_t Read(void* Buffer, int64_t Count) override {
    if (FHandle < 0 || Count <= 0) return 0;
    return std::max<int64_t>(platform::FileRead(FHandle, Buffer, Count), 0);
  }
  // Writes everything or raises EWriteError with the cause (a full disk, a file-size limit).
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (FHandle < 0 || Count <= 0) return 0;
    if (FWriteError) throw WriteError(FWriteError);
    auto* P = static_cast<const uint8_t*>(Buffer);
    int64_t Done = 0;
    while (Done < Count) {
      // The system may take less than asked: of 100 bytes it may accept 60, and the next turn
      // offers the other 40. An interrupted call is repeated, and a result of 0 counts as an I/O
      // error, since the loop could otherwise go on without progress.
      const ssize_t N = SafeFileCalls().Write(FHandle, P + Done, static_cast<size_t>(Count - Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) {
        FWriteError = N < 0 ? errno : EIO;
        throw WriteError(FWriteError);
      }
      Done += N;
    }
    return Done;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (FHandle < 0) return -1;
    return platform::FileSeek(FHandle, Offset, Origin);
  }
  void SetSize(int64_t NewSize) override {
    if (FHandle < 0) throw EWriteError("Stream write error");
    if (!platform::FileTruncate(FHandle, NewSize)) {
      // Remembered like a failed write, so later writes and Finish fail too.
      FWriteError = errno;
      throw WriteError(FWriteError);
    }
  }
  // Flushes the temporary file to the disk, closes it and moves it over the target. A second
  // handle keeps the file claimed between the close (whose error fails the save) and the rename.
  void Finish() {
    if (FHandle < 0) return;
    const TSafeFileCalls& C = SafeFileCalls();
    // The first error wins. After one, the remaining steps towards the rename are skipped, but the
    // handle is still closed and the temporary file removed.
    int Error = FWriteError;
    if (!Error && C.SyncFile(FHandle) != 0) Error = errno;
    int Kept = -1;
    if (!Error && (Kept = C.Keep(FHandle)) < 0) Error = errno;
    const int Handle = FHandle;
    // Cleared before anything can throw, so that the destructor neither closes the handle again
    // nor retries the save.
    FHandle = -1;
    if (C.Close(Handle) != 0 && !Error) Error = errno;
    if (!Error && C.Rename(FTempName.c_str(), FFileName.c_str()) != 0) Error = errno;
    if (Error) {
      C.Remove(FTempName.c_str());
      if (Kept >= 0) C.Close(Kept);
      throw WriteError(Error);
    }
    C.Close(Kept);
    // The new file is in place; a folder that cannot be flushed only loses the durability.
    const size_t Slash = FFileName.find_last_of(platform::PathDelimiters);
    // "a.txt" gives ".", "/a.txt" gives "/" (cutting at the slash would leave an empty name), and
    // "/d/a.txt" gives "/d".
    const std::string Folder = Slash == std::string::npos ? "."
                               : Slash == 0               ? FFileName.substr(0, 1)
                                                          : FFileName.substr(0, Slash);
    if (C.SyncFolder(Folder.c_str()) != 0)
      LogWarning("File", "Cannot flush the folder \"" + Folder + "\" to the disk: " + platform::ErrorText(errno));
  }

 private:
  EWriteError WriteError(int Error) const {
    return EWriteError("Cannot write file \"" + FFileName + "\": " + platform::ErrorText(Error));
  }
  void Discard() {
    const TSafeFileCalls& C = SafeFileCalls();
    C.Close(FHandle);
    FHandle = -1;
    C.Remove(FTempName.c_str());
  }
  std::string FFileName, FTempName;
  int FHandle = -1;
  int FExceptions;
  int FWriteError = 0;  // errno of a failed write; the file is then never put in place
};

// Makes each missing level from the outside in: "/home/u" gives "", which is skipped, then
// "/home", then "/home/u". An existing level that is no directory ends it with false, as does a
// failed creation; levels already made stay.
bool CreateDirectories(const std::string& Dir) {
  std::string Partial;
  size_t Start = 0;
  while (Start <= Dir.size()) {
    size_t Slash = Dir.find_first_of(platform::PathDelimiters, Start);
    if (Slash == std::string::npos) Slash = Dir.size();
    Partial = Dir.substr(0, Slash);
    Start = Slash + 1;
    // (A drive "C:" alone is no folder to make.)
    if (Partial.empty() || (Partial.size() == 2 && Partial[1] == ':')) continue;
    platform::TPathStatus St;
    if (platform::PathStatus(Partial, St)) {
      if (!St.Directory) return false;
      continue;
    }
    if (!platform::CreateFolder(Partial)) return false;
  }
  return true;
}

std::unique_ptr<TStream> LocalFileRead(const std::string& Url, std::string& MimeType) {
  WarnEarlyFileAccess(Url);
  const std::string Name = UrlToLocalFilename(Url);
  if (Name.empty()) throw EDownloadError(Format("Cannot convert URL \"%s\" to filename", Url));
  auto S = std::make_unique<TFileStream>(Name, fmOpenRead);
  MimeType = MimeTypeOfUrl(Url);
  return S;
}

// The file that writing to Name changes: Name itself, or the final target when Name is a
// symbolic link (a relative link is relative to the link's directory). So saving through a
// link replaces the target, not the link. A dangling link gives its missing target.
std::string SymbolicLinkTarget(const std::string& Name) {
  std::string Path = Name;
  // The hop limit ends a cycle of links, which would otherwise loop forever. A link "/d/a" with
  // the text "b/c" continues at "/d/b/c"; a text beginning with "/" replaces the whole path.
  for (int Hops = 0; Hops < 40; ++Hops) {
    std::string Target = platform::LinkText(Path);
    if (Target.empty()) return Path;
    if (Target[0] != '/') {
      const size_t Slash = Path.rfind('/');
      Target = (Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1)) + Target;
    }
    Path = Target;
  }
  throw EFCreateError("Cannot create file \"" + Name + "\": " + std::strerror(ELOOP));
}

std::unique_ptr<TStream> LocalFileWrite(const std::string& Url) {
  const std::string LinkOrName = UrlToLocalFilename(Url);
  if (LinkOrName.empty()) throw ESaveError(Format("Cannot convert URL to a filename: \"%s\"", Url));
  // Resolved before the directory is derived, because the temporary file has to lie beside the
  // final target for the rename to replace it.
  const std::string Name = SymbolicLinkTarget(LinkOrName);
  const size_t Slash = Name.find_last_of(platform::PathDelimiters);
  const std::string Dir = Slash == std::string::npos ? std::string() : Name.substr(0, Slash);
  if (!Dir.empty() && !CreateDirectories(Dir))
    throw Exception(Format("Cannot create directory \"%s\" for filename \"%s\"", Dir, Name));
  // A device or pipe is written in place; a regular file is replaced only when the write completes.
  platform::TPathStatus St;
  if (platform::PathStatus(Name, St) && !St.Regular && !St.Directory)
    return std::make_unique<TFileStream>(Name, fmOpenWrite);
  return std::make_unique<TSafeFileWriteStream>(Name);
}

TUrlExistence LocalExists(const std::string& Url) {
  const std::string Name = UrlToLocalFilename(Url);
  if (Name.empty()) {
    LogWarningNoCategory("UriExists value for empty URL is not defined");
    return uxUnknown;
  }
  platform::TPathStatus St;
  if (!platform::PathStatus(Name, St)) return uxMissing;
  return St.Directory ? uxDirectory : uxFile;
}

TUrlExistence DataExists(const std::string& Url) {
  if (DataIndexLookupHook) {
    const TUrlParts P = ParseUrl(Url, true);
    std::string Rel = P.Path + P.Document;
    if (!Rel.empty() && Rel[0] == '/') Rel.erase(0, 1);
    // An answer from the index is final, a missing entry included; -1 goes on to ask the resolved
    // URL. The leading slash was dropped because index paths are relative to the data directory.
    const int R = DataIndexLookupHook(Rel);
    if (R == 0) return uxMissing;
    if (R == 2) return uxDirectory;
    if (R == 1) return uxFile;
  }
  return UriExists(ResolveTavrelDataUrl(Url));
}

TUrlExistence ConfigExists(const std::string& Url) { return UriExists(ResolveTavrelConfigUrl(Url, true)); }

std::unique_ptr<TStream> DataUriRead(const std::string& Url, std::string& MimeType) {
  TDataURI D;
  D.SetUriText(Url);
  if (!D.IsValid()) throw EDownloadError("Invalid data: URI scheme");
  MimeType = D.MimeType();
  return D.TakeStream();
}

TUrlExistence AlwaysFile(const std::string&) { return uxFile; }

void DataUriMime(const std::string& Url, std::string& MimeType, bool& Gzipped) {
  TDataURI D;
  D.SetQuiet(true);
  D.SetUriText(Url);
  // A mere query about a malformed URI gives an empty type, while DataUriRead raises for the same
  // URI.
  MimeType = D.IsValid() ? D.MimeType() : std::string();
  Gzipped = false;
}

// The script protocols deliver their text; whether it may run is decided where scripts run.
std::unique_ptr<TStream> ScriptText(const std::string& Url) {
  auto S = std::make_unique<TMemoryStream>();
  // Everything after the first colon is passed on as it stands, later colons included:
  // "javascript:a:b" gives "a:b". With nothing after the colon the stream is empty.
  const size_t Colon = Url.find(':');
  if (Colon != std::string::npos && Colon + 1 < Url.size())
    S->WriteBuffer(Url.data() + Colon + 1, static_cast<int64_t>(Url.size() - Colon - 1));
  // Writing leaves the position at the end; a reader has to start at 0.
  S->SetPosition(0);
  return S;
}

std::unique_ptr<TStream> ScriptJavaScript(const std::string& Url, std::string& MimeType) {
  MimeType = "application/javascript";
  return ScriptText(Url);
}
std::unique_ptr<TStream> ScriptTavrel(const std::string& Url, std::string& MimeType) {
  MimeType = "text/x-tavrelscript";
  return ScriptText(Url);
}
std::unique_ptr<TStream> ScriptCompiled(const std::string& Url, std::string& MimeType) {
  MimeType = "text/x-tavrel-compiled";
  return ScriptText(Url);
}
void MimeJavaScript(const std::string&, std::string& MimeType, bool& Gzipped) {
  MimeType = "application/javascript";
  Gzipped = false;
}
void MimeTavrel(const std::string&, std::string& MimeType, bool& Gzipped) {
  MimeType = "text/x-tavrelscript";
  Gzipped = false;
}
void MimeCompiled(const std::string&, std::string& MimeType, bool& Gzipped) {
  MimeType = "text/x-tavrel-compiled";
  Gzipped = false;
}

void RegisterBuiltInProtocols(TRegisteredProtocols& R) {
  // These have a reader class and no OnRead, so even a synchronous download of them goes through
  // FReader.
  for (const char* Name : {"http", "https"}) {
    TRegisteredProtocol* P = R.Add(Name);
    P->AsyncReaderClass = &MakeAsynchronousReader<THttpClientReader>;
    P->SetMimeTypeFromExtension(true);
  }
  for (const char* Name : {"", "file"}) {
    TRegisteredProtocol* P = R.Add(Name);
    P->OnRead = TUrlReadEvent(&LocalFileRead);
    P->OnWrite = TUrlWriteEvent(&LocalFileWrite);
    P->OnExists = TUrlExistsEvent(&LocalExists);
    P->SetMimeTypeFromExtension(true);
  }
  {
    // Neither tavrel-config nor tavrel-data gets OnRead or OnWrite: TTavrelDownload::Start and
    // OpenUrlForWriting resolve both to another URL before they look up the protocol.
    TRegisteredProtocol* P = R.Add("tavrel-config");
    P->OnExists = TUrlExistsEvent(&ConfigExists);
    P->SetMimeTypeFromExtension(true);
  }
  {
    TRegisteredProtocol* P = R.Add("tavrel-data");
    P->OnExists = TUrlExistsEvent(&DataExists);
    P->SetMimeTypeFromExtension(true);
  }
  {
    TRegisteredProtocol* P = R.Add("data");
    P->OnRead = TUrlReadEvent(&DataUriRead);
    P->OnExists = TUrlExistsEvent(&AlwaysFile);
    P->OnQueryMimeType = TUrlQueryMimeTypeEvent(&DataUriMime);
  }
  for (const char* Name : {"ecmascript", "javascript", "vrmlscript"}) {
    TRegisteredProtocol* P = R.Add(Name);
    P->OnRead = TUrlReadEvent(&ScriptJavaScript);
    P->OnQueryMimeType = TUrlQueryMimeTypeEvent(&MimeJavaScript);
  }
  for (const char* Name : {"tavrelscript", "vemriscript"}) {
    TRegisteredProtocol* P = R.Add(Name);
    P->OnRead = TUrlReadEvent(&ScriptTavrel);
    P->OnQueryMimeType = TUrlQueryMimeTypeEvent(&MimeTavrel);
  }
  {
    TRegisteredProtocol* P = R.Add("compiled");
    P->OnRead = TUrlReadEvent(&ScriptCompiled);
    P->OnQueryMimeType = TUrlQueryMimeTypeEvent(&MimeCompiled);
  }
}

}  // namespace

TRegisteredProtocols& RegisteredProtocols() {
  static std::unique_ptr<TRegisteredProtocols> R;
  // Built on first use, so a registration made during another unit's initialisation finds the
  // built-in protocols in place whatever the order, and a clash with one of them raises in Add.
  if (!R) {
    R = std::make_unique<TRegisteredProtocols>();
    RegisterBuiltInProtocols(*R);
  }
  return *R;
}

TRegisteredProtocol* RegisterUrlProtocol(const std::string& Name, const TUrlReadEvent& OnRead,
                                         const TUrlWriteEvent& OnWrite, TUrlAsynchronousReaderClass AsyncReaderClass,
                                         bool MimeTypeFromExtension) {
  TRegisteredProtocol* P = RegisteredProtocols().Add(Name);
  P->OnRead = OnRead;
  P->OnWrite = OnWrite;
  P->AsyncReaderClass = AsyncReaderClass;
  P->SetMimeTypeFromExtension(MimeTypeFromExtension);
  return P;
}

TRegisteredProtocol* FindRegisteredProtocol(const std::string& Name) { return RegisteredProtocols().Find(Name); }

void UnregisterUrlProtocol(const std::string& Name) { RegisteredProtocols().Remove(Name); }

// Reading options ---------------------------------------------------------------------------------

std::unique_ptr<TStream> ApplyUrlReadOptions(std::unique_ptr<TStream> S, TUrlReadOptions Options,
                                             const std::string& Url) {
  if (Options.Contains(uroGunzip)) {
    // The decompressor takes over S. Without uroForceMemoryStream it is returned with nothing
    // decoded yet, so corrupt data or an exceeded limit shows up in the caller's reads, not here.
    auto G = std::make_unique<TGZFileStream>(std::move(S), false);
    G->SetOutputLimit(MaxDownloadBytes,
                      Format("Decompressed data of \"%s\" is larger than the download limit of %d bytes "
                             "(MaxDownloadBytes)",
                             UrlForDisplay(Url), MaxDownloadBytes));
    if (!Options.Contains(uroForceMemoryStream)) return G;
    auto M = std::make_unique<TMemoryStream>();
    uint8_t Buf[10000];
    for (;;) {
      const int64_t N = G->Read(Buf, sizeof(Buf));
      if (N <= 0) break;
      M->WriteBuffer(Buf, N);
    }
    M->SetPosition(0);
    return M;
  }
  if (Options.Contains(uroForceMemoryStream)) {
    // Already in memory: returned as it is, its position included.
    if (dynamic_cast<TMemoryStream*>(S.get())) return S;
    // A stream that knows its size and position (a file) is rewound and read whole; one that
    // cannot seek (the decoder of a base64 data URI, a decompressor) is read in blocks to its
    // end, as is a file that turns out shorter than it said.
    int64_t Size = -1;
    try {
      if (S->Position() != 0) S->SetPosition(0);
      Size = S->Size();
    } catch (const Exception&) {
      Size = -1;
    }
    // The bytes go straight into the memory stream's storage, in reads as large as the room
    // left (a file of known size: one read), never through a buffer between.
    auto M = std::make_unique<TMemoryStream>();
    std::vector<uint8_t>& Data = M->Data();
    // Makes room for up to 1 GiB at once; beyond that, the storage grows in the loop as bytes
    // really arrive.
    if (Size > 0) Data.resize(static_cast<size_t>(std::min<int64_t>(Size, int64_t(1) << 30)));
    size_t Total = 0;
    uint8_t Probe[4096];
    for (;;) {
      if (Total == Data.size()) {
        // Full (or nothing promised): whether more comes is asked with a small read, so that a
        // file of the size it said is not moved into larger storage only to find its end.
        const int64_t N = S->Read(Probe, sizeof(Probe));
        if (N <= 0) break;
        // Grows by half plus 64 KiB, so that the data is moved few times. With an unknown size, a
        // first probe of 4096 bytes makes 65536 bytes of room; once these are full, another 4096
        // make it 163840.
        Data.resize(std::max<size_t>(Total + static_cast<size_t>(N), Total + Total / 2 + 65536));
        std::memcpy(Data.data() + Total, Probe, static_cast<size_t>(N));
        Total += static_cast<size_t>(N);
        continue;
      }
      const int64_t N = S->Read(Data.data() + Total, static_cast<int64_t>(Data.size() - Total));
      if (N <= 0) break;
      Total += static_cast<size_t>(N);
    }
    // Cuts off room that was never filled; its zeros would otherwise count as content.
    Data.resize(Total);
    M->SetPosition(0);
    return M;
  }
  return S;
}

// TTavrelDownload ---------------------------------------------------------------------------------

void TUrlAsynchronousReader::Start() {
  State = dlRunning;
  ExpectedBytes = -1;
}

TTavrelDownload::TTavrelDownload(TComponent* Owner) : TComponent(Owner) {}

TTavrelDownload::~TTavrelDownload() {
  // The update event holds a pointer to this object, so it has to go before the object does. The
  // application properties may be gone already, hence the null test.
  if (FListensToUpdate)
    if (TTavrelApplicationProperties* P = ApplicationProperties(false))
      P->OnUpdate().Remove(TNotifyEvent(this, &TTavrelDownload::UpdateEvent));
  // The reader points into this object's form fields, request body and headers, so it is freed
  // before them.
  FReader.reset();
  ReleaseContent();
}

// FContent is null afterwards in both cases, so a repeated call does nothing.
void TTavrelDownload::ReleaseContent() {
  if (FOwnsContent) FContent.reset();
  else (void)FContent.release();  // the caller took it
}

void TTavrelDownload::SetContent(std::unique_ptr<TStream> Value) {
  ReleaseContent();
  FContent = std::move(Value);
}

void TTavrelDownload::SetUrl(const std::string& Value) {
  if (Value == FUrl) return;
  if (FState == dlRunning) throw Exception("Cannot change URL when downloading");
  FUrl = Value;
}

void TTavrelDownload::SetOptions(TUrlReadOptions Value) {
  if (Value == FOptions) return;
  if (FState == dlRunning) throw Exception("Cannot change Options when downloading");
  FOptions = Value;
}

void TTavrelDownload::AddHeader(const std::string& Name, const std::string& Value) {
  FRequestHeaderNames.Add(Name);
  FRequestHeaderValues.Add(Value);
}

void TTavrelDownload::UpdateEvent(TObject*) { Update(); }

// Failures reach the caller in two ways. An unresolvable URL or a failing OnRead ends in dlFailed
// and calls OnFinished. An unknown protocol, one that cannot be read, or an asynchronous reader
// that cannot start sets dlFailed and throws EDownloadError, without OnFinished.
void TTavrelDownload::Start() {
  ReleaseContent();
  FReader.reset();
  FErrorText.clear();
  FMimeType.clear();
  FExpectedBytes = -1;
  FReceivedBytes = 0;
  FResponseCode = 0;
  FResponseHeaders.Clear();
  FGenericMimeWarned = false;
  FState = dlRunning;

  // The listener stays across restarts; adding it again would poll the reader twice per update.
  if (!FListensToUpdate) {
    ApplicationProperties()->OnUpdate().Add(TNotifyEvent(this, &TTavrelDownload::UpdateEvent));
    FListensToUpdate = true;
  }

  FResolvedUrl = FUrl;
  std::string Protocol = GetUrlProtocol(FResolvedUrl);
  try {
    if (Protocol == "tavrel-data") {
      FResolvedUrl = ResolveTavrelDataUrl(FResolvedUrl);
      Protocol = GetUrlProtocol(FResolvedUrl);
    }
    // Tested after tavrel-data and on the protocol read anew, so a data URL that resolves to a
    // config one is resolved further.
    if (Protocol == "tavrel-config") {
      FResolvedUrl = ResolveTavrelConfigUrl(FResolvedUrl, true);
      Protocol = GetUrlProtocol(FResolvedUrl);
    }
  } catch (const std::exception& E) {
    FState = dlFailed;
    FErrorText = Format("Error when downloading \"%s\": ", UrlForDisplay(FUrl, false)) +
                 ExceptionMessageText(E);
    DoFinished();
    return;
  }

  if (LogUrlLoading) LogWrite("Loading", "\"" + UrlForDisplay(FResolvedUrl) + "\"");

  TRegisteredProtocol* P = FindRegisteredProtocol(Protocol);
  if (!P) {
    FState = dlFailed;
    FErrorText = Format("Downloading from protocol \"%s\" is not supported", Protocol);
    throw EDownloadError(FErrorText);
  }
  // Kept for Update, which puts it in place of a generic type from the server; empty when the
  // protocol does not go by the extension.
  FExtensionMimeType = P->MimeTypeFromExtension() ? MimeTypeOfUrl(FResolvedUrl) : std::string();

  if (P->AsyncReaderClass) {
    FReader = P->AsyncReaderClass();
    FReader->Url = FResolvedUrl;
    FReader->Synchronous = FSynchronous;
    FReader->HttpMethod = FHttpMethod;
    FReader->FormFields = &FFormFields;
    FReader->RequestBody = FRequestBody.get();
    FReader->RequestHeaderNames = &FRequestHeaderNames;
    FReader->RequestHeaderValues = &FRequestHeaderValues;
    try {
      FReader->Start();
    } catch (const std::exception& E) {
      // A reader that cannot start leaves the download failed, not running.
      FReader.reset();
      FState = dlFailed;
      FErrorText = Format("Error when downloading \"%s\": ", UrlForDisplay(FUrl, false)) +
                   ExceptionMessageText(E);
      throw EDownloadError(FErrorText);
    }
    return;
  }
  if (!P->OnRead) {
    FState = dlFailed;
    FErrorText = Format("Cannot read URLs with protocol \"%s\"", Protocol);
    throw EDownloadError(FErrorText);
  }
  try {
    std::string Mime;
    std::unique_ptr<TStream> S = P->OnRead(FResolvedUrl, Mime);
    FMimeType = Mime;
    S = ApplyUrlReadOptions(std::move(S), FOptions, FUrl);
    SetContent(std::move(S));
    FState = dlDone;
    int64_t Size = -1;
    // A stream that cannot tell its size is still a good download: the expected count is then -1
    // and the received count 0.
    try {
      Size = FContent->Size();
    } catch (const std::exception&) {
      Size = -1;
    }
    FExpectedBytes = Size;
    FReceivedBytes = Size < 0 ? 0 : Size;
  } catch (const std::exception& E) {
    SetContent(nullptr);
    FState = dlFailed;
    FErrorText = Format("Error when downloading \"%s\": ", UrlForDisplay(FUrl, false)) +
                 ExceptionMessageText(E);
  }
  DoFinished();
}

void TTavrelDownload::Update() {
  // Called on every application update, so it has to do nothing before a start and after the end.
  if (FState != dlRunning || !FReader) return;
  FReader->Update();
  FState = FReader->State;
  FReceivedBytes = FReader->ReceivedBytes;
  FExpectedBytes = FReader->ExpectedBytes;
  FMimeType = FReader->MimeType;
  if (FMimeType == "application/octet-stream" && !FExtensionMimeType.empty()) {
    if (!FGenericMimeWarned) {
      LogWarningNoCategory(Format(
          "Server reports generic MIME type \"%s\" for URL \"%s\", using instead MIME type \"%s\" from the URL "
          "extension",
          FMimeType, UrlForDisplay(FResolvedUrl), FExtensionMimeType));
      FGenericMimeWarned = true;
    }
    FMimeType = FExtensionMimeType;
  }
  if (FState == dlFailed || FState == dlDone) {
    // A failed download can carry content too, and the options apply to it as well. If they fail,
    // a finished download becomes a failed one, while one that had failed already keeps its own
    // error and loses just the content.
    std::unique_ptr<TStream> C = std::move(FReader->Content);
    if (C) {
      try {
        C = ApplyUrlReadOptions(std::move(C), FOptions, FUrl);
      } catch (const std::exception& E) {
        C.reset();
        if (FState == dlDone) {
          FState = dlFailed;
          FReader->ErrorText = Format("Error when downloading \"%s\": ", UrlForDisplay(FUrl, false)) +
                               ExceptionMessageText(E);
        }
      }
    }
    SetContent(std::move(C));
    FResponseCode = FReader->ResponseCode;
    FResponseHeaders = std::move(FReader->ResponseHeaders);
    if (!FReader->ResolvedUrl.empty()) FResolvedUrl = FReader->ResolvedUrl;
    if (FState == dlFailed) FErrorText = FReader->ErrorText;
    FReader.reset();
    // Comes last because DoFinished deletes this object when the handler asks for it.
    DoFinished();
  }
}

void TTavrelDownload::WaitForFinish() {
  while (FState == dlRunning) {
    if (FReader) FReader->WaitStep();
    Update();
    // Tested again before the sleep, so that a download which has just ended returns without the
    // 10 ms delay.
    if (FState != dlRunning) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TTavrelDownload::DoFinished() {
  if (!OnFinished) return;
  bool FreeDownload = false;
  OnFinished(this, FreeDownload);
  if (FreeDownload) delete this;
}

std::unique_ptr<TStream> DownloadUrlWithMime(const std::string& Url, TUrlReadOptions Options, std::string& MimeType) {
  auto D = std::make_unique<TTavrelDownload>(nullptr);
  // With ownership off, destroying D leaves the content to the caller. A failed download may hold
  // content that nobody takes, so ownership is switched back on before the throw below.
  D->SetOwnsContent(false);
  D->SetUrl(Url);
  D->SetOptions(Options);
  D->SetSynchronous(true);
  D->Start();
  D->WaitForFinish();
  if (D->State() == dlFailed) {
    D->SetOwnsContent(true);
    throw EDownloadError(D->ErrorText());
  }
  MimeType = D->MimeType();
  std::unique_ptr<TStream> Result = D->TakeContent();
  return Result;
}

std::unique_ptr<TStream> DownloadUrl(const std::string& Url, TUrlReadOptions Options) {
  std::string Mime;
  return DownloadUrlWithMime(Url, Options, Mime);
}

// Writing -----------------------------------------------------------------------------------------

std::unique_ptr<TStream> OpenUrlForWriting(const std::string& Url, TUrlSaveOptions Options) {
  const std::string Protocol = GetUrlProtocol(Url);
  // Resolving calls this function again with the same options, so the resolved URL goes through
  // the same protocol checks and the gzip layer is added once, in the innermost call.
  if (Protocol == "tavrel-data") return OpenUrlForWriting(ResolveTavrelDataUrl(Url), Options);
  if (Protocol == "tavrel-config") return OpenUrlForWriting(ResolveTavrelConfigUrl(Url, false), Options);
  TRegisteredProtocol* P = FindRegisteredProtocol(Protocol);
  if (!P) throw ESaveError(Format("Saving of URL with protocol \"%s\" not possible", Protocol));
  if (!P->OnWrite) throw EDownloadError(Format("Cannot write URLs with protocol \"%s\"", Protocol));
  std::unique_ptr<TStream> S = P->OnWrite(Url);
  if (Options.Contains(usoGzip)) return std::make_unique<TGZFileStream>(std::move(S), true);
  return S;
}

// Raises every standard exception as ESaveError. Streams other than the two kinds below have no
// closing step here and are left as they are.
void FinishUrlWriting(TStream& Stream) {
  try {
    if (auto* G = dynamic_cast<TGZFileStream*>(&Stream)) {
      // The compressor ends first: its last bytes have to reach the stream below before that one
      // is flushed, closed and renamed. The other way round, the file put in place would be cut
      // short.
      G->Finish();
      FinishUrlWriting(G->Source());
    } else if (auto* F = dynamic_cast<TSafeFileWriteStream*>(&Stream)) {
      F->Finish();
    }
  } catch (const ESaveError&) {
    throw;
  } catch (const std::exception& E) {
    throw ESaveError(E.what());
  }
}

void StreamSaveToUrl(TStream& Stream, const std::string& Url) {
  // Opened outside the try block, so its errors arrive without the "Error when saving" prefix.
  std::unique_ptr<TStream> Out = OpenUrlForWriting(Url, {});
  try {
    // A memory stream is written whole, whatever its position; any other stream is copied from
    // where it stands to its end.
    if (auto* M = dynamic_cast<TMemoryStream*>(&Stream)) {
      if (M->Size() > 0) Out->WriteBuffer(M->Memory(), M->Size());
    } else {
      std::vector<uint8_t> Buf(100000);
      for (;;) {
        const int64_t N = Stream.Read(Buf.data(), static_cast<int64_t>(Buf.size()));
        if (N <= 0) break;
        Out->WriteBuffer(Buf.data(), N);
      }
    }
    FinishUrlWriting(*Out);
  } catch (const std::exception& E) {
    // Out is destroyed while this exception unwinds, which makes the safe file stream discard its
    // temporary file and leave the target as it was.
    throw ESaveError(Format("Error when saving \"%s\": %s", UrlForDisplay(Url, false), E.what()));
  }
}

std::string MimeTypeQueryOfUrl(const std::string& Url, bool& Gzipped) {
  std::string Mime;
  Gzipped = false;
  const std::string Protocol = GetUrlProtocol(Url);
  TRegisteredProtocol* P = FindRegisteredProtocol(Protocol);
  if (P && P->OnQueryMimeType) {
    P->OnQueryMimeType(Url, Mime, Gzipped);
    return Mime;
  }
  LogWarningNoCategory(Format("Querying MIME type for URL protocol \"%s\" not supported", Protocol));
  return std::string();
}

// Text reader -------------------------------------------------------------------------------------

TTavrelTextReaderWriter::~TTavrelTextReaderWriter() {
  if (FOwnsStream) delete FStream;
}

std::unique_ptr<TTavrelTextReader> TTavrelTextReader::CreateFromUrl(const std::string& Url) {
  std::unique_ptr<TStream> S = DownloadUrl(Url);
  // S is released after the reader exists, so a failed allocation still frees the stream; from
  // then on the reader's destructor deletes it.
  auto R = std::make_unique<TTavrelTextReader>(S.get(), true);
  (void)S.release();
  return R;
}

// Appends up to 100 bytes and returns false when nothing came. It may first drop the consumed
// front, once that is at least half the buffer, which sets FStart to 0 and shifts every index.
// Callers therefore keep offsets from FStart: with FStart 60 and I 100 in a buffer of 100, the
// offset 40 makes I 40 afterwards.
bool TTavrelTextReader::Refill() {
  if (FStart > 0 && FStart >= FBuffer.size() / 2) {
    FBuffer.erase(0, FStart);
    FStart = 0;
  }
  const size_t Old = FBuffer.size();
  FBuffer.resize(Old + 100);
  const int64_t N = FStream->Read(FBuffer.data() + Old, 100);
  FBuffer.resize(Old + static_cast<size_t>(N > 0 ? N : 0));
  return N > 0;
}

// Returns the line without its break; CR, LF, CR LF and LF CR each count as one break. Text after
// the last break is returned as a line too. An empty result can be an empty line or the end, which
// Eof tells apart when called beforehand.
std::string TTavrelTextReader::ReadLine() {
  size_t I = FStart;
  for (;;) {
    while (I < FBuffer.size() && FBuffer[I] != '\r' && FBuffer[I] != '\n') ++I;
    if (I < FBuffer.size()) break;
    const size_t Offset = I - FStart;
    if (!Refill()) {
      std::string Rest = FBuffer.substr(FStart);
      FBuffer.clear();
      FStart = 0;
      return Rest;
    }
    I = FStart + Offset;
  }
  const size_t LineLen = I - FStart;
  std::string Line = FBuffer.substr(FStart, LineLen);
  const char Break = FBuffer[I];
  size_t Consumed = LineLen + 1;
  // The break may be the last byte in the buffer with its partner still unread. Without this
  // refill, a CR LF split there would give an extra empty line. For "ab" and CR LF, Consumed goes
  // from 3 to 4.
  if (I + 1 >= FBuffer.size()) {
    const size_t Offset = I - FStart;
    Refill();
    I = FStart + Offset;
  }
  if (I + 1 < FBuffer.size()) {
    const char Next = FBuffer[I + 1];
    if ((Break == '\r' && Next == '\n') || (Break == '\n' && Next == '\r')) ++Consumed;
  }
  FStart += Consumed;
  return Line;
}

// Skips leading white space and stops in front of the white space that follows: after "12" is read
// from "12 abc", ReadLine returns " abc". An empty string means the end was reached.
std::string TTavrelTextReader::ReadToken() {
  auto IsWhite = [](char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' '; };
  for (;;) {
    while (FStart < FBuffer.size() && IsWhite(FBuffer[FStart])) ++FStart;
    if (FStart < FBuffer.size()) break;
    if (!Refill()) return std::string();
  }
  size_t I = FStart;
  for (;;) {
    while (I < FBuffer.size() && !IsWhite(FBuffer[I])) ++I;
    if (I < FBuffer.size()) break;
    const size_t Offset = I - FStart;
    if (!Refill()) {
      I = FStart + Offset;
      break;
    }
    I = FStart + Offset;
  }
  std::string Token = FBuffer.substr(FStart, I - FStart);
  FStart = I;
  return Token;
}

int32_t TTavrelTextReader::ReadInteger() { return StrToInt(ReadToken()); }

float TTavrelTextReader::ReadSingle() { return static_cast<float>(StrToFloatWithDot(ReadToken())); }

TVector3 TTavrelTextReader::ReadVector3() {
  TVector3 V;
  // Separate statements fix the reading order, so "1 2 3" gives X 1, Y 2, Z 3; as arguments of one
  // call the order would be unspecified.
  V.X = ReadSingle();
  V.Y = ReadSingle();
  V.Z = ReadSingle();
  return V;
}

// May read ahead, but what it reads stays in the buffer. White space counts as data: after the
// token "7" of "7" and a line feed, this is still false.
bool TTavrelTextReader::Eof() {
  if (FStart < FBuffer.size()) return false;
  return !Refill();
}

}  // namespace tavrel
