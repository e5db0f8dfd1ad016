// Registry and folder fixtures shared by the Windows tests.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace tess_test {

// Deletes root\subkey with everything below it; true when it is gone afterwards.
bool DeleteKeyTree(HKEY root, const char* subkey);
bool KeyExists(HKEY root, const char* subkey);

// Reads a value as raw bytes and type; false when it is missing.
bool ReadRawValue(HKEY root, const char* subkey, const char* name, std::string* bytes, DWORD* type);

// A fresh folder under the temporary directory, removed with its contents on
// destruction. path() has no trailing backslash.
class TempDir {
 public:
  explicit TempDir(const std::string& tag = "tess");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Removes a folder and everything in it; true when it is gone.
bool RemoveTree(const std::string& path);

bool FileExists(const std::string& path);
std::string ReadFileBytes(const std::string& path);  // "" when missing
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// The names in a folder (files and folders, without "." and "..", sorted),
// for "nothing else was written" checks; empty when it cannot be listed.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace tess_test
