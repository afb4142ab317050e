/*
 * Does the same loopback transfers with winsock, whose handles, errors and lengths differ from the
 * POSIX ones. Both the listening and the connecting side get their socket from NonBlockingSocket,
 * which also starts winsock on first use. Send and Receive wait in WSAPoll, then pass their result
 * through Moved, which turns winsock's answer into the values the header promises.
 */
#include "TestSockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace tavrel::testing::sockets {

namespace {

SOCKET Native(TSocket S) { return static_cast<SOCKET>(S); }

sockaddr_in Loopback(int Port) {
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(static_cast<u_short>(Port));
  return A;
}

// A new non-blocking socket (winsock started once for the process, and kept).
SOCKET NonBlockingSocket() {
  // A function-local static is initialised once even when several threads come here together; a
  // failed start is remembered too, so later calls give INVALID_SOCKET.
  static const bool Started = [] {
    WSADATA Data;
    return ::WSAStartup(MAKEWORD(2, 2), &Data) == 0;
  }();
  if (!Started) return INVALID_SOCKET;
  const SOCKET S = ::socket(AF_INET, SOCK_STREAM, 0);
  u_long On = 1;
  if (S != INVALID_SOCKET && ::ioctlsocket(S, FIONBIO, &On) != 0) {
    ::closesocket(S);
    return INVALID_SOCKET;
  }
  return S;
}

// Whether the socket is ready within TimeoutMs; an error or a hang-up counts as ready (the next
// call tells it).
bool Wait(TSocket Socket, short Events, int TimeoutMs) {
  WSAPOLLFD P{Native(Socket), Events, 0};
  return ::WSAPoll(&P, 1, TimeoutMs) > 0;
}

// Winsock takes the length as an int. A Count of 3 GiB (3221225472) becomes 1073741824 here, where
// the bare cast would give a negative length; the caller sees the smaller number moved and goes on
// from there.
int Clamped(size_t Count) { return static_cast<int>(std::min<size_t>(Count, size_t{1} << 30)); }

// SOCKET_ERROR is -1, so other failures pass through as the header's -1, and a 0 from recv stays
// the sign of a closed peer. WSAGetLastError must be read before another winsock call can change
// it.
int64_t Moved(int N) { return N == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK ? NothingYet : N; }

}  // namespace

TSocket ListenLoopback(int& Port) {
  const SOCKET S = NonBlockingSocket();
  if (S == INVALID_SOCKET) return NoSocket;
  sockaddr_in A = Loopback(0);
  int L = sizeof(A);
  if (::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || ::listen(S, 16) != 0 ||
      ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L) != 0) {
    ::closesocket(S);
    return NoSocket;
  }
  // Port is written on success alone; the failing returns above leave the caller's value as it
  // was.
  Port = ntohs(A.sin_port);
  return static_cast<TSocket>(S);
}

TSocket ConnectLoopback(int Port, int TimeoutMs) {
  const SOCKET S = NonBlockingSocket();
  if (S == INVALID_SOCKET) return NoSocket;
  const sockaddr_in A = Loopback(Port);
  int Error = 0;
  int L = sizeof(Error);
  // Winsock reports a non-blocking connect under way as WSAEWOULDBLOCK, not as EINPROGRESS. Once
  // the socket is writable, SO_ERROR must still be 0 for it to count as connected.
  if (::connect(S, reinterpret_cast<const sockaddr*>(&A), sizeof(A)) == 0 ||
      (::WSAGetLastError() == WSAEWOULDBLOCK && Wait(static_cast<TSocket>(S), POLLOUT, TimeoutMs) &&
       ::getsockopt(S, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&Error), &L) == 0 && Error == 0))
    return static_cast<TSocket>(S);
  ::closesocket(S);
  return NoSocket;
}

bool WaitReadable(TSocket Socket, int TimeoutMs) { return Wait(Socket, POLLIN, TimeoutMs); }

TSocket Accept(TSocket Listening) {
  // (An accepted socket is non-blocking like the listening one.)
  const SOCKET C = ::accept(Native(Listening), nullptr, nullptr);
  return C == INVALID_SOCKET ? NoSocket : static_cast<TSocket>(C);
}

int64_t Send(TSocket Socket, const char* Data, size_t Count, int TimeoutMs) {
  if (!Wait(Socket, POLLOUT, TimeoutMs)) return NothingYet;
  return Moved(::send(Native(Socket), Data, Clamped(Count), 0));
}

int64_t Receive(TSocket Socket, char* Buffer, size_t Count, int TimeoutMs) {
  if (!Wait(Socket, POLLIN, TimeoutMs)) return NothingYet;
  return Moved(::recv(Native(Socket), Buffer, Clamped(Count), 0));
}

void Close(TSocket Socket) { ::closesocket(Native(Socket)); }

}  // namespace tavrel::testing::sockets
