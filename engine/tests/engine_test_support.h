// What the engine's tests share: the engine loaded by file name, the Info
// record and trusted-server policy fixtures, and which boxes to watch.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "engine_exports.h"
#include "engine_seam.h"
#include "proc_address.h"
#include "scoped_handle.h"
#include "ui_helper.h"

namespace engine_test {

std::string SystemDir();

// The Info record of the suite (HKEY_CURRENT_USER).
void ClearInfo();
void SetInfo(const std::vector<std::pair<const char*, const char*>>& values);

// The uninstall entry the engine writes (HKEY_LOCAL_MACHINE).
void ClearUninstallEntry();

// Sets the trusted-server policy for the lifetime of the object and removes
// it afterwards. An empty object removes any policy left behind.
class TrustedServerPolicy {
 public:
  TrustedServerPolicy(const std::vector<std::string>& servers, const std::vector<std::string>& engineServers);
  TrustedServerPolicy() : TrustedServerPolicy({}, {}) {}
  ~TrustedServerPolicy();
  TrustedServerPolicy(const TrustedServerPolicy&) = delete;
  TrustedServerPolicy& operator=(const TrustedServerPolicy&) = delete;
};

// The engine loaded by file name, as its callers load it; freed on
// destruction, so that every object sees a freshly started session.
class EngineLibrary {
 public:
  explicit EngineLibrary(const char* fileName = "TsfetchV.dll");
  virtual ~EngineLibrary() = default;
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;
  bool loaded() const { return module_.valid(); }
  HMODULE module() const { return module_.get(); }
  template <typename Fn>
  Fn Bind(const char* name) const {
    return tess::ProcAddress<Fn>(module_.get(), name);
  }
  int Download(const char* url, const char* installDir, int showProgress) const;
  int CopyDown(const char* url, const char* installDir, int showProgress) const;
  int IsExistUpdate(const char* ignored, const char* installDir) const;

 private:
  tess::ScopedLibrary module_;
};

// The tests' build of the engine with its seam exports (engine_seam.h).
class SeamEngine : public EngineLibrary {
 public:
  SeamEngine();
  ~SeamEngine() override;
  CDownEngineApp& app() const;
  const SessionSteps& DefaultSteps() const;
  void SetSteps(const SessionSteps* steps) const;
  int TimedMessageBox(const char* text, const char* caption, UINT style, UINT milliseconds) const;
  void ShowWarning(const char* key, const char* defaultText) const;
  void RemoveAgentOnFailure() const;
  int IsProxyEnabled() const;
  int IsTrustedSource(const char* engineUrl, const char* sourceUrl) const;
  int RunUpdate(const char* url, int showProgress) const;
  void CreateProgressDialog(int showWindow) const;
  // The progress window's texts as the session reads them: title, heading,
  // file-name label, percentage label.
  std::vector<std::string> ProgressWindowTexts() const;
};

// The message boxes and dialogs of this process (the engine runs in it).
tess_test::DialogQuery OwnBoxes();

}  // namespace engine_test
