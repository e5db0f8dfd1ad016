// The choice of the language file at load, on an English system.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine_test_support.h"
#include "fixtures.h"
#include "ui_helper.h"
#include "language_support.h"

namespace {

using engine_test::LanguageConfig;
using engine_test::LanguageFileLineAtLoad;

// The "English" rows show the fallback when no usable key is found. With the full config and Lan
// unset or empty, the system language (English here) picks tsenglish.lng. "Klingon" gives the
// fallback rather than the system language's file. A config with only a Korean key, or with keys
// outside [LANGUAGE], also gives the fallback.
TEST(LanguageFile, ChosenFromLanOrTheSystemLanguage) {
  const std::string sys = engine_test::SystemDir();
  const struct {
    const char* config;  // tsconf.ini content, null: no file
    const char* lan;     // Info "Lan", null: not set
    std::string want;
  } cases[] = {
      {nullptr, "Japanese", "[QTESS]LanFile= " + sys + "\\English"},
      {nullptr, nullptr, "[QTESS]LanFile= " + sys + "\\English"},
      {engine_test::kAllLanguagesConfig, "Japanese", "[QTESS]LanFile= " + sys + "\\tsjapan.lng"},
      {engine_test::kAllLanguagesConfig, "Portuguese", "[QTESS]LanFile= " + sys + "\\tsportugal.lng"},
      {engine_test::kAllLanguagesConfig, nullptr, "[QTESS]LanFile= " + sys + "\\tsenglish.lng"},
      {engine_test::kAllLanguagesConfig, "", "[QTESS]LanFile= " + sys + "\\tsenglish.lng"},
      {engine_test::kAllLanguagesConfig, "Klingon", "[QTESS]LanFile= " + sys + "\\English"},
      {"[LANGUAGE]\r\nKorean=tskorean.lng\r\n", nullptr, "[QTESS]LanFile= " + sys + "\\English"},
      {"[OTHER]\r\nEnglish=tsenglish.lng\r\n", nullptr, "[QTESS]LanFile= " + sys + "\\English"},
  };
  for (const auto& c : cases) {
    // Each row's LanguageConfig deletes any earlier tsconf.ini before writing its own, so a null
    // row runs with no file at all.
    LanguageConfig config(c.config);
    EXPECT_EQ(c.want, LanguageFileLineAtLoad(c.lan))
        << "tsconf.ini " << (c.config ? "present" : "missing") << ", Lan=" << (c.lan ? c.lan : "(none)");
  }
}

// The low ten bits are the primary language id, as PRIMARYLANGID takes them; the rows above that
// leave Lan unset depend on it.
TEST(LanguageFile, SystemLanguageIsEnglishHere) {
  // The test runs with LANG=en_US.UTF-8; the choice above depends on it.
  EXPECT_EQ(0x09, GetSystemDefaultUILanguage() & 0x3FF);
}

TEST(LanguageFile, WarningTextsComeFromTheChosenFile) {
  // A language file with one text of its own: the others stay English.
  const std::string file = engine_test::SystemDir() + "\\tsenglish.lng";
  // tsenglish.lng is the file the full config selects on this system, so this text is read without
  // setting Lan.
  ASSERT_TRUE(tess_test::WriteFileBytes(file, "[LANGUAGE]\r\nSTR_105=Quelle refusee.\r\n"));
  LanguageConfig config(engine_test::kAllLanguagesConfig);
  engine_test::ClearInfo();
  engine_test::SetInfo({{"DownMsg", "TRUE"}});
  {
    engine_test::SeamEngine engine;
    ASSERT_TRUE(engine.loaded());
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    // STR_105 is in the file, so its text replaces the built-in one; STR_106 is not, so the second
    // box shows the text passed in.
    engine.ShowWarning("STR_105", "built-in 105");
    engine.ShowWarning("STR_106", "built-in 106");
    const auto boxes = watcher.Seen();
    ASSERT_EQ(2u, boxes.size()) << tess_test::DescribeSeen(boxes);
    EXPECT_EQ("Quelle refusee.", boxes[0].text);
    EXPECT_EQ("built-in 106", boxes[1].text);
  }
  engine_test::ClearInfo();
  DeleteFileA(file.c_str());
}

// With Custom "abc" the engine uses the STR_10x_ABC keys, although their suffix is upper case.
// Custom without suffixed keys gives the English texts, not the plain keys. A file holding only
// STR_101 changes just the second text.
TEST(LanguageFile, ProgressWindowTextsFollowTheCustomSuffix) {
  const std::vector<std::string> english = {"[ZOKRA] update service", "Install Update files.", "filename :",
                                            "processing :"};
  const char kPlain[] =
      "[LANGUAGE]\r\nSTR_100=Titel\r\nSTR_101=Kopf\r\nSTR_102=Datei :\r\nSTR_103=Stand :\r\n";
  const char kSuffixed[] =
      "[LANGUAGE]\r\nSTR_100=Titel\r\nSTR_101=Kopf\r\nSTR_102=Datei :\r\nSTR_103=Stand :\r\n"
      "STR_100_ABC=ABC Titel\r\nSTR_101_ABC=ABC Kopf\r\nSTR_102_ABC=ABC Datei\r\nSTR_103_ABC=ABC Stand\r\n";
  const struct {
    const char* row;
    const char* file;    // language file content, null: no file
    const char* custom;  // Info "Custom", null: not set
    std::vector<std::string> want;
  } cases[] = {
      {"no language file", nullptr, nullptr, english},
      {"plain keys", kPlain, nullptr, {"Titel", "Kopf", "Datei :", "Stand :"}},
      {"suffixed keys, Custom in lower case", kSuffixed, "abc", {"ABC Titel", "ABC Kopf", "ABC Datei", "ABC Stand"}},
      {"Custom without suffixed keys", kPlain, "ABC", english},
      {"some keys only", "[LANGUAGE]\r\nSTR_101=Kopf\r\n", nullptr,
       {"[ZOKRA] update service", "Kopf", "filename :", "processing :"}},
  };
  const std::string file = engine_test::SystemDir() + "\\tsenglish.lng";
  LanguageConfig config(engine_test::kAllLanguagesConfig);
  for (const auto& c : cases) {
    // Deleting first means a row without a file never sees the previous row's file.
    DeleteFileA(file.c_str());
    if (c.file) {
      ASSERT_TRUE(tess_test::WriteFileBytes(file, c.file)) << c.row;
    }
    engine_test::ClearInfo();
    if (c.custom) engine_test::SetInfo({{"Custom", c.custom}});
    // The engine is created after the file and Info are set, so each row's texts come from that
    // row's setup.
    engine_test::SeamEngine engine;
    ASSERT_TRUE(engine.loaded()) << c.row;
    EXPECT_EQ(c.want, engine.ProgressWindowTexts()) << c.row;
  }
  engine_test::ClearInfo();
  DeleteFileA(file.c_str());
}

}  // namespace
