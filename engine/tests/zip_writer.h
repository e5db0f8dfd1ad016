// A small zip writer for the skin archive tests: stored and deflated entries,
// and the ways an archive can be wrong (names that differ between the local
// header and the directory, sizes, flags, counts, zip64 markers). Large
// archives are kept sparse: an entry's data may end in a run of zero bytes
// that is never held in memory, so archives of gigabytes cost nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine_test {

// An archive's bytes as pieces over a run of zeros.
class SparseBytes {
 public:
  void Append(const std::string& bytes);
  void AppendZeros(uint64_t count);
  uint64_t size() const { return size_; }
  // Bytes [offset, offset + length); false past the end.
  bool Read(uint64_t offset, size_t length, std::string* out) const;
  // All bytes; only for small archives.
  std::string Flat() const;

 private:
  struct Piece {
    uint64_t offset;
    std::string bytes;
  };
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

class ZipWriter {
 public:
  ZipWriter& Stored(const std::string& name, const std::string& content);
  ZipWriter& Deflated(const std::string& name, const std::string& content);

  // Changes to the entry added last.
  ZipWriter& LocalName(const std::string& name);     // the local header's name
  ZipWriter& Flags(uint16_t flags);                  // both headers
  ZipWriter& Method(uint16_t method);                // both headers
  ZipWriter& Sizes(uint32_t compressed, uint32_t uncompressed);  // as declared in both headers
  ZipWriter& UncompressedSize(uint32_t size);        // as declared in both headers
  ZipWriter& LocalOffset(uint32_t offset);           // as the directory records it
  ZipWriter& StartDisk(uint16_t disk);
  ZipWriter& DataDescriptor();  // sizes and CRC-32 after the data, zero in the local header
  // `count` zero bytes after the entry's data, counted in its compressed size.
  ZipWriter& ZeroTail(uint64_t count);

  // Changes to the archive.
  ZipWriter& Comment(const std::string& comment);
  ZipWriter& Counts(uint16_t onDisk, uint16_t total);
  ZipWriter& Disks(uint16_t disk, uint16_t directoryDisk);
  ZipWriter& DirectoryOffset(uint32_t offset);
  ZipWriter& DirectorySize(uint32_t size);
  ZipWriter& Zip64Locator();  // a zip64 end locator before the end record

  SparseBytes Build() const;

 private:
  struct Entry {
    std::string name;
    std::optional<std::string> localName;
    std::string data;  // as stored in the archive
    uint32_t crc = 0;
    uint32_t compressed = 0;
    uint32_t uncompressed = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t startDisk = 0;
    uint64_t zeroTail = 0;
    std::optional<uint32_t> localOffset;
    bool descriptor = false;
  };
  Entry& Last() { return entries_.back(); }

  std::vector<Entry> entries_;
  std::string comment_;
  std::optional<uint16_t> onDisk_, total_;
  uint16_t disk_ = 0, directoryDisk_ = 0;
  std::optional<uint32_t> directoryOffset_, directorySize_;
  bool zip64Locator_ = false;
};

}  // namespace engine_test
