/*
 * Expands a skin archive into the install folder only after CheckSkinArchive accepts it, feeding
 * the check reads from an open file handle through ReadAt. On acceptance ExpandSkinArchive makes
 * the skin folder, loads the unzip plug-in and calls its unzip export, then puts back the current
 * folder it saved before the call.
 */
#include "skin_archive.h"

#include <windows.h>

#include "debug_output.h"
#include "file_system.h"
#include "proc_address.h"
#include "scoped_handle.h"
#include "skin_archive_check.h"

namespace tess::engine {

namespace {

// Reads `length` bytes at `offset` of an open file.
bool ReadAt(HANDLE file, unsigned long long offset, size_t length, std::string* out) {
  out->assign(length, '\0');
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
  size_t done = 0;
  while (done < length) {
    DWORD got = 0;
    // Pieces of at most 1 MiB keep each count within a DWORD; a 3.5 MiB read takes four calls.
    const DWORD chunk = static_cast<DWORD>(length - done > (1u << 20) ? (1u << 20) : length - done);
    // A zero-byte read means the file ended early, so a short result is a failure rather than
    // padding.
    if (!ReadFile(file, &(*out)[done], chunk, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

SkinArchiveCheck CheckArchiveFile(const std::string& archive, const std::string& skinFolder) {
  const long long bytes = FileBytes(archive);
  tess::ScopedFile file(CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  // A missing or unopenable file is reported as not an archive, with no entry and nothing
  // expanded.
  if (bytes < 0 || !file.valid()) return SkinArchiveCheck{SkinArchiveVerdict::kNotAnArchive, std::string(), 0};
  return CheckSkinArchive(static_cast<unsigned long long>(bytes), skinFolder,
                          [&](unsigned long long offset, size_t length, std::string* out) {
                            return ReadAt(file.get(), offset, length, out);
                          });
}

}  // namespace

int ExpandSkinArchive(const LibraryPlaces& places, const std::string& archive, const std::string& skinFolder,
                      const std::string& installDir) {
  const SkinArchiveCheck check = CheckArchiveFile(archive, skinFolder);
  if (check.verdict != SkinArchiveVerdict::kAccepted) {
    std::string why = SkinArchiveVerdictText(check.verdict);
    if (!check.entry.empty()) why += ": " + check.entry;
    tess::DebugLine("[QTESS] skin archive refused: " + archive + " (" + why + ")");
    return 0;
  }
  CreateDirectoryA((installDir + "\\" + skinFolder).c_str(), nullptr);

  // The plug-in may change the current folder; it is put back afterwards.
  char savedDir[MAX_PATH + 1] = {};
  const DWORD savedLength = GetCurrentDirectoryA(sizeof(savedDir), savedDir);
  int result = 0;
  {
    tess::ScopedLibrary plugin = LoadUnzipPlugin(places);
    if (!plugin.valid()) return 0;
    const UnzipProc unzip = tess::ProcAddress<UnzipProc>(plugin.get(), "unzip");
    if (!unzip) return 0;
    // The plug-in's 0 means success, turned into this function's 1.
    result = unzip(archive.c_str(), installDir.c_str()) == 0 ? 1 : 0;
  }
  // A length of 0 means GetCurrentDirectoryA failed and one as large as the buffer means it did
  // not fit, so neither is restored.
  if (savedLength > 0 && savedLength < sizeof(savedDir)) SetCurrentDirectoryA(savedDir);
  return result;
}

}  // namespace tess::engine
