// A package that declares a huge entry behind a few bytes of packed data is
// refused without allocating what it declares. This executable runs with the
// AddressSanitizer's allocator limited to 256 MiB per allocation, returning
// null beyond that: a reader that allocated the declared length would fail
// with kNoMemory instead of finding the damage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "nqbundle.h"
#include "package_reader.h"
#include "test_support.h"

#if !defined(__has_feature)
#error "built with the AddressSanitizer only (the native preset)"
#elif !__has_feature(address_sanitizer)
#error "built with the AddressSanitizer only (the native preset)"
#endif

extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=256:allocator_may_return_null=1";
}

namespace {

using nqbundle::ReadStatus;

TEST(MemoryLimit, IsInForce) {
  void* block = std::malloc(size_t{512} << 20);
  EXPECT_EQ(block, nullptr) << "without the limit the tests below prove nothing";
  std::free(block);
}

TEST(MemoryLimit, AHugeDeclaredEntryIsRefusedWithoutAllocatingIt) {
  nqtest::TempFolder folder;
  nqtest::CurrentDirectory cwd(folder.path());
  const std::string stream = nqtest::Compress(nqtest::TextBytes(5000, 1));
  const std::string device = "/dev/null";
  const struct {
    const char* what;
    std::string packed;
    uint32_t unpacked_length;
    uint16_t flag;
    bool damage_body;
    ReadStatus want;
  } cases[] = {
      {"4 GiB declared, 5000 bytes of zlib stream", stream, 0xFFFFFFFFu, 0, false, ReadStatus::kBadData},
      {"4 GiB declared, damaged body", stream, 0xFFFFFFFFu, 0, true, ReadStatus::kBadChecksum},
      {"1 GiB declared, raw bytes", "raw bytes, not zlib", 1u << 30, 0, false, ReadStatus::kBadData},
      {"4 GiB declared, stored flag", "tiny", 0xFFFFFFFFu, 1, false, ReadStatus::kBadRecord},
  };
  const std::string package = folder.Join("huge.ui");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nqtest::HandMade made;
    made.name = "huge.bin";
    made.packed = c.packed;
    made.unpacked_length = c.unpacked_length;
    made.stored_flag = c.flag;
    std::string bytes = nqtest::BuildPackage(made);
    if (c.damage_body) bytes[130] = static_cast<char>(bytes[130] ^ 1);
    nqtest::WriteBytes(package, bytes);
    nqbundle::EntryInfo info;
    EXPECT_EQ(nqbundle::CheckPackage(package.c_str(), &info), c.want) << "entry discarded";
    EXPECT_EQ(nqbundle::UnpackPackage(package.c_str(), device.c_str(), &info), c.want)
        << "entry held in memory for a device";
    EXPECT_EQ(nqbundle::UnpackPackage(package.c_str(), nullptr, &info), c.want) << "entry beside the package";
    EXPECT_EQ(nqbundle::UnpackPackage(package.c_str(), nullptr, &info, nqbundle::OutputWay::kNoFileBeside), c.want)
        << "entry straight into a new output";
    EXPECT_EQ(NqUnpackUI_FileSize(package.c_str()), 0u);
    EXPECT_EQ(nqtest::ListFolder(folder.path()), "huge.ui") << "nothing written";
  }
}

}  // namespace
