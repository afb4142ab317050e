/*
 * Moves bytes over IPv4 loopback sockets with the POSIX calls. Sockets are made non-blocking, so
 * poll is where a call waits and the transfer after it returns at once. A failed set-up closes its
 * descriptor before NoSocket goes back, which leaves the caller nothing to close.
 */
#include "TestSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::testing::sockets {

namespace {

sockaddr_in Loopback(int Port) {
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(static_cast<uint16_t>(Port));
  return A;
}

bool Wait(TSocket Socket, short Events, int TimeoutMs) {
  // Also true when poll reports just POLLERR or POLLHUP, which it does unasked; the send or recv
  // that follows gives the error. An interrupted poll counts as not ready.
  pollfd P{static_cast<int>(Socket), Events, 0};
  return ::poll(&P, 1, TimeoutMs) > 0;
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

TSocket ListenLoopback(int& Port) {
  const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (S < 0) return NoSocket;
  sockaddr_in A = Loopback(0);
  socklen_t L = sizeof(A);
  // Port 0 lets the system choose; getsockname writes the chosen port back into A.
  if (::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || ::listen(S, 16) != 0 ||
      ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L) != 0) {
    ::close(S);
    return NoSocket;
  }
  Port = ntohs(A.sin_port);
  return S;
}

TSocket ConnectLoopback(int Port, int TimeoutMs) {
  const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (S < 0) return NoSocket;
  const sockaddr_in A = Loopback(Port);
  int Error = 0;
  socklen_t L = sizeof(Error);
  // A connect in progress makes the socket writable on success and on failure, so SO_ERROR has to
  // tell which.
  if (::connect(S, reinterpret_cast<const sockaddr*>(&A), sizeof(A)) == 0 ||
      (errno == EINPROGRESS && Wait(S, POLLOUT, TimeoutMs) &&
       ::getsockopt(S, SOL_SOCKET, SO_ERROR, &Error, &L) == 0 && Error == 0))
    return S;
  ::close(S);
  return NoSocket;
}

bool WaitReadable(TSocket Socket, int TimeoutMs) { return Wait(Socket, POLLIN, TimeoutMs); }

TSocket Accept(TSocket Listening) {
  // On Linux an accepted socket does not inherit O_NONBLOCK, so it is asked for here.
  const int C = ::accept4(static_cast<int>(Listening), nullptr, nullptr, SOCK_NONBLOCK);
  return C < 0 ? NoSocket : C;
}

int64_t Send(TSocket Socket, const char* Data, size_t Count, int TimeoutMs) {
  if (!Wait(Socket, POLLOUT, TimeoutMs)) return NothingYet;
  // Without MSG_NOSIGNAL a peer that has closed could end the process by SIGPIPE. N may be less
  // than Count.
  const ssize_t N = ::send(static_cast<int>(Socket), Data, Count, MSG_NOSIGNAL);
  return N < 0 && WouldBlock() ? NothingYet : N;
}

int64_t Receive(TSocket Socket, char* Buffer, size_t Count, int TimeoutMs) {
  if (!Wait(Socket, POLLIN, TimeoutMs)) return NothingYet;
  const ssize_t N = ::recv(static_cast<int>(Socket), Buffer, Count, 0);
  return N < 0 && WouldBlock() ? NothingYet : N;
}

void Close(TSocket Socket) { ::close(static_cast<int>(Socket)); }

}  // namespace tavrel::testing::sockets
