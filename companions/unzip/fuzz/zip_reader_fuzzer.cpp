// Fuzzes the archive reader and the entry-name rules. Beyond the sanitizers,
// it aborts when an accepted name could leave the destination or when an
// entry passes more bytes on than it declares.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entry_path.h"
#include "zip_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckStaysInside(const std::vector<std::string>& segments) {
  Require(!segments.empty());
  for (const std::string& segment : segments) {
    Require(!segment.empty() && segment != "." && segment != "..");
    Require(segment.find_first_of("/\\:") == std::string::npos);
    Require(segment.back() != '.' && segment.back() != ' ');
  }
}

class CountingSink : public tsexpand::EntrySink {
 public:
  bool Write(const uint8_t*, size_t count) override {
    total += count;
    return true;
  }
  uint64_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsexpand::EntryPath path;
  if (tsexpand::ParseEntryPath(std::string(reinterpret_cast<const char*>(data), size), &path)) {
    CheckStaysInside(path.segments);
  }

  std::vector<tsexpand::ZipEntry> entries;
  if (tsexpand::ReadDirectory(data, size, tsexpand::DecodeLatin1, &entries) != tsexpand::ZipStatus::kOk) {
    Require(entries.empty());
    return 0;
  }
  for (const tsexpand::ZipEntry& entry : entries) {
    CheckStaysInside(entry.segments);
    Require(entry.data_offset + entry.compressed_size <= size);
    CountingSink sink;
    const tsexpand::ZipStatus status = tsexpand::ExtractEntry(data, size, entry, &sink);
    Require(sink.total <= entry.uncompressed_size);
    if (status == tsexpand::ZipStatus::kOk && !entry.folder) Require(sink.total == entry.uncompressed_size);
  }
  return 0;
}
