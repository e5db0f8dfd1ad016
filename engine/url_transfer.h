// One download of a URL into a local file with the platform's URL download
// service (URLDownloadToFileA), judged by what the server really answered.
//
// The download service reports success for an HTTP error status and for a
// body cut short, and can wait for ever on a silent server, so every
// transfer of the engine goes through here: it succeeds only when the server
// answered 2xx and, where it announced a length, the file holds that many
// bytes; a transfer that receives nothing for the stall limit is aborted.
#pragma once
#include <windows.h>

#include <string>

enum class TransferError {
  kNone,
  kFailed,      // the service reported a failure (unreachable, refused, write error)
  kHttpStatus,  // the server answered with a status other than 2xx
  kShortBody,   // fewer bytes arrived than the server announced
  kStalled,     // nothing arrived within the stall limit
  kCancelled,   // the observer asked to stop
};

struct TransferResult {
  TransferError error = TransferError::kFailed;
  HRESULT hr = E_FAIL;       // what URLDownloadToFileA returned
  unsigned httpStatus = 0;   // the status line's code, 0 when none arrived
  bool ok() const { return error == TransferError::kNone; }
  // "ok", "HTTP 404", "stalled", ... for debug lines.
  std::string Describe() const;
};

// Sees the progress notices of one transfer, on the downloading thread.
class TransferObserver {
 public:
  virtual ~TransferObserver() = default;
  // Each progress notice (bytes so far, bytes announced or 0). Returning false
  // aborts the transfer, which then fails with kCancelled.
  virtual bool OnProgress(ULONG progress, ULONG maximum) = 0;
};

// Downloads `url` into `path`. The cached copy of the URL is dropped first
// when `dropCachedCopy` is set. `observer` may be null. A failed transfer may
// leave a partial or error-page file at `path`; callers never use it.
TransferResult DownloadToFile(const std::string& url, const std::string& path, bool dropCachedCopy,
                              TransferObserver* observer);

// The stall limit in seconds: the REG_DWORD "TransferStallSeconds" under the
// administrator policy key (HKLM\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT)
// when it is 1 or more, else 60.
DWORD TransferStallSeconds();
