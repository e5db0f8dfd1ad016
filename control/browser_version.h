// The browser prerequisite as data: the index of a browser (Internet Explorer)
// version string in the table of known versions, and whether it passes.
// No Windows API here.
//
//   key or value missing -> -1      "5.01" -> 3
//   "4.71" -> 0                     "5.50" -> 4
//   "4.72" -> 1                     "6.00" -> 5
//   "5.00" -> 2                     anything else -> 6
//
// Only the first four characters count, and a "." in the fourth place reads
// as "0" (so "6.0.2900" is "6.00"). Index 2 or more passes: 5.0 and later, and
// every version the table does not know.
#pragma once
#include <string>

namespace tess::control {

constexpr int kBrowserVersionMissing = -1;
constexpr int kFirstPassingBrowserIndex = 2;

// The index of a present "Version" value (never -1).
int BrowserVersionIndex(const std::string& version);

inline bool BrowserVersionPasses(int index) { return index >= kFirstPassingBrowserIndex; }

// The warning's two lines joined as "%s\n%s": English, or Korean in code page
// 949 (the system's ANSI code page wherever the Korean text is chosen).
std::string BrowserWarningText(bool korean);

// True when a language identifier's primary language (its low 10 bits) is
// Korean (0x12).
bool IsKoreanLanguage(unsigned short language_id);

}  // namespace tess::control
