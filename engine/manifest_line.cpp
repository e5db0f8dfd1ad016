/*
 * Splits one manifest line "name=f1,...,f7" into a ManifestLine and reports the first rule it
 * breaks; ManifestLineErrorText turns that result into the words of a skipped-line debug line.
 */
#include "manifest_line.h"

#include "path_rules.h"

// The line is reset first and its package name is taken before any check, so even a line refused
// as too long still names its package.
ManifestLineError ParseManifestLine(const std::string& text, ManifestLine* line) {
  *line = ManifestLine();
  const std::string::size_type equals = text.find('=');
  if (equals != std::string::npos) line->packageName = text.substr(0, equals);
  if (text.size() > kMaxManifestLineChars) return ManifestLineError::kTooLong;
  if (equals == std::string::npos) return ManifestLineError::kNoKey;

  std::string* const fields[] = {&line->targetName, &line->expectedCrc, &line->destType, &line->value,
                                 &line->category,   &line->unused,      &line->size};
  size_t count = 0;
  std::string::size_type at = equals + 1;
  // The loop stops once seven fields are filled, so anything after the seventh field is ignored.
  while (count < 7) {
    // No field can be empty: "a=b,,c,d,e,f,g,h" gives targetName "b" and expectedCrc "c".
    at = text.find_first_not_of(',', at);  // runs of separators count as one
    if (at == std::string::npos) break;
    const std::string::size_type end = text.find(',', at);
    *fields[count++] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos) break;
    at = end;
  }
  if (count < 7) return ManifestLineError::kMissingFields;
  // Part lengths are checked only after the split, so a line that is short of fields reports
  // kMissingFields even when one of its parts is too long.
  if (line->packageName.size() > kMaxManifestPartChars) return ManifestLineError::kPartTooLong;
  for (const std::string* field : fields)
    if (field->size() > kMaxManifestPartChars) return ManifestLineError::kPartTooLong;
  if (!tess::IsPlainFileName(line->packageName)) return ManifestLineError::kUnsafePackageName;
  if (!tess::IsPlainFileName(line->targetName)) return ManifestLineError::kUnsafeTargetName;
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
  }
  return "unknown";
}
