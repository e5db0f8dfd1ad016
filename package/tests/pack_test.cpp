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

const std::string kData = NQBUNDLE_TEST_DATA;

uint16_t U16(const std::string& s, size_t at) {
  return nqbundle::GetU16(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
uint32_t U32(const std::string& s, size_t at) {
  return nqbundle::GetU32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

class PackTest : public ::testing::Test {
 protected:
  nqtest::TempFolder folder_;
  nqtest::CurrentDirectory cwd_{folder_.path()};
};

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
    EXPECT_EQ(bytes.size(), 96 + 21 + 9 + packed_length + 8u);
    EXPECT_EQ(opened.total_length, bytes.size() - 8);
    const std::string plain = opened.block + opened.body;
    EXPECT_EQ(opened.checksum, nqbundle::PackageChecksum(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));

    EXPECT_EQ(NqIsPackUI(package.c_str()), 1);
    EXPECT_EQ(NqUnpackUI_FileSize(package.c_str()), c.data.size());
    ASSERT_EQ(NqUnpackUI(package.c_str(), output.c_str()), 1);
    EXPECT_TRUE(ReadBytes(output) == c.data) << "unpacked bytes differ";
  }
}

TEST_F(PackTest, TheTimeStampIsTheLocalTimeOfPacking) {
  const std::string source = folder_.Join("t.txt"), package = folder_.Join("t.ui");
  WriteBytes(source, "time");
  NqkTime before, after;
  NqkGetCurrentTime(&before);
  ASSERT_EQ(NqPackUI(source.c_str(), package.c_str()), 1);
  NqkGetCurrentTime(&after);
  const NqkTime stamp = nqbundle::DecodeTimeStamp(U32(ReadBytes(package), 90));
  const auto minutes = [](const NqkTime& t) { return ((t.year * 12 + t.month) * 31 + t.day) * 1440 + t.hour * 60 + t.minute; };
  EXPECT_GE(minutes(stamp), minutes(before));
  EXPECT_LE(minutes(stamp), minutes(after));
  EXPECT_TRUE(stamp.day_of_week == before.day_of_week || stamp.day_of_week == after.day_of_week);
}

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

TEST_F(PackTest, EntryNameRules) {
  const std::string s = nqtest::Separator();
  const struct {
    std::string file;
    bool packs;
  } cases[] = {
      {std::string(23, 'n'), true},
      {std::string(24, 'n'), false},
      {"plain.cfg", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    nqtest::TempFolder inner;
    nqtest::CurrentDirectory here(inner.path());
    WriteBytes(inner.Join(c.file), "data");
    // No separator in the source path: the whole path is the name.
    EXPECT_EQ(NqPackUI(c.file.c_str(), "out.ui"), c.packs ? 1 : 0);
    if (c.packs) {
      EXPECT_STREQ(NqUnpackUI_FileName("out.ui"), c.file.c_str());
      EXPECT_EQ(nqtest::ListFolder(inner.path()), c.file < "out.ui" ? c.file + " out.ui" : "out.ui " + c.file);
    } else {
      EXPECT_EQ(nqtest::ListFolder(inner.path()), c.file) << "nothing touched, not even nqc.tmp";
    }
  }
  // A source path that ends with a separator has no name.
  EXPECT_EQ(NqPackUI((folder_.path() + s).c_str(), folder_.Join("x.ui").c_str()), 0);
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "");
}

TEST_F(PackTest, FailuresReportZero) {
  const std::string source = folder_.Join("src.txt");
  WriteBytes(source, "payload");
  {
    SCOPED_TRACE("missing source");
    EXPECT_EQ(NqPackUI(folder_.Join("missing.txt").c_str(), folder_.Join("a.ui").c_str()), 0);
    EXPECT_FALSE(nqtest::Exists(folder_.Join("a.ui")));
    NqkDeleteFile("nqc.tmp");
  }
  {
    SCOPED_TRACE("package in a missing folder: the work file remains");
    EXPECT_EQ(NqPackUI(source.c_str(), folder_.Join("no" + nqtest::Separator() + "b.ui").c_str()), 0);
    EXPECT_EQ(ReadBytes(folder_.Join("nqc.tmp")).size(), 96 + 21 + 7 + 7u) << "the unscrambled package";
  }
  {
    SCOPED_TRACE("work file cannot be created");
    nqtest::TempFolder inner;
    nqtest::CurrentDirectory here(inner.path());
    ASSERT_EQ(NqkMakeDirectory("nqc.tmp"), 1);  // a folder where the work file should go
    EXPECT_EQ(NqPackUI(source.c_str(), inner.Join("c.ui").c_str()), 0);
    EXPECT_FALSE(nqtest::Exists(inner.Join("c.ui")));
  }
}

TEST_F(PackTest, TheWorkFileIsNeverTheSourceOrThePackage) {
  // "nqc.tmp" in the current folder is created or truncated for every pack:
  // a source or package that is that file is refused and keeps its bytes.
  const std::string s = nqtest::Separator();
  const struct {
    const char* what;
    std::string source;
    std::string package;
  } cases[] = {
      {"source by its plain name", "nqc.tmp", folder_.Join("a.ui")},
      {"source by its full path", folder_.Join("nqc.tmp"), folder_.Join("a.ui")},
      {"source through a dotted path", "." + s + "nqc.tmp", folder_.Join("a.ui")},
      {"package by its plain name", folder_.Join("src.txt"), "nqc.tmp"},
      {"package by its full path", folder_.Join("src.txt"), folder_.Join("nqc.tmp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder_.Join("nqc.tmp"), "precious");
    WriteBytes(folder_.Join("src.txt"), "payload");
    EXPECT_EQ(NqPackUI(c.source.c_str(), c.package.c_str()), 0);
    EXPECT_EQ(ReadBytes(folder_.Join("nqc.tmp")), "precious");
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "nqc.tmp src.txt");
  }
  {
    SCOPED_TRACE("package naming the work file before it exists");
    NqkDeleteFile(folder_.Join("nqc.tmp").c_str());
    EXPECT_EQ(NqPackUI(folder_.Join("src.txt").c_str(), ("." + s + "nqc.tmp").c_str()), 0);
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "src.txt");
  }
  {
    SCOPED_TRACE("a missing source named like the work file");
    EXPECT_EQ(NqPackUI("nqc.tmp", folder_.Join("a.ui").c_str()), 0);
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "src.txt");
  }
}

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
