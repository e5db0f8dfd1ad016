/*
 * Parses a zip archive held wholly in memory in two phases. ReadDirectory finds the end record by
 * searching backwards and refuses zip64, multi-disk layouts and a directory that does not end
 * exactly at the end record. It then walks each central header through ReadCentralHeader, which
 * also checks the matching local header and keeps every entry's bytes below the directory start.
 * Only after every header passes are the extents checked for overlap and the paths for clashes, so
 * a caller gets either the full entry list or none. ExtractEntry later copies or inflates one such
 * entry into an EntrySink in 64 KiB pieces while a Crc32 accumulates, and compares the checksum
 * only at the end.
 */
#include "zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <map>

#include "entry_path.h"

namespace tsexpand {
namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
// Sizes of the fixed parts of the end record, central header, local header and zip64 locator; each
// record's name, extra field or comment follows its fixed part.
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kZip64LocatorSize = 20;
// The comment length is a 16-bit field, so the end record can start at most this many bytes before
// the last place it could fit.
constexpr size_t kMaxCommentLength = 0xFFFF;

// General-purpose flags: traditional encryption, strong encryption, an
// encrypted central directory; and names in UTF-8.
constexpr uint16_t kEncryptionFlags = (1u << 0) | (1u << 6) | (1u << 13);
constexpr uint16_t kUtf8NameFlag = 1u << 11;
constexpr uint16_t kZip64ExtraId = 0x0001;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Upper bound of each piece passed to zlib or the sink, which also keeps every count within the
// 32-bit uInt that zlib takes.
constexpr size_t kPieceSize = 64 * 1024;

// Zip fields are little-endian; assembling them byte by byte gives the same result on any host
// byte order and at any alignment.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The end record is the last one whose comment reaches exactly to the end of
// the file; an archive comment may itself hold the signature, so the search
// goes backwards and checks the length.
bool FindEndRecord(const uint8_t* data, size_t size, size_t* at) {
  if (size < kEndRecordSize) return false;
  const size_t last = size - kEndRecordSize;
  const size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
  // Counts down from last to first inclusive; the post-decrement test lets pos reach 0 without
  // wrapping. Example: a 100-byte file gives last 78 and first 0, so positions 78 down to 0 are
  // tried.
  for (size_t pos = last + 1; pos-- > first;) {
    // A candidate counts only when its comment length (offset 20) equals the bytes left after the
    // record, so record and comment end exactly at the file's end.
    if (Read32(data + pos) == kEndRecordSignature && Read16(data + pos + 20) == size - pos - kEndRecordSize) {
      *at = pos;
      return true;
    }
  }
  return false;
}

// Walks the extra field: false when its blocks overrun it.
bool ExtraFieldHas(const uint8_t* extra, size_t length, uint16_t id, bool* found) {
  *found = false;
  size_t pos = 0;
  while (pos < length) {
    // Each block starts with a 4-byte id and size; fewer bytes left means the field is malformed.
    if (length - pos < 4) return false;
    const uint16_t block_id = Read16(extra + pos);
    const size_t block_size = Read16(extra + pos + 2);
    // Written as a subtraction so that pos + 4 + block_size is never formed unchecked and cannot
    // overflow.
    if (length - pos - 4 < block_size) return false;
    if (block_id == id) *found = true;
    pos += 4 + block_size;
  }
  return true;
}

ZipStatus DecodeName(const std::string& raw, uint16_t flags, const LegacyNameDecoder& decode,
                     std::string* name) {
  // Pure ASCII names are used as they are even without the UTF-8 flag, so the decoder only ever
  // sees names with bytes above 127.
  const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if ((flags & kUtf8NameFlag) || ascii) {
    *name = raw;
  } else if (!decode || !decode(raw, name)) {
    return ZipStatus::kUnsafeName;
  }
  // Flagged names and decoder output alike must be valid UTF-8; otherwise the entry counts as an
  // unsafe name.
  return IsValidUtf8(*name) ? ZipStatus::kOk : ZipStatus::kUnsafeName;
}

// The byte range [begin, end) one entry occupies, from its local header to the end of its
// compressed data.
struct Extent {
  uint64_t begin;
  uint64_t end;
};

// One central header at data[pos]; `directory_start` bounds every entry's
// local header and data. On kOk *next is the following header.
ZipStatus ReadCentralHeader(const uint8_t* data, size_t directory_end, size_t pos, size_t directory_start,
                            const LegacyNameDecoder& decode, ZipEntry* entry, Extent* extent, size_t* next) {
  // directory_end is the end record's offset, so the fixed header and its name, extra field and
  // comment must all fit before it.
  if (directory_end - pos < kCentralHeaderSize) return ZipStatus::kNotAnArchive;
  const uint8_t* h = data + pos;
  if (Read32(h) != kCentralHeaderSignature) return ZipStatus::kNotAnArchive;
  const uint16_t flags = Read16(h + 8);
  const uint16_t method = Read16(h + 10);
  const uint32_t crc = Read32(h + 16);
  const uint32_t compressed = Read32(h + 20);
  const uint32_t uncompressed = Read32(h + 24);
  const size_t name_length = Read16(h + 28);
  const size_t extra_length = Read16(h + 30);
  const size_t comment_length = Read16(h + 32);
  const uint16_t disk = Read16(h + 34);
  const uint32_t local_offset = Read32(h + 42);
  const size_t variable = name_length + extra_length + comment_length;
  // A subtraction again, so a large sum of the three lengths cannot wrap past the bound.
  if (directory_end - pos - kCentralHeaderSize < variable) return ZipStatus::kNotAnArchive;
  const uint8_t* name_bytes = h + kCentralHeaderSize;

  bool zip64_extra = false;
  if (!ExtraFieldHas(name_bytes + name_length, extra_length, kZip64ExtraId, &zip64_extra)) {
    return ZipStatus::kNotAnArchive;
  }
  // An all-ones size, offset or disk number is a zip64 placeholder; refusing it here keeps every
  // later size and offset within 32 bits. The checks run in this order, so the first that fails
  // decides the status.
  if (zip64_extra || compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF || local_offset == 0xFFFFFFFF ||
      disk == 0xFFFF) {
    return ZipStatus::kZip64;
  }
  if (disk != 0) return ZipStatus::kMultiDisk;
  if (flags & kEncryptionFlags) return ZipStatus::kEncrypted;
  if (method != kMethodStored && method != kMethodDeflated) return ZipStatus::kUnsupportedMethod;

  const std::string raw(reinterpret_cast<const char*>(name_bytes), name_length);
  ZipStatus status = DecodeName(raw, flags, decode, &entry->name);
  if (status != ZipStatus::kOk) return status;
  EntryPath path;
  if (!ParseEntryPath(entry->name, &path)) return ZipStatus::kUnsafeName;
  entry->segments = std::move(path.segments);
  entry->folder = path.folder;
  entry->method = method;
  entry->crc32 = crc;
  entry->compressed_size = compressed;
  entry->uncompressed_size = uncompressed;
  // A folder entry that claims data is treated as damaged rather than dropped.
  if (entry->folder && uncompressed != 0) return ZipStatus::kDamagedData;
  // Stored data is copied as is, so both sizes must agree; CopyStored relies on this to hand the
  // sink exactly the declared size.
  if (method == kMethodStored && compressed != uncompressed) return ZipStatus::kDamagedData;

  // The local header repeats the method and flags; its own name and extra
  // field lengths place the data.
  if (local_offset > directory_start || directory_start - local_offset < kLocalHeaderSize) {
    return ZipStatus::kNotAnArchive;
  }
  // The check above keeps the 30 fixed bytes of the local header before the directory, so these
  // reads stay inside the buffer.
  const uint8_t* local = data + local_offset;
  if (Read32(local) != kLocalHeaderSignature) return ZipStatus::kNotAnArchive;
  if (Read16(local + 6) & kEncryptionFlags) return ZipStatus::kEncrypted;
  // The local method must match the central one, or the two headers describe different data.
  if (Read16(local + 8) != method) return ZipStatus::kNotAnArchive;
  // The local name and extra lengths may differ from the central ones, so the data offset uses the
  // local ones, summed in 64 bits so it cannot wrap.
  const size_t local_name_length = Read16(local + 26);
  const size_t local_extra_length = Read16(local + 28);
  const uint64_t data_offset = static_cast<uint64_t>(local_offset) + kLocalHeaderSize + local_name_length +
                               local_extra_length;
  const uint64_t data_end = data_offset + compressed;
  // Example: a local header at 0 with a 5-byte name and no extra gives data at 35; 100 compressed
  // bytes end at 135, which must not pass directory_start. Since data_end is at least data_offset,
  // this also keeps the local extra field in bounds for the walk below.
  if (data_end > directory_start) return ZipStatus::kNotAnArchive;
  // Some writers mark zip64 only here (the local sizes then say 0xFFFFFFFF);
  // such an archive is refused like any other zip64 one.
  if (!ExtraFieldHas(local + kLocalHeaderSize + local_name_length, local_extra_length, kZip64ExtraId,
                     &zip64_extra)) {
    return ZipStatus::kNotAnArchive;
  }
  if (zip64_extra) return ZipStatus::kZip64;
  // The extent starts at the local header, so two entries sharing a header also count as
  // overlapping.
  entry->data_offset = data_offset;
  *extent = Extent{local_offset, data_end};
  *next = pos + kCentralHeaderSize + variable;
  return ZipStatus::kOk;
}

// Entries must not share bytes: otherwise a small archive could name the same
// large compressed stream many times over.
bool ExtentsAreDisjoint(std::vector<Extent> extents) {
  // Sorting by start lets each extent be compared only with its predecessor; the vector is a
  // by-value copy, so the caller's order is untouched.
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < extents.size(); ++i) {
    // Example: [0,50) and [40,90) overlap because 40 < 50; touching ranges [0,50) and [50,90)
    // pass.
    if (extents[i].begin < extents[i - 1].end) return false;
  }
  return true;
}

// Windows would put two such entries in one place, or fail half way when a
// folder is needed where a file already went.
bool PathsAreDistinct(const std::vector<ZipEntry>& entries) {
  enum Kind { kFile, kFolder };
  // Paths that map to the same ComparisonKey share one slot, so they count as one place.
  std::map<std::string, Kind> seen;
  for (const ZipEntry& entry : entries) {
    std::vector<std::string> prefix;
    for (size_t i = 0; i < entry.segments.size(); ++i) {
      prefix.push_back(entry.segments[i]);
      const bool is_file = !entry.folder && i + 1 == entry.segments.size();
      auto [it, inserted] = seen.emplace(ComparisonKey(prefix), is_file ? kFile : kFolder);
      // Each prefix of a path is recorded as a folder and the full path of a file entry as a file;
      // a repeat passes only when both sides are folders. Example: file "a/b" then "a/b/c" fails
      // since "a/b" is a file and then needed as a folder, in either order, while "a/" and "a/c"
      // pass.
      if (!inserted && (is_file || it->second == kFile)) return false;
    }
  }
  return true;
}

// A running CRC-32 kept through zlib's crc32, fed in pieces because that function's length is a
// uInt.
class Crc32 {
 public:
  void Add(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      const uInt piece = static_cast<uInt>(std::min<size_t>(count, kPieceSize));
      value_ = crc32(value_, bytes, piece);
      bytes += piece;
      count -= piece;
    }
  }
  uint32_t value() const { return static_cast<uint32_t>(value_); }

 private:
  // crc32 given a null buffer returns the starting value for a new checksum.
  uLong value_ = crc32(0, Z_NULL, 0);
};

ZipStatus CopyStored(const uint8_t* source, const ZipEntry& entry, EntrySink* sink, Crc32* crc) {
  // compressed_size equals uncompressed_size for stored entries, and ExtractEntry has bounded it
  // against the buffer, so exactly the declared size is read and written.
  size_t left = entry.compressed_size;
  while (left > 0) {
    const size_t piece = std::min(left, kPieceSize);
    crc->Add(source, piece);
    if (!sink->Write(source, piece)) return ZipStatus::kSinkFailed;
    source += piece;
    left -= piece;
  }
  return ZipStatus::kOk;
}

ZipStatus Inflate(const uint8_t* source, const ZipEntry& entry, EntrySink* sink, Crc32* crc) {
  z_stream stream{};
  // Negative window bits select raw deflate, with no zlib header or trailer, the form zip entry
  // data takes.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return ZipStatus::kDamagedData;
  struct End {
    z_stream* s;
    // Ends the stream on every return path, early failures included.
    ~End() { inflateEnd(s); }
  } end{&stream};
  stream.next_in = const_cast<Bytef*>(source);
  // compressed_size is a 32-bit value, so the whole input goes to zlib at once and only the output
  // is cut into pieces.
  stream.avail_in = entry.compressed_size;
  std::vector<uint8_t> piece(kPieceSize);
  uint64_t produced = 0;
  for (;;) {
    // Room for one byte beyond the declared size, so that an entry that
    // inflates to more is caught before any of the excess is passed on.
    const uint64_t allowed = entry.uncompressed_size - produced + 1;
    // Example: 100000 bytes declared; the first call gets room 65536, the second 100000 - 65536 +
    // 1 = 34465. If the stream yields all 34465, produced + got is 100001 and the entry fails
    // before any of it is written.
    const uInt room = static_cast<uInt>(std::min<uint64_t>(piece.size(), allowed));
    stream.next_out = piece.data();
    stream.avail_out = room;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    const size_t got = room - stream.avail_out;
    if (produced + got > entry.uncompressed_size) return ZipStatus::kDamagedData;
    if (got > 0) {
      crc->Add(piece.data(), got);
      if (!sink->Write(piece.data(), got)) return ZipStatus::kSinkFailed;
      produced += got;
    }
    // Tested after the write, so the bytes of the final call still reach the sink and the CRC.
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR here means the input ran out before the stream ended.
    if (rc != Z_OK) return ZipStatus::kDamagedData;
  }
  // The stream must use up its compressed size and fill its declared size.
  if (stream.avail_in != 0 || produced != entry.uncompressed_size) return ZipStatus::kDamagedData;
  return ZipStatus::kOk;
}

}  // namespace

// Names each status in words; the return after the switch covers a value outside the listed ones.
const char* ZipStatusName(ZipStatus status) {
  switch (status) {
    case ZipStatus::kOk: return "ok";
    case ZipStatus::kNotAnArchive: return "not an archive";
    case ZipStatus::kEncrypted: return "encrypted";
    case ZipStatus::kMultiDisk: return "multi-disk";
    case ZipStatus::kZip64: return "zip64";
    case ZipStatus::kUnsupportedMethod: return "unsupported method";
    case ZipStatus::kUnsafeName: return "unsafe name";
    case ZipStatus::kNameConflict: return "name conflict";
    case ZipStatus::kDamagedData: return "damaged data";
    case ZipStatus::kSinkFailed: return "sink failed";
  }
  return "?";
}

// Each byte becomes the code point of the same value: below 0x80 one byte, otherwise two. Example:
// 0xE9 becomes 0xC3 0xA9. It never fails.
bool DecodeLatin1(const std::string& raw, std::string* utf8) {
  utf8->clear();
  for (char ch : raw) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      utf8->push_back(ch);
    } else {
      utf8->push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

ZipStatus ReadDirectory(const uint8_t* data, size_t size, const LegacyNameDecoder& decode,
                        std::vector<ZipEntry>* entries) {
  // Cleared first and assigned only at the end, so every failure leaves the list empty.
  entries->clear();
  size_t end_at = 0;
  if (!FindEndRecord(data, size, &end_at)) return ZipStatus::kNotAnArchive;
  const uint8_t* end = data + end_at;
  // A zip64 locator sits directly before the end record, so finding its signature there marks a
  // zip64 archive.
  if (end_at >= kZip64LocatorSize && Read32(end - kZip64LocatorSize) == kZip64LocatorSignature) {
    return ZipStatus::kZip64;
  }
  const uint16_t this_disk = Read16(end + 4);
  const uint16_t directory_disk = Read16(end + 6);
  const uint16_t entries_here = Read16(end + 8);
  const uint16_t entries_total = Read16(end + 10);
  const uint32_t directory_size = Read32(end + 12);
  const uint32_t directory_start = Read32(end + 16);
  // All-ones fields mean the real values live in zip64 records.
  if (entries_total == 0xFFFF || directory_size == 0xFFFFFFFF || directory_start == 0xFFFFFFFF) {
    return ZipStatus::kZip64;
  }
  // Fewer entries on this disk than in total means the rest are on other disks.
  if (this_disk != 0 || directory_disk != 0 || entries_here != entries_total) return ZipStatus::kMultiDisk;
  // The directory ends where the end record begins: no prefix, no gap.
  if (static_cast<uint64_t>(directory_start) + directory_size != end_at) return ZipStatus::kNotAnArchive;

  std::vector<ZipEntry> read;
  std::vector<Extent> extents;
  size_t pos = directory_start;
  // ReadCentralHeader writes the next header's offset back into pos, so each pass starts where the
  // last header ended.
  for (unsigned i = 0; i < entries_total; ++i) {
    ZipEntry entry;
    Extent extent{};
    const ZipStatus status = ReadCentralHeader(data, end_at, pos, directory_start, decode, &entry, &extent, &pos);
    if (status != ZipStatus::kOk) return status;
    read.push_back(std::move(entry));
    extents.push_back(extent);
  }
  // After the counted entries, pos must land exactly on the end record; a count that is too small
  // or bytes left over are refused.
  if (pos != end_at) return ZipStatus::kNotAnArchive;
  if (!ExtentsAreDisjoint(std::move(extents))) return ZipStatus::kNotAnArchive;
  if (!PathsAreDistinct(read)) return ZipStatus::kNameConflict;
  *entries = std::move(read);
  return ZipStatus::kOk;
}

// The bounds are checked again against this buffer's size, because an entry is valid only for the
// buffer it was read from.
ZipStatus ExtractEntry(const uint8_t* data, size_t size, const ZipEntry& entry, EntrySink* sink) {
  if (entry.folder) return ZipStatus::kOk;
  if (entry.data_offset > size || size - entry.data_offset < entry.compressed_size) {
    return ZipStatus::kNotAnArchive;
  }
  const uint8_t* source = data + entry.data_offset;
  Crc32 crc;
  const ZipStatus status = entry.method == kMethodStored ? CopyStored(source, entry, sink, &crc)
                                                         : Inflate(source, entry, sink, &crc);
  if (status != ZipStatus::kOk) return status;
  // The CRC is known only after every byte has reached the sink, so a mismatch comes after the
  // sink has seen the data.
  return crc.value() == entry.crc32 ? ZipStatus::kOk : ZipStatus::kDamagedData;
}

}  // namespace tsexpand
