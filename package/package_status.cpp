/*
 * Turns each PackStatus and ReadStatus value into a fixed English message for printing. Each
 * enumerator of both enums has its own case, and each function returns a pointer to a string
 * literal, which the caller must neither free nor change.
 */
#include "package_status.h"

namespace nqbundle {

const char* Describe(PackStatus status) {
  switch (status) {
    case PackStatus::kOk: return "packed";
    case PackStatus::kBadName:
      return "the entry name (the source's file name) must be 1 to 23 characters, without ':', "
             "not ending in a dot or a space, and not a device name such as NUL or COM1";
    case PackStatus::kWorkFileFailed:
      return "cannot create or use the work file nqc.tmp in the current directory";
    case PackStatus::kWorkFileForeign:
      return "nqc.tmp in the current directory is a link, a folder or a file that no earlier "
             "pack left there; remove it or pack from another directory";
    case PackStatus::kIsWorkFile:
      return "the source or the package is the work file nqc.tmp in the current directory; "
             "rename it or pack from another directory";
    case PackStatus::kSourceUnreadable: return "cannot read the source file";
    case PackStatus::kSourceTooLarge: return "the source file is too large for a package (4 GiB)";
    case PackStatus::kCompressFailed: return "compression failed";
    case PackStatus::kPackageFailed: return "cannot write the package file";
    case PackStatus::kWorkFileKept:
      return "the package is complete, but the work file nqc.tmp could not be deleted";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer. The
  // switch has no default, so a compiler can warn when an enumerator is added without a case.
  return "unknown failure";
}

const char* Describe(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk: return "ok";
    // Also the answer for a file shorter than the identification block, which this message does
    // not name.
    case ReadStatus::kNotPackage: return "not a package (banner, tag or entry name)";
    case ReadStatus::kChanged: return "the package changed while it was being read";
    case ReadStatus::kUnreadable: return "cannot open or read the package";
    case ReadStatus::kBadLength: return "the package is truncated or its trailer is damaged";
    case ReadStatus::kBadChecksum: return "the package checksum does not match (damaged package)";
    case ReadStatus::kBadRecord: return "the entry record is damaged";
    case ReadStatus::kBadData: return "the packed data is damaged";
    case ReadStatus::kUnsafeName:
      return "the stored entry name is not a plain file name; refusing to write it";
    case ReadStatus::kOutputFailed: return "cannot write the output file";
    case ReadStatus::kNoMemory: return "out of memory";
  }
  // Same fallback as for PackStatus: only a value outside the enum gets here.
  return "unknown failure";
}

}  // namespace nqbundle
