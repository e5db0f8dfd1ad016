#include "folder_extraction.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "entry_path.h"
#include "scoped_handle.h"
#include "tsexpand.h"
#include "zip_reader.h"

namespace tsexpand {
namespace {

int ResultOf(ZipStatus status) {
  switch (status) {
    case ZipStatus::kOk: return UNZIP_OK;
    case ZipStatus::kNotAnArchive: return UNZIP_NOT_AN_ARCHIVE;
    case ZipStatus::kEncrypted: return UNZIP_ENCRYPTED;
    case ZipStatus::kMultiDisk: return UNZIP_MULTI_DISK;
    case ZipStatus::kZip64: return UNZIP_ZIP64;
    case ZipStatus::kUnsupportedMethod: return UNZIP_UNSUPPORTED_METHOD;
    case ZipStatus::kUnsafeName: return UNZIP_UNSAFE_NAME;
    case ZipStatus::kNameConflict: return UNZIP_NAME_CONFLICT;
    case ZipStatus::kDamagedData: return UNZIP_DAMAGED_DATA;
    case ZipStatus::kSinkFailed: return UNZIP_WRITE_FAILED;
  }
  return UNZIP_INTERNAL_ERROR;
}

bool ToWide(UINT code_page, const std::string& text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (count <= 0) return false;
  wide->resize(static_cast<size_t>(count));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, &(*wide)[0], count) == count;
}

// Archivers that do not flag UTF-8 names (the Windows shell among them) write
// the OEM code page of the system they run on.
bool OemNameToUtf8(const std::string& raw, std::string* utf8) {
  std::wstring wide;
  if (!ToWide(CP_OEMCP, raw, &wide) || wide.empty()) return false;
  const int length = static_cast<int>(wide.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return false;
  utf8->assign(static_cast<size_t>(count), '\0');
  return WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &(*utf8)[0], count, nullptr, nullptr) == count;
}

// The archive as one read-only view. The file is opened without write
// sharing, so it cannot shrink under the view while it is read.
class MappedArchive {
 public:
  int Open(const std::wstring& path) {
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return UNZIP_CANNOT_OPEN;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file_.get(), &length)) return UNZIP_CANNOT_OPEN;
    // An empty file cannot be mapped, and is no archive either.
    if (length.QuadPart == 0) return UNZIP_NOT_AN_ARCHIVE;
    if (static_cast<unsigned long long>(length.QuadPart) > SIZE_MAX) return UNZIP_CANNOT_OPEN;
    mapping_.reset(CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_) return UNZIP_CANNOT_OPEN;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view_) return UNZIP_CANNOT_OPEN;
    size_ = static_cast<size_t>(length.QuadPart);
    return UNZIP_OK;
  }
  const uint8_t* data() const { return static_cast<const uint8_t*>(view_.get()); }
  size_t size() const { return size_; }

 private:
  tess::ScopedFile file_;
  tess::ScopedHandle mapping_;
  tess::ScopedMappedView view_;
  size_t size_ = 0;
};

class FileSink : public EntrySink {
 public:
  explicit FileSink(HANDLE file) : file_(file) {}
  bool Write(const uint8_t* bytes, size_t count) override {
    while (count > 0) {
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(count, 1u << 20));
      DWORD written = 0;
      if (!WriteFile(file_, bytes, piece, &written, nullptr) || written != piece) return false;
      bytes += piece;
      count -= piece;
    }
    return true;
  }

 private:
  HANDLE file_;
};

// What one call has made so far: the folders it created and the files it has
// written under temporary names. Unless Commit succeeds, the destructor
// removes all of it again, so a failure leaves the destination as it was.
class Staging {
 public:
  Staging(std::wstring destination, const std::vector<ZipEntry>& entries)
      : destination_(std::move(destination)) {
    // Every path the archive names, so that no temporary name can be one of
    // them and be replaced by a later move.
    for (const ZipEntry& entry : entries) {
      for (size_t i = 1; i <= entry.segments.size(); ++i) {
        archive_paths_.insert(ComparisonKey({entry.segments.begin(), entry.segments.begin() + i}));
      }
    }
  }
  ~Staging() { Discard(); }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Makes the folders of segments[0, count) that are missing; *path is the
  // last. An existing file in the way, or a link that could lead elsewhere,
  // fails.
  int EnsureFolders(const std::vector<std::string>& segments, size_t count, std::wstring* path) {
    *path = destination_;
    for (size_t i = 0; i < count; ++i) {
      std::wstring segment;
      if (!ToWide(CP_UTF8, segments[i], &segment)) return UNZIP_UNSAFE_NAME;
      *path += L"\\" + segment;
      const DWORD attributes = GetFileAttributesW(path->c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(path->c_str(), nullptr)) return UNZIP_WRITE_FAILED;
        created_folders_.push_back(*path);
      } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return UNZIP_WRITE_FAILED;
      }
    }
    return UNZIP_OK;
  }

  // Writes one file entry to a new file in its target's folder and checks it.
  int StageFile(const MappedArchive& archive, const ZipEntry& entry) {
    std::wstring folder;
    int result = EnsureFolders(entry.segments, entry.segments.size() - 1, &folder);
    if (result != UNZIP_OK) return result;
    std::wstring name;
    if (!ToWide(CP_UTF8, entry.segments.back(), &name)) return UNZIP_UNSAFE_NAME;
    const std::wstring target = folder + L"\\" + name;
    // A folder, or a read-only file, is not replaced; found now, before any
    // file has been moved.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      return UNZIP_WRITE_FAILED;
    }
    std::wstring temp;
    tess::ScopedFile file;
    result = CreateTemporary(entry, folder, &temp, &file);
    if (result != UNZIP_OK) return result;
    staged_.push_back(Staged{temp, target});
    FileSink sink(file.get());
    const ZipStatus status = ExtractEntry(archive.data(), archive.size(), entry, &sink);
    if (status != ZipStatus::kOk) return ResultOf(status);
    if (!CloseHandle(file.release())) return UNZIP_WRITE_FAILED;
    return UNZIP_OK;
  }

  // Moves every staged file into its target's place, in archive order.
  int Commit() {
    for (; moved_ < staged_.size(); ++moved_) {
      const Staged& file = staged_[moved_];
      if (!MoveFileExW(file.temp.c_str(), file.target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return UNZIP_WRITE_FAILED;
      }
    }
    created_folders_.clear();
    return UNZIP_OK;
  }

 private:
  struct Staged {
    std::wstring temp;
    std::wstring target;
  };

  int CreateTemporary(const ZipEntry& entry, const std::wstring& folder, std::wstring* temp,
                      tess::ScopedFile* file) {
    const std::string process = std::to_string(GetCurrentProcessId());
    std::vector<std::string> key(entry.segments.begin(), entry.segments.end() - 1);
    key.emplace_back();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
      const std::string name = "~tsexpand-" + process + "-" + std::to_string(++temp_counter_) + ".tmp";
      key.back() = name;
      if (archive_paths_.count(ComparisonKey(key))) continue;
      *temp = folder + L"\\" + std::wstring(name.begin(), name.end());
      file->reset(CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
      if (*file) return UNZIP_OK;
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return UNZIP_WRITE_FAILED;
  }

  void Discard() {
    for (size_t i = moved_; i < staged_.size(); ++i) DeleteFileW(staged_[i].temp.c_str());
    // Innermost first; a folder that something was moved into stays.
    for (auto it = created_folders_.rbegin(); it != created_folders_.rend(); ++it) RemoveDirectoryW(it->c_str());
  }

  std::wstring destination_;
  std::set<std::string> archive_paths_;
  std::vector<std::wstring> created_folders_;
  std::vector<Staged> staged_;
  size_t moved_ = 0;
  unsigned temp_counter_ = 0;
};

}  // namespace

int ExtractArchiveToFolder(const char* archive, const char* destination) {
  if (!archive || !*archive || !destination || !*destination) return UNZIP_BAD_ARGUMENT;
  std::wstring archive_path;
  std::wstring folder;
  if (!ToWide(CP_ACP, archive, &archive_path) || !ToWide(CP_ACP, destination, &folder)) {
    return UNZIP_BAD_ARGUMENT;
  }
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return UNZIP_BAD_ARGUMENT;
  }
  // "C:" alone would mean the drive's current folder.
  if (folder.size() == 2 && folder[1] == L':') folder += L"\\.";

  MappedArchive mapped;
  int result = mapped.Open(archive_path);
  if (result != UNZIP_OK) return result;
  std::vector<ZipEntry> entries;
  const ZipStatus status = ReadDirectory(mapped.data(), mapped.size(), OemNameToUtf8, &entries);
  if (status != ZipStatus::kOk) return ResultOf(status);

  Staging staging(folder, entries);
  for (const ZipEntry& entry : entries) {
    std::wstring made;
    result = entry.folder ? staging.EnsureFolders(entry.segments, entry.segments.size(), &made)
                          : staging.StageFile(mapped, entry);
    if (result != UNZIP_OK) return result;
  }
  return staging.Commit();
}

}  // namespace tsexpand
