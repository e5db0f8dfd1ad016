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

#include "transfer_verdict.h"  // TransferError


struct TransferResult {
  TransferError error = TransferError::kFailed;
  HRESULT hr = E_FAIL;       // what URLDownloadToFileA returned
  unsigned httpStatus = 0;   // the status line's code, 0 when none arrived
  // The body length the server announced (Content-Length, or the progress
  // notices' maximum); -1 when it announced none.
  long long announcedBytes = -1;
  // The size of the local file after the call; -1 when there is no file.
  long long fileBytes = -1;
  bool ok() const { return error == TransferError::kNone; }
  // "ok", "HTTP 404", "stalled", ... for debug lines.
  std::string Describe() const;
};

// Sees the progress notices of one transfer, on the downloading thread.
class TransferObserver {
 public:
  virtual ~TransferObserver() = default;
  // Each progress notice (bytes so far, bytes announced or 0). Returning false
  // aborts the transfer, which then fails with kCancelled. Time spent here
  // (a message pump, a modal box) does not count towards the stall limit.
  virtual bool OnProgress(ULONG progress, ULONG maximum) = 0;
};

// Downloads `url` into `path`. The cached copy of the URL is dropped first
// when `dropCachedCopy` is set. `observer` may be null. A failed transfer may
// leave a partial or error-page file at `path`; callers never use it.
// Runs on the calling thread; a watchdog thread of its own aborts a stalled
// transfer and ends with the call.
TransferResult DownloadToFile(const std::string& url, const std::string& path, bool dropCachedCopy,
                              TransferObserver* observer);

// The stall limit in seconds: the REG_DWORD "TransferStallSeconds" under the
// administrator policy key (HKLM\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT)
// when it is 1 or more, else 60.
DWORD TransferStallSeconds();
