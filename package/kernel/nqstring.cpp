/*
 * Provides the kernel layer's string, console and clock services. Most functions forward to the C
 * library; case conversion and the case-blind comparison are written out for ASCII only. Strtok
 * keeps its position in one file-level variable shared by every caller, and formatted output goes
 * through a fixed 512-byte buffer to standard output.
 */
#include "nqstring.h"

#include <cstdio>
#include <cstring>

#include "kernel_platform.h"

namespace nqk {
namespace {

char* g_token_position = nullptr;  // Strtok's one hidden position

bool IsDelimiter(char c, const char* delimiters) {
  return std::strchr(delimiters, c) != nullptr;
}

}  // namespace

char* Strcat(char* destination, const char* source) { return std::strcat(destination, source); }

char* Strchr(const char* text, int16_t character) {
  // The 16-bit character is narrowed to char before the search.
  return const_cast<char*>(std::strchr(text, static_cast<char>(character)));
}

int32_t Strcmp(const char* a, const char* b) { return std::strcmp(a, b); }

char* Strcpy(char* destination, const char* source) { return std::strcpy(destination, source); }

uint32_t Strlen(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

char* Strstr(const char* text, const char* pattern) {
  return const_cast<char*>(std::strstr(text, pattern));
}

int32_t Toupper(int32_t character) {
  return (character >= 'a' && character <= 'z') ? character - ('a' - 'A') : character;
}

int32_t Tolower(int32_t character) {
  return (character >= 'A' && character <= 'Z') ? character + ('a' - 'A') : character;
}

// Compares lowercased bytes until count is reached or both strings end; e.g. "Abc" and "abD" with
// count 3 give 'c'-'d' = -1.
int32_t Strnicmp(const char* a, const char* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t ca = Tolower(static_cast<unsigned char>(a[i]));
    const int32_t cb = Tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    // Equal bytes that are both 0 mean both strings ended together.
    if (ca == 0) return 0;
  }
  return 0;
}

char* Strncpy(char* destination, const char* source, uint32_t count) {
  return std::strncpy(destination, source, count);
}

char* Strlwr(char* text) {
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(Tolower(static_cast<unsigned char>(*p)));
  return text;
}

// A null text resumes at the saved position: with "a,,b" and "," the calls give "a", then "b"
// after skipping the run of delimiters, then null.
char* Strtok(char* text, const char* delimiters) {
  char* p = text != nullptr ? text : g_token_position;
  if (p == nullptr) return nullptr;
  while (*p != '\0' && IsDelimiter(*p, delimiters)) ++p;
  if (*p == '\0') {
    g_token_position = nullptr;
    return nullptr;
  }
  char* token = p;
  while (*p != '\0' && !IsDelimiter(*p, delimiters)) ++p;
  // The delimiter that ends a token is overwritten with a terminator and the next call starts
  // after it.
  if (*p != '\0') {
    *p = '\0';
    g_token_position = p + 1;
  } else {
    g_token_position = nullptr;
  }
  return token;
}

int32_t VPrintf(const char* format, va_list arguments) {
  char buffer[512];
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  if (n < 0) return 0;
  // vsnprintf reports the full length it wanted, so a 600-character result is cut to 511 written
  // characters.
  const size_t length = static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n)
                                                                 : sizeof(buffer) - 1;
  platform::WriteStandardOutput(buffer, length);
  return static_cast<int32_t>(length);
}

int16_t VSPrintf(char* destination, const char* format, va_list arguments) {
  std::vsprintf(destination, format, arguments);
  return 4;
}

int32_t GetChar() { return platform::ReadKeyNoEcho(); }

void CurrentLocalTime(NqkTime* time) {
  if (time != nullptr) platform::LocalNow(time);
}

}  // namespace nqk
