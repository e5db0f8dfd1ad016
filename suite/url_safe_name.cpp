/*
 * Checks byte by byte that a non-empty name uses only ASCII letters, digits and the marks in
 * kMarks.
 */
#include "url_safe_name.h"

#include <cstring>

namespace tess {

bool IsUrlSafeName(const std::string& name) {
  if (name.empty()) return false;
  static const char kMarks[] = "-._~!$&'()+@";
  for (char c : name) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // The '\0' test is needed because strchr also finds the array's terminator, so a NUL byte
    // would otherwise pass.
    if (!letterOrDigit && (c == '\0' || std::strchr(kMarks, c) == nullptr)) return false;
  }
  return true;
}

}  // namespace tess
