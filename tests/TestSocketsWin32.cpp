#include "TestSockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace tavrel::testing::sockets {

namespace {
SOCKET Native(TSocket S) { return static_cast<SOCKET>(S); }
}  // namespace

TSocket ListenLoopback(int& Port) {
  // Winsock is started once for the process and stays started.
  static const bool Started = [] {
    WSADATA Data;
    return ::WSAStartup(MAKEWORD(2, 2), &Data) == 0;
  }();
  if (!Started) return NoSocket;
  const SOCKET S = ::socket(AF_INET, SOCK_STREAM, 0);
  if (S == INVALID_SOCKET) return NoSocket;
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;
  int L = sizeof(A);
  if (::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || ::listen(S, 16) != 0 ||
      ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L) != 0) {
    ::closesocket(S);
    return NoSocket;
  }
  Port = ntohs(A.sin_port);
  return static_cast<TSocket>(S);
}

bool WaitReadable(TSocket Socket, int TimeoutMs) {
  WSAPOLLFD P{Native(Socket), POLLIN, 0};
  return ::WSAPoll(&P, 1, TimeoutMs) > 0;
}

TSocket Accept(TSocket Listening) {
  const SOCKET C = ::accept(Native(Listening), nullptr, nullptr);
  return C == INVALID_SOCKET ? NoSocket : static_cast<TSocket>(C);
}

int64_t Send(TSocket Socket, const char* Data, size_t Count) {
  return ::send(Native(Socket), Data, static_cast<int>(std::min<size_t>(Count, size_t{1} << 30)), 0);
}

int64_t Receive(TSocket Socket, char* Buffer, size_t Count) {
  return ::recv(Native(Socket), Buffer, static_cast<int>(std::min<size_t>(Count, size_t{1} << 30)), 0);
}

void Close(TSocket Socket) { ::closesocket(Native(Socket)); }

}  // namespace tavrel::testing::sockets
