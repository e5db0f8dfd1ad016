// The parts of a plain "http://HOST[:PORT][/PATH]" URL that one GET needs,
// for both of tuftool's HTTP clients. No platform API.
#pragma once
#include <optional>
#include <string>

namespace tess::tuftool {

struct HttpUrl {
  std::string authority;  // "HOST[:PORT]", as the Host header gives it
  std::string host;
  std::string port;       // "80" when the URL names none
  std::string path;       // "/" when the URL names none
};

// Splits `url`; nothing, with `error` saying why, for a URL that is not
// http:// or names no host or an empty port.
std::optional<HttpUrl> SplitHttpUrl(const std::string& url, std::string& error);

}  // namespace tess::tuftool
