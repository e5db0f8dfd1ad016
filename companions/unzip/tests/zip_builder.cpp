/*
 * Serialises queued entries into a single-disk zip image in memory. The chainable File, Folder and
 * Flags calls queue the entries. Build writes each local header followed by its data, then the
 * central directory, then the end record, and records every offset so tests can patch fields with
 * Put16 and Put32. Deflated data is raw zlib output, and each CRC is taken over the uncompressed
 * content.
 */
#include "zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace tsexpand_test {
namespace {

// Writes little-endian, as zip stores every integer field. Append32 writes the low half first, so
// 0x11223344 becomes the bytes 44 33 22 11.
void Append16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void Append32(std::string* out, uint32_t v) {
  Append16(out, static_cast<uint16_t>(v & 0xFFFF));
  Append16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// zlib's crc32 seeded with 0 gives the CRC-32 that zip stores. The size is cast to uInt, so
// content must stay under 4 GiB.
uint32_t Crc32Of(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Negative window bits make zlib write raw deflate with no wrapper. The output buffer is
// deflateBound in size, so one deflate call with Z_FINISH must reach Z_STREAM_END; any other
// result throws after deflateEnd.
std::string RawDeflate(const std::string& bytes) {
  z_stream s{};
  if (deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&s, static_cast<uLong>(bytes.size())), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  s.avail_in = static_cast<uInt>(bytes.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// Overwrites bytes in place with no bounds check. at+1 (at+3 for Put32) must lie inside the
// string, which holds for offsets taken from a Build of the same bytes.
void Put16(std::string* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string* bytes, size_t at, uint32_t value) {
  Put16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
  Put16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

ZipBuilder& ZipBuilder::File(const std::string& name, const std::string& content, Method method,
                             bool descriptor) {
  // A descriptor sets flag bit 3, which Build writes into both headers.
  entries_.push_back(Entry{name, content, method, static_cast<uint16_t>(descriptor ? 1u << 3 : 0), descriptor});
  return *this;
}

ZipBuilder& ZipBuilder::Folder(const std::string& name) {
  entries_.push_back(Entry{name, "", kStored, 0, false});
  return *this;
}

ZipBuilder& ZipBuilder::Flags(uint16_t flags) {
  // Changes only the most recently added entry, so it must follow File or Folder. The bits are
  // ORed in, which keeps a descriptor's bit 3.
  entries_.back().flags = static_cast<uint16_t>(entries_.back().flags | flags);
  return *this;
}

ZipBuilder& ZipBuilder::Comment(const std::string& comment) {
  comment_ = comment;
  return *this;
}

// Only the offset lists are cleared; entries_ and comment_ are kept, so calling Build again gives
// identical bytes. Example: one stored entry "a.txt" holding "a" gives a 36-byte local part
// (30+5+1), a central header at 36 of 51 bytes (46+5), end_ at 87, and 109 bytes in all.
std::string ZipBuilder::Build() {
  std::string zip;
  std::string directory;
  local_.clear();
  central_.clear();
  std::vector<size_t> central_in_directory;
  for (const Entry& e : entries_) {
    const std::string data = e.method == kDeflated ? RawDeflate(e.content) : e.content;
    const uint32_t crc = Crc32Of(e.content);
    local_.push_back(zip.size());
    Append32(&zip, 0x04034b50);
    Append16(&zip, 20);
    Append16(&zip, e.flags);
    Append16(&zip, e.method);
    Append16(&zip, 0);       // time
    Append16(&zip, 0x5821);  // date: 2024-01-01
    // With a descriptor, the local CRC and both sizes are zero and the real values follow the data
    // in a 16-byte descriptor. The central header always carries the real values.
    Append32(&zip, e.descriptor ? 0 : crc);
    Append32(&zip, e.descriptor ? 0 : static_cast<uint32_t>(data.size()));
    Append32(&zip, e.descriptor ? 0 : static_cast<uint32_t>(e.content.size()));
    Append16(&zip, static_cast<uint16_t>(e.name.size()));
    Append16(&zip, 0);
    zip += e.name;
    zip += data;
    if (e.descriptor) {
      Append32(&zip, 0x08074b50);
      Append32(&zip, crc);
      Append32(&zip, static_cast<uint32_t>(data.size()));
      Append32(&zip, static_cast<uint32_t>(e.content.size()));
    }
    // Central offsets start out relative to the directory string, because the directory's place in
    // the image is known only after every local entry is written. They are shifted by
    // directory_start below.
    central_in_directory.push_back(directory.size());
    Append32(&directory, 0x02014b50);
    Append16(&directory, 20);
    Append16(&directory, 20);
    Append16(&directory, e.flags);
    Append16(&directory, e.method);
    Append16(&directory, 0);
    Append16(&directory, 0x5821);
    Append32(&directory, crc);
    Append32(&directory, static_cast<uint32_t>(data.size()));
    Append32(&directory, static_cast<uint32_t>(e.content.size()));
    Append16(&directory, static_cast<uint16_t>(e.name.size()));
    Append16(&directory, 0);  // extra
    Append16(&directory, 0);  // comment
    Append16(&directory, 0);  // disk
    Append16(&directory, 0);  // internal attributes
    Append32(&directory, 0);  // external attributes
    Append32(&directory, static_cast<uint32_t>(local_.back()));
    directory += e.name;
  }
  const size_t directory_start = zip.size();
  for (size_t offset : central_in_directory) central_.push_back(directory_start + offset);
  zip += directory;
  end_ = zip.size();
  // The end record has both disk numbers 0, both entry counts truncated to 16 bits, the
  // directory's size and start, and the comment length. With no comment it is 22 bytes, which is
  // the whole of an empty archive.
  Append32(&zip, 0x06054b50);
  Append16(&zip, 0);
  Append16(&zip, 0);
  Append16(&zip, static_cast<uint16_t>(entries_.size()));
  Append16(&zip, static_cast<uint16_t>(entries_.size()));
  Append32(&zip, static_cast<uint32_t>(directory.size()));
  Append32(&zip, static_cast<uint32_t>(directory_start));
  Append16(&zip, static_cast<uint16_t>(comment_.size()));
  zip += comment_;
  return zip;
}

}  // namespace tsexpand_test
