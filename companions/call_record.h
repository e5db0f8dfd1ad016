// How the companion test doubles record what happened to them: one line per
// event, appended to a log file, fields separated by '|':
//
//   Tswarden.exe|<arguments>|<working directory>      started (agent double)
//   Tsshortcut.exe|<arguments>|<working directory>    started (quick-link double)
//   TsSentry.exe|5124|<answer>                        keeper asked for its status
//   TsSentry.exe|WM_CLOSE|                            keeper told to close
//
// The log is the file named by the environment variable TESS_COMPANION_LOG, or
// "companion-calls.log" beside the program when the variable is not set.
// No Windows call in this unit: the line format and the argument split.
#pragma once
#include <string>
#include <vector>

namespace tess_companion {

constexpr const char kLogVariable[] = "TESS_COMPANION_LOG";
constexpr const char kDefaultLogName[] = "companion-calls.log";

struct CallRecord {
  std::string program;
  std::string first;   // arguments, or the keeper's event
  std::string second;  // working directory, or the keeper's answer
};

// "program|first|second" (no line end). '|' and line ends inside the fields are
// replaced with '?' so a record always stays one line of three fields.
std::string FormatRecord(const CallRecord& record);

// Splits a log's text into records; lines that are not three fields are skipped.
std::vector<CallRecord> ParseRecords(const std::string& log_text);

// The arguments of a Windows command line: everything after the program name
// (quoted or not) and the blanks that follow it.
std::string ArgumentsOf(const std::string& command_line);

}  // namespace tess_companion
