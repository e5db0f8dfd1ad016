/*
 * Turns call records into '|'-separated lines and back, and strips the program name off a Windows
 * command line. FormatRecord and ParseRecords undo each other for fields with no '|' or line end,
 * since Clean turns those into '?'.
 */
#include "call_record.h"

namespace tess_companion {

namespace {
std::string Clean(std::string field) {
  for (char& c : field)
    if (c == '|' || c == '\r' || c == '\n') c = '?';
  return field;
}
}  // namespace

std::string FormatRecord(const CallRecord& record) {
  return Clean(record.program) + "|" + Clean(record.first) + "|" + Clean(record.second);
}

std::vector<CallRecord> ParseRecords(const std::string& log_text) {
  std::vector<CallRecord> records;
  std::string::size_type start = 0;
  while (start < log_text.size()) {
    std::string::size_type end = log_text.find('\n', start);
    if (end == std::string::npos) end = log_text.size();
    std::string line = log_text.substr(start, end - start);
    // A line ending in "\r\n" loses its '\r' here, so lines written by AppendRecord parse the same
    // as lines ending in a bare '\n'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    const auto a = line.find('|');
    const auto b = a == std::string::npos ? a : line.find('|', a + 1);
    // Exactly two '|' are needed: "a|b|c" gives a=1 and b=3; "a|b" and an empty line have no b,
    // and "a|b|c|d" has a third '|', so all three are skipped.
    if (b == std::string::npos || line.find('|', b + 1) != std::string::npos) continue;
    records.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return records;
}

std::string ArgumentsOf(const std::string& command_line) {
  std::string::size_type i = 0;
  // The program name ends at the closing quote when it starts with one, else
  // at the first blank (the rule CreateProcess uses for the first token).
  if (!command_line.empty() && command_line[0] == '"') {
    const auto close = command_line.find('"', 1);
    // A quote that is never closed makes the whole line the program name, so no arguments are
    // returned.
    i = close == std::string::npos ? command_line.size() : close + 1;
  } else {
    while (i < command_line.size() && command_line[i] != ' ' && command_line[i] != '\t') ++i;
  }
  while (i < command_line.size() && (command_line[i] == ' ' || command_line[i] == '\t')) ++i;
  // For "x.exe  /a b" the name ends at index 5, the two blanks are skipped, and "/a b" is
  // returned.
  return command_line.substr(i);
}

}  // namespace tess_companion
