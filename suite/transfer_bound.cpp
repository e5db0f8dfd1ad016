#include "transfer_bound.h"

namespace tess {

namespace {
// The package's parts around its packed data (package/package_layout.h):
// identification block, entry record, trailer.
constexpr long long kIdentificationBlockBytes = 96;
constexpr long long kEntryRecordBytes = 21;
constexpr long long kTrailerBytes = 8;
// Far beyond any package (whose lengths are 32-bit), and small enough that
// the sums below cannot overflow.
constexpr long long kLargestUnpacked = 1LL << 60;
}  // namespace

long long PackageTransferBound(long long unpackedBytes, const std::string& storedName) {
  if (unpackedBytes < 0 || unpackedBytes > kLargestUnpacked) return -1;
  const long long n = unpackedBytes;
  // zlib's compressBound: deflate's stored blocks cost 5 bytes per 16 KiB
  // and its wrapper 6 bytes, which the terms below cover with room to spare.
  const long long packed = n + (n >> 12) + (n >> 14) + (n >> 25) + 13;
  return kIdentificationBlockBytes + kEntryRecordBytes + static_cast<long long>(storedName.size()) + packed +
         kTrailerBytes;
}

}  // namespace tess
