// A staged "$" file of the pending-move list, opened once and moved through
// what was opened. The list's folder may be writable by others, so nothing is
// looked up twice by path: FROM's folder and FROM are opened without following
// links and held without sharing delete access (so neither can be renamed,
// deleted or replaced by a link while held), every check is made on the open
// handles, and the rename goes through FROM's handle onto a name relative to
// the held folder.
#pragma once
#include <string>

#include "scoped_handle.h"

namespace tspend {

enum class StagedOpen {
  kReady,    // opened and checked
  kMissing,  // nothing of that name, or its folder is gone
  kInUse,    // another program holds FROM without sharing it
  kRefused,  // what was opened (or TO) breaks a rule; `detail` says which
  kFailed,   // the system answered otherwise; `detail` says what failed
};

enum class MoveResult {
  kMoved,
  kInUse,    // sharing or lock violation, access denied: the file or target is open
  kMissing,  // the staged file went away before the move
  kFailed,   // any other error, in `error`
};

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Opens `from` (a plain absolute path, see move_rules.h) and its folder.
  // Refused when either is a link or junction, when FROM is a folder or has
  // a second name (a hard link), or when the system's final path of what was
  // opened is not FROM's long name (a link the system follows anyway).
  // Without `for_move` (a file that keeps its "$" name) FROM is only looked
  // at, so a program that holds it (a loaded driver) does not keep it waiting.
  StagedOpen Open(const std::string& from, bool for_move, std::string* detail);

  // After Open: refused unless `to`'s long name (that of its existing part)
  // is the opened file's folder and name without the "$", so a short name
  // of another file cannot stand in for the name the rules compared.
  StagedOpen CheckTarget(const std::string& to, std::string* detail);

  // After CheckTarget: renames the opened file onto TO's name in the held
  // folder, replacing what is there.
  MoveResult Move(unsigned long* error);

 private:
  tess::ScopedFile folder_;
  tess::ScopedFile file_;
  std::wstring final_path_;  // of file_, in DOS spelling
  std::wstring to_name_;
};

}  // namespace tspend
