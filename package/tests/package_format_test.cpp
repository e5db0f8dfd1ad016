// The package format's building blocks: checksum, scramble, layout.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "body_scramble.h"
#include "package_checksum.h"
#include "package_layout.h"
#include "test_support.h"

namespace {

using namespace nqbundle;

using nqtest::PlainChecksum;
using nqtest::PlainScramble;

// Runs the library's one-shot checksum over a string's bytes, embedded zero bytes included, so
// cases can be written as string literals.
uint32_t Fast(const std::string& d) {
  return PackageChecksum(reinterpret_cast<const uint8_t*>(d.data()), d.size());
}

// Up to four bytes, the checksum is just those bytes read little-endian, so "abc" gives 0x00636261
// and an empty input gives 0. From the fifth byte on, the first four are XORed with the mixing
// constant once. Each further byte b then steps h to h ^ (h << 1) ^ b, which the "abcde" case
// writes out for its single step.
TEST(PackageChecksum, KnownValues) {
  const struct {
    std::string data;
    uint32_t want;
  } cases[] = {
      {"", 0},
      {"a", 0x61},
      {"abc", 0x00636261},
      {"abcd", 0x64636261},
      {std::string("\xff\x00\x01", 3), 0x0100FF},
      // five bytes: the constant, then one step
      {"abcde", (0x64636261u ^ kChecksumMixingConstant) ^ ((0x64636261u ^ kChecksumMixingConstant) << 1) ^ 'e'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fast(c.data), c.want) << "data \"" << c.data << "\"";
  }
}

// Lengths 0 to 200 cover every short case and the switch at four bytes, and the larger ones sit
// around 256, 4096 and 65536 and go past a million. Each length gets its own seed (n * 31 + 1), so
// the data differs between lengths yet repeats between runs.
TEST(PackageChecksum, EqualsThePlainLoopOnRandomInputsOfManyLengths) {
  std::mt19937 rng(7);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n : {255u, 256u, 257u, 1000u, 4095u, 65536u, 65541u, 1000003u}) lengths.push_back(n);
  for (size_t n : lengths) {
    const std::string data = nqtest::RandomBytes(n, static_cast<uint32_t>(n * 31 + 1));
    ASSERT_EQ(Fast(data), PlainChecksum(data)) << "length " << n;
    // The same bytes handed over in random pieces.
    ChecksumFold fold;
    size_t at = 0;
    while (at < n) {
      // Pieces are 1 to 100 bytes, with the last one cut to what remains, so piece boundaries fall
      // inside the first four bytes as well as after them.
      const size_t piece = std::min<size_t>(n - at, rng() % 100 + 1);
      fold.Update(reinterpret_cast<const uint8_t*>(data.data()) + at, piece);
      at += piece;
    }
    ASSERT_EQ(fold.Value(), PlainChecksum(data)) << "length " << n << " in pieces";
  }
}

// Append must give the checksum of the two inputs back to back. The splits include empty sides and
// left parts of one to four bytes, still in the raw little-endian stage when the right side is
// appended, as well as long parts on either side. size() has to add up too.
TEST(PackageChecksum, AppendingAFoldEqualsTheConcatenation) {
  const size_t splits[][2] = {{0, 0}, {0, 9}, {1, 1}, {2, 5}, {3, 200}, {4, 4}, {96, 117}, {117, 3}, {31, 33}, {100, 0}};
  for (const auto& split : splits) {
    const std::string a = nqtest::RandomBytes(split[0], 1), b = nqtest::RandomBytes(split[1], 2);
    ChecksumFold left, right;
    left.Update(reinterpret_cast<const uint8_t*>(a.data()), a.size());
    right.Update(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    left.Append(right);
    EXPECT_EQ(left.Value(), PlainChecksum(a + b)) << "lengths " << split[0] << " + " << split[1];
    EXPECT_EQ(left.size(), a.size() + b.size());
  }
}

// Each of the 150 random bytes in turn has its lowest bit, its top bit or all eight bits flipped.
// None of the 450 changed inputs may keep the original checksum.
TEST(PackageChecksum, EverySingleByteChangeChangesIt) {
  const std::string data = nqtest::RandomBytes(150, 3);
  const uint32_t original = Fast(data);
  for (size_t i = 0; i < data.size(); ++i) {
    for (int delta : {1, 0x80, 0xFF}) {
      std::string changed = data;
      changed[i] = static_cast<char>(changed[i] ^ delta);
      ASSERT_NE(Fast(changed), original) << "byte " << i << " xor " << delta;
    }
  }
}

// Each scramble window i XORs the key k + i * s (mod 65536) into bytes i and i + 1. A byte's
// result therefore depends only on its offset, the keys and whether a later byte exists. That is
// why BodyScrambler takes the total length n, and why pieces given with their offsets may be
// applied in any order.
TEST(BodyScramble, EqualsThePlainLoopForAnyLengthKeysAndPieces) {
  std::mt19937 rng(11);
  const uint16_t keys[][2] = {{0, 0}, {0x1234, 0x5678}, {0xFFFF, 1}, {0x8000, 0xFFFF}, {7, 0x100}};
  std::vector<size_t> lengths = {0, 1, 2, 3, 4, 31, 32, 33, 1000, 65535, 65536, 65537, 65538, 200003};
  for (const auto& key : keys) {
    for (size_t n : lengths) {
      const std::string original = nqtest::RandomBytes(n, static_cast<uint32_t>(n));
      std::string want = original;
      PlainScramble(want, key[0], key[1]);
      std::string whole = original;
      ScrambleBody(reinterpret_cast<uint8_t*>(&whole[0]), whole.size(), key[0], key[1]);
      ASSERT_EQ(whole, want) << "length " << n << " k " << key[0] << " s " << key[1];
      // Pieces in a shuffled order give the same result.
      std::vector<std::pair<size_t, size_t>> pieces;
      for (size_t at = 0; at < n;) {
        // Pieces run from 1 to 70000 bytes, so one piece can exceed 65536 bytes and a one-byte
        // piece can sit between two windows.
        const size_t piece = std::min<size_t>(n - at, rng() % 70000 + 1);
        pieces.emplace_back(at, piece);
        at += piece;
      }
      std::shuffle(pieces.begin(), pieces.end(), rng);
      std::string pieced = original;
      const BodyScrambler scrambler(key[0], key[1], n);
      for (const auto& p : pieces) scrambler.Apply(reinterpret_cast<uint8_t*>(&pieced[p.first]), p.second, p.first);
      ASSERT_EQ(pieced, want) << "length " << n << " in " << pieces.size() << " pieces";
    }
  }
}

// Every window XORs a key into its bytes, so a second pass with the same keys cancels the first.
// Bodies of 0 or 1 byte have no window and stay as they are, hence a change is only required from
// two bytes on.
TEST(BodyScramble, TwiceRestoresTheBytes) {
  for (size_t n : {0u, 1u, 2u, 5u, 4096u, 70000u}) {
    const std::string original = nqtest::RandomBytes(n, 5);
    std::string data = original;
    ScrambleBody(reinterpret_cast<uint8_t*>(&data[0]), n, 0xBEEF, 0x0F0F);
    if (n >= 2) {
      EXPECT_NE(data, original) << "length " << n;
    }
    ScrambleBody(reinterpret_cast<uint8_t*>(&data[0]), n, 0xBEEF, 0x0F0F);
    EXPECT_EQ(data, original) << "length " << n;
  }
}

// With two bytes there is only window 0. Its key's high byte 0xA1 goes into byte 0 and its low
// byte 0xB2 into byte 1, and the step 0x1111 never affects anything.
TEST(BodyScramble, ATwoByteBodyMeetsOneWindowOnly) {
  std::string data("\x10\x20", 2);
  ScrambleBody(reinterpret_cast<uint8_t*>(&data[0]), 2, 0xA1B2, 0x1111);
  EXPECT_EQ(static_cast<uint8_t>(data[0]), 0x10 ^ 0xA1);
  EXPECT_EQ(static_cast<uint8_t>(data[1]), 0x20 ^ 0xB2);
}

// The start key is the checksum's high 16 bits and the step is its low 16 bits: 0x12345678 gives
// 0x1234 and 0x5678.
TEST(BodyScramble, KeysComeFromTheChecksum) {
  EXPECT_EQ(ScrambleStart(0x12345678), 0x1234);
  EXPECT_EQ(ScrambleStep(0x12345678), 0x5678);
}

// The packed fields are: minute in bits 0-5, hour 6-10, day 11-15, month minus one 16-19, year
// minus 1900 20-28 and day of week 29-31. The second is not stored. For example, 2024-01-15 10:30
// on day 1 has month field 0 and year field 124.
TEST(PackageLayout, TimeStampFields) {
  const struct {
    NqkTime time;
    uint32_t want;
  } cases[] = {
      // second, minute, hour, day, month, year, day of week
      {{0, 30, 10, 15, 1, 2024, 1}, 30u | 10u << 6 | 15u << 11 | 0u << 16 | 124u << 20 | 1u << 29},
      {{59, 59, 23, 31, 12, 2099, 6}, 59u | 23u << 6 | 31u << 11 | 11u << 16 | 199u << 20 | 6u << 29},
      {{0, 0, 0, 1, 1, 1900, 0}, 1u << 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeTimeStamp(c.time), c.want) << c.time.year << "-" << c.time.month << "-" << c.time.day;
    // The decoded second is not compared, since encoding drops it.
    const NqkTime back = DecodeTimeStamp(c.want);
    EXPECT_EQ(back.year, c.time.year);
    EXPECT_EQ(back.month, c.time.month);
    EXPECT_EQ(back.day, c.time.day);
    EXPECT_EQ(back.hour, c.time.hour);
    EXPECT_EQ(back.minute, c.time.minute);
    EXPECT_EQ(back.day_of_week, c.time.day_of_week);
  }
}

// In the block, the banner fills bytes 0-50 and zeros run to 55. The name is a zero-ended string
// from 56, with byte 79 zero, and the tag sits at 80-83. Little-endian fields follow from 84, with
// the flag 1 landing at 86 and the time stamp 0x11223344 at 90-93.
TEST(PackageLayout, BlockAndRecordBytes) {
  uint8_t block[kBlockSize];
  BuildBlock("engine.cfg", 1, 0x11223344, block);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 51), kBanner);
  for (size_t i = 51; i < 56; ++i) EXPECT_EQ(block[i], 0) << "offset " << i;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 56)), "engine.cfg");
  EXPECT_EQ(block[79], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 80), 4), "UI.1");
  const uint8_t tail[] = {3, 0, 1, 0, 1, 0, 0x44, 0x33, 0x22, 0x11, 1, 0};
  EXPECT_EQ(std::memcmp(block + 84, tail, sizeof(tail)), 0);

  // An entry record is 21 bytes: the three-letter tag, the name length as 16 bits, then the packed
  // checksum, unpacked checksum, packed length and unpacked length as 32 bits each, all
  // little-endian.
  EntryRecord record;
  record.name_length = 10;
  record.packed_checksum = 0xA1A2A3A4;
  record.unpacked_checksum = 0xB1B2B3B4;
  record.packed_length = 0x01020304;
  record.unpacked_length = 0x05060708;
  uint8_t bytes[kRecordSize];
  EncodeRecord(record, bytes);
  const uint8_t want[kRecordSize] = {'N', 'Q', 'C', 10, 0, 0xA4, 0xA3, 0xA2, 0xA1, 0xB4, 0xB3,
                                     0xB2, 0xB1, 4, 3, 2, 1, 8, 7, 6, 5};
  EXPECT_EQ(std::memcmp(bytes, want, kRecordSize), 0);
  EntryRecord back;
  ASSERT_TRUE(DecodeRecord(bytes, &back));
  EXPECT_EQ(back.unpacked_length, record.unpacked_length);
  // A changed third tag letter makes DecodeRecord fail.
  bytes[2] = 'X';
  EXPECT_FALSE(DecodeRecord(bytes, &back));
}

// IsIdentified compares the banner with its zero end at 51, skips 52-55 and checks the tag. It
// also needs a non-empty name that ends with a zero before offset 80. Each case changes one byte
// of an intact block.
TEST(PackageLayout, IdentificationCheck) {
  uint8_t good[kBlockSize];
  BuildBlock("a.cfg", 0, 0, good);
  const struct {
    const char* what;
    size_t offset;
    uint8_t value;
    bool want;
  } cases[] = {
      {"intact", 0, good[0], true},
      {"banner letter", 10, 'x', false},
      {"banner end zero", 51, 'x', false},
      {"offset 52 is not compared", 52, 'x', true},
      {"offset 55 is not compared", 55, 'x', true},
      {"tag", 82, '2', false},
      {"empty name", 56, 0, false},
  };
  for (const auto& c : cases) {
    uint8_t block[kBlockSize];
    std::memcpy(block, good, kBlockSize);
    block[c.offset] = c.value;
    EXPECT_EQ(IsIdentified(block), c.want) << c.what;
  }
  // A name that fills its field up to the tag never ends: refused.
  uint8_t block[kBlockSize];
  std::memcpy(block, good, kBlockSize);
  // 24 name characters fill offsets 56-79 and leave no zero before the tag. A zero at 79 leaves 23
  // characters, which fit.
  std::memset(block + 56, 'n', 24);
  EXPECT_FALSE(IsIdentified(block));
  block[79] = 0;
  EXPECT_TRUE(IsIdentified(block)) << "23 characters fit";
}

}  // namespace
