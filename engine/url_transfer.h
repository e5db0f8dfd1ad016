// Downloads of URLs into local files with the platform's URL download service
// (URLDownloadToFileA), judged by what the server really answered, bounded in
// time and size, checked on redirects, tried again when a failure may pass,
// on alternative servers, and resumed where they broke.
//
// The download service reports success for an HTTP error status and for a
// body cut short, and can wait for ever, even before it has a binding that
// could be aborted. So every transfer of the engine goes through here: the
// service runs on a worker thread of its own while the calling thread waits
// with its messages flowing, relays the progress to the observer and
// enforces the limits:
//   - the stall limit (TransferStallSeconds): nothing arrived for that long,
//     also before the transfer started;
//   - the overall deadline: TransferDeadlineSeconds plus one second per
//     16 KiB expected;
//   - the byte bound (TransferRequest::maxBytes).
// A transfer past a limit is aborted through its binding; one that cannot be
// aborted (no binding yet, or the abort does not end it within a short
// grace) is left behind: it fails at once, its worker is replaced, it writes
// only into a file of its own that nothing uses, and the engine's module and
// the service's stay loaded for the rest of the process.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "policy_values.h"
#include "transfer_verdict.h"  // TransferError

namespace tess::engine {

struct TransferRequest {
  // The file's URL under the primary server first, then under each mirror.
  std::vector<std::string> urls;
  // The local file to write: whole after a success, absent after a failure.
  std::string path;
  // The most bytes the body may have; -1: no bound.
  long long maxBytes = -1;
  // The body's expected length (0: unknown), for the overall deadline and
  // for resuming.
  long long expectedBytes = 0;
  // Drop the service's cached copy of each URL before it is fetched.
  bool dropCachedCopy = true;
  // A body larger than 1 MiB that breaks after data arrived is asked for
  // again from where it broke (Range), on the same URL.
  bool resumable = false;
  // Retries per URL for a failure that may pass (transfer_retry.h), at most
  // kMaxRetries.
  int retries = 2;
  // Every address a redirect leads to must pass this (null: any); an https
  // URL never redirects to http.
  std::function<bool(const std::string&)> urlAllowed;
};

struct TransferResult {
  TransferError error = TransferError::kFailed;
  HRESULT hr = E_FAIL;       // what URLDownloadToFileA returned
  unsigned httpStatus = 0;   // the status line's code, 0 when none arrived
  // The body length the server announced (Content-Length, or the progress
  // notices' maximum); -1 when it announced none.
  long long announcedBytes = -1;
  // The size of the local file after the call; -1 when there is no file.
  // After a failure: what the last attempt had received.
  long long fileBytes = -1;
  long long maxBytes = -1;   // the request's bound, for Describe()
  std::string url;           // the URL of the last attempt (the one that served)
  int attempts = 0;          // download calls made
  bool abandoned = false;    // a download call was left behind
  bool ok() const { return error == TransferError::kNone; }
  // "ok", "HTTP 404", "stalled", "more than N bytes", "redirect to an
  // untrusted address", "past the deadline", ... for debug lines.
  std::string Describe() const;
};

// Sees the progress of one transfer, on the calling thread.
class TransferObserver {
 public:
  virtual ~TransferObserver() = default;
  // The latest progress (bytes so far, bytes announced or 0), when it changes
  // and a few times a second meanwhile, (0, 0) while the server answers with
  // an error status or between attempts. Returning false aborts the
  // transfer, which then fails with kCancelled. Time spent here (a message
  // pump, a modal box) does not count towards the stall limit or the
  // deadline.
  virtual bool OnProgress(ULONG progress, ULONG maximum) = 0;
};

// Fetches request.path from request.urls (above): each URL in turn, with its
// retries, until one serves; a cancel ends it at once. Each retry writes
// "[QTESS] retry N of M in S s: <url> (<why>)", each URL given up for the
// next "[QTESS] <url> failed (<why>), trying <next url>", and with
// alternatives the server that served is named in "[QTESS] fetched <path>
// from <base>". The result is the last attempt's.
TransferResult Transfer(const TransferRequest& request, TransferObserver* observer);

// One URL, one attempt, no bound: Transfer with those settings.
TransferResult DownloadToFile(const std::string& url, const std::string& path, bool dropCachedCopy,
                              TransferObserver* observer);

// Keeps the worker thread of the transfers for the next transfer while any
// scope lives, so that a run of transfers pays for one thread; the last
// scope to end stops it. Without a scope each transfer makes and ends its
// own. Must not be used inside DllMain.
class TransferWorkerScope {
 public:
  TransferWorkerScope();
  ~TransferWorkerScope();
  TransferWorkerScope(const TransferWorkerScope&) = delete;
  TransferWorkerScope& operator=(const TransferWorkerScope&) = delete;
};

// True once a download call was left behind in this process: the engine's
// module then stays loaded for the rest of the process, whatever its callers
// free, so a caller's next load finds it as it was (no new start-up).
bool EngineKeptLoaded();

// The stall limit in seconds: the REG_DWORD "TransferStallSeconds" under the
// administrator policy key (HKLM\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT)
// when it is 1 or more, else 60.
DWORD TransferStallSeconds();

// The base of the overall deadline in seconds: the REG_DWORD
// "TransferDeadlineSeconds" under the same key when it is 1 or more, else 60.
DWORD TransferDeadlineSeconds();

// How often a failed transfer that may pass is tried again on each URL: the
// REG_DWORD "TransferRetries" under the same key (0 to 2; more counts as 2),
// else 2.
int TransferRetries();

// The subkey of the administrator policy key whose REG_SZ values ("1", "2",
// ...) are the base URLs of mirrors of the update server, in order.
constexpr const char* kUpdateMirrorsPolicyKey = tess::kUpdateMirrorsPolicyKey;

// The mirrors' base URLs that pass `trusted`, in the policy's order (none
// when the policy is absent); each one that does not is skipped with the
// debug line "[QTESS] mirror not trusted, skipped: <url>".
std::vector<std::string> UpdateMirrors(const std::function<bool(const std::string&)>& trusted);

}  // namespace tess::engine
