// launch_demo.exe PAGE.html
//
// Plays the browser and the control's panel for one page, until the control
// host exists: loads the page's <param> list into the property set, runs the
// browser prerequisite check and, when it passes, the install-and-launch
// sequence once. Then prints what happened: the debug lines of every process,
// the message boxes (closed as a user would), the records written and the
// programs started (as the companion doubles recorded them).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "browser_check.h"
#include "companion_probe.h"
#include "debug_line_reader.h"
#include "install_sequence.h"
#include "page_params.h"
#include "property_set.h"
#include "property_table.h"
#include "registry_text.h"
#include "suite_registry.h"

namespace {

using namespace tess::control;

// Maps each way a run ends to the summary line printed after it; "?" covers a value outside the
// enum.
const char* EndText(SequenceEnd end) {
  switch (end) {
    case SequenceEnd::kNoInstallDirectory: return "stopped: no install directory";
    case SequenceEnd::kBypass: return "bypass: records written, nothing started";
    case SequenceEnd::kUpdaterStarted: return "updater path: TsfetchV.exe started";
    case SequenceEnd::kKeeperRunning: return "updater path: keeper running, nothing started";
    case SequenceEnd::kAgentHeldBack: return "engine path: download failed, agent held back";
    case SequenceEnd::kAgentStarted: return "engine path: agent started";
    case SequenceEnd::kAborted: return "aborted";
  }
  return "?";
}

// The first property row whose persisted name equals the param's name, ignoring letter case
// (lstrcmpiA); null when no row matches, so the param is reported and skipped.
const PropertyInfo* RowForParam(const std::string& name) {
  for (const PropertyInfo& row : PropertyTable())
    if (lstrcmpiA(row.persisted_name, name.c_str()) == 0) return &row;
  return nullptr;
}

// Prints one HKCU value in quotes, or "(absent)" when ReadRegText fails; names are padded to 16
// columns so the values line up.
void PrintValue(const char* key, const char* name) {
  std::string value;
  if (tess::ReadRegText(HKEY_CURRENT_USER, key, name, &value))
    std::printf("    %-16s = \"%s\"\n", name, value.c_str());
  else
    std::printf("    %-16s   (absent)\n", name);
}

// Returns 2 when the page cannot be opened, otherwise 0 once every section is printed.
int Demo(const std::string& page_path) {
  std::ifstream in(page_path, std::ios::binary);
  if (!in) {
    std::printf("cannot read the page %s\n", page_path.c_str());
    return 2;
  }
  // The whole file is read as raw bytes; no line-ending conversion is done before the params are
  // parsed.
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::printf("== Page %s\n", page_path.c_str());
  // Emptied first so that only this page's params are in the set that the check and the sequence
  // read.
  Properties().Clear();
  for (const auto& param : tess_demo::PageParams(html)) {
    const PropertyInfo* row = RowForParam(param.first);
    if (!row) {
      std::printf("    (not a property: %s)\n", param.first.c_str());
      continue;
    }
    Properties().Set(row->prop, param.second);
    std::printf("    %-18s \"%s\"\n", row->persisted_name, param.second.c_str());
  }

  // The log, the debug reader and the box watcher are created before the check and the sequence
  // run, so they see everything those steps do; the watcher presses OK on boxes captioned
  // "Tessarin Suite".
  tess_test::CompanionLog companions;
  tess_test::DebugLineReader capture;
  tess_test::DialogQuery query;
  query.caption = "Tessarin Suite";
  tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), query);

  std::printf("\n== Browser prerequisite\n");
  // No parent window is passed, since the demo has none.
  const bool passed = CheckBrowserPrerequisite(nullptr);
  std::printf("    %s\n", passed ? "passed" : "failed: warning shown, the sequence does not run");
  if (passed) {
    InstallSequence sequence;
    const SequenceEnd end = sequence.Run();
    std::printf("\n== Sequence\n    %s\n    install directory: %s\n    download result: %d\n", EndText(end),
                sequence.install_dir().c_str(), sequence.download_result());
  }
  // Waits for started programs so that their debug lines and companion records exist before being
  // printed.
  tess_test::WaitForStartedPrograms();

  std::printf("\n== Debug lines\n");
  for (const auto& record : capture.Records())
    std::printf("    [%s] %s\n", record.pid == GetCurrentProcessId() ? "control" : "updater", record.text.c_str());

  std::printf("\n== Message boxes\n");
  const auto texts = tess_test::SeenTexts(boxes);
  if (texts.empty()) std::printf("    (none)\n");
  for (const auto& text : texts) std::printf("    \"%s\"\n", text.c_str());

  std::printf("\n== Records: HKCU\\%s\n", tess::kSuiteKey);
  for (const char* name : {"InstallDir", "ByPass", "IniLocalURL", "EngineVer"}) PrintValue(tess::kSuiteKey, name);
  std::printf("\n== Records: HKCU\\%s\n", tess::kInfoKey);
  // Table values that are present but empty are only counted; absent and non-empty ones are
  // printed.
  int empty = 0;
  for (const PropertyInfo& row : PropertyTable()) {
    std::string value;
    const bool present = tess::ReadRegText(HKEY_CURRENT_USER, tess::kInfoKey, row.value_name, &value);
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
  // Shows at most the first six lines; the ellipsis is printed whenever six were shown.
  for (std::string line; std::getline(params, line) && shown < 6; ++shown) std::printf("    %s\n", line.c_str());
  if (shown == 6) std::printf("    ...\n");

  std::printf("\n== Programs started (program | arguments | working directory)\n");
  const auto calls = companions.Lines();
  if (calls.empty()) std::printf("    (none)\n");
  for (const auto& call : calls) std::printf("    %s\n", call.c_str());
  return 0;
}

}  // namespace

// Returns 2 on wrong usage, 1 when Demo throws, and Demo's own result otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: launch_demo PAGE.html\n");
    return 2;
  }
  try {
    return Demo(argv[1]);
  } catch (const std::exception& e) {
    std::printf("launch_demo: %s\n", e.what());
    return 1;
  }
}
