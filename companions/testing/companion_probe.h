// What the tests of the updater and of the install-and-launch sequence use to
// meet the companion doubles: a fresh call log per test, the keeper double, and
// waiting for started programs to end before asserting what they recorded.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "call_record.h"

namespace tess_test {

// A program built beside the running test executable (build/<dir>/bin).
std::string BuiltProgram(const char* file_name);

// A fresh, empty companion log for one test. Sets TESS_COMPANION_LOG in this
// process, so every program it starts (and they in turn) record here; removes
// the file and the variable on destruction.
class CompanionLog {
 public:
  CompanionLog();
  ~CompanionLog();
  CompanionLog(const CompanionLog&) = delete;
  CompanionLog& operator=(const CompanionLog&) = delete;
  const std::string& path() const { return path_; }
  // Empties the log (between the cases of one test).
  void Clear();
  std::vector<tess_companion::CallRecord> Records() const;
  // The records as "program|first|second" lines, for assertions and messages.
  std::vector<std::string> Lines() const;

 private:
  std::string path_;
};

// Runs `program` with `arguments` and waits for it to end; returns its exit
// code, or ~0u when it cannot be started or does not end within `timeout_ms`
// (it is then ended).
DWORD RunAndWait(const std::string& program, const std::string& arguments, DWORD timeout_ms = 60000);

// A started program that is ended, if still running, on destruction.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::string& arguments);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  bool started() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  // Waits for the end; returns the exit code or ~0u on timeout.
  DWORD Wait(DWORD timeout_ms);
  bool Running() const;

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// The keeper double (TsSentry.exe) with its window up. `answer` is its answer
// to 5124; with `hold_event` it waits for that named event before answering.
class KeeperDouble {
 public:
  explicit KeeperDouble(int answer, const std::string& hold_event = "");
  ~KeeperDouble();
  bool ready() const { return ready_; }
  // True while a "TsSentry" window exists.
  static bool WindowPresent();
  // Waits for the keeper to end (after WM_CLOSE); false on timeout.
  bool WaitForExit(DWORD timeout_ms) { return program_.Wait(timeout_ms) != ~0u; }

 private:
  RunningProgram program_;
  bool ready_ = false;
};

// Waits until no process with any of these file names runs (programs that were
// already started by the time of the call); false on timeout.
bool WaitForProgramsToEnd(std::initializer_list<const char*> file_names, DWORD timeout_ms = 60000);

// The programs the system starts, as the tests wait for them.
bool WaitForStartedPrograms(DWORD timeout_ms = 60000);

}  // namespace tess_test
