// HTTP/1.1 messages as the test server sees them: parsing of request heads
// and writing of response heads. No sockets, no <windows.h>.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tess_http {

struct Header {
  std::string name;
  std::string value;
};

// One request as received.
struct Request {
  std::string method;   // "GET", "HEAD", ...
  std::string target;   // as sent: "/PACK/tsman.ui?x=1"
  std::string path;     // target up to "?": "/PACK/tsman.ui"
  std::string query;    // after "?", without it; "" when none
  std::string version;  // "HTTP/1.1"
  std::vector<Header> headers;  // in the order received
  int connection = 0;   // 1 for the first connection the server accepted, 2 ...

  // Value of the first header with this name (case-insensitive); "" when absent.
  std::string HeaderValue(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// A fault played instead of an ordinary response.
struct Fault {
  enum Kind {
    kNone,
    kTruncatedBody,  // full Content-Length in the head, `bytes` of the body, then close
    kSlowBody,       // the body in pieces of `chunk` bytes, `delay_ms` apart
    kReset,          // abortive close (RST): with send_head, after the head and
                     // `bytes` of the body; without, before any response byte
    kNeverAnswer,    // read the request, then send nothing and hold the
                     // connection open until the server stops
    kEndlessBody,    // a head without Content-Length (Connection: close), then
                     // body bytes in pieces of `chunk` for as long as the
                     // client reads, `delay_ms` apart
  };
  Kind kind = kNone;
  std::size_t bytes = 0;
  std::size_t chunk = 0;
  int delay_ms = 0;
  bool send_head = false;
};

// What the server answers. Status codes such as 404 and 500 are plain
// responses; the transport faults are in `fault`.
struct Response {
  int status = 200;
  std::string body;
  std::vector<Header> headers;  // extra headers; the server writes Content-Length,
                                // Content-Type (unless given here) and Connection
  Fault fault;
  // Answer "Range: bytes=N-" and "bytes=N-M" with 206 and the part of the
  // body (Content-Range), an unsatisfiable range with 416, and say
  // "Accept-Ranges: bytes"; a fault then applies to the part sent.
  bool ranges = false;

  static Response Ok(std::string body);
  // A status with a short text body ("404 Not Found\n" for 404).
  static Response Status(int status);
  // A redirect: `status` (301, 302, 303, 307, 308) with a Location header.
  static Response Redirect(int status, std::string location);
  // Builders for the faults; each returns *this.
  Response& WithHeader(std::string name, std::string value);
  Response& Truncated(std::size_t body_bytes_sent);
  Response& Slow(std::size_t chunk_bytes, int delay_ms);
  Response& ResetBeforeResponse();
  Response& ResetAfter(std::size_t body_bytes_sent);
  // One byte of the body every `delay_ms`.
  Response& Trickle(int delay_ms) { return Slow(1, delay_ms); }
  Response& NeverAnswer();
  // The body is repeated without end (pieces of `chunk_bytes`).
  Response& Endless(std::size_t chunk_bytes = 16384, int delay_ms = 0);
  Response& RetryAfter(int seconds) { return WithHeader("Retry-After", std::to_string(seconds)); }
  Response& AcceptRanges();
};

// The answer to `request` from a response that serves ranges (see
// Response::ranges): `response` itself when the request has no Range header
// or it is not a single "bytes=" range, else 206 with the part (fault kept)
// or 416. Only GET requests get ranges.
Response ApplyRange(const Request& request, const Response& response);

enum class ParseResult { kIncomplete, kComplete, kBad };

// Largest request head accepted; a longer one is a bad request.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

// Parses the request at the front of `buffer`. kComplete: *request is filled
// and *consumed is the byte count of the head plus its body (Content-Length).
// kBad: *error says why (the connection is then answered 400 and closed).
// kIncomplete: more bytes are needed.
ParseResult ParseRequest(const std::string& buffer, Request* request, std::size_t* consumed,
                         std::string* error);

// True when the client asked to close after this request (Connection: close,
// or HTTP/1.0 without keep-alive).
bool WantsClose(const Request& request);

// "Not Found" for 404, and so on; "Status" for codes it does not know.
std::string ReasonPhrase(int status);

// Status line and headers, ending with the empty line. content_length is the
// length announced (the full body, even when a fault sends less); -1 writes
// no Content-Length.
std::string ResponseHead(const Response& response, long long content_length, bool close);

// "truncate:100" style description of a fault, for logs and failure messages.
std::string DescribeFault(const Fault& fault);

// Case-insensitive comparison of ASCII text (header names, tokens).
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

}  // namespace tess_http
