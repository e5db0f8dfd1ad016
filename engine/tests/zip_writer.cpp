/*
 * Builds zip archives for tests from a chain of calls. Stored or Deflated adds an entry, the entry
 * setters after it change that entry, and the archive setters change the end record. Build lays
 * out each entry as a local header, its data, an optional zero tail and an optional descriptor. It
 * then writes the central directory, an optional zip64 locator and the end record, taking each
 * field from a setter where one was given and otherwise from the layout. The result is a
 * SparseBytes, which keeps written pieces with their offsets and counts zero runs only by size.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace engine_test {

namespace {

// Little-endian, low byte first: 0x1234 gives 0x34 then 0x12; bits above the low 16 are dropped.
void Put16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Two 16-bit halves, low half first, so 0x12345678 comes out as 78 56 34 12.
void Put32(std::string* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Raw deflate (no zlib header), as zip stores it.
std::string Deflate(const std::string& content) {
  // The negative window size is what leaves out the zlib header and trailer; level 9 asks for the
  // smallest output.
  z_stream stream = {};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound is the most one call can produce, so a single deflate with Z_FINISH should
  // finish; anything other than Z_STREAM_END throws, after deflateEnd has freed the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// zlib's CRC-32 started from 0 over the uncompressed content, which is what both Stored and
// Deflated record.
uint32_t Crc(const std::string& content) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

}  // namespace

// Each piece takes the current size as its offset, so pieces lie in increasing order and zeros
// added between them are only a gap.
void SparseBytes::Append(const std::string& bytes) {
  pieces_.push_back({size_, bytes});
  size_ += bytes.size();
}

void SparseBytes::AppendZeros(uint64_t count) { size_ += count; }

// The bound check subtracts instead of adding, so offset plus length cannot overflow. Output
// starts all zero and each overlapping piece is copied in. Example: piece "abcd" at 0, four zeros,
// piece "xyz" at 8; Read(2, 8) clips them to [2,4) and [8,10), giving "cd", four zeros, "xy".
bool SparseBytes::Read(uint64_t offset, size_t length, std::string* out) const {
  if (offset > size_ || length > size_ - offset) return false;
  out->assign(length, '\0');
  const uint64_t end = offset + length;
  for (const Piece& piece : pieces_) {
    const uint64_t pieceEnd = piece.offset + piece.bytes.size();
    const uint64_t from = std::max(offset, piece.offset);
    const uint64_t to = std::min(end, pieceEnd);
    // Pieces wholly outside the range, and empty pieces, give from >= to and are skipped.
    if (from >= to) continue;
    std::copy(piece.bytes.begin() + static_cast<ptrdiff_t>(from - piece.offset),
              piece.bytes.begin() + static_cast<ptrdiff_t>(to - piece.offset),
              out->begin() + static_cast<ptrdiff_t>(from - offset));
  }
  return true;
}

std::string SparseBytes::Flat() const {
  std::string out;
  // A read from 0 of exactly size_ bytes always passes the bound check, so its result is not
  // looked at.
  Read(0, static_cast<size_t>(size_), &out);
  return out;
}

// Method 0 keeps the content unchanged, so both sizes are its length.
ZipWriter& ZipWriter::Stored(const std::string& name, const std::string& content) {
  Entry entry;
  entry.name = name;
  entry.data = content;
  entry.crc = Crc(content);
  entry.compressed = entry.uncompressed = static_cast<uint32_t>(content.size());
  entry.method = 0;
  entries_.push_back(entry);
  return *this;
}

// The stored data is the raw deflate output, while the CRC and uncompressed size describe the
// original content.
ZipWriter& ZipWriter::Deflated(const std::string& name, const std::string& content) {
  Entry entry;
  entry.name = name;
  entry.data = Deflate(content);
  entry.crc = Crc(content);
  entry.compressed = static_cast<uint32_t>(entry.data.size());
  entry.uncompressed = static_cast<uint32_t>(content.size());
  entry.method = 8;
  entries_.push_back(entry);
  return *this;
}

// Every entry setter writes through entries_.back(), so an entry must have been added by Stored or
// Deflated first.
ZipWriter& ZipWriter::LocalName(const std::string& name) {
  Last().localName = name;
  return *this;
}

ZipWriter& ZipWriter::Flags(uint16_t flags) {
  Last().flags = flags;
  return *this;
}

ZipWriter& ZipWriter::Method(uint16_t method) {
  Last().method = method;
  return *this;
}

ZipWriter& ZipWriter::Sizes(uint32_t compressed, uint32_t uncompressed) {
  Last().compressed = compressed;
  Last().uncompressed = uncompressed;
  return *this;
}

ZipWriter& ZipWriter::UncompressedSize(uint32_t size) {
  Last().uncompressed = size;
  return *this;
}

ZipWriter& ZipWriter::LocalOffset(uint32_t offset) {
  Last().localOffset = offset;
  return *this;
}

ZipWriter& ZipWriter::StartDisk(uint16_t disk) {
  Last().startDisk = disk;
  return *this;
}

// Bit 3 is the flag that says sizes and CRC follow the data; Build writes zeros for them in the
// local header and appends a descriptor.
ZipWriter& ZipWriter::DataDescriptor() {
  Last().descriptor = true;
  Last().flags |= 1u << 3;
  return *this;
}

// Repeated calls add up. The zeros also raise the declared compressed size, while the CRC and
// uncompressed size stay those of the content.
ZipWriter& ZipWriter::ZeroTail(uint64_t count) {
  Last().zeroTail += count;
  Last().compressed += static_cast<uint32_t>(count);
  return *this;
}

ZipWriter& ZipWriter::Comment(const std::string& comment) {
  comment_ = comment;
  return *this;
}

ZipWriter& ZipWriter::Counts(uint16_t onDisk, uint16_t total) {
  onDisk_ = onDisk;
  total_ = total;
  return *this;
}

ZipWriter& ZipWriter::Disks(uint16_t disk, uint16_t directoryDisk) {
  disk_ = disk;
  directoryDisk_ = directoryDisk;
  return *this;
}

ZipWriter& ZipWriter::DirectoryOffset(uint32_t offset) {
  directoryOffset_ = offset;
  return *this;
}

ZipWriter& ZipWriter::DirectorySize(uint32_t size) {
  directorySize_ = size;
  return *this;
}

ZipWriter& ZipWriter::Zip64Locator() {
  zip64Locator_ = true;
  return *this;
}

SparseBytes ZipWriter::Build() const {
  SparseBytes out;
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries_) {
    // Each offset is taken before its local header is written; the directory uses it unless
    // LocalOffset set one.
    offsets.push_back(static_cast<uint32_t>(out.size()));
    // Only the local header takes the LocalName override; the directory always writes the entry's
    // own name.
    const std::string& localName = e.localName ? *e.localName : e.name;
    std::string header;
    Put32(&header, 0x04034b50);
    Put16(&header, 20);
    Put16(&header, e.flags);
    Put16(&header, e.method);
    Put16(&header, 0);       // time
    Put16(&header, 0x5021);  // date: 2020-01-01
    Put32(&header, e.descriptor ? 0 : e.crc);
    Put32(&header, e.descriptor ? 0 : e.compressed);
    Put32(&header, e.descriptor ? 0 : e.uncompressed);
    Put16(&header, static_cast<uint32_t>(localName.size()));
    Put16(&header, 0);
    out.Append(header + localName + e.data);
    // The zero tail sits between the data and the descriptor, so the descriptor follows the last
    // counted compressed byte.
    out.AppendZeros(e.zeroTail);
    if (e.descriptor) {
      std::string descriptor;
      Put32(&descriptor, 0x08074b50);
      Put32(&descriptor, e.crc);
      Put32(&descriptor, e.compressed);
      Put32(&descriptor, e.uncompressed);
      out.Append(descriptor);
    }
  }

  // Taken after every entry, tail and descriptor, so it is the directory's real offset unless
  // DirectoryOffset overrides it.
  const uint64_t directoryStart = out.size();
  std::string directory;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    Put32(&directory, 0x02014b50);
    Put16(&directory, 20);
    Put16(&directory, 20);
    Put16(&directory, e.flags);
    Put16(&directory, e.method);
    Put16(&directory, 0);
    Put16(&directory, 0x5021);
    Put32(&directory, e.crc);
    Put32(&directory, e.compressed);
    Put32(&directory, e.uncompressed);
    Put16(&directory, static_cast<uint32_t>(e.name.size()));
    Put16(&directory, 0);  // extra
    Put16(&directory, 0);  // comment
    Put16(&directory, e.startDisk);
    Put16(&directory, 0);  // internal attributes
    Put32(&directory, 0);  // external attributes
    Put32(&directory, e.localOffset ? *e.localOffset : offsets[i]);
    directory += e.name;
  }
  out.Append(directory);

  std::string end;
  if (zip64Locator_) {
    Put32(&end, 0x07064b50);
    Put32(&end, 0);
    // out.size() is taken after the directory is appended, so this field holds the position where
    // the locator itself begins.
    Put32(&end, static_cast<uint32_t>(out.size()));
    Put32(&end, 0);
    Put32(&end, 1);
  }
  // Cut to 16 bits, so more than 65535 entries wrap unless Counts gives the counts.
  const uint16_t count = static_cast<uint16_t>(entries_.size());
  Put32(&end, 0x06054b50);
  Put16(&end, disk_);
  Put16(&end, directoryDisk_);
  Put16(&end, onDisk_ ? *onDisk_ : count);
  Put16(&end, total_ ? *total_ : count);
  // directory.size() covers all directory records together, names included.
  Put32(&end, directorySize_ ? *directorySize_ : static_cast<uint32_t>(directory.size()));
  Put32(&end, directoryOffset_ ? *directoryOffset_ : static_cast<uint32_t>(directoryStart));
  Put16(&end, static_cast<uint32_t>(comment_.size()));
  end += comment_;
  out.Append(end);
  return out;
}

}  // namespace engine_test
