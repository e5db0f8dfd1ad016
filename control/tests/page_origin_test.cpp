// Which pages the control acts for, and which folder Uninstall may remove.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_origin.h"
#include "uninstall_rule.h"

namespace {

using tess::control::BuiltInControlSites;
using tess::control::PageAllowed;
using tess::control::PageOrigin;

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
  EXPECT_FALSE(PageAllowed("http://www.example.com/", {}));
}

TEST(PageOrigin, BuiltInSitesAreTheMakersOwnOverHttps) {
  ASSERT_FALSE(BuiltInControlSites().empty());
  for (const std::string& site : BuiltInControlSites()) {
    EXPECT_EQ(0u, site.rfind("https://", 0)) << site;
    EXPECT_NE(std::string::npos, site.find(".zokra.")) << site;
    EXPECT_TRUE(PageAllowed(site + "/tessarin/index.html", BuiltInControlSites())) << site;
  }
  EXPECT_FALSE(PageAllowed("http://www.zokra.com/", BuiltInControlSites()));
}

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
