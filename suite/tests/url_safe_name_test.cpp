// The URL-safe name rule: which names stand for themselves when appended to a
// base URL, and which would ask the server for another file.
#include <gtest/gtest.h>

#include <string>

#include "url_safe_name.h"

namespace {

TEST(UrlSafeName, NamesThatAskForAnotherFileAreRefused) {
  const struct {
    std::string name;
    bool safe;
  } cases[] = {
      {"tsman.ui", true},
      {"Engine-2_0.UI", true},
      {"a~b!c$d&e'f(g)h+i@j", true},
      {"..", true},  // the plain-file-name rule refuses it; this rule only judges characters
      {"", false},
      {"%2e%2e%2f%2e%2e%2fx", false},  // decoded by the server to "../../x"
      {"a%20b", false},
      {"x#y", false},  // the rest would be a fragment
      {"x?y", false},  // the rest would be a query
      {"x;y", false},  // a path parameter to some servers
      {"a b", false},
      {" ", false},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"a,b", false},
      {"a=b", false},
      {"a*b", false},
      {"a\"b", false},
      {"<a>", false},
      {"a[b]", false},
      {"a{b}", false},
      {"a|b", false},
      {"a^b", false},
      {"a`b", false},
      {"caf\xC3\xA9.ui", false},   // UTF-8 "e" with acute accent
      {"caf\xE9.ui", false},       // the same in a Western code page
      {"\xEF\xBC\x8F", false},     // fullwidth solidus
      {"a\tb", false},
      {"a\x7F", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name: [" + c.name + "]");
    EXPECT_EQ(c.safe, tess::IsUrlSafeName(c.name));
  }
}

}  // namespace
