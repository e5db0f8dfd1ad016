// What the tests of the updater and of the install-and-launch sequence use to
// meet the companion doubles: a fresh call log per test, the keeper double, and
// waiting for started programs to end before asserting what they recorded.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "call_record.h"
#include "process_helper.h"
#include "ui_helper.h"

namespace tess_test {

// A program built beside the running test executable (build/<dir>/bin).
inline std::string BuiltProgram(const char* file_name) { return ExecutableDir() + "\\" + file_name; }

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

// The texts of the boxes a watcher has seen, in order.
std::vector<std::string> SeenTexts(const DialogWatcher& watcher);

// The keeper double (TsSentry.exe) with its window up. `answer` is its answer
// to 5124; with `hold_event` it waits for that named event before answering;
// with `flip` ("NAME=VALUE") it sets that Info value when 5124 arrives.
class KeeperDouble {
 public:
  explicit KeeperDouble(int answer, const std::string& hold_event = "", const std::string& flip = "");
  ~KeeperDouble();
  bool ready() const { return ready_; }
  // True while a "TsSentry" window exists.
  static bool WindowPresent();
  // Waits for the keeper to end (after WM_CLOSE); false on timeout.
  bool WaitForExit(DWORD timeout_ms) { return program_.Wait(timeout_ms); }

 private:
  ChildProcess program_;
  bool ready_ = false;
};

// Waits until no process with any of these file names runs (programs that were
// already started by the time of the call); false on timeout.
bool WaitForProgramsToEnd(std::initializer_list<const char*> file_names, DWORD timeout_ms = 60000);

// The programs the system starts, as the tests wait for them.
bool WaitForStartedPrograms(DWORD timeout_ms = 60000);

}  // namespace tess_test
