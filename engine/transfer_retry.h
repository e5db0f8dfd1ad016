// Whether a failed transfer is tried again, and when. No Windows API: builds
// and runs natively.
//
// A failure that may pass (the server could not be reached or reset the
// connection, answered 408, 429 or 5xx, fell silent, or sent less than it
// announced) is tried again on the same URL at most kMaxRetries times, after
// 1 s and then 4 s, or after the server's Retry-After when it asks for at
// most 30 s. Anything else (another status such as 404, a refused redirect,
// a body over its bound, a cancel, a local failure) is not: trying again
// would get the same answer.
#pragma once
#include <string>

#include "transfer_verdict.h"

namespace tess::engine {

constexpr int kMaxRetries = 2;
// The longest Retry-After the engine waits for; a server asking for more is
// not tried again (its alternatives are).
constexpr int kMaxRetryAfterSeconds = 30;

// The URL download service's failure codes that mean the network or the
// server, not the local side, failed (INET_E_*).
constexpr unsigned long kServiceCannotConnect = 0x800C0004UL;
constexpr unsigned long kServiceResourceNotFound = 0x800C0005UL;
constexpr unsigned long kServiceDataNotAvailable = 0x800C0007UL;
constexpr unsigned long kServiceDownloadFailure = 0x800C0008UL;
constexpr unsigned long kServiceConnectionTimeout = 0x800C000BUL;
constexpr unsigned long kServiceCannotLoadData = 0x800C000FUL;

// What is known of one failed attempt.
struct FailedAttempt {
  TransferError error = TransferError::kFailed;
  unsigned long serviceCode = 0;  // what the download call returned (an HRESULT)
  unsigned httpStatus = 0;        // 0 when no status line arrived
  std::string retryAfter;         // the Retry-After header's value, "" when none
};

// True when the failure may pass on its own (above).
bool MayPass(const FailedAttempt& attempt);

// The seconds to wait before retry `retry` (1 or 2) of `attempt`, or -1 when
// it is not tried again: it may not pass, `retry` is past kMaxRetries, or the
// server asked for more than kMaxRetryAfterSeconds.
int RetryDelaySeconds(const FailedAttempt& attempt, int retry);

// Retry-After in delta seconds ("0", "120"): the number, or -1 when the value
// is absent, an HTTP date, or not a plain decimal number of at most 9 digits.
int ParseRetryAfter(const std::string& value);

// True when the next alternative URL is tried after `error` on the current
// one: every failure but a cancel, which ends the transfer.
bool TryAlternative(TransferError error);

// A resumable transfer that broke after data arrived asks the next time for
// the rest only (Range: bytes=N-) when the body is larger than this; a
// smaller one is fetched again whole.
constexpr long long kResumeAboveBytes = 1024 * 1024;

// True when the next attempt asks for the bytes after `keptBytes`: the
// request is resumable, `keptBytes` arrived (more than 0, fewer than the
// body's length) and the body (`bodyBytes`, as announced or expected) is
// larger than kResumeAboveBytes.
bool ResumeFrom(bool resumable, long long keptBytes, long long bodyBytes);

}  // namespace tess::engine
