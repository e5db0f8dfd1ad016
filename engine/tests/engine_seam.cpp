/*
 * Exposes the engine session to tests as WINAPI C functions over the global application object.
 * SessionInspector is a friend of the app: it reads private settings, plan and progress state
 * under member-style names, and it runs engine steps with inputs the test supplies. The exported
 * functions forward either to it or to free engine functions. Text goes back through CopyOut,
 * which fills a caller buffer and returns the untruncated length. The transfer functions turn a
 * flat C request into a TransferRequest, record observer callbacks, and copy the result into a
 * flat outcome.
 */
#include "engine_seam.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "down_engine_app.h"
#include "file_fetch.h"
#include "installation.h"
#include "language.h"
#include "proxy_probe.h"
#include "timed_message_box.h"
#include "trusted_servers.h"
#include "url_transfer.h"

using namespace tess::engine;

extern CDownEngineApp theApp;

namespace tess::engine {

// Reads the session's private state for the tests (a friend of CDownEngineApp).
struct SessionInspector {
  // Builds a table of lazy getters keyed by name and runs only the one requested, so an entry that
  // dereferences the progress reporter is evaluated only when that name is asked for; an unknown
  // name returns false.
  static bool Value(const std::string& name, std::string* out) {
    const CDownEngineApp& app = theApp;
    const SessionSettings& s = app.m_settings;
    const UpdatePlan& plan = app.m_plan;
    const auto number = [](int value) { return std::to_string(value); };
    // One field of every planned manifest file, joined with "|".
    const auto list = [&](std::string PlannedFile::*field) {
      std::string joined;
      for (size_t i = 0; i < plan.manifestFiles().size(); ++i)
        joined += (i ? "|" : "") + plan.manifestFiles()[i].*field;
      return joined;
    };
    const std::map<std::string, std::function<std::string()>> values = {
        {"m_bUserStopped", [&] { return number(app.m_bUserStopped); }},
        {"m_bContinue", [&] { return number(app.m_bContinue); }},
        {"m_hPacker", [&] { return std::string(app.m_packer.loaded() ? "loaded" : "none"); }},
        {"m_bProcess", [&] { return number(s.m_bProcess); }},
        {"m_bKeyboard", [&] { return number(s.m_bKeyboard); }},
        {"m_bBOIP", [&] { return number(s.m_bBOIP); }},
        {"m_bPatch", [&] { return number(s.m_bPatch); }},
        {"m_bService", [&] { return number(s.m_bService); }},
        {"m_bNoFeature", [&] { return number(s.m_bNoFeature); }},
        {"m_sDefaultAllow", [&] { return s.m_sDefaultAllow; }},
        {"m_sUrlEngine", [&] { return s.m_sUrlEngine; }},
        {"m_bMouse", [&] { return number(s.m_bMouse); }},
        {"m_bInstalled", [&] { return number(app.m_bInstalled); }},
        {"m_sType", [&] { return s.m_sType; }},
        {"m_sLan", [&] { return s.m_sLan; }},
        {"m_sURL", [&] { return s.m_sURL; }},
        {"m_szSystemDir", [&] { return app.m_szSystemDir; }},
        {"m_sUpdateType", [&] { return s.m_sUpdateType; }},
        {"m_sPolicyIP", [&] { return s.m_sPolicyIP; }},
        {"m_sPolicyPort", [&] { return s.m_sPolicyPort; }},
        {"m_nTotalSize", [&] { return number(plan.totalSize()); }},
        {"m_nDoneSize", [&] { return number(app.m_progress->doneSize()); }},
        {"m_aDestType", [&] { return list(&PlannedFile::destType); }},
        {"m_sDownMsg", [&] { return s.m_sDownMsg; }},
        {"m_sCustom", [&] { return s.m_sCustom; }},
        {"m_aPackageName", [&] { return list(&PlannedFile::packageName); }},
        {"m_aTargetName", [&] { return list(&PlannedFile::targetName); }},
        {"m_aCategory", [&] { return list(&PlannedFile::category); }},
        {"m_pProgressDlg",
         [&] {
           // Tells apart three states: no dialog object, an object without a window, and one with
           // a window.
           if (!app.m_progress->dialog()) return std::string("none");
           return std::string(app.m_progress->dialog()->window() ? "window" : "object");
         }},
        {"m_sWorkDir", [&] { return app.m_sWorkDir; }},
        {"m_bShowPercent", [&] { return number(app.m_progress->showPercent() ? 1 : 0); }},
        {"m_sLocalDir", [&] { return app.m_sLocalDir; }},
        {"m_sLanFile", [&] { return app.m_sLanFile; }},
        {"m_sPendingFile", [&] { return app.m_pendingMoves.path(); }},
        {"m_nPending", [&] { return number(app.m_pendingMoves.count()); }},
        {"m_bCopyDown", [&] { return number(app.m_bCopyDown); }},
        {"lastFailure", [&] { return std::string(app.m_lastFailure ? app.m_lastFailure : ""); }},
    };
    const auto found = values.find(name);
    if (found == values.end()) return false;
    *out = found->second();
    return true;
  }

  static ProgressReporter& Progress() { return *theApp.m_progress; }

  // Copy-down's download of the plan with the work folder given.
  static int DownloadPlanFiles(const char* url, const char* workDir, int showWindow) {
    // Uses the session's normal step context and replaces only its work folder; a null url or
    // folder becomes empty.
    StepContext ctx = theApp.Context(showWindow, url ? url : "", "");
    ctx.workDir = workDir ? workDir : "";
    const StepResult result = tess::engine::DownloadPlanFiles(ctx);
    // As the session does after a failed download.
    if (!result.ok) theApp.m_progress->Close();
    // Gives 1 on success and 0 on failure, as an int for the C callers.
    return result.ok ? 1 : 0;
  }

  static void StartFreshSession() {
    // Drops the previous progress reporter before InitInstance runs again, so the rerun starts
    // without the earlier session's reporter.
    theApp.m_progress.reset();
    theApp.InitInstance();
  }

  static void PlanFile(const char* packageName, const char* targetName, int size) {
    PlannedFile file;
    file.packageName = packageName ? packageName : "";
    file.targetName = targetName ? targetName : "";
    // Each planned file gets destination type 0 and a path under /PACK/ named after its package; a
    // null name becomes empty.
    file.destType = "0";
    file.urlPath = "/PACK/" + file.packageName;
    file.plannedSize = size;
    theApp.m_plan.AddManifestFile(file);
  }
};

}  // namespace tess::engine

namespace {

int CopyOut(const std::string& text, char* out, int size) {
  // A null or nonpositive buffer gives -1 and nothing is written.
  if (!out || size <= 0) return -1;
  // At most size-1 bytes fit beside the terminator, so "abcdef" in size 4 stores "abc" and returns
  // 6; a return of size or more means the text was cut.
  const size_t copied = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
  std::memcpy(out, text.data(), copied);
  out[copied] = '\0';
  return static_cast<int>(text.size());
}

}  // namespace

extern "C" {

const SessionSteps* WINAPI TessSeamDefaultSteps() { return &DefaultSessionSteps(); }

void WINAPI TessSeamSetSteps(const SessionSteps* steps) { theApp.SetSteps(steps); }

void WINAPI TessSeamStartFreshSession() { SessionInspector::StartFreshSession(); }

int WINAPI TessSeamSessionValue(const char* name, char* out, int size) {
  std::string value;
  // A null or unknown name gives -1, the same as a missing buffer.
  if (!name || !SessionInspector::Value(name, &value)) return -1;
  return CopyOut(value, out, size);
}

void WINAPI TessSeamUserCancel() { theApp.OnUserCancel(); }

int WINAPI TessSeamTimedMessageBox(HWND owner, const char* text, const char* caption, UINT style,
                                   UINT milliseconds) {
  return TimedMessageBox(owner, text, caption, style, milliseconds);
}

void WINAPI TessSeamShowWarning(const char* key, const char* defaultText) {
  theApp.ShowWarning(LanguageMessage{key, defaultText});
}

void WINAPI TessSeamRemoveAgentOnFailure() { theApp.RemoveAgentOnFailure(); }

int WINAPI TessSeamIsProxyEnabled() { return IsProxyEnabled(); }

int WINAPI TessSeamIsTrustedSource(const char* engineUrl, const char* sourceUrl) {
  return IsTrustedSource(engineUrl, sourceUrl);
}

int WINAPI TessSeamProgressWindowText(int index, char* out, int size) {
  std::string custom;
  std::string languageFile;
  // The texts depend on the session's custom setting and language file, read through the same
  // names Value serves.
  SessionInspector::Value("m_sCustom", &custom);
  SessionInspector::Value("m_sLanFile", &languageFile);
  const ProgressWindowTexts texts = ReadProgressWindowTexts(custom, languageFile);
  const std::string* all[] = {&texts.title, &texts.heading, &texts.fileNameLabel, &texts.processingLabel};
  // Indexes 0 to 3 select title, heading, file name label and processing label; any other index
  // gives -1.
  if (index < 0 || index > 3) return -1;
  return CopyOut(*all[index], out, size);
}

void WINAPI TessSeamCreateProgressDialog(int showWindow) { theApp.CreateProgressDialog(showWindow); }

}  // extern "C"

extern "C" {

int WINAPI TessSeamDownloadToFile(const char* url, const char* path, unsigned* httpStatus, char* why, int size) {
  const TransferResult result = DownloadToFile(url, path, true, nullptr);
  // The status pointer is optional, the description is copied only when a buffer is given, and the
  // transfer error code is returned as an int.
  if (httpStatus) *httpStatus = result.httpStatus;
  CopyOut(result.Describe(), why, size);
  return static_cast<int>(result.error);
}

DWORD WINAPI TessSeamTransferStallSeconds() { return TransferStallSeconds(); }

int WINAPI TessSeamFetchUrl(const char* url, const char* path, int showWindow) {
  // As the update server's files are fetched: redirects only to trusted servers.
  const FetchSource source{{url ? url : ""}, [](const std::string& target) { return IsTrustedSourceUrl(target); }};
  return FetchUrl(SessionInspector::Progress(), source, "", path ? path : "", showWindow, FetchLimits());
}

void WINAPI TessSeamPlanFile(const char* packageName, const char* targetName, int size) {
  SessionInspector::PlanFile(packageName, targetName, size);
}

int WINAPI TessSeamDownloadPlanFiles(const char* url, const char* workDir, int showWindow) {
  return SessionInspector::DownloadPlanFiles(url, workDir, showWindow);
}

}  // extern "C"

// Transfers with limits, bounds, redirect checks, retries, mirrors and resume.
namespace {

std::vector<std::string> SplitLines(const char* text) {
  std::vector<std::string> lines;
  if (!text) return lines;
  std::string all(text);
  size_t at = 0;
  // Splits on newlines and drops empty lines, so "a\n\nb\n" gives a and b; looping while at equals
  // the size still takes the piece after the last newline, and a null text gives no lines.
  while (at <= all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    if (end > at) lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::function<bool(const std::string&)> PrefixCheck(const char* prefixes) {
  // A null list gives an empty function rather than a check; otherwise a URL passes when it begins
  // with any listed prefix, and an empty list passes none.
  if (!prefixes) return nullptr;
  const std::vector<std::string> allowed = SplitLines(prefixes);
  return [allowed](const std::string& url) {
    for (const std::string& prefix : allowed)
      if (url.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  };
}

// Counts progress callbacks into the caller's outcome, including those that arrive on a thread
// other than the one that built the observer, and keeps the largest maximum seen.
class RecordingObserver : public TransferObserver {
 public:
  RecordingObserver(long long cancelAfter, TessSeamTransferOutcome* outcome)
      : cancelAfter_(cancelAfter), outcome_(outcome), thread_(GetCurrentThreadId()) {}
  bool OnProgress(ULONG progress, ULONG maximum) override {
    ++outcome_->observerCalls;
    if (GetCurrentThreadId() != thread_) ++outcome_->observerOffThread;
    if (maximum > outcome_->observedMaximum) outcome_->observedMaximum = maximum;
    // A negative threshold always continues; otherwise it returns false once progress passes the
    // threshold, so with 100 it continues at 100 and stops at 101.
    return cancelAfter_ < 0 || static_cast<long long>(progress) <= cancelAfter_;
  }

 private:
  long long cancelAfter_;
  TessSeamTransferOutcome* outcome_;
  DWORD thread_;
};

}  // namespace

extern "C" {

int WINAPI TessSeamTransfer(const TessSeamTransferRequest* in, int observe, TessSeamTransferOutcome* outcome) {
  TransferRequest request;
  request.urls = SplitLines(in->urls);
  request.path = in->path ? in->path : "";
  request.maxBytes = in->maxBytes;
  request.expectedBytes = in->expectedBytes;
  request.resumable = in->resumable != 0;
  request.retries = in->retries;
  request.urlAllowed = PrefixCheck(in->allowedPrefixes);
  *outcome = TessSeamTransferOutcome();
  RecordingObserver observer(in->cancelAfterBytes, outcome);
  // The observer is attached when observation is requested or a cancel threshold is set; otherwise
  // no callbacks are recorded.
  const TransferResult result = Transfer(request, observe || in->cancelAfterBytes >= 0 ? &observer : nullptr);
  outcome->error = static_cast<int>(result.error);
  outcome->httpStatus = result.httpStatus;
  outcome->fileBytes = result.fileBytes;
  outcome->attempts = result.attempts;
  outcome->abandoned = result.abandoned ? 1 : 0;
  // The description is cut to the outcome's fixed buffer.
  CopyOut(result.Describe(), outcome->why, sizeof outcome->why);
  return outcome->error;
}

DWORD WINAPI TessSeamTransferDeadlineSeconds() { return TransferDeadlineSeconds(); }

int WINAPI TessSeamUpdateMirrors(const char* trustedPrefixes, char* out, int size) {
  // A null list becomes an empty one, whose check passes no URL.
  const auto trusted = PrefixCheck(trustedPrefixes ? trustedPrefixes : "");
  std::string joined;
  // Mirrors are joined one per line, the same form SplitLines reads.
  for (const std::string& mirror : UpdateMirrors(trusted)) joined += (joined.empty() ? "" : "\n") + mirror;
  return CopyOut(joined, out, size);
}

}  // extern "C"
