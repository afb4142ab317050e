// The few socket calls of the tests' local HTTP server (tests/files/HttpTestServer.h) and of the
// tests' own clients, one implementation per platform (TestSocketsPosix.cpp, TestSocketsWin32.cpp
// with winsock), compiled apart so that no test source meets the system's socket headers. Every
// socket is non-blocking and every wait has a bound: a peer that stops reading, or has gone
// without the system telling, holds no call for longer than its timeout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrel::testing::sockets {

using TSocket = intptr_t;
inline constexpr TSocket NoSocket = -1;
// What Send and Receive give when nothing could move within their timeout.
inline constexpr int64_t NothingYet = -2;

// A socket listening on 127.0.0.1 on a free port (Port gets it); NoSocket when there is none.
TSocket ListenLoopback(int& Port);
// A socket connected to 127.0.0.1:Port within TimeoutMs; NoSocket when it is not.
TSocket ConnectLoopback(int Port, int TimeoutMs);
// Whether the socket can be read (or accepted from) within TimeoutMs.
bool WaitReadable(TSocket Socket, int TimeoutMs);
// A connection waiting on the listening socket, or NoSocket when none waits.
TSocket Accept(TSocket Listening);
// The bytes sent or received once the socket is ready, waiting at most TimeoutMs for that:
// NothingYet when it was not ready in time, -1 when the connection failed, and from Receive 0
// when the other side closed.
int64_t Send(TSocket Socket, const char* Data, size_t Count, int TimeoutMs);
int64_t Receive(TSocket Socket, char* Buffer, size_t Count, int TimeoutMs);
void Close(TSocket Socket);

}  // namespace tavrel::testing::sockets
