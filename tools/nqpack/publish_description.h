// The publisher's description file ("publish.cfg" in the suite folder): what
// each suite file becomes on the update server. No Windows API and no file
// access: the text is handed in.
//
// Format (lines; "#" or ";" starts a comment line; blank lines are skipped;
// spaces and tabs around every column and value are dropped):
//
//   [PUBLISH]
//   EngineVersion = 3.1.0.7        required: engine.cfg [UPDATE] Version
//   ProductConfig = tsprod.ui      optional, default "tsprod.ui": the name
//                                  under CONFIG/ (engine.cfg [PRODUCT])
//   [FILE]
//   target name | package | destination type | category | selection value
//   [ENGINE]
//   target name | package | server folder
//
// Columns are separated by "|", which no file name can hold, so that a ","
// or "=" inside a column is seen and refused rather than read as a separator.
// The target name is the file's name in the suite folder and on the client.
#pragma once
#include <string>
#include <vector>

namespace nqpack {

constexpr const char* kDescriptionFileName = "publish.cfg";
constexpr const char* kDefaultProductConfig = "tsprod.ui";

// One [FILE] row: a manifest line to be.
struct SuiteFileEntry {
  int line = 0;
  std::string target;    // file in the suite folder; field 1 of the manifest line
  std::string package;   // "PACK/<package>" on the server; the line's key
  std::string destType;  // field 3
  std::string category;  // field 5
  std::string value;     // field 4
};

// One [ENGINE] row: a tsprod.cfg [ENGINE] line to be.
struct EngineFileEntry {
  int line = 0;
  std::string target;   // file in the suite folder; installed under this name
  std::string package;  // "<folder>/<package>" on the server
  std::string folder;   // server folder, "/"-separated
};

struct Description {
  std::string engineVersion;
  int engineVersionLine = 0;
  std::string productConfig = kDefaultProductConfig;
  int productConfigLine = 0;
  std::vector<SuiteFileEntry> files;
  std::vector<EngineFileEntry> engineFiles;
};

// One refusal: the description line (0 when it concerns the whole file) and
// what is wrong, in English.
struct DescriptionError {
  int line = 0;
  std::string message;
};

// Reads the description's structure: sections, "Key = value" settings, rows
// with the right number of non-empty columns. Appends a refusal for each line
// that breaks the structure; what the columns hold is judged by
// CheckDescription (publish_checks.h).
Description ParseDescription(const std::string& text, std::vector<DescriptionError>* errors);

// "FILE:LINE: message", or "FILE: message" for line 0.
std::string FormatDescriptionError(const std::string& file, const DescriptionError& error);

}  // namespace nqpack
