// The set-up that the updater's tests and the install-and-launch sequence's
// tests share: the prefix's Program Files folder and the install directory
// below it, the per-user suite keys, the machine's launch-key setting, the
// companion doubles placed in the install directory and their call log.
//
// Everything a test changes is undone by scoped owners when the fixture ends,
// also after a failed assertion: registry values get their earlier bytes back
// (or are removed when they were absent), the per-user suite keys and every
// file placed in the install directory are removed.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "companion_probe.h"

namespace tess_test {

// One registry value as it was at construction (bytes and type, or absent),
// put back at destruction.
class ScopedRegValue {
 public:
  ScopedRegValue(HKEY root, const char* subkey, const char* name);
  ~ScopedRegValue();
  ScopedRegValue(const ScopedRegValue&) = delete;
  ScopedRegValue& operator=(const ScopedRegValue&) = delete;
  // Removes the value now (the destructor still restores it).
  void Remove() const;

 private:
  HKEY root_;
  std::string subkey_;
  std::string name_;
  bool present_ = false;
  std::string bytes_;
  DWORD type_ = REG_NONE;
};

// A key that belongs to the tests: removed with all below it at construction
// and at destruction.
class ScopedRegKeyTree {
 public:
  ScopedRegKeyTree(HKEY root, const char* subkey);
  ~ScopedRegKeyTree();
  ScopedRegKeyTree(const ScopedRegKeyTree&) = delete;
  ScopedRegKeyTree& operator=(const ScopedRegKeyTree&) = delete;

 private:
  HKEY root_;
  std::string subkey_;
};

// Files and folders under given names in one folder, removed at construction,
// on Remove() and at destruction.
class ScopedFolderEntries {
 public:
  ScopedFolderEntries(std::string folder, std::vector<std::string> names);
  ~ScopedFolderEntries();
  ScopedFolderEntries(const ScopedFolderEntries&) = delete;
  ScopedFolderEntries& operator=(const ScopedFolderEntries&) = delete;
  void Remove() const;

 private:
  std::string folder_;
  std::vector<std::string> names_;
};

using InfoSettings = std::vector<std::pair<const char*, const char*>>;

class InstallFixture : public ::testing::Test {
 protected:
  InstallFixture();
  void SetUp() override;
  void TearDown() override;

  // Between the cases of one test: waits for started programs, removes the
  // placed files, the per-user suite keys and the launch-key setting, puts the
  // Program Files folder back and empties the call log.
  void Clean();

  std::string Installed(const char* name) const { return install_dir_ + "\\" + name; }
  // Copies the built double `double_name` into the install directory as `name`.
  void Install(const char* double_name, const char* name);
  // Sets Info record values (REG_SZ without the terminating zero).
  static void SetInfo(const InfoSettings& settings);
  // Sets the Program Files folder's value, or removes it when `value` is null.
  void SetProgramFilesDir(const char* value);

  // Call-log lines of the agent and quick-link doubles started as they must be.
  std::string AgentCall(const std::string& key_switch) const;
  std::string QuickLinkCall() const;

  // Created before any double starts, so that every one of them records here.
  CompanionLog log_;
  std::string program_files_;
  std::string install_dir_;

 private:
  ScopedRegValue program_files_value_;
  ScopedRegValue launch_key_value_;
  ScopedRegKeyTree suite_key_;
  bool maker_folder_existed_ = false;
  ScopedFolderEntries placed_;
};

}  // namespace tess_test
