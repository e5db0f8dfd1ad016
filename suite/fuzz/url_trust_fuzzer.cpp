// Fuzzes the URL trust parser. The input is a URL, optionally followed by a
// line feed and a base URL. Besides crashes and sanitizer reports it checks
// the properties the trust check relies on, and traps when one is broken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "url_trust.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// What every parsed base URL must look like.
void CheckParsed(const std::string& url, const BaseUrl& parsed) {
  Require(parsed.scheme == "http" || parsed.scheme == "https");
  Require(parsed.port >= 1 && parsed.port <= 65535);
  Require(!parsed.host.empty());
  for (char c : parsed.host) Require(!(c >= 'A' && c <= 'Z'));
  Require(parsed.path.empty() || (parsed.path.front() == '/' && parsed.path.back() != '/'));
  for (unsigned char c : url) Require(c > 0x20 && c < 0x7F && c != '\\' && c != '?' && c != '#');
  // A URL lies under itself.
  Require(UrlIsUnder(url, url));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string url = input.substr(0, split);
  const std::string base = split == std::string::npos ? std::string() : input.substr(split + 1);

  BaseUrl parsedUrl;
  const bool urlParses = ParseBaseUrl(url, &parsedUrl);
  if (urlParses) CheckParsed(url, parsedUrl);
  BaseUrl parsedBase;
  const bool baseParses = ParseBaseUrl(base, &parsedBase);
  if (baseParses) CheckParsed(base, parsedBase);

  if (UrlIsUnder(url, base)) {
    Require(urlParses && baseParses);
    Require(parsedUrl.scheme == parsedBase.scheme && parsedUrl.host == parsedBase.host &&
            parsedUrl.port == parsedBase.port);
    Require(parsedUrl.path.compare(0, parsedBase.path.size(), parsedBase.path) == 0);
  }
  // Trusted as a source means trusted as an engine URL: the source list is
  // the engine list without its engine-only entries.
  const std::vector<TrustedServer>& servers = BuiltInTrustedServers();
  if (IsTrustedSourceUrl(url, servers)) Require(IsTrustedEngineUrl(url, servers));
  return 0;
}
