// Which manifest lines this installation needs: the selection rule over the
// settings read at load and the system language. No Windows API: builds and
// runs natively.
#pragma once
#include <string>

#include "manifest_line.h"
#include "session_settings.h"

// The update takes the updater's own line ("Tsrenew.exe") by the update type
// alone; the check-only query of NqIsExistUpdate takes it by its category.
enum class SelectionPurpose { kUpdate, kCheck };

// True when `fileName` is the updater program's name, "Tsrenew.exe", in any
// case: Windows opens "TSRENEW.EXE" as the same file.
bool IsUpdaterName(const std::string& fileName);

// The language names of "Language" and "Bulletin" lines for a Windows
// language identifier (its low 10 bits count). Bulletins exist in fewer
// languages: Spanish and Portuguese systems read the English ones.
std::string ManifestLanguageName(unsigned languageId);
std::string BulletinLanguageName(unsigned languageId);

// 1 when the line is needed. `languageId` is the system language;
// `proxyEnabled` answers "MSSECURITY" lines and is asked only for them. A line
// is the updater's when its target name is (IsUpdaterName) or when the caller
// found that its destination is the updater under another name
// (`destinationIsUpdater`, such as a short name of the installed file).
bool IsLineSelected(const ManifestLine& line, const SessionSettings& settings, unsigned languageId,
                    bool (*proxyEnabled)(), SelectionPurpose purpose, bool destinationIsUpdater = false);
