// A file written in full before it takes the place of another. Never
// includes <windows.h>.
#pragma once
#include <cstdint>
#include <string>

#include "package_io.h"

namespace nqbundle {

// Writes the new bytes of `target` where no reader of `target` sees them
// until they are complete: into a new file beside it (the target's path plus
// ".~nq" and 16 hexadecimal digits), which Commit() moves over the target.
// When no file can be made beside it:
//  - nothing at `target`: the file is created at `target` itself (never over
//    anything there) and removed again unless committed;
//  - an existing file: Open fails and the file stays as it is. Nothing is
//    ever truncated and then rewritten in place.
// Devices (QueryPathKind kOther) and folders are not for this class.
class ReplacingOutput {
 public:
  ReplacingOutput() = default;
  ~ReplacingOutput();  // not committed: the new file is closed and removed
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  // `beside` false acts as if no file could be made beside the target.
  bool Open(const std::string& target, bool beside = true);
  intptr_t handle() const { return file_.get(); }
  // Closes the new file and puts it in place; false, with the new file
  // removed and the target as it was, when either fails.
  bool Commit();

 private:
  void Abandon();

  std::string target_;
  std::string written_;  // the new file's path
  ScopedFile file_;
  bool open_ = false;
};

}  // namespace nqbundle
