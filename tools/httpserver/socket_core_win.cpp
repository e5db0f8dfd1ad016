// Winsock side of socket_core.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "socket_core.h"

namespace tess_net {

namespace {
// A SOCKET is a pointer-sized unsigned handle, so it passes through uintptr_t unchanged.
SOCKET Raw(const Socket& s) { return static_cast<SOCKET>(s.native()); }

// Programs the test starts must not inherit our sockets: a child holding the
// listener would keep the port, one holding a connection would keep it open.
Socket Own(SOCKET raw) {
  // The inherit flag is cleared right after creation, before any child process could be started
  // with the handle.
  SetHandleInformation(reinterpret_cast<HANDLE>(raw), HANDLE_FLAG_INHERIT, 0);
  return Socket::Adopt(static_cast<std::uintptr_t>(raw));
}
}  // namespace

void Socket::Close() {
  if (!valid_) return;
  closesocket(static_cast<SOCKET>(handle_));
  valid_ = false;
}

void Socket::Reset() {
  if (!valid_) return;
  // A zero linger time turns closesocket into an abortive close (RST).
  linger off = {1, 0};
  setsockopt(static_cast<SOCKET>(handle_), SOL_SOCKET, SO_LINGER,
             reinterpret_cast<const char*>(&off), sizeof(off));
  Close();
}

bool StartNetworking() {
  // call_once runs WSAStartup a single time even when several threads create servers or clients at
  // once. A failure is remembered and returned on every later call, with no retry.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    WSADATA data;
    // Requests Winsock version 2.2.
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ok;
}

Socket ListenLoopback(std::uint16_t port, std::uint16_t* bound_port, std::string* error) {
  // Every function that creates a socket starts Winsock first, so callers never call
  // StartNetworking themselves.
  if (!StartNetworking()) {
    *error = "WSAStartup failed";
    return Socket();
  }
  SOCKET raw = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (raw == INVALID_SOCKET) {
    *error = "socket() failed: " + std::to_string(WSAGetLastError());
    return Socket();
  }
  // Adopted before the option, bind and listen calls, so every early return closes the handle
  // through Socket's destructor.
  Socket s = Own(raw);
  // Another program must not be able to take the same port from under us.
  BOOL exclusive = TRUE;
  setsockopt(raw, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof(exclusive));
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  // The message names the port and the Winsock error code, so a taken fixed port shows up in
  // HttpServer::error().
  if (bind(raw, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    *error = "cannot bind 127.0.0.1:" + std::to_string(port) + " (" +
             std::to_string(WSAGetLastError()) + ")";
    return Socket();
  }
  if (listen(raw, SOMAXCONN) != 0) {
    *error = "listen() failed: " + std::to_string(WSAGetLastError());
    return Socket();
  }
  int len = sizeof(addr);
  // Winsock's getsockname takes an int length; with port 0 this reads back the port the system
  // chose.
  getsockname(raw, reinterpret_cast<sockaddr*>(&addr), &len);
  *bound_port = ntohs(addr.sin_port);
  return s;
}

Socket ConnectLoopback(std::uint16_t port) {
  if (!StartNetworking()) return Socket();
  SOCKET raw = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (raw == INVALID_SOCKET) return Socket();
  Socket s = Own(raw);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (connect(raw, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return Socket();
  return s;
}

Wait WaitReadable(const Socket& s, int timeout_ms) {
  if (!s.valid()) return Wait::kError;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Raw(s), &set);
  timeval tv;
  tv.tv_sec = timeout_ms / 1000;
  tv.tv_usec = (timeout_ms % 1000) * 1000;
  // Winsock ignores select's first argument. With one socket in the set, n is 0 on timeout or 1
  // when it is readable.
  int n = select(0, &set, nullptr, nullptr, &tv);
  if (n < 0) return Wait::kError;
  return n == 0 ? Wait::kTimeout : Wait::kReady;
}

Socket Accept(const Socket& listener) {
  SOCKET raw = accept(Raw(listener), nullptr, nullptr);
  if (raw == INVALID_SOCKET) return Socket();
  return Own(raw);
}

long Receive(const Socket& s, char* buffer, std::size_t size) {
  // recv takes an int length, so each call asks for at most 65536 bytes; callers loop for more.
  int n = recv(Raw(s), buffer, static_cast<int>(size > 65536 ? 65536 : size), 0);
  return n < 0 ? -1 : n;
}

bool SendAll(const Socket& s, const char* data, std::size_t size) {
  while (size > 0) {
    // Each send is capped the same way, and a partial send advances data and loops. A closed peer
    // or a send timeout gives SOCKET_ERROR, so the function returns false. There is no SIGPIPE on
    // Windows, so no flag is needed.
    int chunk = static_cast<int>(size > 65536 ? 65536 : size);
    int n = send(Raw(s), data, chunk, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SetSendTimeout(const Socket& s, int timeout_ms) {
  // Winsock's SO_SNDTIMEO takes a DWORD of milliseconds, where POSIX takes a timeval.
  DWORD ms = static_cast<DWORD>(timeout_ms);
  setsockopt(Raw(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms));
}

void ShutdownSend(const Socket& s) {
  // SD_SEND is Winsock's name for shutting down only the sending side.
  if (s.valid()) shutdown(Raw(s), SD_SEND);
}

// Sleep takes milliseconds as a DWORD.
void SleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

}  // namespace tess_net
