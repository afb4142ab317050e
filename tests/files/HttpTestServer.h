// A small HTTP server on 127.0.0.1 for tests (the download tests, and those that check nothing
// reaches the network): a few fixed paths and those a test adds, one thread per connection,
// counting requests. The sockets are the platform's (tests/TestSockets.h); every call on them waits
// a bounded time, so that a client that stopped reading (or whose going the system did not tell)
// holds no thread past the server's end.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSockets.h"
#include "TestWatchdog.h"

namespace tavrel::testing {

// A response as the server sends it, for servers that misbehave: Head (the status line and
// headers, with their blank line) at once, then Body in pieces of Chunk bytes (0: whole) with
// IntervalMs between them; with HoldOpen the connection then stays open and silent until the
// client goes.
struct TRawResponse {
  std::string Head;
  std::string Body;
  size_t Chunk = 0;
  int IntervalMs = 0;
  bool HoldOpen = false;
};

// Serves a few fixed paths; every connection is handled in its own thread. Stops when freed, and
// in any case after 60 seconds; its threads then end within a fraction of a second (a thread that
// does not, within 30 seconds, ends the process as a hang that names it).
class TTestHttpServer {
 public:
  TTestHttpServer() {
    FListen = sockets::ListenLoopback(FPort);
    FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    FThread = std::make_unique<TTestThread>(Name("accepting"), [this] { Loop(); });
  }
  ~TTestHttpServer() {
    FStop = true;
    FThread->Join();
    std::vector<std::unique_ptr<TTestThread>> Workers;
    {
      std::lock_guard<std::mutex> G(FMutex);
      Workers.swap(FWorkers);
    }
    for (auto& T : Workers) T->Join();
    if (FListen != sockets::NoSocket) sockets::Close(FListen);
  }
  int Port() const { return FPort; }
  std::string Url(const std::string& Path) const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }
  // Answers requests of Path (any method) with Code and Body; before the fixed paths.
  void Serve(const std::string& Path, int Code, const std::string& Body) {
    std::lock_guard<std::mutex> G(FMutex);
    FServed[Path] = {Code, Body};
  }
  void ServeRaw(const std::string& Path, const TRawResponse& Response) {
    std::lock_guard<std::mutex> G(FMutex);
    FRaw[Path] = Response;
  }
  int Requests() const { return FRequests; }
  std::string LastRequest() {
    std::lock_guard<std::mutex> G(FMutex);
    return FLastRequest;
  }

 private:
  bool Stopping() const { return FStop || std::chrono::steady_clock::now() > FDeadline; }
  std::string Name(const std::string& What) const {
    return "test HTTP server on port " + std::to_string(FPort) + ": " + What;
  }

  void Loop() {
    while (!Stopping()) {
      if (!sockets::WaitReadable(FListen, 50)) continue;
      const sockets::TSocket C = sockets::Accept(FListen);
      if (C == sockets::NoSocket) continue;
      std::lock_guard<std::mutex> G(FMutex);
      FWorkers.push_back(std::make_unique<TTestThread>(Name("a connection"), [this, C] {
        Handle(C);
        sockets::Close(C);
      }));
    }
  }

  bool Send(sockets::TSocket C, const std::string& S) {
    size_t Done = 0;
    while (Done < S.size()) {
      if (Stopping()) return false;
      const int64_t N = sockets::Send(C, S.data() + Done, S.size() - Done, 50);
      if (N == sockets::NothingYet) continue;
      if (N <= 0) return false;
      Done += static_cast<size_t>(N);
    }
    return true;
  }

  void Respond(sockets::TSocket C, int Code, const std::string& Headers, const std::string& Body) {
    Send(C, "HTTP/1.1 " + std::to_string(Code) + " X\r\nContent-Length: " + std::to_string(Body.size()) +
                "\r\nConnection: close\r\n" + Headers + "\r\n" + Body);
  }

  void Handle(sockets::TSocket C) {
    std::string Req;
    char B[4096];
    while (Req.find("\r\n\r\n") == std::string::npos && !Stopping()) {
      const int64_t N = sockets::Receive(C, B, sizeof(B), 50);
      if (N == sockets::NothingYet) continue;
      if (N <= 0) return;
      Req.append(B, static_cast<size_t>(N));
    }
    const size_t HeaderEnd = Req.find("\r\n\r\n");
    if (HeaderEnd == std::string::npos) return;
    size_t Length = 0;
    const size_t CL = Req.find("Content-Length: ");
    if (CL != std::string::npos && CL < HeaderEnd) Length = std::strtoul(Req.c_str() + CL + 16, nullptr, 10);
    while (Req.size() < HeaderEnd + 4 + Length && !Stopping()) {
      const int64_t N = sockets::Receive(C, B, sizeof(B), 50);
      if (N == sockets::NothingYet) continue;
      if (N <= 0) break;
      Req.append(B, static_cast<size_t>(N));
    }
    ++FRequests;
    {
      std::lock_guard<std::mutex> G(FMutex);
      FLastRequest = Req;
    }
    const std::string Method = Req.substr(0, Req.find(' '));
    const size_t PathStart = Req.find(' ') + 1;
    const std::string Path = Req.substr(PathStart, Req.find(' ', PathStart) - PathStart);
    const std::string Body = Req.substr(HeaderEnd + 4);
    RenameTestThread(Name(Method + " " + Path));
    {
      std::unique_lock<std::mutex> G(FMutex);
      const auto Raw = FRaw.find(Path);
      if (Raw != FRaw.end()) {
        const TRawResponse R = Raw->second;
        G.unlock();
        return SendRaw(C, R);
      }
      const auto It = FServed.find(Path);
      if (It != FServed.end()) {
        const auto Served = It->second;
        G.unlock();
        return Respond(C, Served.first, "Content-Type: application/octet-stream\r\n", Served.second);
      }
    }
    if (Path == "/ok.txt") return Respond(C, 200, "Content-Type: text/plain\r\n", "hello");
    if (Path == "/missing") return Respond(C, 404, "Content-Type: text/plain\r\n", "nope");
    if (Path == "/r1") return Respond(C, 302, "Location: /r2\r\n", "moved");
    if (Path == "/r2") return Respond(C, 301, "Location: " + Url("/final.txt") + "\r\n", "moved");
    if (Path == "/final.txt") return Respond(C, 200, "Content-Type: text/plain\r\n", "final");
    if (Path == "/model.glb") return Respond(C, 200, "Content-Type: application/octet-stream\r\n", "glb");
    if (Path == "/nomime.json") return Respond(C, 200, "", "{}");
    if (Path == "/data.xml") return Respond(C, 200, "Content-Type: text/xml; charset=utf-8\r\n", "<a/>");
    if (Path == "/to-file") return Respond(C, 302, "Location: file:///etc/hostname\r\n", "");
    if (Path == "/loop") return Respond(C, 302, "Location: /loop\r\n", "");
    if (Path == "/echo") return Respond(C, 200, "Content-Type: text/plain\r\n", Method + " " + Body);
    if (Path == "/slow" || Path == "/stall") {
      const bool Slow = Path == "/slow";
      if (!Send(C, "HTTP/1.1 200 X\r\nContent-Length: 10000000\r\nConnection: close\r\n\r\n" + std::string(1000, 's')))
        return;
      const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!Stopping() && std::chrono::steady_clock::now() < End) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Slow && !Send(C, std::string(1000, 's'))) return;  // the client went away
      }
      return;
    }
    Respond(C, 404, "", "");
  }

  void SendRaw(sockets::TSocket C, const TRawResponse& R) {
    if (!Send(C, R.Head)) return;
    const size_t Chunk = R.Chunk ? R.Chunk : std::max<size_t>(R.Body.size(), 1);
    for (size_t Done = 0; Done < R.Body.size() && !Stopping(); Done += Chunk) {
      if (Done > 0 && R.IntervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(R.IntervalMs));
      if (!Send(C, R.Body.substr(Done, Chunk))) return;  // the client went away
    }
    char B[256];
    while (R.HoldOpen && !Stopping()) {
      const int64_t N = sockets::Receive(C, B, sizeof(B), 20);
      if (N != sockets::NothingYet && N <= 0) return;
    }
  }

  sockets::TSocket FListen = sockets::NoSocket;
  int FPort = 0;
  std::chrono::steady_clock::time_point FDeadline;
  std::atomic<bool> FStop{false};
  std::atomic<int> FRequests{0};
  std::unique_ptr<TTestThread> FThread;
  std::mutex FMutex;
  std::vector<std::unique_ptr<TTestThread>> FWorkers;
  std::string FLastRequest;
  std::map<std::string, std::pair<int, std::string>> FServed;
  std::map<std::string, TRawResponse> FRaw;
};

}  // namespace tavrel::testing
