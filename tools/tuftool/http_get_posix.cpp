/*
 * Fetches an HTTP URL over a plain TCP socket. It splits the URL, connects to the first address
 * that accepts, sends one GET with Connection: close, and reads until the server closes or
 * Content-Length bytes have come. The head is parsed once, when "\r\n\r\n" first appears; after
 * that `received` holds only body bytes. max_bytes is checked against both the announced length
 * and the bytes as they arrive. Connection closes its socket in its destructor on every return.
 */
#include "http_get.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "http_url.h"

namespace tess::tuftool {
namespace {

using tess::tuf::FetchResult;

FetchResult Failed(const std::string& reason) {
  FetchResult r;
  r.status = FetchResult::Status::kFailed;
  r.reason = reason;
  return r;
}

class Connection {
 public:
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  bool Open(const std::string& host, const std::string& port, std::string& reason) {
    addrinfo hints{};
    // ai_family is left 0 (AF_UNSPEC), so IPv4 and IPv6 addresses are both tried, in the order
    // getaddrinfo gives them.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
      reason = "the host " + host + " is unknown";
      return false;
    }
    // The loop ends at the first successful connect, since fd_ is then no longer negative. A
    // failed socket() leaves -1, and the next address is tried.
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
      fd_ = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (fd_ >= 0 && connect(fd_, a->ai_addr, a->ai_addrlen) != 0) {
        close(fd_);
        fd_ = -1;
      }
    }
    freeaddrinfo(found);
    if (fd_ < 0) reason = "no connection to " + host + ":" + port;
    return fd_ >= 0;
  }
  bool SendAll(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      // MSG_NOSIGNAL makes a closed peer give an error instead of a SIGPIPE that would end the
      // process. A send of 0 also counts as failure.
      const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Bytes read (0 at the end), -1 on error, -2 on timeout.
  long Receive(char* buffer, std::size_t size, int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    // The timeout covers each wait, not the whole transfer. After poll reports data, recv returns
    // 0 when the server has closed.
    const int ready = poll(&p, 1, timeout_ms);
    if (ready == 0) return -2;
    if (ready < 0) return -1;
    return static_cast<long>(recv(fd_, buffer, size, 0));
  }

 private:
  int fd_ = -1;
};

std::string Lower(std::string s) {
  // ASCII-only lowering, independent of the locale.
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

}  // namespace

FetchResult HttpGet(const std::string& url, std::uint64_t max_bytes, int timeout_ms) {
  std::string error;
  const std::optional<HttpUrl> parts = SplitHttpUrl(url, error);
  if (!parts) return Failed(error);
  const std::string &authority = parts->authority, &host = parts->host, &port = parts->port, &path = parts->path;

  Connection connection;
  std::string reason;
  if (!connection.Open(host, port, reason)) return Failed(reason);
  // Connection: close makes the server's close mark the end of a body sent without Content-Length.
  // Identity encoding asks for the body uncompressed.
  if (!connection.SendAll("GET " + path + " HTTP/1.1\r\nHost: " + authority +
                          "\r\nConnection: close\r\nAccept-Encoding: identity\r\n\r\n")) {
    return Failed("the request could not be sent");
  }

  std::string received;
  std::size_t head_end = std::string::npos;
  std::uint64_t body_bytes = 0;
  long long content_length = -1;
  int status = 0;
  char buffer[16384];
  for (;;) {
    const long n = connection.Receive(buffer, sizeof buffer, timeout_ms);
    if (n == -2) return Failed("the server did not answer in time");
    if (n < 0) return Failed("the connection failed");
    if (n == 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    if (head_end == std::string::npos) {
      head_end = received.find("\r\n\r\n");
      if (head_end == std::string::npos) {
        // A head that passes 65536 bytes without a blank line is refused.
        if (received.size() > 65536) return Failed("the response head is too long");
        continue;
      }
      const std::string head = received.substr(0, head_end);
      // "HTTP/1.1 200" is 12 bytes, so a shorter head cannot hold a status. The number after the
      // first space is read, so "HTTP/1.1 404 Not Found" gives 404.
      if (head.compare(0, 5, "HTTP/") != 0 || head.size() < 12) return Failed("the response is not HTTP");
      status = std::atoi(head.c_str() + head.find(' ') + 1);
      if (status == 404) {
        FetchResult r;
        r.status = FetchResult::Status::kNotFound;
        return r;
      }
      if (status != 200) return Failed("the server answered " + std::to_string(status));
      // Header lines start after the status line and are lower-cased, so names match in any case.
      // A later content-length line overrides an earlier one, and atoll skips the leading space:
      // "Content-Length: 42" gives 42.
      for (std::size_t at = head.find("\r\n"); at != std::string::npos;) {
        const std::size_t next = head.find("\r\n", at + 2);
        const std::string line = Lower(head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
        if (line.compare(0, 15, "content-length:") == 0) content_length = std::atoll(line.c_str() + 15);
        // A chunked body would carry chunk framing among its bytes, so it is refused.
        if (line.compare(0, 18, "transfer-encoding:") == 0 && line.find("chunked") != std::string::npos) {
          return Failed("chunked answers are not read");
        }
        at = next;
      }
      // Drops the head and its four-byte blank line, keeping any body bytes already read.
      received.erase(0, head_end + 4);
      // An announced length over the bound fails before any more is read.
      if (content_length >= 0 && static_cast<std::uint64_t>(content_length) > max_bytes) {
        FetchResult r;
        r.status = FetchResult::Status::kTooLarge;
        return r;
      }
    }
    body_bytes = received.size();
    // The bound is also checked as bytes arrive, which covers answers without Content-Length.
    if (body_bytes > max_bytes) {
      FetchResult r;
      r.status = FetchResult::Status::kTooLarge;
      return r;
    }
    // Reading stops once at least the announced length has come, without waiting for the close.
    if (content_length >= 0 && body_bytes >= static_cast<std::uint64_t>(content_length)) break;
  }
  if (head_end == std::string::npos) return Failed("the connection ended before an answer");
  // The body must match the announced length exactly. For example, Content-Length 100 with a close
  // after 60 bytes gives "the answer ended after 60 of 100 bytes".
  if (content_length >= 0 && received.size() != static_cast<std::uint64_t>(content_length)) {
    return Failed("the answer ended after " + std::to_string(received.size()) + " of " +
                  std::to_string(content_length) + " bytes");
  }
  FetchResult r;
  r.status = FetchResult::Status::kOk;
  r.bytes = std::move(received);
  return r;
}

}  // namespace tess::tuftool
