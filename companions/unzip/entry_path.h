// Entry names of an archive as paths below a destination folder. Never
// includes <windows.h>: builds natively and is fuzzed with the reader.
#pragma once
#include <string>
#include <vector>

namespace tsexpand {

// A name that stays inside the destination, split into its folders and file.
struct EntryPath {
  std::vector<std::string> segments;  // at least one, each a safe segment
  bool folder = false;                // the name ended with a separator
};

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool IsValidUtf8(const std::string& text);

// True for one folder or file name that Windows takes as it is, in the folder
// it is joined to: not empty, not "." or "..", no character below 32 nor any
// of < > : " / \ | ? *, not ending with "." or " " (Windows drops those, so
// "..." or ".. " would become something else), and not a device name (CON,
// PRN, AUX, NUL, COM0-9, LPT0-9, also with the superscripts 1-3, CONIN$,
// CONOUT$, CLOCK$), alone or before an extension and in any case.
bool IsSafeSegment(const std::string& segment);

// Splits the UTF-8 entry name `name` at "/" and "\" (archives made on Windows
// may use either). Refused (false): an empty name, invalid UTF-8, a leading
// separator (absolute or a share), an empty segment ("a//b", "/" alone), "."
// and ".." segments, and any segment IsSafeSegment refuses (which covers a
// drive letter through ":"). One trailing separator marks a folder.
bool ParseEntryPath(const std::string& name, EntryPath* out);

// The path in one spelling for comparing names: segments joined with "/", ASCII
// letters lower-cased (as Windows compares them; other letters are left alone).
std::string ComparisonKey(const std::vector<std::string>& segments);

}  // namespace tsexpand
