// Fixtures of the language tests: tsconf.ini in the system directory and the
// language-file line the engine writes at load.
#pragma once
#include <string>

namespace engine_test {

// Writes "<system directory>\tsconf.ini" with `content` (nothing when null)
// for the lifetime of the object; removes it before and afterwards.
class LanguageConfig {
 public:
  explicit LanguageConfig(const char* content);
  ~LanguageConfig();
  LanguageConfig(const LanguageConfig&) = delete;
  LanguageConfig& operator=(const LanguageConfig&) = delete;
  static std::string Path();
};

// A tsconf.ini that names a file for each of the seven language names.
extern const char kAllLanguagesConfig[];

// Loads TsfetchV.dll with the Info value "Lan" set to `lan` (none when null)
// and returns the lines it wrote that start with "[QTESS]LanFile= ".
std::string LanguageFileLineAtLoad(const char* lan);

}  // namespace engine_test
