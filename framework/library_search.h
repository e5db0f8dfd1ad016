// Where a program's later loads of a library by plain name may look. Header
// only: programs that link nothing of the framework use it too.
#pragma once
#include <windows.h>

namespace tess {

// Before a program loads anything: a library asked for by plain name (by the
// program, the C runtime or the system on its behalf) comes from the system
// folder only, never from the program's own folder, the current folder or
// PATH, where anyone may have put one. Whatever else a program loads it names
// by full path.
// Looked up rather than imported: a Windows 7 without the update that adds
// SetDefaultDllDirectories would not start the program at all; there the
// current folder at least leaves the search.
inline void RestrictLibrarySearch() {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto set_default =
      kernel32 ? reinterpret_cast<SetDefault>(
                     reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")))
               : nullptr;
  if (!set_default || !set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

}  // namespace tess
