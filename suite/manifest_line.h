// One line of the update manifest's [FILE] section:
//   package name "=" target name, CRC, destination type, selection value,
//   category, (unused), size
// No Windows API: builds and runs natively.
//
// Splitting (line_fields.h): the key is the text before the first "="; the
// rest is split at ",", a run of separators counts as one and leading
// separators are skipped, so an empty field does not exist and the fields
// after it move up. Text after the seventh field is ignored.
//
// The manifest comes from a server, so a line is taken only when it keeps the
// format (at most 511 characters, a key and seven fields of at most 19
// characters each) and both names are plain file names (IsPlainFileName): a
// name can never lead a file outside the folder it is placed in. The package
// is fetched from "<source URL>/PACK/<package>", so its name must also be
// URL-safe (tess::IsUrlSafeName): never a "%", "#", "?" or space that would
// ask the server for another file.
#pragma once
#include <string>

struct ManifestLine {
  std::string packageName;  // the key: fetched as "/PACK/<name>"
  std::string targetName;   // field 1: the file inside the package and its installed name
  std::string expectedCrc;  // field 2: "%08X" of the current file
  std::string destType;     // field 3: "1" install, "2" Windows, "4" system directory
  std::string value;        // field 4: selection value
  std::string category;     // field 5
  std::string unused;       // field 6
  std::string size;         // field 7: bytes, decimal
};

enum class ManifestLineError {
  kNone,
  kTooLong,         // more than 511 characters
  kNoKey,           // no "="
  kMissingFields,   // fewer than seven fields
  kPartTooLong,     // the key or a field has more than 19 characters
  kUnsafePackageName,
  kUnsafeTargetName,
  kUrlUnsafePackageName,
};

constexpr size_t kMaxManifestLineChars = 511;
constexpr size_t kMaxManifestPartChars = 19;

// Splits `text` into `line`. kNone when the line is usable; otherwise why
// not, and `line` holds whatever was split so far (for the debug line).
ManifestLineError ParseManifestLine(const std::string& text, ManifestLine* line);

// A short English text for the debug line that reports a skipped line.
const char* ManifestLineErrorText(ManifestLineError error);

