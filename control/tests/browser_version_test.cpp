// The browser prerequisite as data: the version table, the warning text and
// the Korean language test. Builds and runs natively too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser_version.h"

namespace {

using namespace tess::control;

TEST(BrowserVersion, IndexFromTheFirstFourCharacters) {
  const struct {
    const char* version;
    int index;
  } cases[] = {
      {"4.71", 0},        {"4.71.1712.6", 0}, {"4.72", 1},      {"4.72.3110.0", 1},  {"5.00.2920.0000", 2},
      {"5.0", 6},         {"5.01", 3},        {"5.50.4807", 4}, {"5.5", 6},          {"6.0.2900.2180", 5},
      {"6.00", 5},        {"6.0", 6},         {"7.0", 6},       {"11.0.9600", 6},    {"4.7.", 6},
      {"4.70", 6},        {"", 6},            {"4.72x", 1},     {"4.7", 6},          {"6.0.", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("version \"") + c.version + "\"");
    EXPECT_EQ(c.index, BrowserVersionIndex(c.version));
    EXPECT_EQ(c.index >= 2, BrowserVersionPasses(c.index));
  }
  EXPECT_FALSE(BrowserVersionPasses(kBrowserVersionMissing));
}

TEST(BrowserVersion, EnglishWarningText) {
  EXPECT_EQ(
      "Tessarin Suite only can be installed above Internet Explorer 5.0\n"
      "Please try again after installing above Internet Explorer 5.0",
      BrowserWarningText(false));
  // The Korean text is another text, of two lines as well (its code page 949
  // bytes are checked on Windows, browser_warning_text_test.cpp).
  const std::string korean = BrowserWarningText(true);
  EXPECT_NE(BrowserWarningText(false), korean);
  EXPECT_EQ(1u, static_cast<size_t>(std::count(korean.begin(), korean.end(), '\n')));
}

TEST(BrowserVersion, KoreanPrimaryLanguage) {
  const struct {
    unsigned short id;
    bool korean;
  } cases[] = {{0x0412, true}, {0x0812, true}, {0x0012, true}, {0x0409, false}, {0x0411, false}, {0x0413, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("language 0x" + std::to_string(c.id));
    EXPECT_EQ(c.korean, IsKoreanLanguage(c.id));
  }
}

}  // namespace
