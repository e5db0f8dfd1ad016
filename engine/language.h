// Language selection and message lookups. Every text the engine shows is read
// by message id from an INI-style table with a built-in English default
// (language_messages.h).
//
// tsconf.ini (system directory), section [LANGUAGE]: one key per language name
// whose value is the file name of that language's message file in the system
// directory.
#pragma once
#include <string>

#include "language_messages.h"

namespace tess::engine {

// The four texts of the progress window.
struct ProgressWindowTexts {
  std::string title;            // window title
  std::string heading;          // control 9004
  std::string fileNameLabel;    // control 20007
  std::string processingLabel;  // control 9005
};

// Reads the progress window's texts from [LANGUAGE] of the session's language
// file (at most 255 characters each), STR_100 to STR_103 in that order. When
// Custom is not empty each key carries the suffix "_" and that value
// (STR_100_ABC for ABC), with the same built-in texts, so a file without the
// suffixed keys gives the English ones.
ProgressWindowTexts ReadProgressWindowTexts(const std::string& custom, const std::string& languageFile);

// The language file's path: the system directory, "\" and the value of the
// key `lan` (or, when it is empty, the system language name) in tsconf.ini,
// "English" when the key or the file is missing. Writes "[QTESS]LanFile= "
// followed by the path to the debug channel. Loads no library, so it may run
// at load.
std::string ChooseLanguageFile(const std::string& lan);

// The system language name, from the user-interface language on new-style
// Windows and the system default language otherwise.
std::string SystemLanguageName();

// The text of `id` in `section` of the INI-style file `table`, `builtIn` when
// there is none; at most bufferChars - 1 characters.
std::string LookUpMessage(const char* section, const char* id, const char* builtIn, const std::string& table,
                          unsigned bufferChars);

}  // namespace tess::engine
