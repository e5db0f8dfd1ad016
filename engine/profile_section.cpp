#include "profile_section.h"

#include <windows.h>

#include <algorithm>

#include "debug_output.h"

namespace tess::engine {

namespace {

// What the section has always been read into; also the smallest buffer asked.
constexpr size_t kFirstBufferChars = 32767;

// The file's size in bytes, 0 when it cannot be told.
size_t FileBytes(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return 0;
  const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return size > kMaxSectionChars ? kMaxSectionChars : static_cast<size_t>(size);
}

}  // namespace

bool ReadSectionLines(const std::string& file, const char* section, std::vector<std::string>* lines) {
  lines->clear();
  // A section never holds more characters than its file has bytes (in either
  // the ANSI code page or UTF-16), so a buffer of the file's size takes it in
  // one call; doubling covers a file that grew in between.
  size_t size = std::clamp(FileBytes(file) + 2, kFirstBufferChars, kMaxSectionChars);
  std::vector<char> buffer;
  DWORD read = 0;
  for (;;) {
    buffer.assign(size, '\0');
    read = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(size), file.c_str());
    // size - 2 is the answer for a section cut at the end of the buffer (and
    // for one that fills it exactly, which a larger buffer tells apart).
    if (read + 2 < size) break;
    if (size == kMaxSectionChars) {
      tess::DebugLine("[QTESS] section [" + std::string(section) + "] of " + file + " is longer than " +
                      std::to_string(kMaxSectionChars) + " characters");
      return false;
    }
    size = std::min(size * 2, kMaxSectionChars);
  }
  // Zero-terminated lines, ended by an empty one.
  const char* const end = buffer.data() + read;
  for (const char* text = buffer.data(); text < end && *text;) {
    lines->emplace_back(text);
    text += lines->back().size() + 1;
  }
  return true;
}

}  // namespace tess::engine
