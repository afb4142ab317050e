// The HTTP and HTTPS reader of downloads, with its worker thread. Internal to the file layer.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "files/TavrelDownload.h"

namespace tavrel {

class THttpClientThread;

class THttpClientReader : public TUrlAsynchronousReader {
 public:
  THttpClientReader();
  ~THttpClientReader() override;
  void Start() override;
  void Update() override;

 private:
  void TakeResults();
  void FlushLog();
  // Shared with the worker: the reader and the thread each hold a reference, so the thread (with
  // its job) and the lock outlive whichever of them ends last.
  std::shared_ptr<THttpClientThread> FThread;
  std::shared_ptr<std::mutex> FLock;
};

// The most bytes of a response whose status is not a success that are kept (its body is a
// message at most); the transfer stops there.
constexpr int64_t HttpErrorBodyBytes = 65536;
// Whether a TLS implementation is available for https; tests may replace the check.
extern bool (*HttpTlsAvailable)();
// Whether a redirect from one URL to another is followed: only to http or https, and never from
// https to http.
bool HttpRedirectAllowed(const std::string& FromUrl, const std::string& ToUrl);
// The number of HTTP jobs (worker threads included) that have not finished yet.
int HttpJobsAlive();
// Forgets the hosts that timed out (tests).
void ForgetDeadHttpHosts();

}  // namespace tavrel
