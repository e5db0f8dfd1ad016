#include "page_origin.h"

#include "url_trust.h"

namespace tess::control {

namespace {

bool ParseOrigin(const std::string& address, BaseUrl* out) {
  const std::string::size_type scheme_end = address.find("://");
  if (scheme_end == std::string::npos) return false;
  const std::string::size_type authority_end = address.find_first_of("/?#\\", scheme_end + 3);
  // A backslash after the authority is refused by the parser, as browsers
  // disagree on whether it ends the host.
  if (authority_end != std::string::npos && address[authority_end] == '\\') return false;
  return ParseBaseUrl(address.substr(0, authority_end), out);
}

}  // namespace

const std::vector<std::string>& BuiltInControlSites() {
  static const std::vector<std::string> sites = {
      "https://www.zokra.com",
      "https://www.zokra.co.kr",
      "https://tessarin.zokra.net",
  };
  return sites;
}

std::string PageOrigin(const std::string& address) {
  BaseUrl origin;
  if (!ParseOrigin(address, &origin)) return std::string();
  return origin.scheme + "://" + origin.host + ":" + std::to_string(origin.port);
}

bool PageAllowed(const std::string& address, const std::vector<std::string>& sites) {
  BaseUrl page;
  if (!ParseOrigin(address, &page)) return false;
  for (const std::string& site : sites) {
    BaseUrl allowed;
    if (!ParseBaseUrl(site, &allowed)) continue;
    if (allowed.scheme == page.scheme && allowed.host == page.host && allowed.port == page.port) return true;
  }
  return false;
}

}  // namespace tess::control
