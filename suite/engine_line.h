// One line of the product configuration's [ENGINE] section ("tsprod.cfg"):
//   package name "=" target name, CRC, (unused), server folder, (unused), size
// No Windows API: builds and runs natively.
//
// Split as the manifest's lines are (line_fields.h): the key before the first
// "=", the rest at ",", a run of separators counting as one, so an empty
// field does not exist and the fields after it move up. Text after the sixth
// field is ignored.
//
// The configuration comes from a server, so a line is taken only when it has
// all six fields, both names are plain file names (tess::IsPlainFileName) and
// the server folder is a server folder (IsServerFolder): the package is
// fetched from "<engine URL>/<server folder>/<package>" and the file installed
// as "<install directory>\<target>", and neither may lead anywhere else. The
// package name and every segment of the server folder must also be URL-safe
// (tess::IsUrlSafeName), so that the URL asks for exactly that file.
#pragma once
#include <string>
#include <vector>

struct EngineLine {
  std::string packageName;   // the key: the packed engine file on the server
  std::string targetName;    // field 1: installed as "<install directory>\<target>"
  std::string expectedCrc;   // field 2: "%08X" of the current file
  std::string field3;        // not used by the engine
  std::string serverFolder;  // field 4: folder under the engine URL that holds the package
  std::string field5;        // not used by the engine
  std::string size;          // field 6: bytes, decimal
};

enum class EngineLineError {
  kNone,
  kNoKey,          // no "="
  kMissingFields,  // fewer than six fields
  kUnsafePackageName,
  kUnsafeTargetName,
  kUnsafeServerFolder,
  kUrlUnsafePackageName,
  kUrlUnsafeServerFolder,
};

// Splits `text` into `line`. kNone when the line is usable; otherwise why
// not, and `line` holds whatever was split so far (for the debug line).
EngineLineError ParseEngineLine(const std::string& text, EngineLine* line);

// A short English text for the debug line that reports a skipped line.
const char* EngineLineErrorText(EngineLineError error);

// The segments of a server folder, cut at every "/" ("a/b" -> "a", "b";
// "a//b" -> "a", "", "b"; "" -> "").
std::vector<std::string> ServerFolderSegments(const std::string& folder);

// True for one segment of a server folder: a plain file name
// (tess::IsPlainFileName), so never empty, "." or "..", and no "\" or drive.
bool IsServerFolderSegment(const std::string& segment);

// True for a server folder: one or more "/"-separated segments, each of which
// passes IsServerFolderSegment (so no leading, trailing or double "/").
bool IsServerFolder(const std::string& folder);

// True when every segment of `folder` is URL-safe (tess::IsUrlSafeName).
bool IsUrlSafeServerFolder(const std::string& folder);
