// What the engine's tests share: the engine loaded by file name, scoped
// fixtures for everything a test puts into the prefix (Info record, uninstall
// entry, trusted-server policy, files in the system directory), and which
// boxes to watch. Every fixture removes what it covers when it is made and
// again when it goes, so a failed assertion leaves nothing behind.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine_exports.h"
#include "engine_seam.h"
#include "proc_address.h"
#include "scoped_handle.h"
#include "ui_helper.h"

namespace engine_test {

// The engine's one line when no trusted root is configured: files are then
// judged by their CRC-32 and size only.
constexpr char kNoTrustedRootLine[] = "[QTESS] no trusted root: files are checked by CRC-32 only";

std::string SystemDir();

using InfoValue = std::pair<const char*, const char*>;
using InfoValues = std::vector<InfoValue>;

// The Info record of the suite (HKEY_CURRENT_USER) holding exactly `values`
// for the lifetime of the object.
class InfoRecord {
 public:
  InfoRecord() : InfoRecord(InfoValues()) {}
  InfoRecord(std::initializer_list<InfoValue> values) : InfoRecord(InfoValues(values)) {}
  explicit InfoRecord(const InfoValues& values);
  ~InfoRecord();
  InfoRecord(const InfoRecord&) = delete;
  InfoRecord& operator=(const InfoRecord&) = delete;
  // Replaces the record's values.
  void Reset(const InfoValues& values);
};

// No uninstall entry (HKEY_LOCAL_MACHINE) before and after the object's life.
class UninstallEntryCleanup {
 public:
  UninstallEntryCleanup();
  ~UninstallEntryCleanup();
  UninstallEntryCleanup(const UninstallEntryCleanup&) = delete;
  UninstallEntryCleanup& operator=(const UninstallEntryCleanup&) = delete;
};

// Sets the trusted-server policy for the lifetime of the object and removes
// it afterwards. An empty object removes any policy left behind.
class TrustedServerPolicy {
 public:
  // `mirrors`: the update server's mirrors (UpdateMirrors), none when empty.
  TrustedServerPolicy(const std::vector<std::string>& servers, const std::vector<std::string>& engineServers,
                      const std::vector<std::string>& mirrors = {});
  TrustedServerPolicy() : TrustedServerPolicy({}, {}) {}
  ~TrustedServerPolicy();
  TrustedServerPolicy(const TrustedServerPolicy&) = delete;
  TrustedServerPolicy& operator=(const TrustedServerPolicy&) = delete;
};

// The file "<system directory>\<name>" with `content` (none when null) for
// the lifetime of the object; removed before and afterwards.
class SystemFile {
 public:
  SystemFile(const char* name, const char* content);
  ~SystemFile();
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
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
  // A fresh session: when an earlier load left the library pinned in this
  // process, loading it again runs no start-up, so the session is started
  // anew as the entry points do.
  SeamEngine();
  ~SeamEngine() override;
  // The session's value `name` (engine_seam.h); fails the test for an unknown name.
  std::string SessionValue(const char* name) const;
  const SessionSteps& DefaultSteps() const;
  void SetSteps(const SessionSteps* steps) const;
  void UserCancel() const;
  int TimedMessageBox(const char* text, const char* caption, UINT style, UINT milliseconds) const;
  void ShowWarning(const char* key, const char* defaultText) const;
  void RemoveAgentOnFailure() const;
  int IsProxyEnabled() const;
  int IsTrustedSource(const char* engineUrl, const char* sourceUrl) const;
  void CreateProgressDialog(int showWindow) const;
  // The progress window's texts as the session reads them: title, heading,
  // file-name label, percentage label.
  std::vector<std::string> ProgressWindowTexts() const;

 private:
  explicit SeamEngine(bool stayedLoaded);
};

// The message boxes and dialogs of this process (the engine runs in it).
tess_test::DialogQuery OwnBoxes();

// An administrator policy REG_DWORD under the policy key (`name`:
// "TransferStallSeconds", "TransferDeadlineSeconds", "TransferRetries", ...)
// set to `value` for the lifetime of the object; removed before and
// afterwards.
class PolicyDword {
 public:
  PolicyDword(const char* name, DWORD value);
  ~PolicyDword();
  PolicyDword(const PolicyDword&) = delete;
  PolicyDword& operator=(const PolicyDword&) = delete;

 private:
  std::string name_;
};

// The transfer policies of the fault tables: a stall limit of `stallSeconds`
// and no retries, so that each fault fails its transfer at once (the
// transfer tests try the retries themselves).
struct FaultTransferPolicies {
  explicit FaultTransferPolicies(DWORD stallSeconds)
      : stall("TransferStallSeconds", stallSeconds), retries("TransferRetries", 0) {}
  PolicyDword stall;
  PolicyDword retries;
};

}  // namespace engine_test
