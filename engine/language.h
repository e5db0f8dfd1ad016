// Language selection and message lookups. Every text the engine shows is read
// by message id from an INI-style table with a built-in English default.
//
// tsconf.ini (system directory), section [LANGUAGE]: one key per language name
// whose value is the file name of that language's message file in the system
// directory.
#pragma once
#include <string>

class CDownEngineApp;

// A text of section [LANGUAGE] of the language file: its message id and the
// built-in English text that stands in when the file, section or key is
// missing.
struct LanguageMessage {
  const char* id;
  const char* builtIn;
};

// The progress window: title, heading line (control 9004), label in front of
// the file name (control 20007), label in front of the percentage (control 9005).
constexpr LanguageMessage kProgressTitleMessage = {"STR_100", "[ZOKRA] update service"};
constexpr LanguageMessage kProgressHeadingMessage = {"STR_101", "Install Update files."};
constexpr LanguageMessage kFileNameLabelMessage = {"STR_102", "filename :"};
constexpr LanguageMessage kProcessingLabelMessage = {"STR_103", "processing :"};
// Warnings.
constexpr LanguageMessage kUserStoppedMessage = {"STR_104", "You've stopped the update. Please try next time."};
constexpr LanguageMessage kNotAuthenticatedMessage = {
    "STR_105", "This is not authenticated.You can not install [Tessarin Suite]."};
constexpr LanguageMessage kInitiateErrorMessage = {
    "STR_106",
    "An error is occured while the update is initiating. Please delete [Tessarin Suite], and re-install it."};
constexpr LanguageMessage kDownloadErrorMessage = {
    "STR_107", "Can not download the file from the web server. Please try again later."};
constexpr LanguageMessage kCopyErrorMessage = {
    "STR_108",
    "An error is occured while the file is being copied. Please check the access level to 'Program files' "
    "folder."};

// The four texts of the progress window.
struct ProgressWindowTexts {
  std::string title;            // window title
  std::string heading;          // control 9004
  std::string fileNameLabel;    // control 20007
  std::string processingLabel;  // control 9005
};

// Reads the progress window's texts from [LANGUAGE] of app.m_sLanFile (at most
// 255 characters each), STR_100 to STR_103 in that order. When app.m_sCustom
// is not empty each key carries the suffix "_" and that value (STR_100_ABC for
// ABC), with the same built-in texts, so a file without the suffixed keys
// gives the English ones.
ProgressWindowTexts ReadProgressWindowTexts(const CDownEngineApp& app);

// Sets app.m_sLanFile: the system directory, "\" and the value of the key
// app.m_sLan (or, when it is empty, the system language name) in tsconf.ini,
// "English" when the key or the file is missing. Writes "[QTESS]LanFile= "
// followed by the path to the debug channel.
void ChooseLanguageFile(CDownEngineApp& app);

// The system language name, from the user-interface language on new-style
// Windows and the system default language otherwise.
std::string SystemLanguageName();

// The text of `id` in `section` of the INI-style file `table`, `builtIn` when
// there is none; at most bufferChars - 1 characters.
std::string LookUpMessage(const char* section, const char* id, const char* builtIn, const std::string& table,
                          unsigned bufferChars);
