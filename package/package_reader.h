// Identifying and reading packages. Never includes <windows.h>.
//
// Reading checks, in this order of meaning: the identification block, the
// trailer (its length L must equal the file length less 8 and exceed 96), the
// package checksum over the block and the unscrambled body, the entry record
// ("NQC", a name length of at least 1, the packed data inside the body, and
// P = S when the stored flag is 1), then the packed data:
//  - stored flag 1: the entry is the packed bytes;
//  - otherwise a zlib stream, taken as zlib's uncompress into S bytes would:
//    complete with exactly S bytes, or filling all S bytes (accepted); a
//    stream that is not zlib data while P = S is taken as the bytes
//    themselves; a stream that ends with fewer than S bytes fails.
// The library is not reentrant; these functions share one identification
// buffer.
#pragma once
#include <cstdint>
#include <string>

#include "package_status.h"

namespace nqbundle {

// Clears the process-wide identification buffer, reads the first 84 bytes of
// `path` into it and checks them (banner, tag, entry name of 1 to 23
// characters).
bool IdentifyPackage(const char* path);

// The zero-terminated entry name in the identification buffer (offset 56);
// the same pointer every time.
char* IdentifiedName();

struct EntryInfo {
  std::string name;          // stored entry name
  uint32_t unpacked_length = 0;
  uint32_t packed_length = 0;
  bool stored = false;       // the stored flag
  uint32_t time_stamp = 0;
  std::string output_path;   // UnpackPackage: where the entry went
};

// Identification, then the whole read with the entry discarded.
ReadStatus CheckPackage(const char* path, EntryInfo* info);

// Identification, then the read into the output that ResolveOutputPath
// (entry_name.h) names. The stored name is the one the identification check
// read; a package whose identification block differs when it is read again
// (the file was replaced meanwhile) gives kChanged.
// A file output is written through ReplacingOutput (replacing_output.h): an
// existing output is replaced only once the whole package has been read and
// checked, and is never cut short; when no file can be made beside it, the
// read fails with it unchanged. A device output (QueryPathKind kOther) gets
// the entry only after the check, from memory that grows with the bytes the
// packed data gives (never to a declared length before that). On failure
// nothing is left behind.
// kNoFileBeside acts as if no file could be made beside the output.
enum class OutputWay { kBesideThenReplace, kNoFileBeside };
ReadStatus UnpackPackage(const char* path, const char* destination, EntryInfo* info,
                         OutputWay way = OutputWay::kBesideThenReplace);

// Reads the package at `path` as CheckPackage does, comparing its entry with
// the `length` bytes at `expected` instead of discarding it. kOk with *same
// true: a sound package whose entry is exactly those bytes. kOk with *same
// false: its entry differs (the read stops at the first difference, so the
// rest of the package is not judged). Any other status: the package cannot be
// read, as CheckPackage would report it. Uses its own identification block,
// not the process-wide one, so reads of different packages may run on
// several threads at once.
ReadStatus CompareWithPackage(const char* path, const uint8_t* expected, size_t length, EntryInfo* info,
                              bool* same);

}  // namespace nqbundle
