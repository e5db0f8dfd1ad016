// Identifying, checking and unpacking through the exported functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nqbundle.h"
#include "package_reader.h"
#include "test_support.h"

namespace {

using nqtest::HandMade;
using nqtest::ReadBytes;
using nqtest::WriteBytes;

// Each test gets a fresh temporary folder as its current directory. cwd_ is declared after
// folder_, so it is built from folder_'s path and destroyed first, restoring the old directory
// before the folder is removed.
class UnpackTest : public ::testing::Test {
 protected:
  // A real package of `data` named `name`, in the test folder.
  std::string Pack(const std::string& name, const std::string& data) {
    // The source sits in its own src folder, and both the file and the folder are removed after
    // packing. Listings of the test folder therefore show only the package, named name + ".ui".
    const std::string source = folder_.Join("src" + nqtest::Separator());
    NqkMakeDirectory(source.c_str());
    WriteBytes(source + name, data);
    const std::string package = folder_.Join(name + ".ui");
    // NqPackUI gives 1 on success.
    EXPECT_EQ(NqPackUI((source + name).c_str(), package.c_str()), 1);
    NqkDeleteFile((source + name).c_str());
    NqkRemoveDirectory(source.c_str());
    return package;
  }

  nqtest::TempFolder folder_;
  nqtest::CurrentDirectory cwd_{folder_.path()};
};

// A null or empty destination puts the entry beside the package under its stored name. A
// destination ending with a separator puts it in that folder under the stored name, and anything
// else is taken as the exact output path.
TEST_F(UnpackTest, DestinationRules) {
  const std::string s = nqtest::Separator();
  const std::string data = nqtest::TextBytes(3000, 1);
  const std::string package = Pack("engine.cfg", data);
  NqkMakeDirectory(folder_.Join("target").c_str());
  const struct {
    const char* what;
    std::string destination;
    bool null_destination;
    std::string output;
  } cases[] = {
      {"null: beside the package", "", true, folder_.Join("engine.cfg")},
      {"empty: beside the package", "", false, folder_.Join("engine.cfg")},
      {"folder ending with a separator", folder_.Join("target") + s, false, folder_.Join("target" + s + "engine.cfg")},
      {"exact path", folder_.Join("target" + s + "out.bin"), false, folder_.Join("target" + s + "out.bin")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the output first keeps a file left by an earlier case from passing this one.
    NqkDeleteFile(c.output.c_str());
    ASSERT_EQ(NqUnpackUI(package.c_str(), c.null_destination ? nullptr : c.destination.c_str()), 1);
    EXPECT_TRUE(ReadBytes(c.output) == data);
  }
  // A package path without a separator: the current folder.
  NqkDeleteFile(folder_.Join("engine.cfg").c_str());
  // A bare package name is found in the current folder, which the fixture made the test folder,
  // and the entry goes there too. The listing then shows that no work files were left.
  ASSERT_EQ(NqUnpackUI("engine.cfg.ui", nullptr), 1);
  EXPECT_TRUE(ReadBytes(folder_.Join("engine.cfg")) == data);
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "engine.cfg engine.cfg.ui target") << "no work files left";
}

// Each stored name climbs out of the folder, contains a separator or a colon, names a device in
// any case with or without an extension, or ends in a dot or space. Every such package is still
// sound, so identification, name and size all work. Only writing under the stored name is refused,
// whatever the destination form.
TEST_F(UnpackTest, UnsafeStoredNamesAreRefused) {
  const std::string s = nqtest::Separator();
  const char* const names[] = {
      "..", ".", "a\\b", "a/b", "..\\evil", "../evil", "\\evil", "/evil", "C:evil", "x:stream",
      // Device names in both cases, with an extension; trailing dots and spaces.
      "NUL", "nul", "CON", "con.txt", "Prn", "aux.cfg", "COM1", "com9.ui", "LPT1", "lpt2.txt",
      "CONIN$", "conout$", "NUL .txt", "engine.cfg.", "engine.cfg ", "name..", "name. "};
  NqkMakeDirectory(folder_.Join("sub").c_str());
  for (const char* name : names) {
    SCOPED_TRACE(name);
    HandMade made;
    made.name = name;
    made.packed = "evil bytes";
    made.unpacked_length = 10;
    // The package lives in sub, so a write beside it or into its parent shows up in the listings.
    const std::string package = folder_.Join("sub" + s + "p.ui");
    WriteBytes(package, nqtest::BuildPackage(made));
    ASSERT_EQ(NqIsPackUI(package.c_str()), 1);
    EXPECT_STREQ(NqUnpackUI_FileName(package.c_str()), name);
    EXPECT_EQ(NqUnpackUI_FileSize(package.c_str()), 10u) << "the package itself is sound";
    EXPECT_EQ(NqUnpackUI(package.c_str(), nullptr), 0);
    EXPECT_EQ(NqUnpackUI(package.c_str(), ""), 0);
    EXPECT_EQ(NqUnpackUI(package.c_str(), (folder_.Join("sub") + s).c_str()), 0);
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "sub") << "nothing written beside";
    EXPECT_EQ(nqtest::ListFolder(folder_.Join("sub")), "p.ui") << "nothing written inside";
    // An exact destination does not use the stored name.
    EXPECT_EQ(NqUnpackUI(package.c_str(), folder_.Join("exact.bin").c_str()), 1);
    EXPECT_EQ(ReadBytes(folder_.Join("exact.bin")), "evil bytes");
    NqkDeleteFile(folder_.Join("exact.bin").c_str());
  }
}

// The offsets follow the layout: the record starts the body at 96, with its name length at 99, its
// packed checksum at 101, the name "data.txt" at 117 and the data from 125 = 117 + 8. Block bytes
// 84-95 are covered by the checksum, so changing them fails the check but not identification.
// Changing the banner, its zero end or the tag fails identification.
TEST_F(UnpackTest, DamageIsDetectedAndNothingIsWritten) {
  const std::string data = nqtest::TextBytes(20000, 2);
  const std::string package = Pack("data.txt", data);
  const std::string good = ReadBytes(package);
  // body_end is where the trailer starts, with its length at body_end and its checksum at body_end
  // + 4, so body_end + 6 lies inside the checksum.
  const size_t body_end = good.size() - 8;
  const struct {
    const char* what;
    size_t offset;  // byte changed (xor 0x01), or the length to cut to
    bool cut;
    bool still_identified;
  } cases[] = {
      {"body: record tag", 96, false, true},
      {"body: name length", 99, false, true},
      {"body: stored checksum", 101, false, true},
      {"body: entry name", 117, false, true},
      {"body: first data byte", 125, false, true},
      {"body: middle data byte", (125 + body_end) / 2, false, true},
      {"body: last data byte", body_end - 1, false, true},
      {"time stamp", 90, false, true},
      {"time stamp high byte", 93, false, true},
      {"stored flag", 86, false, true},
      {"constant field at 84", 84, false, true},
      {"trailer length", body_end, false, true},
      {"trailer checksum", body_end + 6, false, true},
      {"banner", 0, false, false},
      {"banner end", 51, false, false},
      {"tag", 81, false, false},
      {"cut by one byte", good.size() - 1, true, true},
      {"cut to half", good.size() / 2, true, true},
      {"cut to 90 bytes", 90, true, true},
      {"cut to 50 bytes", 50, true, false},
  };
  const std::string output = folder_.Join("existing.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = good;
    // For cut cases, offset is the new length, so the trailer is read from the wrong bytes. A
    // 90-byte file keeps banner, name and tag and is still identified, while a 50-byte one ends
    // inside the banner.
    if (c.cut) damaged.resize(c.offset);
    else damaged[c.offset] = static_cast<char>(damaged[c.offset] ^ 0x01);
    WriteBytes(package, damaged);
    // An existing output is written before each case, so the checks show that a failed unpack
    // neither touches it nor leaves other files.
    WriteBytes(output, "old content");
    EXPECT_EQ(NqIsPackUI(package.c_str()), c.still_identified ? 1 : 0);
    EXPECT_EQ(NqUnpackUI_FileSize(package.c_str()), 0u);
    EXPECT_EQ(NqUnpackUI(package.c_str(), output.c_str()), 0);
    EXPECT_EQ(ReadBytes(output), "old content") << "an existing output stays as it was";
    EXPECT_EQ(NqUnpackUI(package.c_str(), nullptr), 0);
    EXPECT_FALSE(nqtest::Exists(folder_.Join("data.txt")));
    EXPECT_EQ(nqtest::ListFolder(folder_.path()), "data.txt.ui existing.txt") << "no leftovers";
  }
}

// With flag 1, the packed bytes are the entry and must be as long as the unpacked length. With
// flag 0, equal lengths also take the bytes as they are. Otherwise the packed bytes must hold a
// zlib stream giving at least the unpacked length, and only that many bytes are kept.
TEST_F(UnpackTest, HandMadeEdgeCasesOfTheReader) {
  const std::string text = nqtest::TextBytes(5000, 3);
  const std::string stream = nqtest::Compress(text);
  const std::string raw = "raw bytes, not zlib";
  const struct {
    const char* what;
    std::string packed;
    uint32_t unpacked_length;
    uint16_t flag;
    bool ok;
    std::string entry;
  } cases[] = {
      {"zlib stream", stream, 5000, 0, true, text},
      {"flag 0 but raw bytes with P = S: taken as they are", raw, static_cast<uint32_t>(raw.size()), 0, true, raw},
      {"flag 0, raw bytes, P != S", raw, 100, 0, false, ""},
      {"flag 1 with P != S", raw, 5, 1, false, ""},
      {"flag 1 holding a zlib stream: the stream's own bytes", stream, static_cast<uint32_t>(stream.size()), 1, true, stream},
      {"stream longer than S: the first S bytes", stream, 100, 0, true, text.substr(0, 100)},
      {"stream shorter than S", stream, 6000, 0, false, ""},
      {"empty stored entry", "", 0, 1, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandMade made;
    made.name = "entry.bin";
    made.packed = c.packed;
    made.unpacked_length = c.unpacked_length;
    made.stored_flag = c.flag;
    const std::string package = folder_.Join("hand.ui");
    const std::string output = folder_.Join("entry.bin");
    NqkDeleteFile(output.c_str());
    WriteBytes(package, nqtest::BuildPackage(made));
    EXPECT_EQ(NqUnpackUI(package.c_str(), nullptr), c.ok ? 1 : 0);
    // On success the size call reports the unpacked length, and on failure it reports 0.
    EXPECT_EQ(NqUnpackUI_FileSize(package.c_str()), c.ok ? c.unpacked_length : 0u);
    if (c.ok) {
      EXPECT_TRUE(ReadBytes(output) == c.entry);
    } else {
      EXPECT_FALSE(nqtest::Exists(output));
    }
  }
}

// Both trailers are written by hand with a zero checksum. The first claims a length of 96, leaving
// no body, and the second keeps 10 body bytes, fewer than the 21-byte record. The intact block
// still identifies both, but size and unpack give 0.
TEST_F(UnpackTest, LengthsTheWriterNeverMakes) {
  HandMade made;
  made.name = "e.bin";
  made.packed = "0123456789";
  made.unpacked_length = 10;
  const std::string good = nqtest::BuildPackage(made);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      // Trailer claims L = 96 (and the file is 104 bytes long).
      {"L of 96", good.substr(0, 96) + std::string("\x60\0\0\0\0\0\0\0", 8)},
      // A body of 10 bytes, shorter than the entry record.
      {"body shorter than the record", [&] {
         std::string b = good.substr(0, 106);
         b += std::string("\x6a\0\0\0\0\0\0\0", 8);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder_.Join("odd.ui"), c.bytes);
    EXPECT_EQ(NqIsPackUI(folder_.Join("odd.ui").c_str()), 1);
    EXPECT_EQ(NqUnpackUI_FileSize(folder_.Join("odd.ui").c_str()), 0u);
    EXPECT_EQ(NqUnpackUI(folder_.Join("odd.ui").c_str(), nullptr), 0);
  }
}

// NqUnpackUI_FileName returns one buffer that each call refills, so a kept pointer shows the
// latest name. A file cut to 83 bytes ends inside the tag and is not identified. That file, a
// missing file and a null path all return null and empty the buffer.
TEST_F(UnpackTest, TheIdentificationBufferIsSharedAndOverwritten) {
  const std::string first = Pack("first.cfg", "1");
  const std::string second = Pack("second.cfg", "2");
  char* a = NqUnpackUI_FileName(first.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a, "first.cfg");
  char* b = NqUnpackUI_FileName(second.c_str());
  EXPECT_EQ(a, b) << "one buffer";
  EXPECT_STREQ(a, "second.cfg");
  // Not packages: null, whatever was examined before.
  WriteBytes(folder_.Join("short.bin"), ReadBytes(first).substr(0, 83));
  EXPECT_EQ(NqIsPackUI(folder_.Join("short.bin").c_str()), 0);
  EXPECT_EQ(NqUnpackUI_FileName(folder_.Join("short.bin").c_str()), nullptr);
  EXPECT_EQ(NqUnpackUI_FileName(folder_.Join("missing.ui").c_str()), nullptr);
  EXPECT_EQ(NqUnpackUI_FileName(nullptr), nullptr);
  EXPECT_STREQ(a, "") << "cleared by the last check";
  // The sizes: an empty entry gives 0 like a failure.
  EXPECT_EQ(NqUnpackUI_FileSize(first.c_str()), 1u);
  EXPECT_EQ(NqUnpackUI_FileSize(Pack("empty.cfg", "").c_str()), 0u);
  EXPECT_EQ(NqUnpackUI(folder_.Join("empty.cfg.ui").c_str(), nullptr), 1);
  EXPECT_TRUE(nqtest::Exists(folder_.Join("empty.cfg")));
}

// A missing parent folder, an existing folder given without a trailing separator (taken as an
// exact file path) and a read-only file each make the unpack fail without leaving files.
TEST_F(UnpackTest, OutputThatCannotBeWritten) {
  const std::string s = nqtest::Separator();
  const std::string package = Pack("x.cfg", "content");
  EXPECT_EQ(NqUnpackUI(package.c_str(), folder_.Join("missing" + s + "out.cfg").c_str()), 0);
  NqkMakeDirectory(folder_.Join("dir").c_str());
  EXPECT_EQ(NqUnpackUI(package.c_str(), folder_.Join("dir").c_str()), 0) << "a folder is not a file";
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "dir x.cfg.ui");
  // A read-only output is not replaced.
  WriteBytes(folder_.Join("ro.cfg"), "keep");
  // NqkSetAttributes returns 1 on success. TempFolder's destructor makes the file writable again
  // so it can be removed.
  ASSERT_EQ(NqkSetAttributes(folder_.Join("ro.cfg").c_str(), NQK_ATTRIBUTE_READONLY), 1);
  EXPECT_EQ(NqUnpackUI(package.c_str(), folder_.Join("ro.cfg").c_str()), 0);
  EXPECT_EQ(ReadBytes(folder_.Join("ro.cfg")), "keep");
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "dir ro.cfg x.cfg.ui") << "no leftovers";
  EXPECT_EQ(NqUnpackUI(nullptr, nullptr), 0);
  EXPECT_EQ(NqUnpackUI(folder_.Join("missing.ui").c_str(), nullptr), 0);
}

// The platform's null device accepts the entry as an exact output, and no work file is left in the
// folder.
TEST_F(UnpackTest, ADeviceOutputGetsTheEntry) {
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  const std::string package = Pack("d.cfg", nqtest::TextBytes(10000, 4));
  EXPECT_EQ(NqUnpackUI(package.c_str(), device), 1);
  EXPECT_EQ(nqtest::ListFolder(folder_.path()), "d.cfg.ui");
}

// The version text is fixed, and every call returns the same pointer.
TEST(Version, IsTheStaticInterfaceText) {
  const char* first = GetNqcVersion();
  EXPECT_STREQ(first, "1.0.0.6");
  EXPECT_EQ(GetNqcVersion(), first);
}

}  // namespace

namespace {

// When no file can be made beside the output, an existing output is left as it
// is (never cut short and rewritten), and a missing one is made directly.
TEST(UnpackWithoutAFileBeside, NeverRewritesAnExistingOutput) {
  nqtest::TempFolder folder;
  nqtest::CurrentDirectory cwd(folder.path());
  const std::string data = nqtest::TextBytes(300000, 7);
  nqtest::WriteBytes(folder.Join("self.cfg"), data);
  // The package is written over its own source, so self.cfg is both the package and, with a null
  // destination, the name it would unpack to.
  ASSERT_EQ(NqPackUI(folder.Join("self.cfg").c_str(), folder.Join("self.cfg").c_str()), 1);
  const std::string package = nqtest::ReadBytes(folder.Join("self.cfg"));
  std::string damaged = package;
  // Byte 150 lies inside the scrambled body, so the checksum no longer matches.
  damaged[150] = static_cast<char>(damaged[150] ^ 1);
  nqtest::WriteBytes(folder.Join("damaged.ui"), damaged);

  // Every case runs with OutputWay::kNoFileBeside. With a damaged package and an existing output,
  // the status is kOutputFailed rather than kBadChecksum.
  const struct {
    const char* what;
    std::string package;
    const char* destination;  // null: beside the package under the stored name
    std::string existing;     // the output's bytes before, "" for none
    nqbundle::ReadStatus want;
  } cases[] = {
      {"a missing output is made", "self.cfg", "new.cfg", "", nqbundle::ReadStatus::kOk},
      {"an existing output is not rewritten", "self.cfg", "out.cfg", "old", nqbundle::ReadStatus::kOutputFailed},
      {"the package as its own output stays", "self.cfg", nullptr, package, nqbundle::ReadStatus::kOutputFailed},
      {"a damaged package makes nothing", "damaged.ui", "new.cfg", "", nqbundle::ReadStatus::kBadChecksum},
      {"a damaged package leaves the output", "damaged.ui", "out.cfg", "old", nqbundle::ReadStatus::kOutputFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With a null destination, the output is the stored name self.cfg beside the package, which is
    // the package file itself.
    const std::string output = folder.Join(c.destination ? c.destination : "self.cfg");
    // Only a named destination is cleared and set up, since a null destination's output is the
    // package and must stay.
    if (c.destination != nullptr) {
      NqkDeleteFile(output.c_str());
      if (!c.existing.empty()) nqtest::WriteBytes(output, c.existing);
    }
    nqbundle::EntryInfo info;
    const std::string destination = c.destination ? output : "";
    EXPECT_EQ(nqbundle::UnpackPackage(folder.Join(c.package).c_str(), c.destination ? destination.c_str() : nullptr,
                                      &info, nqbundle::OutputWay::kNoFileBeside),
              c.want);
    // output_path is filled in for failures too.
    EXPECT_EQ(info.output_path, output);
    if (c.want == nqbundle::ReadStatus::kOk) {
      EXPECT_TRUE(nqtest::ReadBytes(output) == data) << "the entry";
    } else if (c.existing.empty()) {
      EXPECT_FALSE(nqtest::Exists(output));
    } else {
      EXPECT_TRUE(nqtest::ReadBytes(output) == c.existing) << "the output as it was";
    }
    // Removing both possible outputs lets every case start with only damaged.ui and self.cfg.
    NqkDeleteFile(folder.Join("new.cfg").c_str());
    NqkDeleteFile(folder.Join("out.cfg").c_str());
    EXPECT_EQ(nqtest::ListFolder(folder.path()), "damaged.ui self.cfg") << "nothing left behind";
  }
}

}  // namespace
