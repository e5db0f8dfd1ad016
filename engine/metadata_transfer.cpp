#include "metadata_transfer.h"

#include <windows.h>

#include "file_system.h"
#include "url_transfer.h"

namespace tess::engine {

namespace {

// A fresh file in the user's temporary folder, removed with the object.
class TemporaryFile {
 public:
  TemporaryFile() {
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length > 0 && length < MAX_PATH && GetTempFileNameA(folder, "tsm", 0, path)) path_ = path;
  }
  ~TemporaryFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

tess::tuf::FetchResult MetadataTransfer::Fetch(const std::string& name, std::uint64_t max_bytes) {
  using tess::tuf::FetchResult;
  FetchResult fetched;
  TemporaryFile file;
  if (file.path().empty()) {
    fetched.reason = "no temporary file";
    return fetched;
  }
  TransferRequest request;
  for (const std::string& base : source_.bases) {
    const std::string url = base + "/metadata/" + name;
    if (source_.trusted && !source_.trusted(url)) continue;
    request.urls.push_back(url);
  }
  if (request.urls.empty()) {
    fetched.reason = "no trusted server";
    return fetched;
  }
  request.path = file.path();
  const unsigned long long bound = max_bytes > 0x7FFFFFFFull ? 0x7FFFFFFFull : max_bytes;
  request.maxBytes = static_cast<long long>(bound);
  request.retries = TransferRetries();
  request.urlAllowed = source_.trusted;
  const TransferResult result = Transfer(request, nullptr);
  if (result.ok()) {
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
