#include "browser_check.h"

#include <string>

#include "browser_version.h"
#include "proc_address.h"
#include "scoped_handle.h"

namespace tess::control {

namespace {

constexpr const char kBrowserKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";
constexpr DWORD kVersionBufferBytes = 20;

// Windows 2000 and later (major version 5 or more), or Windows Me (minor 90).
bool HasUILanguageApi() {
  OSVERSIONINFOEXA extended = {};
  extended.dwOSVersionInfoSize = sizeof extended;  // 156
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)))
    return extended.dwMajorVersion >= 5 || extended.dwMinorVersion == 90;
  OSVERSIONINFOA basic = {};
  basic.dwOSVersionInfoSize = sizeof basic;  // 148
  if (!GetVersionExA(&basic)) return false;
  return basic.dwMajorVersion >= 5 || basic.dwMinorVersion == 90;
}

}  // namespace

int ReadBrowserVersionIndex() {
  // Opened, not created: a missing key is an answer, not something to make.
  ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
    return kBrowserVersionMissing;
  char version[kVersionBufferBytes + 1] = {};
  DWORD size = kVersionBufferBytes;
  if (RegQueryValueExA(key.get(), "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(version), &size) !=
      ERROR_SUCCESS)
    return kBrowserVersionMissing;
  return BrowserVersionIndex(version);
}

bool SystemLanguageIsKorean() {
  ScopedLibrary kernel(LoadLibraryA("KERNEL32.DLL"));
  if (!kernel) return false;
  using LanguageFn = LANGID(WINAPI*)();
  const char* name = HasUILanguageApi() ? "GetSystemDefaultUILanguage" : "GetSystemDefaultLangID";
  auto language = ProcAddress<LanguageFn>(kernel.get(), name);
  return language && IsKoreanLanguage(language());
}

bool CheckBrowserPrerequisite(HWND owner) {
  if (BrowserVersionPasses(ReadBrowserVersionIndex())) return true;
  const std::string text = BrowserWarningText(SystemLanguageIsKorean());
  MessageBoxA(owner, text.c_str(), "Tessarin Suite", MB_ICONWARNING | MB_OK);
  return false;
}

}  // namespace tess::control
