// The trusted-server check as pure logic: the built-in servers and a table of
// URL pairs, safe ones and hostile ones.
#include <gtest/gtest.h>

#include "url_trust.h"

namespace {

// Fixes the list's shape: nine entries; https only at index 3; engineOnly only at index 6; each
// entry parses as a base URL and has no capital letters.
TEST(BuiltInTrustedServers, HaveTheShapeOfTheEnginesList) {
  const auto& servers = BuiltInTrustedServers();
  ASSERT_EQ(9u, servers.size());
  for (size_t i = 0; i < servers.size(); ++i) {
    // Indices are zero-based, so the trace shows i + 1 as the entry number.
    SCOPED_TRACE("entry " + std::to_string(i + 1) + ": " + servers[i].baseUrl);
    const std::string want_scheme = i == 3 ? "https://" : "http://";
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(0u, servers[i].baseUrl.rfind(want_scheme, 0));
    // Index 6 is the seventh server. The pair table depends on it being trusted for the engine
    // alone.
    EXPECT_EQ(i == 6, servers[i].engineOnly);
    BaseUrl parsed;
    // Only success matters here; the parsed parts are not inspected.
    EXPECT_TRUE(ParseBaseUrl(servers[i].baseUrl, &parsed));
    for (char c : servers[i].baseUrl) EXPECT_FALSE(c >= 'A' && c <= 'Z') << "stored in lower case";
  }
}

// A row is true only when the engine URL and the source URL both pass. For example,
// engine.zokra.com given as the source is refused because that server is trusted for the engine
// only. The hostile rows hide trusted text outside the host, or add user info, another port or
// scheme, backslashes, percent-encoding, dot segments or non-ASCII bytes. Every one of them must
// fail.
TEST(TrustedSource, TableOfUrlPairs) {
  const struct {
    const char* engine;
    const char* source;
    // The expected result of the combined engine and source check.
    bool want;
  } cases[] = {
      // Safe and accepted.
      {"http://engine.zokra.com", "http://update.zokra.com", true},
      {"http://update.zokra.com", "http://update2.zokra.com", true},
      {"https://secure.zokra.com", "https://secure.zokra.com/vt", true},
      {"HTTP://ENGINE.ZOKRA.COM", "Http://Update.Zokra.Com/VT", true},
      {"http://engine.zokra.com:80", "https://secure.zokra.com:443/", true},
      {"http://engine.zokra.com/", "http://update.zokra.com/vt/", true},
      {"http://www.zokra.com/tessarin", "http://www.zokra.com/tessarin/vt", true},
      {"http://mirror.zokra.net/update/engine", "http://mirror.zokra.net/update", true},
      {"http://engine.zokra.com", "http://update.zokra.com/vt%20files", true},
      {"http://engine.zokra.com", "http://vt.zokra.co.kr", true},
      // The seventh server is trusted for the engine only; both URLs must pass.
      {"http://engine.zokra.com", "http://engine.zokra.com", false},
      {"http://engine.zokra.com", "http://engine.zokra.com/PACK", false},
      {"", "http://update.zokra.com", false},
      {"http://engine.zokra.com", "", false},
      {"http://evil.example", "http://update.zokra.com", false},
      // Trusted text somewhere else than the host.
      {"http://engine.zokra.com", "http://evil.example/?u=http://update.zokra.com", false},
      {"http://engine.zokra.com", "http://evil.example/http://update.zokra.com", false},
      {"http://engine.zokra.com", "http://evil.example#http://update.zokra.com", false},
      {"http://engine.zokra.com", "http://update.zokra.com?x=1", false},
      {"http://engine.zokra.com", "http://update.zokra.com#top", false},
      // User information.
      {"http://engine.zokra.com", "http://update.zokra.com@evil.example", false},
      {"http://engine.zokra.com", "http://user:pw@update.zokra.com", false},
      {"http://engine.zokra.com@evil.example", "http://update.zokra.com", false},
      // A trusted host as the prefix or suffix of another host.
      {"http://engine.zokra.com", "http://update.zokra.com.evil.example", false},
      {"http://engine.zokra.com", "http://update.zokra.community", false},
      {"http://engine.zokra.com", "http://evil.update.zokra.com", false},
      {"http://engine.zokra.com", "http://update.zokra.com.", false},
      // Another port or scheme.
      {"http://engine.zokra.com", "http://update.zokra.com:8080", false},
      {"http://engine.zokra.com", "http://update.zokra.com:65616", false},
      {"http://engine.zokra.com", "http://update.zokra.com:", false},
      {"http://engine.zokra.com", "https://update.zokra.com", false},
      {"http://engine.zokra.com", "http://secure.zokra.com", false},
      {"http://engine.zokra.com", "ftp://update.zokra.com", false},
      {"http://engine.zokra.com", "file://update.zokra.com/", false},
      {"http://engine.zokra.com", "update.zokra.com", false},
      {"http://engine.zokra.com", "//update.zokra.com", false},
      {"http://engine.zokra.com", "http:/update.zokra.com", false},
      // Backslashes.
      {"http://engine.zokra.com", "http://update.zokra.com\\@evil.example", false},
      {"http://engine.zokra.com", "http://evil.example\\update.zokra.com", false},
      {"http://engine.zokra.com", "http:\\\\update.zokra.com", false},
      {"http://engine.zokra.com", "http://update.zokra.com\\vt", false},
      // Percent-encoding in the host, and escapes that leave the trusted path.
      {"http://engine.zokra.com", "http://update%2ezokra.com", false},
      {"http://engine.zokra.com", "http://%75pdate.zokra.com", false},
      {"http://engine.zokra.com", "http://www.zokra.com/tessarin/%2e%2e/evil", false},
      {"http://engine.zokra.com", "http://www.zokra.com/tessarin/..%2Fevil", false},
      {"http://engine.zokra.com", "http://www.zokra.com/tessarin/%252e%252e/evil", false},
      {"http://engine.zokra.com", "http://update.zokra.com/vt%2", false},
      {"http://engine.zokra.com", "http://update.zokra.com/vt%zz", false},
      // Dot segments and path prefixes that end inside a segment.
      {"http://engine.zokra.com", "http://www.zokra.com/tessarin/../evil", false},
      {"http://engine.zokra.com", "http://www.zokra.com/tessarin/./vt", false},
      {"http://engine.zokra.com", "http://www.zokra.com/tessarinX", false},
      {"http://engine.zokra.com", "http://www.zokra.com/tessarin-evil", false},
      {"http://engine.zokra.com", "http://www.zokra.com", false},
      {"http://engine.zokra.com", "http://www.zokra.com/other", false},
      {"http://engine.zokra.com", "http://www.zokra.com/TESSARIN", false},
      // Control characters, spaces and bytes outside ASCII.
      {"http://engine.zokra.com", "http://update.zokra.com\t", false},
      {"http://engine.zokra.com", "http://update.zokra.com\r\nHost: evil.example", false},
      {"http://engine.zokra.com", "http://update.zokra.com /vt", false},
      {"http://engine.zokra.com", "http://upd\xD0\xB0te.zokra.com", false},
  };
  // The same list whose shape is fixed by the test above.
  const auto& servers = BuiltInTrustedServers();
  for (const auto& c : cases) {
    // && short-circuits, so the source is not judged when the engine fails. Rows with a hostile
    // engine URL test that side alone.
    const bool got = IsTrustedEngineUrl(c.engine, servers) && IsTrustedSourceUrl(c.source, servers);
    // Both URLs are printed, so a failing row can be found.
    EXPECT_EQ(c.want, got) << "engine \"" << c.engine << "\", source \"" << c.source << "\"";
  }
}

// Hosts are matched as written: localhost and the decimal 2130706433 are not 127.0.0.1. Ports must
// be equal. Paths match only by whole segments: /srv/vt is under /srv/, but /srv is not under
// /srv/vt. An IPv6 host must close its bracket and be followed only by a port or a path. A doubled
// port, an unparsable base, or a URL with no host gives false.
TEST(UrlIsUnder, ComparesSchemeHostPortAndPathSegments) {
  const struct {
    // The URL being judged.
    const char* url;
    // The base it must fall under.
    const char* base;
    bool want;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
      {"http://127.0.0.1:8080/srv/vt", "http://127.0.0.1:8080/srv/", true},
      {"http://127.0.0.1:8080/srv", "http://127.0.0.1:8080/srv/vt", false},
      {"http://127.0.0.1:8081", "http://127.0.0.1:8080", false},
      {"http://localhost:8080", "http://127.0.0.1:8080", false},
      {"http://2130706433:8080", "http://127.0.0.1:8080", false},
      {"http://[::1]:8080/srv", "http://[::1]:8080", true},
      {"http://[::1]:8080", "http://[::2]:8080", false},
      {"http://[::1", "http://[::1]", false},
      {"http://[::1]x", "http://[::1]", false},
      {"http://h:80:80", "http://h", false},
      {"http://update.zokra.com", "not a url", false},
      {"http://", "http://", false},
  };
  // Both URLs are printed for a failing row.
  for (const auto& c : cases)
    EXPECT_EQ(c.want, UrlIsUnder(c.url, c.base)) << "url \"" << c.url << "\", base \"" << c.base << "\"";
}

}  // namespace
