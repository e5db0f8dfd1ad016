// Packing through the exported functions, on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nqbundle.h"
#include "package_checksum.h"
#include "package_layout.h"
#include "package_writer.h"
#include "test_support.h"

namespace {

using nqtest::ReadBytes;
using nqtest::WriteBytes;

// The test data folder comes from a build definition. The sample and golden packages are read from
// it.
const std::string kData = NQBUNDLE_TEST_DATA;

// U16 and U32 read fields through the library's own GetU16 and GetU32, so these checks use the
// same byte order as the packer.
uint16_t U16(const std::string& s, size_t at) {
  return nqbundle::GetU16(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
uint32_t U32(const std::string& s, size_t at) {
  return nqbundle::GetU32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

// The temporary folder is also the current directory, which is where the nqc.tmp work file is
// made.
class PackTest : public ::testing::Test {
 protected:
  nqtest::TempFolder folder_;
  nqtest::CurrentDirectory cwd_{folder_.path()};
};

// An entry is stored when packing it with zlib does not pay: empty, one byte, random bytes, or
// data that is already a zlib stream. Text is compressed. Every case must unpack to the original
// bytes.
TEST_F(PackTest, RoundTripsKeepTheBytesAndChooseStoredOrZlib) {
  const struct {
    const char* what;
    std::string data;
    bool stored;
  } cases[] = {
      {"empty file", "", true},
      {"one byte", "x", true},
      {"text", nqtest::TextBytes(100000, 1), false},
      {"random bytes", nqtest::RandomBytes(100000, 2), true},
      {"text over several read chunks", nqtest::TextBytes(3 * 1024 * 1024 + 17, 3), false},
      {"random over several read chunks", nqtest::RandomBytes(2 * 1024 * 1024 + 5, 4), true},
      // Already a zlib stream: stored, and read back as these very bytes.
      {"a zlib stream", nqtest::Compress(nqtest::TextBytes(20000, 5)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = folder_.Join("entry.dat");
    const std::string package = folder_.Join("entry.ui");
    const std::string output = folder_.Join("out.dat");
    WriteBytes(source, c.data);
    ASSERT_EQ(NqPackUI(source.c_str(), package.c_str()), 1);
    EXPECT_FALSE(nqtest::Exists(folder_.Join("nqc.tmp"))) << "the work file is removed";

    const std::string bytes = ReadBytes(package);
    const nqtest::Opened opened = nqtest::OpenPackageBytes(bytes);
    // The package opens with a 96-byte block that holds the stored flag at offset 86. The body
    // holds "NQC", the name length at 3, the packed checksum at 5, the unpacked checksum at 9, the
    // packed length at 13, the unpacked length at 17, and the name at 21. The packed data follows
    // the name at 21 + 9 = 30.
    EXPECT_EQ(U16(opened.block, 86), c.stored ? 1 : 0) << "stored flag";
    EXPECT_EQ(opened.body.substr(0, 3), "NQC");
    EXPECT_EQ(U16(opened.body, 3), 9) << "name length";
    const uint32_t packed_length = U32(opened.body, 13), unpacked_length = U32(opened.body, 17);
    EXPECT_EQ(unpacked_length, c.data.size());
    EXPECT_EQ(opened.body.substr(21, 9), "entry.dat");
    const std::string packed = opened.body.substr(30);
    EXPECT_EQ(packed.size(), packed_length);
    EXPECT_EQ(packed, c.stored ? c.data : nqtest::Compress(c.data)) << "zlib's compress() output";
    EXPECT_EQ(U32(opened.body, 5), nqbundle::PackageChecksum(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()));
    EXPECT_EQ(U32(opened.body, 9), nqbundle::PackageChecksum(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()));
    // Size is block 96 + header 21 + name + packed data + an 8-byte trailer. For the empty file
    // that is 96 + 21 + 9 + 0 + 8 = 134. total_length leaves out the trailer, and the trailer
    // checksum covers the block and the body.
    EXPECT_EQ(bytes.size(), 96 + 21 + 9 + packed_length + 8u);
    EXPECT_EQ(opened.total_length, bytes.size() - 8);
    const std::string plain = opened.block + opened.body;
    EXPECT_EQ(opened.checksum, nqbundle::PackageChecksum(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));

    EXPECT_EQ(NqIsPackUI(package.c_str()), 1);
    EXPECT_EQ(NqUnpackUI_FileSize(package.c_str()), c.data.size());
    // After the layout checks the package is read back through the exported functions, and the
    // unpacked file must equal the source.
    ASSERT_EQ(NqUnpackUI(package.c_str(), output.c_str()), 1);
    EXPECT_TRUE(ReadBytes(output) == c.data) << "unpacked bytes differ";
  }
}

// The stamp is read at offset 90 and must fall between the clock readings taken just before and
// just after packing. The day of week may match either reading, in case packing crosses midnight.
TEST_F(PackTest, TheTimeStampIsTheLocalTimeOfPacking) {
  const std::string source = folder_.Join("t.txt"), package = folder_.Join("t.ui");
  WriteBytes(source, "time");
  NqkTime before, after;
  NqkGetCurrentTime(&before);
  ASSERT_EQ(NqPackUI(source.c_str(), package.c_str()), 1);
  NqkGetCurrentTime(&after);
  const NqkTime stamp = nqbundle::DecodeTimeStamp(U32(ReadBytes(package), 90));
  // The key weights year, month, day, hour and minute in that order, counting every month as 31
  // days. It is not a real elapsed time, but it orders two stamps the way the calendar does.
  const auto minutes = [](const NqkTime& t) { return ((t.year * 12 + t.month) * 31 + t.day) * 1440 + t.hour * 60 + t.minute; };
  EXPECT_GE(minutes(stamp), minutes(before));
  EXPECT_LE(minutes(stamp), minutes(after));
  EXPECT_TRUE(stamp.day_of_week == before.day_of_week || stamp.day_of_week == after.day_of_week);
}

// PackFile with a fixed time must give the golden package's exact bytes: sample.txt against
// sample.ui and random.bin against random.ui.
TEST_F(PackTest, AFixedTimeReproducesTheGoldenPackages) {
  // Made once by nqpack with --time 2024-01-15T10:30; any host must give these bytes.
  NqkTime time = {0, 30, 10, 15, 1, 2024, 1};
  for (const char* name : {"sample", "random"}) {
    SCOPED_TRACE(name);
    const std::string input = kData + nqtest::Separator() + name + (std::string(name) == "sample" ? ".txt" : ".bin");
    const std::string golden = ReadBytes(kData + nqtest::Separator() + name + ".ui");
    ASSERT_FALSE(golden.empty());
    nqbundle::PackInfo info;
    const std::string package = folder_.Join("golden.ui");
    ASSERT_EQ(nqbundle::PackFile(input.c_str(), package.c_str(), &time, &info), nqbundle::PackStatus::kOk);
    EXPECT_TRUE(ReadBytes(package) == golden) << "package differs from the golden one";
  }
}

// Up to 23 characters packs and 24 does not. Windows device names are refused in either case and
// with an extension, and so are names ending in a dot or a space.
TEST_F(PackTest, EntryNameRules) {
  const std::string s = nqtest::Separator();
  const struct {
    std::string file;
    bool packs;
  } cases[] = {
      {std::string(23, 'n'), true},
      {std::string(24, 'n'), false},
      {"plain.cfg", true},
      // Names that would not unpack into a file of that name on Windows.
      {"NUL", false}, {"nul", false}, {"con.txt", false}, {"CON.TXT", false}, {"com1.cfg", false},
      {"LPT9", false}, {"conout$", false}, {"trailing.", false}, {"trailing ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.file + "\"");
    nqtest::TempFolder inner;
    // Each case gets its own folder as the current directory, so the relative name resolves there
    // and the listing shows only that case's files.
    nqtest::CurrentDirectory here(inner.path());
    // The name is refused before the source is opened, so it need not exist.
    if (c.packs) WriteBytes(inner.Join(c.file), "data");
    // No separator in the source path: the whole path is the name.
    EXPECT_EQ(NqPackUI(c.file.c_str(), "out.ui"), c.packs ? 1 : 0);
    if (c.packs) {
      EXPECT_STREQ(NqUnpackUI_FileName("out.ui"), c.file.c_str());
      // The listing is in name order, so "plain.cfg" comes after "out.ui" while a run of 'n'
      // characters comes before it.
      EXPECT_EQ(nqtest::ListFolder(inner.path()), c.file < "out.ui" ? c.file + " out.ui" : "out.ui " + c.file);
    } else {
      EXPECT_EQ(nqtest::ListFolder(inner.path()), "") << "nothing made, not even nqc.tmp";
    }
  }
  // A source path that ends with a separator has no name.
  EXPECT_EQ(NqPackUI((folder_.path() + s).c_str(), folder_.Join("x.ui").c_str()), 0);
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "");
}

// Every failure returns 0 and leaves no nqc.tmp and no package.
TEST_F(PackTest, FailuresReportZeroAndLeaveNoWorkFile) {
  const std::string source = folder_.Join("src.txt");
  WriteBytes(source, "payload");
  const struct {
    const char* what;
    std::string source;
    std::string package;
    std::string left;
  } cases[] = {
      {"missing source", folder_.Join("missing.txt"), folder_.Join("a.ui"), "src.txt"},
      {"package in a missing folder", source, folder_.Join("no" + nqtest::Separator() + "b.ui"), "src.txt"},
      {"package path is a folder", source, folder_.Join("dir.ui"), "dir.ui src.txt"},
  };
  // The folder dir.ui exists before the loop, so the third case finds a folder at the package
  // path. It is removed before each listing check and made again for the next case.
  NqkMakeDirectory(folder_.Join("dir.ui").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NqPackUI(c.source.c_str(), c.package.c_str()), 0);
    NqkRemoveDirectory(folder_.Join("dir.ui").c_str());
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "src.txt") << "no nqc.tmp, nothing beside the package";
    NqkMakeDirectory(folder_.Join("dir.ui").c_str());
  }
}

// Each case puts back the original package and a fresh source, then makes the pack fail in its own
// way: no source, an entry name refused for Windows, a folder named nqc.tmp where the work file
// goes, or a read-only package.
TEST_F(PackTest, AFailedPackLeavesTheOldPackageAsItWas) {
  const std::string s = nqtest::Separator();
  const std::string old_package = ReadBytes(kData + s + "sample.ui");
  ASSERT_FALSE(old_package.empty());
  const struct {
    const char* what;
    std::string source;
    bool work_folder;      // a folder named nqc.tmp is in the way
    bool package_readonly;
    std::string left;      // the folder afterwards
  } cases[] = {
      {"missing source", folder_.Join("missing.txt"), false, false, "a.ui src.txt"},
      {"unsafe entry name", folder_.Join("nul.txt"), false, false, "a.ui src.txt"},
      {"work file in the way", folder_.Join("src.txt"), true, false, "a.ui nqc.tmp src.txt"},
      {"read-only package", folder_.Join("src.txt"), false, true, "a.ui src.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string package = folder_.Join("a.ui");
    // An earlier case may have left the package read-only, which would stop WriteBytes from
    // restoring it.
    NqkSetAttributes(package.c_str(), 0x80);  // normal again, so that it can be rewritten
    WriteBytes(package, old_package);
    WriteBytes(folder_.Join("src.txt"), nqtest::TextBytes(50000, 6));
    if (c.work_folder) NqkMakeDirectory(folder_.Join("nqc.tmp").c_str());
    if (c.package_readonly) NqkSetAttributes(package.c_str(), NQK_ATTRIBUTE_READONLY);
    EXPECT_EQ(NqPackUI(c.source.c_str(), package.c_str()), 0);
    EXPECT_TRUE(ReadBytes(package) == old_package) << "the old package as it was";
    // In the work-folder case nqc.tmp is still listed because the test made it. It is removed
    // before the next case.
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), c.left) << "no work file, nothing beside the package";
    NqkRemoveDirectory(folder_.Join("nqc.tmp").c_str());
  }
}

// The old package is longer than the new one, so a size of 96 + 21 + 5 (name "b.cfg") + 5 (stored
// "short") + 8 = 135 shows that the file was replaced whole and not overwritten in place.
TEST_F(PackTest, ANewPackageReplacesTheOldOneWhole) {
  const std::string package = folder_.Join("a.ui"), source = folder_.Join("b.cfg");
  WriteBytes(package, std::string(200000, 'x'));  // longer than the new package
  WriteBytes(source, "short");
  ASSERT_EQ(NqPackUI(source.c_str(), package.c_str()), 1);
  EXPECT_EQ(ReadBytes(package).size(), 96 + 21 + 5 + 5 + 8u);
  EXPECT_EQ(NqUnpackUI_FileSize(package.c_str()), 5u);
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "a.ui b.cfg");
}

// Packing a file onto its own path must work. Unpacking with a null output writes the entry beside
// the package under its name, which is the package path itself, so the original data replaces the
// package.
TEST_F(PackTest, APackageMayReplaceItsOwnSource) {
  const std::string path = folder_.Join("self.cfg");
  const std::string data = nqtest::TextBytes(5000, 9);
  WriteBytes(path, data);
  ASSERT_EQ(NqPackUI(path.c_str(), path.c_str()), 1);
  EXPECT_EQ(NqIsPackUI(path.c_str()), 1);
  ASSERT_EQ(NqUnpackUI(path.c_str(), nullptr), 1) << "entry self.cfg lands on the package";
  EXPECT_TRUE(ReadBytes(path) == data);
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "self.cfg");
}

}  // namespace
