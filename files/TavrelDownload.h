// Reading and writing URLs: the registry of URL protocols, downloads (synchronous, and
// asynchronous over HTTP and HTTPS), saving, and a line and token reader over a URL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"
#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "math/TavrelVectors.h"

namespace tavrel {

TAVREL_EXCEPTION(EDownloadError, Exception);
TAVREL_EXCEPTION(ESaveError, Exception);
TAVREL_EXCEPTION(EProtocolAlreadyRegistered, Exception);

enum TUrlReadOption { uroForceMemoryStream, uroGunzip };
using TUrlReadOptions = TEnumSet<TUrlReadOption>;
enum TUrlSaveOption { usoGzip };
using TUrlSaveOptions = TEnumSet<TUrlSaveOption>;

enum TDownloadState { dlIdle, dlRunning, dlFailed, dlDone };
enum THttpRequestMethod { httpGet, httpPost, httpPut, httpDelete, httpOptions, httpHead };


class TUrlAsynchronousReader;
struct TFileInfo;

// Protocol callbacks. Streams they return are owned by the caller.
using TUrlReadEvent = TDelegate<std::unique_ptr<TStream>(const std::string& Url, std::string& MimeType)>;
using TUrlWriteEvent = TDelegate<std::unique_ptr<TStream>(const std::string& Url)>;
using TUrlExistsEvent = TDelegate<TUrlExistence(const std::string& Url)>;
using TUrlQueryMimeTypeEvent = TDelegate<void(const std::string& Url, std::string& MimeType, bool& Gzipped)>;
using TFoundFileEvent = TDelegate<void(const TFileInfo& FileInfo, bool& StopSearch)>;
using TUrlFindFilesEvent =
    TDelegate<void(const std::string& PathUrl, const std::string& Mask, const TFoundFileEvent& FoundFile, bool& StopSearch)>;
// A class of asynchronous readers: makes one reader per download.
using TUrlAsynchronousReaderClass = std::unique_ptr<TUrlAsynchronousReader> (*)();

template <class T>
std::unique_ptr<TUrlAsynchronousReader> MakeAsynchronousReader() {
  return std::make_unique<T>();
}

// One registered URL protocol.
class TRegisteredProtocol {
 public:
  TUrlReadEvent OnRead;
  TUrlWriteEvent OnWrite;
  TUrlAsynchronousReaderClass AsyncReaderClass = nullptr;
  TUrlExistsEvent OnExists;
  TUrlFindFilesEvent OnFindFiles;
  std::string Name;  // lower case; empty for plain file names
  TUrlQueryMimeTypeEvent OnQueryMimeType;

  // True when OnQueryMimeType is MimeTypeFromUrlExtension; setting false clears OnQueryMimeType.
  bool MimeTypeFromExtension() const;
  void SetMimeTypeFromExtension(bool Value);
};

// The registered protocols in registration order.
class TRegisteredProtocols {
 public:
  // The registration of Name (compared in lower case), or nullptr.
  TRegisteredProtocol* Find(const std::string& Name) const;
  // A new registration with all callbacks empty. Raises EProtocolAlreadyRegistered, or
  // Exception for an invalid name.
  TRegisteredProtocol* Add(const std::string& Name);
  // Removes and frees the registration of Name, if any.
  void Remove(const std::string& Name);
  int Count() const { return static_cast<int>(FItems.size()); }
  TRegisteredProtocol* Items(int Index) const { return FItems[static_cast<size_t>(Index)].get(); }

 private:
  std::vector<std::unique_ptr<TRegisteredProtocol>> FItems;
};

// The process-wide registry, created with the built-in protocols on first use.
TRegisteredProtocols& RegisteredProtocols();
TRegisteredProtocol* RegisterUrlProtocol(const std::string& Name, const TUrlReadEvent& OnRead,
                                         const TUrlWriteEvent& OnWrite,
                                         TUrlAsynchronousReaderClass AsyncReaderClass = nullptr,
                                         bool MimeTypeFromExtension = false);
TRegisteredProtocol* FindRegisteredProtocol(const std::string& Name);
void UnregisterUrlProtocol(const std::string& Name);

// Allows network reads in the calling thread (DownloadUrl of http and https URLs).
extern bool EnableBlockingDownloads;
// Logs every URL that a download starts reading, in category "Loading".
extern bool LogUrlLoading;

// Limits of every download, blocking or in a worker thread (programs and tests may change them
// before a download starts; a running download keeps the values it started with).
// The most bytes a download keeps: an HTTP response (its announced Content-Length first, then
// what arrives) and the output of gzip decompression (uroGunzip, and a gzip-compressed model).
// Past it the download fails with an error naming the URL and the limit. Default 512 MiB.
extern int64_t MaxDownloadBytes;
// The most bytes that all HTTP downloads running at once keep together (blocking ones included):
// each response takes its room as it needs it (its announced Content-Length at once, else as its
// body arrives), and gives it back when its download ends. When the room runs out, the download
// started last of those that have room fails with an error naming the URL and the limit; an older
// one waits for that room (at most HttpStallTimeoutSeconds, then it fails too). Default 1 GiB.
extern int64_t MaxRunningDownloadBytes;
// Seconds to establish a connection (default 30).
extern int HttpConnectTimeoutSeconds;
// A transfer that moves fewer than HttpMinimumBytesPerSecond on average over any
// HttpStallTimeoutSeconds fails (defaults 60 s and 1 byte per second; a stall time of 0 checks
// nothing); a host whose connection, transfer or whole download ran out of its time (these two
// and HttpDeadlineSeconds) is then not tried again for HttpStallTimeoutSeconds, so the later URLs
// of a dead host fail at once.
extern int HttpStallTimeoutSeconds;
extern int HttpMinimumBytesPerSecond;
// Seconds a whole HTTP download (redirects included) may take; 0 for no limit. Default 300.
extern int HttpDeadlineSeconds;

class TTavrelDownload;
using TDownloadFinishedEvent = TDelegate<void(TTavrelDownload* Sender, bool& FreeDownload)>;

// One read of one URL. A component: freed with its owner.
class TTavrelDownload : public TComponent {
 public:
  explicit TTavrelDownload(TComponent* Owner);
  ~TTavrelDownload() override;

  const std::string& Url() const { return FUrl; }
  void SetUrl(const std::string& Value);
  // The URL after tavrel-data and tavrel-config resolution and HTTP redirects.
  const std::string& ResolvedUrl() const { return FResolvedUrl; }
  THttpRequestMethod HttpMethod() const { return FHttpMethod; }
  void SetHttpMethod(THttpRequestMethod Value) { FHttpMethod = Value; }
  TUrlReadOptions Options() const { return FOptions; }
  void SetOptions(TUrlReadOptions Value);
  bool Synchronous() const { return FSynchronous; }
  void SetSynchronous(bool Value) { FSynchronous = Value; }

  TDownloadFinishedEvent OnFinished;

  TDownloadState State() const { return FState; }
  const std::string& ErrorText() const { return FErrorText; }
  // The content (owned by the download while OwnsContent).
  TStream* Content() const { return FContent.get(); }
  bool OwnsContent() const { return FOwnsContent; }
  void SetOwnsContent(bool Value) { FOwnsContent = Value; }
  // Hands the content to the caller.
  std::unique_ptr<TStream> TakeContent() { return std::move(FContent); }
  int64_t ExpectedBytes() const { return FExpectedBytes; }
  int64_t ReceivedBytes() const { return FReceivedBytes; }
  const std::string& MimeType() const { return FMimeType; }
  int32_t ResponseCode() const { return FResponseCode; }
  const TTavrelStringList& ResponseHeaders() const { return FResponseHeaders; }

  // Request settings for HTTP, owned by the download.
  TTavrelStringList& FormFields() { return FFormFields; }
  TTavrelStringList& RequestHeaderNames() { return FRequestHeaderNames; }
  TTavrelStringList& RequestHeaderValues() { return FRequestHeaderValues; }
  void AddHeader(const std::string& Name, const std::string& Value);
  TStream* RequestBody() const { return FRequestBody.get(); }
  void SetRequestBody(std::unique_ptr<TStream> Value) { FRequestBody = std::move(Value); }

  // Starts reading: a synchronous protocol finishes before Start returns. Raises EDownloadError
  // for a protocol that is not registered or cannot be read.
  void Start();
  // Follows an asynchronous reader; called once per application update while running.
  void Update();
  // Blocks until the state leaves dlRunning.
  void WaitForFinish();

 protected:
  virtual void DoFinished();

 private:
  void ReleaseContent();
  void SetContent(std::unique_ptr<TStream> Value);
  void UpdateEvent(TObject* Sender);

  std::string FUrl, FResolvedUrl;
  THttpRequestMethod FHttpMethod = httpGet;
  TDownloadState FState = dlIdle;
  std::string FErrorText;
  std::unique_ptr<TStream> FContent;
  bool FOwnsContent = true;
  TUrlReadOptions FOptions;
  int64_t FExpectedBytes = -1, FReceivedBytes = 0;
  std::string FMimeType, FExtensionMimeType;
  std::unique_ptr<TUrlAsynchronousReader> FReader;
  bool FListensToUpdate = false;
  TTavrelStringList FFormFields, FRequestHeaderNames, FRequestHeaderValues;
  std::unique_ptr<TStream> FRequestBody;
  int32_t FResponseCode = 0;
  TTavrelStringList FResponseHeaders;
  bool FGenericMimeWarned = false;
  bool FSynchronous = false;
};

// The base of readers that take time: a download makes one from its protocol's class and copies
// the reader's fields at each update.
class TUrlAsynchronousReader {
 public:
  virtual ~TUrlAsynchronousReader() = default;

  std::string Url;
  bool Synchronous = false;
  THttpRequestMethod HttpMethod = httpGet;
  const TTavrelStringList* FormFields = nullptr;
  const TTavrelStringList* RequestHeaderNames = nullptr;
  const TTavrelStringList* RequestHeaderValues = nullptr;
  TStream* RequestBody = nullptr;
  TDownloadState State = dlIdle;
  int64_t ReceivedBytes = 0, ExpectedBytes = -1;
  std::unique_ptr<TStream> Content;
  std::string ErrorText, MimeType;
  int32_t ResponseCode = 0;
  TTavrelStringList ResponseHeaders;
  std::string ResolvedUrl;

  virtual void Start();
  virtual void Update() {}
  virtual void WaitStep() {}
};

// Reads the URL: the caller owns the stream. Raises EDownloadError on failure.
std::unique_ptr<TStream> DownloadUrl(const std::string& Url, TUrlReadOptions Options = {});
std::unique_ptr<TStream> DownloadUrlWithMime(const std::string& Url, TUrlReadOptions Options, std::string& MimeType);

// Algorithm of the read options on a stream that a protocol produced for Url (the caller owns
// the result): uroGunzip decompresses (bounded by MaxDownloadBytes), uroForceMemoryStream makes
// it a memory stream at position 0.
std::unique_ptr<TStream> ApplyUrlReadOptions(std::unique_ptr<TStream> S, TUrlReadOptions Options,
                                             const std::string& Url);

// A stream that writes the URL; the caller owns it. The write completes when the stream is freed
// (or at FinishUrlWriting). Raises ESaveError or EDownloadError when the URL cannot be written.
std::unique_ptr<TStream> OpenUrlForWriting(const std::string& Url, TUrlSaveOptions Options = {});
// Completes a write through a stream from OpenUrlForWriting now, raising ESaveError on failure.
// Local files are written to a temporary file that replaces the target only here (or when the
// stream is freed outside of an exception).
void FinishUrlWriting(TStream& Stream);
// Makes a write past the process's file-size limit fail with an error (the save reports it)
// instead of ending the program by a signal: programs call it once at their start.
void IgnoreFileSizeLimitSignal();
// Saves Stream (a memory stream whole, any other from its position) to Url. Raises ESaveError.
void StreamSaveToUrl(TStream& Stream, const std::string& Url);

// The MIME type through the protocol's callback.
std::string MimeTypeQueryOfUrl(const std::string& Url, bool& Gzipped);

// Line and token reader ----------------------------------------------------------------------

class TTavrelTextReaderWriter {
 public:
  TTavrelTextReaderWriter(TStream* Stream, bool OwnsStream) : FStream(Stream), FOwnsStream(OwnsStream) {}
  virtual ~TTavrelTextReaderWriter();
  TTavrelTextReaderWriter(const TTavrelTextReaderWriter&) = delete;
  TTavrelTextReaderWriter& operator=(const TTavrelTextReaderWriter&) = delete;
  bool OwnsStream() const { return FOwnsStream; }

 protected:
  TStream* FStream;
  bool FOwnsStream;
};

class TTavrelTextReader : public TTavrelTextReaderWriter {
 public:
  TTavrelTextReader(TStream* Stream, bool OwnsStream) : TTavrelTextReaderWriter(Stream, OwnsStream) {}
  // Reads the URL with DownloadUrl and owns the stream.
  static std::unique_ptr<TTavrelTextReader> CreateFromUrl(const std::string& Url);

  std::string ReadLine();
  std::string ReadToken();
  int32_t ReadInteger();
  float ReadSingle();
  // Three singles: X, Y, Z.
  TVector3 ReadVector3();
  bool Eof();

 private:
  bool Refill();
  std::string FBuffer;
  size_t FStart = 0;  // consumed bytes at the front of FBuffer
};

}  // namespace tavrel
