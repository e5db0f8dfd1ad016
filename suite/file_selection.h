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

// The language names of "Language" and "Bulletin" lines for a Windows
// language identifier (its low 10 bits count). Bulletins exist in fewer
// languages: Spanish and Portuguese systems read the English ones.
std::string ManifestLanguageName(unsigned languageId);
std::string BulletinLanguageName(unsigned languageId);

// 1 when the line is needed. `languageId` is the system language;
// `proxyEnabled` answers "MSSECURITY" lines and is asked only for them.
bool IsLineSelected(const ManifestLine& line, const SessionSettings& settings, unsigned languageId,
                    bool (*proxyEnabled)(), SelectionPurpose purpose);
