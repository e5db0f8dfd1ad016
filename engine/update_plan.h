// The plan of one update, built once by the pre-check and then only read: every
// file that must be fetched, each with the line it was planned from, where it
// goes and what its unpacked bytes must be. The immediate installation, the
// deferred (copy-down) installation and the engine update take their files
// from here; nothing resolves a location or reads a configuration file again.
// No Windows API: builds and runs natively.
#pragma once
#include <string>
#include <unordered_set>
#include <vector>

#include "engine_line.h"
#include "install_location.h"
#include "manifest_line.h"

namespace tess::engine {

struct PlannedFile {
  enum class Source { kManifest, kEngine };
  Source source = Source::kManifest;

  std::string packageName;
  std::string targetName;   // the name the package must store its entry under
  std::string category;     // manifest files only
  std::string destType;     // manifest files only
  // The package's path under its server's base URL: "/PACK/<package>" for a
  // manifest file, "/<server folder>/<package>" for an engine file.
  std::string urlPath;

  // What the unpacked file must be: the line's "%08X" CRC-32 text (compared
  // byte for byte) and its size in bytes (-1 when the size field is not a
  // plain decimal number, which then checks nothing).
  std::string expectedCrc;
  long long expectedSize = -1;
  // What the file adds to the planned total (the size field as the progress
  // display has always counted it).
  int plannedSize = 0;

  // Where the immediate installation puts the file: its final path (the fixed
  // name's path for the five fixed-name categories, "$<target>" for "USB").
  std::string installedPath;
  // The path the target name alone would give (differs from installedPath
  // for fixed names only); named in the fixed-name debug lines.
  std::string targetPath;
  // Where copy-down stages it for the pending-move program ("$" + the final
  // name; a "USB" file keeps its "$" name, so both are the same).
  std::string stagedPath;

  bool neverReplace = false;  // the updater: a copy already there stays
  std::string skinFolder;     // "skin" or "tsskin" for a skin archive, else ""
  std::string lineText;       // the line as the configuration gave it, for debug lines
};

// A manifest line's plan entry at `location` (install_location.h). The
// updater is never replaced: a line whose target name is the updater's in any
// case (IsUpdaterName), or whose destination the caller found to be the
// updater under another name (`destinationIsUpdater`); "USB" entries aside.
PlannedFile PlanManifestFile(const ManifestLine& line, const InstallLocation& location,
                             bool destinationIsUpdater = false);
// An [ENGINE] line's plan entry: installed as "<installDir>\<target>".
PlannedFile PlanEngineFile(const EngineLine& line, const std::string& installDir);

// The staged name of `path`: "$" in front of its file name, in the same folder.
std::string StagedPath(const std::string& path);

class UpdatePlan {
 public:
  // Appends a manifest file (in manifest order) and adds its planned size.
  void AddManifestFile(PlannedFile file);
  // Appends an engine file (in [ENGINE] order) and adds its planned size.
  void AddEngineFile(PlannedFile file);

  const std::vector<PlannedFile>& manifestFiles() const { return manifestFiles_; }
  const std::vector<PlannedFile>& engineFiles() const { return engineFiles_; }
  // Why `file` would be redundant beside the manifest files planned so far
  // (the same package, or the same installed file, compared without case as
  // Windows compares names), or null. Two such entries would be fetched twice
  // and the second copy would replace the first.
  const char* RedundancyOf(const PlannedFile& file) const;

  // Bytes of all planned downloads; held within the 32-bit range (the sizes
  // come from a server and are clamped rather than left to overflow).
  int totalSize() const { return totalSize_; }

  // The engine descriptor's [UPDATE] Version ("N/A" when it has none), read
  // once by the pre-check; empty when engine files are not updated.
  std::string engineVersion;

 private:
  void AddToTotalSize(int size);

  std::vector<PlannedFile> manifestFiles_;
  std::vector<PlannedFile> engineFiles_;
  // Upper-cased package names and installed paths of the manifest files.
  std::unordered_set<std::string> plannedPackages_;
  std::unordered_set<std::string> plannedPaths_;
  int totalSize_ = 0;
};

}  // namespace tess::engine
