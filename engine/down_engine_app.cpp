#include "down_engine_app.h"

#include <windows.h>

#include "ansi_text.h"
#include "debug_output.h"
#include "file_system.h"
#include "language.h"
#include "registry_text.h"
#include "user_record.h"
#include "suite_registry.h"
#include "timed_message_box.h"
#include "trusted_servers.h"
#include "url_transfer.h"

namespace tess::engine {

namespace {

constexpr StepResult kUntrustedSource =
    StepResult::Failure(kNotAuthenticatedMessage, "the source or engine URL is not under a trusted server");
constexpr StepResult kNoManifest =
    StepResult::Failure(kInitiateErrorMessage, "no tsman.cfg in the work directory at the main step");

std::string WindowsDirectory() {
  char windowsDir[600] = {};
  const UINT length = GetWindowsDirectoryA(windowsDir, sizeof(windowsDir));
  return length > 0 && length < sizeof(windowsDir) ? windowsDir : "";
}

}  // namespace

CDownEngineApp::CDownEngineApp() = default;

CDownEngineApp::~CDownEngineApp() = default;

bool CDownEngineApp::InitInstance() {
  // This runs inside DllMain: everything below uses KERNEL32, ADVAPI32 and
  // USER32, which the library imports and so are loaded before it; nothing
  // here loads a library (the language query borrows KERNEL32's handle).
  m_bUserStopped = 0;
  m_bContinue = 1;
  m_bCopyDown = 0;
  m_plan = UpdatePlan();
  m_pendingMoves = PendingMoveList();
  m_metadata.Reset();
  m_lastFailure = nullptr;
  m_packer.Forget();  // none is loaded at this point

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

  CDownloadDlg::Setup window;
  window.instance = instance();
  window.custom = m_settings.m_sCustom;
  window.languageFile = m_sLanFile;
  window.onCancel = [this] { OnUserCancel(); };
  ProgressReporter::Session session;
  session.totalSize = [this] { return m_plan.totalSize(); };
  session.continuing = [this] { return m_bContinue != 0; };
  m_progress.reset(new ProgressReporter(std::move(window), std::move(session)));
  return tess::DllApplication::InitInstance();
}

StepContext CDownEngineApp::Context(int showProgress, const std::string& sourceUrl, const std::string& engineUrl) {
  InstallFolders folders;
  folders.install = m_sLocalDir;
  folders.windows = WindowsDirectory();
  folders.system = m_szSystemDir;
  m_sWorkDir = m_sLocalDir + "\\update";
  LibraryPlaces places{m_settings.m_sType, m_szSystemDir, m_sLocalDir};
  // The update server's mirrors serve the same paths, and are trusted as it is.
  FetchSource source{{sourceUrl}, [](const std::string& url) { return IsTrustedSourceUrl(url); }};
  for (const std::string& mirror : UpdateMirrors(source.trusted)) source.bases.push_back(mirror);
  source.workFolder = m_sWorkDir;
  FetchSource engine{{engineUrl}, [](const std::string& url) { return IsTrustedEngineUrl(url); }};
  engine.workFolder = m_sWorkDir;
  return StepContext{m_settings, instance(), folders, m_sWorkDir, m_bCopyDown != 0, showProgress,
                     std::move(source), std::move(engine), places, m_packer, m_plan, *m_progress, m_pendingMoves,
                     m_metadata, {}};
}

void CDownEngineApp::StartCall() {
  if (m_nCalls++ > 0 && EngineKeptLoaded()) {
    m_progress.reset();
    InitInstance();
  }
}

int CDownEngineApp::HttpDownload(const std::string& url, const std::string& installDir, int showProgress) {
  StartCall();
  m_steps.WriteUninstallEntry(m_settings, m_szSystemDir);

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
  StepContext ctx = Context(showProgress, url, m_settings.m_sUrlEngine);
  // Nothing is fetched past metadata that failed.
  if (Conclude(m_steps.RefreshSignedMetadata(ctx))) Conclude(m_steps.PrepareUpdate(ctx));
  // Signed updates check every package before the first file is placed.
  if (m_bContinue && !Conclude(m_steps.FetchPackagesAhead(ctx))) m_progress->Close();
  if (!m_bContinue) {
    // A signed update that was refused keeps nothing it fetched.
    if (m_metadata.active()) m_steps.RemoveWorkDirectory(m_sWorkDir);
    RemoveAgentOnFailure();
    return 0;
  }
  if (m_settings.m_bProcess) {
    tess::DebugLine("[QTESS] m_bProcess OK");
    Conclude(m_steps.UpdateEngineFiles(ctx));
    if (!m_bContinue) {
      // A window object without a window (show flag 0) goes too: none outlives the call.
      m_progress->Close();
      RemoveAgentOnFailure();
      return 0;
    }
  }

  const int result = RunUpdate(ctx);
  RecordUpdateResult();
  if (showProgress == 1 && m_bInstalled == 1 && m_settings.MessagesAllowed() && m_bContinue) ShowCompletionBox();
  if (!result) RemoveAgentOnFailure();
  return result;
}

int CDownEngineApp::HttpCopyDown(const std::string& url, const std::string& installDir, int showProgress) {
  StartCall();
  m_pendingMoves.StartRun();
  m_bCopyDown = 1;
  m_sLocalDir = installDir;
  m_bInstalled = 0;

  // Copy-down mode refuses silently and leaves the continue flag as it is.
  if (!IsTrustedSource(m_settings.m_sUrlEngine, url)) {
    tess::DebugLine("[QTESS] confirm(FALSE)");
    return 0;
  }

  StepContext ctx = Context(showProgress, url, m_settings.m_sUrlEngine);
  // Nothing is staged from metadata that failed: the call ends here.
  if (!Conclude(m_steps.RefreshSignedMetadata(ctx))) return 0;
  Conclude(m_steps.PrepareUpdate(ctx));
  if (m_settings.m_bProcess) {
    tess::DebugLine("[QTESS] m_bProcess OK");
    Conclude(m_steps.UpdateEngineFiles(ctx));
  }
  // The main step runs whatever the earlier steps reported, so that what could
  // be fetched is still left for the pending moves; but an earlier failure
  // makes the call a failure even when the main step finds nothing to do.
  const bool earlierStepsSucceeded = m_bContinue != 0;
  const int result = RunUpdate(ctx);
  RecordUpdateResult();
  return earlierStepsSucceeded ? result : 0;
}

int CDownEngineApp::IsExistUpdate(const std::string& installDir) {
  StartCall();
  m_sLocalDir = installDir;
  StepContext ctx = Context(0, m_settings.m_sURL, m_settings.m_sUrlEngine);
  // With a trusted root the answer comes from verified metadata only.
  if (!m_steps.RefreshSignedMetadata(ctx).ok) return 0;
  // The recorded server URLs come from the page that embeds the control: only
  // trusted servers are asked.
  if (IsTrustedEngineUrl(m_settings.m_sUrlEngine) && m_steps.IsEngineUpdateAvailable(ctx)) return 1;
  if (IsTrustedSourceUrl(m_settings.m_sURL) && m_steps.FetchManifestForCheck(ctx)) return 1;
  return 0;
}

int CDownEngineApp::RunUpdate(StepContext& ctx) {
  int result = 0;
  if (!FileExists(m_sWorkDir + "\\tsman.cfg")) {
    Conclude(kNoManifest);
  } else if (m_bCopyDown) {
    // Both the downloads and the deferred installation must succeed: a file
    // that was not fetched or not placed is a failed update.
    if (Conclude(m_steps.DownloadPlanFiles(ctx)))
      result = Conclude(m_steps.InstallDeferred(ctx)) ? 1 : 0;
  } else {
    result = Conclude(m_steps.InstallImmediately(ctx)) ? 1 : 0;
  }
  m_steps.RemoveWorkDirectory(m_sWorkDir);
  m_progress->Close();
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

void CDownEngineApp::RecordUpdateResult() {
  // A key that cannot be opened or created, or that is a link, is skipped:
  // the result stands.
  WriteUserRecordText(tess::kInfoKey, "Update", m_bInstalled == 1 ? "TRUE" : "FALSE");
}

void CDownEngineApp::ShowCompletionBox() {
  const std::string table = m_sLocalDir + "\\tsmsg.txt";
  const std::string text = LookUpMessage("STATUS", "STR_133", "File downloading is complete.", table, 256);
  const std::string caption = LookUpMessage("STATUS", "TITLE", "Tessarin Suite", table, 256);
  TimedMessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK, 1000);
}

}  // namespace tess::engine
