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
int CallEngineDownload(const std::string& url, const std::string& install_dir,
                       const std::function<int()>& show_progress, const EngineCallLines& lines);

}  // namespace tess
