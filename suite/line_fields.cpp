/*
 * Splits the engine's keyed INI lines into a key and comma-separated fields, and reads numeric
 * fields either as a clamped byte size or as a strict decimal count.
 */
#include "line_fields.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool SplitKeyedLine(const std::string& text, size_t maxFields, std::string* key, std::vector<std::string>* fields) {
  key->clear();
  fields->clear();
  const std::string::size_type equals = text.find('=');
  if (equals == std::string::npos) return false;
  *key = text.substr(0, equals);
  std::string::size_type at = equals + 1;
  while (fields->size() < maxFields) {
    at = text.find_first_not_of(',', at);  // runs of separators count as one
    if (at == std::string::npos) break;
    const std::string::size_type end = text.find(',', at);
    fields->push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    // The next find_first_not_of skips this comma and any that follow it, so "a=x,,y" yields the
    // fields "x" and "y".
    at = end;
  }
  return true;
}

int SizeFieldBytes(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long long size = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || size < 0) return 0;
  // ERANGE means strtoll clamped the value to LLONG_MAX, so both that and anything above INT_MAX
  // become INT_MAX; "3000000000" gives INT_MAX.
  return size > INT_MAX || errno == ERANGE ? INT_MAX : static_cast<int>(size);
}

long long PlainDecimal(const std::string& text) {
  // Eighteen digits stay below 10^18, well under LLONG_MAX, so the loop below cannot overflow.
  if (text.empty() || text.size() > 18) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}
