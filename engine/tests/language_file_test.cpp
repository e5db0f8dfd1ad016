// The language file the engine chooses at load, and the texts it reads from
// it (warnings, progress window). Built twice: for an English system, and with
// TESS_EXPECT_KOREAN for a Korean one (Wine takes the system language from the
// Unix locale the test runs with).
#include <gtest/gtest.h>

#include <windows.h>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"
#include "ui_helper.h"

namespace {

using engine_test::InfoRecord;
using engine_test::SystemFile;

#ifdef TESS_EXPECT_KOREAN
constexpr bool kKoreanSystem = true;
constexpr WORD kSystemPrimaryLanguage = LANG_KOREAN;
constexpr char kSystemLanguageFile[] = "tskorean.lng";
#else
constexpr bool kKoreanSystem = false;
constexpr WORD kSystemPrimaryLanguage = LANG_ENGLISH;
constexpr char kSystemLanguageFile[] = "tsenglish.lng";
#endif

// A tsconf.ini that names a file for each of the seven language names.
constexpr char kAllLanguagesConfig[] =
    "[LANGUAGE]\r\n"
    "English=tsenglish.lng\r\n"
    "Korean=tskorean.lng\r\n"
    "Japanese=tsjapan.lng\r\n"
    "Chinese=tschina.lng\r\n"
    "German=tsgerman.lng\r\n"
    "Spanish=tsspain.lng\r\n"
    "Portuguese=tsportugal.lng\r\n";

// Loads TsfetchV.dll with the Info value "Lan" set to `lan` (none when null)
// and returns the lines it wrote that start with "[QTESS]LanFile= ".
std::string LanguageFileLineAtLoad(const char* lan) {
  InfoRecord info;
  if (lan) info.Reset({{"Lan", lan}});
  tess_test::DebugCapture capture;
  // The library writes its line while the loader lock is held; the capture's
  // reader thread must be running before that, or its start waits for the
  // lock and the line is lost. Reading the lines once makes sure it runs.
  capture.Lines();
  engine_test::EngineLibrary engine;
  if (!engine.loaded()) return "not loaded";
  std::string found;
  for (const std::string& line : capture.LinesContaining("LanFile")) found += line;
  return found;
}

TEST(LanguageFile, ChosenFromLanOrTheSystemLanguage) {
  // Every row without "Lan" depends on the system language the test runs with.
  ASSERT_EQ(kSystemPrimaryLanguage, PRIMARYLANGID(GetSystemDefaultUILanguage()))
      << (kKoreanSystem ? "a Korean" : "an English") << " system is expected (LANG/LC_ALL)";
  const struct {
    const char* config;  // tsconf.ini content, null: no file
    const char* lan;     // Info "Lan", null: not set
    const char* wantEnglishSystem;
    const char* wantKoreanSystem;
  } cases[] = {
      {nullptr, "Japanese", "English", "English"},
      {nullptr, nullptr, "English", "English"},
      {kAllLanguagesConfig, "Japanese", "tsjapan.lng", "tsjapan.lng"},
      {kAllLanguagesConfig, "Portuguese", "tsportugal.lng", "tsportugal.lng"},
      {kAllLanguagesConfig, "German", "tsgerman.lng", "tsgerman.lng"},
      {kAllLanguagesConfig, nullptr, "tsenglish.lng", "tskorean.lng"},
      {kAllLanguagesConfig, "", "tsenglish.lng", "tskorean.lng"},
      {kAllLanguagesConfig, "Klingon", "English", "English"},
      {"[LANGUAGE]\r\nKorean=tskorean.lng\r\n", nullptr, "English", "tskorean.lng"},
      {"[LANGUAGE]\r\nEnglish=tsenglish.lng\r\n", nullptr, "tsenglish.lng", "English"},
      {"[OTHER]\r\nEnglish=tsenglish.lng\r\nKorean=tskorean.lng\r\n", nullptr, "English", "English"},
  };
  const std::string sys = engine_test::SystemDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("tsconf.ini ") + (c.config ? "present" : "missing") +
                 ", Lan=" + (c.lan ? c.lan : "(none)"));
    SystemFile config("tsconf.ini", c.config);
    const char* want = kKoreanSystem ? c.wantKoreanSystem : c.wantEnglishSystem;
    EXPECT_EQ("[QTESS]LanFile= " + sys + "\\" + want, LanguageFileLineAtLoad(c.lan));
  }
}

TEST(LanguageFile, WarningTextsComeFromTheChosenFile) {
  // The system language's file with one text of its own: the others stay English.
  SystemFile config("tsconf.ini", kAllLanguagesConfig);
  SystemFile file(kSystemLanguageFile, "[LANGUAGE]\r\nSTR_105=Quelle refusee.\r\n");
  InfoRecord info({{"DownMsg", "TRUE"}});
  engine_test::SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  // By id: the button's label is in the system's language.
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::PressId(IDOK), engine_test::OwnBoxes());
  engine.ShowWarning("STR_105", "built-in 105");
  engine.ShowWarning("STR_106", "built-in 106");
  const auto boxes = watcher.Seen();
  ASSERT_EQ(2u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ("Quelle refusee.", boxes[0].text);
  EXPECT_EQ("built-in 106", boxes[1].text);
}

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
  SystemFile config("tsconf.ini", kAllLanguagesConfig);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    SystemFile file(kSystemLanguageFile, c.file);
    InfoRecord info;
    if (c.custom) info.Reset({{"Custom", c.custom}});
    engine_test::SeamEngine engine;
    ASSERT_TRUE(engine.loaded());
    EXPECT_EQ(c.want, engine.ProgressWindowTexts());
  }
}

}  // namespace
