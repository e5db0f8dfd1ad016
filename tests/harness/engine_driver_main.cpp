// engine_driver.exe: loads "TsfetchV.dll" by file name, calls entry points
// named on the command line within one load, prints each result and returns
// the last one as its exit code. Lets a test run the engine in a process of
// its own, as the updater does.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_loader.h"

namespace {

// Exit codes of the driver itself; the engine's entries return 0 or 1.
constexpr int kExitUsage = 100;
constexpr int kExitNotCalled = 101;

// The usage text goes to stdout for --help and to stderr for errors.
const char kUsage[] =
    "usage: engine_driver [--from search|system|exe] [--dir FOLDER] [--sta] CALL...\n"
    "  CALL: NqHTTPDownload URL INSTALLDIR SHOWPROGRESS\n"
    "        NqHTTPCopyDown URL INSTALLDIR SHOWPROGRESS\n"
    "        NqIsExistUpdate IGNORED INSTALLDIR\n"
    "Loads TsfetchV.dll once (search: LoadLibraryA(\"TsfetchV.dll\"), the default;\n"
    "system: from the system directory; exe: from this program's folder; --dir:\n"
    "from FOLDER), makes the calls in order and prints \"NAME returned N\" for each.\n"
    "--sta runs the calls in a single-threaded COM apartment, as in a browser.\n"
    "Exit code: the last call's result; 100 for a usage error; 101 when the\n"
    "library cannot be loaded or an entry point is missing.\n";

// Usage returns 100, so the caller can hand it straight back as the exit code.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "engine_driver: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

bool ParseInt(const char* text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The text must be non-empty and fully consumed, so "1x" and "" are refused.
  if (!*text || *end) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tess_test::EngineLocation where;
  bool sta = false;
  std::vector<tess_test::EngineCall> calls;
  for (int i = 1; i < argc;) {
    const std::string arg = argv[i];
    // Help exits with 0 wherever it appears, even after calls have been parsed.
    if (arg == "--help" || arg == "/?") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A --from with no value after it is not taken here. It falls through and is rejected as an
    // unknown entry.
    if (arg == "--from" && i + 1 < argc) {
      const std::string v = argv[i + 1];
      if (v == "search") where = tess_test::EngineLocation::SearchPath();
      else if (v == "system") where = tess_test::EngineLocation::SystemDir();
      else if (v == "exe") where = tess_test::EngineLocation::ExecutableDir();
      else return Usage("--from takes search, system or exe, not " + v);
      i += 2;
      continue;
    }
    if (arg == "--dir" && i + 1 < argc) {
      where = tess_test::EngineLocation::Folder(argv[i + 1]);
      i += 2;
      continue;
    }
    if (arg == "--sta") {
      sta = true;
      ++i;
      continue;
    }
    tess_test::EngineCall call;
    if (!tess_test::EngineEntryFromName(arg, &call.entry)) return Usage("unknown entry " + arg);
    // NqIsExistUpdate takes IGNORED and INSTALLDIR; the other entries also take SHOWPROGRESS.
    const int needed = call.entry == tess_test::EngineEntry::kNqIsExistUpdate ? 2 : 3;
    // For example, with argc 5, i 1 and needed 3: 4 < 5, so argv[2] to argv[4] exist.
    if (i + needed >= argc) return Usage(arg + " needs " + std::to_string(needed) + " arguments");
    call.url = argv[i + 1];
    call.install_dir = argv[i + 2];
    if (needed == 3 && !ParseInt(argv[i + 3], &call.show_progress))
      return Usage(std::string("SHOWPROGRESS must be a number, not ") + argv[i + 3]);
    calls.push_back(call);
    // The index skips the entry name and its arguments, landing on the next option or call.
    i += 1 + needed;
  }
  if (calls.empty()) return Usage("no call given");

  // The apartment is entered on this thread because CallEngineEntries makes the calls on it.
  if (sta) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::printf("loading %s\n", tess_test::EngineLoadName(where).c_str());
  // The name is flushed before loading, so it is printed even if the engine never returns.
  std::fflush(stdout);
  std::vector<tess_test::EngineCallResult> results = tess_test::CallEngineEntries(calls, where);
  // A call that could not be made ends with 101. Otherwise the last result stands; for example, 1
  // then 0 exits with 0.
  int exit_code = kExitNotCalled;
  for (size_t i = 0; i < results.size(); ++i) {
    if (!results[i].called) {
      std::fprintf(stderr, "engine_driver: %s\n", results[i].error.c_str());
      exit_code = kExitNotCalled;
      break;
    }
    std::printf("%s returned %d\n", tess_test::EngineEntryName(calls[i].entry), results[i].result);
    exit_code = results[i].result;
  }
  std::fflush(stdout);
  // This is paired with the CoInitializeEx above; both run only with --sta.
  if (sta) CoUninitialize();
  return exit_code;
}
