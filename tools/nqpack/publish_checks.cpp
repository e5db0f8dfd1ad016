/*
 * Checks a suite's publish description and reports every fault with its line number as a
 * DescriptionError, before anything is written. Each [FILE] or [ENGINE] row is composed into the
 * line clients will read, with a placeholder CRC of the real length, and is checked for line
 * length and column format; a manifest row is then parsed back with the engine's own parser and
 * run through the engine's selection rule, to prove that clients read it as written and that some
 * installation picks it. CheckDescription then puts the valid rows into two case-insensitive
 * NameSpace maps, the clients' work folder and the server tree, to refuse names that meet. The
 * section-length functions work out the warning for clients that keep the old section buffer.
 */
#include "publish_checks.h"

#include <map>

#include "engine_line.h"
#include "file_selection.h"
#include "fixed_names.h"
#include "manifest_line.h"
#include "path_rules.h"
#include "url_safe_name.h"

namespace nqpack {
namespace {

// 2147483647 is 2^31 - 1.
constexpr uint64_t kMaxSize = 2147483647u;  // clients sum sizes in a 32-bit signed total
constexpr size_t kMaxVersionChars = 259;    // engine.cfg Version is read into 260 characters
// A real CRC text also has eight characters, so a line composed with the placeholder has the same
// length as the line that is finally written.
const char kPlaceholderCrc[] = "FFFFFFFF";  // every CRC text has eight characters

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Folds only ASCII letters, which matches IsPrintableAscii, since names that reach the maps have
// already passed the column rules.
std::string FoldCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsPrintableAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  }
  return true;
}

// The format rules of one column of a configuration line; "" when it keeps them.
std::string ColumnFault(const char* column, const std::string& text) {
  const std::string what = std::string(column) + " " + Quoted(text);
  if (text.find(',') != std::string::npos) return what + " holds a \",\", the line's field separator";
  if (text.find('=') != std::string::npos) return what + " holds a \"=\", the line's key separator";
  if (!IsPrintableAscii(text)) return what + " holds a character outside printable ASCII";
  if (text.size() > kMaxManifestPartChars) {
    return what + " is longer than " + std::to_string(kMaxManifestPartChars) + " characters";
  }
  return "";
}

std::string FileNameFault(const char* column, const std::string& name, bool inUrl) {
  std::string fault = ColumnFault(column, name);
  if (!fault.empty()) return fault;
  if (!tess::IsPlainFileName(name)) return std::string(column) + " " + Quoted(name) + " is not a plain file name";
  // A name starting with ";" or "[" would be read as an INI comment or a section header at the
  // start of a line.
  if (name[0] == ';' || name[0] == '[') {
    return std::string(column) + " " + Quoted(name) + " begins like an INI comment or section";
  }
  if (inUrl && !tess::IsUrlSafeName(name)) {
    return std::string(column) + " " + Quoted(name) + " holds a character that a URL path does not keep";
  }
  return "";
}

// The engine's own server-folder rules (engine_line.h): plain, URL-safe segments.
std::string ServerFolderFault(const std::string& folder) {
  std::string fault = ColumnFault("server folder", folder);
  if (!fault.empty()) return fault;
  for (const std::string& segment : ServerFolderSegments(folder)) {
    if (!IsServerFolderSegment(segment) || !tess::IsUrlSafeName(segment)) {
      return "server folder " + Quoted(folder) + " has the segment " + Quoted(segment) +
             "; segments are plain names, never empty, \".\" or \"..\"";
    }
  }
  return "";
}

std::string LineLengthFault(const std::string& line) {
  if (line.size() <= kMaxManifestLineChars) return "";
  return "the line would be " + std::to_string(line.size()) + " characters; clients read at most " +
         std::to_string(kMaxManifestLineChars);
}

// True when some installation selects the line: every flag set, and each
// setting a named category compares with equal to the line's value.
bool SomeInstallationSelects(const ManifestLine& line) {
  // Builds one session that every rule can match: all flags on, no-feature off, and the language
  // set to the line's own value, with DefaultAllow, PolicyIP and PolicyPort set to the value in
  // upper case. If even this session does not select the line, no installation does.
  SessionSettings s;
  s.m_bProcess = s.m_bKeyboard = s.m_bBOIP = s.m_bPatch = s.m_bService = s.m_bMouse = 1;
  s.m_bNoFeature = 0;
  s.m_sType = "USB";
  s.m_sLan = line.value;
  std::string upper = line.value;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  s.m_sDefaultAllow = s.m_sPolicyIP = s.m_sPolicyPort = upper;
  return IsLineSelected(line, s, 0x09, [] { return true; }, SelectionPurpose::kCheck);
}

// The destination type of the folder a fixed-name file is renamed in (the
// engine's own table, fixed_names.h): any other destination leaves the file
// where no rule looks.
const char* DestTypeOf(InstallFolder folder) {
  // The empty string after the switch is only for a value outside the three named folders; it can
  // never equal a destination type, because the types were already limited to "1", "2" and "4".
  switch (folder) {
    case InstallFolder::kInstall: return "1";
    case InstallFolder::kWindows: return "2";
    case InstallFolder::kSystem: return "4";
  }
  return "";
}
const char* FolderNameOf(InstallFolder folder) {
  switch (folder) {
    case InstallFolder::kInstall: return "install directory";
    case InstallFolder::kWindows: return "Windows directory";
    case InstallFolder::kSystem: return "system directory";
  }
  return "";
}

// The order matters: format faults come first, then the parse-back, then the destination type,
// selection, the fixed-name folder and the size, and the first fault found is returned.
std::string SuiteFileFault(const SuiteFileEntry& e, uint64_t size) {
  const std::string line = ComposeManifestLine(e, kPlaceholderCrc, size);
  std::string fault = LineLengthFault(line);
  if (fault.empty()) fault = FileNameFault("target name", e.target, false);
  if (fault.empty()) fault = FileNameFault("package", e.package, true);
  if (fault.empty()) fault = ColumnFault("destination type", e.destType);
  if (fault.empty()) fault = ColumnFault("category", e.category);
  if (fault.empty()) fault = ColumnFault("selection value", e.value);
  if (!fault.empty()) return fault;

  // The engine's own reading of the line must give back what was written.
  ManifestLine read;
  // The parse-back catches a line whose columns the engine would split or trim differently from
  // how they were written.
  const ManifestLineError error = ParseManifestLine(line, &read);
  if (error != ManifestLineError::kNone) {
    return std::string("clients would skip the manifest line: ") + ManifestLineErrorText(error);
  }
  if (read.packageName != e.package || read.targetName != e.target || read.destType != e.destType ||
      read.category != e.category || read.value != e.value) {
    return "clients would read the manifest line otherwise than written";
  }
  if (e.destType != "1" && e.destType != "2" && e.destType != "4") {
    return "destination type " + Quoted(e.destType) +
           " is none of \"1\" (install directory), \"2\" (Windows directory), \"4\" (system directory)";
  }
  if (!SomeInstallationSelects(read)) {
    return "category " + Quoted(e.category) +
           " is never selected (a digit 0 to 9, or Language, Bulletin, DefaultAllow, PolicyIP, PolicyPort, "
           "MSSECURITY, USB, spelled exactly)";
  }
  if (const FixedName* fixed = FindFixedName(e.category)) {
    const std::string want = DestTypeOf(fixed->folder);
    if (e.destType != want) {
      return "category " + Quoted(e.category) + " is installed as " + Quoted(fixed->fileName) + " in the " +
             FolderNameOf(fixed->folder) + ": destination type must be " + Quoted(want) + ", not " +
             Quoted(e.destType);
    }
  }
  if (size > kMaxSize) {
    return "the file has " + std::to_string(size) + " bytes; clients count sizes up to " + std::to_string(kMaxSize);
  }
  return "";
}

// Engine rows get only the format, server-folder and size checks; they have no category or
// destination type to parse back or select.
std::string EngineFileFault(const EngineFileEntry& e, uint64_t size) {
  std::string fault = LineLengthFault(ComposeEngineLine(e, kPlaceholderCrc, size));
  if (fault.empty()) fault = FileNameFault("target name", e.target, false);
  if (fault.empty()) fault = FileNameFault("package", e.package, true);
  if (fault.empty()) fault = ServerFolderFault(e.folder);
  if (fault.empty() && size > kMaxSize) {
    fault = "the file has " + std::to_string(size) + " bytes; clients count sizes up to " + std::to_string(kMaxSize);
  }
  return fault;
}

// Names that must be unique (without case) within one space: the clients'
// work folder, or the server tree.
class NameSpace {
 public:
  NameSpace(const char* where, std::vector<DescriptionError>* errors) : where_(where), errors_(errors) {}

  void Reserve(const std::string& name) { taken_[FoldCase(name)] = {0, name}; }

  // False (with a refusal) when `name` is taken by another line or reserved.
  bool Take(const std::string& name, int line, const std::string& who) {
    const auto found = taken_.find(FoldCase(name));
    if (found == taken_.end()) {
      taken_[FoldCase(name)] = {line, name};
      return true;
    }
    // A row whose package has the same name as its target, such as "a.ui" in both columns, is
    // accepted. Names from different rows meet even when they differ only in case, and the first
    // row to take a name keeps it.
    if (found->second.line == line) return true;  // a row's package may be its own target name
    const std::string other = found->second.line == 0
                                  ? std::string("a name the publisher writes itself")
                                  : "line " + std::to_string(found->second.line);
    errors_->push_back({line, who + ": " + Quoted(name) + " meets " + Quoted(found->second.name) + " of " + other +
                                  " in " + where_});
    return false;
  }

 private:
  struct Owner {
    int line;
    std::string name;
  };
  const char* where_;
  std::vector<DescriptionError>* errors_;
  std::map<std::string, Owner> taken_;
};

}  // namespace

// Column order is package=target,crc,dest,value,category,0,size, with the value before the
// category: "Tswarden.ui=Tswarden.exe,FFFFFFFF,1,-,0,0,1234".
std::string ComposeManifestLine(const SuiteFileEntry& e, const std::string& crc, uint64_t size) {
  return e.package + "=" + e.target + "," + crc + "," + e.destType + "," + e.value + "," + e.category + ",0," +
         std::to_string(size);
}

// Column order is package=target,crc,0,folder,0,size, for example
// "TsfetchV.ui=TsfetchV.dll,FFFFFFFF,0,ENGINE,0,512".
std::string ComposeEngineLine(const EngineFileEntry& e, const std::string& crc, uint64_t size) {
  return e.package + "=" + e.target + "," + crc + ",0," + e.folder + ",0," + std::to_string(size);
}

// CheckDescription passes "" for an invalid product configuration and skips the empty name when it
// reserves these names.
std::vector<std::string> WorkFolderNames(const std::string& productConfig) {
  return {"tsman.ui", "tsman.cfg", "engine.ui", "engine.cfg", "tsprod.cfg", productConfig};
}

void CheckDescription(const Description& d, const std::vector<uint64_t>& fileSizes,
                      const std::vector<uint64_t>& engineSizes, std::vector<DescriptionError>* errors) {
  // The version is checked only when it has a line number, that is, when the description gave it.
  if (d.engineVersionLine != 0) {
    const std::string& v = d.engineVersion;
    if (!IsPrintableAscii(v) || v.size() > kMaxVersionChars) {
      errors->push_back({d.engineVersionLine, "EngineVersion must be printable ASCII of at most " +
                                                  std::to_string(kMaxVersionChars) + " characters"});
    }
  }
  const std::string productFault = FileNameFault("ProductConfig", d.productConfig, true);
  bool productOk = productFault.empty();
  if (!productOk) errors->push_back({d.productConfigLine, productFault});
  // The product configuration is fetched into the work folder under its own
  // name; unpacked in place it may be "tsprod.cfg", but never another file there.
  for (const char* name : {"tsman.ui", "tsman.cfg", "engine.ui", "engine.cfg"}) {
    // The comparison ignores case, so "Engine.CFG" is refused; tsprod.cfg is not in this list and
    // stays allowed.
    if (productOk && FoldCase(d.productConfig) == name) {
      errors->push_back({d.productConfigLine, "ProductConfig " + Quoted(d.productConfig) +
                                                  " meets a file of the clients' work folder"});
      productOk = false;
    }
  }

  std::vector<bool> rowOk;
  for (size_t i = 0; i < d.files.size(); ++i) {
    // A row without a measured size is checked as 0 bytes, so only its format is judged.
    const std::string fault = SuiteFileFault(d.files[i], i < fileSizes.size() ? fileSizes[i] : 0);
    if (!fault.empty()) errors->push_back({d.files[i].line, d.files[i].target + ": " + fault});
    // rowOk keeps a faulty row out of the name checks below, so one bad row does not also cause
    // collision errors.
    rowOk.push_back(fault.empty());
  }
  std::vector<bool> engineOk;
  for (size_t i = 0; i < d.engineFiles.size(); ++i) {
    const std::string fault = EngineFileFault(d.engineFiles[i], i < engineSizes.size() ? engineSizes[i] : 0);
    if (!fault.empty()) errors->push_back({d.engineFiles[i].line, d.engineFiles[i].target + ": " + fault});
    engineOk.push_back(fault.empty());
  }

  // Clients keep packages (product files) and unpacked files under these
  // names in one work folder; engine packages are saved under their target.
  NameSpace work("the clients' work folder", errors);
  // The fixed names are reserved before any row, so a row that uses one is told it meets a name
  // the publisher writes itself.
  for (const std::string& name : WorkFolderNames(productOk ? d.productConfig : "")) {
    if (!name.empty()) work.Reserve(name);
  }
  for (size_t i = 0; i < d.files.size(); ++i) {
    if (!rowOk[i]) continue;
    const SuiteFileEntry& e = d.files[i];
    // The package is taken only when the target was, so one row never reports two collisions.
    if (work.Take(e.target, e.line, e.target + ": target name")) work.Take(e.package, e.line, e.target + ": package");
  }
  for (size_t i = 0; i < d.engineFiles.size(); ++i) {
    if (engineOk[i]) work.Take(d.engineFiles[i].target, d.engineFiles[i].line, d.engineFiles[i].target + ": target name");
  }

  // Every file of the server tree has its own path; no file is a folder of another.
  NameSpace server("the server tree", errors);
  server.Reserve("PACK/tsman.ui");
  server.Reserve("engine.ui");
  if (productOk) server.Reserve("CONFIG/" + d.productConfig);
  for (size_t i = 0; i < d.files.size(); ++i) {
    if (rowOk[i]) server.Take("PACK/" + d.files[i].package, d.files[i].line, d.files[i].target + ": package");
  }
  // Maps each folder prefix, folded, to the first row that used it, so rows sharing "ENGINE" take
  // it only once. Taking each prefix in the server space makes a file and a folder with the same
  // path meet in either order: "ENGINE/x" gives the prefixes "ENGINE" and then "ENGINE/x", since
  // substr with npos keeps the whole folder.
  std::map<std::string, int> engineFolders;
  for (size_t i = 0; i < d.engineFiles.size(); ++i) {
    if (!engineOk[i]) continue;
    const EngineFileEntry& e = d.engineFiles[i];
    if (!server.Take(e.folder + "/" + e.package, e.line, e.target + ": package")) continue;
    // Each folder on the way must not be one of the files above.
    for (std::string::size_type slash = e.folder.find('/');; slash = e.folder.find('/', slash + 1)) {
      const std::string prefix = e.folder.substr(0, slash);
      if (engineFolders.emplace(FoldCase(prefix), e.line).second &&
          !server.Take(prefix, e.line, e.target + ": server folder")) {
        break;
      }
      if (slash == std::string::npos) break;
    }
  }
}

// One character for the buffer's final terminator plus each line and its own terminator: lines of
// 10 and 20 characters need 1 + 11 + 21 = 33.
size_t SectionBufferLength(const std::vector<std::string>& lines) {
  size_t length = 1;
  for (const std::string& line : lines) length += line.size() + 1;
  return length;
}

// Counts the leading lines whose running total, counted as in SectionBufferLength, stays within
// kOldSectionLimit; the line that first passes the limit and every line after it are not counted.
size_t LinesWithinOldSectionLimit(const std::vector<std::string>& lines) {
  size_t used = 1, fit = 0;
  for (const std::string& line : lines) {
    used += line.size() + 1;
    if (used > kOldSectionLimit) break;
    ++fit;
  }
  return fit;
}

std::string OldSectionLimitWarning(const std::string& file, const std::string& section,
                                   const std::vector<std::string>& lines) {
  const size_t length = SectionBufferLength(lines);
  // No warning when the whole section fits; otherwise the message gives the full length and how
  // many of the first lines those clients see.
  if (length <= kOldSectionLimit) return "";
  return file + ": the [" + section + "] section is " + std::to_string(length) +
         " characters long; clients that keep the old 32,767-character limit see only its first " +
         std::to_string(LinesWithinOldSectionLimit(lines)) + " of " + std::to_string(lines.size()) + " lines";
}

}  // namespace nqpack
