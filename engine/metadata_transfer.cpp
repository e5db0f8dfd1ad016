/*
 * Fetches one signed-metadata file into memory. A FetchedFile gives the transfer a fresh file in
 * the work folder, and Fetch builds the list of trusted addresses, runs the shared transfer with
 * its retry count and byte bound, reads the result back and maps transfer errors onto the fetch
 * statuses. The file goes when Fetch returns, and so does the folder if this call made it.
 */
#include "metadata_transfer.h"

#include <windows.h>

#include "file_system.h"
#include "url_transfer.h"

namespace tess::engine {

namespace {

// A new, empty file in `folder` whose name no other file had (the system
// picks it and creates it exclusively), removed with the object; and the
// folder too when this object made it and it is empty again, so a refresh
// that fails leaves no work folder behind.
class FetchedFile {
 public:
  explicit FetchedFile(const std::string& folder) : folder_(folder) {
    if (folder.empty()) {
      why_ = "no work folder";
      return;
    }
    // Checked before the folder is created, so only a folder this object brought into being is
    // removed later; RemoveDirectoryA fails on a folder that still holds anything.
    madeFolder_ = GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
    CreateFolderWithParents(folder);
    char path[MAX_PATH] = {};
    // GetTempFileNameA needs the folder to leave 14 characters of MAX_PATH for the name it
    // appends.
    if (folder.size() + 14 < MAX_PATH && GetTempFileNameA(folder.c_str(), "tsm", 0, path)) {
      path_ = path;
    } else {
      why_ = "no file in the work folder (error " + std::to_string(GetLastError()) + ")";
    }
  }
  ~FetchedFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
    if (madeFolder_) RemoveDirectoryA(folder_.c_str());
  }
  FetchedFile(const FetchedFile&) = delete;
  FetchedFile& operator=(const FetchedFile&) = delete;
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  std::string folder_;
  bool madeFolder_ = false;
  std::string path_;
  std::string why_;
};

}  // namespace

tess::tuf::FetchResult MetadataTransfer::Fetch(const std::string& name, std::uint64_t max_bytes) {
  using tess::tuf::FetchResult;
  FetchResult fetched;
  FetchedFile file(source_.workFolder);
  if (file.path().empty()) {
    fetched.reason = file.why();
    return fetched;
  }
  TransferRequest request;
  for (const std::string& base : source_.bases) {
    const std::string url = base + "/metadata/" + name;
    // An address the trust check refuses is left out; with no check set, every base is used.
    if (source_.trusted && !source_.trusted(url)) continue;
    request.urls.push_back(url);
  }
  if (request.urls.empty()) {
    fetched.reason = "no trusted server";
    return fetched;
  }
  request.path = file.path();
  // Capped at 0x7FFFFFFF so the bound fits both the signed transfer limit and the unsigned long
  // read bound.
  const unsigned long long bound = max_bytes > 0x7FFFFFFFull ? 0x7FFFFFFFull : max_bytes;
  request.maxBytes = static_cast<long long>(bound);
  request.retries = TransferRetries();
  request.urlAllowed = source_.trusted;
  const TransferResult result = Transfer(request, nullptr);
  if (result.ok()) {
    // A file that cannot be read back within the bound counts as too large.
    if (ReadWholeFile(file.path(), static_cast<unsigned long>(bound), &fetched.bytes)) {
      fetched.status = FetchResult::Status::kOk;
    } else {
      fetched.status = FetchResult::Status::kTooLarge;
    }
    return fetched;
  }
  if (result.error == TransferError::kTooLarge) {
    fetched.status = FetchResult::Status::kTooLarge;
  } else if (result.error == TransferError::kHttpStatus && (result.httpStatus == 404 || result.httpStatus == 403)) {
    fetched.status = FetchResult::Status::kNotFound;
  } else {
    fetched.reason = result.Describe();
  }
  return fetched;
}

}  // namespace tess::engine
