// Tells whether the test runs under Wine, so that a test can expect Wine's
// known answer where it differs from Windows, and say so, instead of skipping.
#pragma once
#include <windows.h>

namespace tess_test {

// True under Wine (its ntdll exports wine_get_version; Windows' does not).
inline bool RunningOnWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tess_test
