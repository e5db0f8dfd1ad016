// Why a pack or read step failed. The exported functions reduce these to their
// truth values; the publisher's tool prints them.
#pragma once

namespace nqbundle {

enum class PackStatus {
  kOk,
  kBadName,          // the entry name is empty, longer than 23 characters or not a plain name
  kWorkFileFailed,   // "nqc.tmp" could not be created, written or read back
  kWorkFileForeign,  // something other than a work file left by an earlier pack is at "nqc.tmp"
  kIsWorkFile,       // the source or the package is the work file "nqc.tmp" itself
  kSourceUnreadable, // the source is missing or could not be read
  kSourceTooLarge,   // the package would exceed the format's 32-bit lengths
  kCompressFailed,   // zlib failed
  kPackageFailed,    // the package could not be created or written
  kWorkFileKept,     // the package is complete but "nqc.tmp" could not be deleted
};

enum class ReadStatus {
  kOk,
  kNotPackage,       // banner, tag or entry name wrong, or shorter than 84 bytes
  kChanged,          // the identification block changed between identification and reading
  kUnreadable,       // could not be opened or read
  kBadLength,        // the trailer's length does not match the file, or is 96 or less
  kBadChecksum,      // the package checksum differs
  kBadRecord,        // entry record damaged or inconsistent
  kBadData,          // the packed data does not give the entry
  kUnsafeName,       // the stored name would leave the destination folder
  kOutputFailed,     // the output file could not be written
  kNoMemory,
};

const char* Describe(PackStatus status);
const char* Describe(ReadStatus status);

}  // namespace nqbundle
