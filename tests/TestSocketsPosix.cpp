#include "TestSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::testing::sockets {

TSocket ListenLoopback(int& Port) {
  const int S = ::socket(AF_INET, SOCK_STREAM, 0);
  if (S < 0) return NoSocket;
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;
  socklen_t L = sizeof(A);
  if (::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || ::listen(S, 16) != 0 ||
      ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L) != 0) {
    ::close(S);
    return NoSocket;
  }
  Port = ntohs(A.sin_port);
  return S;
}

bool WaitReadable(TSocket Socket, int TimeoutMs) {
  pollfd P{static_cast<int>(Socket), POLLIN, 0};
  return ::poll(&P, 1, TimeoutMs) > 0;
}

TSocket Accept(TSocket Listening) {
  const int C = ::accept(static_cast<int>(Listening), nullptr, nullptr);
  return C < 0 ? NoSocket : C;
}

int64_t Send(TSocket Socket, const char* Data, size_t Count) {
  return ::send(static_cast<int>(Socket), Data, Count, MSG_NOSIGNAL);
}

int64_t Receive(TSocket Socket, char* Buffer, size_t Count) {
  return ::recv(static_cast<int>(Socket), Buffer, Count, 0);
}

void Close(TSocket Socket) { ::close(static_cast<int>(Socket)); }

}  // namespace tavrel::testing::sockets
