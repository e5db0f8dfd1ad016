// The choice of the language file at load, on a Korean system (the test runs
// with LANG=ko_KR.UTF-8, from which Wine takes the system language).
#include <gtest/gtest.h>

#include <windows.h>

#include "engine_test_support.h"
#include "language_support.h"

namespace {

using engine_test::LanguageConfig;
using engine_test::LanguageFileLineAtLoad;

TEST(KoreanSystem, ReportsKorean) { EXPECT_EQ(0x0412, GetSystemDefaultUILanguage()); }

TEST(KoreanSystem, LanguageFileFromTheKoreanKey) {
  const std::string sys = engine_test::SystemDir();
  const struct {
    const char* config;
    const char* lan;
    std::string want;
  } cases[] = {
      {engine_test::kAllLanguagesConfig, nullptr, "[QTESS]LanFile= " + sys + "\\tskorean.lng"},
      {engine_test::kAllLanguagesConfig, "German", "[QTESS]LanFile= " + sys + "\\tsgerman.lng"},
      {"[LANGUAGE]\r\nEnglish=tsenglish.lng\r\n", nullptr, "[QTESS]LanFile= " + sys + "\\English"},
      {nullptr, nullptr, "[QTESS]LanFile= " + sys + "\\English"},
  };
  for (const auto& c : cases) {
    LanguageConfig config(c.config);
    EXPECT_EQ(c.want, LanguageFileLineAtLoad(c.lan))
        << "tsconf.ini " << (c.config ? "present" : "missing") << ", Lan=" << (c.lan ? c.lan : "(none)");
  }
}

}  // namespace
