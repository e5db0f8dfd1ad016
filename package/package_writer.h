// Writing a package. Never includes <windows.h>.
#pragma once
#include <cstdint>
#include <string>

#include "nqbundle.h"
#include "package_status.h"
#include "work_file.h"

namespace nqbundle {

struct PackInfo {
  std::string name;          // entry name
  uint32_t unpacked_length = 0;
  uint32_t packed_length = 0;
  bool stored = false;       // the packed data is the bytes themselves
  uint64_t package_length = 0;
};

// Packs `source` into `package`. The entry name is the source's base name; it
// must be 1 to 23 characters and a safe entry name (IsSafeEntryName), else
// nothing is touched. The package is written beside an existing one and takes
// its place only when complete (ReplacingOutput); a failed pack leaves an
// existing package as it was. A device gets the bytes directly. The packed data is zlib's compress() output at the
// default level when that fits in the source's length, else the source bytes
// (stored flag 1). The time stamp is `time` (month 1-12, full year) or, when
// null, the local time now.
//
// The work file "nqc.tmp" in the current directory (WorkFile) receives the
// package before scrambling and is removed at the end, whatever the result;
// when it cannot be created nothing else is done, and when it cannot be
// removed after a pack that succeeded the result is kWorkFileKept although
// the package is complete. A source or package that is the file "nqc.tmp"
// itself gives kIsWorkFile, and that file keeps its bytes.
PackStatus PackFile(const char* source, const char* package, const NqkTime* time, PackInfo* info);

// Packs the `length` bytes at `data` as the entry `name` into `package`: the
// same package bytes as PackFile gives for a file of those bytes named
// `name`, with the same refusals of the name and the same replacing of an
// existing package. The bytes are packed in memory, so no work file is used
// and nothing is shared between calls: packs of different packages may run
// on several threads at once. Memory: the bytes' packed form beside them (at
// most as long as the bytes).
PackStatus PackBytes(const std::string& name, const uint8_t* data, size_t length, const char* package,
                     const NqkTime* time, PackInfo* info);

}  // namespace nqbundle
