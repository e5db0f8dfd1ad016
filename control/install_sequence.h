// The install-and-launch sequence: the work the control exists for. The panel
// keeps one InstallSequence and runs it once, on the first tick of its 2000 ms
// timer, on the browser window's thread.
//
// One run: work out the install directory from the Program Files folder and
// store it as "InstallDir"; rewrite the Info record and the parameter file from
// the property set; stop when the bypass applies; then either start the
// updater program (system directory "\TsfetchV.exe" with the launch-key
// switch) unless the keeper's window exists, or run the engine in this process
// (skipped when the update type is "1" and the agent is installed), start the
// quick-link program when asked and start the agent, unless the download
// failed and the page made the agent depend on it.
//
// Progress and decisions go to the debug output; nothing is reported to the
// page. The engine call blocks the calling thread until the engine is done.
#pragma once
#include <string>

#include "property_set.h"

namespace tess::control {

// How a run ended (the panel does not need it; tests and diagnostics do).
enum class SequenceEnd {
  kNoInstallDirectory,  // no usable Program Files folder: only "InstallDir" written
  kBypass,              // records written, bypass armed by page and base key
  kUpdaterStarted,      // updater path: the updater program was asked to start
  kKeeperRunning,       // updater path: the keeper's window exists, nothing started
  kAgentHeldBack,       // engine path: download failed and sDownMsg is "TRUE"
  kAgentStarted,        // engine path: the agent was asked to start
  kAborted,             // out of memory part-way; what was done stays done
};

class InstallSequence {
 public:
  // Works on `properties` (the process-wide set when not given).
  explicit InstallSequence(PropertySet& properties = Properties()) : properties_(properties) {}

  // Runs the sequence once. Never throws. Upper-cases sShowProgress in the
  // property set when the engine is called.
  SequenceEnd Run();

  // Kept between runs: when the Program Files folder cannot be read, a run
  // keeps the directory of the run before.
  const std::string& install_dir() const { return m_sInstallDir; }
  // 0 at the start of each run; the engine's result, or 1 when the installed
  // agent made the download unnecessary.
  int download_result() const { return m_nDownloadResult; }

 private:
  SequenceEnd RunSteps();
  void UpdateInstallDir();
  SequenceEnd StartUpdater();
  SequenceEnd RunEnginePath();
  void DownloadInProcess();

  PropertySet& properties_;
  std::string m_sInstallDir;
  int m_nDownloadResult = 0;
  bool m_bEngineSkipped = false;
};

}  // namespace tess::control
