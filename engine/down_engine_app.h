// The update session of the download engine: the one object `theApp`, which
// lives while the library is loaded and carries every piece of state of an
// update from step to step.
//
// Construction leaves every flag and counter 0, every string and list empty
// and no progress window; InitInstance (run at load, run_settings.cpp) then
// reads the settings record. The session is process-wide and not re-entrant:
// one call of one entry point at a time, on the caller's thread.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dll_application.h"
#include "progress_dialog.h"
#include "scoped_handle.h"

class CDownEngineApp : public tess::DllApplication {
 public:
  CDownEngineApp();
  ~CDownEngineApp() override;

  // The settings reader: clears the session's run state, reads the sixteen
  // Info values into the fields and flags below, chooses the language file and
  // reads the system directory. Always succeeds.
  bool InitInstance() override;

  // Bodies of the exported entry points (exports.cpp adds the C interface).
  int HttpDownload(const std::string& url, const std::string& installDir, int showProgress);
  int HttpCopyDown(const std::string& url, const std::string& installDir, int showProgress);
  int IsExistUpdate(const std::string& installDir);

  // The main step: installs the planned files (immediately, or downloads them
  // all and installs them deferred in copy-down mode), removes the work
  // directory and destroys the progress window. 1 on success, else 0.
  // `url` is the source URL; the install directory is m_sLocalDir.
  int RunUpdate(const std::string& url, int showProgress);

  // Warning box (caption "Tessarin Suite") with the text of `key` in section
  // [LANGUAGE] of the language file, `defaultText` when it has none. Shows
  // nothing after the user cancelled, when DownMsg is not "TRUE", or in
  // copy-down mode. Does not touch m_bContinue: callers clear it themselves.
  void ShowWarning(const char* key, const char* defaultText);

  // Deletes "<install directory>\Tswarden.exe" when m_sUpdateType is exactly
  // "1"; otherwise does nothing. A missing file is no error.
  void RemoveAgentOnFailure();

  // Destroys the progress window object, if any.
  void DestroyProgressDialog();

  // --- Session fields, in declaration order. ---
  int m_bUserStopped = 0;       // user cancelled while DownMsg was "TRUE"
  int m_bContinue = 0;          // 1 while no step has reported an error
  tess::ScopedLibrary m_hPacker;  // the loaded package library, or none
  int m_bProcess = 0;           // Info "Process" is "TRUE": engine files are updated
  int m_bKeyboard = 0;          // Info "Keyboard" is "TRUE"
  int m_bBOIP = 0;              // Info "BOIP" is "TRUE"
  int m_bPatch = 0;             // Info "Patch" is "TRUE"
  int m_bService = 0;           // Info "Service" is "TRUE"
  int m_bNoFeature = 0;         // none of BOIP, Process, Patch, Service is set
  std::string m_sDefaultAllow;  // Info "DefaultAllow", upper-cased
  std::string m_sUrlEngine;     // Info "UrlEngine": base URL of the engine server
  int m_bMouse = 0;             // Info "Mouse" is "TRUE"
  int m_bInstalled = 0;         // a file has been put in place; recorded as "Update"
  std::string m_sType;          // Info "Type", upper-cased ("USB", "USB1")
  std::string m_sLan;           // Info "Lan": language name overriding the system's
  std::string m_sURL;           // Info "URL": recorded base URL of the update server
  char m_szSystemDir[MAX_PATH] = {};  // the Windows system directory
  std::string m_sUpdateType;    // Info "UpdateType"
  std::string m_sPolicyIP;      // Info "PolicyIP", upper-cased
  std::string m_sPolicyPort;    // Info "PolicyPort", upper-cased
  int m_nTotalSize = 0;         // bytes of all planned downloads
  int m_nDoneSize = 0;          // bytes of the downloads completed so far
  std::vector<std::string> m_aDestType;  // download plan: destination types
  std::string m_sDownMsg;       // Info "DownMsg", upper-cased; "TRUE" allows boxes
  std::string m_sCustom;        // Info "Custom", upper-cased: progress text key suffix
  std::vector<std::string> m_aPackageName;  // download plan: package names
  std::vector<std::string> m_aTargetName;   // download plan: target names
  std::vector<std::string> m_aCategory;     // download plan: categories
  std::unique_ptr<CDownloadDlg> m_pProgressDlg;  // the progress window object, or none
  std::string m_sWorkDir;       // "<install directory>\update"
  int m_bShowPercent = 0;       // the overall percentage display is active
  std::string m_sLocalDir;      // the install directory the caller passed
  std::string m_sLanFile;       // full path of the language message file
  std::string m_sPendingFile;   // path of the copy-down pending-move list
  int m_nPending = 0;           // pending moves recorded so far
  int m_bCopyDown = 0;          // copy-down mode

 private:
  // Writes "Update" ("TRUE"/"FALSE" from m_bInstalled) into the Info record.
  void RecordUpdateResult();
  // The self-closing completion box with the texts of "tsmsg.txt".
  void ShowCompletionBox();
};

extern CDownEngineApp theApp;
