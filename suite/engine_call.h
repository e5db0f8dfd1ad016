// One call of the download engine's NqHTTPDownload, as the updater and the web
// control make it: load "TsfetchV.dll" from the system directory, bind the
// entry point by name, call it once, free the library.
#pragma once
#include <functional>
#include <string>

namespace tess {

constexpr const char kEngineDll[] = "TsfetchV.dll";
constexpr const char kEngineEntryPoint[] = "NqHTTPDownload";

// The debug lines that mark the call's progress; the two callers word them
// differently.
struct EngineCallLines {
  const char* loaded;  // after the library loaded
  const char* bound;   // after NqHTTPDownload was found, just before the call
  bool echo_arguments; // write the URL and the install directory before `bound`
};

// Full path of the engine: the system directory followed by "\TsfetchV.dll".
std::string EnginePath();

// Runs the call and returns the engine's result: 0 when the engine cannot be
// loaded, lacks the entry point, or reports a failed update. `show_progress` is
// asked only once the entry point is bound (the control upper-cases its
// setting at that moment).
//
// `proceed`, when given, is asked once the engine is loaded and its entry point
// bound, before any further line: the engine has read the Info record by then
// (at load), so a caller can check that the record still says what it decided
// on. false skips the call; the result is then 0, as for a failed update.
int CallEngineDownload(const std::string& url, const std::string& install_dir,
                       const std::function<int()>& show_progress, const EngineCallLines& lines,
                       const std::function<bool()>& proceed = nullptr);

}  // namespace tess
