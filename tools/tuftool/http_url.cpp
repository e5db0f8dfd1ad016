#include "http_url.h"

namespace tess::tuftool {

std::optional<HttpUrl> SplitHttpUrl(const std::string& url, std::string& error) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) {
    error = "only http:// URLs are fetched";
    return std::nullopt;
  }
  HttpUrl parts;
  const std::size_t host_end = url.find('/', scheme.size());
  // With no slash after the host, host_end is npos and the length exceeds what remains, so substr
  // takes the whole rest.
  parts.authority = url.substr(scheme.size(), host_end - scheme.size());
  parts.path = host_end == std::string::npos ? "/" : url.substr(host_end);
  const std::size_t colon = parts.authority.rfind(':');
  parts.host = colon == std::string::npos ? parts.authority : parts.authority.substr(0, colon);
  parts.port = colon == std::string::npos ? "80" : parts.authority.substr(colon + 1);
  if (parts.host.empty() || parts.port.empty()) {
    error = "the URL " + url + " names no host";
    return std::nullopt;
  }
  return parts;
}

}  // namespace tess::tuftool
