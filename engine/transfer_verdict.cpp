/*
 * Judges a finished download and reads what it needs from the raw response headers. JudgeTransfer
 * turns an observation into one error, checked in a fixed order so the most specific cause wins.
 * The header readers share ForEachHeader, which splits the block into lower-case names and trimmed
 * values. ContentRangeStart reads its header through ResponseHeaderValue.
 */
#include "transfer_verdict.h"

#include <cctype>

#include "line_fields.h"

namespace tess::engine {

TransferError JudgeTransfer(const TransferObservation& seen) {
  // A cancel or a stall ends the call with a failure code too; say why.
  if (seen.cancelled) return TransferError::kCancelled;
  if (seen.redirectRefused) return TransferError::kRedirectRefused;
  // A negative maxBytes means no bound. Otherwise either size over it fails, so with a bound of
  // 100 an announced 200 fails even if only 50 bytes arrived; unknown sizes of -1 never exceed it.
  if (seen.maxBytes >= 0 && (seen.fileBytes > seen.maxBytes || seen.announcedBytes > seen.maxBytes))
    return TransferError::kTooLarge;
  if (seen.pastDeadline) return TransferError::kDeadline;
  if (seen.stalled) return TransferError::kStalled;
  if (seen.serviceFailed) return TransferError::kFailed;
  // The service answers success without writing a file for a local folder
  // that does not exist.
  if (seen.fileBytes < 0) return TransferError::kFailed;
  // A missing status line leaves 0, which is below 200 and counts as a status failure.
  if (seen.httpStatus < 200 || seen.httpStatus > 299) return TransferError::kHttpStatus;
  // With no announced length (-1) the size comparison is skipped.
  if (seen.announcedBytes >= 0 && seen.fileBytes != seen.announcedBytes) return TransferError::kShortBody;
  return TransferError::kNone;
}

namespace {

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Splits a block of header lines into (lower-case name, trimmed value) and
// hands each to `take`, which returns false to stop.
template <typename Take>
void ForEachHeader(const std::string& headers, Take take) {
  size_t at = 0;
  while (at < headers.size()) {
    // A last line without a newline runs to the end of the block.
    size_t end = headers.find('\n', at);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    // Lines without a colon, such as a status line or a blank line, are skipped.
    if (colon == std::string::npos) continue;
    if (!take(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)))) return;
  }
}

}  // namespace

long long AnnouncedLength(const std::string& headers) {
  long long length = -1;
  bool sawLength = false;
  bool usable = true;
  ForEachHeader(headers, [&](const std::string& name, const std::string& value) {
    // Assigning false marks the result unusable and also stops the walk, whether the encoding
    // comes before or after the length: Content-Length 10 then Content-Encoding gzip gives -1.
    if (name == "content-encoding" && Lower(value) != "identity") return usable = false;
    if (name != "content-length") return true;
    const long long parsed = PlainDecimal(value);
    // A negative result from PlainDecimal counts as not a number. Repeated lengths pass only when
    // equal: 10 and 10 give 10, while 10 and 12 give -1.
    if (parsed < 0 || (sawLength && parsed != length)) return usable = false;
    length = parsed;
    sawLength = true;
    return true;
  });
  return usable ? length : -1;
}

std::string ResponseHeaderValue(const std::string& headers, const std::string& name) {
  const std::string wanted = Lower(name);
  std::string found;
  ForEachHeader(headers, [&](const std::string& key, const std::string& value) {
    if (key != wanted) return true;
    found = value;
    // Returning false stops at the first match, so later duplicates are ignored.
    return false;
  });
  return found;
}

long long ContentRangeStart(const std::string& headers) {
  const std::string value = ResponseHeaderValue(headers, "Content-Range");
  // A value shorter than six characters comes back whole from substr and cannot match, so an
  // absent or short header gives -1.
  if (Lower(value.substr(0, 6)) != "bytes ") return -1;
  const std::string range = Trim(value.substr(6));
  const size_t dash = range.find('-');
  const size_t slash = range.find('/');
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return -1;
  const long long first = PlainDecimal(range.substr(0, dash));
  const long long last = PlainDecimal(range.substr(dash + 1, slash - dash - 1));
  const std::string total = range.substr(slash + 1);
  if (first < 0 || last < first) return -1;
  if (total != "*") {
    const long long length = PlainDecimal(total);
    // The last position must lie inside the total: "bytes 0-499/500" gives 0, "bytes 0-500/500"
    // gives -1.
    if (length < 0 || last >= length) return -1;
  }
  return first;
}

bool RedirectKeepsHttps(const std::string& from, const std::string& to) {
  const auto isHttps = [](const std::string& url) { return Lower(url.substr(0, 6)) == "https:"; };
  // From anything but https every target passes; from https only an https target does, so HTTPS to
  // http gives false.
  return !isHttps(from) || isHttps(to);
}

}  // namespace tess::engine
