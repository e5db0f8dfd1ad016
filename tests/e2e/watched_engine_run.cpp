// watched_engine_run.exe: one update as the control or the updater runs it,
// watched from outside: loads "TsfetchV.dll" by file name in a
// single-threaded apartment, makes one call, and meanwhile reads every debug
// line of the desktop and answers every "Tessarin Suite" box with OK, as a
// user would. For the end-to-end tests against a real web server.
//
//   watched_engine_run NqHTTPDownload|NqHTTPCopyDown|NqIsExistUpdate URL INSTALLDIR SHOWPROGRESS
//
// (NqIsExistUpdate takes neither the URL nor the flag: it asks the servers
// the Info record names.)
// Prints "result N", then "box: TEXT" per box seen and "line: TEXT" per debug
// line, in order. Exit code: 0 when the call was made, 100 for a usage
// error, 101 when the engine could not be loaded or called.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "debug_line_reader.h"
#include "engine_loader.h"
#include "ui_helper.h"

namespace {

constexpr int kExitUsage = 100;
constexpr int kExitNotCalled = 101;

// One line per record: the texts are printed with their line breaks escaped,
// so a reader can split the output by lines.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  tess_test::EngineCall call;
  if (argc != 5 || !tess_test::EngineEntryFromName(argv[1], &call.entry)) {
    std::fprintf(stderr,
                 "usage: watched_engine_run NqHTTPDownload|NqHTTPCopyDown|NqIsExistUpdate URL INSTALLDIR SHOWPROGRESS\n");
    return kExitUsage;
  }
  call.url = argv[2];
  call.install_dir = argv[3];
  call.show_progress = std::atoi(argv[4]);

  tess_test::DebugLineReader lines;
  if (!lines.ready()) {
    std::fprintf(stderr, "watched_engine_run: another program reads the debug lines\n");
    return kExitNotCalled;
  }
  tess_test::DialogQuery boxes_of_the_suite;
  boxes_of_the_suite.caption = "Tessarin Suite";
  tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), boxes_of_the_suite);

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const tess_test::EngineCallResult result = tess_test::CallEngineEntry(call);
  CoUninitialize();
  boxes.Stop();
  if (!result.called) {
    std::fprintf(stderr, "watched_engine_run: %s\n", result.error.c_str());
    return kExitNotCalled;
  }
  std::printf("result %d\n", result.result);
  for (const tess_test::SeenDialog& box : boxes.Seen()) std::printf("box: %s\n", OneLine(box.text).c_str());
  for (const std::string& line : lines.Lines()) std::printf("line: %s\n", OneLine(line).c_str());
  std::fflush(stdout);
  return 0;
}
