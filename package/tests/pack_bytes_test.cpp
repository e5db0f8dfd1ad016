// Packing from memory and comparing a package with bytes in memory: the
// forms of packing and reading that several threads may run at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "package_reader.h"
#include "package_writer.h"
#include "test_support.h"

namespace {

using nqtest::ReadBytes;
using nqtest::WriteBytes;

// Views a string's bytes as uint8_t without copying. The pointer is valid only while the string
// lives and is unchanged.
const uint8_t* Data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Every test gets a temporary folder that is also the current directory, so relative names and any
// work file land there. cwd_ is declared after folder_, so it is built after the folder exists and
// destroyed before it. The fixed time_ makes packing deterministic, so two packages can be
// compared byte for byte.
class PackBytesTest : public ::testing::Test {
 protected:
  nqtest::TempFolder folder_;
  nqtest::CurrentDirectory cwd_{folder_.path()};
  NqkTime time_ = {0, 30, 10, 15, 1, 2024, 1};
};

// PackFile and PackBytes must produce identical packages when they are given the same data, entry
// name and time, including the same stored-or-compressed choice.
TEST_F(PackBytesTest, GivesTheSameBytesAsPackingTheFile) {
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"text", nqtest::TextBytes(100000, 1)},
      {"random: stored", nqtest::RandomBytes(100000, 2)},
      {"text over several chunks", nqtest::TextBytes(3 * 1024 * 1024 + 17, 3)},
      {"random over several chunks: stored", nqtest::RandomBytes(2 * 1024 * 1024 + 5, 4)},
      {"a zlib stream", nqtest::Compress(nqtest::TextBytes(20000, 5))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = folder_.Join("entry.dat");
    WriteBytes(source, c.data);
    nqbundle::PackInfo fromFile, fromBytes;
    ASSERT_EQ(nqbundle::PackFile(source.c_str(), folder_.Join("file.ui").c_str(), &time_, &fromFile),
              nqbundle::PackStatus::kOk);
    // The name passed here matches the file name PackFile takes from the source path. A different
    // name would change the package bytes.
    ASSERT_EQ(nqbundle::PackBytes("entry.dat", Data(c.data), c.data.size(), folder_.Join("bytes.ui").c_str(), &time_,
                                  &fromBytes),
              nqbundle::PackStatus::kOk);
    EXPECT_TRUE(ReadBytes(folder_.Join("file.ui")) == ReadBytes(folder_.Join("bytes.ui")));
    EXPECT_EQ(fromBytes.stored, fromFile.stored);
    EXPECT_EQ(fromBytes.package_length, fromFile.package_length);
    // ReadPackagePlainly parses the package apart from the library's reader. An empty fault means
    // it parsed completely.
    const nqtest::PlainEntry entry = nqtest::ReadPackagePlainly(ReadBytes(folder_.Join("bytes.ui")));
    EXPECT_EQ(entry.fault, "");
    EXPECT_TRUE(entry.bytes == c.data);
    // The listing must hold exactly the source and the two packages, so the packers leave no work
    // file or unpacked entry behind.
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "bytes.ui entry.dat file.ui") << "no work file, nothing beside";
  }
}

// The refused names are the empty name, one containing a separator, "..", and one of 24
// characters. Each gets kBadName, and old.ui keeps its bytes.
TEST_F(PackBytesTest, RefusesABadNameAndLeavesAnExistingPackage) {
  WriteBytes(folder_.Join("old.ui"), "old package");
  for (const char* name : {"", "a/b", "..", "twenty-four-characters.x"}) {
    nqbundle::PackInfo info;
    EXPECT_EQ(nqbundle::PackBytes(name, Data("x"), 1, folder_.Join("old.ui").c_str(), &time_, &info),
              nqbundle::PackStatus::kBadName)
        << name;
  }
  nqbundle::PackInfo info;
  // A folder path as the package gives kPackageFailed and creates nothing inside the folder.
  EXPECT_EQ(nqbundle::PackBytes("x.txt", Data("x"), 1, folder_.path().c_str(), &time_, &info),
            nqbundle::PackStatus::kPackageFailed)
      << "a folder is no package";
  EXPECT_EQ(ReadBytes(folder_.Join("old.ui")), "old package");
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "old.ui");
}

TEST_F(PackBytesTest, ComparingTellsTheSameBytesFromOthersAndADamagedPackage) {
  const std::string bytes = nqtest::TextBytes(300000, 7);
  const std::string package = folder_.Join("p.ui");
  nqbundle::PackInfo packed;
  ASSERT_EQ(nqbundle::PackBytes("p.txt", Data(bytes), bytes.size(), package.c_str(), &time_, &packed),
            nqbundle::PackStatus::kOk);
  const std::string good = ReadBytes(package);
  std::string sameSizeEdit = bytes;
  // One bit is flipped near the end, so the data keeps its size and differs only deep into the
  // entry.
  sameSizeEdit[bytes.size() - 10] ^= 1;
  std::string damaged = good;
  damaged[damaged.size() - 1] ^= 0x40;  // the trailer's checksum

  const struct {
    const char* what;
    std::string package, expected;
    nqbundle::ReadStatus status;
    bool same;
  } cases[] = {
      {"the same bytes", good, bytes, nqbundle::ReadStatus::kOk, true},
      {"one byte differs, same size", good, sameSizeEdit, nqbundle::ReadStatus::kOk, false},
      {"one byte more", good, bytes + "x", nqbundle::ReadStatus::kOk, false},
      {"one byte less", good, bytes.substr(1), nqbundle::ReadStatus::kOk, false},
      {"a damaged checksum, same size", damaged, bytes, nqbundle::ReadStatus::kBadChecksum, false},
      {"no package", "plain text, not a package", bytes, nqbundle::ReadStatus::kNotPackage, false},
  };
  // Every case rewrites the same package path with its own bytes.
  for (const auto& c : cases) {
    WriteBytes(package, c.package);
    nqbundle::EntryInfo info;
    // same starts as the opposite of the expected answer, so each case proves the call wrote it,
    // including the failing statuses, which must leave it false.
    bool same = !c.same;
    EXPECT_EQ(nqbundle::CompareWithPackage(package.c_str(), Data(c.expected), c.expected.size(), &info, &same),
              c.status)
        << c.what;
    EXPECT_EQ(same, c.same) << c.what;
    // info.name is checked only on kOk.
    if (c.status == nqbundle::ReadStatus::kOk) {
      EXPECT_EQ(info.name, "p.txt") << c.what;
    }
  }
}

// Each thread uses its own entry name and package path in the shared folder and records failures
// only in its own slot of failures, so the threads need no lock.
TEST_F(PackBytesTest, PacksAndComparesOnSeveralThreadsAtOnce) {
  // Each thread packs and compares its own packages; none may see another's.
  constexpr int kThreads = 4, kRounds = 8;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Odd rounds use random bytes and even rounds text. The seed t*100+round and the size
        // 70000+t or 90000+t differ for each thread and round, so threads never pack the same
        // data.
        const std::string bytes = round % 2 ? nqtest::RandomBytes(70000 + t, t * 100 + round)
                                            : nqtest::TextBytes(90000 + t, t * 100 + round);
        const std::string name = "t" + std::to_string(t) + ".dat";
        const std::string package = folder_.Join("t" + std::to_string(t) + ".ui");
        nqbundle::PackInfo packed;
        nqbundle::EntryInfo info;
        bool same = false;
        if (nqbundle::PackBytes(name, Data(bytes), bytes.size(), package.c_str(), &time_, &packed) !=
                nqbundle::PackStatus::kOk ||
            nqbundle::CompareWithPackage(package.c_str(), Data(bytes), bytes.size(), &info, &same) !=
                nqbundle::ReadStatus::kOk ||
            !same || info.name != name) {
          failures[t] += "round " + std::to_string(round) + " ";
        }
      }
    });
  }
  // All threads are joined before any result is read, so every round has finished.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace
