#include "download_plan.h"

#include <climits>
#include <cstdint>

void DownloadPlan::Add(const std::string& destType, const std::string& packageName, const std::string& targetName,
                       const std::string& category, int size) {
  m_aDestType.push_back(destType);
  m_aPackageName.push_back(packageName);
  m_aTargetName.push_back(targetName);
  m_aCategory.push_back(category);
  AddToTotalSize(size);
}

void DownloadPlan::AddToTotalSize(int size) {
  // The sizes are a server's text: a sum past the 32-bit range stops at its
  // end instead of overflowing.
  const int64_t sum = static_cast<int64_t>(m_nTotalSize) + size;
  m_nTotalSize = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}
