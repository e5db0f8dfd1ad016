// The library as callers bind it: its export table and its entry points'
// handling of missing arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"

namespace {

using engine_test::EngineLibrary;

// The export directory of a loaded module: its library name and export names.
struct ExportTable {
  std::string name;
  std::vector<std::string> functions;
};

// Finds the export directory by walking the loaded image's headers: e_lfanew leads from the DOS
// header to the NT headers, whose export data directory gives an offset from the module base, as
// do the library name and each name entry.
ExportTable ReadExports(HMODULE module) {
  ExportTable table;
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A module without an export directory has a zero offset here, and the result is then an empty
  // name and no functions.
  if (!dir.VirtualAddress) return table;
  auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  table.name = reinterpret_cast<const char*>(base + exports->Name);
  auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    table.functions.push_back(reinterpret_cast<const char*>(base + names[i]));
  // Sorting lets the test compare against a sorted list, whatever order the name table holds.
  std::sort(table.functions.begin(), table.functions.end());
  return table;
}

TEST(EngineExports, ExactlyTheThreeEntryPointsOfTsfetch) {
  EngineLibrary engine;
  ASSERT_TRUE(engine.loaded());
  const ExportTable table = ReadExports(engine.module());
  EXPECT_EQ("Tsfetch.dll", table.name);
  // The list must match exactly, so an added or renamed export fails the test as well as a missing
  // one.
  EXPECT_EQ((std::vector<std::string>{"NqHTTPCopyDown", "NqHTTPDownload", "NqIsExistUpdate"}), table.functions);
}

TEST(EngineResources, StringsShownWithoutATableLookup) {
  const struct {
    UINT id;
    const char* want;
  } cases[] = {
      {1, "Finding Update files."},
      {7, "Error occurs while decompressing the file."},
  };
  EngineLibrary engine;
  ASSERT_TRUE(engine.loaded());
  for (const auto& c : cases) {
    char text[256] = {};
    // LoadStringA returns the number of characters copied, or zero when the id is absent; a result
    // that is not positive becomes an empty text, never a negative length.
    const int length = LoadStringA(engine.module(), c.id, text, sizeof(text));
    EXPECT_EQ(std::string(c.want), std::string(text, length > 0 ? length : 0)) << "string " << c.id;
  }
}

TEST(EngineExports, MissingArgumentsAreEmptyTexts) {
  engine_test::UninstallEntryCleanup uninstall;
  engine_test::InfoRecord info({{"UrlEngine", "http://engine.zokra.com"}});
  EngineLibrary engine;
  ASSERT_TRUE(engine.loaded());
  // The capture starts after the library is loaded, so only lines written by the calls below are
  // compared.
  tess_test::DebugCapture capture;
  // With both texts null the call returns 0 and writes exactly two lines, an empty one and then
  // the confirm(FALSE) line.
  EXPECT_EQ(0, engine.Download(nullptr, nullptr, 1));
  EXPECT_EQ((std::vector<std::string>{"", "[QTESS] confirm(FALSE)"}), capture.Lines())
      << tess_test::JoinLines(capture.Lines());
  EXPECT_EQ(0, engine.CopyDown(nullptr, nullptr, 0));
  EXPECT_EQ(0, engine.IsExistUpdate(nullptr, nullptr));
}

}  // namespace
