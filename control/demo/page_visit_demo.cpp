// page_visit_demo.exe PAGE.html ADDRESS SECONDS
//
// One visit of a page with the web control, as scripts/demo-chain shows it:
// runs the page host (pagehost.exe, beside this program) on the page with the
// given address for the given time, with its window shown, and watches the
// desktop meanwhile. Then prints what happened: the page host's own output,
// the debug lines of every process, the message boxes (closed as a user
// would), the records written and the programs started (as the companion
// doubles recorded them).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "companion_probe.h"
#include "debug_line_reader.h"
#include "property_table.h"
#include "registry_text.h"
#include "suite_registry.h"

namespace {

using namespace tess::control;

// Prints one HKCU value in quotes, or "(absent)" when ReadRegText fails, with names padded to 16
// columns.
void PrintValue(const char* key, const char* name) {
  std::string value;
  if (tess::ReadRegText(HKEY_CURRENT_USER, key, name, &value))
    std::printf("    %-16s = \"%s\"\n", name, value.c_str());
  else
    std::printf("    %-16s   (absent)\n", name);
}

// Splits the captured output on "\n", drops a trailing "\r" and skips blank lines; for example,
// "a\r\n\r\nb" prints "a" and "b", each indented.
void PrintLines(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) std::printf("    %s\n", line.c_str());
    start = end + 1;
  }
}

int Demo(const std::string& page, const std::string& address, const std::string& seconds) {
  // The log, reader and watcher exist before the page host starts, so nothing it causes is missed;
  // the watcher presses OK on boxes captioned "Tessarin Suite".
  tess_test::CompanionLog companions;
  tess_test::DebugLineReader capture;
  tess_test::DialogQuery query;
  query.caption = "Tessarin Suite";
  tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), query);

  std::printf("== Page host: %s as %s, for %s s\n", page.c_str(), address.c_str(), seconds.c_str());
  tess_test::ProcessOptions options;
  options.capture_output = true;
  // The page path is the last argument, after --url and --seconds; the host's output is captured
  // for printing below.
  const tess_test::RunResult run = tess_test::RunProcess(
      tess_test::ExecutableDir() + "\\pagehost.exe", {"--url", address, "--seconds", seconds, page}, options,
      120000);
  // When the page host cannot start, nothing else is printed and the demo returns 1.
  if (!run.started) {
    std::printf("    pagehost.exe did not start: %s\n", run.error.c_str());
    return 1;
  }
  PrintLines(run.output);
  std::printf("    exit code %lu\n", static_cast<unsigned long>(run.exit_code));
  // Waits for programs the page host started before reading their debug lines and records.
  tess_test::WaitForStartedPrograms();

  std::printf("\n== Debug lines\n");
  DWORD host_pid = 0;
  for (const auto& record : capture.Records()) {
    // The first process to write a "[SarvikWeb]" line is taken as the page host; its earlier
    // lines, and lines from every other process, are labelled "other".
    if (!host_pid && record.text.rfind("[SarvikWeb]", 0) == 0) host_pid = record.pid;
    std::printf("    [%s] %s\n", record.pid == host_pid ? "page host" : "other", record.text.c_str());
  }

  std::printf("\n== Message boxes\n");
  const auto texts = tess_test::SeenTexts(boxes);
  if (texts.empty()) std::printf("    (none)\n");
  for (const auto& text : texts) std::printf("    \"%s\"\n", text.c_str());

  std::printf("\n== Records: HKCU\\%s\n", tess::kSuiteKey);
  for (const char* name : {"InstallDir", "ByPass", "IniLocalURL", "EngineVer"}) PrintValue(tess::kSuiteKey, name);
  std::printf("\n== Records: HKCU\\%s\n", tess::kInfoKey);
  int empty = 0;
  for (const PropertyInfo& row : PropertyTable()) {
    std::string value;
    const bool present = tess::ReadRegText(HKEY_CURRENT_USER, tess::kInfoKey, row.value_name, &value);
    // Table values present but empty are only counted; absent and non-empty ones are printed.
    if (present && value.empty())
      ++empty;
    else
      PrintValue(tess::kInfoKey, row.value_name);
  }
  if (empty) std::printf("    (%d more of the 53 values present and empty)\n", empty);
  for (const char* name : {"LocalURL", "Update"}) PrintValue(tess::kInfoKey, name);

  const std::string dir = tess::RegText(HKEY_CURRENT_USER, tess::kSuiteKey, "InstallDir");
  std::printf("\n== Parameter file %s\\tssetup.dll\n", dir.c_str());
  std::ifstream params(dir + "\\tssetup.dll", std::ios::binary);
  if (!params) std::printf("    (absent)\n");
  int shown = 0;
  // At most six lines are shown; the ellipsis follows whenever six were shown.
  for (std::string line; std::getline(params, line) && shown < 6; ++shown) std::printf("    %s\n", line.c_str());
  if (shown == 6) std::printf("    ...\n");

  std::printf("\n== Programs started (program | arguments | working directory)\n");
  const auto calls = companions.Lines();
  if (calls.empty()) std::printf("    (none)\n");
  for (const auto& call : calls) std::printf("    %s\n", call.c_str());
  // Succeeds only when the page host exited with code 0.
  return run.exit_code == 0 ? 0 : 1;
}

}  // namespace

// Returns 2 on wrong usage, 1 when Demo throws, and Demo's result otherwise.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: page_visit_demo PAGE.html ADDRESS SECONDS\n");
    return 2;
  }
  try {
    return Demo(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::printf("page_visit_demo: %s\n", e.what());
    return 1;
  }
}
