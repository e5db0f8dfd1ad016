// The kernel layer's file services, through the exported functions.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "nqbundle.h"
#include "test_support.h"

namespace {

using nqtest::ReadBytes;
using nqtest::WriteBytes;

// Access and disposition for opening an existing file to read.
constexpr uint32_t kReadExisting[2] = {NQK_ACCESS_READ, NQK_OPEN_EXISTING};

class KernelFileTest : public ::testing::Test {
 protected:
  nqtest::TempFolder folder_;
};

// A memory object as callers build it: both blocks from NqkCreateMemory.
NqkMemoryObject* MakeMemoryObject(const std::string& bytes) {
  auto* object = static_cast<NqkMemoryObject*>(NqkCreateMemory(sizeof(NqkMemoryObject)));
  object->length = static_cast<uint32_t>(bytes.size());
  // The caller's file and line are passed as the allocation's source location.
  object->data = NqkCreateMemoryEx(object->length, __FILE__, __LINE__);
  std::memcpy(object->data, bytes.data(), bytes.size());
  return object;
}

// A memory path is the prefix followed by the object's address in decimal. The kernel turns that
// number back into the pointer.
std::string MemoryPath(const char* prefix, const void* object) {
  return prefix + std::to_string(reinterpret_cast<uintptr_t>(object));
}

TEST_F(KernelFileTest, PlainHandles) {
  const std::string path = folder_.Join("plain.bin");
  intptr_t h = NqkOpenFile(path.c_str(), NQK_ACCESS_READWRITE, NQK_CREATE_ALWAYS);
  ASSERT_NE(h, -1);
  // Size 2 times count 5: the result counts bytes, 10.
  EXPECT_EQ(NqkWriteFile(h, "0123456789", 2, 5), 10);
  EXPECT_EQ(NqkGetFileLength(h), 10u);
  // Each row moves from where the previous row left off: 3, then 3+2=5, then end 10-1=9, then
  // origin 0 as begin gives 4. A move before the start gives 0xFFFFFFFF.
  const struct {
    int32_t distance;
    uint32_t origin;
    uint32_t want;
  } seeks[] = {
      {3, NQK_ORIGIN_BEGIN, 3}, {2, NQK_ORIGIN_CURRENT, 5}, {-1, NQK_ORIGIN_END, 9},
      {4, 0, 4},  // 0 goes to the system unchanged: the start
      {-5, NQK_ORIGIN_BEGIN, 0xFFFFFFFFu},
  };
  for (const auto& s : seeks) {
    EXPECT_EQ(NqkSetFilePointer(h, s.distance, s.origin), s.want) << s.distance << " from " << s.origin;
  }
  char buffer[16] = {};
  EXPECT_EQ(NqkSetFilePointer(h, 6, NQK_ORIGIN_BEGIN), 6u);
  // Starting at 6, only the 4 remaining bytes of a 16-byte request are read.
  EXPECT_EQ(NqkReadFile(h, buffer, 1, 16), 4) << "what is left";
  EXPECT_EQ(std::string(buffer, 4), "6789");
  // A plain handle reports end of file as -1. An extended handle on an ordinary file reports 0.
  EXPECT_EQ(NqkReadFile(h, buffer, 1, 16), -1) << "at the end: none read";
  // Cuts the file to 3 bytes.
  EXPECT_EQ(NqkSetFileLength(h, 3), 1);
  EXPECT_EQ(NqkGetFileLength(h), 3u);
  EXPECT_EQ(NqkCloseFile(h), 1);
  EXPECT_EQ(ReadBytes(path), "012");

  EXPECT_EQ(NqkOpenFile(folder_.Join("missing").c_str(), kReadExisting[0], kReadExisting[1]), -1);
  EXPECT_EQ(NqkOpenFile(folder_.path().c_str(), kReadExisting[0], kReadExisting[1]), -1) << "a folder";
}

TEST_F(KernelFileTest, MemoryFiles) {
  NqkMemoryObject* object = MakeMemoryObject("ABCDEFGHIJ");
  // The prefix is compared in upper case.
  const std::string path = MemoryPath("\\\\.\\vmem\\", object);
  NqkFileEx* file = NqkOpenFileEx(path.c_str(), NQK_ACCESS_READWRITE, NQK_OPEN_EXISTING);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->kind, NQK_KIND_MEMORY);
  EXPECT_EQ(file->memory, object);
  EXPECT_EQ(NqkGetFileLengthEx(file), 10);
  char buffer[8] = {};
  // Memory reads take exactly `size` bytes whatever the count. This reads ABCD, leaving the
  // position at 4.
  EXPECT_EQ(NqkReadFileEx(file, buffer, 4, 99), 4) << "count is not used";
  EXPECT_EQ(NqkReadFileEx(file, buffer, 4, 1), 4);
  EXPECT_EQ(std::string(buffer, 4), "EFGH");
  // After EFGH the position is 8. A 4-byte read would pass the length 10, so it fails and the
  // position stays 8; the next read gets 'I'.
  EXPECT_EQ(NqkReadFileEx(file, buffer, 4, 1), -1) << "8 + 4 is past 10";
  EXPECT_EQ(NqkReadFileEx(file, buffer, 1, 10), 1);
  EXPECT_EQ(buffer[0], 'I');
  const struct {
    int32_t distance;
    uint32_t origin;
    int32_t want;
  } seeks[] = {
      {10, NQK_ORIGIN_BEGIN, 10}, {11, NQK_ORIGIN_BEGIN, -1}, {-3, NQK_ORIGIN_END, 7},
      {2, NQK_ORIGIN_CURRENT, 9}, {-10, NQK_ORIGIN_CURRENT, -1}, {5, 0, 5}, {1, 3, -1},
  };
  for (const auto& s : seeks) {
    EXPECT_EQ(NqkSetFilePointerEx(file, s.distance, s.origin), s.want) << s.distance << " from " << s.origin;
  }
  EXPECT_EQ(file->position, 5u) << "failed moves change nothing";
  // Written at 5 to 7, giving ABCDExyzIJ. The position becomes 8, so 4 more bytes would end at 12,
  // past 10.
  EXPECT_EQ(NqkWriteFileEx(file, "xyz", 3, 1), 3);
  EXPECT_EQ(NqkWriteFileEx(file, "0123", 4, 1), -1) << "memory files never grow";
  EXPECT_EQ(std::string(static_cast<char*>(object->data), 10), "ABCDExyzIJ");
  EXPECT_EQ(NqkCloseFileEx(&file), 1);
  EXPECT_EQ(file, nullptr) << "closing releases the object and its data, and clears the variable";
  // The variable is already null, so the second close does nothing and returns 0.
  EXPECT_EQ(NqkCloseFileEx(&file), 0);
}

// Access limits the operations. A direction the handle lacks returns 0, not -1, while 2 bytes go
// through where allowed.
TEST_F(KernelFileTest, AccessCodesLimitExtendedHandles) {
  const struct {
    uint32_t access;
    int32_t read;
    int32_t write;
  } cases[] = {{NQK_ACCESS_READ, 2, 0}, {NQK_ACCESS_WRITE, 0, 2}, {NQK_ACCESS_READWRITE, 2, 2}};
  for (const auto& c : cases) {
    NqkMemoryObject* object = MakeMemoryObject("abcd");
    // Disposition 0 is given, and a memory path still opens.
    NqkFileEx* file = NqkOpenFileEx(MemoryPath("\\\\.\\VMEM\\", object).c_str(), c.access, 0);
    ASSERT_NE(file, nullptr);
    char buffer[2];
    EXPECT_EQ(NqkReadFileEx(file, buffer, 2, 1), c.read) << "access " << c.access;
    EXPECT_EQ(NqkWriteFileEx(file, "zz", 2, 1), c.write) << "access " << c.access;
    NqkCloseFileEx(&file);
  }
}

// A memory path needs a usable number after the prefix. Empty, zero, non-digit, negative and
// overflowing numbers all fail. The VMFS, boot and PROC prefixes open as their own kinds but give
// -1 for read, seek and length.
TEST_F(KernelFileTest, PathsThatNameNoMemoryObjectOrADevice) {
  const struct {
    std::string path;
    bool opens;
    uint16_t kind;
  } cases[] = {
      {"\\\\.\\VMEM\\", false, 0},
      {"\\\\.\\VMEM\\0", false, 0},
      {"\\\\.\\VMEM\\12ab", false, 0},
      {"\\\\.\\VMEM\\-", false, 0},
      {"\\\\.\\VMEM\\99999999999999999999999", false, 0},
      {"\\\\.\\VMFS\\disk", true, NQK_KIND_VMFS},
      {"\\\\.\\boot\\", true, NQK_KIND_BOOT},
      {"\\\\.\\PROC\\1", true, NQK_KIND_PROC},
      {"\\\\.\\VME", false, 0},  // shorter than the prefix: an ordinary (missing) file
  };
  for (const auto& c : cases) {
    NqkFileEx* file = NqkOpenFileEx(c.path.c_str(), NQK_ACCESS_READ, NQK_OPEN_EXISTING);
    EXPECT_EQ(file != nullptr, c.opens) << c.path;
    if (file == nullptr) continue;
    EXPECT_EQ(file->kind, c.kind) << c.path;
    char buffer[4];
    EXPECT_EQ(NqkReadFileEx(file, buffer, 1, 1), -1) << c.path;
    EXPECT_EQ(NqkSetFilePointerEx(file, 0, NQK_ORIGIN_BEGIN), -1) << c.path;
    EXPECT_EQ(NqkGetFileLengthEx(file), -1) << c.path;
    EXPECT_EQ(NqkCloseFileEx(&file), 1) << c.path;
  }
}

// Through an extended handle, an ordinary file reads to the end and then writes there, appending
// "!!".
TEST_F(KernelFileTest, OrdinaryFilesThroughExtendedHandles) {
  const std::string path = folder_.Join("ex.bin");
  WriteBytes(path, "hello");
  NqkFileEx* file = NqkOpenFileEx(path.c_str(), NQK_ACCESS_READWRITE, NQK_OPEN_EXISTING);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->kind, NQK_KIND_FILE);
  // mode keeps the access and disposition combined.
  EXPECT_EQ(file->mode, NQK_ACCESS_READWRITE | NQK_OPEN_EXISTING);
  char buffer[8] = {};
  EXPECT_EQ(NqkReadFileEx(file, buffer, 1, 8), 5);
  EXPECT_EQ(NqkReadFileEx(file, buffer, 1, 8), 0) << "at the end: 0";
  EXPECT_EQ(NqkWriteFileEx(file, "!!", 1, 2), 2);
  // The length is the one recorded at open, 5, not the 7 bytes now in the file.
  EXPECT_EQ(NqkGetFileLengthEx(file), 5) << "the length at open";
  EXPECT_EQ(NqkSetFilePointerEx(file, 1, NQK_ORIGIN_BEGIN), 1);
  EXPECT_EQ(file->position, 1u);
  EXPECT_EQ(NqkCloseFileEx(&file), 1);
  EXPECT_EQ(ReadBytes(path), "hello!!");

  // A write the system refuses is reported (the handle has read access only).
  const uint32_t kGenericRead = 0x80000000u;
  file = NqkOpenFileEx(path.c_str(), kGenericRead, NQK_OPEN_EXISTING);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(NqkWriteFileEx(file, "x", 1, 1), -1);
  NqkCloseFileEx(&file);
  // A missing ordinary file gives null, not a handle.
  EXPECT_EQ(NqkOpenFileEx(folder_.Join("missing").c_str(), NQK_ACCESS_READ, NQK_OPEN_EXISTING), nullptr);
}

TEST_F(KernelFileTest, PathOperations) {
  const std::string a = folder_.Join("a.txt"), b = folder_.Join("b.txt"), sub = folder_.Join("sub");
  WriteBytes(a, "A");
  EXPECT_EQ(NqkIsDirectory(a.c_str()), 0);
  // The directory check tests a bit of the attributes, and a missing path's 0xFFFFFFFF includes
  // it.
  EXPECT_EQ(NqkIsDirectory(folder_.Join("missing").c_str()), 1) << "the failure value has every bit set";
  EXPECT_EQ(NqkGetAttributes(folder_.Join("missing").c_str()), 0xFFFFFFFFu);
  EXPECT_EQ(NqkMakeDirectory(sub.c_str()), 1);
  // Creating an existing folder fails.
  EXPECT_EQ(NqkMakeDirectory(sub.c_str()), 0);
  EXPECT_EQ(NqkIsDirectory(sub.c_str()), 1);
  EXPECT_NE(NqkGetAttributes(sub.c_str()) & NQK_ATTRIBUTE_DIRECTORY, 0u);

  EXPECT_EQ(NqkCopyFile(a.c_str(), b.c_str()), 1);
  EXPECT_EQ(ReadBytes(b), "A");
  WriteBytes(b, "B");
  EXPECT_EQ(NqkCopyFile(a.c_str(), b.c_str()), 0) << "never over an existing file";
  EXPECT_EQ(ReadBytes(b), "B");
  EXPECT_EQ(NqkMoveFile(a.c_str(), b.c_str()), 0) << "never over an existing file";
  // Moving to a free name inside sub works and removes the source.
  EXPECT_EQ(NqkMoveFile(a.c_str(), (sub + nqtest::Separator() + "a.txt").c_str()), 1);
  EXPECT_FALSE(nqtest::Exists(a));
  EXPECT_EQ(NqkRemoveDirectory(sub.c_str()), 0) << "not empty";

  // Read-only refuses every write open, including CREATE_ALWAYS.
  EXPECT_EQ(NqkSetAttributes(b.c_str(), NQK_ATTRIBUTE_READONLY), 1);
  EXPECT_NE(NqkGetAttributes(b.c_str()) & NQK_ATTRIBUTE_READONLY, 0u);
  const struct {
    uint32_t access, disposition;
  } writes[] = {{NQK_ACCESS_WRITE, NQK_OPEN_EXISTING}, {NQK_ACCESS_READWRITE, NQK_OPEN_EXISTING},
                {NQK_ACCESS_WRITE, NQK_CREATE_ALWAYS}};
  for (const auto& w : writes) {
    const intptr_t h = NqkOpenFile(b.c_str(), w.access, w.disposition);
    EXPECT_EQ(h, -1) << "read-only file opened with " << w.access << " / " << w.disposition;
    // Closed if opened against expectation, so later steps still run.
    if (h != -1) NqkCloseFile(h);
  }
  const intptr_t reading = NqkOpenFile(b.c_str(), NQK_ACCESS_READ, NQK_OPEN_EXISTING);
  EXPECT_NE(reading, -1) << "reading is fine";
  NqkCloseFile(reading);
  // The read-only file also resists deletion, and its bytes stay.
  EXPECT_EQ(NqkDeleteFile(b.c_str()), 0) << "read-only";
  EXPECT_EQ(ReadBytes(b), "B");
  EXPECT_EQ(NqkSetAttributes(b.c_str(), 0x80 /* normal */), 1);
  EXPECT_EQ(NqkGetAttributes(b.c_str()) & NQK_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(NqkDeleteFile(b.c_str()), 1);
  // Deleting a missing file returns 0.
  EXPECT_EQ(NqkDeleteFile(b.c_str()), 0);
}

// Copies `count` bytes from `offset` of the source onto the end of the existing destination,
// returning 2. For example, middle appends 3456 to AB. A range past the end copies what the source
// holds, possibly nothing.
TEST_F(KernelFileTest, RangedCopy) {
  const std::string source = folder_.Join("src.txt"), destination = folder_.Join("dst.txt");
  WriteBytes(source, "0123456789");
  const struct {
    const char* what;
    uint32_t offset, count;
    int32_t want;
    std::string after;
  } cases[] = {
      {"middle", 3, 4, 2, "AB3456"},
      {"from the start", 0, 2, 2, "AB01"},
      {"nothing", 5, 0, 2, "AB"},
      {"past the end: what the source holds", 8, 10, 2, "AB89"},
      {"offset past the end", 20, 3, 2, "AB"},
  };
  for (const auto& c : cases) {
    WriteBytes(destination, "AB");
    EXPECT_EQ(NqkCopyFileEx(source.c_str(), destination.c_str(), c.offset, c.count), c.want) << c.what;
    EXPECT_EQ(ReadBytes(destination), c.after) << c.what;
  }
  // A missing source gives -3, and a missing destination gives -4 without creating it.
  EXPECT_EQ(NqkCopyFileEx(folder_.Join("missing").c_str(), destination.c_str(), 0, 1), -3);
  EXPECT_EQ(NqkCopyFileEx(source.c_str(), folder_.Join("none.txt").c_str(), 0, 1), -4);
  EXPECT_FALSE(nqtest::Exists(folder_.Join("none.txt")));
}

// The record numbers entries from 1 and marks folders. It skips "." and ".." but keeps "..dots",
// and the folder path ends in exactly one separator.
TEST_F(KernelFileTest, FolderEnumeration) {
  NqkFindRecord record;
  const std::string s = nqtest::Separator();
  {
    SCOPED_TRACE("empty folder");
    EXPECT_EQ(NqkFindFileList(folder_.path().c_str(), &record), 0);
    // Closed even after finding nothing.
    NqkCloseFindFile(&record);
  }
  {
    SCOPED_TRACE("one file");
    WriteBytes(folder_.Join("only.txt"), "x");
    ASSERT_EQ(NqkFindFileList(folder_.path().c_str(), &record), 1);
    EXPECT_EQ(record.count, 1u);
    EXPECT_STREQ(record.name, "only.txt");
    EXPECT_EQ(std::string(record.folder), folder_.path() + s);
    EXPECT_EQ(std::string(record.full_path), folder_.Join("only.txt"));
    EXPECT_EQ(record.is_folder, 0);
    EXPECT_EQ(NqkFindNextFile(&record), 0);
    EXPECT_STREQ(record.name, "only.txt") << "the end changes nothing";
    EXPECT_EQ(record.count, 1u);
    EXPECT_EQ(NqkCloseFindFile(&record), 1);
    // A second close returns 0.
    EXPECT_EQ(NqkCloseFindFile(&record), 0);
  }
  {
    SCOPED_TRACE("files, a folder, and a name that begins with two dots");
    NqkMakeDirectory(folder_.Join("dir").c_str());
    WriteBytes(folder_.Join("..dots"), "d");
    ASSERT_EQ(NqkFindFileList((folder_.path() + s).c_str(), &record), 1);
    EXPECT_EQ(std::string(record.folder), folder_.path() + s) << "no second separator";
    std::set<std::string> seen;
    uint32_t count = 0;
    do {
      ++count;
      EXPECT_EQ(record.count, count);
      seen.insert(record.name);
      EXPECT_EQ(record.is_folder, std::string(record.name) == "dir" ? 1 : 0) << record.name;
    } while (NqkFindNextFile(&record) == 1);
    EXPECT_EQ(seen, (std::set<std::string>{"..dots", "dir", "only.txt"}));
    NqkCloseFindFile(&record);
  }
  EXPECT_EQ(NqkFindFileList(folder_.Join("missing").c_str(), &record), 0);
  // Closing after a failed search also returns 0.
  EXPECT_EQ(NqkCloseFindFile(&record), 0);
}

TEST_F(KernelFileTest, FileTimes) {
  const std::string path = folder_.Join("t.txt");
  WriteBytes(path, "t");
  // 2021-06-15 12:34:56 UTC, a Tuesday.
  const NqkTime set = {56, 34, 12, 15, 6, 2021, 2};
  // Times go in as UTC, and reading back gives every field equal, including the day of the week.
  ASSERT_EQ(NqkSetFileTime(path.c_str(), &set), 1);
  NqkTime got = {};
  ASSERT_EQ(NqkGetFileTime(path.c_str(), &got), 1);
  EXPECT_EQ(std::memcmp(&got, &set, sizeof(set)), 0)
      << got.year << "-" << got.month << "-" << got.day << " " << got.hour << ":" << got.minute << ":"
      << got.second << " dow " << got.day_of_week;
  // 30 February is refused instead of rolling over into March.
  const NqkTime invalid = {0, 0, 0, 30, 2, 2021, 0};
  EXPECT_EQ(NqkSetFileTime(path.c_str(), &invalid), 0) << "30 February";
  NqkSetAttributes(path.c_str(), NQK_ATTRIBUTE_READONLY);
  // Even reading the time needs a write open, so a read-only file fails both ways.
  EXPECT_EQ(NqkGetFileTime(path.c_str(), &got), 0) << "read-only: cannot be opened for writing";
  EXPECT_EQ(NqkSetFileTime(path.c_str(), &set), 0);
  EXPECT_EQ(NqkGetFileTime(folder_.Join("missing").c_str(), &got), 0);

  NqkTime now = {};
  NqkGetCurrentTime(&now);
  // Only checks that the values lie in range; the clock itself is not compared.
  EXPECT_GE(now.year, 2020);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day_of_week >= 0 && now.day_of_week <= 6);
}

}  // namespace
