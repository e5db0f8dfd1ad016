#include "companion_probe.h"

#include <tlhelp32.h>

#include <fstream>
#include <iterator>

namespace tess_test {

std::string BuiltProgram(const char* file_name) {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string own(path, n);
  return own.substr(0, own.find_last_of('\\') + 1) + file_name;
}

CompanionLog::CompanionLog() {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  static unsigned counter = 0;
  path_ = std::string(dir) + "companion-calls-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++counter) + ".log";
  DeleteFileA(path_.c_str());
  SetEnvironmentVariableA(tess_companion::kLogVariable, path_.c_str());
}

CompanionLog::~CompanionLog() {
  SetEnvironmentVariableA(tess_companion::kLogVariable, nullptr);
  DeleteFileA(path_.c_str());
}

void CompanionLog::Clear() { DeleteFileA(path_.c_str()); }

std::vector<tess_companion::CallRecord> CompanionLog::Records() const {
  std::ifstream in(path_, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return tess_companion::ParseRecords(text);
}

std::vector<std::string> CompanionLog::Lines() const {
  std::vector<std::string> lines;
  for (auto& r : Records()) lines.push_back(tess_companion::FormatRecord(r));
  return lines;
}

namespace {

HANDLE Start(const std::string& program, const std::string& arguments, DWORD* pid) {
  std::string command = "\"" + program + "\"";
  if (!arguments.empty()) command += " " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return nullptr;
  CloseHandle(info.hThread);
  *pid = info.dwProcessId;
  return info.hProcess;
}

}  // namespace

DWORD RunAndWait(const std::string& program, const std::string& arguments, DWORD timeout_ms) {
  RunningProgram run(program, arguments);
  return run.Wait(timeout_ms);
}

RunningProgram::RunningProgram(const std::string& program, const std::string& arguments) {
  process_ = Start(program, arguments, &pid_);
}

RunningProgram::~RunningProgram() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

DWORD RunningProgram::Wait(DWORD timeout_ms) {
  if (!process_) return ~0u;
  if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
    return ~0u;
  }
  DWORD code = ~0u;
  GetExitCodeProcess(process_, &code);
  return code;
}

bool RunningProgram::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

KeeperDouble::KeeperDouble(int answer, const std::string& hold_event)
    : program_(BuiltProgram("TsSentry.exe"),
               "/answer:" + std::to_string(answer) + (hold_event.empty() ? "" : " /hold:" + hold_event)) {
  for (int i = 0; i < 1000 && program_.Running(); ++i) {
    if (WindowPresent()) {
      ready_ = true;
      return;
    }
    Sleep(10);
  }
}

KeeperDouble::~KeeperDouble() {
  // Normally gone after the WM_CLOSE of the program under test; the base
  // program is ended by RunningProgram otherwise. Wait until it is gone, so the next
  // test starts without a keeper.
  if (program_.Running()) {
    HWND window = FindWindowA("TsSentry", nullptr);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    program_.Wait(5000);
  }
}

bool KeeperDouble::WindowPresent() { return FindWindowA("TsSentry", nullptr) != nullptr; }

bool WaitForProgramsToEnd(std::initializer_list<const char*> file_names, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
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
      if (!process) continue;
      const DWORD spent = GetTickCount() - start;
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
