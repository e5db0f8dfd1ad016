// Language selection and message lookups. Every text the engine shows is read
// by message id from an INI-style table with a built-in English default.
//
// tsconf.ini (system directory), section [LANGUAGE]: one key per language name
// whose value is the file name of that language's message file in the system
// directory.
#pragma once
#include <string>

class CDownEngineApp;

// Sets app.m_sLanFile: the system directory, "\" and the value of the key
// app.m_sLan (or, when it is empty, the system language name) in tsconf.ini,
// "English" when the key or the file is missing. Writes "[QTESS]LanFile= "
// followed by the path to the debug channel.
void ChooseLanguageFile(CDownEngineApp& app);

// The system language name, from the user-interface language on new-style
// Windows and the system default language otherwise.
std::string SystemLanguageName();

// 1 when the system reports major version 5 or later, or minor version 90
// (4.90); else 0.
int IsNewStyleWindows();

// The text of `id` in `section` of the INI-style file `table`, `builtIn` when
// there is none; at most bufferChars - 1 characters.
std::string LookUpMessage(const char* section, const char* id, const char* builtIn, const std::string& table,
                          unsigned bufferChars);
