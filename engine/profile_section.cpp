#include "profile_section.h"

#include <windows.h>

namespace tess::engine {

namespace {
constexpr DWORD kSectionChars = 32767;
}

std::vector<std::string> ReadSectionLines(const std::string& file, const char* section) {
  std::vector<char> buffer(kSectionChars, '\0');
  GetPrivateProfileSectionA(section, buffer.data(), kSectionChars, file.c_str());
  // Zero-terminated lines, ended by an empty one; the buffer stays zero-filled
  // behind what was read, so its last character always ends a line.
  std::vector<std::string> lines;
  for (const char* text = buffer.data(); text < buffer.data() + kSectionChars && *text;) {
    lines.emplace_back(text);
    text += lines.back().size() + 1;
  }
  return lines;
}

}  // namespace tess::engine
