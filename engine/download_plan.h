// The download plan of an update session: four parallel lists (destination
// type, package name, target name, category; entry i of each describes the
// same file) in manifest order, and the total size of everything planned. No
// Windows API: builds and runs natively.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class DownloadPlan {
 public:
  // Appends one file to all four lists at once and adds `size` (bytes, as
  // the manifest gives it) to the total.
  void Add(const std::string& destType, const std::string& packageName, const std::string& targetName,
           const std::string& category, int size);
  // Adds the size of a download that is planned elsewhere (engine files).
  void AddToTotalSize(int size);

  size_t size() const { return m_aTargetName.size(); }
  bool empty() const { return m_aTargetName.empty(); }
  const std::vector<std::string>& destTypes() const { return m_aDestType; }
  const std::vector<std::string>& packageNames() const { return m_aPackageName; }
  const std::vector<std::string>& targetNames() const { return m_aTargetName; }
  const std::vector<std::string>& categories() const { return m_aCategory; }
  // Bytes of all planned downloads; stays within the 32-bit range (sizes come
  // from a server and are clamped rather than left to overflow).
  int totalSize() const { return m_nTotalSize; }

 private:
  std::vector<std::string> m_aDestType;
  std::vector<std::string> m_aPackageName;
  std::vector<std::string> m_aTargetName;
  std::vector<std::string> m_aCategory;
  int m_nTotalSize = 0;
};
