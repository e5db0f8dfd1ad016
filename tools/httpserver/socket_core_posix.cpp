// POSIX side of socket_core.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "socket_core.h"

namespace tess_net {

namespace {
// Socket stores the descriptor widened to uintptr_t; this narrows it back for the system calls.
int Raw(const Socket& s) { return static_cast<int>(s.native()); }
}  // namespace

void Socket::Close() {
  if (!valid_) return;
  ::close(static_cast<int>(handle_));
  valid_ = false;
}

// Reset only sets the linger option and then goes through Close, so the descriptor is closed and
// valid_ cleared in one place.
void Socket::Reset() {
  if (!valid_) return;
  // A zero linger time turns close into an abortive close (RST).
  linger off = {1, 0};
  setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_LINGER, &off, sizeof(off));
  Close();
}

// POSIX sockets need no start-up step, so this always reports success.
bool StartNetworking() { return true; }

Socket ListenLoopback(std::uint16_t port, std::uint16_t* bound_port, std::string* error) {
  // SOCK_CLOEXEC keeps programs started by a test from inheriting the listener and holding the
  // port.
  int raw = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (raw < 0) {
    *error = std::string("socket() failed: ") + std::strerror(errno);
    return Socket();
  }
  // The descriptor is adopted at once, so every early return below closes it through Socket's
  // destructor.
  Socket s = Socket::Adopt(static_cast<std::uintptr_t>(raw));
  // A fixed port may be reused at once after the last run's connections.
  int yes = 1;
  setsockopt(raw, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(raw, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    *error = "cannot bind 127.0.0.1:" + std::to_string(port) + " (" + std::strerror(errno) + ")";
    return Socket();
  }
  if (::listen(raw, SOMAXCONN) != 0) {
    *error = std::string("listen() failed: ") + std::strerror(errno);
    return Socket();
  }
  socklen_t len = sizeof(addr);
  // With port 0 the kernel chose a port at bind; getsockname reads back the port actually bound,
  // which is the one base_url() will name.
  getsockname(raw, reinterpret_cast<sockaddr*>(&addr), &len);
  *bound_port = ntohs(addr.sin_port);
  return s;
}

Socket ConnectLoopback(std::uint16_t port) {
  int raw = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (raw < 0) return Socket();
  Socket s = Socket::Adopt(static_cast<std::uintptr_t>(raw));
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  // On failure the invalid Socket is returned and s's destructor closes the descriptor.
  if (::connect(raw, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return Socket();
  return s;
}

Wait WaitReadable(const Socket& s, int timeout_ms) {
  if (!s.valid()) return Wait::kError;
  pollfd p = {Raw(s), POLLIN, 0};
  int n;
  do {
    // A signal that interrupts the wait restarts it with the full timeout_ms again.
    n = ::poll(&p, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Wait::kError;
  // With a single descriptor, n is 0 on timeout or 1 when it has events. Hang-up and error events
  // count as ready too, so the following Receive reports the end or the error.
  return n == 0 ? Wait::kTimeout : Wait::kReady;
}

Socket Accept(const Socket& listener) {
  int raw = ::accept4(Raw(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (raw < 0) return Socket();
  return Socket::Adopt(static_cast<std::uintptr_t>(raw));
}

long Receive(const Socket& s, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    // Only EINTR is retried. A 0 passes through as end of stream, and any other error, a reset
    // included, becomes -1.
    n = ::recv(Raw(s), buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<long>(n);
}

bool SendAll(const Socket& s, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL: a client that hung up must not kill the server with SIGPIPE.
    ssize_t n = ::send(Raw(s), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send returning 0 with bytes left counts as failure, so the loop cannot spin. A send timed
    // out by SetSendTimeout also fails here with false.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SetSendTimeout(const Socket& s, int timeout_ms) {
  timeval tv;
  // The milliseconds are split into seconds and microseconds: 1500 gives 1 s and 500000 µs.
  tv.tv_sec = timeout_ms / 1000;
  tv.tv_usec = (timeout_ms % 1000) * 1000;
  setsockopt(Raw(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

void ShutdownSend(const Socket& s) {
  // SHUT_WR sends FIN while the socket can still be read.
  if (s.valid()) ::shutdown(Raw(s), SHUT_WR);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace tess_net
