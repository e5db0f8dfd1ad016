#include "down_engine_app.h"

#include <windows.h>

#include "ansi_text.h"
#include "debug_output.h"
#include "installation.h"
#include "language.h"
#include "registry_text.h"
#include "session_steps.h"
#include "suite_registry.h"
#include "timed_message_box.h"
#include "trusted_servers.h"

CDownEngineApp theApp;

namespace {

constexpr StepResult kUntrustedSource =
    StepResult::Failure(kNotAuthenticatedMessage, "the source or engine URL is not under a trusted server");
constexpr StepResult kNoManifest =
    StepResult::Failure(kInitiateErrorMessage, "no tsman.cfg in the work directory at the main step");

}  // namespace

CDownEngineApp::CDownEngineApp() = default;

CDownEngineApp::~CDownEngineApp() = default;

bool CDownEngineApp::InitInstance() {
  // This runs inside DllMain: everything below uses KERNEL32, ADVAPI32 and
  // USER32, which the library imports and so are loaded before it; nothing
  // here loads a library (the language query borrows KERNEL32's handle).
  m_bUserStopped = 0;
  m_bContinue = 1;
  m_nDoneSize = 0;
  m_bCopyDown = 0;
  m_plan = DownloadPlan();
  m_hPacker.release();  // none is loaded at this point; forget it without freeing

  tess::ScopedRegKey info;
  const bool opened = RegOpenKeyExA(HKEY_CURRENT_USER, tess::kInfoKey, 0, KEY_READ, info.receive()) == ERROR_SUCCESS;
  m_settings = ReadSessionSettings(
      [&](const char* name) {
        // A missing or over-long value, or no Info key at all, is an empty text.
        std::string value;
        if (opened) tess::ReadRegText(info.get(), "", name, &value);
        return value;
      },
      [](const std::string& text) { return tess::UpperCase(text); });
  info.reset();

  m_sLanFile = ChooseLanguageFile(m_settings.m_sLan);

  char systemDir[MAX_PATH] = {};
  GetSystemDirectoryA(systemDir, MAX_PATH);
  m_szSystemDir = systemDir;
  return tess::DllApplication::InitInstance();
}

int CDownEngineApp::HttpDownload(const std::string& url, const std::string& installDir, int showProgress) {
  const SessionSteps& steps = ActiveSessionSteps();
  steps.WriteUninstallEntry(*this);

  m_sLocalDir = installDir;
  tess::DebugLine(installDir);
  m_bInstalled = 0;

  if (!IsTrustedSource(m_settings.m_sUrlEngine, url)) {
    Conclude(kUntrustedSource);
    tess::DebugLine("[QTESS] confirm(FALSE)");
    return 0;
  }
  tess::DebugLine("[QTESS] confirm(TRUE)");

  // A failed pre-check or engine update (or a failure left from an earlier
  // call in this load) ends the call before "Update" is written.
  Conclude(steps.PrepareUpdate(*this, m_settings.m_sUrlEngine, url, installDir, showProgress));
  if (!m_bContinue) {
    RemoveAgentOnFailure();
    return 0;
  }
  if (m_settings.m_bProcess) {
    tess::DebugLine("[QTESS] m_bProcess OK");
    Conclude(steps.UpdateEngineFiles(*this, m_settings.m_sUrlEngine, installDir, showProgress));
    if (!m_bContinue) {
      // A window object without a window (show flag 0) goes too: none outlives the call.
      DestroyProgressDialog();
      RemoveAgentOnFailure();
      return 0;
    }
  }

  const int result = RunUpdate(url, showProgress);
  RecordUpdateResult();
  if (showProgress == 1 && m_bInstalled == 1 && m_settings.MessagesAllowed() && m_bContinue) ShowCompletionBox();
  if (!result) RemoveAgentOnFailure();
  return result;
}

int CDownEngineApp::HttpCopyDown(const std::string& url, const std::string& installDir, int showProgress) {
  const SessionSteps& steps = ActiveSessionSteps();
  m_nPending = 0;
  m_bCopyDown = 1;
  m_sLocalDir = installDir;
  m_bInstalled = 0;

  // Copy-down mode refuses silently and leaves the continue flag as it is.
  if (!IsTrustedSource(m_settings.m_sUrlEngine, url)) {
    tess::DebugLine("[QTESS] confirm(FALSE)");
    return 0;
  }

  Conclude(steps.PrepareUpdate(*this, m_settings.m_sUrlEngine, url, installDir, showProgress));
  if (m_settings.m_bProcess) {
    tess::DebugLine("[QTESS] m_bProcess OK");
    Conclude(steps.UpdateEngineFiles(*this, m_settings.m_sUrlEngine, installDir, showProgress));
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
  if (IsTrustedEngineUrl(m_settings.m_sUrlEngine) && steps.IsEngineUpdateAvailable(*this)) return 1;
  if (IsTrustedSourceUrl(m_settings.m_sURL) && steps.FetchManifestForCheck(*this)) return 1;
  return 0;
}

int CDownEngineApp::RunUpdate(const std::string& url, int showProgress) {
  const SessionSteps& steps = ActiveSessionSteps();
  m_sWorkDir = m_sLocalDir + "\\update";
  int result = 0;
  if (!FileExists(m_sWorkDir + "\\tsman.cfg")) {
    Conclude(kNoManifest);
  } else if (m_bCopyDown) {
    // Both the downloads and the deferred installation must succeed: a file
    // that was not fetched or not placed is a failed update.
    if (Conclude(steps.DownloadPlanFiles(*this, url, m_sWorkDir, showProgress)))
      result = Conclude(steps.InstallDeferred(*this, m_pProgressDlg.get(), showProgress)) ? 1 : 0;
  } else {
    result = Conclude(steps.InstallImmediately(*this, url, m_sWorkDir, showProgress)) ? 1 : 0;
  }
  steps.RemoveWorkDirectory(m_sWorkDir);
  DestroyProgressDialog();
  return result;
}

bool CDownEngineApp::Conclude(const StepResult& result) {
  if (result.placedFile) m_bInstalled = 1;
  if (result.ok) return true;
  m_lastFailure = result.why;
  if (result.warning.id) ShowWarning(result.warning);
  m_bContinue = 0;
  return false;
}

void CDownEngineApp::ShowWarning(const LanguageMessage& message) {
  if (m_bUserStopped || !m_settings.MessagesAllowed() || m_bCopyDown) return;
  const std::string text = LookUpMessage("LANGUAGE", message.id, message.builtIn, m_sLanFile, 260);
  MessageBoxA(nullptr, text.c_str(), "Tessarin Suite", MB_ICONWARNING);
}

void CDownEngineApp::OnUserCancel() {
  if (!m_settings.MessagesAllowed()) return;
  Conclude(StepResult::Failure(kUserStoppedMessage, "the user closed the progress window"));
  m_bUserStopped = 1;
}

void CDownEngineApp::RemoveAgentOnFailure() {
  if (m_settings.m_sUpdateType != "1") return;
  DeleteFileA((m_sLocalDir + "\\Tswarden.exe").c_str());
}

CDownloadDlg& CDownEngineApp::ProgressDialog(int showWindow) {
  if (!m_pProgressDlg) m_pProgressDlg.reset(new CDownloadDlg(showWindow, nullptr));
  return *m_pProgressDlg;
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
