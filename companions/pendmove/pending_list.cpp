/*
 * Parses the pending-move list, an INI-style text of bracketed sections with FROM and TO keys,
 * while keeping its original bytes. PendingList stores each section as a byte range together with
 * its parsed record. Remove only marks a section. Text rebuilds the file from the preamble plus
 * the unmarked ranges, so comments, unknown keys and line ends of kept sections come back
 * unchanged.
 */
#include "pending_list.h"

#include <algorithm>

namespace tspend {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool EqualsAsciiNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char c = a[i];
    // Only the letters of `a` are raised to capitals, so `b` must be given in capitals: "from" and
    // "From" both match "FROM".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The section name when `line` (without its line end) is a bracket line.
bool SectionName(const std::string& line, std::string* name) {
  std::size_t b = 0;
  while (b < line.size() && IsBlank(line[b])) ++b;
  // Leading blanks are allowed and anything after ']' is ignored; "[ 1 ]" names section "1".
  if (b == line.size() || line[b] != '[') return false;
  const std::size_t close = line.find(']', b + 1);
  if (close == std::string::npos) return false;
  *name = Trim(line.substr(b + 1, close - b - 1));
  return true;
}

void ReadKeyLine(const std::string& line, PendingRecord* record) {
  const std::size_t eq = line.find('=');
  // Lines without '=', and keys other than FROM and TO, leave the record unchanged.
  if (eq == std::string::npos) return;
  const std::string name = Trim(line.substr(0, eq));
  const std::string value = Trim(line.substr(eq + 1));
  // The first occurrence is what the profile functions read; the count lets
  // the rules refuse a section that says two things.
  if (EqualsAsciiNoCase(name, "FROM")) {
    if (record->from_keys++ == 0) record->from = value;
  } else if (EqualsAsciiNoCase(name, "TO")) {
    if (record->to_keys++ == 0) record->to = value;
  }
}

}  // namespace

bool MoveNumber(const std::string& section, unsigned long* number) {
  // At most 10 digits with no leading zero. An unsigned long long holds 9999999999 without
  // overflow, and the check below caps the number at 2147483647, so "2147483648" is not a move
  // number.
  if (section.empty() || section.size() > 10 || section[0] == '0') return false;
  unsigned long long value = 0;
  for (char c : section) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 2147483647ull) return false;
  *number = static_cast<unsigned long>(value);
  return true;
}

PendingList::PendingList(std::string text) : text_(std::move(text)) {
  std::size_t pos = 0;
  // A UTF-8 byte-order mark stays where it is, above everything.
  if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  // If there are no sections, the whole text counts as preamble and Text returns it unchanged.
  preamble_end_ = text_.size();
  while (pos < text_.size()) {
    std::size_t next = text_.find('\n', pos);
    next = next == std::string::npos ? text_.size() : next + 1;
    std::string line = text_.substr(pos, next - pos);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string name;
    if (SectionName(line, &name)) {
      // Lines before the first section are the preamble and are not parsed. Parsing began after
      // any byte-order mark, so the first section starts after it and the mark stays in the
      // preamble.
      if (sections_.empty()) preamble_end_ = pos;
      else sections_.back().end = pos;
      Section section;
      section.begin = pos;
      // id is the section's index in sections_, which Remove relies on.
      section.record.id = sections_.size();
      section.record.section = name;
      section.record.numbered = MoveNumber(name, &section.record.number);
      sections_.push_back(section);
    } else if (!sections_.empty()) {
      ReadKeyLine(line, &sections_.back().record);
    }
    pos = next;
  }
  if (!sections_.empty()) sections_.back().end = text_.size();
}

std::vector<PendingRecord> PendingList::RecordsInMoveOrder() const {
  std::vector<PendingRecord> records;
  for (const Section& s : sections_)
    if (!s.removed) records.push_back(s.record);
  std::stable_sort(records.begin(), records.end(), [](const PendingRecord& a, const PendingRecord& b) {
    // Numbered records come first in ascending order, the rest after them. stable_sort keeps file
    // order among equals, so sections "10", "2", "x", "2" come out as 2, 2 (in file order), 10, x.
    if (a.numbered != b.numbered) return a.numbered;
    return a.numbered && a.number < b.number;
  });
  return records;
}

void PendingList::Remove(std::size_t id) {
  // An id out of range is ignored.
  if (id < sections_.size()) sections_[id].removed = true;
}

bool PendingList::empty() const {
  // Also true for a list with no sections at all.
  return std::none_of(sections_.begin(), sections_.end(), [](const Section& s) { return !s.removed; });
}

std::string PendingList::Text() const {
  std::string out = text_.substr(0, preamble_end_);
  for (const Section& s : sections_)
    if (!s.removed) out.append(text_, s.begin, s.end - s.begin);
  return out;
}

}  // namespace tspend
