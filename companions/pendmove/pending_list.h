// The pending-move list tspend.cfg as text: one record per section, each with
// the keys FROM (the staged "$" file) and TO (the path it must finally have).
// Reads the file as the profile functions write it and gives it back with
// chosen sections taken out, every other byte as it was. No Windows API.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tspend {

// One section of the list, as written. Nothing here is checked beyond the
// file's layout; move_rules.h decides whether the record may be carried out.
struct PendingRecord {
  std::size_t id = 0;          // the section's place in the file; passed to Remove()
  std::string section;         // its name between the brackets, blanks trimmed
  bool numbered = false;       // the name is a move number (MoveNumber())
  unsigned long number = 0;    // that number, when numbered
  std::string from;            // value of the first FROM key, blanks trimmed
  std::string to;              // value of the first TO key, blanks trimmed
  int from_keys = 0;           // how many FROM keys the section holds
  int to_keys = 0;             // how many TO keys the section holds
};

// The move number a section name stands for: a decimal number from 1 to
// 2147483647 (the range of the writer's counter) without sign, blanks or
// leading zeros. False for any other name.
bool MoveNumber(const std::string& section, unsigned long* number);

class PendingList {
 public:
  // Lines end at "\n" ("\r\n" too). A line whose first non-blank character is
  // "[" and that holds a "]" starts a section; other lines belong to the
  // section above them (those above the first section to none). Key lines
  // are "name=value"; names compare case-insensitively, names and values are
  // trimmed of spaces and tabs, lines without "=" name no key.
  explicit PendingList(std::string text);

  // Every section still in the list, in the order the moves are carried out:
  // numbered sections by number (in file order where a number repeats), then
  // the sections whose name is no move number, in file order.
  std::vector<PendingRecord> RecordsInMoveOrder() const;

  // Takes the section `id` out, from its bracket line up to the next section.
  void Remove(std::size_t id);

  // True when no section is left (lines above the first section do not count).
  bool empty() const;

  // The list as it now stands: the original bytes without the removed sections.
  std::string Text() const;

 private:
  struct Section {
    std::size_t begin = 0;  // offset of its bracket line in text_
    std::size_t end = 0;    // offset of the next section's bracket line, or the end
    bool removed = false;
    PendingRecord record;
  };
  std::string text_;
  std::size_t preamble_end_ = 0;  // lines above the first section end here
  std::vector<Section> sections_;
};

}  // namespace tspend
