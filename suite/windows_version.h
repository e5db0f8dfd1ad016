// The system facts the suite's programs ask Windows for: whether the system
// is new-style (the UI-language query exists) and the system language.
#pragma once
#include <windows.h>

namespace tess {

// True on Windows 2000 and later (major version 5 or more) and on Windows Me
// (minor version 90). Asks GetVersionExA with the 156-byte extended structure
// and, when that is refused, with the 148-byte plain one; false when both fail.
bool IsNewStyleWindows();

// The system language: GetSystemDefaultUILanguage on a new-style system,
// GetSystemDefaultLangID otherwise, each bound by name from the KERNEL32.DLL
// already loaded in every process (no library is loaded, so this is safe
// under the loader lock). GetSystemDefaultLangID when the name is missing.
LANGID SystemDefaultLanguage();

}  // namespace tess
