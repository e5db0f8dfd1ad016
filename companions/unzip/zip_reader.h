// Reading zip archives held in memory: the central directory, checked as a
// whole, and the data of one entry at a time. Never includes <windows.h>.
//
// Supported: one-part archives of fewer than 65,535 entries and 4 GiB, entries
// stored (method 0) or deflated (method 8), data descriptors (the central
// directory's sizes and CRC-32 are the ones used), a trailing archive comment.
// Refused: encryption, several disks or parts, zip64, other methods, names that
// would leave the destination (entry_path.h), entries whose data overlaps
// another's or the directory, and anything after the end record's comment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tsexpand {

enum class ZipStatus {
  kOk,
  kNotAnArchive,       // no end record, or a damaged or truncated structure
  kEncrypted,
  kMultiDisk,
  kZip64,
  kUnsupportedMethod,
  kUnsafeName,
  kNameConflict,       // the same file twice, or one path as a file and a folder
  kDamagedData,        // data that does not inflate, or a size or CRC-32 mismatch
  kSinkFailed,         // the EntrySink refused the data
};

const char* ZipStatusName(ZipStatus status);

struct ZipEntry {
  std::string name;                   // the name as stored, in UTF-8
  std::vector<std::string> segments;  // its safe path below the destination
  bool folder = false;
  uint16_t method = 0;                // 0 stored, 8 deflated
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint64_t data_offset = 0;           // where the entry's data starts in the archive
};

// Turns a name that is not flagged as UTF-8 and holds bytes above 127 into
// UTF-8 (archivers without the flag write the OEM code page of their system);
// false when it cannot. Names of plain ASCII never reach it.
using LegacyNameDecoder = std::function<bool(const std::string& raw, std::string* utf8)>;

// Decodes every byte as the Latin-1 character of the same value.
bool DecodeLatin1(const std::string& raw, std::string* utf8);

// Reads and checks the whole central directory of the archive in
// data[0, size): every entry's fields, name, local header and data extent.
// On kOk `entries` holds the entries in directory order; on failure it is
// empty. Nothing is inflated here.
ZipStatus ReadDirectory(const uint8_t* data, size_t size, const LegacyNameDecoder& decode,
                        std::vector<ZipEntry>* entries);

// Receives an entry's bytes in order.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  virtual bool Write(const uint8_t* bytes, size_t count) = 0;
};

// Copies or inflates one file entry that ReadDirectory returned for the same
// buffer into `sink`, in pieces of at most 64 KiB, checking the size and the
// CRC-32 at the end. The sink never receives more than the entry's
// uncompressed size, so a damaged or hostile entry fails after at most that
// many bytes. A sink that failed, or kDamagedData, means the bytes written so
// far are to be discarded. Folder entries give kOk and write nothing.
ZipStatus ExtractEntry(const uint8_t* data, size_t size, const ZipEntry& entry, EntrySink* sink);

}  // namespace tsexpand
