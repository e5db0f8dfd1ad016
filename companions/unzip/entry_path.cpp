/*
 * Checks archive entry names and splits them into path segments. IsValidUtf8 rejects malformed
 * UTF-8, ParseEntryPath splits at either separator and tests each segment with the plain-file-name
 * rule from path_rules.h, and ComparisonKey folds segments into one key. ParseEntryPath clears its
 * output first; after a refused segment it still holds the whole split.
 */
#include "entry_path.h"

#include <cstdint>

#include "path_rules.h"

namespace tsexpand {
namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t code;
    uint32_t lowest;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, lowest = 0x10000;
    } else {
      return false;
    }
    // The lead needs extra bytes after it: for "cut\xE2\x80", i is 3, n is 5 and extra is 2, so
    // the cut sequence is refused.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    // Overlong forms fall below lowest: C0 AF decodes to 0x2F, which is under 0x80.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool IsSafeSegment(const std::string& segment) { return tess::IsPlainFileName(segment); }

bool ParseEntryPath(const std::string& name, EntryPath* out) {
  out->segments.clear();
  out->folder = false;
  if (name.empty() || !IsValidUtf8(name)) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) {
      out->segments.push_back(name.substr(start));
      break;
    }
    out->segments.push_back(name.substr(start, end - start));
    start = end + 1;
    // A separator as the last character ends the split and marks a folder, so "a//" still yields
    // an empty second segment.
    if (start == name.size()) {
      out->folder = true;
      break;
    }
  }
  // A leading separator leaves an empty first segment, "a//b" an empty middle
  // one; both are refused with the rest.
  for (const std::string& segment : out->segments) {
    if (!IsSafeSegment(segment)) return false;
  }
  return true;
}

std::string ComparisonKey(const std::vector<std::string>& segments) {
  std::string key;
  for (const std::string& segment : segments) {
    // For {"Skin","A.BMP"} the key is "skin/a.bmp".
    if (!key.empty()) key += '/';
    key += LowerAscii(segment);
  }
  return key;
}

}  // namespace tsexpand
