#include "publish_description.h"

namespace nqpack {
namespace {

// Only spaces and tabs are dropped, so a stray "\r" would stay; an all-blank text gives "", e.g. "
// a b\t" gives "a b".
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Yields one column more than there are bars, never zero: "a||b" gives "a", "", "b", and a
// trailing bar gives an empty last column that TakeRow refuses.
std::vector<std::string> SplitColumns(const std::string& text) {
  std::vector<std::string> columns;
  std::string::size_type at = 0;
  for (;;) {
    const auto bar = text.find('|', at);
    columns.push_back(Trim(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
    if (bar == std::string::npos) return columns;
    at = bar + 1;
  }
}

// kUnknown follows a refused header, so the lines under it are skipped quietly instead of each
// being reported as outside a section.
enum class Section { kNone, kPublish, kFile, kEngine, kUnknown };

// A row's columns, or an error naming the first empty one. Rows with too few
// or too many columns say how many they need, with the names in order.
bool TakeRow(const std::string& row, const char* const* names, size_t count, int line,
             std::vector<std::string>* columns, std::vector<DescriptionError>* errors) {
  *columns = SplitColumns(row);
  // For example, a "[FILE]" row of four columns gets: needs 5 columns separated by "|": target
  // name | package | destination type | category | selection value (found 4).
  if (columns->size() != count) {
    std::string wanted;
    for (size_t i = 0; i < count; ++i) wanted += std::string(i ? " | " : "") + names[i];
    errors->push_back({line, "needs " + std::to_string(count) + " columns separated by \"|\": " + wanted +
                                 " (found " + std::to_string(columns->size()) + ")"});
    return false;
  }
  // Only the first empty column is named, and the row is then dropped whole.
  for (size_t i = 0; i < count; ++i) {
    if ((*columns)[i].empty()) {
      errors->push_back({line, std::string("empty ") + names[i]});
      return false;
    }
  }
  return true;
}

}  // namespace

Description ParseDescription(const std::string& text, std::vector<DescriptionError>* errors) {
  static const char* const kFileColumns[] = {"target name", "package", "destination type", "category",
                                             "selection value"};
  static const char* const kEngineColumns[] = {"target name", "package", "server folder"};
  Description d;
  Section section = Section::kNone;
  // Counts every physical line, blank and comment lines included, so reported numbers match the
  // file as seen in an editor; 0 stays free for whole-file errors.
  int number = 0;
  std::string::size_type at = 0;
  // A last line without a newline is still read, and a final newline adds no extra line because
  // `at` then equals the text's size.
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // "[]" gives an empty name and is refused as unknown; a lone "[" fails the "]" test.
    if (line[0] == '[') {
      if (line.back() != ']') {
        errors->push_back({number, "a section header must end with \"]\""});
        section = Section::kUnknown;
        continue;
      }
      const std::string name = Trim(line.substr(1, line.size() - 2));
      if (name == "PUBLISH") section = Section::kPublish;
      else if (name == "FILE") section = Section::kFile;
      else if (name == "ENGINE") section = Section::kEngine;
      else {
        errors->push_back({number, "unknown section [" + name + "] (known: [PUBLISH], [FILE], [ENGINE])"});
        section = Section::kUnknown;
      }
      continue;
    }
    switch (section) {
      case Section::kNone:
        errors->push_back({number, "line outside a section"});
        break;
      case Section::kUnknown:
        break;  // already refused at its header
      case Section::kPublish: {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
          errors->push_back({number, "[PUBLISH] lines are \"Key = value\""});
          break;
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        std::string* target = nullptr;
        // A line number of 0 means the key is not yet set, which is why numbering starts at 1.
        int* where = nullptr;
        if (key == "EngineVersion") {
          target = &d.engineVersion;
          where = &d.engineVersionLine;
        } else if (key == "ProductConfig") {
          target = &d.productConfig;
          where = &d.productConfigLine;
        } else {
          errors->push_back({number, "unknown key \"" + key + "\" (known: EngineVersion, ProductConfig)"});
          break;
        }
        // The first value stays; a repeat is refused.
        if (*where != 0) {
          errors->push_back({number, key + " given twice (first on line " + std::to_string(*where) + ")"});
          break;
        }
        // An empty value is not recorded, so an empty EngineVersion also brings the "missing"
        // error at the end.
        if (value.empty()) {
          errors->push_back({number, "empty " + key});
          break;
        }
        *target = value;
        *where = number;
        break;
      }
      case Section::kFile: {
        std::vector<std::string> c;
        if (TakeRow(line, kFileColumns, 5, number, &c, errors)) {
          // The column order matches SuiteFileEntry's fields, which is why the selection value
          // (column 5) lands in `value`.
          d.files.push_back({number, c[0], c[1], c[2], c[3], c[4]});
        }
        break;
      }
      case Section::kEngine: {
        std::vector<std::string> c;
        if (TakeRow(line, kEngineColumns, 3, number, &c, errors)) {
          d.engineFiles.push_back({number, c[0], c[1], c[2]});
        }
        break;
      }
    }
  }
  // ProductConfig is not required because it starts with its default.
  if (d.engineVersionLine == 0) errors->push_back({0, "[PUBLISH] EngineVersion is missing"});
  return d;
}

std::string FormatDescriptionError(const std::string& file, const DescriptionError& error) {
  if (error.line == 0) return file + ": " + error.message;
  return file + ":" + std::to_string(error.line) + ": " + error.message;
}

}  // namespace nqpack
