/*
 * Reads the installed browser version from the registry, maps it to a table index and, when the
 * index falls below the passing mark, shows a warning box whose language follows the system
 * language.
 */
#include "browser_check.h"

#include <string>

#include "browser_version.h"
#include "scoped_handle.h"
#include "windows_version.h"

namespace tess::control {

namespace {

constexpr const char kBrowserKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";
constexpr DWORD kVersionBufferBytes = 20;

}  // namespace

int ReadBrowserVersionIndex() {
  // Opened, not created: a missing key is an answer, not something to make.
  ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
    return kBrowserVersionMissing;
  // One byte larger than the size passed and zeroed, so the string stays terminated even when the
  // value fills all 20 bytes without a terminator.
  char version[kVersionBufferBytes + 1] = {};
  DWORD size = kVersionBufferBytes;
  if (RegQueryValueExA(key.get(), "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(version), &size) !=
      ERROR_SUCCESS)
    return kBrowserVersionMissing;
  return BrowserVersionIndex(version);
}

bool SystemLanguageIsKorean() { return IsKoreanLanguage(SystemDefaultLanguage()); }

bool CheckBrowserPrerequisite(HWND owner) {
  if (BrowserVersionPasses(ReadBrowserVersionIndex())) return true;
  const std::string text = BrowserWarningText(SystemLanguageIsKorean());
  // MessageBoxA returns only after the user closes the box, so false comes back after that.
  MessageBoxA(owner, text.c_str(), "Tessarin Suite", MB_ICONWARNING | MB_OK);
  return false;
}

}  // namespace tess::control
