// Where "<install folder>\metadata" keeps each role's metadata. Windows
// compares file names without case, so the four top-level roles keep their
// own files ("root.json", ...) under exactly those names, and every
// delegated role lives in the subfolder "delegated" as the lower-case hex of
// its name's bytes: no two role names share a file, none reaches a
// top-level role's file, and none is a device name. No Windows API: builds
// and runs natively.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace tess::engine {

// The subfolder of the delegated roles' files.
constexpr const char kDelegatedRolesFolder[] = "delegated";

// The longest full path the engine gives Windows for a file (MAX_PATH
// without its terminating zero).
constexpr std::size_t kMaxFilePathChars = 259;

// The file of `role` relative to the metadata folder, whose full path has
// `folderChars` characters: "root.json" for the top-level roles, else
// "delegated\<hex>.json". The path leaves room for the ".new" file that a
// save writes beside it. Nothing, with `*refusal` saying why, for
//   an empty name:                      "has an empty name";
//   a top-level role's name in another
//   case ("Root", "TIMESTAMP"):         "takes the name of a top-level role";
//   a name too long for a path:         "has a name too long to be kept here (N bytes)";
//   a file name that tess::IsPlainFileName refuses (never for hex digits):
//                                       "cannot be a file name".
std::optional<std::string> MetadataFileName(const std::string& role, std::size_t folderChars, std::string* refusal);

}  // namespace tess::engine
