// How a finished URL download is judged, from what was observed during it:
// the service's answer, the HTTP status, the length the server announced and
// the size of the file on disk. No Windows API: builds and runs natively.
#pragma once
#include <string>

namespace tess::engine {

enum class TransferError {
  kNone,
  kFailed,      // the service reported a failure (unreachable, refused, write error)
  kHttpStatus,  // the server answered with a status other than 2xx (or none)
  kShortBody,   // the file does not hold the length the server announced
  kStalled,     // nothing arrived within the stall limit
  kCancelled,   // the observer asked to stop
  kTooLarge,        // the body passed the transfer's byte bound (or announced more)
  kRedirectRefused, // the server redirected to an address the caller does not trust
  kDeadline,        // the transfer was still running at its overall deadline
};

// What one transfer left behind.
struct TransferObservation {
  bool serviceFailed = false;  // the download call returned a failure code
  bool cancelled = false;      // the observer asked to stop
  bool stalled = false;        // aborted: nothing arrived within the stall limit
  unsigned httpStatus = 0;     // 0 when no status line arrived
  long long announcedBytes = -1;  // -1 when the server announced no length
  long long fileBytes = -1;       // -1 when no file exists
  bool redirectRefused = false;  // aborted: redirected to an untrusted address
  bool pastDeadline = false;     // aborted: the overall deadline passed
  long long maxBytes = -1;       // the byte bound; -1: none
};

// The verdict, in this order: cancelled, a refused redirect, a body or an
// announced length over the bound, past the deadline, stalled, a failed call,
// no file, a status other than 2xx, a file whose size differs from the
// announced length.
TransferError JudgeTransfer(const TransferObservation& seen);

// The body length announced in a block of response header lines ("Name:
// value" separated by CR LF, as the service hands them over, the status line
// first or not): the Content-Length value, or -1 when there is none, it is
// not a plain decimal number, two disagree, or the body is content-encoded
// (the file then holds the decoded bytes, not the announced ones).
long long AnnouncedLength(const std::string& headers);

// The value of the first header `name` (any case) in such a block, trimmed;
// "" when there is none.
std::string ResponseHeaderValue(const std::string& headers, const std::string& name);

// The first byte position of a 206 answer's Content-Range ("bytes N-M/T" or
// "bytes N-M/*", with N <= M): N, or -1 when the header is absent or
// malformed.
long long ContentRangeStart(const std::string& headers);

// False when a redirect from `from` to `to` leaves https: an https transfer
// never goes on over plain http (or anything else). Schemes in any case.
bool RedirectKeepsHttps(const std::string& from, const std::string& to);

}  // namespace tess::engine
