#include "manifest_line.h"

#include <cctype>
#include <vector>

namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsDeviceName(const std::string& name) {
  // The device is named by the part before the first dot: "nul.txt" is NUL too.
  const std::string stem = UpperAscii(name.substr(0, name.find('.')));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (stem == device) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || std::string("\\/:<>\"|?*").find(static_cast<char>(c)) != std::string::npos) return false;
  const char last = name.back();
  if (last == '.' || last == ' ') return false;
  return !IsDeviceName(name);
}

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
  while (count < 7) {
    at = text.find_first_not_of(',', at);  // runs of separators count as one
    if (at == std::string::npos) break;
    const std::string::size_type end = text.find(',', at);
    *fields[count++] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos) break;
    at = end;
  }
  if (count < 7) return ManifestLineError::kMissingFields;
  if (line->packageName.size() > kMaxManifestPartChars) return ManifestLineError::kPartTooLong;
  for (const std::string* field : fields)
    if (field->size() > kMaxManifestPartChars) return ManifestLineError::kPartTooLong;
  if (!IsPlainFileName(line->packageName)) return ManifestLineError::kUnsafePackageName;
  if (!IsPlainFileName(line->targetName)) return ManifestLineError::kUnsafeTargetName;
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
