/*
 * Picks the language message file through tsconf.ini in the system directory and reads texts from
 * INI-style files. ChooseLanguageFile maps a language name, the given one or the system's, to a
 * file name. ReadProgressWindowTexts then reads the progress window's messages from that file
 * through LookUpMessage, which gives the built-in text when a key is missing.
 */
#include "language.h"

#include <windows.h>

#include <vector>

#include "debug_output.h"
#include "language_names.h"
#include "windows_version.h"

namespace tess::engine {

std::string ChooseLanguageFile(const std::string& lan) {
  char systemDir[MAX_PATH] = {};
  GetSystemDirectoryA(systemDir, MAX_PATH);
  const std::string configPath = std::string(systemDir) + "\\tsconf.ini";
  const std::string key = lan.empty() ? SystemLanguageName() : lan;
  // When no key is found, the default makes the file name "English", so the path becomes the
  // system directory followed by "\English".
  const std::string fileName = LookUpMessage("LANGUAGE", key.c_str(), "English", configPath, MAX_PATH);
  const std::string path = std::string(systemDir) + "\\" + fileName;
  tess::DebugLine("[QTESS]LanFile= " + path);
  return path;
}

std::string SystemLanguageName() { return MessageLanguageName(tess::SystemDefaultLanguage()); }

std::string LookUpMessage(const char* section, const char* id, const char* builtIn, const std::string& table,
                          unsigned bufferChars) {
  // A size of 0 becomes 1 so that data() always points at a terminated buffer;
  // GetPrivateProfileStringA cuts the text to size - 1 characters.
  std::vector<char> buffer(bufferChars ? bufferChars : 1, '\0');
  GetPrivateProfileStringA(section, id, builtIn, buffer.data(), static_cast<DWORD>(buffer.size()),
                           table.c_str());
  return std::string(buffer.data());
}

ProgressWindowTexts ReadProgressWindowTexts(const std::string& custom, const std::string& languageFile) {
  // A Custom of "ABC" turns STR_100 into STR_100_ABC, while the built-in text stays that of the
  // key without the suffix.
  const std::string suffix = custom.empty() ? std::string() : "_" + custom;
  const auto look_up = [&](const LanguageMessage& message) {
    const std::string key = message.id + suffix;
    return LookUpMessage("LANGUAGE", key.c_str(), message.builtIn, languageFile, 256);
  };
  ProgressWindowTexts texts;
  texts.title = look_up(kProgressTitleMessage);
  texts.heading = look_up(kProgressHeadingMessage);
  texts.fileNameLabel = look_up(kFileNameLabelMessage);
  texts.processingLabel = look_up(kProcessingLabelMessage);
  return texts;
}

}  // namespace tess::engine
