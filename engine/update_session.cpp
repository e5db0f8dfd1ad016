#include <windows.h>

#include "debug_output.h"
#include "down_engine_app.h"
#include "installation.h"
#include "language.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "session_steps.h"
#include "suite_registry.h"
#include "timed_message_box.h"
#include "trusted_servers.h"

CDownEngineApp theApp;

CDownEngineApp::CDownEngineApp() = default;

CDownEngineApp::~CDownEngineApp() = default;

int CDownEngineApp::HttpDownload(const std::string& url, const std::string& installDir, int showProgress) {
  const SessionSteps& steps = ActiveSessionSteps();
  steps.WriteUninstallEntry(*this);

  m_sLocalDir = installDir;
  tess::DebugLine(installDir);
  m_bInstalled = 0;

  if (!IsTrustedSource(m_sUrlEngine, url)) {
    ShowWarning(kNotAuthenticatedMessage.id, kNotAuthenticatedMessage.builtIn);
    m_bContinue = 0;
    tess::DebugLine("[QTESS] confirm(FALSE)");
    return 0;
  }
  tess::DebugLine("[QTESS] confirm(TRUE)");

  steps.PrepareUpdate(*this, m_sUrlEngine, url, installDir, showProgress);
  if (!m_bContinue) {
    RemoveAgentOnFailure();
    return 0;
  }
  if (m_bProcess) {
    tess::DebugLine("[QTESS] m_bProcess OK");
    steps.UpdateEngineFiles(*this, m_sUrlEngine, installDir, showProgress);
    if (!m_bContinue) {
      // A window object without a window (show flag 0) goes too: none outlives the call.
      DestroyProgressDialog();
      RemoveAgentOnFailure();
      return 0;
    }
  }

  const int result = RunUpdate(url, showProgress);
  RecordUpdateResult();
  if (showProgress == 1 && m_bInstalled == 1 && m_sDownMsg == "TRUE" && m_bContinue) ShowCompletionBox();
  if (!result) RemoveAgentOnFailure();
  return result;
}

int CDownEngineApp::HttpCopyDown(const std::string& url, const std::string& installDir, int showProgress) {
  const SessionSteps& steps = ActiveSessionSteps();
  m_nPending = 0;
  m_bCopyDown = 1;
  m_sLocalDir = installDir;
  m_bInstalled = 0;

  if (!IsTrustedSource(m_sUrlEngine, url)) {
    tess::DebugLine("[QTESS] confirm(FALSE)");
    return 0;
  }

  steps.PrepareUpdate(*this, m_sUrlEngine, url, installDir, showProgress);
  if (m_bProcess) {
    tess::DebugLine("[QTESS] m_bProcess OK");
    steps.UpdateEngineFiles(*this, m_sUrlEngine, installDir, showProgress);
  }
  // The main step runs whatever the earlier steps reported, so that what could
  // be fetched is still left for the pending moves; but an earlier failure
  // makes the call a failure even when the main step finds nothing to do.
  const bool earlierStepsSucceeded = m_bContinue != 0;
  const int result = RunUpdate(url, showProgress);
  RecordUpdateResult();
  return earlierStepsSucceeded ? result : 0;
}

int CDownEngineApp::IsExistUpdate(const std::string& installDir) {
  const SessionSteps& steps = ActiveSessionSteps();
  m_sLocalDir = installDir;
  // The recorded server URLs come from the page that embeds the control: only
  // trusted servers are asked.
  if (IsTrustedEngineUrl(m_sUrlEngine) && steps.IsEngineUpdateAvailable(*this)) return 1;
  if (IsTrustedSourceUrl(m_sURL) && steps.FetchManifestForCheck(*this)) return 1;
  return 0;
}

int CDownEngineApp::RunUpdate(const std::string& url, int showProgress) {
  const SessionSteps& steps = ActiveSessionSteps();
  m_sWorkDir = m_sLocalDir + "\\update";
  int result = 0;
  if (!FileExists(m_sWorkDir + "\\tsman.cfg")) {
    ShowWarning(kInitiateErrorMessage.id, kInitiateErrorMessage.builtIn);
    m_bContinue = 0;
  } else if (m_bCopyDown) {
    // Both the downloads and the deferred installation must succeed: a file
    // that was not fetched or not placed is a failed update.
    if (steps.DownloadPlanFiles(*this, url, m_sWorkDir, showProgress))
      result = steps.InstallDeferred(*this, m_pProgressDlg.get(), showProgress) ? 1 : 0;
  } else {
    result = steps.InstallImmediately(*this, url, m_sWorkDir, showProgress) ? 1 : 0;
  }
  steps.RemoveWorkDirectory(m_sWorkDir);
  DestroyProgressDialog();
  return result;
}

void CDownEngineApp::ShowWarning(const char* key, const char* defaultText) {
  if (m_bUserStopped || m_sDownMsg != "TRUE" || m_bCopyDown) return;
  const std::string text = LookUpMessage("LANGUAGE", key, defaultText, m_sLanFile, 260);
  MessageBoxA(nullptr, text.c_str(), "Tessarin Suite", MB_ICONWARNING);
}

void CDownEngineApp::RemoveAgentOnFailure() {
  if (m_sUpdateType != "1") return;
  DeleteFileA((m_sLocalDir + "\\Tswarden.exe").c_str());
}

void CDownEngineApp::DestroyProgressDialog() { m_pProgressDlg.reset(); }

void CDownEngineApp::RecordUpdateResult() {
  // A key that cannot be opened or created is skipped: the result stands.
  tess::ScopedRegKey info;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, tess::kInfoKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                      nullptr, info.receive(), nullptr) != ERROR_SUCCESS)
    return;
  tess::WriteRegTextToKey(info.get(), "Update", m_bInstalled == 1 ? "TRUE" : "FALSE");
}

void CDownEngineApp::ShowCompletionBox() {
  const std::string table = m_sLocalDir + "\\tsmsg.txt";
  const std::string text = LookUpMessage("STATUS", "STR_133", "File downloading is complete.", table, 256);
  const std::string caption = LookUpMessage("STATUS", "TITLE", "Tessarin Suite", table, 256);
  TimedMessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK, 1000);
}
