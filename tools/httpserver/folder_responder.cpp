/*
 * Answers HTTP requests from files under a root folder, with faults set per path. ParseFaultRule
 * turns a PATH=FAULT text into a FaultRule: either a status or redirect that is answered at once,
 * or a body fault laid on a file's response. Respond refuses methods other than GET and HEAD and
 * picks the rule for the exact request path. Without a status or redirect rule, it maps the path
 * through MapPathToFile, reads the whole file and returns it with the rule's fault. No state is
 * kept between requests.
 */
#include "folder_responder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tess_httpserver {

namespace {

// At most 12 digits, so strtoull cannot overflow before the range check; signs, spaces and empty
// text fail.
bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* out) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *out = std::strtoull(text.c_str(), nullptr, 10);
  return *out <= max;
}

// Empty parts are kept: "a::b" gives "a", "", "b", and "" gives one empty part, so parts[0] always
// exists.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Directories and missing paths fail the regular-file check, which reports through ec instead of
// throwing; only a hard read error fails the read.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) return false;
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

bool ParseFaultRule(const std::string& text, FaultRule* rule, std::string* error) {
  // A path may hold "=", a redirect's URL too: the URL starts at "=redirect:".
  std::size_t eq = text.find("=redirect:");
  if (eq == std::string::npos) eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0 || text[0] != '/') {
    *error = "a fault is PATH=FAULT with PATH starting with \"/\": " + text;
    return false;
  }
  FaultRule r;
  r.path = text.substr(0, eq);
  const std::string fault = text.substr(eq + 1);
  // A bare "redirect:" with no URL falls through and is rejected as unknown.
  if (fault.compare(0, 9, "redirect:") == 0 && fault.size() > 9) {
    r.status = 302;
    r.location = fault.substr(9);
    *rule = r;
    return true;
  }
  const std::vector<std::string> parts = Split(fault, ':');
  const std::string& kind = parts[0];
  unsigned long long a = 0, b = 0;
  // The status must be 100 to 599; "503:retry-after:120" adds a retry_after of 120, up to 1000000.
  if (parts.size() == 1 && ParseNumber(kind, 599, &a) && a >= 100) {
    r.status = static_cast<int>(a);
  } else if (parts.size() == 3 && ParseNumber(kind, 599, &a) && a >= 100 && parts[1] == "retry-after" &&
             ParseNumber(parts[2], 1000000, &b)) {
    r.status = static_cast<int>(a);
    r.retry_after = static_cast<int>(b);
  } else if (kind == "trickle" && parts.size() == 1) {
    r.fault.kind = tess_http::Fault::kSlowBody;
    r.fault.chunk = 1;
    r.fault.delay_ms = 1000;
  } else if (kind == "trickle" && parts.size() == 2 && ParseNumber(parts[1], 60000, &a)) {
    r.fault.kind = tess_http::Fault::kSlowBody;
    r.fault.chunk = 1;
    r.fault.delay_ms = static_cast<int>(a);
  } else if (kind == "never" && parts.size() == 1) {
    r.fault.kind = tess_http::Fault::kNeverAnswer;
  } else if (kind == "endless" && parts.size() == 1) {
    r.fault.kind = tess_http::Fault::kEndlessBody;
    r.fault.chunk = 16384;
  } else if (kind == "truncate" && parts.size() == 1) {
    r.fault.kind = tess_http::Fault::kTruncatedBody;
    // The byte count is set later by Respond, to half the file's size.
    r.truncate_half = true;
  } else if (kind == "truncate" && parts.size() == 2 && ParseNumber(parts[1], 1ull << 40, &a)) {
    r.fault.kind = tess_http::Fault::kTruncatedBody;
    r.fault.bytes = static_cast<std::size_t>(a);
  } else if (kind == "slow" && parts.size() == 1) {
    r.fault.kind = tess_http::Fault::kSlowBody;
    r.fault.chunk = 256;
    r.fault.delay_ms = 100;
  } else if (kind == "slow" && parts.size() == 3 && ParseNumber(parts[1], 1ull << 30, &a) && a > 0 &&
             ParseNumber(parts[2], 60000, &b)) {
    r.fault.kind = tess_http::Fault::kSlowBody;
    r.fault.chunk = static_cast<std::size_t>(a);
    r.fault.delay_ms = static_cast<int>(b);
  } else if (kind == "reset" && parts.size() == 1) {
    r.fault.kind = tess_http::Fault::kReset;
  } else if (kind == "reset" && parts.size() == 2 && ParseNumber(parts[1], 1ull << 40, &a)) {
    r.fault.kind = tess_http::Fault::kReset;
    r.fault.send_head = true;
    r.fault.bytes = static_cast<std::size_t>(a);
  } else {
    *error = "unknown fault \"" + text.substr(eq + 1) +
             "\" (use a status such as 404 or 503:retry-after:N, truncate[:N], slow[:CHUNK:MS], "
             "trickle[:MS], reset[:N], never, endless or redirect:URL)";
    return false;
  }
  *rule = r;
  return true;
}

bool MapPathToFile(const std::string& root, const std::string& request_path, std::string* file) {
  if (request_path.empty() || request_path[0] != '/') return false;
  std::string decoded;
  // Escapes are decoded before the checks, so "%5C" or "%2e%2e" is refused just as a literal
  // backslash or ".." is.
  for (std::size_t i = 0; i < request_path.size(); ++i) {
    char c = request_path[i];
    if (c == '%') {
      // An escape needs two characters after "%", so "/a%4" fails.
      if (i + 2 >= request_path.size()) return false;
      int hi = HexValue(request_path[i + 1]), lo = HexValue(request_path[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '\\' || c == ':') return false;
    decoded += c;
  }
  std::string relative;
  for (const std::string& segment : Split(decoded.substr(1), '/')) {
    // Empty segments are skipped, so "//a/" maps like "/a"; "/" alone leaves nothing, so the root
    // itself is never read.
    if (segment.empty()) continue;
    if (segment == "." || segment == "..") return false;
    relative += "/" + segment;
  }
  if (relative.empty()) return false;
  *file = root + relative;
  return true;
}

tess_http::Response Respond(const std::string& root, const std::vector<FaultRule>& rules,
                            const tess_http::Request& request) {
  if (request.method != "GET" && request.method != "HEAD")
    return tess_http::Response::Status(405).WithHeader("Allow", "GET, HEAD");
  const FaultRule* rule = nullptr;
  // Later matches overwrite earlier ones, so the last rule for the exact path wins.
  for (const FaultRule& r : rules)
    if (r.path == request.path) rule = &r;
  if (rule && !rule->location.empty()) return tess_http::Response::Redirect(rule->status, rule->location);
  // A status rule answers without reading the file; Retry-After is added only when retry_after is
  // non-negative.
  if (rule && rule->status) {
    tess_http::Response response = tess_http::Response::Status(rule->status);
    if (rule->retry_after >= 0) response.RetryAfter(rule->retry_after);
    return response;
  }

  std::string file, body;
  // A refused path and a missing or unreadable file both give 404.
  if (!MapPathToFile(root, request.path, &file) || !ReadWholeFile(file, &body))
    return tess_http::Response::Status(404);
  tess_http::Response response = tess_http::Response::Ok(std::move(body)).AcceptRanges();
  if (rule) {
    response.fault = rule->fault;
    // A 1001-byte file gets a byte count of 500.
    if (rule->truncate_half) response.fault.bytes = response.body.size() / 2;
  }
  return response;
}

}  // namespace tess_httpserver
