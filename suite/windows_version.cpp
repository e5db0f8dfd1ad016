#include "windows_version.h"

#include "proc_address.h"

namespace tess {

static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the extended version structure is 156 bytes");
static_assert(sizeof(OSVERSIONINFOA) == 148, "the plain version structure is 148 bytes");

bool IsNewStyleWindows() {
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
    // Systems before the extended structure only accept the plain one.
    info = OSVERSIONINFOEXA();
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return false;
  }
  return info.dwMajorVersion >= 5 || info.dwMinorVersion == 90;
}

LANGID SystemDefaultLanguage() {
  using LanguageQuery = LANGID(WINAPI*)();
  // KERNEL32 is mapped into every process: its handle is borrowed, never freed.
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  if (!kernel) return GetSystemDefaultLangID();
  const char* name = IsNewStyleWindows() ? "GetSystemDefaultUILanguage" : "GetSystemDefaultLangID";
  const auto query = ProcAddress<LanguageQuery>(kernel, name);
  return query ? query() : GetSystemDefaultLangID();
}

}  // namespace tess
