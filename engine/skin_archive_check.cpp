#include "skin_archive_check.h"

#include <cstdint>
#include <utility>

namespace tess::engine {

namespace {

using ReadFn = std::function<bool(unsigned long long, size_t, std::string*)>;

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordBytes = 22;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kLocalHeaderBytes = 30;
constexpr size_t kMaxCommentBytes = 0xFFFF;
// The directory is read whole: more than any skin archive needs (65,535
// entries with names of 200 bytes), and little enough for a 32-bit process.
constexpr uint32_t kMaxDirectoryBytes = 16u << 20;

constexpr uint16_t kFlagEncrypted = 1u << 0;
constexpr uint16_t kFlagStrongEncryption = 1u << 6;
constexpr uint16_t kFlagMaskedDirectory = 1u << 13;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// Deflate codes at best 258 bytes in two bits.
constexpr unsigned long long kMaxDeflateRatio = 1032;

constexpr unsigned long long kExpansionFactor = 64;
constexpr unsigned long long kExpansionCap = 1ull << 30;

uint16_t U16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t U32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(U16(bytes, at)) | static_cast<uint32_t>(U16(bytes, at + 2)) << 16;
}

// A read that hands back exactly what was asked for, or fails.
bool ReadExactly(const ReadFn& read, unsigned long long offset, size_t length, std::string* out) {
  out->clear();
  if (!read(offset, length, out)) return false;
  return out->size() == length;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Windows drops trailing dots and spaces from every path segment, so "..",
// ". ." and "..." all end up naming the folder above, this one or nothing.
bool SegmentKeepsAName(const std::string& segment) {
  size_t end = segment.size();
  while (end > 0 && (segment[end - 1] == '.' || segment[end - 1] == ' ')) --end;
  return end > 0;
}

bool NameInsideFolder(const std::string& name, const std::string& folder) {
  if (folder.empty() || name.size() <= folder.size()) return false;
  if (name.find('\0') != std::string::npos || name.find(':') != std::string::npos) return false;
  for (size_t i = 0; i < folder.size(); ++i)
    if (LowerAscii(name[i]) != LowerAscii(folder[i])) return false;
  if (!IsSeparator(name[folder.size()])) return false;

  // The rest, segment by segment; one trailing separator marks a folder entry
  // ("skin/" itself included).
  size_t begin = folder.size() + 1;
  while (begin < name.size()) {
    size_t end = begin;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (!SegmentKeepsAName(name.substr(begin, end - begin))) return false;
    begin = end + 1;
  }
  return true;
}

SkinArchiveCheck Verdict(SkinArchiveVerdict verdict, unsigned long long expanded, std::string entry = {}) {
  return SkinArchiveCheck{verdict, std::move(entry), expanded};
}

}  // namespace

unsigned long long SkinArchiveExpansionBound(unsigned long long archiveBytes) {
  if (archiveBytes >= kExpansionCap / kExpansionFactor) return kExpansionCap;
  return archiveBytes * kExpansionFactor;
}

const char* SkinArchiveVerdictText(SkinArchiveVerdict verdict) {
  switch (verdict) {
    case SkinArchiveVerdict::kAccepted:
      return "accepted";
    case SkinArchiveVerdict::kNotAnArchive:
      return "not an archive";
    case SkinArchiveVerdict::kEntryOutsideFolder:
      return "entry outside the skin folder";
    case SkinArchiveVerdict::kTooLarge:
      return "expands beyond the bound";
    case SkinArchiveVerdict::kUnsupported:
      return "unsupported archive";
  }
  return "unknown verdict";
}

SkinArchiveCheck CheckSkinArchive(unsigned long long archiveBytes, const std::string& skinFolder,
                                  const ReadFn& read) {
  using V = SkinArchiveVerdict;
  if (archiveBytes < kEndRecordBytes) return Verdict(V::kNotAnArchive, 0);

  // The end record is the one whose comment ends the file exactly; anything
  // after it would be read by nobody and could hide a second archive. A
  // comment may hold a record of its own that also ends the file: readers
  // that search forwards and those that search backwards would then see two
  // different archives, so that is refused.
  const size_t tailBytes = static_cast<size_t>(
      archiveBytes < kEndRecordBytes + kMaxCommentBytes ? archiveBytes : kEndRecordBytes + kMaxCommentBytes);
  const unsigned long long tailStart = archiveBytes - tailBytes;
  std::string tail;
  if (!ReadExactly(read, tailStart, tailBytes, &tail)) return Verdict(V::kNotAnArchive, 0);
  auto endsTheFile = [&](size_t at) {
    return U32(tail, at) == kEndSignature && U16(tail, at + 20) == tailBytes - at - kEndRecordBytes;
  };
  size_t endAt = tailBytes - kEndRecordBytes;
  while (!endsTheFile(endAt)) {
    if (endAt == 0) return Verdict(V::kNotAnArchive, 0);
    --endAt;
  }
  for (size_t other = endAt; other-- > 0;)
    if (endsTheFile(other)) return Verdict(V::kNotAnArchive, 0);
  const unsigned long long endOffset = tailStart + endAt;
  const uint16_t disk = U16(tail, endAt + 4);
  const uint16_t directoryDisk = U16(tail, endAt + 6);
  const uint16_t entriesOnDisk = U16(tail, endAt + 8);
  const uint16_t entries = U16(tail, endAt + 10);
  const uint32_t directoryBytes = U32(tail, endAt + 12);
  const uint32_t directoryOffset = U32(tail, endAt + 16);

  if (disk == 0xFFFF || directoryDisk == 0xFFFF || entriesOnDisk == 0xFFFF || entries == 0xFFFF ||
      directoryBytes == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
    return Verdict(V::kUnsupported, 0);
  if (disk != 0 || directoryDisk != 0) return Verdict(V::kUnsupported, 0);
  if (entriesOnDisk != entries) return Verdict(V::kNotAnArchive, 0);
  const unsigned long long directoryEnd = static_cast<unsigned long long>(directoryOffset) + directoryBytes;
  if (directoryEnd > endOffset) return Verdict(V::kNotAnArchive, 0);
  if (static_cast<unsigned long long>(entries) * kCentralHeaderBytes > directoryBytes)
    return Verdict(V::kNotAnArchive, 0);
  if (directoryBytes > kMaxDirectoryBytes) return Verdict(V::kUnsupported, 0);
  // A zip64 end locator sits between the directory and the end record; only
  // look there when the directory leaves room for one.
  if (endOffset - directoryEnd >= kZip64LocatorBytes) {
    std::string locator;
    if (!ReadExactly(read, endOffset - kZip64LocatorBytes, 4, &locator)) return Verdict(V::kNotAnArchive, 0);
    if (U32(locator, 0) == kZip64LocatorSignature) return Verdict(V::kUnsupported, 0);
  }

  std::string directory;
  if (!ReadExactly(read, directoryOffset, directoryBytes, &directory)) return Verdict(V::kNotAnArchive, 0);

  const unsigned long long bound = SkinArchiveExpansionBound(archiveBytes);
  unsigned long long expanded = 0;
  std::string firstBeyondBound;
  bool beyondBound = false;
  size_t at = 0;
  for (unsigned entry = 0; entry < entries; ++entry) {
    if (directory.size() - at < kCentralHeaderBytes || U32(directory, at) != kCentralSignature)
      return Verdict(V::kNotAnArchive, expanded);
    const uint16_t flags = U16(directory, at + 8);
    const uint16_t method = U16(directory, at + 10);
    const uint32_t compressed = U32(directory, at + 20);
    const uint32_t uncompressed = U32(directory, at + 24);
    const size_t nameBytes = U16(directory, at + 28);
    const size_t extraBytes = U16(directory, at + 30);
    const size_t commentBytes = U16(directory, at + 32);
    const uint16_t startDisk = U16(directory, at + 34);
    const uint32_t localOffset = U32(directory, at + 42);
    const size_t headerBytes = kCentralHeaderBytes + nameBytes + extraBytes + commentBytes;
    if (directory.size() - at < headerBytes) return Verdict(V::kNotAnArchive, expanded);
    const std::string name = directory.substr(at + kCentralHeaderBytes, nameBytes);
    at += headerBytes;

    if (compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF || localOffset == 0xFFFFFFFF ||
        startDisk == 0xFFFF || startDisk != 0)
      return Verdict(V::kUnsupported, expanded, name);
    if (flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedDirectory))
      return Verdict(V::kUnsupported, expanded, name);
    if (method != kMethodStored && method != kMethodDeflated) return Verdict(V::kUnsupported, expanded, name);
    if (!NameInsideFolder(name, skinFolder)) return Verdict(V::kEntryOutsideFolder, expanded, name);
    // The declared sizes are the bound's only input: sizes that no stored or
    // deflated entry can have mean the ratio cannot be told.
    if (method == kMethodStored ? compressed != uncompressed
                                : uncompressed > static_cast<unsigned long long>(compressed) * kMaxDeflateRatio)
      return Verdict(V::kUnsupported, expanded, name);

    // The local header must name the same entry: a reader going by local
    // headers would otherwise write somewhere this check never saw.
    if (static_cast<unsigned long long>(localOffset) + kLocalHeaderBytes + nameBytes > directoryOffset)
      return Verdict(V::kNotAnArchive, expanded, name);
    std::string local;
    if (!ReadExactly(read, localOffset, kLocalHeaderBytes + nameBytes, &local))
      return Verdict(V::kNotAnArchive, expanded, name);
    if (U32(local, 0) != kLocalSignature || U16(local, 26) != nameBytes ||
        local.compare(kLocalHeaderBytes, nameBytes, name) != 0)
      return Verdict(V::kNotAnArchive, expanded, name);
    if (U16(local, 6) & (kFlagEncrypted | kFlagStrongEncryption)) return Verdict(V::kUnsupported, expanded, name);
    if (U32(local, 18) == 0xFFFFFFFF || U32(local, 22) == 0xFFFFFFFF) return Verdict(V::kUnsupported, expanded, name);
    const unsigned long long dataEnd = static_cast<unsigned long long>(localOffset) + kLocalHeaderBytes +
                                       nameBytes + U16(local, 28) + compressed;
    if (dataEnd > directoryOffset) return Verdict(V::kNotAnArchive, expanded, name);

    expanded += uncompressed;
    if (!beyondBound && expanded > bound) {
      beyondBound = true;
      firstBeyondBound = name;
    }
  }
  // Every byte of the directory belongs to one of the counted entries.
  if (at != directory.size()) return Verdict(V::kNotAnArchive, expanded);
  if (beyondBound) return Verdict(V::kTooLarge, expanded, firstBeyondBound);
  return Verdict(V::kAccepted, expanded);
}

}  // namespace tess::engine
