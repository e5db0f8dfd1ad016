/*
 * Checks one [ENGINE] configuration line. ParseEngineLine splits it with SplitKeyedLine and copies
 * the pieces into EngineLine. It then runs the name and folder checks in a fixed order and returns
 * the first failure, which EngineLineErrorText turns into debug text. Both folder checks cut the
 * folder with ServerFolderSegments and test each piece.
 */
#include "engine_line.h"

#include "line_fields.h"
#include "path_rules.h"
#include "url_safe_name.h"

EngineLineError ParseEngineLine(const std::string& text, EngineLine* line) {
  *line = EngineLine();
  std::vector<std::string> parts;
  if (!SplitKeyedLine(text, 6, &line->packageName, &parts)) return EngineLineError::kNoKey;
  std::string* const fields[] = {&line->targetName,   &line->expectedCrc, &line->field3,
                                 &line->serverFolder, &line->field5,      &line->size};
  // Copied before the count check so the debug line shows a short line's fields: three parts fill
  // targetName, expectedCrc and field3 and leave the rest empty.
  for (size_t i = 0; i < parts.size(); ++i) *fields[i] = parts[i];
  if (parts.size() < 6) return EngineLineError::kMissingFields;
  // The path checks run before the URL checks, so a name that fails both is reported as
  // kUnsafePackageName.
  if (!tess::IsPlainFileName(line->packageName)) return EngineLineError::kUnsafePackageName;
  if (!tess::IsPlainFileName(line->targetName)) return EngineLineError::kUnsafeTargetName;
  if (!IsServerFolder(line->serverFolder)) return EngineLineError::kUnsafeServerFolder;
  if (!tess::IsUrlSafeName(line->packageName)) return EngineLineError::kUrlUnsafePackageName;
  if (!IsUrlSafeServerFolder(line->serverFolder)) return EngineLineError::kUrlUnsafeServerFolder;
  return EngineLineError::kNone;
}

const char* EngineLineErrorText(EngineLineError error) {
  switch (error) {
    case EngineLineError::kNone: return "ok";
    case EngineLineError::kNoKey: return "no \"=\"";
    case EngineLineError::kMissingFields: return "fewer than six fields";
    case EngineLineError::kUnsafePackageName: return "package name is not a plain file name";
    case EngineLineError::kUnsafeTargetName: return "target name is not a plain file name";
    case EngineLineError::kUnsafeServerFolder: return "server folder is not \"/\"-separated plain names";
    case EngineLineError::kUrlUnsafePackageName: return "package name holds a character that a URL path does not keep";
    case EngineLineError::kUrlUnsafeServerFolder: return "server folder holds a character that a URL path does not keep";
  }
  return "unknown";
}

std::vector<std::string> ServerFolderSegments(const std::string& folder) {
  std::vector<std::string> segments;
  std::string::size_type at = 0;
  for (;;) {
    const std::string::size_type slash = folder.find('/', at);
    // For "a//b": the slash at 1 gives "a", the slash at 2 gives "", then npos gives "b". An empty
    // folder yields one empty segment, which IsServerFolderSegment rejects.
    segments.push_back(folder.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) return segments;
    at = slash + 1;
  }
}

bool IsServerFolderSegment(const std::string& segment) { return tess::IsPlainFileName(segment); }

bool IsServerFolder(const std::string& folder) {
  for (const std::string& segment : ServerFolderSegments(folder))
    if (!IsServerFolderSegment(segment)) return false;
  return true;
}

bool IsUrlSafeServerFolder(const std::string& folder) {
  for (const std::string& segment : ServerFolderSegments(folder))
    if (!tess::IsUrlSafeName(segment)) return false;
  return true;
}
