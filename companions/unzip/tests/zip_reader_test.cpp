// The archive reader on archives made by Python's zipfile and on archives
// built here and damaged field by field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "zip_builder.h"
#include "zip_reader.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using tsexpand::ZipEntry;
using tsexpand::ZipStatus;
using tsexpand_test::Put16;
using tsexpand_test::Put32;
using tsexpand_test::ZipBuilder;

// Collects every byte ExtractEntry writes and always accepts, so any failure comes from the
// reader.
class StringSink : public tsexpand::EntrySink {
 public:
  bool Write(const uint8_t* bytes, size_t count) override {
    text.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  std::string text;
};

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The directory, then every file entry in order: the first failure, or kOk
// with each file's bytes by name (folders as "<folder>").
ZipStatus ReadAll(const std::string& zip, std::map<std::string, std::string>* files = nullptr) {
  // The whole directory is read first, with tsexpand::DecodeLatin1 as the name decoder; a failure
  // there returns before any extraction. Folder entries are extracted too. A repeated name keeps
  // only its last result, so the two "skin/" entries in ReadsEntriesBuiltHere give one key.
  std::vector<ZipEntry> entries;
  ZipStatus status = tsexpand::ReadDirectory(Bytes(zip), zip.size(), tsexpand::DecodeLatin1, &entries);
  if (status != ZipStatus::kOk) return status;
  for (const ZipEntry& entry : entries) {
    StringSink sink;
    status = tsexpand::ExtractEntry(Bytes(zip), zip.size(), entry, &sink);
    if (status != ZipStatus::kOk) return status;
    if (files) (*files)[entry.name] = entry.folder ? "<folder>" : sink.text;
  }
  return ZipStatus::kOk;
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Works like Binary in the DLL test but with another seed and step. It is deterministic, so built
// and expected contents match.
std::string BinaryBytes(size_t length) {
  std::string out(length, '\0');
  uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

#ifndef _WIN32
// ---- Archives made by Python's zipfile ---------------------------------------

std::string Hex(const std::string& bytes) {
  // Writes two lowercase hex digits per byte, high nibble first. Names and comments reach the
  // script in hex, so quotes and non-ASCII bytes cannot break the shell command.
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class PythonZip {
 public:
  // Each instance gets its own temporary folder, named by process id and a counter; the destructor
  // removes it with everything in it.
  PythonZip() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("tsexpand-py-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir_);
  }
  ~PythonZip() { std::filesystem::remove_all(dir_); }
  struct Member {
    const char* kind;  // "stored", "deflated", "folder"
    std::string name;
    std::string content;
  };
  // Runs make_zip.py; "" when it failed.
  std::string Make(const std::vector<Member>& members, const std::string& options) {
    // Builds the command from the script path TSEXPAND_MAKE_ZIP, the output path and the raw
    // options, then one "kind:hexname" word per member. Each non-folder member also gets "=path"
    // to a file holding its content, named src1, src2 and so on.
    std::string command = "python3 '" TSEXPAND_MAKE_ZIP "' '" + (dir_ / "out.zip").string() + "' " + options;
    int n = 0;
    for (const Member& m : members) {
      command += std::string(" ") + m.kind + ":" + Hex(m.name);
      if (std::string(m.kind) != "folder") {
        const auto source = dir_ / ("src" + std::to_string(++n));
        std::ofstream(source, std::ios::binary) << m.content;
        command += "='" + source.string() + "'";
      }
    }
    // Any nonzero status from the shell, including python3 not being found, yields "", which the
    // tests treat as failure.
    if (std::system(command.c_str()) != 0) return "";
    std::ifstream in(dir_ / "out.zip", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path dir_;
};

TEST(ZipReader, ReadsWhatPythonsZipfileWrites) {
  const std::string text = Repeated("The skin of the suite, line after line.\n", 5000);
  const std::string binary = BinaryBytes(70000);
  const struct {
    const char* label;
    std::vector<PythonZip::Member> members;
    std::string options;
  } cases[] = {
      {"stored", {{"stored", "a.txt", "hello"}, {"stored", "sub/b.bin", binary}, {"stored", "empty", ""}}, ""},
      {"deflated", {{"deflated", "big.txt", text}, {"deflated", "b.bin", binary}, {"deflated", "none", ""}}, ""},
      {"folders and a comment holding an end-record signature",
       {{"folder", "skin/", ""}, {"folder", "skin/img/", ""}, {"deflated", "skin/img/x.bmp", binary},
        {"stored", "skin/readme.txt", "r"}},
       "--comment-hex " + Hex(std::string("made by zipfile PK\x05\x06 with more")) },
      {"data descriptors", {{"deflated", "one.txt", text}, {"stored", "two.bin", binary}}, "--stream"},
      {"UTF-8 names", {{"deflated", "caf\xC3\xA9/na\xC3\xAFve.txt", "utf"}}, ""},
  };
  // Each case must give the same number of names as its members, with every name present and its
  // bytes equal; folders compare as "<folder>". In the comment case the comment contains
  // end-record signature bytes, and reading must still succeed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PythonZip python;
    const std::string zip = python.Make(c.members, c.options);
    ASSERT_FALSE(zip.empty()) << "make_zip.py failed";
    std::map<std::string, std::string> files;
    ASSERT_EQ(ZipStatus::kOk, ReadAll(zip, &files));
    std::map<std::string, std::string> want;
    for (const auto& m : c.members) want[m.name] = std::string(m.kind) == "folder" ? "<folder>" : m.content;
    EXPECT_EQ(want.size(), files.size());
    for (const auto& [name, content] : want) {
      ASSERT_TRUE(files.count(name)) << name;
      EXPECT_TRUE(files[name] == content) << name << ": " << files[name].size() << " bytes, want " << content.size();
    }
  }
}

TEST(ZipReader, RefusesZip64FromPython) {
  PythonZip python;
  // With "--zip64", even a single small member must be refused as kZip64.
  const std::string zip = python.Make({{"deflated", "a.txt", "small but zip64"}}, "--zip64");
  ASSERT_FALSE(zip.empty());
  EXPECT_EQ(ZipStatus::kZip64, ReadAll(zip));
}
#endif

// ---- Archives built here ----------------------------------------------------

TEST(ZipReader, ReadsEntriesBuiltHere) {
  // Covers a folder entry, stored and deflated files, a deflated file with a data descriptor, and
  // a repeated folder entry. The repeated "skin/" is accepted and collapses into one key.
  ZipBuilder b;
  b.Folder("skin/").File("skin/a.txt", "stored text", ZipBuilder::kStored);
  b.File("skin/b.txt", Repeated("deflate me ", 1000)).File("c.bin", BinaryBytes(5000), ZipBuilder::kDeflated, true);
  b.Folder("skin/").Comment("a comment");
  std::map<std::string, std::string> files;
  ASSERT_EQ(ZipStatus::kOk, ReadAll(b.Build(), &files));
  const std::map<std::string, std::string> want = {{"skin/", "<folder>"},
                                                   {"skin/a.txt", "stored text"},
                                                   {"skin/b.txt", Repeated("deflate me ", 1000)},
                                                   {"c.bin", BinaryBytes(5000)}};
  EXPECT_EQ(want, files);
}

TEST(ZipReader, AnEmptyArchiveHasNoEntries) {
  std::map<std::string, std::string> files;
  // An archive with no entries is only its 22-byte end record. It reads as kOk and extracts
  // nothing.
  EXPECT_EQ(ZipStatus::kOk, ReadAll(ZipBuilder().Build(), &files));
  EXPECT_TRUE(files.empty());
}

// One archive of three entries, changed by each row.
TEST(ZipReader, RefusesWhatItCannotReadOrTrust) {
  using Change = std::function<void(std::string*, const ZipBuilder&)>;
  // Entry 0 "skin.bmp" deflates 4,000 bytes, entry 1 "a.ini" is stored, entry
  // 2 "b.bmp" is deflated; the data follows each 30-byte local header and name.
  constexpr size_t first_data = 30 + 8;
  // Entry 1's data starts 35 bytes after its local header (30 plus the 5 characters of "a.ini");
  // entry 0's starts 38 bytes after its header, for "skin.bmp".
  constexpr size_t second_data = 30 + 5;
  // Central header fields: flags +8, method +10, CRC +16, compressed +20, uncompressed +24, name
  // length +28, extra length +30, disk +34, local offset +42. Local header: flags +6, method +8.
  // End record: disk +4, directory disk +6, entries here +8, total +10, directory offset +16,
  // comment length +20. skin.bmp is 666 "bitmap" plus "bitm", 4000 bytes, so 4001 and 3999 bracket
  // it.
  const struct {
    const char* label;
    Change change;
    ZipStatus want;
  } cases[] = {
      {"unchanged", [](std::string*, const ZipBuilder&) {}, ZipStatus::kOk},
      {"encrypted entry", [](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(1) + 8, 1); },
       ZipStatus::kEncrypted},
      {"strong encryption", [](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(2) + 8, 0x41); },
       ZipStatus::kEncrypted},
      {"encrypted central directory", [](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(0) + 8, 1u << 13); },
       ZipStatus::kEncrypted},
      {"encrypted in the local header only", [](std::string* z, const ZipBuilder& b) { Put16(z, b.local_header(2) + 6, 1); },
       ZipStatus::kEncrypted},
      {"end record on disk 1", [](std::string* z, const ZipBuilder& b) { Put16(z, b.end_record() + 4, 1); },
       ZipStatus::kMultiDisk},
      {"directory on disk 1", [](std::string* z, const ZipBuilder& b) { Put16(z, b.end_record() + 6, 1); },
       ZipStatus::kMultiDisk},
      {"fewer entries on this disk", [](std::string* z, const ZipBuilder& b) { Put16(z, b.end_record() + 8, 2); },
       ZipStatus::kMultiDisk},
      {"entry starting on disk 2", [](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(1) + 34, 2); },
       ZipStatus::kMultiDisk},
      {"zip64 locator before the end record",
       [](std::string* z, const ZipBuilder& b) {
         // Inserts a 20-byte block starting with the zip64 locator signature just before the end
         // record. The stored directory offset still points at the unchanged directory.
         std::string locator(20, '\0');
         Put32(&locator, 0, 0x07064b50);
         z->insert(b.end_record(), locator);
       },
       ZipStatus::kZip64},
      {"zip64 entry count", [](std::string* z, const ZipBuilder& b) { Put16(z, b.end_record() + 10, 0xFFFF); },
       ZipStatus::kZip64},
      {"zip64 directory offset", [](std::string* z, const ZipBuilder& b) { Put32(z, b.end_record() + 16, 0xFFFFFFFF); },
       ZipStatus::kZip64},
      {"zip64 entry size", [](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(1) + 24, 0xFFFFFFFF); },
       ZipStatus::kZip64},
      {"zip64 local offset", [](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(2) + 42, 0xFFFFFFFF); },
       ZipStatus::kZip64},
      {"bzip2",
       [](std::string* z, const ZipBuilder& b) {
         // Both headers agree on method 12. In the next row, 99 goes into the central header
         // alone, without the encryption flag, and kUnsupportedMethod is still expected rather
         // than the mismatch result of "local method differs".
         Put16(z, b.central_header(0) + 10, 12);
         Put16(z, b.local_header(0) + 8, 12);
       },
       ZipStatus::kUnsupportedMethod},
      {"AES marker without the encryption flag",
       [](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(0) + 10, 99); },
       ZipStatus::kUnsupportedMethod},
      {"local method differs", [](std::string* z, const ZipBuilder& b) { Put16(z, b.local_header(0) + 8, 0); },
       ZipStatus::kNotAnArchive},
      {"bad CRC in the last entry",
       [](std::string* z, const ZipBuilder& b) { (*z)[b.central_header(2) + 16] ^= 1; }, ZipStatus::kDamagedData},
      {"bad CRC in a stored entry",
       [](std::string* z, const ZipBuilder& b) { (*z)[b.central_header(1) + 19] ^= 0x80; }, ZipStatus::kDamagedData},
      {"stored byte changed", [](std::string* z, const ZipBuilder& b) { (*z)[b.local_header(1) + second_data + 2] ^= 4; },
       ZipStatus::kDamagedData},
      {"declared larger than it inflates",
       [](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(0) + 24, 4001); }, ZipStatus::kDamagedData},
      {"declared smaller than it inflates",
       [](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(0) + 24, 3999); }, ZipStatus::kDamagedData},
      {"stored sizes differ",
       [](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(1) + 24, 9); }, ZipStatus::kDamagedData},
      {"compressed size one short",
       [](std::string* z, const ZipBuilder& b) {
         // Entry 0 has no descriptor, so its compressed size is the gap between the two local
         // headers minus first_data. One byte less leaves a byte unread and is expected as damaged
         // data.
         Put32(z, b.central_header(0) + 20, static_cast<uint32_t>(b.local_header(1) - b.local_header(0) - first_data - 1));
       },
       ZipStatus::kDamagedData},
      {"compressed size one long, into the next header",
       [](std::string* z, const ZipBuilder& b) {
         // One byte more reaches into entry 1's local header and is expected as a structural
         // fault, kNotAnArchive.
         Put32(z, b.central_header(0) + 20, static_cast<uint32_t>(b.local_header(1) - b.local_header(0) - first_data + 1));
       },
       ZipStatus::kNotAnArchive},
      {"data past the directory's start",
       [](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(2) + 20, 0x7FFFFFFF); },
       ZipStatus::kNotAnArchive},
      {"deflate stream broken", [](std::string* z, const ZipBuilder& b) { (*z)[b.local_header(0) + first_data] = '\xFF'; },
       ZipStatus::kDamagedData},
      {"two entries share data",
       [](std::string* z, const ZipBuilder& b) {
         // Copies entry 0's CRC and both sizes into entry 2 and sets entry 2's local offset to 0.
         // Two directory entries then claim the same local header and data.
         for (size_t field : {16, 20, 24}) z->replace(b.central_header(2) + field, 4, *z, b.central_header(0) + field, 4);
         Put32(z, b.central_header(2) + 42, 0);
       },
       ZipStatus::kNotAnArchive},
      {"local header signature", [](std::string* z, const ZipBuilder& b) { (*z)[b.local_header(1)] = 'Q'; },
       ZipStatus::kNotAnArchive},
      {"central header signature", [](std::string* z, const ZipBuilder& b) { (*z)[b.central_header(1) + 1] = 'Q'; },
       ZipStatus::kNotAnArchive},
      {"directory offset one off",
       [](std::string* z, const ZipBuilder& b) { Put32(z, b.end_record() + 16, static_cast<uint32_t>(b.central_header(0) + 1)); },
       ZipStatus::kNotAnArchive},
      {"one entry more counted than present",
       [](std::string* z, const ZipBuilder& b) {
         // Both counts say 4 while the directory holds 3; the next row says 2. Either mismatch is
         // structural.
         Put16(z, b.end_record() + 8, 4);
         Put16(z, b.end_record() + 10, 4);
       },
       ZipStatus::kNotAnArchive},
      {"one entry fewer counted than present",
       [](std::string* z, const ZipBuilder& b) {
         Put16(z, b.end_record() + 8, 2);
         Put16(z, b.end_record() + 10, 2);
       },
       ZipStatus::kNotAnArchive},
      {"name length past the directory",
       [](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(2) + 28, 500); }, ZipStatus::kNotAnArchive},
      {"extra field block overruns",
       [](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(0) + 30, 3); }, ZipStatus::kNotAnArchive},
      {"bytes after the comment", [](std::string* z, const ZipBuilder&) { *z += "junk"; }, ZipStatus::kNotAnArchive},
      {"comment shorter than declared",
       [](std::string* z, const ZipBuilder& b) { Put16(z, b.end_record() + 20, 12); }, ZipStatus::kNotAnArchive},
      {"no end record", [](std::string* z, const ZipBuilder& b) { (*z)[b.end_record()] = 'Q'; },
       ZipStatus::kNotAnArchive},
      {"folder with a size", [](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(1) + 24, 1); },
       ZipStatus::kDamagedData},
  };
  // Every row starts from a fresh Build, so the offsets match the bytes being changed. For "folder
  // with a size" the middle entry is the folder "dir/", so central_header(1) points at that
  // folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ZipBuilder b;
    b.File("skin.bmp", Repeated("bitmap", 666) + "bitm", ZipBuilder::kDeflated);
    if (std::string(c.label) == "folder with a size") {
      b.Folder("dir/");
    } else {
      b.File("a.ini", "[section]\nkey=1\n", ZipBuilder::kStored);
    }
    b.File("b.bmp", Repeated("pixels", 100), ZipBuilder::kDeflated).Comment("skin");
    std::string zip = b.Build();
    c.change(&zip, b);
    const ZipStatus got = ReadAll(zip);
    EXPECT_EQ(c.want, got) << "got " << tsexpand::ZipStatusName(got);
  }
}

TEST(ZipReader, EveryTruncationFails) {
  ZipBuilder b;
  b.Folder("skin/").File("skin/a.txt", "stored", ZipBuilder::kStored).File("skin/b.txt", Repeated("abc", 300));
  const std::string zip = b.Comment("trailing comment").Build();
  ASSERT_EQ(ZipStatus::kOk, ReadAll(zip));
  // Every prefix of a valid archive, from 0 bytes up to one byte short, must fail with some status
  // other than kOk. The trailing comment means the shortest cuts land in the comment first.
  for (size_t length = 0; length < zip.size(); ++length) {
    EXPECT_NE(ZipStatus::kOk, ReadAll(zip.substr(0, length))) << "first " << length << " of " << zip.size() << " bytes";
  }
}

TEST(ZipReader, PathsThatCollideAreRefused) {
  // Names are compared case-insensitively, and a file and a folder of the same path clash in
  // either order. The same folder twice, or a folder entry after files below it, is accepted.
  const struct {
    const char* label;
    std::vector<std::string> names;  // a trailing "/" makes a folder
    ZipStatus want;
  } cases[] = {
      {"same file twice", {"a.txt", "a.txt"}, ZipStatus::kNameConflict},
      {"same file in another case", {"Skin/A.txt", "skin/a.TXT"}, ZipStatus::kNameConflict},
      {"file, then a folder of that name", {"skin", "skin/"}, ZipStatus::kNameConflict},
      {"file, then a file below it", {"skin", "skin/a.txt"}, ZipStatus::kNameConflict},
      {"file below, then a file of the folder's name", {"skin/a.txt", "SKIN"}, ZipStatus::kNameConflict},
      {"the same folder twice", {"skin/", "skin/", "skin/a.txt"}, ZipStatus::kOk},
      {"a folder and its files", {"skin/", "skin/a.txt", "skin/b/c.txt", "skin/b/"}, ZipStatus::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ZipBuilder b;
    for (const std::string& name : c.names) {
      if (name.back() == '/') {
        b.Folder(name);
      } else {
        b.File(name, "x");
      }
    }
    EXPECT_EQ(c.want, ReadAll(b.Build()));
  }
}

// However large an entry inflates, the sink gets no more than the declared
// size before the entry fails.
TEST(ZipReader, InflatedOutputIsBoundedByTheDeclaredSize) {
  ZipBuilder b;
  // 4 MiB of zeros (4 << 20 = 4194304 bytes) is deflated, and its declared size is then set to 10.
  // ReadDirectory still accepts the entry; extraction fails, and at most 10 bytes reach the sink.
  b.File("bomb.bin", std::string(4 << 20, '\0'));
  std::string zip = b.Build();
  Put32(&zip, b.central_header(0) + 24, 10);
  std::vector<ZipEntry> entries;
  ASSERT_EQ(ZipStatus::kOk, tsexpand::ReadDirectory(Bytes(zip), zip.size(), tsexpand::DecodeLatin1, &entries));
  StringSink sink;
  EXPECT_EQ(ZipStatus::kDamagedData, tsexpand::ExtractEntry(Bytes(zip), zip.size(), entries[0], &sink));
  EXPECT_LE(sink.text.size(), 10u);
}

TEST(ZipReader, ASinkThatFailsStopsTheEntry) {
  // This sink refuses its first write. For both stored and deflated entries, the reader must stop
  // at once with kSinkFailed after exactly one call.
  struct FailingSink : tsexpand::EntrySink {
    bool Write(const uint8_t*, size_t) override {
      ++calls;
      return false;
    }
    int calls = 0;
  };
  for (auto method : {ZipBuilder::kStored, ZipBuilder::kDeflated}) {
    SCOPED_TRACE(method);
    const std::string zip = ZipBuilder().File("a.bin", BinaryBytes(200000), method).Build();
    std::vector<ZipEntry> entries;
    ASSERT_EQ(ZipStatus::kOk, tsexpand::ReadDirectory(Bytes(zip), zip.size(), tsexpand::DecodeLatin1, &entries));
    FailingSink sink;
    EXPECT_EQ(ZipStatus::kSinkFailed, tsexpand::ExtractEntry(Bytes(zip), zip.size(), entries[0], &sink));
    EXPECT_EQ(1, sink.calls);
  }
}

}  // namespace
