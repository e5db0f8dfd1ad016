// Trusted metadata kept as files of one folder, under unversioned names
// ("root.json", "timestamp.json", a delegated role's encoded name + ".json").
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

// The whole of a file; nothing if it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes `bytes` beside `path` and renames the copy over it.
bool ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace tess::tuftool
