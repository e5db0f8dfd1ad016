// Tspend.exe [INSTALL_DIR]: carries out the pending moves of tspend.cfg.
// --help tells the exit codes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_moves.h"
#include "pending_run.h"
#include "run_report.h"
#include "tess_version.h"

namespace {

// Libraries loaded later by name (by the C runtime or the system on this
// program's behalf) come from the system directory only, never from the
// program's folder, the current folder or PATH. Looked up rather than
// imported: a Windows 7 without the update that adds it would not start the
// program at all; there the current folder at least leaves the search.
void LoadLibrariesFromTheSystemFolderOnly() {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto set_default =
      kernel32 ? reinterpret_cast<SetDefault>(
                     reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")))
               : nullptr;
  if (!set_default || !set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

}  // namespace

int main(int argc, char** argv) {
  LoadLibrariesFromTheSystemFolderOnly();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tspend::CommandLine line = tspend::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::fprintf(stderr, "Tspend: %s (Tspend.exe --help tells the usage)\n", line.error.c_str());
    return tspend::kExitListUnusable;
  }
  if (line.help) {
    std::fputs(tspend::HelpText(), stdout);
    return tspend::kExitDone;
  }
  if (line.version) {
    std::printf("Tspend %s\n", TESS_VERSION_TEXT);
    return tspend::kExitDone;
  }
  const std::string install_dir = line.has_install_dir ? line.install_dir : tspend::ProgramFolder();
  return tspend::RunPendingMoves(install_dir, line.stop_after, line.hold_name);
}
