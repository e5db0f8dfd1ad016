// The engine's warning and progress-window texts: each is read by its message
// id from section [LANGUAGE] of the language file, with the built-in English
// text standing in when the file, section or key is missing. No Windows API:
// builds and runs natively.
#pragma once

namespace tess::engine {

// A text of section [LANGUAGE]: its message id and its built-in English text.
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

}  // namespace tess::engine
