/*
 * Implements the helpers that tests use to meet the companion doubles. CompanionLog picks a log
 * path that is unique per process and per instance, and publishes it in an environment variable,
 * which started programs inherit; Records reads back the whole file. KeeperDouble starts
 * TsSentry.exe with switches built from its arguments, then polls until its window class appears.
 * WaitForProgramsToEnd repeats process snapshots and waits on each matching process until a pass
 * finds none or the shared time budget runs out.
 */
#include "companion_probe.h"

#include <tlhelp32.h>

#include <fstream>
#include <iterator>

#include "keeper.h"

namespace tess_test {

CompanionLog::CompanionLog() {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  // The counter keeps several logs in one process apart, e.g. the second log of process 1234 is
  // companion-calls-1234-2.log.
  static unsigned counter = 0;
  path_ = std::string(dir) + "companion-calls-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++counter) + ".log";
  // Removes a leftover from an earlier process with the same id, so the log starts empty.
  DeleteFileA(path_.c_str());
  SetEnvironmentVariableA(tess_companion::kLogVariable, path_.c_str());
}

CompanionLog::~CompanionLog() {
  // A null value removes the variable, so programs started later no longer record into a file that
  // is gone.
  SetEnvironmentVariableA(tess_companion::kLogVariable, nullptr);
  DeleteFileA(path_.c_str());
}

void CompanionLog::Clear() { DeleteFileA(path_.c_str()); }

std::vector<tess_companion::CallRecord> CompanionLog::Records() const {
  std::ifstream in(path_, std::ios::binary);
  // A missing file gives an empty stream and so empty text.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return tess_companion::ParseRecords(text);
}

std::vector<std::string> CompanionLog::Lines() const {
  std::vector<std::string> lines;
  for (auto& r : Records()) lines.push_back(tess_companion::FormatRecord(r));
  return lines;
}

std::vector<std::string> SeenTexts(const DialogWatcher& watcher) {
  std::vector<std::string> texts;
  for (const auto& seen : watcher.Seen()) texts.push_back(seen.text);
  return texts;
}

KeeperDouble::KeeperDouble(int answer, const std::string& hold_event, const std::string& flip) {
  // For example, answer 0 with hold_event "E" and no flip gives "/answer:0 /hold:E".
  const std::string arguments = "/answer:" + std::to_string(answer) +
                                (hold_event.empty() ? "" : " /hold:" + hold_event) +
                                (flip.empty() ? "" : " /flip:" + flip);
  // If the start fails, ready_ stays false.
  if (!program_.StartRaw(BuiltProgram("TsSentry.exe"), arguments)) return;
  // Polls every 10 ms up to 1000 times (about 10 s), and gives up early if the double ends before
  // its window shows.
  for (int i = 0; i < 1000 && program_.running(); ++i) {
    if (WindowPresent()) {
      ready_ = true;
      return;
    }
    Sleep(10);
  }
}

KeeperDouble::~KeeperDouble() {
  // Normally gone after the WM_CLOSE of the program under test; asked to
  // close otherwise, and ended by ChildProcess if it does not, so the next
  // test starts without a keeper.
  if (program_.running()) {
    // Closes the first window of the keeper class that is found, whichever process owns it.
    HWND window = FindWindowA(tess::kKeeperWindowClass, nullptr);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    program_.Wait(5000);
  }
}

bool KeeperDouble::WindowPresent() { return FindWindowA(tess::kKeeperWindowClass, nullptr) != nullptr; }

bool WaitForProgramsToEnd(std::initializer_list<const char*> file_names, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    // Each pass takes a fresh snapshot, so programs that the waited-on ones start are caught on
    // the next pass.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    std::vector<DWORD> pids;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
      for (const char* name : file_names)
        if (lstrcmpiA(entry.szExeFile, name) == 0) pids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    if (pids.empty()) return true;
    for (DWORD pid : pids) {
      HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
      // A process that cannot be opened, for instance one that has already ended, is skipped.
      if (!process) continue;
      const DWORD spent = GetTickCount() - start;
      // One budget covers all waits. Once it is spent, the wait is zero, and a process still
      // running ends the call with false.
      const DWORD left = spent < timeout_ms ? timeout_ms - spent : 0;
      const DWORD r = WaitForSingleObject(process, left);
      CloseHandle(process);
      if (r != WAIT_OBJECT_0) return false;
    }
  }
}

bool WaitForStartedPrograms(DWORD timeout_ms) {
  return WaitForProgramsToEnd({"Tswarden.exe", "Tsshortcut.exe", "TsfetchV.exe", "Tsrenew.exe"}, timeout_ms);
}

}  // namespace tess_test
