/*
 * Backs the package tests with scoped temporary folders and working directories, whole-file reads
 * and writes, seeded data, zlib compression and two independent ways to handle package bytes.
 * BuildPackage and OpenPackageBytes use the library's own layout, checksum and scramble functions
 * to make or undo a package. PlainChecksum, PlainScramble and ReadPackagePlainly redo the format a
 * byte at a time without them. A package is the 96-byte block, then a body of entry record, name
 * and packed data scrambled with keys taken from the checksum, then an 8-byte trailer. The trailer
 * holds the length of block plus body and the checksum of both unscrambled.
 */
#include "test_support.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

#include "body_scramble.h"
#include "package_checksum.h"
#include "package_layout.h"

namespace fs = std::filesystem;

namespace nqtest {

std::string Separator() {
#ifdef _WIN32
  return "\\";
#else
  return "/";
#endif
}

// The generator is static and seeded once, so folders made in one process get different names.
// create_directory reports false for a name that already exists, and the loop then tries another.
TempFolder::TempFolder() {
  static std::mt19937 rng(std::random_device{}());
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    const fs::path candidate = base / ("nqbundle-test-" + std::to_string(rng()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string();
      return;
    }
  }
}

// Write permission is added to every entry first so that read-only files can be removed. The
// error_code overloads keep failures from throwing out of the destructor, and the walk stops at
// the first error.
TempFolder::~TempFolder() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

CurrentDirectory::CurrentDirectory(const std::string& path) {
  // The previous folder is saved before changing, so the destructor can return to it with a call
  // that cannot throw.
  previous_ = fs::current_path().string();
  fs::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A missing file leaves the stream failed, so the two iterators are equal at once and the result
// is an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ListFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : " ") + n;
  return joined;
}

std::string RandomBytes(size_t length, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(length, '\0');
  // Each byte is the low eight bits of one generator output, so a seed always gives the same
  // bytes.
  for (auto& c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

std::string TextBytes(size_t length, uint32_t seed) {
  static const char* const kWords[] = {"update", "package", "suite", "agent", "engine",
                                       "manifest", "file", "version", "the", "of", "and",
                                       "server", "install", "folder", "check", "=", "1", "0"};
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(length + 16);
  // Each word is followed by a space or, for about one word in eight, a line break, and the final
  // resize may cut the last word. The reserve of length + 16 covers the longest word plus its
  // separator past the length.
  while (text.size() < length) {
    text += kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
    text += (rng() % 8 == 0) ? "\r\n" : " ";
  }
  text.resize(length);
  return text;
}

std::string Compress(const std::string& data) {
  // compressBound gives the largest size compress can need, and the string is then cut to the
  // length compress reports.
  std::string out(compressBound(static_cast<uLong>(data.size())), '\0');
  uLongf length = static_cast<uLongf>(out.size());
  compress(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(length);
  return out;
}

std::string BuildPackage(const HandMade& made) {
  using namespace nqbundle;
  uint8_t block[kBlockSize] = {};
  BuildBlock(made.name, made.stored_flag, made.time_stamp, block);
  EntryRecord record;
  record.name_length = static_cast<uint16_t>(made.name.size());
  record.packed_length = static_cast<uint32_t>(made.packed.size());
  record.unpacked_length = made.unpacked_length;
  record.packed_checksum =
      PackageChecksum(reinterpret_cast<const uint8_t*>(made.packed.data()), made.packed.size());
  uint8_t record_bytes[kRecordSize];
  EncodeRecord(record, record_bytes);
  std::string plain(reinterpret_cast<const char*>(block), kBlockSize);
  plain.append(reinterpret_cast<const char*>(record_bytes), kRecordSize);
  plain += made.name;
  plain += made.packed;
  // The checksum covers block, record, name and packed data before scrambling. Only the bytes
  // after the block are scrambled, so the block stays readable for identification.
  const uint32_t checksum =
      PackageChecksum(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  ScrambleBody(reinterpret_cast<uint8_t*>(&plain[kBlockSize]), plain.size() - kBlockSize,
               ScrambleStart(checksum), ScrambleStep(checksum));
  uint8_t trailer[kTrailerSize];
  // The trailer's length counts block plus body but not the trailer itself, and the checksum
  // follows it.
  PutU32(trailer, static_cast<uint32_t>(plain.size()));
  PutU32(trailer + 4, checksum);
  plain.append(reinterpret_cast<const char*>(trailer), kTrailerSize);
  return plain;
}

Opened OpenPackageBytes(const std::string& package) {
  using namespace nqbundle;
  Opened opened;
  // Anything shorter than a block plus trailer gives an Opened with empty parts and zero numbers.
  if (package.size() < kBlockSize + kTrailerSize) return opened;
  const auto* bytes = reinterpret_cast<const uint8_t*>(package.data());
  opened.total_length = GetU32(bytes + package.size() - 8);
  opened.checksum = GetU32(bytes + package.size() - 4);
  opened.block = package.substr(0, kBlockSize);
  opened.body = package.substr(kBlockSize, package.size() - kBlockSize - kTrailerSize);
  // The trailer's length is only reported, never compared. Scrambling the body again with the
  // trailer's keys undoes the first pass.
  ScrambleBody(reinterpret_cast<uint8_t*>(&opened.body[0]), opened.body.size(),
               ScrambleStart(opened.checksum), ScrambleStep(opened.checksum));
  return opened;
}

uint32_t PlainChecksum(const std::string& d) {
  const size_t n = d.size();
  if (n == 0) return 0;
  uint32_t h = 0;
  // Up to four leading bytes go in little-endian, so the single byte 0x61 gives 0x61.
  for (size_t i = 0; i < n && i < 4; ++i) h |= static_cast<uint32_t>(static_cast<uint8_t>(d[i])) << (8 * i);
  if (n <= 4) return h;
  h ^= nqbundle::kChecksumMixingConstant;
  for (size_t i = 4; i < n; ++i) h = h ^ (h << 1) ^ static_cast<uint8_t>(d[i]);
  return h;
}

void PlainScramble(std::string& d, uint16_t k, uint16_t s) {
  // Window i covers bytes i and i + 1, with byte i as the high half, and its key is k + i * s
  // modulo 65536. For three bytes, byte 1 gets the low byte of k and then the high byte of k + s.
  // Since windows only XOR, the order in which they touch a byte does not matter.
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    uint16_t w = static_cast<uint16_t>(static_cast<uint8_t>(d[i]) << 8 | static_cast<uint8_t>(d[i + 1]));
    w ^= k;
    d[i] = static_cast<char>(w >> 8);
    d[i + 1] = static_cast<char>(w & 0xFF);
    k = static_cast<uint16_t>(k + s);
  }
}

namespace {
// Reads `bytes` bytes at `at` as a little-endian number, so bytes 44 33 22 11 give 0x11223344.
uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}
}  // namespace

PlainEntry ReadPackagePlainly(const std::string& p) {
  PlainEntry e;
  static const char kBannerText[] = "NQC single-entry update package - Tessarin Suite VT";
  // Each check sets fault and returns the entry as filled so far, through the comma operator.
  if (p.size() < 96 + 8) return e.fault = "shorter than a block and a trailer", e;
  // The 52 bytes are the banner text plus its terminating zero, so offset 51 must be zero while
  // offsets 52-55 are not looked at.
  if (p.compare(0, 52, std::string(kBannerText, 52)) != 0) return e.fault = "banner", e;
  if (p.compare(80, 4, "UI.1") != 0) return e.fault = "tag", e;
  const size_t nameEnd = p.find('\0', 56);
  // The name must be non-empty and must end with a zero before the tag at 80.
  if (nameEnd == 56 || nameEnd >= 80) return e.fault = "entry name in the block", e;
  e.name = p.substr(56, nameEnd - 56);
  e.stored = Le(p, 86, 2) == 1;
  e.time_stamp = Le(p, 90, 4);
  const uint32_t length = Le(p, p.size() - 8, 4), checksum = Le(p, p.size() - 4, 4);
  // The trailer's length must equal the file size less the 8 trailer bytes.
  if (length != p.size() - 8) return e.fault = "trailer length", e;
  std::string plain = p.substr(0, length);
  std::string body = plain.substr(96);
  // The body is unscrambled with the checksum's high half as start and low half as step, and the
  // checksum is then checked over the whole unscrambled block and body.
  PlainScramble(body, static_cast<uint16_t>(checksum >> 16), static_cast<uint16_t>(checksum & 0xFFFF));
  plain.replace(96, std::string::npos, body);
  if (PlainChecksum(plain) != checksum) return e.fault = "package checksum", e;
  if (body.size() < 21 || body.compare(0, 3, "NQC") != 0) return e.fault = "entry record", e;
  // The record fields sit at body offsets 3 (name length), 13 (packed length) and 17 (unpacked
  // length). The record's checksums at 5 and 9 are not checked here.
  const uint32_t n = Le(body, 3, 2), packed = Le(body, 13, 4), unpacked = Le(body, 17, 4);
  // The body must be exactly the 21-byte record, the name and the packed data, with nothing after
  // them.
  if (body.size() != 21 + n + static_cast<size_t>(packed)) return e.fault = "body length", e;
  if (body.substr(21, n) != e.name) return e.fault = "entry name in the body", e;
  const std::string data = body.substr(21 + n);
  if (e.stored) {
    if (packed != unpacked) return e.fault = "stored entry with P != S", e;
    e.bytes = data;
    return e;
  }
  // The stream must unpack without error into exactly the unpacked length. A stream that would
  // give more bytes fails on the full buffer.
  std::string out(unpacked, '\0');
  uLongf outLength = unpacked;
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &outLength, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK ||
      outLength != unpacked) {
    return e.fault = "zlib data", e;
  }
  e.bytes = out;
  return e;
}

}  // namespace nqtest
