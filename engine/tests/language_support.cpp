#include "language_support.h"

#include <gtest/gtest.h>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"

namespace engine_test {

const char kAllLanguagesConfig[] =
    "[LANGUAGE]\r\n"
    "English=tsenglish.lng\r\n"
    "Korean=tskorean.lng\r\n"
    "Japanese=tsjapan.lng\r\n"
    "Chinese=tschina.lng\r\n"
    "German=tsgerman.lng\r\n"
    "Spanish=tsspain.lng\r\n"
    "Portuguese=tsportugal.lng\r\n";

std::string LanguageConfig::Path() { return SystemDir() + "\\tsconf.ini"; }

LanguageConfig::LanguageConfig(const char* content) {
  DeleteFileA(Path().c_str());
  if (content) {
    EXPECT_TRUE(tess_test::WriteFileBytes(Path(), content)) << Path();
  }
}

LanguageConfig::~LanguageConfig() { DeleteFileA(Path().c_str()); }

std::string LanguageFileLineAtLoad(const char* lan) {
  ClearInfo();
  if (lan) SetInfo({{"Lan", lan}});
  tess_test::DebugCapture capture;
  // The library writes its line while the loader lock is held; the capture's
  // reader thread must be running before that, or its start waits for the
  // lock and the line is lost. Reading the lines once makes sure it runs.
  capture.Lines();
  std::string found;
  {
    EngineLibrary engine;
    if (!engine.loaded()) return "not loaded";
    for (const std::string& line : capture.LinesContaining("LanFile")) found += line;
  }
  ClearInfo();
  return found;
}

}  // namespace engine_test
