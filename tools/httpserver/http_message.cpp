/*
 * Parses HTTP/1.1 request heads out of a byte buffer and writes response heads, together with the
 * Response builders that attach one fault each. ParseRequest returns kIncomplete until the whole
 * head and its Content-Length body are buffered, then fills a Request. ApplyRange turns a 200 body
 * into a 206 slice or a 416 when the response allows ranges. ResponseHead renders the status line,
 * the headers, a default Content-Type, Content-Length and Connection. Each fault builder first
 * resets the whole Fault, so the last builder called wins.
 */
#include "http_message.h"

#include <cctype>
#include <cstdlib>

namespace tess_http {

namespace {

// Strips only spaces and tabs, not CR or LF; " \tclose " gives "close".
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Used for methods and header names: it must be non-empty printable ASCII with no space and none
// of the listed separators, so "Content Type" or "Host " fails.
bool IsToken(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= 32 || c >= 127 || std::string("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) !=
                                   std::string::npos)
      return false;
  return true;
}

// True when the comma-separated header value holds `token` (any case).
bool HasToken(const std::string& value, const std::string& token) {
  // The `<=` lets an empty value or a trailing comma yield one empty element, which never matches
  // a non-empty token; "keep-alive, Close" matches "close" on its second element.
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    if (EqualsIgnoreCase(Trim(value.substr(start, comma - start)), token)) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // Converting to unsigned char before tolower keeps bytes above 127 valid arguments.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Request::HeaderValue(const std::string& name) const {
  // Only the first header of that name counts; later duplicates are ignored.
  for (const Header& h : headers)
    if (EqualsIgnoreCase(h.name, name)) return h.value;
  return "";
}

bool Request::HasHeader(const std::string& name) const {
  for (const Header& h : headers)
    if (EqualsIgnoreCase(h.name, name)) return true;
  return false;
}

Response Response::Ok(std::string body) {
  Response r;
  // The status stays at 200 with no headers, so ResponseHead later adds the octet-stream
  // Content-Type.
  r.body = std::move(body);
  return r;
}

Response Response::Status(int status) {
  Response r;
  r.status = status;
  // A 416 gets the body "416 Range Not Satisfiable\n".
  r.body = std::to_string(status) + " " + ReasonPhrase(status) + "\n";
  r.headers.push_back({"Content-Type", "text/plain"});
  return r;
}

Response Response::Redirect(int status, std::string location) {
  Response r = Status(status);
  r.headers.push_back({"Location", std::move(location)});
  return r;
}

Response& Response::NeverAnswer() {
  // Resetting first drops fields left by an earlier builder, such as send_head from ResetAfter.
  fault = Fault();
  fault.kind = Fault::kNeverAnswer;
  return *this;
}

Response& Response::Endless(std::size_t chunk_bytes, int delay_ms) {
  fault = Fault();
  fault.kind = Fault::kEndlessBody;
  // A zero chunk becomes 1 so that each piece the server sends holds at least one byte.
  fault.chunk = chunk_bytes ? chunk_bytes : 1;
  fault.delay_ms = delay_ms;
  return *this;
}

Response& Response::AcceptRanges() {
  ranges = true;
  return *this;
}

namespace {

// "bytes=N-" or "bytes=N-M" (one range): true with *first and *last (the
// last byte asked for, or -1 for "to the end").
bool ParseByteRange(const std::string& value, long long* first, long long* last) {
  const std::string v = Trim(value);
  // The "bytes=" prefix is case-sensitive; a dash at the start rejects suffix ranges like
  // "bytes=-500", and a comma rejects multiple ranges.
  if (v.compare(0, 6, "bytes=") != 0) return false;
  const std::string range = v.substr(6);
  const std::size_t dash = range.find('-');
  if (dash == std::string::npos || dash == 0 || range.find(',') != std::string::npos) return false;
  auto number = [](const std::string& text, long long* out) {
    // At most 18 digits keeps n below 10^18, so n * 10 + digit cannot overflow long long.
    if (text.empty() || text.size() > 18) return false;
    long long n = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    *out = n;
    return true;
  };
  if (!number(range.substr(0, dash), first)) return false;
  *last = -1;
  // An empty end such as "bytes=100-" leaves *last at -1.
  if (dash + 1 < range.size() && !number(range.substr(dash + 1), last)) return false;
  // A reversed range like "bytes=10-5" is rejected.
  return *last < 0 || *last >= *first;
}

}  // namespace

Response ApplyRange(const Request& request, const Response& response) {
  Response r = response;
  // The copy keeps the fault, so a truncate or slow fault then applies to the slice.
  if (!response.ranges) return r;
  r.headers.push_back({"Accept-Ranges", "bytes"});
  long long first = 0, last = -1;
  // An unparsable Range header is ignored and the full 200 body is answered, not rejected.
  if (request.method != "GET" || response.status != 200 || !request.HasHeader("Range") ||
      !ParseByteRange(request.HeaderValue("Range"), &first, &last))
    return r;
  const long long size = static_cast<long long>(response.body.size());
  if (first >= size) {
    Response unsatisfiable = Response::Status(416);
    unsatisfiable.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
    return unsatisfiable;
  }
  // The end is clamped: size 10 with "bytes=4-99" gives bytes 4 to 9, six bytes, "bytes 4-9/10".
  if (last < 0 || last >= size) last = size - 1;
  r.status = 206;
  r.body = response.body.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
  r.headers.push_back({"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                            std::to_string(size)});
  return r;
}

Response& Response::WithHeader(std::string name, std::string value) {
  // Appends even when a header with that name exists, so both are written.
  headers.push_back({std::move(name), std::move(value)});
  return *this;
}

Response& Response::Truncated(std::size_t body_bytes_sent) {
  fault = Fault();
  fault.kind = Fault::kTruncatedBody;
  fault.bytes = body_bytes_sent;
  return *this;
}

Response& Response::Slow(std::size_t chunk_bytes, int delay_ms) {
  fault = Fault();
  fault.kind = Fault::kSlowBody;
  fault.chunk = chunk_bytes ? chunk_bytes : 1;
  fault.delay_ms = delay_ms;
  return *this;
}

Response& Response::ResetBeforeResponse() {
  fault = Fault();
  fault.kind = Fault::kReset;
  return *this;
}

Response& Response::ResetAfter(std::size_t body_bytes_sent) {
  fault = Fault();
  fault.kind = Fault::kReset;
  fault.send_head = true;
  fault.bytes = body_bytes_sent;
  return *this;
}

ParseResult ParseRequest(const std::string& buffer, Request* request, std::size_t* consumed,
                         std::string* error) {
  std::size_t head_end = buffer.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    // Without the blank line, a buffer beyond the limit is bad, so a client cannot grow it without
    // bound.
    if (buffer.size() > kMaxRequestHead) {
      *error = "request head longer than " + std::to_string(kMaxRequestHead) + " bytes";
      return ParseResult::kBad;
    }
    return ParseResult::kIncomplete;
  }
  if (head_end > kMaxRequestHead) {
    *error = "request head longer than " + std::to_string(kMaxRequestHead) + " bytes";
    return ParseResult::kBad;
  }
  Request r;
  // The head terminator was found, so the request line always ends with a CRLF.
  std::size_t line_end = buffer.find("\r\n");
  const std::string line = buffer.substr(0, line_end);
  std::size_t sp1 = line.find(' ');
  std::size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are allowed: "GET / HTTP/1.1" passes, a missing or third space fails.
  if (sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos) {
    *error = "bad request line: " + line;
    return ParseResult::kBad;
  }
  r.method = line.substr(0, sp1);
  r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  r.version = line.substr(sp2 + 1);
  // Only origin-form targets starting with "/" are accepted; absolute URLs are rejected.
  if (!IsToken(r.method) || r.target.empty() || r.target[0] != '/' ||
      (r.version != "HTTP/1.1" && r.version != "HTTP/1.0")) {
    *error = "bad request line: " + line;
    return ParseResult::kBad;
  }
  for (unsigned char c : r.target)
    if (c <= 32 || c == 127) {
      *error = "control character in the request target";
      return ParseResult::kBad;
    }
  // The split is at the first "?": "/a?b?c" gives path "/a" and query "b?c".
  std::size_t q = r.target.find('?');
  r.path = r.target.substr(0, q);
  r.query = q == std::string::npos ? "" : r.target.substr(q + 1);

  // The loop runs through the last header's CRLF at head_end; with no headers line_end equals
  // head_end and it never runs.
  std::size_t pos = line_end + 2;
  while (pos < head_end + 2) {
    std::size_t eol = buffer.find("\r\n", pos);
    std::string field = buffer.substr(pos, eol - pos);
    pos = eol + 2;
    std::size_t colon = field.find(':');
    // Continuation lines starting with whitespace fail the token check and make the request bad.
    if (colon == std::string::npos || !IsToken(field.substr(0, colon))) {
      *error = "bad header line: " + field;
      return ParseResult::kBad;
    }
    // Names keep their case as sent; values are trimmed.
    r.headers.push_back({field.substr(0, colon), Trim(field.substr(colon + 1))});
  }

  if (r.HasHeader("Transfer-Encoding")) {
    *error = "request bodies with Transfer-Encoding are not supported";
    return ParseResult::kBad;
  }
  std::size_t body = 0;
  if (r.HasHeader("Content-Length")) {
    const std::string v = r.HeaderValue("Content-Length");
    char* end = nullptr;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    // Checking the first character rejects "+5", " 5" and "-1", which strtoull accepts; oversized
    // values exceed the limit and fail too.
    if (v.empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>(v[0])) ||
        n > kMaxRequestHead) {
      *error = "bad or too large Content-Length: " + v;
      return ParseResult::kBad;
    }
    body = static_cast<std::size_t>(n);
  }
  // The 4 counts the blank line's CRLFCRLF; body bytes are consumed but not stored in the Request.
  if (buffer.size() < head_end + 4 + body) return ParseResult::kIncomplete;
  *consumed = head_end + 4 + body;
  *request = std::move(r);
  return ParseResult::kComplete;
}

bool WantsClose(const Request& request) {
  const std::string connection = request.HeaderValue("Connection");
  // A close token wins for any version; HTTP/1.0 closes by default unless it says keep-alive, and
  // HTTP/1.1 stays open.
  if (HasToken(connection, "close")) return true;
  if (request.version == "HTTP/1.0") return !HasToken(connection, "keep-alive");
  return false;
}

std::string ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // An unknown code such as 418 gives "418 Status".
    default: return "Status";
  }
}

std::string ResponseHead(const Response& response, long long content_length, bool close) {
  // The status line always says HTTP/1.1, whatever version the request used.
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     ReasonPhrase(response.status) + "\r\n";
  bool has_type = false;
  for (const Header& h : response.headers) {
    if (EqualsIgnoreCase(h.name, "Content-Type")) has_type = true;
    head += h.name + ": " + h.value + "\r\n";
  }
  // The default is added only when no header matches "Content-Type" in any case.
  if (!has_type) head += "Content-Type: application/octet-stream\r\n";
  // The endless body passes -1 so that the connection's end marks the body's end.
  if (content_length >= 0) head += "Content-Length: " + std::to_string(content_length) + "\r\n";
  head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  head += "\r\n";
  return head;
}

std::string DescribeFault(const Fault& fault) {
  switch (fault.kind) {
    case Fault::kNone: return "none";
    // Trickle shows as "slow:1:MS" because it is built with Slow(1, ...).
    case Fault::kTruncatedBody: return "truncate:" + std::to_string(fault.bytes);
    case Fault::kSlowBody:
      return "slow:" + std::to_string(fault.chunk) + ":" + std::to_string(fault.delay_ms);
    case Fault::kReset:
      return fault.send_head ? "reset:" + std::to_string(fault.bytes) : std::string("reset");
    case Fault::kNeverAnswer: return "never";
    case Fault::kEndlessBody:
      return "endless:" + std::to_string(fault.chunk) + ":" + std::to_string(fault.delay_ms);
  }
  // Reached only for a kind value outside the enum.
  return "?";
}

}  // namespace tess_http
