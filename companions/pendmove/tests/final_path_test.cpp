// The system's final path of an opened file turned into a record's spelling.
#include <gtest/gtest.h>

#include <string>

#include "final_path.h"

namespace {

// Cuts each wchar_t down to a char. This is enough for the ASCII test strings and lets failures
// print as readable text.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Only the "\\\\?\\" drive and "\\\\?\\UNC\\" prefixes are rewritten, and a trailing backslash is
// dropped, so a drive root becomes "C:" and a share root "\\\\server\\share". Every other form
// comes back unchanged, the empty string included.
TEST(DosPathOfFinalPath, Table) {
  const struct {
    const wchar_t* final_path;
    const wchar_t* dos_path;
  } cases[] = {
      {L"\\\\?\\C:\\Program Files\\Tess\\$a.dll", L"C:\\Program Files\\Tess\\$a.dll"},
      {L"\\\\?\\C:\\Tess\\", L"C:\\Tess"},
      {L"\\\\?\\C:\\", L"C:"},
      {L"\\\\?\\UNC\\server\\share\\Tess\\$a.dll", L"\\\\server\\share\\Tess\\$a.dll"},
      {L"\\\\?\\UNC\\server\\share\\", L"\\\\server\\share"},
      // Already a DOS path, or not a prefix this code knows: left as it is.
      {L"C:\\Tess\\$a.dll", L"C:\\Tess\\$a.dll"},
      {L"\\\\?\\Volume{1234}\\Tess", L"\\\\?\\Volume{1234}\\Tess"},
      {L"\\\\.\\C:\\Tess", L"\\\\.\\C:\\Tess"},
      {L"\\??\\C:\\Tess", L"\\??\\C:\\Tess"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.final_path));
    EXPECT_EQ(Narrow(c.dos_path), Narrow(tspend::DosPathOfFinalPath(c.final_path)));
  }
}

// The split is at the last backslash. A path without one has an empty folder, and a trailing
// backslash leaves an empty name.
TEST(FolderAndNameOfPath, Table) {
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* name;
  } cases[] = {
      {L"C:\\Tess\\$a.dll", L"C:\\Tess", L"$a.dll"},
      {L"C:\\$a.dll", L"C:", L"$a.dll"},
      {L"\\\\server\\share\\$a.dll", L"\\\\server\\share", L"$a.dll"},
      {L"$a.dll", L"", L"$a.dll"},
      {L"C:\\Tess\\", L"C:\\Tess", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(Narrow(c.folder), Narrow(tspend::FolderOfPath(c.path)));
    EXPECT_EQ(Narrow(c.name), Narrow(tspend::NameOfPath(c.path)));
  }
}

}  // namespace
