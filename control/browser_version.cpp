/*
 * Maps a browser version string to its position in a fixed table of known versions and builds the
 * two-line warning text in English or in code page 949 Korean.
 */
#include "browser_version.h"

namespace tess::control {

namespace {

const char* const kKnownVersions[] = {"4.71", "4.72", "5.00", "5.01", "5.50", "6.00"};
// One past the table's last index, so any unknown string scores above every known version and
// passes.
constexpr int kUnknownVersionIndex = 6;

// Code page 949 bytes of the Korean lines.
constexpr char kKoreanLine1[] =
    "\xC5\xD7\xBB\xE7\xB8\xB0 Suite\xB4\xC2 Internet Explorer 5.0 "
    "\xC0\xCC\xBB\xF3\xBF\xA1\xBC\xAD\xB8\xB8 \xBC\xB3\xC4\xA1\xB0\xA1 \xB0\xA1\xB4\xC9\xC7\xD5\xB4\xCF\xB4\xD9.";
constexpr char kKoreanLine2[] =
    "Internet Explorer 5.0 \xC0\xCC\xBB\xF3\xC0\xC7 \xB9\xF6\xC0\xFC\xC0\xBB \xBC\xB3\xC4\xA1 \xC8\xC4 "
    "\xB4\xD9\xBD\xC3 \xBD\xC3\xB5\xB5\xC7\xD8 \xC1\xD6\xBD\xCA\xBD\xC3\xBF\xC0.";
constexpr char kEnglishLine1[] = "Tessarin Suite only can be installed above Internet Explorer 5.0";
constexpr char kEnglishLine2[] = "Please try again after installing above Internet Explorer 5.0";

}  // namespace

int BrowserVersionIndex(const std::string& version) {
  std::string head = version.substr(0, 4);
  // Example: "6.0.2900" gives head "6.0.", read as "6.00", index 5. A string shorter than four
  // characters, such as "5.5", is left as is, matches nothing and gives 6.
  if (head.size() == 4 && head[3] == '.') head[3] = '0';
  for (int i = 0; i < static_cast<int>(sizeof kKnownVersions / sizeof kKnownVersions[0]); ++i)
    if (head == kKnownVersions[i]) return i;
  return kUnknownVersionIndex;
}

std::string BrowserWarningText(bool korean) {
  return korean ? std::string(kKoreanLine1) + "\n" + kKoreanLine2
                : std::string(kEnglishLine1) + "\n" + kEnglishLine2;
}

// The mask drops the sublanguage bits above the low 10, so every Korean variant matches.
bool IsKoreanLanguage(unsigned short language_id) { return (language_id & 0x3FF) == 0x12; }

}  // namespace tess::control
