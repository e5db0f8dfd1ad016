/*
 * Judges a pending-move record from its text alone. CheckRecord runs its checks in a fixed order
 * and returns the reason of the first one that fails. It uses the path helpers to split folder
 * from name and to compare folders ignoring ASCII case. An AllowedFolders entry left empty is
 * skipped, so a folder the system did not give matches nothing.
 */
#include "move_rules.h"

#include "path_rules.h"

namespace tspend {
namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

bool InAllowedFolder(const std::string& folder, const AllowedFolders& folders) {
  for (const std::string* allowed : {&folders.install, &folders.windows, &folders.system})
    if (!allowed->empty() && SameFolderText(folder, *allowed)) return true;
  return false;
}

RecordCheck Refuse(const char* reason) { return RecordCheck{Verdict::kRefuse, reason}; }

}  // namespace

std::string WithoutTrailingBackslash(std::string folder) {
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

bool IsPlainAbsolutePath(const std::string& path) {
  if (!tess::IsAbsoluteWindowsPath(path)) return false;
  std::size_t pos = 0;
  // For "\\srv\share\a" scanning starts at index 2, so the server and share names are checked as
  // plain names like every other part.
  if (path[0] == '\\') {
    // "\\server\share": both must be plain names too.
    pos = 2;
  } else {
    // path[2] must be the backslash after "X:"; for "C:\a" scanning then starts at index 3.
    if (path[2] != '\\') return false;  // "X:/" names the drive with the other slash
    pos = 3;
  }
  while (true) {
    const std::size_t end = path.find('\\', pos);
    // "C:\a\b" yields "a", then "b"; the last part runs to the end of the text.
    const std::string part = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!tess::IsPlainFileName(part)) return false;
    if (end == std::string::npos) return true;
    pos = end + 1;
  }
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFolderText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Bytes before i are equal, so one look at a's previous byte serves both.
    const bool after_high_byte = i > 0 && static_cast<unsigned char>(a[i - 1]) >= 0x80;
    // For example, "C:\App" and "c:\app" are equal, but "\x82a" and "\x82A" are not, because the
    // letter follows a high byte.
    if (after_high_byte || !IsAsciiLetter(x) || !IsAsciiLetter(y) || UpperAscii(x) != UpperAscii(y)) return false;
  }
  return true;
}

RecordCheck CheckRecord(const PendingRecord& record, const AllowedFolders& folders) {
  if (!record.numbered) return Refuse("section name is not a move number");
  if (record.from_keys == 0) return Refuse("no FROM");
  if (record.to_keys == 0) return Refuse("no TO");
  if (record.from_keys > 1) return Refuse("FROM given more than once");
  if (record.to_keys > 1) return Refuse("TO given more than once");
  if (!IsPlainAbsolutePath(record.from)) return Refuse("FROM is not a plain absolute path");
  if (!IsPlainAbsolutePath(record.to)) return Refuse("TO is not a plain absolute path");

  const std::string from_name = NameOf(record.from);
  // The name needs at least 2 characters, so "$" alone is refused; what follows the '$' must be a
  // plain file name.
  if (from_name.size() < 2 || from_name[0] != '$' || !tess::IsPlainFileName(from_name.substr(1)))
    return Refuse("FROM is not a \"$\" file");
  const std::string folder = FolderOf(record.from);
  // Folders are compared ignoring ASCII case, while the names below are compared byte for byte.
  if (!SameFolderText(folder, FolderOf(record.to))) return Refuse("FROM and TO are in different folders");

  const std::string to_name = NameOf(record.to);
  const bool self_move = to_name == from_name;
  // With FROM "C:\App\$core.dll", a TO of "C:\App\core.dll" is kMove, "C:\App\$core.dll" is
  // kSelfMove, and "C:\App\Core.dll" is refused.
  if (!self_move && to_name != from_name.substr(1)) return Refuse("TO is not FROM's name without the \"$\"");
  // Checked last, once FROM and TO are known to share this folder.
  if (!InAllowedFolder(folder, folders)) return Refuse("folder is not the install, Windows or system directory");
  return RecordCheck{self_move ? Verdict::kSelfMove : Verdict::kMove, std::string()};
}

}  // namespace tspend
