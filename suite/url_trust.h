// Which server URLs the engine trusts. Pure logic, no Windows API.
//
// A URL lies under a trusted server base URL when both parse as base URLs,
// their schemes and hosts are equal (without regard to case), their ports are
// equal (80 for http, 443 for https when none is written), and the URL's path
// equals the base's path or continues it at a "/" boundary.
//
// A base URL parses when it is "http://" or "https://" (any case), an
// authority of host and optional port, and an optional path, and:
//  - every character is visible ASCII (no spaces, control characters or bytes
//    above 0x7E), and there is no backslash anywhere;
//  - there is no query ("?") and no fragment ("#"): the engine appends request
//    paths to a base URL, which would land inside them;
//  - the authority holds no user information ("@") and no percent-encoding;
//    the host is letters, digits, "-", "." and "_", or a bracketed IPv6
//    literal; the port, when written, is 1 to 65535 in decimal digits;
//  - the path has no "." or ".." segment, and no percent-encoding of ".",
//    "/", "\", "%" or a control character, nor a malformed "%" escape.
#pragma once
#include <string>
#include <vector>

struct TrustedServer {
  std::string baseUrl;
  bool engineOnly;  // trusted as the engine URL, never as the source URL
};

// The engine's own update servers, in order: nine entries, eight "http://" and
// the fourth "https://"; the seventh is trusted for the engine URL only.
const std::vector<TrustedServer>& BuiltInTrustedServers();

struct BaseUrl {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // lower case
  unsigned port = 0;   // the effective port
  std::string path;    // "" or "/..." without a trailing "/"
};

// Parses `url` as a base URL (rules above); false when it does not parse.
bool ParseBaseUrl(const std::string& url, BaseUrl* out);

// true when `url` lies under `base`; false when either does not parse.
bool UrlIsUnder(const std::string& url, const std::string& base);

// The engine URL is trusted under any of `servers`; the source URL under any
// entry that is not engine-only.
bool IsTrustedEngineUrl(const std::string& url, const std::vector<TrustedServer>& servers);
bool IsTrustedSourceUrl(const std::string& url, const std::vector<TrustedServer>& servers);
