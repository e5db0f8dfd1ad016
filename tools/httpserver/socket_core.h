// The few TCP socket operations the test HTTP server needs, the same on
// Winsock and POSIX, so that the server's logic never sees <windows.h>.
// Everything is loopback only: listeners bind 127.0.0.1, clients connect to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tess_net {

// Owns one socket; closes it (gracefully) on destruction. Move-only.
class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return valid_; }
  std::uintptr_t native() const { return handle_; }

  // Ordinary close: the peer sees end-of-stream (FIN).
  void Close();
  // Close with SO_LINGER 0: the peer sees a reset (RST) instead of an end.
  void Reset();

  static Socket Adopt(std::uintptr_t handle);

 private:
  std::uintptr_t handle_ = 0;
  bool valid_ = false;
};

enum class Wait { kReady, kTimeout, kError };

// Starts the socket layer once per process (WSAStartup); true when usable.
bool StartNetworking();

// A listening socket on 127.0.0.1:port (port 0: a free port chosen by the
// system). Sets *bound_port to the port in use. On failure returns an invalid
// socket and a readable reason in *error.
Socket ListenLoopback(std::uint16_t port, std::uint16_t* bound_port, std::string* error);

// Connects to 127.0.0.1:port; invalid socket on failure.
Socket ConnectLoopback(std::uint16_t port);

// Waits until `s` is readable (data, end of stream, or a pending connection
// on a listener) or timeout_ms has passed.
Wait WaitReadable(const Socket& s, int timeout_ms);

// Accepts one pending connection; invalid socket when none could be taken.
Socket Accept(const Socket& listener);

// Reads what is there (up to `size` bytes). Returns the byte count, 0 at end
// of stream, -1 on error (a reset included).
long Receive(const Socket& s, char* buffer, std::size_t size);

// Sends every byte; false when the peer has gone (never raises SIGPIPE).
bool SendAll(const Socket& s, const char* data, std::size_t size);
inline bool SendAll(const Socket& s, const std::string& data) {
  return SendAll(s, data.data(), data.size());
}

// Makes a send that cannot proceed for timeout_ms fail (a client that stopped
// reading must not hold the server's thread for ever).
void SetSendTimeout(const Socket& s, int timeout_ms);

// Half-closes the sending side: the peer reads end-of-stream, we can still read.
void ShutdownSend(const Socket& s);

void SleepMs(int ms);

}  // namespace tess_net
