// The signed metadata's files fetched as every file of the engine is: from
// "<base>/metadata/<name>" of the update server and then its mirrors, with
// the same trust of each address and redirect, bounded by the byte count
// the verification allows for the file.
#pragma once
#include <string>

#include "client_interfaces.h"
#include "file_fetch.h"

namespace tess::engine {

class MetadataTransfer final : public tess::tuf::MetadataFetcher {
 public:
  explicit MetadataTransfer(const FetchSource& source) : source_(source) {}
  tess::tuf::FetchResult Fetch(const std::string& name, std::uint64_t max_bytes) override;

 private:
  const FetchSource source_;
};

}  // namespace tess::engine
