// nqbundle.dll as its callers meet it: loaded by file name, every function
// bound by its exported name, used on real files with Windows paths.
#include <windows.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "nqbundle.h"
#include "proc_address.h"
#include "scoped_handle.h"
#include "test_support.h"

namespace {

using tess::ProcAddress;

// The seven packer functions, bound the way the engine binds them.
struct Packer {
  // Each of the seven members is bound by the plain exported name the engine looks up. The
  // constructor never checks the result, so a caller that needs every function first asks
  // complete().
  explicit Packer(HMODULE lib)
      : pack(ProcAddress<NqPackUIProc>(lib, "NqPackUI")),
        unpack(ProcAddress<NqUnpackUIProc>(lib, "NqUnpackUI")),
        is_pack(ProcAddress<NqIsPackUIProc>(lib, "NqIsPackUI")),
        file_name(ProcAddress<NqUnpackUIFileNameProc>(lib, "NqUnpackUI_FileName")),
        file_size(ProcAddress<NqUnpackUIFileSizeProc>(lib, "NqUnpackUI_FileSize")),
        crc(ProcAddress<NqMakeCRC32Proc>(lib, "NqMakeCRC32")),
        version(ProcAddress<GetNqcVersionProc>(lib, "GetNqcVersion")) {}
  // True only when all seven pointers are non-null. Only the engine-use test asserts it; the other
  // tests call through p directly.
  bool complete() const { return pack && unpack && is_pack && file_name && file_size && crc && version; }
  NqPackUIProc pack;
  NqUnpackUIProc unpack;
  NqIsPackUIProc is_pack;
  NqUnpackUIFileNameProc file_name;
  NqUnpackUIFileSizeProc file_size;
  NqMakeCRC32Proc crc;
  GetNqcVersionProc version;
};

// The names in a loaded module's export directory.
std::vector<std::string> ExportedNames(HMODULE lib) {
  // Reads the export table straight from the loaded image, since a module handle is its base
  // address. e_lfanew leads to the NT headers, and the export data directory leads to
  // IMAGE_EXPORT_DIRECTORY. Its AddressOfNames is an array of image-relative offsets to the name
  // strings.
  const auto* base = reinterpret_cast<const uint8_t*>(lib);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  // With no export directory the list is empty, which then differs from any expected list.
  if (entry.VirtualAddress == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* name_offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.push_back(reinterpret_cast<const char*>(base + name_offsets[i]));
  }
  // Sorted so that comparing with the expected names does not depend on the order of the name
  // table.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ModulePath(HMODULE lib) {
  char path[MAX_PATH] = {};
  // The buffer starts zeroed, so a failed call returns an empty string. A longer path is cut at
  // MAX_PATH.
  GetModuleFileNameA(lib, path, MAX_PATH);
  return path;
}

uint32_t Crc(const std::string& data) {
  // zlib's crc32 seeded with 0 gives the standard CRC-32 of the bytes. It is the reference value
  // for the DLL's CRC function.
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The export table must hold exactly the listed names, no more and no fewer.
TEST(NqbundleDll, ExportsEveryFunctionByItsUndecoratedName) {
  tess::ScopedLibrary lib(LoadLibraryA("nqbundle.dll"));
  ASSERT_TRUE(lib) << "error " << GetLastError();
  const char* const names[] = {
      "NqPackUI", "NqUnpackUI", "NqIsPackUI", "NqUnpackUI_FileName", "NqUnpackUI_FileSize",
      "NqMakeCRC32", "GetNqcVersion",
      "NqkOpenFile", "NqkCloseFile", "NqkReadFile", "NqkWriteFile", "NqkSetFilePointer",
      "NqkGetFileLength", "NqkSetFileLength", "NqkOpenFileEx", "NqkCloseFileEx", "NqkReadFileEx",
      "NqkWriteFileEx", "NqkSetFilePointerEx", "NqkGetFileLengthEx", "NqkGetAttributes",
      "NqkSetAttributes", "NqkCopyFile", "NqkCopyFileEx", "NqkDeleteFile", "NqkMoveFile",
      "NqkMakeDirectory", "NqkRemoveDirectory", "NqkIsDirectory", "NqkFindFileList",
      "NqkFindNextFile", "NqkCloseFindFile", "NqkInitLinkedList", "NqkAddLinkedList",
      "NqkFindKeyLinkedList", "NqkDeleteLinkedList", "NqkDeleteLinkedListRecv",
      "NqkGetLinkedListItem", "NqkGetLinkedListItemRecv", "NqkMFSAdd", "NqkMFSPopItem",
      "NqkCreateMemory", "NqkCreateMemoryEx", "NqkDestroyMemory", "NqkDestroyMemoryEx",
      "NqkMalloc", "NqkMallocFree", "NqkSetMemory", "NqkCopyMemory", "NqkMoveMemory",
      "NqkGetCurrentTime", "NqkGetFileTime", "NqkSetFileTime", "NqkGetChar", "NqkPrintf",
      "NqkSPrintf", "NqkStrcat", "NqkStrchr", "NqkStrcmp", "NqkStrcpy", "NqkStrlen",
      "NqkStrstr", "NqkToupper", "NqkTolower", "NqkStrnicmp", "NqkStrncpy", "NqkStrlwr",
      "NqkStrtok",
  };
  // Exactly these, undecorated: nothing missing, nothing else.
  std::vector<std::string> want(std::begin(names), std::end(names));
  std::sort(want.begin(), want.end());
  // Comparing the two sorted lists catches a missing name and an extra one alike. A decorated
  // spelling shows up as both.
  EXPECT_EQ(ExportedNames(lib.get()), want);
  for (const char* name : names) {
    // Each name must also resolve through GetProcAddress, the way callers bind them.
    EXPECT_NE(GetProcAddress(lib.get(), name), nullptr) << name;
  }
}

// Packs in one load of the library and checks and unpacks in a second, fresh load. Only the files
// on disk carry over between the two.
TEST(NqbundleDll, TheEnginesUseOnRealFiles) {
  tess_test::TempDir dir("nqdll");
  const std::string cfg = nqtest::TextBytes(40000, 1);
  ASSERT_TRUE(tess_test::WriteFileBytes(dir.Join("tsman.cfg"), cfg));
  {
    tess::ScopedLibrary lib(LoadLibraryA("nqbundle.dll"));
    ASSERT_TRUE(lib);
    Packer p(lib.get());
    ASSERT_TRUE(p.complete());
    // The publisher's side: the package gets a different name than its entry.
    nqtest::CurrentDirectory cwd(dir.path());
    // The entry name comes from the source's base name (tsman.cfg), not from the package name
    // (tsman.ui). file_name reports it later.
    ASSERT_EQ(p.pack(dir.Join("tsman.cfg").c_str(), dir.Join("tsman.ui").c_str()), 1);
    // The source is removed so that the file read back after unpacking can only have come from the
    // package.
    ASSERT_TRUE(DeleteFileA(dir.Join("tsman.cfg").c_str()));
  }
  // The engine's side: load, check, unpack with no destination, unload.
  tess::ScopedLibrary lib(LoadLibraryA("nqbundle.dll"));
  ASSERT_TRUE(lib);
  const std::string module = ModulePath(lib.get());
  // The last 12 characters are exactly "nqbundle.dll": 8 for the name and 4 for ".dll". This
  // checks which module the loader picked.
  EXPECT_EQ(module.substr(module.size() - 12), "nqbundle.dll") << module;
  Packer p(lib.get());
  const std::string package = dir.Join("tsman.ui");
  // file_size is the first call into the freshly loaded library, so it must work with no earlier
  // call. It reports the unpacked length, 40000.
  EXPECT_EQ(p.file_size(package.c_str()), cfg.size()) << "first call after loading";
  EXPECT_EQ(p.is_pack(package.c_str()), 1);
  EXPECT_STREQ(p.file_name(package.c_str()), "tsman.cfg");
  // A null destination puts the entry beside the package under its stored name, dir\tsman.cfg.
  ASSERT_EQ(p.unpack(package.c_str(), nullptr), 1);
  EXPECT_TRUE(tess_test::ReadFileBytes(dir.Join("tsman.cfg")) == cfg);
  EXPECT_EQ(p.crc(dir.Join("tsman.cfg").c_str()), Crc(cfg));
  // The engine compares the "%08X" text with the manifest's value.
  ASSERT_TRUE(tess_test::WriteFileBytes(dir.Join("check.txt"), "123456789"));
  char text[16];
  // Formatted as eight upper-case, zero-padded hexadecimal digits: the text the engine compares.
  snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(p.crc(dir.Join("check.txt").c_str())));
  // CBF43926 is the standard CRC-32 check value for the nine bytes "123456789".
  EXPECT_STREQ(text, "CBF43926");
  // A file that cannot be read gives all 32 bits set.
  EXPECT_EQ(p.crc(dir.Join("missing.bin").c_str()), 0xFFFFFFFFu);
  EXPECT_STREQ(p.version(), "1.0.0.6");
  // The unpacked tsman.cfg is plain data, so it is not recognised as a package.
  EXPECT_EQ(p.is_pack(dir.Join("tsman.cfg").c_str()), 0) << "a plain file";
}

// The same package is unpacked by several path spellings and destinations. Each must yield the
// original 5000 bytes at the expected place.
TEST(NqbundleDll, WindowsPathsAndDestinations) {
  tess_test::TempDir dir("nqpath");
  const std::string data = nqtest::RandomBytes(5000, 2);
  ASSERT_TRUE(tess_test::WriteFileBytes(dir.Join("engine.cfg"), data));
  // Target is the folder used by the trailing-backslash and exact-file cases.
  CreateDirectoryA(dir.Join("Target").c_str(), nullptr);
  tess::ScopedLibrary lib(LoadLibraryA("nqbundle.dll"));
  Packer p(lib.get());
  nqtest::CurrentDirectory cwd(dir.path());
  ASSERT_EQ(p.pack(dir.Join("engine.cfg").c_str(), dir.Join("engine.ui").c_str()), 1);
  // Joins with a forward slash, so the package path mixes both separators.
  std::string forward = dir.path() + "/engine.ui";
  // null_destination tells nullptr apart from an empty string, which the destination field alone
  // cannot express.
  const struct {
    const char* what;
    std::string package;
    std::string destination;
    bool null_destination;
    std::string output;
  } cases[] = {
      {"C:\\Update\\engine.ui, no destination", dir.Join("engine.ui"), "", true, dir.Join("engine.cfg")},
      {"folder ending with a backslash", dir.Join("engine.ui"), dir.Join("Target") + "\\", false, dir.Join("Target\\engine.cfg")},
      {"exact file", dir.Join("engine.ui"), dir.Join("Target\\out.bin"), false, dir.Join("Target\\out.bin")},
      {"forward slashes", forward, "", true, dir.Join("engine.cfg")},
      {"no backslash: the current folder", "engine.ui", "", true, dir.Join("engine.cfg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first deletes its expected output, so a pass cannot come from an earlier case's
    // file. Three cases write dir\engine.cfg.
    DeleteFileA(c.output.c_str());
    // With a destination ending in a backslash, the entry keeps its stored name inside that
    // folder. Any other destination is the exact output file, as with out.bin.
    ASSERT_EQ(p.unpack(c.package.c_str(), c.null_destination ? nullptr : c.destination.c_str()), 1);
    EXPECT_TRUE(tess_test::ReadFileBytes(c.output) == data);
  }
}

// The package and its entry share one name, so unpacking with no destination writes the entry over
// the package file itself.
TEST(NqbundleDll, AnEngineFilePackageIsReplacedByItsEntry) {
  // The engine-file packages store the file under the package's own name.
  tess_test::TempDir dir("nqself");
  const std::string data = nqtest::TextBytes(8000, 3);
  ASSERT_TRUE(tess_test::WriteFileBytes(dir.Join("Tsrenew.exe"), data));
  tess::ScopedLibrary lib(LoadLibraryA("nqbundle.dll"));
  Packer p(lib.get());
  nqtest::CurrentDirectory cwd(dir.path());
  CreateDirectoryA(dir.Join("pub").c_str(), nullptr);
  // The package is pub\Tsrenew.exe, the same base name as its source, in a subfolder.
  ASSERT_EQ(p.pack(dir.Join("Tsrenew.exe").c_str(), dir.Join("pub\\Tsrenew.exe").c_str()), 1);
  const std::string downloaded = dir.Join("pub\\Tsrenew.exe");
  ASSERT_EQ(p.is_pack(downloaded.c_str()), 1);
  ASSERT_EQ(p.unpack(downloaded.c_str(), nullptr), 1);
  // After unpacking, the path holds the entry's bytes in place of the package.
  EXPECT_TRUE(tess_test::ReadFileBytes(downloaded) == data);
  // Only that one file remains in pub. No side file from writing the entry is left behind.
  EXPECT_EQ(nqtest::ListFolder(dir.Join("pub")), "Tsrenew.exe");
}

// The kernel functions are checked against the Win32 calls they must match: handles, attribute
// bits, file times, global memory and search handles.
TEST(NqbundleDll, KernelLayerOnWin32) {
  tess_test::TempDir dir("nqk");
  tess::ScopedLibrary lib(LoadLibraryA("nqbundle.dll"));
  ASSERT_TRUE(lib);
  auto open = ProcAddress<decltype(&NqkOpenFile)>(lib.get(), "NqkOpenFile");
  auto close = ProcAddress<decltype(&NqkCloseFile)>(lib.get(), "NqkCloseFile");
  auto write = ProcAddress<decltype(&NqkWriteFile)>(lib.get(), "NqkWriteFile");
  auto set_attributes = ProcAddress<decltype(&NqkSetAttributes)>(lib.get(), "NqkSetAttributes");
  auto get_attributes = ProcAddress<decltype(&NqkGetAttributes)>(lib.get(), "NqkGetAttributes");
  auto set_time = ProcAddress<decltype(&NqkSetFileTime)>(lib.get(), "NqkSetFileTime");
  auto create_memory = ProcAddress<decltype(&NqkCreateMemory)>(lib.get(), "NqkCreateMemory");
  auto destroy_memory = ProcAddress<decltype(&NqkDestroyMemory)>(lib.get(), "NqkDestroyMemory");
  auto find_first = ProcAddress<decltype(&NqkFindFileList)>(lib.get(), "NqkFindFileList");
  auto find_close = ProcAddress<decltype(&NqkCloseFindFile)>(lib.get(), "NqkCloseFindFile");

  // A plain handle is the system's file handle itself.
  const std::string path = dir.Join("h.bin");
  // Failure is -1. Any other value is used below directly as a Win32 HANDLE.
  const intptr_t h = open(path.c_str(), NQK_ACCESS_WRITE, NQK_CREATE_ALWAYS);
  ASSERT_NE(h, -1);
  // Size 5 and count 1: the result counts bytes, 5.
  EXPECT_EQ(write(h, "12345", 5, 1), 5);
  // Passing the value straight to GetFileSize shows it is the system's own handle.
  EXPECT_EQ(GetFileSize(reinterpret_cast<HANDLE>(h), nullptr), 5u);
  // Write sharing: another writer may open it meanwhile.
  tess::ScopedFile other(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(other);
  // Released before close so the kernel's handle is the last one open.
  other.reset();
  EXPECT_EQ(close(h), 1);

  // Attributes are the system's bits, both ways.
  EXPECT_EQ(set_attributes(path.c_str(), FILE_ATTRIBUTE_HIDDEN), 1);
  // The system reads back the bit the kernel set, unchanged.
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(get_attributes(path.c_str()), GetFileAttributesA(path.c_str()));
  // A folder's attributes carry the system's directory bit.
  EXPECT_NE(get_attributes(dir.path().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);

  // File times are set as UTC and read back by the system the same.
  const NqkTime when = {7, 8, 9, 10, 11, 2022, 4};  // 2022-11-10 09:08:07, a Thursday
  ASSERT_EQ(set_time(path.c_str(), &when), 1);
  {
    tess::ScopedFile f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    FILETIME written;
    SYSTEMTIME st;
    // The third FILETIME is the last-write time. FileTimeToSystemTime does no time-zone shift, so
    // the fields compare as UTC.
    ASSERT_TRUE(GetFileTime(f.get(), nullptr, nullptr, &written));
    FileTimeToSystemTime(&written, &st);
    EXPECT_EQ(st.wYear, 2022);
    EXPECT_EQ(st.wMonth, 11);
    EXPECT_EQ(st.wDay, 10);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 8);
    EXPECT_EQ(st.wSecond, 7);
    EXPECT_EQ(st.wMilliseconds, 0);
  }

  // Memory blocks come from the global heap, fixed and zero-filled.
  void* block = create_memory(100);
  ASSERT_NE(block, nullptr);
  // GlobalSize may round up, hence at least 100 rather than exactly.
  EXPECT_GE(GlobalSize(block), 100u);
  // For a fixed global block, GlobalHandle returns the pointer itself.
  EXPECT_EQ(GlobalHandle(block), block) << "fixed: the handle is the address";
  // Success is reported as null, the value GlobalFree gives on success.
  EXPECT_EQ(destroy_memory(block), nullptr);

  // The search handle is the system's.
  NqkFindRecord record;
  // The folder holds only h.bin, which is the first entry reported.
  ASSERT_EQ(find_first(dir.path().c_str(), &record), 1);
  EXPECT_STREQ(record.name, "h.bin");
  WIN32_FIND_DATAA data;
  // The system search goes on from where the kernel's search stopped. Nothing follows h.bin, so
  // the call fails.
  EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(record.handle), &data)) << "one entry only";
  EXPECT_EQ(find_close(&record), 1);
}

// Loads, uses and frees the library five times. State that does not come back on reloading fails a
// later round.
TEST(NqbundleDll, LoadingAndFreeingAroundEachUse) {
  tess_test::TempDir dir("nqload");
  ASSERT_TRUE(tess_test::WriteFileBytes(dir.Join("x.cfg"), "x"));
  nqtest::CurrentDirectory cwd(dir.path());
  for (int round = 0; round < 5; ++round) {
    tess::ScopedLibrary lib(LoadLibraryA("nqbundle.dll"));
    ASSERT_TRUE(lib) << "round " << round;
    Packer p(lib.get());
    // Relative names are resolved against the temporary folder set as current.
    ASSERT_EQ(p.pack("x.cfg", "x.ui"), 1) << "round " << round;
    // The entry is the one-byte file "x", so its unpacked length is 1.
    EXPECT_EQ(p.file_size("x.ui"), 1u) << "round " << round;
  }
}

}  // namespace
