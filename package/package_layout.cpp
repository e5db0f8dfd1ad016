/*
 * Turns the package structures into their little-endian bytes and back, for the 21-byte entry
 * record, the 32-bit time stamp and the 96-byte identification block. It also runs the
 * identification check that readers apply to the first 84 bytes.
 */
#include "package_layout.h"

#include <cstring>

namespace nqbundle {

void EncodeRecord(const EntryRecord& record, uint8_t out[kRecordSize]) {
  // The three-byte tag fills bytes 0..2. Then come the name length at 3..4, the two checksums at
  // 5..12 and the two lengths at 13..20, which fills all 21 bytes.
  std::memcpy(out, kRecordTag, 3);
  PutU16(out + 3, record.name_length);
  PutU32(out + 5, record.packed_checksum);
  PutU32(out + 9, record.unpacked_checksum);
  PutU32(out + 13, record.packed_length);
  PutU32(out + 17, record.unpacked_length);
}

bool DecodeRecord(const uint8_t in[kRecordSize], EntryRecord* record) {
  // Only the tag is checked. The lengths and checksums are copied through unvalidated, for callers
  // to judge.
  if (std::memcmp(in, kRecordTag, 3) != 0) return false;
  record->name_length = GetU16(in + 3);
  record->packed_checksum = GetU32(in + 5);
  record->unpacked_checksum = GetU32(in + 9);
  record->packed_length = GetU32(in + 13);
  record->unpacked_length = GetU32(in + 17);
  return true;
}

uint32_t EncodeTimeStamp(const NqkTime& time) {
  const auto field = [](int32_t value, uint32_t mask, int shift) {
    return (static_cast<uint32_t>(value) & mask) << shift;
  };
  // For example, 14:30 on 5 March 2024 with day_of_week 0 gives 30 | 14<<6 | 5<<11 | 2<<16 |
  // 124<<20 = 130165662. The 9-bit year field only holds 1900 through 2411.
  return field(time.minute, 0x3F, 0) | field(time.hour, 0x1F, 6) | field(time.day, 0x1F, 11) |
         field(time.month - 1, 0x0F, 16) | field(time.year - 1900, 0x1FF, 20) |
         field(time.day_of_week, 0x07, 29);
}

NqkTime DecodeTimeStamp(uint32_t stamp) {
  NqkTime t = {};
  t.minute = static_cast<int32_t>(stamp & 0x3F);
  t.hour = static_cast<int32_t>((stamp >> 6) & 0x1F);
  t.day = static_cast<int32_t>((stamp >> 11) & 0x1F);
  t.month = static_cast<int32_t>((stamp >> 16) & 0x0F) + 1;
  t.year = static_cast<int32_t>((stamp >> 20) & 0x1FF) + 1900;
  // A uint32_t shifted right by 29 leaves just 3 bits, so this field needs no mask.
  t.day_of_week = static_cast<int32_t>(stamp >> 29);
  return t;
}

void BuildBlock(const std::string& name, uint16_t stored_flag, uint32_t time_stamp,
                uint8_t out[kBlockSize]) {
  // Zeroing first makes the name padding and the unused gaps zero. Cutting the name to 23 bytes
  // (56..78) keeps byte 79 zero, ahead of the tag at 80.
  std::memset(out, 0, kBlockSize);
  std::memcpy(out, kBanner, kBannerLength);
  std::memcpy(out + kNameOffset, name.data(),
              name.size() < kMaxNameLength ? name.size() : kMaxNameLength);
  std::memcpy(out + kTagOffset, kTag, 4);
  // These are the fixed values 3, 1 and 1 at offsets 84, 88 and 94 shown in the header's layout.
  PutU16(out + 84, 3);
  PutU16(out + kStoredFlagOffset, stored_flag);
  PutU16(out + 88, 1);
  PutU32(out + kTimeStampOffset, time_stamp);
  PutU16(out + 94, 1);
}

bool IsIdentified(const uint8_t block[kIdentifiedSize]) {
  // Banner and its zero (offset 51); offsets 52..55 are not compared.
  if (std::memcmp(block, kBanner, kBannerLength + 1) != 0) return false;
  if (std::memcmp(block + kTagOffset, kTag, 4) != 0) return false;
  // An empty name is rejected. The memchr below scans bytes 56..79 and needs a zero among them.
  if (block[kNameOffset] == 0) return false;
  // The name must end inside its field, so that it never runs into the tag.
  return std::memchr(block + kNameOffset, 0, kMaxNameLength + 1) != nullptr;
}

}  // namespace nqbundle
