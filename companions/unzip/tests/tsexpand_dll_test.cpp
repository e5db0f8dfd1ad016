// Tsexpand.dll as the engine meets it: loaded by path, `unzip` bound by name,
// archives unpacked into real folders. A refused or failed archive must leave
// the whole tree around the destination exactly as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "fixtures.h"
#include "proc_address.h"
#include "scoped_handle.h"
#include "tsexpand.h"
#include "zip_builder.h"

namespace {

using tsexpand_test::Put16;
using tsexpand_test::Put32;
using tsexpand_test::ZipBuilder;

// Builds the DLL's path from the running test executable's full module path: everything up to the
// last backslash, plus "Tsexpand.dll". The DLL is therefore loaded from the same folder as the
// test.
std::string BuiltDll() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.rfind('\\')) + "\\Tsexpand.dll";
}

std::string Utf8(const std::wstring& wide) {
  // Both conversions work in two passes. The first pass has no output buffer and only returns the
  // UTF-8 length n; the second fills a string of exactly n bytes. Tree keys are UTF-8, so names
  // written as UTF-8 bytes in the expected trees compare equal whatever the ANSI code page is.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& ansi) {
  // Uses the same measure-then-fill passes as Utf8, but reads from the ANSI code page, because the
  // paths passed around here as std::string are narrow.
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), &out[0], n);
  return out;
}

std::string ReadWide(const std::wstring& path) {
  // A file that cannot be opened yields the marker "<unreadable>" instead of an error, so its name
  // is still recorded and a comparison shows the difference.
  tess::ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<unreadable>";
  std::string out;
  char buffer[65536];
  // ReadFile resets got on each call. The loop appends chunks of up to 64 KiB until a read fails
  // or returns zero bytes at end of file.
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

// Every folder and file below `root`, by relative path in UTF-8: "<folder>"
// for folders, the bytes for files, with " <read-only>" added where set.
using Tree = std::map<std::string, std::string>;
// Walks the folder recursively. Each key is prefix plus the entry's UTF-8 name, and children get
// the key plus a backslash as their prefix. If FindFirstFileW fails on a missing or unreadable
// root, the tree is left as it was.
void AddTree(const std::wstring& root, const std::string& prefix, Tree* tree) {
  WIN32_FIND_DATAW data;
  tess::ScopedFind find(FindFirstFileW((root + L"\\*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    // Skips the self and parent entries; following them would make the recursion never end.
    if (name == L"." || name == L"..") continue;
    const std::string key = prefix + Utf8(name);
    const std::wstring path = root + L"\\" + name;
    std::string value;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      value = "<folder>";
      AddTree(path, key + "\\", tree);
    } else {
      value = ReadWide(path);
    }
    // Marks read-only folders as well as files, so a bit set before the first snapshot appears in
    // both snapshots.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) value += " <read-only>";
    (*tree)[key] = value;
  } while (FindNextFileW(find.get(), &data));
}
// Every test compares two snapshots taken around an unzip call. They are equal only if nothing was
// added, removed, renamed, rewritten or had its read-only bit changed.
Tree TreeOf(const std::string& root) {
  Tree tree;
  AddTree(Wide(root), "", &tree);
  return tree;
}

std::string Describe(const Tree& tree) {
  std::string out;
  for (const auto& [path, content] : tree) {
    // Contents over 40 bytes print as a byte count, so the 300000-byte back.bmp prints as "300000
    // bytes"; shorter contents print as they are.
    out += "  " + path + " = " + (content.size() > 40 ? std::to_string(content.size()) + " bytes" : content) + "\n";
  }
  return out;
}

// Makes pseudo-random bytes from a fixed seed with a linear congruential step, keeping the top 8
// bits of each 32-bit state. The same length gives the same bytes on every run.
std::string Binary(size_t length) {
  std::string out(length, '\0');
  uint32_t x = 99;
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

class TsexpandDll : public ::testing::Test {
 protected:
  // Each test loads the DLL afresh by full path and binds "unzip" by that exact string. A fatal
  // failure in SetUp makes gtest skip the test body, so the bodies call unzip_ without checking
  // it. GetLastError reports the loader's error code.
  void SetUp() override {
    library_.reset(LoadLibraryA(BuiltDll().c_str()));
    ASSERT_TRUE(library_) << BuiltDll() << ": error " << GetLastError();
    unzip_ = tess::ProcAddress<UnzipProc>(library_.get(), "unzip");
    ASSERT_NE(nullptr, unzip_);
  }

  // A folder "install" inside a fresh outer folder, holding "keep.txt" and
  // "skin\old.bmp", as an installed suite with an earlier skin would.
  struct Install {
    // outer must stay declared before path, because members are initialised in declaration order
    // and path is built from outer.Join.
    tess_test::TempDir outer{"tsexpand"};
    std::string path = outer.Join("install");
    // The install starts with one top-level file and one file inside skin, so an archive can
    // replace them, leave them alone or collide with them.
    Install() {
      CreateDirectoryA(path.c_str(), nullptr);
      CreateDirectoryA((path + "\\skin").c_str(), nullptr);
      tess_test::WriteFileBytes(path + "\\keep.txt", "kept");
      tess_test::WriteFileBytes(path + "\\skin\\old.bmp", "old bitmap");
    }
  };

  // Writes the archive into archives_, a separate temporary folder, so it never appears in a
  // snapshot of install.outer; each call overwrites skin.zip. EXPECT_TRUE is used because gtest's
  // ASSERT macros cannot appear in a function that returns int.
  int Unzip(const std::string& archive_bytes, const std::string& destination) {
    const std::string archive = archives_.Join("skin.zip");
    EXPECT_TRUE(tess_test::WriteFileBytes(archive, archive_bytes));
    return unzip_(archive.c_str(), destination.c_str());
  }

  tess::ScopedLibrary library_;
  UnzipProc unzip_ = nullptr;
  tess_test::TempDir archives_{"tsexpand-zip"};
};

TEST_F(TsexpandDll, ExportsOnlyUnzipByItsUndecoratedName) {
  // An HMODULE is the base address of the mapped image, so the headers can be read in place. The
  // DOS header's e_lfanew leads to the NT headers, and their optional header's data directory
  // leads to the export table.
  const auto* base = reinterpret_cast<const BYTE*>(library_.get());
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(0u, dir.VirtualAddress);
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  // The DLL must export exactly one name, the bare "unzip" with no decoration, because the fixture
  // binds it by that string.
  ASSERT_EQ(1u, exports->NumberOfNames);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  EXPECT_STREQ("unzip", reinterpret_cast<const char*>(base + names[0]));
}

TEST_F(TsexpandDll, UnpacksFilesAndFoldersAndReplacesExistingFiles) {
  // The archive covers deflated data with a data descriptor, stored data, a name with backslash
  // separators, a UTF-8 name flagged with bit 11, an empty file, an empty folder entry and an
  // archive comment. Neither "tsskin" nor "tsskin\win" has a folder entry, so both must be created
  // from file names.
  const std::string big = Binary(300000);
  ZipBuilder b;
  b.Folder("skin/").Folder("skin/img/");
  b.File("skin/old.bmp", "new bitmap");
  b.File("skin/img/back.bmp", big, ZipBuilder::kDeflated, true);
  b.File("tsskin/readme.txt", "stored text", ZipBuilder::kStored);
  b.File("tsskin\\win\\layout.ini", "[layout]\r\n", ZipBuilder::kDeflated);
  b.File("skin/caf\xC3\xA9.txt", "utf-8 name").Flags(1u << 11);
  b.File("skin/empty.txt", "", ZipBuilder::kStored);
  b.Folder("empty/");
  const std::string zip = b.Comment("skin of the suite").Build();

  // Runs twice on a fresh Install each time, the second time with a trailing backslash on the
  // destination; both runs must produce the same tree.
  for (const char* suffix : {"", "\\"}) {
    SCOPED_TRACE(std::string("destination ending with \"") + suffix + "\"");
    Install install;
    ASSERT_EQ(UNZIP_OK, Unzip(zip, install.path + suffix));
    // The trees must match exactly. keep.txt is untouched, skin\old.bmp holds the archive's bytes,
    // no read-only marker appears, and no extra or temporary file remains.
    const Tree want = {
        {"keep.txt", "kept"},
        {"skin", "<folder>"},
        {"skin\\old.bmp", "new bitmap"},
        {"skin\\img", "<folder>"},
        {"skin\\img\\back.bmp", big},
        {"skin\\caf\xC3\xA9.txt", "utf-8 name"},
        {"skin\\empty.txt", ""},
        {"tsskin", "<folder>"},
        {"tsskin\\readme.txt", "stored text"},
        {"tsskin\\win", "<folder>"},
        {"tsskin\\win\\layout.ini", "[layout]\r\n"},
        {"empty", "<folder>"},
    };
    const Tree got = TreeOf(install.path);
    EXPECT_TRUE(want == got) << "got:\n" << Describe(got);
  }
}

// Each archive holds good entries first ("skin/old.bmp" with new bytes,
// "new/a.txt") and the fault last: whatever stage finds the fault, the tree
// around the destination is unchanged and no temporary file is left.
TEST_F(TsexpandDll, RefusedOrFailedArchivesChangeNothing) {
  using Make = std::function<std::string(const std::string& outer)>;
  // Builds archives whose first two entries are valid and whose third carries the given name. The
  // later snapshot shows whether anything from the first two was written anyway.
  const auto with_last = [](const std::string& name) {
    return [name](const std::string&) {
      return ZipBuilder().File("skin/old.bmp", "new").File("new/a.txt", "a").File(name, "payload").Build();
    };
  };
  // The last entry's central header, changed by `change`.
  const auto changed = [](std::function<void(std::string*, const ZipBuilder&)> change) {
    // The damaged entry is the third one, new/b.bin: 100000 deflated bytes. The offsets follow the
    // layout Build writes: in a central header, flags at +8, method at +10, CRC at +16 and
    // uncompressed size at +24; the end record's disk number is at +4.
    return [change](const std::string&) {
      ZipBuilder b;
      b.File("skin/old.bmp", "new").File("new/a.txt", "a").File("new/b.bin", Binary(100000));
      std::string zip = b.Build();
      change(&zip, b);
      return zip;
    };
  };
  // Each row pairs an archive maker with the exact code expected. The "same file twice" row
  // differs only in letter case. "truncated" drops the last 10 bytes, which cuts into the 22-byte
  // end record. The maker receives install.outer's path, so the absolute-name rows can aim at a
  // real folder.
  const struct {
    const char* label;
    Make make;
    int want;
  } cases[] = {
      {"parent", with_last("../escape.txt"), UNZIP_UNSAFE_NAME},
      {"parent, backslashes", with_last("..\\escape.txt"), UNZIP_UNSAFE_NAME},
      {"parent below a folder", with_last("skin/../../escape.txt"), UNZIP_UNSAFE_NAME},
      {"absolute with its drive",
       [](const std::string& outer) {
         // outer plus "\abs.txt" is a full path with a drive. It names a file beside install,
         // where the snapshot would catch it.
         return ZipBuilder().File("skin/old.bmp", "new").File(outer + "\\abs.txt", "payload").Build();
       },
       UNZIP_UNSAFE_NAME},
      {"absolute on the current drive",
       [](const std::string& outer) {
         // substr(2) removes outer's drive prefix, leaving a path that starts at the root of the
         // current drive.
         return ZipBuilder().File("skin/old.bmp", "new").File(outer.substr(2) + "\\abs.txt", "payload").Build();
       },
       UNZIP_UNSAFE_NAME},
      {"drive-relative", with_last("C:escape.txt"), UNZIP_UNSAFE_NAME},
      {"stream name", with_last("keep.txt:hidden"), UNZIP_UNSAFE_NAME},
      {"device", with_last("skin/con.txt"), UNZIP_UNSAFE_NAME},
      {"forbidden character", with_last("skin/a*b.bmp"), UNZIP_UNSAFE_NAME},
      {"same file twice", with_last("SKIN/OLD.BMP"), UNZIP_NAME_CONFLICT},
      {"encrypted", changed([](std::string* z, const ZipBuilder& b) { Put16(z, b.central_header(2) + 8, 1); }),
       UNZIP_ENCRYPTED},
      {"multi-disk", changed([](std::string* z, const ZipBuilder& b) { Put16(z, b.end_record() + 4, 1); }),
       UNZIP_MULTI_DISK},
      {"zip64", changed([](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(2) + 24, 0xFFFFFFFF); }),
       UNZIP_ZIP64},
      {"bzip2",
       changed([](std::string* z, const ZipBuilder& b) {
         // Sets method 12 in both the central and the local header so they agree; the refusal can
         // then only come from the method itself.
         Put16(z, b.central_header(2) + 10, 12);
         Put16(z, b.local_header(2) + 8, 12);
       }),
       UNZIP_UNSUPPORTED_METHOD},
      {"bad CRC in the last entry",
       changed([](std::string* z, const ZipBuilder& b) { (*z)[b.central_header(2) + 16] ^= 1; }), UNZIP_DAMAGED_DATA},
      {"last entry shorter than declared",
       changed([](std::string* z, const ZipBuilder& b) { Put32(z, b.central_header(2) + 24, 100001); }),
       UNZIP_DAMAGED_DATA},
      {"truncated", changed([](std::string* z, const ZipBuilder&) { z->resize(z->size() - 10); }),
       UNZIP_NOT_AN_ARCHIVE},
      {"not a zip", [](const std::string&) { return std::string("PK but no archive"); }, UNZIP_NOT_AN_ARCHIVE},
  };
  // Snapshots the parent of the destination, so a name that escapes upward, or a leftover
  // temporary beside install, also counts as a change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Install install;
    const Tree before = TreeOf(install.outer.path());
    EXPECT_EQ(c.want, Unzip(c.make(install.outer.path()), install.path));
    const Tree after = TreeOf(install.outer.path());
    EXPECT_TRUE(before == after) << "after:\n" << Describe(after);
  }
}

// What is in the destination can stop an archive half way through the
// writing; it fails before any file has been moved into place.
TEST_F(TsexpandDll, TargetsThatCannotBeReplacedFailBeforeAnyMove) {
  // In each row the first two entries are harmless new files and only the last one collides. After
  // UNZIP_WRITE_FAILED, neither first.txt nor new\a.txt may exist.
  const struct {
    const char* label;
    const char* last_entry;  // a trailing "/" makes it a folder entry
    const char* read_only;   // an existing file made read-only first, or null
  } cases[] = {
      {"read-only target", "skin/old.bmp", "skin\\old.bmp"},
      {"a file where a folder is needed", "keep.txt/inner.txt", nullptr},
      {"a file where a folder entry goes", "keep.txt/", nullptr},
      {"a folder where a file goes", "skin", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Install install;
    // The read-only bit is set before the "before" snapshot, so the comparison also checks that
    // the bit is left as it was.
    if (c.read_only) SetFileAttributesA((install.path + "\\" + c.read_only).c_str(), FILE_ATTRIBUTE_READONLY);
    ZipBuilder b;
    b.File("first.txt", "1").File("new/a.txt", "a");
    const std::string last = c.last_entry;
    // A trailing slash selects Folder, so "keep.txt/" becomes a folder entry over the existing
    // file keep.txt.
    if (last.back() == '/') {
      b.Folder(last);
    } else {
      b.File(last, "payload");
    }
    const Tree before = TreeOf(install.outer.path());
    EXPECT_EQ(UNZIP_WRITE_FAILED, Unzip(b.Build(), install.path));
    const Tree after = TreeOf(install.outer.path());
    EXPECT_TRUE(before == after) << "after:\n" << Describe(after);
  }
}

TEST_F(TsexpandDll, ArgumentsAndFilesItCannotUse) {
  Install install;
  // The valid one-entry archive is used in the argument rows, so a rejection there can only come
  // from the other argument.
  const std::string zip_path = archives_.Join("good.zip");
  ASSERT_TRUE(tess_test::WriteFileBytes(zip_path, ZipBuilder().File("a.txt", "a").Build()));
  const std::string empty_path = archives_.Join("empty.zip");
  ASSERT_TRUE(tess_test::WriteFileBytes(empty_path, ""));
  const std::string keep = install.path + "\\keep.txt";
  const std::string missing = install.outer.Join("missing");
  // The table holds c_str() pointers into the strings declared above. They stay valid because
  // those strings are never changed and live until the test ends.
  const struct {
    const char* label;
    const char* archive;
    const char* destination;
    int want;
  } cases[] = {
      {"null archive", nullptr, install.path.c_str(), UNZIP_BAD_ARGUMENT},
      {"null destination", zip_path.c_str(), nullptr, UNZIP_BAD_ARGUMENT},
      {"empty archive path", "", install.path.c_str(), UNZIP_BAD_ARGUMENT},
      {"empty destination", zip_path.c_str(), "", UNZIP_BAD_ARGUMENT},
      {"missing destination", zip_path.c_str(), missing.c_str(), UNZIP_BAD_ARGUMENT},
      {"destination is a file", zip_path.c_str(), keep.c_str(), UNZIP_BAD_ARGUMENT},
      {"missing archive", missing.c_str(), install.path.c_str(), UNZIP_CANNOT_OPEN},
      {"archive is a folder", install.path.c_str(), install.path.c_str(), UNZIP_CANNOT_OPEN},
      {"empty archive file", empty_path.c_str(), install.path.c_str(), UNZIP_NOT_AN_ARCHIVE},
  };
  // One snapshot covers all rows; none of them may write anything, not even the rows that pair the
  // valid archive with a bad destination.
  const Tree before = TreeOf(install.outer.path());
  for (const auto& c : cases) {
    // Calls unzip_ directly rather than through Unzip, so null and empty paths reach the DLL
    // exactly as given.
    EXPECT_EQ(c.want, unzip_(c.archive, c.destination)) << c.label;
  }
  EXPECT_TRUE(before == TreeOf(install.outer.path()));
}

}  // namespace
