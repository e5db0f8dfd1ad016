// Putting a file in its place without ever leaving a half-written one: the
// new file is written beside its destination under a temporary name and then
// replaces the destination in one MoveFileExA (for a replacing placement the
// package library's NqUnpackUI does both, once the whole package has been read
// and checked). Until that move, the old file is untouched; when anything
// fails, the temporary file is removed and the old file stays whole.
#pragma once
#include <string>

enum class Placement {
  kPlaced,       // the destination now holds the new file
  kKept,         // replace was not allowed and a file was there: nothing changed
  kUnpackFailed, // the package could not be unpacked: nothing changed
  kFailed,       // the file could not be put there: nothing changed
};
// In every failure no temporary file is left behind. After kFailed,
// GetLastError() tells why (for a failed move, the move's own error).

// Unpacks the one entry of `package` (the package library must be loaded) to
// `destination`. With `replaceExisting` false an existing destination is never
// replaced, not even by a file that appears while the entry is unpacked.
Placement PlaceFromPackage(const std::string& package, const std::string& destination, bool replaceExisting);

// Moves the file `from` to `to`, replacing `to` in one step. true on success;
// on failure both files stay as they were.
bool ReplaceWithFile(const std::string& from, const std::string& to);
