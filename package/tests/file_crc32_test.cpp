// CRC-32 of files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "nqbundle.h"
#include "test_support.h"

namespace {

// Empty input gives 0. The next two rows are known values, and a 1 MiB random file is checked
// against zlib's crc32.
TEST(FileCrc32, KnownValuesAndZlibAgreement) {
  nqtest::TempFolder folder;
  const std::string random = nqtest::RandomBytes(1 << 20, 8);
  const struct {
    const char* what;
    std::string data;
    uint32_t want;
  } cases[] = {
      {"empty", "", 0},
      {"check value", "123456789", 0xCBF43926u},
      {"abc", "abc", 0x352441C2u},
      {"1 MiB of random bytes", random,
       static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(random.data()), static_cast<uInt>(random.size())))},
  };
  for (const auto& c : cases) {
    // Every case rewrites the same path, so each result comes from that case's bytes alone.
    const std::string path = folder.Join("f.bin");
    nqtest::WriteBytes(path, c.data);
    EXPECT_EQ(NqMakeCRC32(path.c_str()), c.want) << c.what;
  }
}

TEST(FileCrc32, FilesOfManyBlocksAreReadWhole) {
  nqtest::TempFolder folder;
  // Many read blocks, the last one short.
  std::string data = nqtest::RandomBytes((64u << 20) + 4099, 9);
  const uint32_t want = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  nqtest::WriteBytes(folder.Join("big.bin"), data);
  // Freed before the call; only the expected value is still needed.
  data.clear();
  EXPECT_EQ(NqMakeCRC32(folder.Join("big.bin").c_str()), want);
}

TEST(FileCrc32, WhatCannotBeReadGivesAllBitsSet) {
  nqtest::TempFolder folder;
  EXPECT_EQ(NqMakeCRC32(folder.Join("missing.bin").c_str()), 0xFFFFFFFFu);
  // A folder and a null path also fail with all bits set.
  EXPECT_EQ(NqMakeCRC32(folder.path().c_str()), 0xFFFFFFFFu) << "a folder";
  EXPECT_EQ(NqMakeCRC32(nullptr), 0xFFFFFFFFu);
}

}  // namespace
