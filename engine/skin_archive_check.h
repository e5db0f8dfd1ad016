// The check a skin archive passes before the unzip plug-in may expand it into
// the install folder. It reads only the archive's structure (the end record,
// the central directory and each entry's local header), never inflates, and
// judges the archive as a whole: one refused entry refuses all of it, so
// nothing is written. No Windows API: builds natively and is fuzzed.
//
// Accepted archives are single-part zip archives without zip64 or encryption,
// whose entries are stored or deflated and all lie below the skin folder:
//  - every name begins with "<skinFolder>/" or "<skinFolder>\" (the folder
//    compared without regard to ASCII case), and below it has no empty segment
//    (one trailing separator marks a folder entry), no segment that Windows
//    would turn into "." or ".." or nothing (trailing dots and spaces are
//    dropped by Windows), no ":" anywhere (drive letters, streams) and no NUL;
//  - the uncompressed sizes of the central directory add up to at most
//    SkinArchiveExpansionBound(archiveBytes). The plug-in writes no more than
//    an entry's declared size, so the sum bounds what reaches the disk.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace tess::engine {

enum class SkinArchiveVerdict {
  kAccepted,
  // Too short, no end record ending the file (or two, one in the other's
  // comment), a central directory that does
  // not fit before it, entry counts that disagree, a local header that is
  // missing or names another entry than the directory does, entry data that
  // runs into the directory, or a read error.
  kNotAnArchive,
  // An entry name that would land outside the skin folder (see above).
  kEntryOutsideFolder,
  // The entries would expand to more than SkinArchiveExpansionBound.
  kTooLarge,
  // Well formed, but the sizes cannot be trusted or the plug-in cannot expand
  // it: zip64 markers (0xFFFF counts, 0xFFFFFFFF sizes or offsets, a zip64
  // end locator), several parts, encryption, a method other than stored (0)
  // or deflated (8), a stored entry whose two sizes differ, a deflated entry
  // claiming more than deflate's largest ratio (1032 to 1), or a central
  // directory of more than 16 MiB (it is read whole).
  kUnsupported,
};

struct SkinArchiveCheck {
  SkinArchiveVerdict verdict;
  std::string entry;                  // the offending entry's name as stored, if any
  unsigned long long expandedBytes;   // sum of the uncompressed sizes read so far
};

// Checks the archive of `archiveBytes` bytes that `read(offset, length, out)`
// reads (false on a read error; `out` then holds `length` bytes on success).
// `skinFolder` is the folder the target name requires (skin_archive.h:
// "skin" or "tsskin"); an empty folder accepts nothing.
SkinArchiveCheck CheckSkinArchive(unsigned long long archiveBytes, const std::string& skinFolder,
                                  const std::function<bool(unsigned long long, size_t, std::string*)>& read);

// A short English text for a debug line: "accepted", "not an archive", ...
const char* SkinArchiveVerdictText(SkinArchiveVerdict verdict);

// The most that an archive of `archiveBytes` bytes may expand to: 64 times its
// size, and never more than 1 GiB.
unsigned long long SkinArchiveExpansionBound(unsigned long long archiveBytes);

}  // namespace tess::engine
