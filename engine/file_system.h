// The engine's file helpers, below every step: existence, sizes, folders made
// with their parents, and the removal of the work folder.
#pragma once
#include <string>

namespace tess::engine {

// Non-zero when a file or folder of exactly this path exists. A path with wild
// cards ("*", "?") names no single file and gives 0.
int FileExists(const std::string& path);

// The long form of `path` (GetLongPathNameA: every short name replaced by its
// long name, each name spelt as it is stored) when it exists, else "". Costs
// a search of each folder on the way.
std::string ExistingLongPath(const std::string& path);

// The size of the file at `path`; -1 when there is no file (or a folder).
long long FileBytes(const std::string& path);

// The folder part of `path` (before its last "\" or "/"), "" when it has none.
std::string FolderOf(const std::string& path);

// Makes the folder `path` (a full path) and every missing folder above it.
// Folders that exist are fine; failures are left to the caller's next step.
void CreateFolderWithParents(const std::string& path);

// Deletes the work directory with everything in it, silently. Only a full path
// ("X:\..." or "\\server\share\...") without wild cards is deleted, so that an
// empty or relative install directory can never remove an unrelated folder.
// Always returns 1.
int RemoveWorkDirectory(const std::string& workDir);

// Moves the file `from` to `to`, replacing `to` in one step. true on success;
// on failure both files stay as they were and GetLastError() tells why.
bool ReplaceWithFile(const std::string& from, const std::string& to);

// Reads the whole file at `path` into *out when it holds at most `maxBytes`
// bytes. false when it cannot be opened or read, or is larger (*out empty).
bool ReadWholeFile(const std::string& path, unsigned long maxBytes, std::string* out);

// Writes `bytes` as the file `path`: into a new file beside it first, then
// moved over it in one step, so a reader never sees half of it. false (and
// the old file kept, GetLastError() saying why) when the folder takes no
// file or the old one cannot be replaced (held open by another program).
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace tess::engine
