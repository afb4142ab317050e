// The few socket calls of the tests' local HTTP server (tests/files/HttpTestServer.h), one
// implementation per platform (TestSocketsPosix.cpp, TestSocketsWin32.cpp with winsock), compiled
// apart so that no test source meets the system's socket headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrel::testing::sockets {

using TSocket = intptr_t;
inline constexpr TSocket NoSocket = -1;

// A socket listening on 127.0.0.1 on a free port (Port gets it); NoSocket when there is none.
TSocket ListenLoopback(int& Port);
// Whether the socket can be read (or accepted from) within TimeoutMs.
bool WaitReadable(TSocket Socket, int TimeoutMs);
TSocket Accept(TSocket Listening);
// The bytes sent or received, or -1 (0: the other side closed).
int64_t Send(TSocket Socket, const char* Data, size_t Count);
int64_t Receive(TSocket Socket, char* Buffer, size_t Count);
void Close(TSocket Socket);

}  // namespace tavrel::testing::sockets
