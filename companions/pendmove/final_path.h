// The system's spelling of an opened file's path (GetFinalPathNameByHandleW,
// "\\?\C:\..." or "\\?\UNC\server\share\...") turned into the spelling of
// the paths a record names, so the two can be compared. No Windows API.
#pragma once
#include <string>

namespace tspend {

// "\\?\C:\a\b" -> "C:\a\b", "\\?\UNC\srv\share\a" -> "\\srv\share\a"; any
// other text (a volume GUID path, say) stays as it is, and so never equals a
// path a record may name. Trailing backslashes are removed, so a drive's
// root comes out as "C:", as the record rules spell a folder.
std::wstring DosPathOfFinalPath(const std::wstring& final_path);

// The part before the last backslash ("" without one), and the part after it.
std::wstring FolderOfPath(const std::wstring& path);
std::wstring NameOfPath(const std::wstring& path);

}  // namespace tspend
