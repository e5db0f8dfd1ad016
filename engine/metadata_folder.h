// The trusted signed metadata of one install folder, kept as files in its
// "metadata" folder, which the elevated engine writes. A run that cannot
// write there still verifies: what it accepts is kept for the run only, and
// the next run starts again from what is stored.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "client_interfaces.h"

namespace tess::engine {

class MetadataFolder final : public tess::tuf::MetadataStore {
 public:
  // `folder`: "<install folder>\metadata"; made when first written.
  explicit MetadataFolder(std::string folder) : folder_(std::move(folder)) {}

  std::optional<std::string> Load(const std::string& role) override;
  bool Save(const std::string& role, std::string_view bytes) override;
  void Remove(const std::string& role) override;

 private:
  std::string PathOf(const std::string& role) const;

  std::string folder_;
  // What this run accepted but could not write (nullopt: removed).
  std::map<std::string, std::optional<std::string>> unwritten_;
};

}  // namespace tess::engine
