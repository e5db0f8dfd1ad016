#include "fetched_package.h"

#include <windows.h>

#include "plugin_binding.h"
#include "url_transfer.h"

FetchedPackage FetchPackageEntry(const std::string& url, const std::string& workDir, const std::string& packageName,
                                 const std::string& entryName, bool dropCachedCopy, std::string* transferText) {
  const std::string package = workDir + "\\" + packageName;
  DeleteFileA((workDir + "\\" + entryName).c_str());
  const TransferResult transfer = DownloadToFile(url, package, dropCachedCopy, nullptr);
  if (transferText) *transferText = transfer.Describe();
  if (!transfer.ok()) return FetchedPackage::kNotFetched;
  if (!g_packer.NqIsPackUI(package.c_str())) return FetchedPackage::kNotAPackage;
  // The entry is written under its stored name: only the expected one may be.
  const char* stored = g_packer.NqUnpackUI_FileName(package.c_str());
  if (!stored || entryName != stored) return FetchedPackage::kNotUnpacked;
  if (!g_packer.NqUnpackUI(package.c_str(), nullptr)) return FetchedPackage::kNotUnpacked;
  return FetchedPackage::kUnpacked;
}
