// The tests' HTTP server ends in time whatever its client does: no call of its threads waits
// without a bound (a client that stops reading would otherwise hold a send for ever).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "TestSockets.h"
#include "files/HttpTestServer.h"

namespace {

using tavrel::testing::TTestHttpServer;
namespace sockets = tavrel::testing::sockets;
using ServerClock = std::chrono::steady_clock;

TEST(HttpTestServer, EndsInTimeWhateverTheClientDoes) {
  // More than the buffers of a loopback connection hold.
  const std::string Big(32 << 20, 'b');
  const struct {
    const char* Client;
    const char* Request;
    bool ReadsSomeAndGoes;  // else it stays connected, silent, until the server has ended
  } Cases[] = {
      {"reads the start of the answer and goes", "GET /big HTTP/1.1\r\n\r\n", true},
      {"stops reading", "GET /big HTTP/1.1\r\n\r\n", false},
      {"announces a body that it never sends", "POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\n", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string("a client that ") + C.Client);
    auto Server = std::make_unique<TTestHttpServer>();
    Server->ServeRaw("/big", {"HTTP/1.1 200 X\r\nContent-Length: " + std::to_string(Big.size()) +
                                  "\r\nConnection: close\r\n\r\n",
                              Big});
    const sockets::TSocket Client = sockets::ConnectLoopback(Server->Port(), 10000);
    ASSERT_NE(Client, sockets::NoSocket);
    const std::string Request = C.Request;
    ASSERT_EQ(sockets::Send(Client, Request.data(), Request.size(), 10000), static_cast<int64_t>(Request.size()));
    // The server takes the request (a GET) and starts its answer.
    const auto Until = ServerClock::now() + std::chrono::seconds(10);
    if (Request.compare(0, 4, "GET ") == 0)
      while (Server->Requests() == 0 && ServerClock::now() < Until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (C.ReadsSomeAndGoes) {
      char B[65536];
      int64_t Read = 0;
      while (Read < 100000 && ServerClock::now() < Until) {
        const int64_t N = sockets::Receive(Client, B, sizeof(B), 100);
        if (N == sockets::NothingYet) continue;
        ASSERT_GT(N, 0);
        Read += N;
      }
      EXPECT_GE(Read, 100000);
      sockets::Close(Client);  // with the rest unread: the connection is reset
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server's thread sends, or waits
    const auto Before = ServerClock::now();
    Server.reset();
    EXPECT_LT(ServerClock::now() - Before, std::chrono::seconds(10));
    if (!C.ReadsSomeAndGoes) sockets::Close(Client);
  }
}

}  // namespace
