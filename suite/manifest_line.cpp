/*
 * Turns one [FILE] line into a ManifestLine, then checks it in a fixed order: line length, key,
 * field count, part lengths, plain names, and the URL-safe package name. It also maps each outcome
 * to a debug text. The line is split before any check, so a rejected line still carries its parts
 * for the report.
 */
#include "manifest_line.h"

#include <vector>

#include "line_fields.h"
#include "path_rules.h"
#include "url_safe_name.h"

ManifestLineError ParseManifestLine(const std::string& text, ManifestLine* line) {
  *line = ManifestLine();
  std::vector<std::string> parts;
  // At most seven fields are taken, so text after the seventh field is dropped before any part
  // length is checked.
  const bool hasKey = SplitKeyedLine(text, 7, &line->packageName, &parts);
  // The length is checked after splitting, so an over-long line still leaves its parts in `line`
  // for the debug line.
  if (text.size() > kMaxManifestLineChars) return ManifestLineError::kTooLong;
  if (!hasKey) return ManifestLineError::kNoKey;

  // The pointer order matches the field order, so parts[i] lands in field i+1.
  std::string* const fields[] = {&line->targetName, &line->expectedCrc, &line->destType, &line->value,
                                 &line->category,   &line->unused,      &line->size};
  const size_t count = parts.size();
  // Fewer than seven parts fill only the first fields: five parts leave `unused` and `size` empty,
  // and kMissingFields follows.
  for (size_t i = 0; i < count; ++i) *fields[i] = parts[i];
  if (count < 7) return ManifestLineError::kMissingFields;
  if (line->packageName.size() > kMaxManifestPartChars) return ManifestLineError::kPartTooLong;
  for (const std::string* field : fields)
    if (field->size() > kMaxManifestPartChars) return ManifestLineError::kPartTooLong;
  // The plain-name checks come before the URL check, so a package name that fails both reports
  // kUnsafePackageName.
  if (!tess::IsPlainFileName(line->packageName)) return ManifestLineError::kUnsafePackageName;
  if (!tess::IsPlainFileName(line->targetName)) return ManifestLineError::kUnsafeTargetName;
  if (!tess::IsUrlSafeName(line->packageName)) return ManifestLineError::kUrlUnsafePackageName;
  return ManifestLineError::kNone;
}

const char* ManifestLineErrorText(ManifestLineError error) {
  switch (error) {
    case ManifestLineError::kNone: return "ok";
    case ManifestLineError::kTooLong: return "line longer than 511 characters";
    case ManifestLineError::kNoKey: return "no \"=\"";
    case ManifestLineError::kMissingFields: return "fewer than seven fields";
    case ManifestLineError::kPartTooLong: return "a part longer than 19 characters";
    case ManifestLineError::kUnsafePackageName: return "package name is not a plain file name";
    case ManifestLineError::kUnsafeTargetName: return "target name is not a plain file name";
    case ManifestLineError::kUrlUnsafePackageName: return "package name holds a character that a URL path does not keep";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}
