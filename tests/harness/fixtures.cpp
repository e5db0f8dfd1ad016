/*
 * Test fixtures that set up and tear down Windows registry keys and folders, and read back what a
 * program under test left in them. Each registry helper opens its key read-only and closes it
 * before returning, so no handle outlives a call. TempDir creates a uniquely named folder in its
 * constructor and passes it to RemoveTree on destruction. RemoveTree works depth first and clears
 * file attributes so that deletes succeed. FolderNames returns a sorted listing so tests can
 * compare whole folder contents.
 */
#include "fixtures.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tess_test {

bool DeleteKeyTree(HKEY root, const char* subkey) {
  // The return codes of both deletes are ignored. Success is decided only by whether the key can
  // still be opened, so a key that never existed also counts as deleted.
  RegDeleteTreeA(root, subkey);
  RegDeleteKeyA(root, subkey);
  return !KeyExists(root, subkey);
}

bool KeyExists(HKEY root, const char* subkey) {
  HKEY key = nullptr;
  // A key that exists but cannot be opened for reading also reports false.
  if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool ReadRawValue(HKEY root, const char* subkey, const char* name, std::string* bytes, DWORD* type) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // The first query passes no buffer and only learns the size and type. The second query fills a
  // buffer of that size.
  LONG rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    // For an empty value the size is zero, and no buffer pointer is passed to the second query.
    bytes->assign(size, '\0');
    rc = RegQueryValueExA(key, name, nullptr, type,
                          size ? reinterpret_cast<BYTE*>(&(*bytes)[0]) : nullptr, &size);
    // The second query may report fewer bytes than were reserved, so the string is trimmed to what
    // was written. If the value grew between the two queries, the second query fails and the
    // function returns false.
    bytes->resize(size);
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

TempDir::TempDir(const std::string& tag) {
  char base[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, base);
  // The counter is shared by every TempDir in the process, and the process id separates parallel
  // test processes. The loop keeps counting until CreateDirectoryA succeeds: for example
  // <temp>tess-1234-1 is tried first, then -2 if the first name already exists.
  static unsigned counter = 0;
  for (;;) {
    path_ = std::string(base) + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

bool RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      // The "\*" pattern also returns "." and "..", and recursing into them would climb out of the
      // tree.
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // A read-only file would make DeleteFileA fail, so its attributes are reset first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // RemoveDirectoryA only succeeds on an empty folder. The result is judged by whether the path
  // still exists, so a path that never existed reports true.
  RemoveDirectoryA(path.c_str());
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file leaves the stream failed, so the iterator range is empty and "" is returned.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state after the write is the result, so a file that cannot be created reports
  // false.
  return static_cast<bool>(out);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  // FindFirstFileA returns entries in file-system order, so the names are sorted to make listings
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tess_test
