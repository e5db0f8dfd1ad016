/*
 * Turns the "\\?\" path spellings the system gives for opened files into plain drive or UNC paths,
 * and splits a path at its last backslash.
 */
#include "final_path.h"

namespace tspend {

std::wstring DosPathOfFinalPath(const std::wstring& final_path) {
  static const std::wstring kUnc = L"\\\\?\\UNC\\";
  static const std::wstring kLocal = L"\\\\?\\";
  std::wstring path;
  if (final_path.compare(0, kUnc.size(), kUnc) == 0) {
    path = L"\\\\" + final_path.substr(kUnc.size());
  } else if (final_path.compare(0, kLocal.size(), kLocal) == 0 && final_path.size() >= kLocal.size() + 2 &&
             final_path[kLocal.size() + 1] == L':') {
    // Index 5 must be ':', so "\\?\C:\a" qualifies but "\\?\Volume{...}\a" keeps its prefix.
    path = final_path.substr(kLocal.size());
  } else {
    path = final_path;
  }
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  // "\\?\C:\" comes out as "C:" once its trailing backslash is gone.
  return path;
}

std::wstring FolderOfPath(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOfPath(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace tspend
