#include "engine_seam.h"

#include <cstring>

#include "language.h"

#include "run_settings.h"
#include "timed_message_box.h"
#include "trusted_servers.h"

extern "C" {

CDownEngineApp* WINAPI TessSeamApp() { return &theApp; }

const SessionSteps* WINAPI TessSeamDefaultSteps() { return &DefaultSessionSteps(); }

void WINAPI TessSeamSetSteps(const SessionSteps* steps) { SetActiveSessionSteps(steps); }

int WINAPI TessSeamTimedMessageBox(HWND owner, const char* text, const char* caption, UINT style,
                                   UINT milliseconds) {
  return TimedMessageBox(owner, text, caption, style, milliseconds);
}

void WINAPI TessSeamShowWarning(const char* key, const char* defaultText) { theApp.ShowWarning(key, defaultText); }

void WINAPI TessSeamRemoveAgentOnFailure() { theApp.RemoveAgentOnFailure(); }

int WINAPI TessSeamIsProxyEnabled() { return IsProxyEnabled(); }

int WINAPI TessSeamIsTrustedSource(const char* engineUrl, const char* sourceUrl) {
  return IsTrustedSource(engineUrl, sourceUrl);
}

int WINAPI TessSeamRunUpdate(const char* url, int showProgress) { return theApp.RunUpdate(url, showProgress); }

int WINAPI TessSeamProgressWindowText(int index, char* out, int size) {
  const ProgressWindowTexts texts = ReadProgressWindowTexts(theApp);
  const std::string* all[] = {&texts.title, &texts.heading, &texts.fileNameLabel, &texts.processingLabel};
  if (index < 0 || index > 3 || !out || size <= 0) return -1;
  const std::string& text = *all[index];
  const size_t copied = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
  std::memcpy(out, text.data(), copied);
  out[copied] = '\0';
  return static_cast<int>(text.size());
}

void WINAPI TessSeamCreateProgressDialog(int showWindow) {
  theApp.m_pProgressDlg.reset(new CDownloadDlg(showWindow, nullptr));
}

}  // extern "C"
