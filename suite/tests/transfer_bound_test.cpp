// The byte bound of a package's transfer: what zlib's worst case and the
// package's own parts add to the unpacked size.
#include "transfer_bound.h"

#include <gtest/gtest.h>

namespace {

// Each row's want is the implementation's sum worked by hand. For example, 16 KiB gives 16384>>12
// = 4 and 16384>>14 = 1, so the sum is 125 + 1 + 16384 + 4 + 1 + 13. The 4095 and 4096 rows sit on
// either side of the first n>>12 step.
TEST(PackageTransferBoundTest, AddsZlibsWorstCaseAndThePackagesParts) {
  // 96 block + 21 record + 8 trailer = 125, plus the name, plus compressBound(n).
  const struct {
    const char* row;
    long long unpacked;
    const char* name;
    // -1 marks inputs the bound refuses: a negative size, or one above 1<<60.
    long long want;
  } cases[] = {
      {"empty file", 0, "a.txt", 125 + 5 + 13},
      {"one byte", 1, "a", 125 + 1 + 1 + 13},
      {"4095 bytes: no block term yet", 4095, "readme.txt", 125 + 10 + 4095 + 13},
      {"4096 bytes", 4096, "readme.txt", 125 + 10 + 4096 + 1 + 13},
      {"16 KiB", 16384, "x", 125 + 1 + 16384 + 4 + 1 + 13},
      {"64 KiB", 65536, "Tswarden.exe", 125 + 12 + 65536 + 16 + 4 + 13},
      {"200 MiB", 200LL << 20, "big.bin", 125 + 7 + (200LL << 20) + 51200 + 12800 + 6 + 13},
      {"23-character name", 100, "abcdefghijklmnopqrstuvw", 125 + 23 + 100 + 13},
      {"4 GiB - 1", 0xFFFFFFFFLL, "n",
       125 + 1 + 0xFFFFFFFFLL + (0xFFFFFFFFLL >> 12) + (0xFFFFFFFFLL >> 14) + (0xFFFFFFFFLL >> 25) + 13},
      {"negative size", -1, "a", -1},
      {"absurd size", 1LL << 62, "a", -1},
  };
  for (const auto& c : cases) {
    // The row text names the failing case.
    EXPECT_EQ(c.want, tess::PackageTransferBound(c.unpacked, c.name)) << c.row;
  }
}

TEST(PackageTransferBoundTest, TheBoundAlwaysExceedsTheUnpackedSize) {
  // 1LL << 60 is the largest size accepted, so the sums there must not overflow.
  for (long long n : {0LL, 1LL, 1000LL, 1LL << 20, 1LL << 32, 1LL << 60}) {
    EXPECT_GT(tess::PackageTransferBound(n, "n"), n) << n;
  }
}

TEST(PackageTransferBoundTest, ConfigurationPackagesHaveA64MiBCap) {
  // This bound is fixed because no manifest line gives these packages' sizes.
  EXPECT_EQ(64LL * 1024 * 1024, tess::kConfigurationPackageBound);
}

}  // namespace
