// The trusted signed metadata of one install folder, kept as files in its
// "metadata" folder, which only administrators write (metadata_file_name.h
// says which file holds which role). Every save replaces the role's file in
// one step or leaves it as it was; a save that fails is the client's failure
// (nothing is kept in memory in its place), so a run never trusts more than
// the next run will find stored.
#pragma once
#include <optional>
#include <string>

#include "client_interfaces.h"

namespace tess::engine {

class MetadataFolder final : public tess::tuf::MetadataStore {
 public:
  // `folder`: "<install folder>\metadata"; made when first written.
  explicit MetadataFolder(std::string folder) : folder_(std::move(folder)) {}

  // Nothing for a role without a file, one whose file cannot be read, or a
  // name the folder cannot hold.
  std::optional<std::string> Load(const std::string& role) override;
  // false when the file could not be written (SaveFailure() says why: "the
  // file is in use by another program, error 32", "error N") or the name
  // cannot be held ("takes the name of a top-level role", ...).
  bool Save(const std::string& role, std::string_view bytes) override;
  void Remove(const std::string& role) override;
  std::string SaveFailure() const override { return saveFailure_; }

 private:
  std::optional<std::string> PathOf(const std::string& role, std::string* refusal) const;

  std::string folder_;
  std::string saveFailure_;
};

}  // namespace tess::engine
