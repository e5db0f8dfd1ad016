#include "metadata_file_name.h"

#include "metadata.h"
#include "path_rules.h"

namespace tess::engine {

namespace {

// Room for the ".new" file a save writes beside the role's file.
constexpr std::size_t kSaveSuffixChars = 4;

}  // namespace

std::optional<std::string> MetadataFileName(const std::string& role, std::size_t folderChars, std::string* refusal) {
  if (role.empty()) {
    *refusal = "has an empty name";
    return std::nullopt;
  }
  if (role == "root" || role == "timestamp" || role == "snapshot" || role == "targets") return role + ".json";
  if (tess::tuf::IsTopLevelRoleName(role)) {
    *refusal = "takes the name of a top-level role";
    return std::nullopt;
  }
  std::string file = tess::tuf::ToHex(role);
  file += ".json";
  const std::string relative = std::string(kDelegatedRolesFolder) + "\\" + file;
  // Hex digits never spell a device name; the suite's one rule for file
  // names says so for every name made here.
  if (!tess::IsPlainFileName(file)) {
    *refusal = "cannot be a file name";
    return std::nullopt;
  }
  if (folderChars + 1 + relative.size() + kSaveSuffixChars > kMaxFilePathChars) {
    *refusal = "has a name too long to be kept here (" + std::to_string(role.size()) + " bytes)";
    return std::nullopt;
  }
  return relative;
}

}  // namespace tess::engine
