// timed_engine_run.exe: one NqHTTPDownload in a process of its own, for the
// benchmarks (update_bench.exe): loads "TsfetchV.dll" by file name, calls it,
// frees it, and prints what the call cost:
//
//   timed_engine_run URL INSTALLDIR
//
//   result N
//   seconds S              the load, the call and the free
//   peak_before BYTES      the process's peak working set before the load
//   peak_after BYTES       and after the free
//
// Exit code 0 when the call was made, 100 for a usage error, 101 when the
// engine could not be loaded or called.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>

#include "engine_loader.h"

namespace {

unsigned long long PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: timed_engine_run URL INSTALLDIR\n");
    return 100;
  }
  tess_test::EngineCall call;
  call.entry = tess_test::EngineEntry::kNqHTTPDownload;
  call.url = argv[1];
  call.install_dir = argv[2];
  const unsigned long long before = PeakWorkingSet();
  const auto start = std::chrono::steady_clock::now();
  const tess_test::EngineCallResult result = tess_test::CallEngineEntry(call);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.called) {
    std::fprintf(stderr, "timed_engine_run: %s\n", result.error.c_str());
    return 101;
  }
  std::printf("result %d\nseconds %.3f\npeak_before %llu\npeak_after %llu\n", result.result, seconds, before,
              PeakWorkingSet());
  return 0;
}
