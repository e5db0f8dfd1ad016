// Trusted metadata kept as files of one folder, under unversioned names
// ("root.json", "timestamp.json", a delegated role's RoleFileName + ".json").
// Each file is replaced whole (written beside it, then renamed over it).
#pragma once
#include <string>

#include "client_interfaces.h"

namespace tess::tuftool {

class DirectoryStore : public tess::tuf::MetadataStore {
 public:
  explicit DirectoryStore(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> Load(const std::string& role) override;
  bool Save(const std::string& role, std::string_view bytes) override;
  void Remove(const std::string& role) override;

 private:
  std::string PathOf(const std::string& role) const;
  std::string folder_;
};

// A role name or a target path as the name of one file in a folder:
// tess::tuf::EncodedName, and on top of it a first byte written as %XX when
// the name would otherwise be a Windows device ("con", "NUL.json",
// "com1.txt": opening one reaches the device, not a file) and a last '.'
// written as %2E (Windows drops it, so "a." would be "a"). The same names in
// both builds, so a folder means the same on either.
std::string LocalFileName(const std::string& text);

// A role name as the name of its file in the metadata folder: LocalFileName
// with every upper-case letter written as %XX as well. Lower-case names stay
// as they are ("root", "timestamp", "team-a"), and no two role names give
// names that differ only in case, so on a file system that ignores case no
// delegated role ("Root", "Team" beside "team") takes another role's file.
// (ReadTargets refuses a delegation named like a top-level role in any case.)
std::string RoleFileName(const std::string& role);

// The whole of a file; nothing if it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes `bytes` beside `path` and renames the copy over it.
bool ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace tess::tuftool
