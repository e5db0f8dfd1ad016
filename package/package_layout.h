// Byte layout of a package (every integer little-endian):
//
//   0 .. 95      identification block, plain
//                  0  banner (kBanner, then zero bytes up to 80)
//                 56  entry name, 1..23 characters, zero-padded (79 is zero)
//                 80  tag "UI.1"
//                 84  u16 3 | 86 u16 stored flag | 88 u16 1 | 90 u32 time stamp | 94 u16 1
//   96 .. L-1    body, scrambled: entry record (21 bytes), entry name (N bytes),
//                packed data (P bytes)
//   L .. L+7     trailer, plain: u32 L, u32 package checksum of bytes 0..L-1
//                as they were before scrambling
// Never includes <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "nqbundle.h"

namespace nqbundle {

// The identification banner: the one definition of it.
constexpr char kBanner[] = "NQC single-entry update package - Tessarin Suite VT";
constexpr size_t kBannerLength = sizeof(kBanner) - 1;
static_assert(kBannerLength == 51, "the banner is exactly 51 characters");

constexpr char kVersionText[] = "1.0.0.6";

constexpr size_t kBlockSize = 96;
constexpr size_t kIdentifiedSize = 84;  // what the identification check reads
constexpr size_t kNameOffset = 56;
constexpr size_t kMaxNameLength = 23;
constexpr size_t kTagOffset = 80;
constexpr char kTag[] = "UI.1";
constexpr size_t kStoredFlagOffset = 86;
constexpr size_t kTimeStampOffset = 90;
constexpr size_t kRecordSize = 21;
constexpr char kRecordTag[] = "NQC";
constexpr size_t kTrailerSize = 8;
// Largest body offset of the packed data plus the data itself that a 32-bit L allows.
constexpr uint64_t kMaxTotalLength = 0xFFFFFFFFull;

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct EntryRecord {
  uint16_t name_length = 0;
  uint32_t packed_checksum = 0;
  uint32_t unpacked_checksum = 0;
  uint32_t packed_length = 0;
  uint32_t unpacked_length = 0;
};

void EncodeRecord(const EntryRecord& record, uint8_t out[kRecordSize]);
// False when the record does not start with "NQC".
bool DecodeRecord(const uint8_t in[kRecordSize], EntryRecord* record);

// The packing time stamp: minute (bits 0-5), hour (6-10), day of month
// (11-15), month 0-11 (16-19), years since 1900 (20-28), day of week (29-31).
// `time` has month 1-12 and the full year.
uint32_t EncodeTimeStamp(const NqkTime& time);
NqkTime DecodeTimeStamp(uint32_t stamp);  // seconds 0

// The identification block for `name` (at most kMaxNameLength characters).
void BuildBlock(const std::string& name, uint16_t stored_flag, uint32_t time_stamp,
                uint8_t out[kBlockSize]);

// The identification check over the first kIdentifiedSize bytes: the banner
// with its terminating zero, the tag, and an entry name of 1 to 23 characters
// (zero-terminated before the tag).
bool IsIdentified(const uint8_t block[kIdentifiedSize]);

}  // namespace nqbundle
