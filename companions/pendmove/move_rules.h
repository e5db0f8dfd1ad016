// Whether a record of the pending-move list may be carried out, judged on its
// text alone. The list lies in a folder the user can write, so a record may
// only finish what the engine stages: a "$" file moved onto its own name
// without the "$", in the same folder, and that folder one of the three the
// engine stages into. No Windows API.
#pragma once
#include <string>

#include "pending_list.h"

namespace tspend {

// The folders a record may name, as full paths without a trailing backslash
// ("C:" for a drive's root). An empty entry matches nothing.
struct AllowedFolders {
  std::string install;
  std::string windows;
  std::string system;
};

// A folder as the system spells it (GetFullPathNameA, GetWindowsDirectoryA,
// ...) made comparable with FolderOf(): the trailing backslash removed.
std::string WithoutTrailingBackslash(std::string folder);

// True for "X:\a\b..." or "\\server\share\a..." where every part after the
// drive (or after server and share) is a plain file name
// (tess::IsPlainFileName): no "." or ".." parts, no empty part, no "/",
// wildcard, ":" beyond the drive's, device name or trailing dot or space. Such
// a path already is its own full path, so it names exactly what it says.
bool IsPlainAbsolutePath(const std::string& path);

// The part before the last backslash, and the part after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Folder texts compared as the file system would for the letters A-Z:
// equal bytes, or ASCII letters that differ only in case. A letter right
// after a byte of 0x80 or above must match exactly, because in a double-byte
// code page it may be the second half of a character ("a" and "A" there are
// two different characters). Never equal for two different folders; may
// miss that two spellings with other letters name the same folder.
bool SameFolderText(const std::string& a, const std::string& b);

enum class Verdict {
  kMove,      // carry out MoveFileExA(FROM, TO)
  kSelfMove,  // TO is FROM: the "$" file is its own final place; nothing to move
  kRefuse,    // never carry it out; `reason` says why
};

struct RecordCheck {
  Verdict verdict = Verdict::kRefuse;
  std::string reason;  // for kRefuse: what is wrong, one short phrase
};

// The rules, in the order their reasons are given:
//  - the section name is a move number;
//  - exactly one FROM and one TO key;
//  - FROM and TO are plain absolute paths (IsPlainAbsolutePath);
//  - FROM's name is "$" followed by a plain file name;
//  - TO is FROM (same folder and name; the engine's records of files that
//    keep their "$" name), or TO's folder is FROM's and TO's name is FROM's
//    name without the "$", byte for byte;
//  - that folder is the install, the Windows or the system directory (not a
//    folder below them).
RecordCheck CheckRecord(const PendingRecord& record, const AllowedFolders& folders);

}  // namespace tspend
