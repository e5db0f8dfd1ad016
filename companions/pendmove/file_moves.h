// The Windows file calls of the pending-move program: where its folders are,
// reading and replacing the list (staged_file.h moves a staged file).
#pragma once
#include <string>

#include "move_rules.h"

namespace tspend {

// The folder the running program lies in, without a trailing backslash;
// "" when the system cannot say.
std::string ProgramFolder();

// `folder` as a full path (GetFullPathNameA) without a trailing backslash;
// "" when it cannot be made one.
std::string FullFolderPath(const std::string& folder);

// The install directory (already a full path, see FullFolderPath) and the
// Windows and system directories made comparable the same way; a directory
// the system does not give stays "" and matches nothing.
AllowedFolders ReadAllowedFolders(const std::string& full_install_dir);

enum class ListRead {
  kRead,     // `text` holds the whole file
  kMissing,  // no file of that name in an existing folder: nothing pending
  kFailed,   // `error` says why (folder missing, unreadable, a folder, too large)
};
// Lists above 1 MiB are not read: the engine writes a few lines per file.
ListRead ReadListFile(const std::string& path, std::string* text, std::string* error);

// Replaces the file at `path` with `text`: written to a new file beside it
// (flushed), which then takes the list's place in one MoveFileExA, so a crash
// leaves the old list or the new one, never a part. A file or link left at
// the new file's name is deleted first, never written through. False with
// `error` on failure (the list is then as it was).
bool ReplaceListFile(const std::string& path, const std::string& text, std::string* error);

// Deletes the list (a link itself, not what it points at). A list already
// gone counts as deleted.
bool DeleteListFile(const std::string& path, std::string* error);

}  // namespace tspend
