// The packer's work file "nqc.tmp" in the current directory. Never includes
// <windows.h>.
#pragma once
#include <cstdint>

#include "package_io.h"
#include "package_status.h"

namespace nqbundle {

constexpr char kWorkFileName[] = "nqc.tmp";

// One pack's work file: made new for it, and removed when the pack ends,
// however it ends.
class WorkFile {
 public:
  WorkFile() = default;
  ~WorkFile();  // closes and removes the file made by Create, if still there
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Creates "nqc.tmp", new, for reading and writing. A work file that an
  // earlier pack left there (a regular file, not a link, that is empty or
  // begins with the package banner) is removed first. Anything else there is
  // left as it is and refused with kWorkFileForeign: a link (never followed),
  // a folder, a device, or a file with other bytes. kWorkFileFailed when the
  // old work file cannot be removed or the new one cannot be created.
  PackStatus Create();
  intptr_t handle() const { return file_.get(); }
  // Closes and removes the file; false when it cannot be removed.
  bool Remove();

 private:
  ScopedFile file_;
  bool made_ = false;
};

}  // namespace nqbundle
