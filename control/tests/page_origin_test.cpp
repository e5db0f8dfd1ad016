// Which pages the control acts for, and which folder Uninstall may remove.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_origin.h"
#include "uninstall_rule.h"

namespace {

using tess::control::AsciiAddress;
using tess::control::BuiltInControlSites;
using tess::control::PageAllowed;
using tess::control::PageOrigin;
using tess::control::ShownAddress;

// Every character of a literal, embedded NULs included.
template <size_t N>
std::wstring WholeText(const wchar_t (&text)[N]) {
  // N counts the literal's terminating NUL, so N - 1 keeps every character up to it, embedded NULs
  // included, which building from a plain pointer would cut at the first one.
  return std::wstring(text, N - 1);
}

// Stands in for the system's IDNA conversion, which only Windows has: the
// hosts it knows and their ASCII forms. The Windows tests of the hosted
// control run the real one.
bool KnownHostToAscii(const std::wstring& host, std::string* ascii) {
  // Each entry maps one exact Unicode host to its ASCII form. Any other host makes the conversion
  // report failure, which the address check then treats as refusal.
  const struct {
    const wchar_t* host;
    const char* ascii;
  } known[] = {
      {L"www.z\u014Dkra.example", "www.xn--zkra-l3a.example"},
      {L"b\u00FCcher.example", "xn--bcher-kva.example"},
      // A conversion that maps a look-alike onto a character a host cannot
      // hold: the result is checked, not trusted.
      {L"www.zokra.com\uFF0Fx", "www.zokra.com/x"},
      {L"www.zokra.com\u2024evil", "www.zokra.com evil"},
  };
  // The host must equal an entry character for character, so a different case or one extra
  // character finds nothing.
  for (const auto& k : known) {
    if (host == k.host) {
      *ascii = k.ascii;
      return true;
    }
  }
  return false;
}

TEST(PageOrigin, OriginOfAnAddress) {
  const struct {
    const char* address;
    const char* origin;
  } cases[] = {
      {"http://www.example.com/tessarin/install.html?site=1#top", "http://www.example.com:80"},
      {"HTTPS://WWW.Example.COM", "https://www.example.com:443"},
      {"http://www.example.com:8080?x", "http://www.example.com:8080"},
      {"http://127.0.0.1:9000#frag", "http://127.0.0.1:9000"},
      {"http://[::1]:81/", "http://[::1]:81"},
      {"file:///C:/pages/page.html", ""},
      {"about:blank", ""},
      {"", ""},
      {"ftp://www.example.com/", ""},
      {"http://user@www.example.com/", ""},
      {"http://www.example.com:99999/", ""},
      {"http://www.example.com\\@evil.test/", ""},
      {"http://www.exa mple.com/", ""},
      {"http:///path", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.origin, PageOrigin(c.address)) << c.address;
}

// A page passes only when its origin equals a site's origin; the site's own path is dropped, and
// an entry with no origin, such as "not a site", matches nothing.
TEST(PageOrigin, ExactSchemeHostAndPort) {
  const std::vector<std::string> sites = {"http://www.example.com", "https://intranet.example.org:8443/portal",
                                          "not a site"};
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"http://www.example.com/", true},
      {"http://WWW.EXAMPLE.COM:80/any/page.html?q=1", true},
      {"https://www.example.com/", false},          // other scheme
      {"http://www.example.com:8080/", false},      // other port
      {"http://example.com/", false},               // parent domain
      {"http://sub.www.example.com/", false},       // sub-domain
      {"http://www.example.com.evil.test/", false}, // suffix
      {"https://intranet.example.org:8443/", true}, // a site's path does not narrow it
      {"https://intranet.example.org/portal", false},
      {"file:///C:/www.example.com/page.html", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.allowed, PageAllowed(c.address, sites)) << c.address;
  // An empty site list allows no page at all.
  EXPECT_FALSE(PageAllowed("http://www.example.com/", {}));
}

// Every built-in site must be https and in the maker's domain, and a page below it must pass
// against the same list; the http form of the same host is refused because the scheme is part of
// the origin.
TEST(PageOrigin, BuiltInSitesAreTheMakersOwnOverHttps) {
  ASSERT_FALSE(BuiltInControlSites().empty());
  for (const std::string& site : BuiltInControlSites()) {
    EXPECT_EQ(0u, site.rfind("https://", 0)) << site;
    EXPECT_NE(std::string::npos, site.find(".zokra.")) << site;
    EXPECT_TRUE(PageAllowed(site + "/tessarin/index.html", BuiltInControlSites())) << site;
  }
  EXPECT_FALSE(PageAllowed("http://www.zokra.com/", BuiltInControlSites()));
}

// The wide address a browser tells, decided without narrowing it first.
TEST(PageOrigin, WideAddressesAreDecidedWithoutLoss) {
  // Each row checks two steps: whether the wide address converts to ASCII, and whether the result
  // then passes the origin check. Outside ASCII only a host that the conversion accepts and a path
  // are allowed, the path being percent-encoded as UTF-8; NULs, control characters, a non-ASCII
  // scheme or port, user information beside a non-ASCII host, and a converted host holding "/" or
  // a space are refused.
  const std::vector<std::string> sites = {"https://www.zokra.com", "https://www.xn--zkra-l3a.example",
                                          "http://www.example.com"};
  const struct {
    const char* name;
    std::wstring address;
    bool converts;
    const char* ascii;  // when it converts
    bool allowed;
  } cases[] = {
      {"plain ASCII is kept as it is", L"https://www.zokra.com/a/b.html?x=1#y", true,
       "https://www.zokra.com/a/b.html?x=1#y", true},
      {"look-alike letter", L"https://www.z\u014Dkra.com/", false, "", false},
      {"CJK letter inside the host", L"https://www.zokra.com\u4E2D.evil.example/", false, "", false},
      {"fullwidth letters", L"https://www.\uFF5A\uFF4F\uFF4B\uFF52\uFF41.com/", false, "", false},
      {"fullwidth solidus in the user part", L"https://www.zokra.com\uFF0F@evil.example/", false, "", false},
      {"fullwidth solidus converted to a real one", L"https://www.zokra.com\uFF0Fx/", false, "", false},
      {"one-dot leader converted to a space", L"https://www.zokra.com\u2024evil/", false, "", false},
      {"embedded NUL after the host", WholeText(L"https://www.zokra.com\0.evil.example/"), false, "", false},
      {"embedded NUL in the path", WholeText(L"https://www.zokra.com/\0"), false, "", false},
      {"control character", L"https://www.zo\tkra.com/", false, "", false},
      {"C1 control character", L"https://www.zokra.com/\u0085", false, "", false},
      {"IDNA host in the list", L"https://www.z\u014Dkra.example/page.html", true,
       "https://www.xn--zkra-l3a.example/page.html", true},
      {"IDNA host with a port", L"https://www.z\u014Dkra.example:443/", true, "https://www.xn--zkra-l3a.example:443/",
       true},
      {"IDNA host not in the list", L"https://b\u00FCcher.example/", true, "https://xn--bcher-kva.example/", false},
      {"IDNA host the conversion refuses", L"https://www.z\u014Dkra.net/", false, "", false},
      {"IDNA host with user information", L"https://me@www.z\u014Dkra.example/", false, "", false},
      {"port outside ASCII", L"https://www.z\u014Dkra.example:\uFF14\uFF14\uFF13/", false, "", false},
      {"scheme outside ASCII", L"http\uFF53://www.zokra.com/", false, "", false},
      {"path in another language", L"https://www.zokra.com/\uD55C\uAD6D.html", true,
       "https://www.zokra.com/%ED%95%9C%EA%B5%AD.html", true},
      {"backslash ends the authority as before", L"http://www.example.com\\@evil.test/", true,
       "http://www.example.com\\@evil.test/", false},
      {"no scheme", L"www.zokra.com", false, "", false},
      {"empty", L"", false, "", false},
  };
  for (const auto& c : cases) {
    // Seeded with a marker so that a row which converts must overwrite it; on failing rows the
    // output is not checked.
    std::string ascii = "left over";
    EXPECT_EQ(c.converts, AsciiAddress(c.address, KnownHostToAscii, &ascii)) << c.name;
    if (c.converts) {
      EXPECT_EQ(c.ascii, ascii) << c.name;
    }
    // A failed conversion counts as not allowed whatever the output string still holds.
    EXPECT_EQ(c.allowed, c.converts && PageAllowed(ascii, sites)) << c.name;
  }
}

// Without a conversion function a host outside ASCII cannot be converted and the call fails, while
// an all-ASCII address is copied unchanged.
TEST(PageOrigin, AnAddressOutsideAsciiNeedsAConversion) {
  std::string ascii;
  EXPECT_FALSE(AsciiAddress(L"https://www.z\u014Dkra.example/", nullptr, &ascii));
  EXPECT_TRUE(AsciiAddress(L"https://www.zokra.com/", nullptr, &ascii));
  EXPECT_EQ("https://www.zokra.com/", ascii);
}

TEST(PageOrigin, ShownAddressKeepsEveryCharacter) {
  const struct {
    std::wstring address;
    const char* shown;
  } cases[] = {
      {L"https://www.zokra.com/a?b#c", "https://www.zokra.com/a?b#c"},
      {L"https://www.z\u014Dkra.com/", "https://www.z%C5%8Dkra.com/"},
      {L"https://www.zokra.com\u4E2D.evil.example/", "https://www.zokra.com%E4%B8%AD.evil.example/"},
      {L"https://www.zokra.com\uFF0F@evil.example/", "https://www.zokra.com%EF%BC%8F@evil.example/"},
      {WholeText(L"https://www.zokra.com\0.evil/"), "https://www.zokra.com%00.evil/"},
      {L"a\tb\u007F", "a%09b%7F"},
      {L"\U0001F600", "%F0%9F%98%80"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, ShownAddress(c.address)) << c.shown;
}

// Case and a trailing backslash are ignored, but otherwise the recorded path must be the computed
// folder itself. A parent folder, another folder, a path climbing back with "..", an empty value,
// or a path without a drive never match, even when both sides are equal.
TEST(UninstallRule, OnlyTheComputedFolder) {
  const std::string dir = "C:\\Program Files\\ZOKRA\\Tessarin Suite VT";
  const struct {
    const char* recorded;
    std::string computed;
    bool matches;
  } cases[] = {
      {"C:\\Program Files\\ZOKRA\\Tessarin Suite VT", dir, true},
      {"c:\\program files\\zokra\\tessarin suite vt\\", dir, true},
      {"C:\\Program Files\\ZOKRA", dir, false},
      {"C:\\Windows", dir, false},
      {"C:\\Program Files\\ZOKRA\\Tessarin Suite VT\\..\\..", dir, false},
      {"", dir, false},
      {"", "", false},
      {"\\ZOKRA\\Tessarin Suite VT", "\\ZOKRA\\Tessarin Suite VT", false},  // relative: never
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.matches, tess::control::UninstallTargetMatches(c.recorded, c.computed))
        << "recorded \"" << c.recorded << "\" computed \"" << c.computed << "\"";
}

}  // namespace
