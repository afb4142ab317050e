// HTTP and HTTPS downloads through libcurl, in a worker thread or in the calling thread.
#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "base/TavrelFormat.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "base/TavrelLog.h"
#include "files/TavrelInternalHttp.h"
#include "base/TavrelApplicationProperties.h"

namespace tavrel {

int64_t MaxDownloadBytes = int64_t(512) << 20;
int64_t MaxRunningDownloadBytes = int64_t(1) << 30;
int HttpConnectTimeoutSeconds = 30;
int HttpStallTimeoutSeconds = 60;
int HttpMinimumBytesPerSecond = 1;
int HttpDeadlineSeconds = 300;

namespace {

TAVREL_EXCEPTION(EHttpClientError, Exception);

std::atomic<int> JobsAlive{0};

// The room that the bodies of the running downloads have taken, against MaxRunningDownloadBytes,
// and how much each download has, by the order in which the downloads started. Shared by the
// worker threads.
struct TRunningBodies {
  std::mutex Lock;
  std::condition_variable RoomGivenBack;
  int64_t Taken = 0;
  std::map<uint64_t, int64_t> RoomOf;  // only downloads that have room
};

TRunningBodies& RunningBodies() {
  static TRunningBodies* R = new TRunningBodies;  // used by worker threads that may outlive finalisation
  return *R;
}

std::atomic<uint64_t> DownloadsStarted{0};

// Takes Bytes more room for the download of that Order within Limit. When there is not enough,
// the youngest download that has room is the one that fails: it fails at once, and an older one
// waits for room to come back (the younger ones fail at their own next step, or end) until
// WaitUntil, and while Abandoned (when given) is false.
bool TakeRunningRoom(uint64_t Order, int64_t Bytes, int64_t Limit, std::chrono::steady_clock::time_point WaitUntil,
                     const std::atomic<bool>* Abandoned) {
  TRunningBodies& R = RunningBodies();
  std::unique_lock<std::mutex> L(R.Lock);
  for (;;) {
    if (Bytes <= Limit - R.Taken) {
      R.Taken += Bytes;
      R.RoomOf[Order] += Bytes;
      return true;
    }
    const bool YoungerHasRoom = R.RoomOf.upper_bound(Order) != R.RoomOf.end();
    if (!YoungerHasRoom || (Abandoned && Abandoned->load()) || std::chrono::steady_clock::now() >= WaitUntil)
      return false;
    R.RoomGivenBack.wait_for(L, std::chrono::milliseconds(100));
  }
}

void GiveBackRunningRoom(uint64_t Order, int64_t Bytes) {
  if (Bytes <= 0) return;
  TRunningBodies& R = RunningBodies();
  {
    std::lock_guard<std::mutex> L(R.Lock);
    R.Taken -= Bytes;
    const auto It = R.RoomOf.find(Order);
    if (It != R.RoomOf.end() && (It->second -= Bytes) <= 0) R.RoomOf.erase(It);
  }
  R.RoomGivenBack.notify_all();
}

bool CurlTlsAvailable() {
  const curl_version_info_data* V = curl_version_info(CURLVERSION_NOW);
  return V && (V->features & CURL_VERSION_SSL) != 0;
}

void EnsureCurlInitialized() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Hosts (scheme, name and port) that ran into a bound of time (the connection's, the lowest rate
// over the stall time, the deadline), with the time until which they are not tried again: the
// later URLs of a dead host (a scene's Inlines) fail at once instead of each waiting out its own
// bound. Shared by the worker threads.
struct TDeadHosts {
  std::mutex Lock;
  std::map<std::string, std::chrono::steady_clock::time_point> Until;
};

TDeadHosts& DeadHosts() {
  static TDeadHosts* H = new TDeadHosts;  // used by worker threads that may outlive finalisation
  return *H;
}

// "scheme://host:port" of Url, or empty when it does not parse.
std::string HostKey(const std::string& Url) {
  CURLU* U = curl_url();
  if (!U) return std::string();
  std::string Key;
  char *Scheme = nullptr, *Host = nullptr, *Port = nullptr;
  if (curl_url_set(U, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(U, CURLUPART_SCHEME, &Scheme, 0) == CURLUE_OK &&
      curl_url_get(U, CURLUPART_HOST, &Host, 0) == CURLUE_OK &&
      curl_url_get(U, CURLUPART_PORT, &Port, CURLU_DEFAULT_PORT) == CURLUE_OK)
    Key = std::string(Scheme) + "://" + Host + ":" + Port;
  curl_free(Scheme);
  curl_free(Host);
  curl_free(Port);
  curl_url_cleanup(U);
  return Key;
}

// Seconds for which Key is still marked dead, or 0.
int64_t DeadHostSecondsLeft(const std::string& Key) {
  if (Key.empty()) return 0;
  TDeadHosts& H = DeadHosts();
  std::lock_guard<std::mutex> G(H.Lock);
  const auto It = H.Until.find(Key);
  if (It == H.Until.end()) return 0;
  const auto Now = std::chrono::steady_clock::now();
  if (It->second <= Now) {
    H.Until.erase(It);
    return 0;
  }
  return std::chrono::duration_cast<std::chrono::seconds>(It->second - Now).count() + 1;
}

void MarkHostDead(const std::string& Key, int Seconds) {
  if (Key.empty() || Seconds <= 0) return;
  TDeadHosts& H = DeadHosts();
  std::lock_guard<std::mutex> G(H.Lock);
  H.Until[Key] = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
}

// The Location header of Headers resolved against Base, or empty.
std::string LocationOf(const TTavrelStringList& Headers, const std::string& Base) {
  std::string Location;
  for (const std::string& H : Headers) {
    const size_t Colon = H.find(':');
    if (Colon != std::string::npos && SameText(H.substr(0, Colon), "location")) Location = Trim(H.substr(Colon + 1));
  }
  if (Location.empty()) return Location;
  CURLU* U = curl_url();
  if (!U) return std::string();
  std::string Result;
  char* Full = nullptr;
  if (curl_url_set(U, CURLUPART_URL, Base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(U, CURLUPART_URL, Location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(U, CURLUPART_URL, &Full, 0) == CURLUE_OK)
    Result = Full;
  curl_free(Full);
  curl_url_cleanup(U);
  return Result;
}

}  // namespace

void ForgetDeadHttpHosts() {
  TDeadHosts& H = DeadHosts();
  std::lock_guard<std::mutex> G(H.Lock);
  H.Until.clear();
}

bool (*HttpTlsAvailable)() = &CurlTlsAvailable;

int HttpJobsAlive() { return JobsAlive.load(); }

bool HttpRedirectAllowed(const std::string& FromUrl, const std::string& ToUrl) {
  const std::string From = GetUrlProtocol(FromUrl), To = GetUrlProtocol(ToUrl);
  if (To != "http" && To != "https") return false;
  return !(From == "https" && To == "http");
}

// The body of the current response as it arrives. With an announced length it goes straight
// into the content's storage, made at that size at once. Without one it goes into blocks that are
// never moved (a growing array copies itself into one of twice its size, and holds nearly twice
// its bound before the bound refuses it), doubling from 64 KiB to 8 MiB and never past the
// response's bound; they are the system's memory, given back to it as each is copied into the
// content at the end, so that no more than the body and one block are in use at once, whatever
// the allocator keeps. The room of each part is taken from what the running downloads may keep
// together before it is made (a block's rounding to the system's granularity aside), and given
// back when the body is cleared.
class THttpBody {
 public:
  // Order: the download's place among those started; RunningLimit and Abandoned as
  // TakeRunningRoom takes them. Waiting for room ends after WaitSeconds, or at Deadline.
  THttpBody(uint64_t Order, int64_t RunningLimit, int WaitSeconds, std::chrono::steady_clock::time_point Deadline,
            const std::atomic<bool>* Abandoned)
      : FOrder(Order),
        FRunningLimit(RunningLimit),
        FWaitSeconds(WaitSeconds),
        FDeadline(Deadline),
        FAbandoned(Abandoned) {}
  ~THttpBody() { Clear(); }
  THttpBody(const THttpBody&) = delete;
  THttpBody& operator=(const THttpBody&) = delete;

  int64_t Size() const { return FSize; }
  // Room for an announced Length, before anything arrived: false when the running downloads would
  // pass their bound with it.
  bool Reserve(int64_t Length) {
    if (FSize > 0 || FDirect.capacity() > 0) return true;
    if (!TakeRoom(Length)) return false;
    FDirect.reserve(static_cast<size_t>(Length));
    return true;
  }
  // Appends Count bytes to a response of at most Bound bytes (Size() + Count is within it): false
  // when the running downloads would pass their bound.
  bool Append(const char* Data, int64_t Count, int64_t Bound) {
    if (FBlocks.empty() && FDirect.size() < FDirect.capacity()) {
      const size_t N = std::min(static_cast<size_t>(Count), FDirect.capacity() - FDirect.size());
      FDirect.insert(FDirect.end(), Data, Data + N);
      Data += N;
      Count -= static_cast<int64_t>(N);
      FSize += static_cast<int64_t>(N);
    }
    while (Count > 0) {
      if (FBlocks.empty() || FBlocks.back().Size == FBlocks.back().Capacity) {
        const size_t Next = FBlocks.empty() ? FirstBlock : std::min(2 * FBlocks.back().Capacity, LargestBlock);
        if (!NewBlock(std::max<size_t>(1, std::min(Next, static_cast<size_t>(Bound - FSize))))) return false;
      }
      TBlock& B = FBlocks.back();
      const size_t N = std::min(static_cast<size_t>(Count), B.Capacity - B.Size);
      std::memcpy(B.Data + B.Size, Data, N);
      B.Size += N;
      Data += N;
      Count -= static_cast<int64_t>(N);
      FSize += static_cast<int64_t>(N);
    }
    return true;
  }
  // Makes the body the whole content of Stream, at position 0. The room stays taken until Clear.
  void MoveTo(TMemoryStream& Stream) {
    if (FBlocks.empty()) {
      Stream.Assign(std::move(FDirect));
    } else {
      std::vector<uint8_t> All;
      All.reserve(static_cast<size_t>(FSize));
      All.insert(All.end(), FDirect.begin(), FDirect.end());
      std::vector<uint8_t>().swap(FDirect);
      for (TBlock& B : FBlocks) {
        All.insert(All.end(), B.Data, B.Data + B.Size);
        Unmap(B);
      }
      FBlocks.clear();
      Stream.Assign(std::move(All));
    }
    FDirect = {};
    FSize = 0;
  }
  // Frees the body and gives its room back.
  void Clear() {
    for (TBlock& B : FBlocks) Unmap(B);
    FBlocks.clear();
    std::vector<uint8_t>().swap(FDirect);
    FSize = 0;
    GiveBackRunningRoom(FOrder, FRoom);
    FRoom = 0;
  }

 private:
  static constexpr size_t FirstBlock = size_t(64) << 10, LargestBlock = size_t(8) << 20;
  static constexpr size_t Granularity = size_t(64) << 10;  // of the system's mappings, everywhere
  struct TBlock {
    uint8_t* Data = nullptr;
    size_t Mapped = 0, Capacity = 0, Size = 0;
  };
  bool TakeRoom(int64_t Bytes) {
    const auto WaitUntil = std::min(std::chrono::steady_clock::now() + std::chrono::seconds(FWaitSeconds), FDeadline);
    if (!TakeRunningRoom(FOrder, Bytes, FRunningLimit, WaitUntil, FAbandoned)) return false;
    FRoom += Bytes;
    return true;
  }
  bool NewBlock(size_t Capacity) {
    FBlocks.reserve(FBlocks.size() + 1);
    if (!TakeRoom(static_cast<int64_t>(Capacity))) return false;
    const size_t Mapped = (Capacity + Granularity - 1) / Granularity * Granularity;
    void* Memory = platform::MapAligned(Mapped, Granularity);
    if (!Memory) throw std::bad_alloc();  // (the room goes back with the rest)
    FBlocks.push_back({static_cast<uint8_t*>(Memory), Mapped, Capacity, 0});
    return true;
  }
  static void Unmap(TBlock& B) {
    if (B.Data) platform::UnmapAligned(B.Data, B.Mapped);
    B.Data = nullptr;
  }
  std::vector<uint8_t> FDirect;
  std::vector<TBlock> FBlocks;
  int64_t FSize = 0, FRoom = 0;
  uint64_t FOrder;
  int64_t FRunningLimit;
  int FWaitSeconds;
  std::chrono::steady_clock::time_point FDeadline;
  const std::atomic<bool>* FAbandoned;
};

// One HTTP request with its redirects; runs on the worker thread, or on the caller when
// synchronous. Works on its own copies of the request settings.
class THttpClientJob {
 public:
  THttpClientJob() { ++JobsAlive; }
  ~THttpClientJob() { --JobsAlive; }

  TTavrelStringList FormFields;
  bool HasFormFields = false;
  TTavrelStringList RequestHeaderNames, RequestHeaderValues;
  std::string RequestBody;
  bool HasRequestBody = false;
  std::string Url;
  THttpRequestMethod HttpMethod = httpGet;
  // The limits, copied when the job is made.
  int64_t MaxBytes = 0, MaxRunningBytes = 0;
  uint64_t Order = 0;  // among the downloads started
  int ConnectSeconds = 0, StallSeconds = 0, MinimumBytesPerSecond = 0, DeadlineSeconds = 0;
  std::shared_ptr<std::mutex> Lock;
  THttpClientThread* Worker = nullptr;
  // Guarded by Lock while the worker runs.
  int64_t ReceivedBytes = 0, ExpectedBytes = -1;
  std::string MimeType;
  std::string ResolvedUrl;
  std::vector<std::string> PendingLog;  // lines for the main thread's log
  // Read by the main thread only after the job has finished.
  bool Succeeded = false;
  std::unique_ptr<TMemoryStream> Content = std::make_unique<TMemoryStream>();
  std::string ErrorText;
  int32_t StatusCode = 0;
  TTavrelStringList ResponseHeaders;

  void Execute();

 private:
  friend struct TCurlCallbacks;
  void Log(const std::string& Line);
  bool TerminateRequested() const;
  // State of the whole download.
  std::chrono::steady_clock::time_point FDeadline = std::chrono::steady_clock::time_point::max();
  bool FDeadlinePassed = false;
  // State of the current request: the bytes moved since the start of the current stall window.
  std::chrono::steady_clock::time_point FWindowStart;
  curl_off_t FWindowMoved = 0;
  int64_t FStalledBytes = -1;  // bytes moved in the window that was too slow, or -1
  bool FTooLarge = false;      // the response was larger than MaxBytes
  bool FTooManyBytesRunning = false;  // the running downloads would have kept more than MaxRunningBytes
  std::unique_ptr<THttpBody> FBody;   // of the current response
  bool FErrorBodyCut = false;  // the body of a failure response reached HttpErrorBodyBytes
  TTavrelStringList FHeaders;
  int32_t FHeaderStatus = 0;
  std::string FExtensionMimeTypeFallback;
};

// The worker thread: made with a 4 MiB stack, detached, started once; it holds a reference to
// itself until its body has run.
class THttpClientThread {
 public:
  std::unique_ptr<THttpClientJob> Job;
  std::atomic<bool> Terminated{false};
  std::atomic<bool> Finished{false};

  static void Run(std::shared_ptr<THttpClientThread> Self) {
    pthread_attr_t Attr;
    pthread_attr_init(&Attr);
    pthread_attr_setstacksize(&Attr, 4194304);
    pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
    auto* Ref = new std::shared_ptr<THttpClientThread>(std::move(Self));
    pthread_t Handle;
    const int R = pthread_create(&Handle, &Attr, &Body, Ref);
    pthread_attr_destroy(&Attr);
    if (R != 0) {
      (*Ref)->Job->ErrorText = Format("Error when downloading \"%s\": ", UrlForDisplay((*Ref)->Job->Url)) +
                               "Cannot start the download thread";
      (*Ref)->Finished.store(true, std::memory_order_release);
      delete Ref;
    }
  }

 private:
  static void* Body(void* Arg) {
    std::unique_ptr<std::shared_ptr<THttpClientThread>> Ref(static_cast<std::shared_ptr<THttpClientThread>*>(Arg));
    (*Ref)->Job->Execute();
    (*Ref)->Finished.store(true, std::memory_order_release);
    return nullptr;
  }
};

void THttpClientJob::Log(const std::string& Line) {
  if (!Worker) {
    LogWrite("Network", Line);
    return;
  }
  std::lock_guard<std::mutex> G(*Lock);
  PendingLog.push_back(Line);
}

bool THttpClientJob::TerminateRequested() const { return Worker && Worker->Terminated.load(); }

struct TCurlCallbacks {
  static size_t Write(char* Data, size_t Size, size_t Count, void* User) {
    auto* J = static_cast<THttpClientJob*>(User);
    const int64_t N = static_cast<int64_t>(Size * Count);
    try {
      THttpBody& Body = *J->FBody;
      const int64_t Have = Body.Size();
      // A failure's body is a message: only its start is kept, and the transfer stops there.
      const int64_t Bound = J->FHeaderStatus == 200 ? J->MaxBytes : std::min(J->MaxBytes, HttpErrorBodyBytes);
      if (J->FHeaderStatus != 200 && Have + N > HttpErrorBodyBytes) {
        if (!Body.Append(Data, std::max<int64_t>(0, HttpErrorBodyBytes - Have), HttpErrorBodyBytes))
          J->FTooManyBytesRunning = true;
        else
          J->FErrorBodyCut = true;
        return 0;
      }
      if (Have + N > J->MaxBytes) {
        J->FTooLarge = true;
        return 0;
      }
      if (!Body.Append(Data, N, Bound)) {
        J->FTooManyBytesRunning = true;
        return 0;
      }
    } catch (...) {
      return 0;
    }
    return Size * Count;
  }

  static size_t Header(char* Data, size_t Size, size_t Count, void* User) {
    auto* J = static_cast<THttpClientJob*>(User);
    const size_t N = Size * Count;
    try {
      std::string Line(Data, N);
      while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.pop_back();
      if (Line.compare(0, 5, "HTTP/") == 0) {
        J->FHeaders.Clear();
        const size_t Sp = Line.find(' ');
        J->FHeaderStatus = Sp == std::string::npos ? 0 : std::atoi(Line.c_str() + Sp + 1);
      } else if (Line.empty()) {
        // End of the headers: the MIME type of a successful response.
        if (J->FHeaderStatus == 200) {
          std::string Mime;
          for (const std::string& H : J->FHeaders) {
            const size_t Colon = H.find(':');
            if (Colon != std::string::npos && SameText(H.substr(0, Colon), "content-type")) {
              Mime = H.substr(Colon + 1);
              const size_t Semi = Mime.find(';');
              if (Semi != std::string::npos) Mime.resize(Semi);
              Mime = Trim(Mime);
            }
          }
          if (Mime.empty()) Mime = J->FExtensionMimeTypeFallback;
          {
            std::lock_guard<std::mutex> G(*J->Lock);
            J->MimeType = Mime;
          }
          // An announced length past the limit fails before any of the body is read; one within
          // it is the room the body gets at once.
          for (const std::string& H : J->FHeaders) {
            const size_t Colon = H.find(':');
            if (Colon == std::string::npos || !SameText(H.substr(0, Colon), "content-length")) continue;
            const long long Length = std::strtoll(H.c_str() + Colon + 1, nullptr, 10);
            if (Length > J->MaxBytes) {
              J->FTooLarge = true;
              return 0;
            }
            if (Length > 0 && !J->FBody->Reserve(Length)) {
              J->FTooManyBytesRunning = true;
              return 0;
            }
          }
        }
      } else {
        J->FHeaders.Add(Line);
      }
    } catch (...) {
      return 0;
    }
    return N;
  }

  static int Progress(void* User, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t, curl_off_t UlNow) {
    auto* J = static_cast<THttpClientJob*>(User);
    const auto Now = std::chrono::steady_clock::now();
    if (Now > J->FDeadline) {
      J->FDeadlinePassed = true;
      return 1;
    }
    // The average rate over each stall window (nothing at all also when the rate is 0).
    if (J->StallSeconds > 0 && Now - J->FWindowStart >= std::chrono::seconds(J->StallSeconds)) {
      const curl_off_t Moved = DlNow + UlNow - J->FWindowMoved;
      if (Moved < std::max<curl_off_t>(1, curl_off_t(J->MinimumBytesPerSecond) * J->StallSeconds)) {
        J->FStalledBytes = Moved;
        return 1;
      }
      J->FWindowStart = Now;
      J->FWindowMoved = DlNow + UlNow;
    }
    {
      std::lock_guard<std::mutex> G(*J->Lock);
      J->ReceivedBytes = J->FBody->Size();
      J->ExpectedBytes = DlTotal > 0 ? static_cast<int64_t>(DlTotal) : -1;
    }
    return J->TerminateRequested() ? 1 : 0;
  }
};

namespace {

struct TCurlHandle {
  CURL* C = curl_easy_init();
  curl_slist* Headers = nullptr;
  ~TCurlHandle() {
    if (Headers) curl_slist_free_all(Headers);
    if (C) curl_easy_cleanup(C);
  }
};

bool IsRedirectCode(long Code) { return Code == 301 || Code == 302 || Code == 303 || Code == 307 || Code == 308; }

}  // namespace

void THttpClientJob::Execute() {
  try {
    FExtensionMimeTypeFallback = MimeTypeOfUrl(Url);
    {
      std::lock_guard<std::mutex> G(*Lock);
      ResolvedUrl = Url;
    }
    TCurlHandle H;
    if (!H.C) throw EHttpClientError("Cannot initialize the HTTP client");
    std::string FormBody;
    if (HttpMethod == httpPost && HasFormFields && !HasRequestBody) {
      for (const std::string& F : FormFields) {
        const size_t Eq = F.find('=');
        const std::string Name = F.substr(0, Eq);
        const std::string Value = Eq == std::string::npos ? std::string() : F.substr(Eq + 1);
        char* EN = curl_easy_escape(H.C, Name.c_str(), static_cast<int>(Name.size()));
        char* EV = curl_easy_escape(H.C, Value.c_str(), static_cast<int>(Value.size()));
        if (!FormBody.empty()) FormBody += '&';
        FormBody += std::string(EN ? EN : "") + "=" + (EV ? EV : "");
        curl_free(EN);
        curl_free(EV);
      }
    }
    if (DeadlineSeconds > 0) FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(DeadlineSeconds);
    std::string CurrentUrl = Url;
    THttpRequestMethod Method = HttpMethod;
    bool SendBody = true;
    char ErrorBuffer[CURL_ERROR_SIZE];
    for (int Redirects = 0;; ++Redirects) {
      CURL* C = H.C;
      curl_easy_reset(C);
      if (H.Headers) {
        curl_slist_free_all(H.Headers);
        H.Headers = nullptr;
      }
      const int32_t HeaderCount = RequestHeaderNames.Count();
      for (int32_t I = 0; I < HeaderCount; ++I) {
        const std::string V = I < RequestHeaderValues.Count() ? RequestHeaderValues[I] : std::string();
        H.Headers = curl_slist_append(H.Headers, (RequestHeaderNames[I] + ": " + V).c_str());
      }
      H.Headers = curl_slist_append(H.Headers, "Connection: close");
      ErrorBuffer[0] = 0;
      Content = std::make_unique<TMemoryStream>();
      // An older download waits for room at most the stall time (it moves nothing meanwhile), and
      // not past its deadline.
      FBody = std::make_unique<THttpBody>(Order, MaxRunningBytes, StallSeconds, FDeadline,
                                          Worker ? &Worker->Terminated : nullptr);
      const std::string Host = HostKey(CurrentUrl);
      if (const int64_t Left = DeadHostSecondsLeft(Host))
        throw EHttpClientError(Format("The host \"%s\" did not answer an earlier download in time, it is not tried "
                                      "again for %d seconds",
                                      UrlForDisplay(Host), Left));
      FWindowStart = std::chrono::steady_clock::now();
      FWindowMoved = 0;
      FStalledBytes = -1;
      FTooLarge = FErrorBodyCut = FTooManyBytesRunning = false;
      FHeaders.Clear();
      FHeaderStatus = 0;
      curl_easy_setopt(C, CURLOPT_URL, CurrentUrl.c_str());
      curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
      curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT, static_cast<long>(ConnectSeconds));
      curl_easy_setopt(C, CURLOPT_FORBID_REUSE, 1L);
      curl_easy_setopt(C, CURLOPT_HTTPHEADER, H.Headers);
      curl_easy_setopt(C, CURLOPT_ERRORBUFFER, ErrorBuffer);
      curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, &TCurlCallbacks::Write);
      curl_easy_setopt(C, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(C, CURLOPT_HEADERFUNCTION, &TCurlCallbacks::Header);
      curl_easy_setopt(C, CURLOPT_HEADERDATA, this);
      curl_easy_setopt(C, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, &TCurlCallbacks::Progress);
      curl_easy_setopt(C, CURLOPT_XFERINFODATA, this);
      const std::string* Body = nullptr;
      if (SendBody) Body = HasRequestBody ? &RequestBody : (Method == httpPost && HasFormFields ? &FormBody : nullptr);
      auto SetBody = [&](const std::string* B) {
        static const char Empty[] = "";
        curl_easy_setopt(C, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(B ? B->size() : 0));
        curl_easy_setopt(C, CURLOPT_POSTFIELDS, B ? B->data() : Empty);
      };
      switch (Method) {
        case httpGet: curl_easy_setopt(C, CURLOPT_HTTPGET, 1L); break;
        case httpPost: curl_easy_setopt(C, CURLOPT_POST, 1L); SetBody(Body); break;
        case httpPut: curl_easy_setopt(C, CURLOPT_CUSTOMREQUEST, "PUT"); SetBody(Body); break;
        case httpDelete:
          curl_easy_setopt(C, CURLOPT_CUSTOMREQUEST, "DELETE");
          if (Body) SetBody(Body);
          break;
        case httpOptions:
          curl_easy_setopt(C, CURLOPT_CUSTOMREQUEST, "OPTIONS");
          if (Body) SetBody(Body);
          break;
        case httpHead: curl_easy_setopt(C, CURLOPT_NOBODY, 1L); break;
        default: throw EInternalError("HttpMethod=?");
      }
      const CURLcode Res = curl_easy_perform(C);
      // (A refused body is not kept.)
      if (FTooLarge || FTooManyBytesRunning) FBody->Clear();
      else FBody->MoveTo(*Content);
      long Code = 0;
      curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Code);
      StatusCode = static_cast<int32_t>(Code);
      ResponseHeaders = FHeaders;
      ResponseHeaders.SetNameValueSeparator(':');
      // A failure's body cut at its bound is a complete response for what follows.
      if (Res != CURLE_OK && !(Res == CURLE_WRITE_ERROR && FErrorBodyCut)) {
        if (Res == CURLE_ABORTED_BY_CALLBACK && TerminateRequested()) throw EHttpClientError("Download aborted");
        if (FTooLarge || FTooManyBytesRunning) {
          if (FTooLarge)
            throw EHttpClientError(Format("The response is larger than the download limit of %d bytes "
                                          "(MaxDownloadBytes)",
                                          MaxBytes));
          throw EHttpClientError(Format("The downloads running at once would keep more than %d bytes "
                                        "(MaxRunningDownloadBytes)",
                                        MaxRunningBytes));
        }
        if (Res == CURLE_ABORTED_BY_CALLBACK && FDeadlinePassed) {
          MarkHostDead(Host, StallSeconds);
          throw EHttpClientError(Format("The download took longer than %d seconds (HttpDeadlineSeconds)",
                                        DeadlineSeconds));
        }
        if (Res == CURLE_ABORTED_BY_CALLBACK && FStalledBytes >= 0) {
          MarkHostDead(Host, StallSeconds);
          if (FStalledBytes == 0) throw EHttpClientError(Format("No data received for %d seconds", StallSeconds));
          throw EHttpClientError(Format("Less than %d bytes per second received for %d seconds (%d bytes)",
                                        MinimumBytesPerSecond, StallSeconds, static_cast<int64_t>(FStalledBytes)));
        }
        if (Res == CURLE_OPERATION_TIMEDOUT) MarkHostDead(Host, StallSeconds);
        std::string Message = ErrorBuffer[0] ? ErrorBuffer : curl_easy_strerror(Res);
        throw EHttpClientError(Message);
      }
      char* Location = nullptr;
      std::string Dest;
      if (IsRedirectCode(Code)) {
        if (curl_easy_getinfo(C, CURLINFO_REDIRECT_URL, &Location) == CURLE_OK && Location) Dest = Location;
        else if (FErrorBodyCut) Dest = LocationOf(FHeaders, CurrentUrl);
      }
      if (!Dest.empty()) {
        if (Redirects >= 16) throw EHttpClientError("Too many redirects (more than 16)");
        if (!HttpRedirectAllowed(CurrentUrl, Dest))
          throw EHttpClientError(Format("Redirect from \"%s\" to \"%s\" refused (only http and https are followed, "
                                        "and never from https to http)",
                                        UrlForDisplay(CurrentUrl), UrlForDisplay(Dest)));
        Log(Format("Following HTTP redirect to \"%s\"", UrlForDisplay(Dest)));
        {
          std::lock_guard<std::mutex> G(*Lock);
          ResolvedUrl = Dest;
        }
        if ((Code == 303 && Method != httpHead) || ((Code == 301 || Code == 302) && Method == httpPost)) {
          Method = httpGet;
          SendBody = false;
        }
        CurrentUrl = Dest;
        continue;
      }
      break;
    }
    if (StatusCode != 200) throw EHttpClientError(Format("Unexpected response status code: %d", StatusCode));
    Content->SetPosition(0);
    Succeeded = true;
  } catch (const std::exception& E) {
    Succeeded = false;
    ErrorText = Format("Error when downloading \"%s\": ", UrlForDisplay(Url)) + ExceptionMessageText(E);
  }
  // The content is the caller's from here: its room goes back to the running downloads.
  FBody.reset();
}

// THttpClientReader -------------------------------------------------------------------------------

namespace {

std::unique_ptr<THttpClientJob> MakeJob(const THttpClientReader& R, const std::shared_ptr<std::mutex>& Lock) {
  auto J = std::make_unique<THttpClientJob>();
  J->Url = R.Url;
  J->Lock = Lock;
  J->HttpMethod = R.HttpMethod;
  J->MaxBytes = MaxDownloadBytes;
  J->MaxRunningBytes = MaxRunningDownloadBytes;
  J->Order = ++DownloadsStarted;
  J->ConnectSeconds = HttpConnectTimeoutSeconds;
  J->StallSeconds = HttpStallTimeoutSeconds;
  J->MinimumBytesPerSecond = HttpMinimumBytesPerSecond;
  J->DeadlineSeconds = HttpDeadlineSeconds;
  if (R.FormFields) {
    J->FormFields = *R.FormFields;
    J->HasFormFields = true;
  }
  if (R.RequestHeaderNames) J->RequestHeaderNames = *R.RequestHeaderNames;
  if (R.RequestHeaderValues) J->RequestHeaderValues = *R.RequestHeaderValues;
  if (R.RequestBody) {
    const int64_t Size = R.RequestBody->Size();
    if (Size > 0) {
      J->RequestBody.resize(static_cast<size_t>(Size));
      R.RequestBody->SetPosition(0);
      R.RequestBody->ReadBuffer(J->RequestBody.data(), Size);
      J->HasRequestBody = true;
    }
  }
  return J;
}

}  // namespace

THttpClientReader::THttpClientReader() = default;

THttpClientReader::~THttpClientReader() {
  if (!FThread) return;
  FThread->Terminated.store(true);
  if (!FThread->Finished.load(std::memory_order_acquire))
    LogWrite("Network", Format("Interrupting download in-progress of \"%s\"", UrlForDisplay(Url)));
  // The thread keeps its own reference and frees itself, its job and the lock when it ends.
  FThread.reset();
  FLock.reset();
}

void THttpClientReader::Start() {
  TUrlAsynchronousReader::Start();
  if (Synchronous && !EnableBlockingDownloads) {
    State = dlFailed;
    ErrorText =
        "Downloading network resources (from \"http\" or \"https\"  protocols) synchronously is not enabled. Set "
        "global EnableBlockingDownloads:=true to enable it or use asynchronous TTavrelDownload.";
    return;
  }
  if (GetUrlProtocol(Url) == "https" && !HttpTlsAvailable())
    throw EHttpClientError("No TLS implementation is available, https downloads are not possible");
  if (!ApplicationProperties()->FilesAccessible())
    LogWarningNoCategory(Format(
        "Opening file \"%s\" before the Application.OnInitialize was called. This is not reliable on mobile "
        "platforms (Android, iOS). This usually happens if you open a file from the \"initialization\" section of "
        "a unit. You should do it in Application.OnInitialize instead.",
        UrlForDisplay(Url)));
  EnsureCurlInitialized();
  LogWrite("Network", Format("Downloading \"%s\"", UrlForDisplay(Url)));
  FLock = std::make_shared<std::mutex>();
  FThread = std::make_shared<THttpClientThread>();
  FThread->Job = MakeJob(*this, FLock);
  if (Synchronous) {
    FThread->Job->Execute();
    FThread->Finished.store(true);
    TakeResults();
    return;
  }
  FThread->Job->Worker = FThread.get();
  THttpClientThread::Run(FThread);
}

void THttpClientReader::FlushLog() {
  std::vector<std::string> Lines;
  {
    std::lock_guard<std::mutex> G(*FLock);
    Lines.swap(FThread->Job->PendingLog);
  }
  for (const std::string& L : Lines) LogWrite("Network", L);
}

void THttpClientReader::TakeResults() {
  THttpClientJob& J = *FThread->Job;
  FlushLog();
  ReceivedBytes = J.Content->Size();
  ExpectedBytes = J.ExpectedBytes;
  MimeType = J.MimeType;
  ResponseCode = J.StatusCode;
  ResolvedUrl = J.ResolvedUrl;
  Content = std::move(J.Content);
  ResponseHeaders = std::move(J.ResponseHeaders);
  if (J.Succeeded) {
    State = dlDone;
    LogWrite("Network", Format("Successfully downloaded \"%s\", MIME type \"%s\", HTTP response code %d",
                               UrlForDisplay(Url), MimeType, ResponseCode));
  } else {
    State = dlFailed;
    ErrorText = J.ErrorText;
    LogWrite("Network", Format("Failed to download \"%s\", HTTP response code %d", UrlForDisplay(Url), ResponseCode));
  }
  FThread.reset();
  FLock.reset();
}

void THttpClientReader::Update() {
  if (!FThread) return;
  if (FThread->Finished.load(std::memory_order_acquire)) {
    TakeResults();
    return;
  }
  FlushLog();
  std::lock_guard<std::mutex> G(*FLock);
  ReceivedBytes = FThread->Job->ReceivedBytes;
  ExpectedBytes = FThread->Job->ExpectedBytes;
  MimeType = FThread->Job->MimeType;
}

}  // namespace tavrel
