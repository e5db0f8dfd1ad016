// The browser prerequisite check as the panel runs it: the browser's version
// in the registry decides, and a failing check shows one warning box, in
// English, or in Korean (code page 949) on a Korean system. Built twice: the
// Korean build runs under a Korean Unix locale (TESS_EXPECT_KOREAN).
#include <gtest/gtest.h>
#include <windows.h>

#include "companion_probe.h"
#include "browser_check.h"
#include "browser_version.h"
#include "debug_capture.h"
#include "fixtures.h"
#include "registry_text.h"

namespace {

#ifdef TESS_EXPECT_KOREAN
constexpr bool kKorean = true;
// UTF-8, turned into what the box shows for comparison.
constexpr char kWarningUtf8[] =
    "\xED\x85\x8C\xEC\x82\xAC\xEB\xA6\xB0 Suite\xEB\x8A\x94 Internet Explorer 5.0 "
    "\xEC\x9D\xB4\xEC\x83\x81\xEC\x97\x90\xEC\x84\x9C\xEB\xA7\x8C \xEC\x84\xA4\xEC\xB9\x98\xEA\xB0\x80 "
    "\xEA\xB0\x80\xEB\x8A\xA5\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4.\n"
    "Internet Explorer 5.0 \xEC\x9D\xB4\xEC\x83\x81\xEC\x9D\x98 \xEB\xB2\x84\xEC\xA0\x84\xEC\x9D\x84 "
    "\xEC\x84\xA4\xEC\xB9\x98 \xED\x9B\x84 \xEB\x8B\xA4\xEC\x8B\x9C \xEC\x8B\x9C\xEB\x8F\x84\xED\x95\xB4 "
    "\xEC\xA3\xBC\xEC\x8B\xAD\xEC\x8B\x9C\xEC\x98\xA4.";
#else
constexpr bool kKorean = false;
constexpr char kWarningUtf8[] =
    "Tessarin Suite only can be installed above Internet Explorer 5.0\n"
    "Please try again after installing above Internet Explorer 5.0";
#endif

constexpr char kBrowserKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";

// The box's text as the ANSI code page of this system carries it.
std::string InAnsiCodePage(const char* utf8) {
  wchar_t wide[512] = {};
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 512);
  char ansi[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr);
  return ansi;
}

class BrowserCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    had_version_ = tess::ReadRegText(HKEY_LOCAL_MACHINE, kBrowserKey, "Version", &saved_version_);
  }
  void TearDown() override {
    if (had_version_)
      tess::WriteRegText(HKEY_LOCAL_MACHINE, kBrowserKey, "Version", saved_version_, true);
    else
      RemoveVersion();
  }
  static void RemoveVersion() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, "Version");
    RegCloseKey(key);
  }
  bool had_version_ = false;
  std::string saved_version_;
};

TEST_F(BrowserCheckTest, LanguageOfTheSystem) {
  EXPECT_EQ(kKorean, tess::control::SystemLanguageIsKorean());
  EXPECT_EQ(kKorean ? 949u : 1252u, GetACP());
}

TEST_F(BrowserCheckTest, VersionDecidesAndAFailureIsShownOnce) {
  const struct {
    const char* version;  // null: no "Version" value
    int index;
  } cases[] = {
      {"4.72", 1},
      {"4.72.3110.0", 1},
      {"4.71.1712.6", 0},
      {"5.5", 6},
      {"5.00.2920.0000", 2},
      {"5.01", 3},
      {"5.50.4807.2300", 4},
      {"6.0.2900.2180", 5},
      {"11.0.9600.19036", 6},
      {"1234567890123456789", 6},   // 19 characters and the zero: fits the 20 bytes
      {"12345678901234567890", -1},  // does not fit: read as missing
      {nullptr, -1},
  };
  for (const auto& c : cases) {
    const std::string name = c.version ? c.version : "(none)";
    SCOPED_TRACE("Version " + name);
    if (c.version) {
      ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, kBrowserKey, "Version", c.version, true));
    } else {
      RemoveVersion();
    }
    EXPECT_EQ(c.index, tess::control::ReadBrowserVersionIndex());

    tess_test::DebugCapture capture;
    tess_test::DialogQuery query;
    query.caption = "Tessarin Suite";
    tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), query);
    const bool passed = tess::control::CheckBrowserPrerequisite(nullptr);
    EXPECT_EQ(c.index >= 2, passed);
    const std::vector<std::string> texts = tess_test::SeenTexts(boxes);
    if (passed) {
      EXPECT_TRUE(texts.empty()) << "a box was shown: " << (texts.empty() ? "" : texts[0]);
    } else {
      ASSERT_EQ(1u, texts.size());
      EXPECT_EQ(InAnsiCodePage(kWarningUtf8), texts[0]);
    }
    EXPECT_TRUE(capture.Lines().empty()) << tess_test::JoinLines(capture.Lines());
  }
}

}  // namespace
