// Writing a package. Never includes <windows.h>.
#pragma once
#include <cstdint>
#include <string>

#include "nqbundle.h"
#include "package_status.h"

namespace nqbundle {

constexpr char kWorkFileName[] = "nqc.tmp";

struct PackInfo {
  std::string name;          // entry name
  uint32_t unpacked_length = 0;
  uint32_t packed_length = 0;
  bool stored = false;       // the packed data is the bytes themselves
  uint64_t package_length = 0;
};

// Packs `source` into `package` (created or truncated). The entry name is the
// source's base name; it must be 1 to 23 characters and a plain file name,
// else nothing is touched. The packed data is zlib's compress() output at the
// default level when that fits in the source's length, else the source bytes
// (stored flag 1). The time stamp is `time` (month 1-12, full year) or, when
// null, the local time now.
//
// The work file "nqc.tmp" in the current directory receives the package
// before scrambling and is deleted at the end; when it cannot be created
// nothing else is done, and when it cannot be deleted the result is
// kWorkFileKept although the package is complete. A source or package that is
// the work file itself gives kIsWorkFile, and that file keeps its bytes.
PackStatus PackFile(const char* source, const char* package, const NqkTime* time, PackInfo* info);

}  // namespace nqbundle
