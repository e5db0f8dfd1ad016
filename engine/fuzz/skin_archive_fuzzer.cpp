// Fuzzes the skin archive check with the input as the archive, for both skin
// folders. Besides crashes and sanitizer reports it traps when the check
// reads outside the archive, answers differently twice, or accepts an archive
// in which the unzip plug-in's own reader finds an entry outside the folder
// or more bytes than the bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "entry_path.h"
#include "skin_archive_check.h"
#include "zip_reader.h"

using namespace tess::engine;

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

SkinArchiveCheck Check(const uint8_t* data, size_t size, const std::string& folder) {
  return CheckSkinArchive(size, folder, [&](unsigned long long offset, size_t length, std::string* out) {
    Require(offset <= size && length <= size - offset);
    out->assign(reinterpret_cast<const char*>(data) + offset, length);
    return true;
  });
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tsexpand::ZipEntry> entries;
  const bool pluginReads =
      tsexpand::ReadDirectory(data, size, tsexpand::DecodeLatin1, &entries) == tsexpand::ZipStatus::kOk;

  bool acceptedBefore = false;
  for (const std::string folder : {"skin", "tsskin"}) {
    const SkinArchiveCheck check = Check(data, size, folder);
    const SkinArchiveCheck again = Check(data, size, folder);
    Require(check.verdict == again.verdict && check.entry == again.entry &&
            check.expandedBytes == again.expandedBytes);
    Require(SkinArchiveVerdictText(check.verdict) != nullptr);
    if (check.verdict != SkinArchiveVerdict::kAccepted) continue;

    Require(check.entry.empty());
    Require(check.expandedBytes <= SkinArchiveExpansionBound(size));
    // No entry name lies below both folders.
    if (acceptedBefore) Require(check.expandedBytes == 0);
    acceptedBefore = true;

    if (!pluginReads) continue;
    unsigned long long expanded = 0;
    for (const tsexpand::ZipEntry& entry : entries) {
      Require(!entry.segments.empty() && Lower(entry.segments.front()) == folder);
      expanded += entry.uncompressed_size;
    }
    Require(expanded == check.expandedBytes);
  }
  return 0;
}
