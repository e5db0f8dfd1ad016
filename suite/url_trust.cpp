/*
 * Parses http and https base URLs into a lowercase scheme and host, a port and a path without
 * trailing slashes, and decides whether one URL lies under another by comparing those parts.
 * ParseBaseUrl refuses what it cannot reduce to that form: control or non-ASCII bytes, a query or
 * fragment, '@' or '%' in the authority, and paths with escaped dots, separators or percent signs,
 * or with dot segments. UrlIsUnder parses both URLs and accepts a path equal to the base or below
 * it at a '/'. The two trust checks apply it to each listed server, and the source check skips
 * engine-only servers.
 */
#include "url_trust.h"

namespace {

// ASCII only, so the result does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Returns -1 for a non-hex character, and callers test for a negative value.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseHost(const std::string& host) {
  if (host.empty()) return false;
  // Only the characters are checked, not the IPv6 form; the size test refuses "[]".
  if (host.front() == '[') {
    // IPv6 literal: hex digits, ":" and "." between the brackets.
    if (host.size() < 3 || host.back() != ']') return false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
      const char c = host[i];
      if (HexValue(c) < 0 && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

bool ParsePort(const std::string& text, unsigned* port) {
  // At most five digits keeps the value well within unsigned before the range test; port 0 is
  // refused.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  *port = value;
  return true;
}

// A server may decode escapes before it maps the path, so an escaped dot,
// separator or percent sign could step out of the trusted path after the
// prefix test has passed.
bool PathIsPlain(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') continue;
    // A '%' needs two characters after it: in "a%2", i + 2 equals the size, so the path fails.
    if (i + 2 >= path.size()) return false;
    const int high = HexValue(path[i + 1]);
    const int low = HexValue(path[i + 2]);
    if (high < 0 || low < 0) return false;
    const int decoded = high * 16 + low;
    // "%2e" decodes to '.' and fails, while "%41" ('A') passes.
    if (decoded == '.' || decoded == '/' || decoded == '\\' || decoded == '%' || decoded < 0x20 ||
        decoded >= 0x7F)
      return false;
  }
  // Splits at each '/' after start. The path from ParseBaseUrl begins with '/', so each segment is
  // the text between slashes: "/a/../b" gives "a", "..", "b" and fails.
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start + 1);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start + 1, end - start - 1);
    if (segment == "." || segment == "..") return false;
    start = end;
  }
  return true;
}

}  // namespace

const std::vector<TrustedServer>& BuiltInTrustedServers() {
  // engineOnly is true for exactly one entry, and IsTrustedSourceUrl skips that entry.
  static const std::vector<TrustedServer> servers = {
      {"http://update.zokra.com", false},
      {"http://update2.zokra.com", false},
      {"http://down.zokra.co.kr", false},
      {"https://secure.zokra.com", false},
      {"http://www.zokra.com/tessarin", false},
      {"http://tessarin.zokra.net", false},
      {"http://engine.zokra.com", true},
      {"http://mirror.zokra.net/update", false},
      {"http://vt.zokra.co.kr", false},
  };
  return servers;
}

bool ParseBaseUrl(const std::string& url, BaseUrl* out) {
  for (unsigned char c : url) {
    // Bytes are checked before any parsing, so a space, a backslash, '?' or '#' anywhere refuses
    // the URL.
    if (c <= 0x20 || c >= 0x7F || c == '\\' || c == '?' || c == '#') return false;
  }
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return false;
  BaseUrl parsed;
  parsed.scheme = LowerAscii(url.substr(0, schemeEnd));
  unsigned defaultPort = 0;
  if (parsed.scheme == "http") {
    defaultPort = 80;
  } else if (parsed.scheme == "https") {
    defaultPort = 443;
  } else {
    return false;
  }

  const size_t authorityStart = schemeEnd + 3;
  const size_t pathStart = url.find('/', authorityStart);
  const std::string authority = url.substr(authorityStart, pathStart == std::string::npos
                                                               ? std::string::npos
                                                               : pathStart - authorityStart);
  // '@' would begin user info and '%' an escaped host, so either one refuses the URL.
  if (authority.empty() || authority.find_first_of("@%") != std::string::npos) return false;

  std::string host = authority;
  std::string portText;
  bool hasPort = false;
  const bool bracketed = authority.front() == '[';
  const size_t hostEnd = bracketed ? authority.find(']') : authority.find(':');
  if (bracketed) {
    if (hostEnd == std::string::npos) return false;
    host = authority.substr(0, hostEnd + 1);
    const std::string rest = authority.substr(hostEnd + 1);
    if (!rest.empty()) {
      // After ']' only ":port" may follow.
      if (rest.front() != ':') return false;
      hasPort = true;
      portText = rest.substr(1);
    }
  } else if (hostEnd != std::string::npos) {
    host = authority.substr(0, hostEnd);
    hasPort = true;
    portText = authority.substr(hostEnd + 1);
  }
  if (!ParseHost(host)) return false;
  parsed.host = LowerAscii(host);
  parsed.port = defaultPort;
  if (hasPort && !ParsePort(portText, &parsed.port)) return false;

  parsed.path = pathStart == std::string::npos ? std::string() : url.substr(pathStart);
  // This is checked before trailing slashes are trimmed. Trimming then makes "/a/" equal "/a" and
  // turns "/" into an empty path, which UrlIsUnder treats as covering the whole server.
  if (!PathIsPlain(parsed.path)) return false;
  while (!parsed.path.empty() && parsed.path.back() == '/') parsed.path.pop_back();
  *out = parsed;
  return true;
}

bool UrlIsUnder(const std::string& url, const std::string& base) {
  BaseUrl u;
  BaseUrl b;
  if (!ParseBaseUrl(url, &u) || !ParseBaseUrl(base, &b)) return false;
  if (u.scheme != b.scheme || u.host != b.host || u.port != b.port) return false;
  // An empty base path covers every path on that scheme, host and port.
  if (b.path.empty() || u.path == b.path) return true;
  // The next character must be '/', so base "/up" covers "/up/x" but not "/update".
  return u.path.size() > b.path.size() && u.path.compare(0, b.path.size(), b.path) == 0 &&
         u.path[b.path.size()] == '/';
}

bool IsTrustedEngineUrl(const std::string& url, const std::vector<TrustedServer>& servers) {
  for (const TrustedServer& server : servers) {
    // The first server that the URL lies under is enough.
    if (UrlIsUnder(url, server.baseUrl)) return true;
  }
  return false;
}

bool IsTrustedSourceUrl(const std::string& url, const std::vector<TrustedServer>& servers) {
  for (const TrustedServer& server : servers) {
    if (!server.engineOnly && UrlIsUnder(url, server.baseUrl)) return true;
  }
  return false;
}
