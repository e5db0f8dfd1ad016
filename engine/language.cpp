#include "language.h"

#include <windows.h>

#include <vector>

#include "debug_output.h"
#include "down_engine_app.h"
#include "language_names.h"
#include "plugin_binding.h"
#include "proc_address.h"
#include "scoped_handle.h"

static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the extended version structure is 156 bytes");
static_assert(sizeof(OSVERSIONINFOA) == 148, "the plain version structure is 148 bytes");

void ChooseLanguageFile(CDownEngineApp& app) {
  char systemDir[MAX_PATH] = {};
  GetSystemDirectoryA(systemDir, MAX_PATH);
  const std::string configPath = std::string(systemDir) + "\\tsconf.ini";
  const std::string key = app.m_sLan.empty() ? SystemLanguageName() : app.m_sLan;
  const std::string fileName = LookUpMessage("LANGUAGE", key.c_str(), "English", configPath, MAX_PATH);
  app.m_sLanFile = std::string(systemDir) + "\\" + fileName;
  tess::DebugLine("[QTESS]LanFile= " + app.m_sLanFile);
}

std::string SystemLanguageName() {
  LANGID id = 0;
  tess::ScopedLibrary kernel(LoadLibraryA("KERNEL32.DLL"));
  if (!kernel) {
    id = GetSystemDefaultLangID();
  } else {
    const char* query = IsNewStyleWindows() ? "GetSystemDefaultUILanguage" : "GetSystemDefaultLangID";
    g_packer.LanguageQuery = tess::ProcAddress<LanguageQueryFn>(kernel.get(), query);
    id = g_packer.LanguageQuery ? g_packer.LanguageQuery() : GetSystemDefaultLangID();
  }
  return MessageLanguageName(id);
}

int IsNewStyleWindows() {
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
    // Systems before the extended structure only accept the plain one.
    info = OSVERSIONINFOEXA();
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return 0;
  }
  return info.dwMajorVersion >= 5 || info.dwMinorVersion == 90 ? 1 : 0;
}

std::string LookUpMessage(const char* section, const char* id, const char* builtIn, const std::string& table,
                          unsigned bufferChars) {
  std::vector<char> buffer(bufferChars ? bufferChars : 1, '\0');
  GetPrivateProfileStringA(section, id, builtIn, buffer.data(), static_cast<DWORD>(buffer.size()),
                           table.c_str());
  return std::string(buffer.data());
}

ProgressWindowTexts ReadProgressWindowTexts(const CDownEngineApp& app) {
  const std::string suffix = app.m_sCustom.empty() ? std::string() : "_" + app.m_sCustom;
  const auto look_up = [&](const LanguageMessage& message) {
    const std::string key = message.id + suffix;
    return LookUpMessage("LANGUAGE", key.c_str(), message.builtIn, app.m_sLanFile, 256);
  };
  ProgressWindowTexts texts;
  texts.title = look_up(kProgressTitleMessage);
  texts.heading = look_up(kProgressHeadingMessage);
  texts.fileNameLabel = look_up(kFileNameLabelMessage);
  texts.processingLabel = look_up(kProcessingLabelMessage);
  return texts;
}
